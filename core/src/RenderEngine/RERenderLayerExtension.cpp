// Extension objects drawn over the floor: area and road geometry from
// vertex and index buffers of the layer's own, and the objects' texts from
// one texture the host renders. Each rebuild hands the host one text request
// per object; the host renders the texts into one bitmap packed in rows
// (the same packing updateExtensionTextTexture records), and the text passes
// cut that bitmap into quads: area and point texts upright beside their
// icons on screen, road texts lying along the road at its anchor points.
// Every text or icon placed avoids those placed before it in the frame and
// reserves its screen space in the label collision grid.
//
// The extension list is read under its lock, in the text passes too: the
// data manager may replace it from a host thread at any time, and a list
// replaced since the last rebuild (changed set) shows no texts until the
// next rebuild has made its requests.
#include <GLES2/gl2.h>
#include <float.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "IMAutoLock.h"
#include "IMFeature.h"
#include "IMStyleMap.h"
#include "REProgram.h"
#include "RERenderData.h"
#include "RERenderLayer.h"
#include "RERenderTranslator.h"
#include "REUtils.h"
#include "customVector.h"

namespace IndoorMap {

namespace {

typedef tessaryn_indoor::vector<IMFeature*> FeatureList;

// Extension primitive types, in the order their ranges follow each other.
enum ExtensionType {
  kExtAreaLines = 8,   // area outlines: lines, line colour, width 1
  kExtAreaTops = 9,    // area tops: triangles, fill colour
  kExtAreaWalls = 10,  // area walls: triangles, fill colour
  kExtRoadEdges = 11,  // road edges: lines, line colour, width 3
  kExtRoadFaces = 12,  // road surfaces: triangles, fill colour, depth test off
};
const int kExtTypeOrder[5] = {kExtAreaTops, kExtAreaWalls, kExtAreaLines, kExtRoadEdges,
                              kExtRoadFaces};

const int kExtTextUnit = 4;
const int kIconUnit = 1;
const unsigned kFirstOwnedBuffer = 3;
const unsigned kFirstOwnedTexture = 2;
const int kQuadFloats = 18;  // six (x, y, z) vertices
const int kQuadUVs = 12;     // six (u, v) pairs
// Text sizes in styles are given for a 30-pixel text image.
const float kTextImageSize = 30.0f;
const int kVertexStride = sizeof(IMVertex);

void setArray(int slot, bool enabled) {
  if (slot < 0) return;
  if (enabled) {
    glEnableVertexAttribArray(slot);
  } else {
    glDisableVertexAttribArray(slot);
  }
}

unsigned packColour(const _GLKVector4f& c) {
  unsigned a = static_cast<unsigned>(c.a * 255) & 255;
  unsigned r = static_cast<unsigned>(c.r * 255) & 255;
  unsigned g = static_cast<unsigned>(c.g * 255) & 255;
  unsigned b = static_cast<unsigned>(c.b * 255) & 255;
  return a << 24 | r << 16 | g << 8 | b;
}

bool isArea(const IMFeature* f) {
  return f->mType == kFeatureExtensionPolygon && f->mGeometry.mPointsCount >= 3;
}
bool isRoad(const IMFeature* f) {
  return f->mType == kFeatureExtensionLine && f->mGeometry.mPointsCount >= 2;
}

// Texture coordinates of a sub-image (x, y, w, h) of a W x H texture in the
// quad order, so that its first pixel row shows at the top.
void quadUV(float* out, float x, float y, float w, float h, float texW, float texH) {
  float left = x / texW, right = (x + w) / texW, top = y / texH, bottom = (y + h) / texH;
  const float uv[kQuadUVs] = {left,  bottom, right, bottom, left,  top,
                              right, bottom, left,  top,    right, top};
  memcpy(out, uv, sizeof(uv));
}

bool notProjectable(const IMVector3X<double>& p) { return fabs(p.z - FLT_MAX) < 0.000001; }

}  // namespace

// ---- Geometry -----------------------------------------------------------------

int RERenderLayer::triangulationExtension(int type, IndexFunction fn, IMVertex* vertices, int count,
                                          unsigned short* indices) {
  RERenderIndex* range = mExtIndexMap.find_value(type);
  if (range == nullptr) {
    RERenderIndex& created = mExtIndexMap[type];
    created.mType = type;
    range = &created;
  }
  int written = fn(vertices, count, indices + range->mStart + range->mCount);
  range->mCount += written;
  return written;
}

int RERenderLayer::refreshExtensionStyle(float scale) {
  if (mExtensionFeatures == nullptr || mStyleMap == nullptr) return 0;
  IMAutoLock guard(&mExtensionFeatures->mLock);
  FeatureList& objects = mExtensionFeatures->mFeatures;
  for (unsigned i = 0; i < objects.size(); ++i) {
    objects[i]->mStyle = mStyleMap->getStyle(objects[i], scale);
  }
  return 0;
}

void RERenderLayer::resizeExtQuads(int quads) {
  free(mExtTextQuads);
  free(mExtTextQuadUV);
  free(mExtIconQuads);
  free(mExtIconQuadUV);
  mExtTextQuads = mExtTextQuadUV = mExtIconQuads = mExtIconQuadUV = nullptr;
  mExtQuadCapacity = 0;
  if (quads <= 0) return;
  size_t n = static_cast<size_t>(quads);
  mExtTextQuads = static_cast<float*>(calloc(n * kQuadFloats, sizeof(float)));
  mExtTextQuadUV = static_cast<float*>(calloc(n * kQuadUVs, sizeof(float)));
  mExtIconQuads = static_cast<float*>(calloc(n * kQuadFloats, sizeof(float)));
  mExtIconQuadUV = static_cast<float*>(calloc(n * kQuadUVs, sizeof(float)));
  if (mExtTextQuads && mExtTextQuadUV && mExtIconQuads && mExtIconQuadUV) mExtQuadCapacity = quads;
}

// Counting: restyles every object, makes its text request, and reserves
// vertices and index slots. Objects that would take the vertex numbers past
// 16 bits reserve nothing (reserved[i] stays 0) and are left undrawn.
void RERenderLayer::countExtension(tessaryn_indoor::vector<REExtensionTextParam>& out, float scale,
                                   int& quads) {
  FeatureList& objects = mExtensionFeatures->mFeatures;
  mExtReserved.resize(objects.size());
  for (unsigned i = 0; i < objects.size(); ++i) {
    IMFeature* f = objects[i];
    if (mStyleMap != nullptr) f->mStyle = mStyleMap->getStyle(f, scale);
    REExtensionTextParam param;
    param.text = f->mName;
    param.color = packColour(f->mStyle.mTextColor);
    mExtTextParams.push_back(param);
    out.push_back(param);
    quads += static_cast<int>(f->mExtensionInfo.values.size());

    mExtReserved[i] = 0;
    int n = f->mGeometry.mPointsCount;
    int vertices = 0;
    int counts[5] = {0, 0, 0, 0, 0};  // in kExtTypeOrder
    if (isArea(f)) {
      vertices = 2 * n;
      counts[0] = 3 * (n - 2);
      counts[1] = 6 * n;
      counts[2] = 4 * n;
    } else if (isRoad(f)) {
      int m = n - 1;
      vertices = 4 * m + 4;
      counts[3] = 4 * m;
      counts[4] = 6 * m;
    }
    if (vertices == 0 || mExtVertexCount + vertices > RERenderData::kMaxVertices) continue;
    mExtReserved[i] = 1;
    mExtVertexCount += vertices;
    for (int t = 0; t < 5; ++t) {
      mExtIndexMap[kExtTypeOrder[t]].mCount += counts[t];
      mExtIndexCount += counts[t];
    }
  }
}

void RERenderLayer::fillExtension() {
  FeatureList& objects = mExtensionFeatures->mFeatures;
  for (unsigned i = 0; i < objects.size() && i < mExtReserved.size(); ++i) {
    if (!mExtReserved[i]) continue;
    IMFeature* f = objects[i];
    if (mTranslator != nullptr) mTranslator->adjustRange(f);
    int n = f->mGeometry.mPointsCount;
    IMVertex* dest = mExtVertices + mExtVertexCount;
    if (isArea(f)) {
      mExtVertexCount += REUtils::vertex(f, dest, mExtVertexCount, 1);
      RERenderIndex* tops = mExtIndexMap.find_value(kExtAreaTops);
      int topStart = tops->mStart + tops->mCount;
      int topCount = triangulationExtension(kExtAreaTops, REUtils::triangulationFill, dest + n, n,
                                            mExtIndices);
      if (topCount > 0 &&
          !REUtils::pointInPoly(f->mGeometry.mPoints, n, f->mCenter.x, f->mCenter.y)) {
        _GLKVector3f c =
            REUtils::getBigestTriangleCenter(topCount, mExtVertices, mExtIndices + topStart);
        f->mCenter.x = c.x;
        f->mCenter.y = c.y;
      }
      triangulationExtension(kExtAreaWalls, REUtils::triangulationWall, dest, n, mExtIndices);
      triangulationExtension(kExtAreaLines, REUtils::line, dest + n, n, mExtIndices);
      triangulationExtension(kExtAreaLines, REUtils::lineWall, dest, n, mExtIndices);
    } else if (isRoad(f)) {
      int k = REUtils::vertexRoadLine(f, dest, mExtVertexCount);
      mExtVertexCount += k;
      triangulationExtension(kExtRoadEdges, REUtils::triangulationRoadLine, dest, k / 2,
                             mExtIndices);
      triangulationExtension(kExtRoadFaces, REUtils::triangulationRoadSurface, dest + k / 2, k / 2,
                             mExtIndices);
    }
  }
}

void RERenderLayer::uploadExtension() {
  if (mExtIndexBuffer >= kFirstOwnedBuffer) glDeleteBuffers(1, &mExtIndexBuffer);
  if (mExtVertexBuffer >= kFirstOwnedBuffer) glDeleteBuffers(1, &mExtVertexBuffer);
  mExtIndexBuffer = 0;
  mExtVertexBuffer = 0;
  if (mExtVertexCount <= 0 || mExtIndexCount <= 0) return;
  glGenBuffers(1, &mExtVertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, mExtVertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kVertexStride) * mExtVertexCount,
               mExtVertices, GL_STATIC_DRAW);
  glGenBuffers(1, &mExtIndexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mExtIndexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(sizeof(unsigned short)) * mExtIndexCount, mExtIndices,
               GL_STATIC_DRAW);
}

