// Label and icon placement without overlap, the collision grid, the text
// texture the host's rendered texts are packed into, and the icon atlas
// coordinates. Everything here runs on the GL thread.
#include <GLES2/gl2.h>

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>

#include "IndoorLog.h"
#include "REProgram.h"
#include "RERenderData.h"
#include "REUtils.h"

namespace IndoorMap {

namespace {

const int kQuadFloats = 18;  // six vertices, x, y, z
const int kUVFloats = 12;    // six vertices, s, t
// Label sizes in the text texture are for text size 30; styles scale them.
const float kTextBaseSize = 30.0f;
const int kTextTextureUnit = 0;

// The six texture coordinates of a sub-image in quad vertex order.
void writeUV(float* out, float left, float top, float right, float bottom) {
  const float uv[kUVFloats] = {left,  top, right, top,    left,  bottom,
                               right, top, left,  bottom, right, bottom};
  memcpy(out, uv, sizeof(uv));
}

// Two triangles of the rectangle with bottom-left (x, y), in the order
// top-left, top-right, bottom-left, top-right, bottom-left, bottom-right.
void writeQuad(float* out, float x, float y, float width, float height, float z) {
  float l = x, r = x + width, b = y, t = y + height;
  // The vertex order has to match writeUV corner for corner: the first row of a sub-image then
  // lies along the upper edge t of the quad, although y grows upwards here and texture rows are
  // counted downwards.
  const float q[kQuadFloats] = {l, t, z, r, t, z, l, b, z, r, t, z, l, b, z, r, b, z};
  memcpy(out, q, sizeof(q));
}

// Leaves the new texture bound on the now active unit, so a caller can upload into it at once. Its
// pixels are undefined until then. The filters and clamping are required, not cosmetic: core
// OpenGL ES 2.0 treats a texture without mipmaps as incomplete under the default minifying filter,
// and one whose sides are not powers of two as incomplete unless it clamps to the edge.
GLuint newTexture(int unit, int width, int height) {
  GLuint name = 0;
  glActiveTexture(GL_TEXTURE0 + unit);
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  return name;
}

void setArray(int slot, bool enabled) {
  // GL reports an attribute the linked program does not use as location -1; passed on, it would
  // become a huge unsigned index and raise a GL error.
  if (slot < 0) return;
  if (enabled) {
    glEnableVertexAttribArray(slot);
  } else {
    glDisableVertexAttribArray(slot);
  }
}

// A depth of FLT_MAX marks a position that cannot be drawn. Neighbouring floats of that size lie
// far more than the tolerance apart, so the test amounts to "not equal". A depth that is not a
// number fails the comparison too and counts as invalid.
bool validPosition(const _GLKVector3f& p) { return fabsf(p.z - FLT_MAX) > 0.000001f; }

// Grid cell of a screen coordinate, rounded down or up. Coordinates far off
// the screen (or not numbers) land one cell outside it instead of wrapping
// in the conversion to int.
int gridCell(float v, bool up) {
  float cell = (up ? ceilf(v / RERenderData::kGridCell) : floorf(v / RERenderData::kGridCell));
  // Written as a negation so that a value that is not a number, for which each comparison is
  // false, ends up here as well. For an ordinary coordinate of 60 the quotient is 2.4, giving cell
  // 2 rounded down and 3 rounded up.
  if (!(cell > -1.0f)) return -1;
  return cell < 1e6f ? static_cast<int>(cell) : 1000000;
}

}  // namespace

// ---- Text texture -------------------------------------------------------------

void RERenderData::setTextImage(IMTextureImage image) {
  if (image.imageCount != mTextImage.imageCount) {
    int count = image.imageCount > 0 ? image.imageCount : 0;
    mTextUV.resize(static_cast<unsigned>(count) * kUVFloats);
    mTextQuads.resize(static_cast<unsigned>(count) * kQuadFloats);
    mTextQuadUV.resize(static_cast<unsigned>(count) * kUVFloats);
  }
  mTextImage = image;
  mTextTextureRows = 0;
  // The new texture holds no text yet: packing starts over and every label
  // with a text waits for it again.
  restartTextPacking();
}

void RERenderData::restartTextPacking() {
  mTextCursorX = 0.0f;
  mTextCursorY = 0.0f;
  for (int label = 0; label < mTexIconNum; ++label) {
    if (hasText(label)) mLabelReady[label] = 0;
  }
}

int RERenderData::textRowsFor(int bottom) const {
  int rows = mTextImage.imageHeight;
  int needed = bottom + 1;
  while (rows % 2 == 0 && rows / 2 >= needed) rows /= 2;
  return rows;
}

void RERenderData::reserveTextRows(int bottom) {
  int rows = textRowsFor(bottom);
  if (mTextImage.textureID != 0 && rows <= mTextTextureRows) return;
  GLuint grown = newTexture(kTextTextureUnit, mTextImage.imageWidth, rows);
  if (mTextImage.textureID == 0) {
    mTextImage.textureID = grown;
    mTextTextureRows = rows;
    return;
  }
  // The old rows come over through a framebuffer reading the old texture
  // (ES 2 has no texture-to-texture copy); the host's framebuffer is bound
  // again afterwards.
  GLint hostFramebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &hostFramebuffer);
  GLuint reader = 0;
  glGenFramebuffers(1, &reader);
  glBindFramebuffer(GL_FRAMEBUFFER, reader);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mTextImage.textureID,
                         0);
  bool readable = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (readable) {
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, mTextImage.imageWidth, mTextTextureRows);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(hostFramebuffer));
  glDeleteFramebuffers(1, &reader);
  glDeleteTextures(1, &mTextImage.textureID);
  if (readable) {
    mTextImage.textureID = grown;
    mTextTextureRows = rows;
    return;
  }
  // A driver that cannot read the texture back: the whole texture from now
  // on, and the texts already packed are asked for again.
  glDeleteTextures(1, &grown);
  mTextImage.textureID =
      newTexture(kTextTextureUnit, mTextImage.imageWidth, mTextImage.imageHeight);
  mTextTextureRows = mTextImage.imageHeight;
  restartTextPacking();
}

