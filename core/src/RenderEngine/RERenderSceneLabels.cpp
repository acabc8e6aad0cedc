// The scene's side of the label exchange with the host (texts to render,
// their parameters, the text texture, rendered texts back), the icon atlas
// and run-time icons, label screen positions, popups and highlights.
#include <GLES2/gl2.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "IMAutoLock.h"
#include "IMFeature.h"
#include "IndoorLog.h"
#include "RERenderLayer.h"
#include "RERenderScene.h"
#include "REUtils.h"

namespace IndoorMap {

using tessaryn_indoor::string;
using tessaryn_indoor::vector;

namespace {

// Icons added below this row of the atlas are never shown; the atlas's
// extent stops growing there.
const int kLastAtlasRow = 1 << 24;

// Each component is scaled by 255, truncated and masked to its low byte, so r 1, g 0.5, b 0, a 1
// packs to 0xFFFF7F00. The mask wraps rather than clamps: a component of 2.0 gives 510 and keeps
// 254.
unsigned packColour(const _GLKVector4f& c) {
  unsigned a = static_cast<unsigned>(c.a * 255.0f) & 0xFF;
  unsigned r = static_cast<unsigned>(c.r * 255.0f) & 0xFF;
  unsigned g = static_cast<unsigned>(c.g * 255.0f) & 0xFF;
  unsigned b = static_cast<unsigned>(c.b * 255.0f) & 0xFF;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Compares only the prefix's length, so a name may carry any suffix after it; a name shorter than
// the prefix does not match.
bool startsWith(const string& text, const char* prefix) {
  return strncmp(text.text(), prefix, strlen(prefix)) == 0;
}

}  // namespace

// ---- Texts for the host -----------------------------------------------------------

// Text numbers were fixed when the floor was built; listing by them (rather
// than by the content type at today's scale) keeps every text at the number
// the labels draw it by.
void RERenderScene::getShopNames(IMFeature* root, vector<string>& names) {
  // The root is only a null test; the texts come from the label lists, not from a walk of the
  // tree.
  if (root == nullptr) return;
  // Collected apart from the output because names may already hold entries, while mTextCount and
  // mTextNames must describe this floor's texts alone.
  vector<string> texts;
  for (unsigned i = 0; i < mLabelFeatures.size() && i < mRenderData.mLabelTextIndex.size(); ++i) {
    // A negative text index marks a label without text; it is skipped and takes no number.
    if (mRenderData.mLabelTextIndex[i] >= 0) texts.push_back(mLabelFeatures[i]->mName);
  }
  for (unsigned i = 0; i < texts.size(); ++i) names.push_back(texts[i]);
  mTextCount = static_cast<int>(texts.size());
  mRenderData.mTextNames = texts;
}

// Walks the labels with the same filter as getShopNames, so entry n here belongs to text n there.
// The outputs are appended to, but the sizes and character counts kept in the scene are replaced.
void RERenderScene::getShopNameParams(IMFeature* root, vector<float>& sizes,
                                      vector<unsigned>& colours, vector<int>& styleValues,
                                      vector<int>& charCounts) {
  if (root == nullptr) return;
  vector<float> textSizes;
  vector<int> counts;
  for (unsigned i = 0; i < mLabelFeatures.size() && i < mRenderData.mLabelTextIndex.size(); ++i) {
    if (mRenderData.mLabelTextIndex[i] < 0) continue;
    IMStyle style;
    // Called only to fill the style at the current scale unit. The returned content bits are
    // ignored, because a text that is hidden at this scale must still keep its place in the lists.
    getContentType(mLabelFeatures[i], style);
    textSizes.push_back(style.mTextSize);
    colours.push_back(packColour(style.mTextColor));
    styleValues.push_back(style.mLabelParams[0]);
    counts.push_back(REUtils::getUTF8StringTextNum(mLabelFeatures[i]->mName.text()));
  }
  for (unsigned i = 0; i < textSizes.size(); ++i) sizes.push_back(textSizes[i]);
  for (unsigned i = 0; i < counts.size(); ++i) charCounts.push_back(counts[i]);
  mRenderData.mTextSizes = textSizes;
  mTextCharCounts = counts;
}

// ---- Text texture -------------------------------------------------------------------

void RERenderScene::setTexureParams(int charHeight, int textureWidth, int textureHeight) {
  mTextImagePositions.clear();
  mTextImageSizes.clear();
  if (mRenderData.mTextImage.textureID > 1) {
    glDeleteTextures(1, &mRenderData.mTextImage.textureID);
    mRenderData.mTextImage.textureID = 0;
  }
  // The number of texts follows the labels built, so a host that skipped
  // the name listing still gets every text its labels ask for.
  int texts = 0;
  for (unsigned i = 0; i < mRenderData.mLabelTextIndex.size(); ++i) {
    if (mRenderData.mLabelTextIndex[i] >= 0) ++texts;
  }
  // The count is only ever raised here, so a larger count set by getShopNames stays.
  if (texts > mTextCount) mTextCount = texts;
  // Labels whose text size the host was never told keep their style's.
  for (unsigned i = 0, t = 0; i < mLabelFeatures.size() && i < mRenderData.mLabelTextIndex.size();
       ++i) {
    if (mRenderData.mLabelTextIndex[i] < 0) continue;
    // t is the text number, advanced only for labels with text. Entries are added only past the
    // end of the list: with two sizes known and three texts, only text 2 is looked up.
    if (t >= mRenderData.mTextSizes.size()) {
      IMStyle style;
      getContentType(mLabelFeatures[i], style);
      mRenderData.mTextSizes.push_back(style.mTextSize);
    }
    if (t >= mTextCharCounts.size()) {
      mTextCharCounts.push_back(REUtils::getUTF8StringTextNum(mLabelFeatures[i]->mName.text()));
    }
    ++t;
  }

  // Starts from an empty description; with a character height or texture width of 0 it is handed
  // on like that, without positions or sizes.
  mTextImage = IMTextureImage();
  if (charHeight != 0 && textureWidth != 0) {
    mTextImage.isReady = true;
    mTextImage.imageWidth = textureWidth;
    mTextImage.imageHeight = textureHeight;
    mTextImage.imageCount = mTextCount;
    mTextImage.lineHeight = charHeight;
    // Two floats per text. Both arrays get their final size before their data pointers are stored
    // in mTextImage below; resizing them later could move the storage and leave those pointers
    // dangling.
    mTextImagePositions.resize(static_cast<unsigned>(2 * mTextCount));
    mTextImageSizes.resize(static_cast<unsigned>(2 * mTextCount));
    for (int t = 0; t < mTextCount; ++t) {
      mTextImagePositions[2 * t] = 0.0f;
      mTextImagePositions[2 * t + 1] = 0.0f;
      // Until the host delivers it, a text is estimated one square per character.
      int chars = t < static_cast<int>(mTextCharCounts.size()) ? mTextCharCounts[t] : 0;
      // With rows 32 pixels high, a text of 5 characters is taken as 160 by 32. A text without a
      // known count gets width 0.
      mTextImageSizes[2 * t] = static_cast<float>(charHeight * chars);
      mTextImageSizes[2 * t + 1] = static_cast<float>(charHeight);
    }
    mTextImage.imagePositions = mTextImagePositions.data();
    mTextImage.imageSizes = mTextImageSizes.data();
  }
  mRenderData.setTextImage(mTextImage);
}

int RERenderScene::updateTextTexture(unsigned char* pixels, int byteCount, float* widths, int count,
                                     int* rects, int rectInts) {
  mRenderData.setTextImagePart(pixels, byteCount, widths, count, rects, rectInts);
  return 0;
}

// ---- Icon atlas ---------------------------------------------------------------------

void RERenderScene::setIconParam(vector<string> names, IMTextureImage& atlas) {
  mRenderData.setIconImage(atlas);
  if (atlas.textureID > 1) glDeleteTextures(1, &atlas.textureID);
  atlas.textureID = 0;
  struct Special {
    const char* prefix;
    int kind;  // popup kind, 0 for the location point
  };
  const Special specials[] = {{"LocationUI", 0},
                              {"SelectedUI", 2},
                              {"SearchResult", 4},
                              {"RouteStart", 8},
                              {"RouteStop", 16}};
  for (unsigned i = 0; i < names.size() && static_cast<int>(i) < atlas.imageCount; ++i) {
    float x = atlas.imagePositions[2 * i], y = atlas.imagePositions[2 * i + 1];
    float w = atlas.imageSizes[2 * i], h = atlas.imageSizes[2 * i + 1];
    for (const Special& special : specials) {
      if (!startsWith(names[i], special.prefix)) continue;
      if (special.kind == 0) {
        mRenderData.setLocPtTextureParam(x, y, w, h);
      } else {
        IMPopUpData& pattern = mPopups[special.kind];
        pattern.kind = special.kind;
        pattern.atlasX = REUtils::clampToInt(x);
        pattern.atlasY = REUtils::clampToInt(y);
        pattern.width = REUtils::clampToInt(w);
        pattern.height = REUtils::clampToInt(h);
      }
    }
  }
}

void RERenderScene::refreshLabelIcons() {
  for (unsigned i = 0; i < mLabelFeatures.size() && i < mRenderData.mLabelIconIndex.size(); ++i) {
    IMStyle style;
    int content = getContentType(mLabelFeatures[i], style);
    bool icon = (content & kContentIcon) != 0 && style.mIconIndex >= 0;
    mRenderData.mLabelIconIndex[i] = icon ? style.mIconIndex : -1;
  }
}

int RERenderScene::setIconByInterface(unsigned char* pixels, int width, int height, string id) {
  int label = -1;
  for (unsigned i = 0; i < mLabelFeatures.size(); ++i) {
    if (mLabelFeatures[i] != nullptr && mLabelFeatures[i]->mId == id) label = static_cast<int>(i);
  }
  // An icon taller than the atlas never shows whole; its rows would only
  // push the atlas's extent towards overflow.
  if (label < 0 || pixels == nullptr || width <= 0 || height <= 0 ||
      height > RERenderData::kAtlasSize) {
    return -1;
  }
  size_t bytes = size_t(width) * size_t(height) * 4;
  unsigned char* copy = static_cast<unsigned char*>(malloc(bytes));
  if (copy == nullptr) return -1;
  memcpy(copy, pixels, bytes);
  REIconByInterface request;
  request.pixels = copy;
  request.width = width;
  request.height = height;
  request.labelIndex = label;
  request.pending = true;
  IMAutoLock guard(&mIconLock);
  mIconRequests.push_back(request);
  return 0;
}

// Frees the pixel copies of icons still queued; clearing the list alone would leak them, as the
// requests hold plain malloc pointers.
void RERenderScene::releaseIconRequests() {
  IMAutoLock guard(&mIconLock);
  for (unsigned i = 0; i < mIconRequests.size(); ++i) free(mIconRequests[i].pixels);
  mIconRequests.clear();
}

// Run-time icons continue the atlas's rows. Their pixels also go into the
// atlas's own copy, so an atlas texture made again later still shows them.
void RERenderScene::operateIconByInterface() {
  IMAutoLock guard(&mIconLock);
  IMTextureImage* atlas = mRenderData.mIconImage;
  if (mIconRequests.empty()) return;
  for (unsigned i = 0; i < mIconRequests.size() && atlas != nullptr; ++i) {
    REIconByInterface& icon = mIconRequests[i];
    if (atlas->nextX + icon.width >= RERenderData::kAtlasSize + 1) {
      atlas->nextX = 0;
      atlas->rowY = atlas->imageHeight;
    }
    int x = atlas->nextX, y = atlas->rowY;
    int oldHeight = atlas->imageHeight;
    // Rows far below the shown 1024 stop growing, so the extent never
    // overflows however many icons arrive.
    int64_t bottom = int64_t(y) + icon.height;
    int newHeight =
        bottom > oldHeight ? static_cast<int>(std::min<int64_t>(bottom, kLastAtlasRow)) : oldHeight;
    int width =
        icon.width < RERenderData::kAtlasSize - x ? icon.width : RERenderData::kAtlasSize - x;
    // The pixel copy always holds min(imageHeight, 1024) rows.
    int heldRows = oldHeight < RERenderData::kAtlasSize ? oldHeight : RERenderData::kAtlasSize;
    int neededRows = newHeight < RERenderData::kAtlasSize ? newHeight : RERenderData::kAtlasSize;
    if (neededRows > heldRows) {
      size_t bytes = size_t(RERenderData::kAtlasSize) * size_t(neededRows) * 4;
      unsigned char* grown = static_cast<unsigned char*>(realloc(atlas->imageData, bytes));
      if (grown != nullptr) {
        size_t old = atlas->imageData != nullptr
                         ? size_t(RERenderData::kAtlasSize) * size_t(heldRows) * 4
                         : 0;
        memset(grown + old, 0, bytes - old);
        atlas->imageData = grown;
      }
    }
    bool fits = y + icon.height <= RERenderData::kAtlasSize && width > 0;
    if (fits && atlas->imageData != nullptr) {
      for (int row = 0; row < icon.height; ++row) {
        memcpy(atlas->imageData + (size_t(y + row) * RERenderData::kAtlasSize + x) * 4,
               icon.pixels + size_t(row) * icon.width * 4, size_t(width) * 4);
      }
    }
    // The atlas texture is only as tall as its icons: one that ends below
    // it (and the row under it, which the filter reads) makes it again, taller,
    // from the pixel copy.
    if (fits && atlas->textureID != 0 && atlas->textureRows <= y + icon.height &&
        atlas->textureRows < RERenderData::kAtlasSize) {
      mRenderData.makeAtlasTexture(y + icon.height);
    }
    // Beyond the atlas's 1024 rows an icon is recorded but shows nothing.
    if (fits && atlas->textureID != 0) {
      glActiveTexture(GL_TEXTURE0 + RERenderData::kIconTextureUnit);
      glBindTexture(GL_TEXTURE_2D, atlas->textureID);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      if (width == icon.width) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, icon.height, GL_RGBA, GL_UNSIGNED_BYTE,
                        icon.pixels);
      } else {
        // Cut by the atlas's right edge: row by row.
        for (int row = 0; row < icon.height; ++row) {
          glTexSubImage2D(GL_TEXTURE_2D, 0, x, y + row, width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                          icon.pixels + size_t(row) * icon.width * 4);
        }
      }
      glActiveTexture(GL_TEXTURE0);
    }
    free(icon.pixels);
    icon.pixels = nullptr;
    atlas->nextX += icon.width;
    atlas->imageHeight = newHeight;
    int n = atlas->imageCount;
    atlas->imagePositions =
        static_cast<float*>(realloc(atlas->imagePositions, sizeof(float) * 2 * size_t(n + 1)));
    atlas->imageSizes =
        static_cast<float*>(realloc(atlas->imageSizes, sizeof(float) * 2 * size_t(n + 1)));
    atlas->imagePositions[2 * n] = static_cast<float>(x);
    atlas->imagePositions[2 * n + 1] = static_cast<float>(y);
    atlas->imageSizes[2 * n] = static_cast<float>(icon.width);
    atlas->imageSizes[2 * n + 1] = static_cast<float>(icon.height);
    atlas->imageCount = n + 1;
    mRenderData.setIconbyInterface(icon.labelIndex);
  }
  // Without an atlas the icons have nowhere to go.
  for (unsigned i = 0; i < mIconRequests.size(); ++i) free(mIconRequests[i].pixels);
  mIconRequests.clear();
}

