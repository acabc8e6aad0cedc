// The engine's side of the icon and text exchange with the host: the icon
// atlas packed from the host's bitmaps (and the icon rectangles written into
// the styles), the text texture parameters, rendered texts forwarded to the
// scene, and the label texts listed for the host. No GL call is made here
// except through the scene.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "IMAutoLock.h"
#include "IMDataManager.h"
#include "IMRenderEngine.h"
#include "IMStyleMap.h"
#include "IndoorLog.h"
#include "RERenderScene.h"
#include "REUtils.h"

namespace IndoorMap {

using tessaryn_indoor::string;
using tessaryn_indoor::vector;

namespace {

const int kAtlasWidth = 1024;
// Largest side of a text texture, and of the character height in it: the
// texture size every GLES2 device offers, several times what label texts
// need. A bigger size or a non-finite height is a host fault and is refused.
const int kMaxTextTextureSide = 4096;
// Largest width of a run-time icon (its height is bounded by the atlas).
// Only 1024 x 1024 of the atlas is ever shown; the bound keeps the packing
// arithmetic far from overflow.
const int kMaxIconSide = 4096;
// Icons packed below this row of the atlas are never shown; positions stop
// growing there so that they stay exact as floats and convert back to int.
const int64_t kLastPackedRow = 1 << 24;

int iconPosition(const vector<string>& names, const string& name) {
  for (unsigned i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// Every style record of every level and facet: its icon index, and with
// withRects also its atlas rectangle. Records are written back in place.
void IMRenderEngine::writeIconIndices(bool withRects) {
  if (mStyleMap == nullptr) return;
  IMStyleMap::LevelMap::iterator it(&mStyleMap->mStyleLevels);
  while (it.next()) {
    IMStyleLevel& level = mStyleMap->mStyleLevels.value_at(static_cast<long>(it.bucket()));
    for (int facet = 0; facet < IMStyleLevel::kFacetCount; ++facet) {
      vector<IMStyle>& styles = level.mFacets[facet];
      for (unsigned i = 0; i < styles.size(); ++i) {
        IMStyle& style = styles[i];
        int k = style.mIconName.empty() ? -1 : iconPosition(mIconNames, style.mIconName);
        style.mIconIndex = k;
        // More names than bitmaps: a name past the last bitmap has no rectangle.
        if (!withRects || k < 0 || k >= mIconImage.imageCount) continue;
        style.mIconRect[0] = REUtils::clampToInt(mIconImage.imagePositions[2 * k]);
        style.mIconRect[1] = REUtils::clampToInt(mIconImage.imagePositions[2 * k + 1]);
        style.mIconRect[2] = REUtils::clampToInt(mIconImage.imageSizes[2 * k]);
        style.mIconRect[3] = REUtils::clampToInt(mIconImage.imageSizes[2 * k + 1]);
        style.mAtlasWidth = kAtlasWidth;
        style.mAtlasHeight = kAtlasWidth;
      }
    }
  }
}

namespace {

// An icon taller than the atlas can never be shown whole, and rows of such
// icons add up past any int: it is refused (packed as 0 x 0, not copied).
bool tooTall(int height) { return height > kAtlasWidth; }

// Shelf packing in the given order: a row holds icons while they fit the
// atlas width; a new row starts below the tallest icon of the last one.
// Fills the positions, sizes and extent of atlas; the caller has allocated
// the position and size arrays for count icons.
// 64-bit sums: the host's sizes may be anything up to INT_MAX. Positions
// stop growing at kLastPackedRow, so that they stay exact as floats and
// convert back to int.
void packIcons(IMTextureImage& atlas, const int* widths, const int* heights, int count) {
  int64_t x = 0, y = 0, rowHeight = 0;
  for (int i = 0; i < count; ++i) {
    bool refused = tooTall(heights[i]);
    int64_t w = widths[i] > 0 && !refused ? widths[i] : 0;
    int64_t h = heights[i] > 0 && !refused ? heights[i] : 0;
    if (x + w <= kAtlasWidth) {
      if (h > rowHeight) rowHeight = h;
    } else {
      y = std::min(y + rowHeight, kLastPackedRow);
      x = 0;
      rowHeight = h;
    }
    atlas.imagePositions[2 * i] = static_cast<float>(x);
    atlas.imagePositions[2 * i + 1] = static_cast<float>(y);
    atlas.imageSizes[2 * i] = static_cast<float>(std::min(w, kLastPackedRow));
    atlas.imageSizes[2 * i + 1] = static_cast<float>(h);
    x = std::min(x + w, static_cast<int64_t>(kAtlasWidth) + 1);
  }
  atlas.nextX = static_cast<int>(x);
  atlas.rowY = static_cast<int>(y);
  atlas.imageWidth = kAtlasWidth;
  atlas.imageHeight = count > 0 ? static_cast<int>(std::min(y + rowHeight, kLastPackedRow)) : 0;
}

// The rows of the atlas the texture shows, as the scene expects when it adds
// run-time icons: the pixel copy holds no more.
int heldRows(const IMTextureImage& atlas) { return std::min(atlas.imageHeight, kAtlasWidth); }

// The bitmaps lie one after another; what lies outside the atlas is cut.
// widths and heights are the host's, since the packed sizes are capped.
void copyIcons(IMTextureImage& atlas, const unsigned char* source, const int* widths,
               const int* heights) {
  const int64_t rowsHeld = heldRows(atlas);
  for (int i = 0; i < atlas.imageCount && source != nullptr && atlas.imageData != nullptr; ++i) {
    int64_t w = widths[i] > 0 ? widths[i] : 0;
    int64_t h = heights[i] > 0 ? heights[i] : 0;
    if (tooTall(heights[i])) {
      source += size_t(w) * size_t(h) * 4;
      continue;
    }
    int64_t ix = static_cast<int64_t>(atlas.imagePositions[2 * i]);
    int64_t iy = static_cast<int64_t>(atlas.imagePositions[2 * i + 1]);
    int64_t copied = std::min(w, kAtlasWidth - ix);
    int64_t rows = std::min(h, rowsHeld - iy);
    for (int64_t row = 0; row < rows && copied > 0; ++row) {
      memcpy(atlas.imageData + (size_t(ix) + size_t(iy + row) * kAtlasWidth) * 4,
             source + size_t(row) * size_t(w) * 4, size_t(copied) * 4);
    }
    source += size_t(w) * size_t(h) * 4;
  }
}

}  // namespace

int IMRenderEngine::setIconsImage(void* pixels, int* widths, int* heights, int count,
                                  const char* names) {
  IMLOG_TRACE(__PRETTY_FUNCTION__);
  if (count < 0 || widths == nullptr || heights == nullptr) count = 0;

  // The new atlas is built aside; the GL thread draws from the old one
  // meanwhile.
  vector<string> iconNames;
  // Empty pieces are dropped: ";;a;b;" names a and b.
  for (const char* p = names != nullptr ? names : ""; *p != 0;) {
    const char* end = strchr(p, ';');
    size_t n = end != nullptr ? size_t(end - p) : strlen(p);
    if (n > 0) iconNames.push_back(string(p, n));
    p += n;
    if (*p == ';') ++p;
  }
  IMTextureImage atlas;
  atlas.isReady = true;
  atlas.imageCount = count;
  if (count > 0) {
    atlas.imagePositions = static_cast<float*>(calloc(size_t(count) * 2, sizeof(float)));
    atlas.imageSizes = static_cast<float*>(calloc(size_t(count) * 2, sizeof(float)));
    if (atlas.imagePositions == nullptr || atlas.imageSizes == nullptr) {
      free(atlas.imagePositions);
      free(atlas.imageSizes);
      return -1;
    }
    packIcons(atlas, widths, heights, count);
    for (int i = 0; i < count; ++i) {
      if (tooTall(heights[i])) {
        IMLOGE("refused icon %d: %dx%d is taller than the %d-pixel atlas", i, widths[i], heights[i],
               kAtlasWidth);
      }
    }
  }
  size_t bytes = size_t(atlas.imageWidth) * size_t(heldRows(atlas)) * 4;
  atlas.imageData = bytes > 0 ? static_cast<unsigned char*>(calloc(bytes, 1)) : nullptr;
  copyIcons(atlas, static_cast<const unsigned char*>(pixels), widths, heights);

  // The frame reads the atlas and the style records under the scene lock
  // and scene builds read the styles under mLock: the swap holds both.
  IMTextureImage old;
  {
    IMAutoLock guard(&mLock);
    IMAutoLock sceneGuard(&mSceneLock);
    old = mIconImage;
    // The texture of the old atlas stays with the engine that made it,
    // until the next frame replaces it on the GL thread.
    atlas.textureID = old.textureID;
    mIconImage = atlas;
    mIconNames = iconNames;
    mIconAtlasReplaced = true;
    writeIconIndices(true);
  }
  free(old.imageData);
  free(old.imagePositions);
  free(old.imageSizes);
  IMLOGD(
      "mIconImage.imageWidth=%d,mIconImage.imageHeight=%d,mIconImage.imageWidth*mIconImage."
      "imageHeight*4=%d",
      atlas.imageWidth, atlas.imageHeight,
      static_cast<int>(
          std::min<int64_t>(int64_t(atlas.imageWidth) * atlas.imageHeight * 4, INT32_MAX)));
  return 0;
}

void IMRenderEngine::setTexureParams(float charHeight, int textureWidth, int textureHeight) {
  // Checked before the height becomes an int: NaN or 1e30 would not convert.
  if (!(charHeight >= 0.0f && charHeight <= kMaxTextTextureSide) || textureWidth < 0 ||
      textureWidth > kMaxTextTextureSide || textureHeight < 0 ||
      textureHeight > kMaxTextTextureSide) {
    IMLOGE("refused text texture: charHeight=%f,width=%d,height=%d", charHeight, textureWidth,
           textureHeight);
    return;
  }
  IMAutoLock sceneGuard(&mSceneLock);
  if (mRenderScene == nullptr) {
    IMLOG_NULL(mRenderScene);
    return;
  }
  mRenderScene->setTexureParams(static_cast<int>(charHeight), textureWidth, textureHeight);
  mRenderScene->setIconParam(mIconNames, mIconImage);
}

int IMRenderEngine::updateTextTexture(unsigned char* pixels, int byteCount, float* widths,
                                      int widthCount, int* rects, int rectInts) {
  IMAutoLock sceneGuard(&mSceneLock);
  if (mRenderScene == nullptr) {
    IMLOG_NULL(mRenderScene);
    return -1;
  }
  if (byteCount != 0) {
    mRenderScene->updateTextTexture(pixels, byteCount, widths, widthCount, rects, rectInts);
  }
  return 0;
}

int IMRenderEngine::setIconByInterface(unsigned char* pixels, int width, int height, string id) {
  if (width > kMaxIconSide || tooTall(height)) {
    IMLOGE("refused icon: width=%d,height=%d", width, height);
    return -1;
  }
  IMAutoLock sceneGuard(&mSceneLock);
  if (mRenderScene == nullptr) {
    IMLOG_NULL(mRenderScene);
    return -1;
  }
  return mRenderScene->setIconByInterface(pixels, width, height, id);
}

void IMRenderEngine::getShopNames(vector<string>& names) {
  IMAutoLock sceneGuard(&mSceneLock);
  RERenderScene* scene = mRenderSceneNext != nullptr ? mRenderSceneNext : mRenderScene;
  if (scene == nullptr) {
    IMLOG_NULL(scene);
    return;
  }
  if (mDataManager == nullptr) {
    IMLOG_NULL(mDataManager);
    return;
  }
  scene->getShopNames(mDataManager->mCurrentRenderFeature, names);
}

void IMRenderEngine::getShopNameParams(vector<float>& sizes, vector<unsigned>& colours,
                                       vector<int>& styleValues, vector<int>& charCounts) {
  IMAutoLock sceneGuard(&mSceneLock);
  RERenderScene* scene = mRenderSceneNext != nullptr ? mRenderSceneNext : mRenderScene;
  if (scene == nullptr) {
    IMLOG_NULL(scene);
    return;
  }
  if (mDataManager == nullptr) {
    IMLOG_NULL(mDataManager);
    return;
  }
  scene->getShopNameParams(mDataManager->mCurrentRenderFeature, sizes, colours, styleValues,
                           charCounts);
}

}  // namespace IndoorMap