void RERenderData::setTextImagePart(unsigned char* pixels, int byteCount, float* widths, int count,
                                    int* rects, int rectInts) {
  glActiveTexture(GL_TEXTURE0 + kTextTextureUnit);
  if (mTextImage.imageWidth <= 0 || mTextImage.imageHeight <= 0) {
    mTextRequests.clear();
    return;
  }
  int answered = count < static_cast<int>(mTextRequests.size())
                     ? count
                     : static_cast<int>(mTextRequests.size());
  for (int i = 0; i < answered && widths != nullptr; ++i) {
    unsigned label = mTextRequests[i];
    if (label >= mLabelTextIndex.size() || static_cast<int>(label) >= mTexIconNum) continue;
    int text = mLabelTextIndex[label];
    if (text < 0 || text >= mTextImage.imageCount) continue;
    float w = widths[i];
    // A width that is not a number, negative or wider than the texture
    // cannot be placed; the label waits for a sound one.
    if (!(w >= 0.0f && w <= mTextImage.imageWidth)) continue;
    if (mTextCursorX + w > mTextImage.imageWidth) {
      mTextCursorX = 0.0f;
      mTextCursorY += mTextImage.lineHeight;
    }
    mTextImage.imagePositions[2 * text] = mTextCursorX;
    mTextImage.imagePositions[2 * text + 1] = mTextCursorY;
    mTextImage.imageSizes[2 * text] = w;
    mTextImage.imageSizes[2 * text + 1] = static_cast<float>(mTextImage.lineHeight);
    float left = mTextCursorX / mTextImage.imageWidth;
    float top = mTextCursorY / mTextImage.imageHeight;
    writeUV(&mTextUV[static_cast<unsigned>(text) * kUVFloats], left, top,
            left + w / mTextImage.imageWidth,
            top + static_cast<float>(mTextImage.lineHeight) / mTextImage.imageHeight);
    mLabelReady[label] = 1;
    mTextCursorX += w;
  }

  // The rows these texts and the blocks below take must exist before the
  // blocks go up.
  float cursorBottom = mTextCursorY + static_cast<float>(mTextImage.lineHeight);
  int bottom = cursorBottom < static_cast<float>(mTextImage.imageHeight)
                   ? static_cast<int>(cursorBottom)
                   : mTextImage.imageHeight;
  for (int r = 0; rects != nullptr && r + 2 < rectInts; r += 3) {
    int y = rects[r + 1];
    if (y >= 0 && mTextImage.lineHeight <= mTextImage.imageHeight - y && rects[r + 2] > 0) {
      bottom = std::max(bottom, y + mTextImage.lineHeight);
    }
  }
  reserveTextRows(bottom);
  glBindTexture(GL_TEXTURE_2D, mTextImage.textureID);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Blocks are read one after another; the byte count keeps a short pixel
  // array from being read past its end.
  int64_t offset = 0;
  for (int r = 0; rects != nullptr && pixels != nullptr && r + 2 < rectInts; r += 3) {
    int x = rects[r], y = rects[r + 1], w = rects[r + 2];
    int64_t bytes = static_cast<int64_t>(w) * mTextImage.lineHeight * 4;
    if (w <= 0 || bytes > byteCount - offset) break;
    // Differences, not sums: a rectangle near INT_MAX must not wrap around
    // into the texture.
    bool inside = x >= 0 && y >= 0 && mTextImage.lineHeight >= 0 &&
                  w <= mTextImage.imageWidth - x &&
                  mTextImage.lineHeight <= mTextImage.imageHeight - y;
    // A full texture shows nothing more, but the blocks after it still line up.
    if (inside) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, mTextImage.lineHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                      pixels + offset);
    }
    offset += bytes;
  }
  mTextRequests.clear();
}