// ---- Label screen positions -----------------------------------------------------

int RERenderScene::refreshScreenCoords(bool cameraMoving) {
  unsigned labels = mLabelPositions.size();
  if (labels == 0) return 0;
  if (mLabelScreenCoords == nullptr) {
    mLabelScreenCoords = static_cast<_GLKVector3f*>(calloc(labels, sizeof(_GLKVector3f)));
    if (mLabelScreenCoords == nullptr) return 0;
  }
  for (unsigned i = 0; i < labels; ++i) {
    bool shown = static_cast<int>(i) < mRenderData.mTexIconNum && mRenderData.mLabelState[i] == 0;
    if (cameraMoving && !shown) continue;
    IMVector3X<double> screen = mTranslator.convertTextPosToScreen(mLabelPositions[i]);
    mLabelScreenCoords[i].x = static_cast<float>(screen.x);
    mLabelScreenCoords[i].y = static_cast<float>(screen.y);
    mLabelScreenCoords[i].z = static_cast<float>(screen.z);
  }
  offsetRouteMarkers(cameraMoving);
  if (!cameraMoving) projectLabelOutlines();
  reserveRoutePopups();
  return mRenderData.refreshScreenCoords(mLabelScreenCoords, cameraMoving,
                                         mTranslator.getIstranslate());
}