void RERenderLayer::rebuildExtension(tessaryn_indoor::vector<REExtensionTextParam>& out,
                                     float scale) {
  mExtTextParams.clear();
  mExtVertexCount = 0;
  mExtIndexCount = 0;
  for (int t = 0; t < 5; ++t) {
    RERenderIndex& range = mExtIndexMap[kExtTypeOrder[t]];
    range.mType = kExtTypeOrder[t];
    range.mStart = 0;
    range.mCount = 0;
  }
  int quads = 0;
  countExtension(out, scale, quads);

  unsigned objects = mExtensionFeatures->mFeatures.size();
  mExtScreenBoxes.resize(4 * objects);
  mExtShown.resize(objects);
  for (unsigned i = 0; i < mExtScreenBoxes.size(); ++i) mExtScreenBoxes[i] = 0;
  for (unsigned i = 0; i < objects; ++i) mExtShown[i] = 0;
  // One quad per anchor value for the road pass, and room for a text and an
  // icon of every area and point object for the surface pass, so no pass
  // ever has to stop for lack of room.
  resizeExtQuads(quads + static_cast<int>(objects));

  int start = 0;
  for (int t = 0; t < 5; ++t) {
    RERenderIndex& range = mExtIndexMap[kExtTypeOrder[t]];
    range.mStart = start;
    start += range.mCount;
    range.mCount = 0;
  }
  free(mExtVertices);
  free(mExtIndices);
  mExtVertices = nullptr;
  mExtIndices = nullptr;
  if (mExtVertexCount > 0 && mExtIndexCount > 0) {
    mExtVertices = static_cast<IMVertex*>(calloc(mExtVertexCount, sizeof(IMVertex)));
    mExtIndices = static_cast<unsigned short*>(calloc(mExtIndexCount, sizeof(unsigned short)));
  }
  int reserved = mExtVertexCount;
  mExtVertexCount = 0;
  if (mExtVertices != nullptr && mExtIndices != nullptr && reserved > 0) {
    fillExtension();
  } else {
    mExtIndexCount = 0;
  }
  uploadExtension();
}