// ---- Icon atlas ---------------------------------------------------------------

void RERenderData::setIconImage(IMTextureImage& atlas) {
  // Keeps just the address: the atlas object has to outlive its use here, and icons the host adds
  // to it later are seen through this pointer.
  mIconImage = &atlas;
  int icons = atlas.imageCount > 0 ? atlas.imageCount : 0;
  mIconUV.resize(static_cast<unsigned>(icons) * kUVFloats);
  for (int i = 0; i < icons; ++i) {
    // Divides by kAtlasSize rather than by the image's own height, because upLoadTexture creates a
    // square texture of that side whatever the image covers. An icon at x = 256 with width 64
    // spans 0.25 to 0.3125.
    float left = atlas.imagePositions[2 * i] / kAtlasSize;
    float top = atlas.imagePositions[2 * i + 1] / kAtlasSize;
    writeUV(&mIconUV[static_cast<unsigned>(i) * kUVFloats], left, top,
            left + atlas.imageSizes[2 * i] / kAtlasSize,
            top + atlas.imageSizes[2 * i + 1] / kAtlasSize);
  }
  mIconQuads.resize(static_cast<unsigned>(mTexIconNum) * kQuadFloats);
  mIconQuadUV.resize(static_cast<unsigned>(mTexIconNum) * kUVFloats);
}

void RERenderData::setIconbyInterface(int labelIndex) {
  if (mIconImage == nullptr || mIconImage->imageCount <= 0) return;
  // The newest icon is the last one in the atlas. It may have been added after setIconImage ran,
  // so its coordinates are computed here; without them hasIcon would reject the number and the
  // label would show no icon. They are stored even when labelIndex is out of range.
  int icon = mIconImage->imageCount - 1;
  if (mIconUV.size() < static_cast<unsigned>(icon + 1) * kUVFloats) {
    mIconUV.resize(static_cast<unsigned>(icon + 1) * kUVFloats);
  }
  float left = mIconImage->imagePositions[2 * icon] / kAtlasSize;
  float top = mIconImage->imagePositions[2 * icon + 1] / kAtlasSize;
  writeUV(&mIconUV[static_cast<unsigned>(icon) * kUVFloats], left, top,
          left + mIconImage->imageSizes[2 * icon] / kAtlasSize,
          top + mIconImage->imageSizes[2 * icon + 1] / kAtlasSize);
  if (labelIndex >= 0 && labelIndex < static_cast<int>(mLabelIconIndex.size())) {
    mLabelIconIndex[labelIndex] = icon;
  }
}

int RERenderData::upLoadTexture() {
  if (!mTextImage.isReady || mIconImage == nullptr || !mIconImage->isReady) return -1;
  if (mIconImage->textureID == 0) makeAtlasTexture(0);
  if (mTextImage.textureID == 0 && mTextImage.imageWidth > 0 && mTextImage.imageHeight > 0) {
    reserveTextRows(std::min(mTextImage.lineHeight, mTextImage.imageHeight));
  }
  createRouteTextures();
  return 0;
}