// The outline of each labelled shop on screen, at the height its label is
// drawn at, for placement to keep the label inside it. Facilities are
// points and go anywhere; so does a shop a point of which the camera cannot
// project.
void RERenderScene::projectLabelOutlines() {
  RERenderData& data = mRenderData;
  data.mLabelOutlineXY.resize(0);
  unsigned labels = mLabelFeatures.size();
  if (data.mLabelOutlineCount.size() < labels || data.mLabelOutlineStart.size() < labels) return;
  if (mWidth <= 0 || mHeight <= 0) return;
  const double halfWidth = mWidth * 0.5, halfHeight = mHeight * 0.5;
  for (unsigned i = 0; i < labels; ++i) {
    data.mLabelOutlineCount[i] = 0;
    const IMFeature* feature = mLabelFeatures[i];
    if (feature == nullptr || feature->mType != kFeatureShop) continue;
    const IMGeometry& g = feature->mGeometry;
    if (g.mPoints == nullptr || g.mPointsCount < 3) continue;
    unsigned start = data.mLabelOutlineXY.size() / 2;
    bool projected = true;
    for (int k = 0; k < g.mPointsCount && projected; ++k) {
      // Corners off the screen count too: a label near the edge must still
      // stay inside its shop.
      IMVector3X<double> at(g.mPoints[k].x, g.mPoints[k].y, mLabelPositions[i].z);
      IMVector3X<double> p = mTranslator.convertRenderToScreen(at, mTranslator.mModelViewMatrix);
      double x = (p.x / halfWidth - 1.0) * (mWidth / 2);
      double y = (1.0 - p.y / halfHeight) * (mHeight / 2);
      projected = p.z < -0.01 && fabs(x) < 1e7 && fabs(y) < 1e7;
      data.mLabelOutlineXY.push_back(static_cast<float>(x));
      data.mLabelOutlineXY.push_back(static_cast<float>(y));
    }
    if (!projected) {
      data.mLabelOutlineXY.resize(2 * start);
      continue;
    }
    data.mLabelOutlineStart[i] = static_cast<int>(start);
    data.mLabelOutlineCount[i] = g.mPointsCount;
  }
}

