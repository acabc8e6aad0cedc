// The engine's side of the icon and text exchange with the host: the icon
// atlas packed from the host's bitmaps (and the icon rectangles written into
// the styles), the text texture parameters, rendered texts forwarded to the
// scene, and the label texts listed for the host. No GL call is made here
// except through the scene.
#include <stdlib.h>
#include <string.h>

#include "IMAutoLock.h"
#include "IMDataManager.h"
#include "IMRenderEngine.h"
#include "IMStyleMap.h"
#include "IndoorLog.h"
#include "RERenderScene.h"

namespace IndoorMap {

using tessaryn_indoor::string;
using tessaryn_indoor::vector;

namespace {

const int kAtlasWidth = 1024;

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
        style.mIconRect[0] = static_cast<int>(mIconImage.imagePositions[2 * k]);
        style.mIconRect[1] = static_cast<int>(mIconImage.imagePositions[2 * k + 1]);
        style.mIconRect[2] = static_cast<int>(mIconImage.imageSizes[2 * k]);
        style.mIconRect[3] = static_cast<int>(mIconImage.imageSizes[2 * k + 1]);
        style.mAtlasWidth = kAtlasWidth;
        style.mAtlasHeight = kAtlasWidth;
      }
    }
  }
}

namespace {

// Shelf packing in the given order: a row holds icons while they fit the
// atlas width; a new row starts below the tallest icon of the last one.
// Fills the positions, sizes and extent of atlas; the caller has allocated
// the position and size arrays for count icons.
void packIcons(IMTextureImage& atlas, const int* widths, const int* heights, int count) {
  int x = 0, y = 0, rowHeight = 0;
  for (int i = 0; i < count; ++i) {
    int w = widths[i] > 0 ? widths[i] : 0;
    int h = heights[i] > 0 ? heights[i] : 0;
    if (x + w <= kAtlasWidth) {
      if (h > rowHeight) rowHeight = h;
    } else {
      y += rowHeight;
      x = 0;
      rowHeight = h;
    }
    atlas.imagePositions[2 * i] = static_cast<float>(x);
    atlas.imagePositions[2 * i + 1] = static_cast<float>(y);
    atlas.imageSizes[2 * i] = static_cast<float>(w);
    atlas.imageSizes[2 * i + 1] = static_cast<float>(h);
    x += w;
  }
  atlas.nextX = x;
  atlas.rowY = y;
  atlas.imageWidth = kAtlasWidth;
  atlas.imageHeight = count > 0 ? y + rowHeight : 0;
}

// The bitmaps lie one after another; rows wider than the atlas are cut.
void copyIcons(IMTextureImage& atlas, const unsigned char* source) {
  for (int i = 0; i < atlas.imageCount && source != nullptr && atlas.imageData != nullptr; ++i) {
    int ix = static_cast<int>(atlas.imagePositions[2 * i]);
    int iy = static_cast<int>(atlas.imagePositions[2 * i + 1]);
    int w = static_cast<int>(atlas.imageSizes[2 * i]);
    int h = static_cast<int>(atlas.imageSizes[2 * i + 1]);
    int copied = w < kAtlasWidth - ix ? w : kAtlasWidth - ix;
    for (int row = 0; row < h && copied > 0; ++row) {
      memcpy(atlas.imageData + (size_t(ix) + size_t(iy + row) * kAtlasWidth) * 4,
             source + size_t(row) * w * 4, size_t(copied) * 4);
    }
    source += size_t(w) * h * 4;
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
  }
  size_t bytes = size_t(atlas.imageWidth) * size_t(atlas.imageHeight) * 4;
  atlas.imageData = bytes > 0 ? static_cast<unsigned char*>(calloc(bytes, 1)) : nullptr;
  copyIcons(atlas, static_cast<const unsigned char*>(pixels));

  // The frame reads the atlas and the style records under the scene lock
  // and scene builds read the styles under mLock: the swap holds both.
  IMTextureImage old;
  {
    IMAutoLock guard(&mLock);
    IMAutoLock sceneGuard(&mSceneLock);
    old = mIconImage;
    // The texture of the old atlas stays with the engine that made it.
    atlas.textureID = old.textureID;
    mIconImage = atlas;
    mIconNames = iconNames;
    writeIconIndices(true);
  }
  free(old.imageData);
  free(old.imagePositions);
  free(old.imageSizes);
  IMLOGD(
      "mIconImage.imageWidth=%d,mIconImage.imageHeight=%d,mIconImage.imageWidth*mIconImage."
      "imageHeight*4=%d",
      atlas.imageWidth, atlas.imageHeight, atlas.imageWidth * atlas.imageHeight * 4);
  return 0;
}

void IMRenderEngine::setTexureParams(float charHeight, int textureWidth, int textureHeight) {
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