void RERenderData::makeAtlasTexture(int bottom) {
  if (mIconImage == nullptr) return;
  int held = mIconImage->imageHeight < kAtlasSize ? mIconImage->imageHeight : kAtlasSize;
  int needed = (bottom > held ? bottom : held) + 1;
  int rows = kAtlasSize;
  // Without a pixel copy the rows already shown cannot be made again: the
  // texture keeps the whole atlas height.
  if (mIconImage->imageData != nullptr || held == 0) {
    while (rows / 2 >= needed) rows /= 2;
  }
  if (mIconImage->textureID >= kFirstOwnedTexture) glDeleteTextures(1, &mIconImage->textureID);
  mIconImage->textureID = newTexture(kIconTextureUnit, kAtlasSize, rows);
  mIconImage->textureRows = rows;
  if (mIconImage->imageData != nullptr && held > 0) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kAtlasSize, held, GL_RGBA, GL_UNSIGNED_BYTE,
                    mIconImage->imageData);
  }
}

float RERenderData::atlasRowScale() const {
  if (mIconImage == nullptr || mIconImage->textureID == 0) return 1.0f;
  int rows = mIconImage->textureRows;
  return rows > 0 && rows < kAtlasSize ? static_cast<float>(kAtlasSize / rows) : 1.0f;
}

// ---- Collision grid -------------------------------------------------------------

void RERenderData::markCells(float left, float top, float right, float bottom) {
  int c0 = gridCell(left, false);
  int c1 = gridCell(right, true);
  int r0 = gridCell(top, false);
  int r1 = gridCell(bottom, true);
  if (c0 < 0) c0 = 0;
  if (r0 < 0) r0 = 0;
  if (c1 > mGridColumns) c1 = mGridColumns;
  if (r1 > mGridRows) r1 = mGridRows;
  if (mCollisionGrid == nullptr || c1 <= c0 || r1 <= r0) return;
  if (mGridDirtyBottom <= mGridDirtyTop) {
    mGridDirtyTop = r0;
    mGridDirtyBottom = r1;
  } else {
    if (r0 < mGridDirtyTop) mGridDirtyTop = r0;
    if (r1 > mGridDirtyBottom) mGridDirtyBottom = r1;
  }
  for (int r = r0; r < r1; ++r) {
    memset(mCollisionGrid + size_t(r) * size_t(mGridColumns) + size_t(c0), 1, size_t(c1 - c0));
  }
}

int RERenderData::Iscollission(float* box, bool margin, bool testOnly) {
  if (box == nullptr || mCollisionGrid == nullptr) return 0;
  float left = box[0], top = box[1], right = box[2], bottom = box[5];
  if (margin) {
    left = fmaxf(left - kGridCell, 0.0f);
    top = fmaxf(top - kGridCell, 0.0f);
    right = fminf(right + kGridCell, static_cast<float>(mScreenWidth));
    bottom = fminf(bottom + kGridCell, static_cast<float>(mScreenHeight));
  }
  auto cellAt = [this](float x, float y) -> int {
    int c = gridCell(x, false);
    int r = gridCell(y, false);
    if (c < 0 || r < 0 || c >= mGridColumns || r >= mGridRows) return 0;
    return mCollisionGrid[size_t(r) * size_t(mGridColumns) + size_t(c)];
  };
  const float probes[5][2] = {{left, top},
                              {right, top},
                              {right, bottom},
                              {left, bottom},
                              {(left + right) / 2, (top + bottom) / 2}};
  for (const auto& p : probes) {
    int value = cellAt(p[0], p[1]);
    if (value != 0) return value;
  }
  if (testOnly) return 0;

  int c0 = gridCell(left, false);
  int c1 = gridCell(right, true);
  int r0 = gridCell(top, false);
  int r1 = gridCell(bottom, true);
  if (c0 < 0) c0 = 0;
  if (r0 < 0) r0 = 0;
  if (c1 > mGridColumns) c1 = mGridColumns;
  if (r1 > mGridRows) r1 = mGridRows;
  for (int r = r0; r < r1; ++r) {
    const unsigned char* row = mCollisionGrid + size_t(r) * size_t(mGridColumns);
    for (int c = c0; c < c1; ++c) {
      if (row[c] != 0) return row[c];
    }
  }
  markCells(box[0], box[1], box[2], box[5]);
  return 0;
}