// ---- Popups and highlights ------------------------------------------------------

void RERenderScene::popUpFeture(vector<IMFeature*> features, int kind) {
  // An empty list leaves the present popups alone; clearPopUpFeture is the way to remove them.
  if (features.empty()) return;
  // Copies the atlas rectangle that setIconParam stored for this kind, so the icons must be set
  // before popups are requested.
  IMPopUpData pattern = mPopups[kind];
  vector<IMPopUpData> popups;
  for (unsigned i = 0; i < features.size(); ++i) {
    if (features[i] == nullptr) continue;
    IMPopUpData popup = pattern;
    popup.position = IMVector3X<double>(features[i]->mCenter.x, features[i]->mCenter.y, 1.0);
    popup.kind = kind;
    popups.push_back(popup);
  }
  mRenderData.setPopupData(popups);
}

// Removes the popups only; the image rectangle in mPopups stays, so the same kind can be shown
// again.
void RERenderScene::clearPopUpFeture(int kind) { mRenderData.clearPopupData(kind); }

void RERenderScene::highLightFeture(vector<IMFeature*> features, vector<int> colours) {
  for (unsigned i = 0; i < mRenderLayers.size(); ++i) {
    mRenderLayers[i]->highLightFeture(features, colours);
  }
}

void RERenderScene::clearhighLightFeture(IMFeature* feature) {
  // Until addFeature has built the floor there is no layer to restore, so the request is logged
  // and dropped.
  if (mRenderLayers.empty()) {
    IMLOGD("!isEmpty(mRenderLayers)=%d", 0);
    return;
  }
  mRenderLayers[0]->clearhighLightFeture(feature);
}

}  // namespace IndoorMap