void RERenderLayer::drawExtensionRanges(REProgram* program) {
  if (mExtVertexBuffer == 0 || mExtIndexBuffer == 0) return;
  glEnable(GL_DEPTH_TEST);
  glBindBuffer(GL_ARRAY_BUFFER, mExtVertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mExtIndexBuffer);
  glUniform1f(program->mTextureFlagUniform, 0.0f);
  setArray(program->mPositionSlot, true);
  setArray(program->mColorSlot, true);
  setArray(program->mTexCoordSlot, false);
  auto colourAt = [program](intptr_t offset) {
    if (program->mColorSlot < 0) return;
    glVertexAttribPointer(program->mColorSlot, 4, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const void*>(offset));
  };
  auto drawRange = [this](int type, GLenum mode) {
    const RERenderIndex* range = mExtIndexMap.find_value(type);
    if (range == nullptr || range->mCount <= 0) return;
    glDrawElements(mode, range->mCount, GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(static_cast<intptr_t>(2 * range->mStart)));
  };
  glVertexAttribPointer(program->mPositionSlot, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                        reinterpret_cast<const void*>(static_cast<intptr_t>(4)));
  colourAt(16);
  drawRange(kExtAreaTops, GL_TRIANGLES);
  drawRange(kExtAreaWalls, GL_TRIANGLES);
  colourAt(32);
  glLineWidth(1.0f);
  drawRange(kExtAreaLines, GL_LINES);
  glLineWidth(3.0f);
  drawRange(kExtRoadEdges, GL_LINES);
  // Road surfaces show over the area tops and walls drawn before them.
  glDisable(GL_DEPTH_TEST);
  colourAt(16);
  drawRange(kExtRoadFaces, GL_TRIANGLES);
  glLineWidth(1.0f);
  // Later passes draw from client arrays.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

int RERenderLayer::drawExtentShape(REProgram* program,
                                   tessaryn_indoor::vector<REExtensionTextParam>& out,
                                   float scale) {
  if (mExtensionFeatures == nullptr) return -1;
  IMAutoLock guard(&mExtensionFeatures->mLock);
  if (!mExtensionFeatures->drawEnabled || mExtensionFeatures->mFeatures.empty()) return 0;
  if (mExtensionFeatures->changed) {
    mExtensionFeatures->changed = 0;
    rebuildExtension(out, scale);
  }
  if (program != nullptr) drawExtensionRanges(program);
  return 0;
}

// ---- Text texture -----------------------------------------------------------------

int RERenderLayer::updateExtensionTextTexture(unsigned char* pixels, float* widths,
                                              float textHeight, int textureWidth, int textureHeight,
                                              int widthCount) {
  if (pixels == nullptr || textureWidth <= 0 || textureHeight <= 0) return 0;
  glActiveTexture(GL_TEXTURE0 + kExtTextUnit);
  if (mExtTextTexture >= kFirstOwnedTexture) glDeleteTextures(1, &mExtTextTexture);
  mExtTextTexture = 0;
  glGenTextures(1, &mExtTextTexture);
  glBindTexture(GL_TEXTURE_2D, mExtTextTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               pixels);
  glActiveTexture(GL_TEXTURE0);
  mExtTextWidth = textureWidth;
  mExtTextHeight = textureHeight;

  // Rows textHeight high, filled left to right in request order; the host
  // lays out its bitmap the same way. Requests without a width get none.
  float x = 0, y = 0;
  for (unsigned i = 0; i < mExtTextParams.size(); ++i) {
    bool known = widths != nullptr && (widthCount < 0 || static_cast<int>(i) < widthCount);
    float w = known ? widths[i] : 0.0f;
    if (!(w >= 0.0f)) w = 0.0f;  // also catches NaN
    if (x + w > textureWidth) {
      x = 0;
      y += textHeight;
    }
    REExtensionTextParam& param = mExtTextParams[i];
    param.x = x;
    param.y = y;
    param.width = w;
    param.height = textHeight;
    x += w;
  }
  return 0;
}

// ---- Text passes ------------------------------------------------------------------

bool RERenderLayer::extensionTextsReady() const {
  return mExtTextTexture != 0 && mExtensionFeatures != nullptr && mExtensionFeatures->drawEnabled &&
         !mExtensionFeatures->changed && !mExtensionFeatures->mFeatures.empty() &&
         mExtQuadCapacity > 0 && mExtTextWidth > 0 && mExtTextHeight > 0;
}

// The cells of a label-space box are taken for the labels placed later in
// the frame.
void RERenderLayer::reserveLabelSpace(_GLKVector4f box) {
  if (mRenderData != nullptr) mRenderData->setNoCollissionRect(box);
}

void RERenderLayer::drawExtQuads(REProgram* program, int sampler, const float* quads,
                                 const float* uv, int count) {
  if (count <= 0) return;
  glUniform1i(program->mSamplerUniform, sampler);
  glVertexAttribPointer(program->mPositionSlot, 3, GL_FLOAT, GL_FALSE, 0, quads);
  if (program->mTexCoordSlot >= 0) {
    glVertexAttribPointer(program->mTexCoordSlot, 2, GL_FLOAT, GL_FALSE, 0, uv);
  }
  glDrawArrays(GL_TRIANGLES, 0, 6 * count);
}

// Places the text and icon of area or point object i at its anchor; true
// when placed. texts and icons count the quads kept so far.
bool RERenderLayer::placeSurfaceObject(unsigned i, int& texts, int& icons) {
  IMFeature* f = mExtensionFeatures->mFeatures[i];
  const IMStyle& style = f->mStyle;
  IMVector3X<double> anchor(f->mCenter.x, f->mCenter.y, style.mHeight);
  IMVector3X<double> p = mTranslator->convertTextPosToScreen(anchor);
  if (notProjectable(p)) return false;

  const REExtensionTextParam& text = mExtTextParams[i];
  IMTextureImage* atlas = mRenderData != nullptr ? mRenderData->mIconImage : nullptr;
  bool hasIcon = style.mIconIndex != -1 && atlas != nullptr && atlas->textureID != 0 &&
                 style.mAtlasWidth > 0 && style.mAtlasHeight > 0;
  bool hasText = style.mTextSize > 0.001f && text.width > 0 && text.height > 0;
  if (!hasIcon && !hasText) return false;
  if (texts >= mExtQuadCapacity || icons >= mExtQuadCapacity) return false;

  float x = static_cast<float>(p.x), y = static_cast<float>(p.y), z = static_cast<float>(-p.z);
  float iconW = static_cast<float>(style.mIconRect[2]);
  float iconH = static_cast<float>(style.mIconRect[3]);
  _GLKVector4f box;
  float* iconQuad = mExtIconQuads + kQuadFloats * icons;
  if (hasIcon) {
    REUtils::getRotatedRectPoint(x, y, 0, 0, 0, iconW, iconH, iconQuad, z, false);
    quadUV(mExtIconQuadUV + kQuadUVs * icons, static_cast<float>(style.mIconRect[0]),
           static_cast<float>(style.mIconRect[1]), iconW, iconH,
           static_cast<float>(style.mAtlasWidth), static_cast<float>(style.mAtlasHeight));
    // To the rows the atlas texture has (exact: a power of two).
    float* uv = mExtIconQuadUV + kQuadUVs * icons;
    for (int k = 1; k < kQuadUVs; k += 2) uv[k] *= mRenderData->atlasRowScale();
    box = REUtils::combinBoxs(iconQuad);
  }
  if (hasText) {
    float tw = text.width * style.mTextSize / kTextImageSize;
    float th = text.height * style.mTextSize / kTextImageSize;
    float dx = 0, dy = 0;
    if (hasIcon) {
      switch (style.mLabelParams[2]) {
        case 1:
          dx = (iconW + tw) / 2;
          break;
        case 2:
          dx = -(iconW + tw) / 2;
          break;
        case 3:
          dy = (iconH + th) / 2;
          break;
        default:
          dy = -(iconH + th) / 2;
          break;
      }
    }
    float* textQuad = mExtTextQuads + kQuadFloats * texts;
    REUtils::getRotatedRectPoint(x, y, dx, dy, 0, tw, th, textQuad, z, false);
    quadUV(mExtTextQuadUV + kQuadUVs * texts, text.x, text.y, text.width, text.height,
           static_cast<float>(mExtTextWidth), static_cast<float>(mExtTextHeight));
    _GLKVector4f textBox = REUtils::combinBoxs(textQuad);
    box = hasIcon ? REUtils::combinBoxs(box, textBox) : textBox;
  }
  for (unsigned b = 0; b < mExtPlacedBoxes.size(); ++b) {
    if (REUtils::isTwoRectCollision(box, mExtPlacedBoxes[b])) return false;
  }
  _GLKVector4f screen =
      REUtils::translateCoords(box, static_cast<float>(mWidth), static_cast<float>(mHeight));
  mExtScreenBoxes[4 * i] = screen.v[0];
  mExtScreenBoxes[4 * i + 1] = screen.v[1];
  mExtScreenBoxes[4 * i + 2] = screen.v[2];
  mExtScreenBoxes[4 * i + 3] = screen.v[3];
  mExtPlacedBoxes.push_back(box);
  reserveLabelSpace(box);
  if (hasIcon) ++icons;
  if (hasText) ++texts;
  return true;
}

void RERenderLayer::drawExtentSurfaceText(REProgram* program) {
  if (program == nullptr || mTranslator == nullptr || mExtensionFeatures == nullptr) return;
  IMAutoLock guard(&mExtensionFeatures->mLock);
  mExtPlacedBoxes.clear();
  if (!extensionTextsReady()) {
    for (unsigned i = 0; i < mExtShown.size(); ++i) mExtShown[i] = 0;
    return;
  }
  FeatureList& objects = mExtensionFeatures->mFeatures;
  unsigned count = objects.size();
  if (count > mExtTextParams.size()) count = mExtTextParams.size();
  if (count > mExtShown.size()) count = mExtShown.size();

  int texts = 0, icons = 0;
  for (unsigned i = 0; i < count; ++i) {
    int type = objects[i]->mType;
    if (type != kFeatureExtensionPoint && type != kFeatureExtensionPolygon) continue;
    mExtShown[i] = placeSurfaceObject(i, texts, icons) ? 1 : 0;
  }

  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  setArray(program->mPositionSlot, true);
  setArray(program->mTexCoordSlot, true);
  setArray(program->mColorSlot, false);
  glUniform1f(program->mTextureFlagUniform, 1.0f);
  if (texts > 0) {
    glActiveTexture(GL_TEXTURE0 + kExtTextUnit);
    glBindTexture(GL_TEXTURE_2D, mExtTextTexture);
    glActiveTexture(GL_TEXTURE0);
  }
  drawExtQuads(program, kExtTextUnit, mExtTextQuads, mExtTextQuadUV, texts);
  drawExtQuads(program, kIconUnit, mExtIconQuads, mExtIconQuadUV, icons);
}

// The copies of one road's text at its anchor points, in the map plane.
void RERenderLayer::placeRoadTexts(IMFeature* f, const REExtensionTextParam& text, float scale,
                                   int& texts) {
  const IMExtensionInfo& info = f->mExtensionInfo;
  float tw = text.width * f->mStyle.mTextSize / kTextImageSize / (3 * scale);
  float th = text.height * f->mStyle.mTextSize / kTextImageSize / (3 * scale);
  for (unsigned k = 0; k < info.values.size() && 2 * k + 1 < info.points.size(); ++k) {
    if (texts >= mExtQuadCapacity) return;
    float angle = static_cast<float>(-(info.values[k] - 90) * 3.1415 / 180);
    // Turned over so the text never reads upside down on screen.
    bool turnOver = cos(angle + mTranslator->getRotation()) < 0;
    float* quad = mExtTextQuads + kQuadFloats * texts;
    REUtils::getRotatedRectPoint(info.points[2 * k], info.points[2 * k + 1], 0, 0, angle, tw, th,
                                 quad, 0, turnOver);
    float projected[kQuadFloats] = {0};
    const int corners[4] = {0, 1, 2, 5};
    for (int c : corners) {
      IMVector3X<double> v(quad[3 * c], quad[3 * c + 1], quad[3 * c + 2]);
      IMVector3X<double> s = mTranslator->convertTextPosToScreen(v);
      projected[3 * c] = static_cast<float>(s.x);
      projected[3 * c + 1] = static_cast<float>(s.y);
    }
    _GLKVector4f box = REUtils::combinBoxs(projected);
    bool collides = false;
    for (unsigned b = 0; b < mExtPlacedBoxes.size() && !collides; ++b) {
      collides = REUtils::isTwoRectCollision(box, mExtPlacedBoxes[b]);
    }
    if (collides) continue;
    mExtPlacedBoxes.push_back(box);
    reserveLabelSpace(box);
    quadUV(mExtTextQuadUV + kQuadUVs * texts, text.x, text.y, text.width, text.height,
           static_cast<float>(mExtTextWidth), static_cast<float>(mExtTextHeight));
    ++texts;
  }
}

void RERenderLayer::drawExtentRoadText(REProgram* program, float scale) {
  if (program == nullptr || mTranslator == nullptr || mExtensionFeatures == nullptr) return;
  if (!(scale > 0.0f)) return;
  IMAutoLock guard(&mExtensionFeatures->mLock);
  if (!extensionTextsReady()) return;
  FeatureList& objects = mExtensionFeatures->mFeatures;
  int texts = 0;
  for (unsigned i = 0; i < objects.size() && i < mExtTextParams.size(); ++i) {
    IMFeature* f = objects[i];
    if (f->mType != kFeatureExtensionLine || f->mName.empty()) continue;
    const REExtensionTextParam& text = mExtTextParams[i];
    if (text.width <= 0 || text.height <= 0 || f->mStyle.mTextSize <= 0.001f) continue;
    placeRoadTexts(f, text, scale, texts);
  }
  if (texts <= 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  setArray(program->mPositionSlot, true);
  setArray(program->mTexCoordSlot, true);
  setArray(program->mColorSlot, false);
  glUniform1f(program->mTextureFlagUniform, 1.0f);
  glActiveTexture(GL_TEXTURE0 + kExtTextUnit);
  glBindTexture(GL_TEXTURE_2D, mExtTextTexture);
  glActiveTexture(GL_TEXTURE0);
  drawExtQuads(program, kExtTextUnit, mExtTextQuads, mExtTextQuadUV, texts);
}

void RERenderLayer::freeExtension() {
  if (mExtIndexBuffer >= kFirstOwnedBuffer) glDeleteBuffers(1, &mExtIndexBuffer);
  if (mExtVertexBuffer >= kFirstOwnedBuffer) glDeleteBuffers(1, &mExtVertexBuffer);
  if (mExtTextTexture >= kFirstOwnedTexture) glDeleteTextures(1, &mExtTextTexture);
  mExtIndexBuffer = mExtVertexBuffer = mExtTextTexture = 0;
  free(mExtVertices);
  free(mExtIndices);
  mExtVertices = nullptr;
  mExtIndices = nullptr;
  resizeExtQuads(0);
}

}  // namespace IndoorMap