void RERenderData::setNoAvoidCollission(float* box) {
  if (box == nullptr) return;
  markCells(box[0], box[1], box[2], box[5]);
}

void RERenderData::setNoCollissionRect(_GLKVector4f rect) {
  // Label space has its origin at the screen centre with y upwards, the grid at the top left with
  // y downwards. Midpoint and absolute size make the order of the two corners irrelevant. On an
  // 800 by 600 screen, corners (-100, -50) and (100, 50) give left = 300 and top = 250, so 300 to
  // 500 by 250 to 350 is marked.
  float width = fabsf(rect.z - rect.x);
  float height = fabsf(rect.w - rect.y);
  float left = (rect.x + rect.z) / 2 + mScreenWidth / 2 - width / 2;
  float top = mScreenHeight / 2 - (rect.y + rect.w) / 2 - height / 2;
  markCells(left, top, left + width, top + height);
}

// ---- Label boxes and quads ----------------------------------------------------------

bool RERenderData::hasText(int label) const {
  if (label < 0 || label >= static_cast<int>(mLabelTextIndex.size())) return false;
  int text = mLabelTextIndex[label];
  // getBox and setCoords index the size array with this number unchecked, so they depend on the
  // range and null tests made here.
  return text >= 0 && text < mTextImage.imageCount && mTextImage.imageSizes != nullptr;
}

bool RERenderData::hasIcon(int label) const {
  if (label < 0 || label >= static_cast<int>(mLabelIconIndex.size()) || mIconImage == nullptr) {
    return false;
  }
  int icon = mLabelIconIndex[label];
  return icon >= 0 && icon < mIconImage->imageCount &&
         mIconUV.size() >= static_cast<unsigned>(icon + 1) * kUVFloats;
}

bool RERenderData::showsText(int label) const {
  return hasText(label) &&
         !(static_cast<unsigned>(label) < mLabelTextDropped.size() && mLabelTextDropped[label]);
}

// A label without text needs nothing from the host: it is ready as soon as
// it is placed, so only labels with text are ever requested. A label whose
// text is dropped draws its icon, which is always there.
bool RERenderData::labelReady(int label) {
  if (!hasText(label)) mLabelReady[label] = 1;
  if (!showsText(label)) return true;
  return mLabelReady[label] != 0;
}

int RERenderData::fitInOutline(int label, const _GLKVector3f& p) {
  unsigned at = static_cast<unsigned>(label);
  if (at >= mLabelOutlineCount.size() || mLabelOutlineCount[at] < 3) return 0;
  const float* outline = &mLabelOutlineXY[static_cast<unsigned>(2 * mLabelOutlineStart[at])];
  int n = mLabelOutlineCount[at];
  bool dropped = mLabelTextDropped[at] != 0;
  mLabelTextDropped[at] = 0;
  _GLKVector4f whole = getBox(p.x, p.y, label);
  mLabelTextDropped[at] = dropped;
  if (REUtils::boxInsidePolygon(whole, outline, n)) return 0;
  if (!hasIcon(label) || !hasText(label)) return 2;
  int icon = mLabelIconIndex[label];
  float iw = mIconImage->imageSizes[2 * icon], ih = mIconImage->imageSizes[2 * icon + 1];
  _GLKVector4f iconBox = {{p.x - iw / 2, p.y - ih / 2, iw, ih}};
  return REUtils::boxInsidePolygon(iconBox, outline, n) ? 1 : 2;
}

// A shop's label stays inside the shop: where its text is wider than the
// shop at this zoom only the icon is drawn, and where the icon does not fit
// either, nothing (the label is hidden as one out of view is). Until the
// host has rendered the text its width is an estimate of one square per
// character, so a dropped text is still asked for: the next still frame
// tries the label at its real width.
bool RERenderData::fitLabel(int label, const _GLKVector3f& p) {
  int fit = fitInOutline(label, p);
  if (fit == 2) {
    mLabelState[label] = 1;
    return false;
  }
  mLabelTextDropped[label] = fit == 1 ? 1 : 0;
  if (fit == 1 && mLabelReady[label] == 0) mTextRequests.push_back(static_cast<unsigned>(label));
  return true;
}

_GLKVector4f RERenderData::getBox(float x, float y, int label) {
  _GLKVector4f box = {{0, 0, 0, 0}};
  bool text = showsText(label);
  bool icon = hasIcon(label);
  float tw = 0, th = 0, iw = 0, ih = 0;
  if (text) {
    int t = mLabelTextIndex[label];
    float size = t < static_cast<int>(mTextSizes.size()) ? mTextSizes[t] : kTextBaseSize;
    tw = mTextImage.imageSizes[2 * t] * (size / kTextBaseSize);
    th = mTextImage.imageSizes[2 * t + 1] * (size / kTextBaseSize);
  }
  if (icon) {
    int i = mLabelIconIndex[label];
    iw = mIconImage->imageSizes[2 * i];
    ih = mIconImage->imageSizes[2 * i + 1];
  }
  if (icon && !text) {
    box = {{x - iw / 2, y - ih / 2, iw, ih}};
  } else if (text && !icon) {
    box = {{x - tw / 2, y - th / 2, tw, th}};
  } else if (text && icon) {
    float high = ih > th ? ih : th;
    switch (mTextPlacement[mLabelTextIndex[label]]) {
      case 0:
        box = {{x - tw / 2, y - ih / 2 - th, tw, th + ih}};
        break;
      case 1:
        box = {{x - iw / 2, y - high / 2, tw + iw, high}};
        break;
      case 2:
        box = {{x - iw / 2 - tw, y - high / 2, tw + iw, high}};
        break;
      case 3:
        box = {{x - tw / 2, y - ih / 2, tw, th + ih}};
        break;
      default:
        break;
    }
  }
  if (fabsf(box.x) + fabsf(box.y) + fabsf(box.z) + fabsf(box.w) > 100000000.0f) {
    IMLOGD("combineX=%f,combineY=%f,combineWidth=%f", box.x, box.y, box.z);
  }
  return box;
}

void RERenderData::setCoords(_GLKVector3f position, int& textQuads, int& iconQuads, int label) {
  float x = position.x, y = position.y, z = -position.z;
  bool text = showsText(label);
  bool icon = hasIcon(label);
  float iw = 0, ih = 0;
  if (icon) {
    int i = mLabelIconIndex[label];
    iw = mIconImage->imageSizes[2 * i];
    ih = mIconImage->imageSizes[2 * i + 1];
    unsigned at = static_cast<unsigned>(iconQuads);
    if ((at + 1) * kQuadFloats > mIconQuads.size()) {
      mIconQuads.resize((at + 1) * kQuadFloats);
      mIconQuadUV.resize((at + 1) * kUVFloats);
    }
    writeQuad(&mIconQuads[at * kQuadFloats], x - iw / 2, y - ih / 2, iw, ih, z);
    float* uv = &mIconQuadUV[at * kUVFloats];
    memcpy(uv, &mIconUV[static_cast<unsigned>(i) * kUVFloats], kUVFloats * sizeof(float));
    float scale = atlasRowScale();
    for (int k = 1; k < kUVFloats; k += 2) uv[k] *= scale;
    ++iconQuads;
  }
  if (!text) return;
  int t = mLabelTextIndex[label];
  float size = t < static_cast<int>(mTextSizes.size()) ? mTextSizes[t] : kTextBaseSize;
  float tw = mTextImage.imageSizes[2 * t] * (size / kTextBaseSize);
  float th = mTextImage.imageSizes[2 * t + 1] * (size / kTextBaseSize);
  float left = x - tw / 2, bottom = y - th / 2;
  if (icon) {
    switch (mTextPlacement[t]) {
      case 0:
        left = x - tw / 2;
        bottom = y - ih / 2 - th;
        break;
      case 1:
        left = x + iw / 2;
        bottom = y - th / 2;
        break;
      case 2:
        left = x - iw / 2 - tw;
        bottom = y - th / 2;
        break;
      case 3:
        left = x - tw / 2;
        bottom = y + ih / 2;
        break;
      default:
        left = 0;
        bottom = 0;
        break;
    }
  }
  unsigned at = static_cast<unsigned>(textQuads);
  if ((at + 1) * kQuadFloats > mTextQuads.size()) {
    mTextQuads.resize((at + 1) * kQuadFloats);
    mTextQuadUV.resize((at + 1) * kUVFloats);
  }
  writeQuad(&mTextQuads[at * kQuadFloats], left, bottom, tw, th, z);
  float* uv = &mTextQuadUV[at * kUVFloats];
  memcpy(uv, &mTextUV[static_cast<unsigned>(t) * kUVFloats], kUVFloats * sizeof(float));
  // Coordinates are kept against the whole texture height; the texture made
  // so far is that height divided by a power of two, so the scale is exact.
  if (mTextTextureRows > 0 && mTextTextureRows < mTextImage.imageHeight) {
    float scale = static_cast<float>(mTextImage.imageHeight / mTextTextureRows);
    for (int k = 1; k < kUVFloats; k += 2) uv[k] *= scale;
  }
  ++textQuads;
}

// ---- Placement ----------------------------------------------------------------------

void RERenderData::collisionBoxOf(int label, const _GLKVector3f& position, float* out) {
  REUtils::getCollisionBox(out, getBox(position.x, position.y, label),
                           static_cast<float>(mScreenWidth), static_cast<float>(mScreenHeight));
}

// A placed label is drawn when its text is there; otherwise the host is
// asked for the text.
void RERenderData::placeLabel(int label, const _GLKVector3f& position, float* collisionBox) {
  if (labelReady(label)) {
    ++mLabelsDrawn;
    setCoords(position, mTextQuadCount, mIconQuadCount, label);
    // The tap box takes the left and top of the first corner and the right and bottom of the
    // third. A label still waiting for its text gets a request instead, and its tap box is left
    // untouched.
    memcpy(mIconBoxes + 4 * label, collisionBox, 2 * sizeof(float));
    mIconBoxes[4 * label + 2] = collisionBox[4];
    mIconBoxes[4 * label + 3] = collisionBox[5];
  } else {
    mTextRequests.push_back(static_cast<unsigned>(label));
  }
}

// Until the host delivers a text, its box is the estimate of one square per
// character, often twice as wide as the text. A label hidden by a collision
// of that estimate would be tested with it frame after frame and never shown,
// however much room its real text has: its text is asked for all the same,
// so the next still frame tests the label at its real size. Only the pass
// over hidden labels calls it, which visits a label once per frame.
void RERenderData::hideByCollision(int label) {
  mLabelState[label] = 2;
  if (!labelReady(label)) mTextRequests.push_back(static_cast<unsigned>(label));
}

int RERenderData::refreshScreenCoords(_GLKVector3f* screen, bool cameraMoving, bool translating) {
  mLabelsDrawn = 0;
  if (!mTextImage.isReady || mIconImage == nullptr || !mIconImage->isReady || screen == nullptr ||
      mTexIconNum == 0) {
    return 0;
  }
  mTextQuadCount = 0;
  mIconQuadCount = 0;
  mTextRequests.clear();
  float width = static_cast<float>(mScreenWidth);
  float height = static_cast<float>(mScreenHeight);
  float box[8];
  int placed = 0;
  auto usable = [&](int label) {
    return (hasText(label) || hasIcon(label)) && validPosition(screen[label]);
  };

  if (!mLabelBuckets.empty()) {
    const tessaryn_indoor::vector<int>& first = mLabelBuckets[0];
    for (unsigned k = 0; k < first.size(); ++k) {
      int label = first[k];
      if (label < 0 || label >= mTexIconNum) continue;
      if (!usable(label) ||
          REUtils::outOfView(getBox(screen[label].x, screen[label].y, label), width, height)) {
        mLabelState[label] = 1;
        continue;
      }
      collisionBoxOf(label, screen[label], box);
      setNoAvoidCollission(box);
      placeLabel(label, screen[label], box);
      mLabelState[label] = 0;
    }
  }

  for (unsigned b = 1; b < mLabelBuckets.size(); ++b) {
    const tessaryn_indoor::vector<int>& bucket = mLabelBuckets[b];
    // Shown labels keep their place first, so a label does not flicker
    // away because a lower one of its bucket came earlier in the list.
    for (unsigned k = 0; k < bucket.size(); ++k) {
      int label = bucket[k];
      if (label < 0 || label >= mTexIconNum || mLabelState[label] != 0) continue;
      if (!usable(label)) {
        mLabelState[label] = 1;
        continue;
      }
      const _GLKVector3f& p = screen[label];
      if (cameraMoving) {
        if (labelReady(label)) {
          collisionBoxOf(label, p, box);
          placeLabel(label, p, box);
        }
        continue;
      }
      if (REUtils::outOfView(getBox(p.x, p.y, label), width, height)) {
        mLabelState[label] = 1;
        continue;
      }
      if (!fitLabel(label, p)) continue;
      _GLKVector4f rect = getBox(p.x, p.y, label);
      REUtils::getCollisionBox(box, rect, width, height);
      if (Iscollission(box, false, false) != 0 && !translating) {
        mLabelState[label] = 2;
        continue;
      }
      ++placed;
      placeLabel(label, p, box);
    }
    if (cameraMoving) continue;
    for (unsigned k = 0; k < bucket.size(); ++k) {
      int label = bucket[k];
      if (label < 0 || label >= mTexIconNum || mLabelState[label] == 0) continue;
      if (!usable(label)) continue;
      if (translating && mLabelState[label] == 2) continue;
      const _GLKVector3f& p = screen[label];
      if (REUtils::outOfView(getBox(p.x, p.y, label), width, height)) {
        mLabelState[label] = 1;
        continue;
      }
      if (!fitLabel(label, p)) continue;
      _GLKVector4f rect = getBox(p.x, p.y, label);
      REUtils::getCollisionBox(box, rect, width, height);
      if (Iscollission(box, false, false) != 0) {
        hideByCollision(label);
        continue;
      }
      mLabelState[label] = 0;
      ++placed;
      placeLabel(label, p, box);
    }
  }
  mCameraMoving = cameraMoving;
  return placed;
}

// ---- Drawing ----------------------------------------------------------------------------

void RERenderData::drawText(REProgram* program) {
  // The program must already be the current one, because the uniform calls below act on whichever
  // program is in use.
  if (program == nullptr || (mTextQuadCount == 0 && mIconQuadCount == 0)) return;
  setArray(program->mPositionSlot, true);
  setArray(program->mTexCoordSlot, true);
  setArray(program->mColorSlot, false);
  glUniform1f(program->mTextureFlagUniform, 1.0f);
  // The quads are in client memory. With a buffer bound, GL would read the pointers given to
  // glVertexAttribPointer as offsets into that buffer.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  if (mTextQuadCount > 0 && mTextImage.textureID != 0) {
    glActiveTexture(GL_TEXTURE0 + kTextTextureUnit);
    glBindTexture(GL_TEXTURE_2D, mTextImage.textureID);
    glUniform1i(program->mSamplerUniform, kTextTextureUnit);
    glVertexAttribPointer(program->mPositionSlot, 3, GL_FLOAT, GL_FALSE, 0, mTextQuads.data());
    if (program->mTexCoordSlot >= 0) {
      glVertexAttribPointer(program->mTexCoordSlot, 2, GL_FLOAT, GL_FALSE, 0, mTextQuadUV.data());
    }
    glDrawArrays(GL_TRIANGLES, 0, 6 * mTextQuadCount);
  }
  if (mIconQuadCount > 0 && mIconImage != nullptr && mIconImage->textureID != 0) {
    glActiveTexture(GL_TEXTURE0 + kIconTextureUnit);
    glBindTexture(GL_TEXTURE_2D, mIconImage->textureID);
    glUniform1i(program->mSamplerUniform, kIconTextureUnit);
    glVertexAttribPointer(program->mPositionSlot, 3, GL_FLOAT, GL_FALSE, 0, mIconQuads.data());
    if (program->mTexCoordSlot >= 0) {
      glVertexAttribPointer(program->mTexCoordSlot, 2, GL_FLOAT, GL_FALSE, 0, mIconQuadUV.data());
    }
    glDrawArrays(GL_TRIANGLES, 0, 6 * mIconQuadCount);
  }
  // Puts back unit 0, the texture flag and the disabled coordinate array, so that untextured
  // drawing afterwards does not sample a texture or read stale coordinates. The position array
  // stays enabled.
  glActiveTexture(GL_TEXTURE0);
  glUniform1f(program->mTextureFlagUniform, 0.0f);
  setArray(program->mTexCoordSlot, false);
}

}  // namespace IndoorMap
