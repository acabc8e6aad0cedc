// Custom shapes the host draws on the map: polylines, polygons and image
// markers, each with the host's identifier and a floor number. All of them
// live in mCustomFeatures; those of the current floor are also listed in
// mCurrentCustomFeatures, which the renderer draws and the hit test searches.
// Deleted shapes are retired rather than freed (see the header).
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "IMAutoLock.h"
#include "IMBuffer.h"
#include "IMDataManager.h"
#include "IndoorLog.h"
#include "REUtils.h"

namespace IMData {

using tessaryn_indoor::string;
using tessaryn_indoor::vector;

namespace {

const float kPolylineWidth = 2.0f;
// Custom shapes float just above the floor.
const double kCustomZ = 1.0;
// "0x" and eight hexadecimal digits: 0xAARRGGBB.
const size_t kColourTextLength = 10;
enum CustomProperty { kFillColour = 0, kLineColour = 1, kLineWidth = 2 };
// A marker image is copied once per name; refuse sizes no screen shows
// rather than let a host allocate gigabytes by mistake.
const int64_t kMaxImagePixels = 4096 * 4096;

bool isPolyShape(const IMFeature* f) {
  return f->mType == IndoorMap::kFeatureCustomPolyline ||
         f->mType == IndoorMap::kFeatureCustomPolygon;
}

// NaN would reach the render buffers and the hit test as NaN metres, and the
// projection clips infinite degrees to the edge of the world, far off any
// building: neither is a position a host meant.
bool isFinitePosition(double lon, double lat) { return isfinite(lon) && isfinite(lat); }

void setColour(float* target, const string& text) {
  _GLKVector4f c = IndoorMap::REUtils::MakeColorFromString(text);
  target[0] = c.r;
  target[1] = c.g;
  target[2] = c.b;
  target[3] = c.a;
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers (the custom lock is held by the callers)

int IMDataManager::findCustomFeature(const string& id) const {
  for (uint32_t i = 0; i < mCustomFeatures.size(); ++i) {
    if (mCustomFeatures[i]->mId == id) return static_cast<int>(i);
  }
  return -1;
}

int IMDataManager::appendCustomFeature(IMFeature* f, const string& id) {
  // Checked again here, under the lock: another thread may have taken the
  // identifier since the caller looked.
  if (findCustomFeature(id) >= 0) {
    delete f;
    return -1;
  }
  mCustomFeatures.push_back(f);
  if (f->mFloor == mCurrentFloor) {
    mCurrentCustomFeatures.mFeatures.push_back(f);
    mCurrentCustomFeatures.changed = 1;
  }
  return 0;
}

void IMDataManager::unlistCurrentCustomFeature(IMFeature* f) {
  vector<IMFeature*>& list = mCurrentCustomFeatures.mFeatures;
  for (uint32_t i = 0; i < list.size(); ++i) {
    if (list[i] == f) {
      list.erase(i);
      mCurrentCustomFeatures.changed = 1;
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Creation

namespace {

// Builds a polyline or polygon feature from count positions; the caller
// sets the centre.
IMFeature* newPolyShape(IMDataManager& dm, int type, const double* lons, const double* lats,
                        int floor, int count, const string& id, float lineWidth) {
  IMFeature* f = new IMFeature;
  f->mType = type;
  f->mId = id;
  f->mFloor = floor;
  f->mGeometry.setPointsCount(count);
  if (f->mGeometry.mPointsCount != count) {
    delete f;
    return nullptr;
  }
  for (int i = 0; i < count; ++i) {
    if (!isFinitePosition(lons[i], lats[i])) {
      IMLOGD("custom shape %s: point %d is not a finite position", id.text(), i);
      delete f;
      return nullptr;
    }
    IMVector3X<double> p = dm.longLatToMeters(lons[i], lats[i], 0);
    f->mGeometry.mPoints[i] = IMVector3X<double>(p.x, p.y, kCustomZ);
  }
  f->mImageInfo = new customShapeProp;
  f->mImageInfo->lineWidth = lineWidth;
  return f;
}

}  // namespace

int IMDataManager::createCustomPolyline(double* lons, double* lats, int floor, int count,
                                        string id) {
  if (lons == nullptr || lats == nullptr || count <= 0) return -1;
  IMAutoLock guard(&mCurrentCustomFeatures.mLock);
  if (findCustomFeature(id) >= 0) return -1;
  IMFeature* f = newPolyShape(*this, IndoorMap::kFeatureCustomPolyline, lons, lats, floor, count,
                              id, kPolylineWidth);
  if (f == nullptr) return -1;
  const IMVector3X<double>& mid = f->mGeometry.mPoints[count / 2];
  f->mCenter = IMVector2X<float>(static_cast<float>(mid.x), static_cast<float>(mid.y));
  return appendCustomFeature(f, id);
}

int IMDataManager::createCustomPolygon(double* lons, double* lats, int floor, int count,
                                       string id) {
  if (lons == nullptr || lats == nullptr || count <= 0) return -1;
  IMAutoLock guard(&mCurrentCustomFeatures.mLock);
  if (findCustomFeature(id) >= 0) return -1;
  IMFeature* f =
      newPolyShape(*this, IndoorMap::kFeatureCustomPolygon, lons, lats, floor, count, id, 0.0f);
  if (f == nullptr) return -1;
  float sumX = 0, sumY = 0;
  for (int i = 0; i < count; ++i) {
    sumX += static_cast<float>(f->mGeometry.mPoints[i].x);
    sumY += static_cast<float>(f->mGeometry.mPoints[i].y);
  }
  f->mCenter = IMVector2X<float>(sumX / count, sumY / count);
  return appendCustomFeature(f, id);
}

int IMDataManager::createCustomPointImage(string imageName, unsigned char* pixels, int width,
                                          int height, int anchorX, int anchorY, string id,
                                          double lon, double lat, int floor) {
  if (!isFinitePosition(lon, lat)) return -1;
  {
    IMAutoLock guard(&mCurrentCustomFeatures.mLock);
    if (findCustomFeature(id) >= 0) return -1;
  }
  // Asked before the custom lock is taken: a floor switch holds the building
  // mutex while it takes the custom lock, so the two are always taken in
  // that order.
  vector<IMFloorInfo> floors = getBuildingFloors(getCurrentBuildingId());
  bool known = false;
  for (uint32_t i = 0; i < floors.size() && !known; ++i) known = floors[i].floorNumber == floor;
  if (!known) {
    IMLOGD("createCustomPointImage: no floor %d in the current building", floor);
    return -1;
  }

  IMAutoLock guard(&mCurrentCustomFeatures.mLock);
  if (findCustomFeature(id) >= 0) return -1;
  customShapeProp* image = mCustomShapeProps.find_value(imageName);
  if (image == nullptr) {
    int64_t count = static_cast<int64_t>(width) * height;
    if (pixels == nullptr || width <= 0 || height <= 0 || count > kMaxImagePixels) {
      IMLOGD("createCustomPointImage: refused image %dx%d", width, height);
      return -1;
    }
    size_t bytes = static_cast<size_t>(count) * 4;
    unsigned char* copy = static_cast<unsigned char*>(malloc(bytes));
    if (copy == nullptr) return -1;
    memcpy(copy, pixels, bytes);
    customShapeProp entry;
    entry.imageWidth = width;
    entry.imageHeight = height;
    entry.imagePixels = copy;
    entry.imageName = imageName;
    entry.anchorX = anchorX;
    entry.anchorY = anchorY;
    mCustomShapeProps[imageName] = entry;
    image = mCustomShapeProps.find_value(imageName);
    if (image == nullptr) {
      free(copy);
      return -1;
    }
  }

  IMFeature* f = new IMFeature;
  f->mType = IndoorMap::kFeatureCustomImage;
  f->mId = id;
  f->mFloor = floor;
  f->mGeometry.setPointsCount(1);
  if (f->mGeometry.mPointsCount != 1) {
    delete f;
    return -1;
  }
  IMVector3X<double> p = longLatToMeters(lon, lat, 0);
  f->mGeometry.mPoints[0] = IMVector3X<double>(p.x, p.y, kCustomZ);
  f->mCenter = IMVector2X<float>(static_cast<float>(p.x), static_cast<float>(p.y));
  // The record borrows the entry's pixels: markers of one name share them.
  f->mImageInfo = new customShapeProp;
  f->mImageInfo->imageWidth = image->imageWidth;
  f->mImageInfo->imageHeight = image->imageHeight;
  f->mImageInfo->anchorX = image->anchorX;
  f->mImageInfo->anchorY = image->anchorY;
  f->mImageInfo->imageName = image->imageName;
  f->mImageInfo->imagePixels = image->imagePixels;
  return appendCustomFeature(f, id);
}

// ---------------------------------------------------------------------------
// Changes

int IMDataManager::modifyCustomShape(string id, int property, string value) {
  if (property < kFillColour || property > kLineWidth) return -1;
  if (property != kLineWidth && value.length() != kColourTextLength) return -1;
  IMAutoLock guard(&mCurrentCustomFeatures.mLock);
  int at = findCustomFeature(id);
  if (at < 0) return -1;
  IMFeature* f = mCustomFeatures[at];
  if (!isPolyShape(f) || f->mImageInfo == nullptr) return 0;
  switch (property) {
    case kFillColour:
      setColour(f->mImageInfo->fillColour, value);
      break;
    case kLineColour:
      setColour(f->mImageInfo->lineColour, value);
      break;
    default:
      f->mImageInfo->lineWidth = static_cast<float>(
          IndoorMap::IMBuffer::borrow(value.text(), static_cast<int>(value.length())).toDouble());
      break;
  }
  return 0;
}

int IMDataManager::modifyMarkerPosition(string id, double lon, double lat, int floor) {
  if (!isFinitePosition(lon, lat)) return -1;
  IMAutoLock guard(&mCurrentCustomFeatures.mLock);
  int at = findCustomFeature(id);
  if (at < 0) return -1;
  IMFeature* f = mCustomFeatures[at];
  if (f->mType != IndoorMap::kFeatureCustomImage || f->mGeometry.mPointsCount < 1) return 0;
  IMVector3X<double> p = longLatToMeters(lon, lat, 0);
  f->mGeometry.mPoints[0] =
      IMVector3X<double>(static_cast<float>(p.x), static_cast<float>(p.y), kCustomZ);
  if (floor != f->mFloor) {
    if (floor == mCurrentFloor) {
      mCurrentCustomFeatures.mFeatures.push_back(f);
      mCurrentCustomFeatures.changed = 1;
    } else if (f->mFloor == mCurrentFloor) {
      unlistCurrentCustomFeature(f);
      mCurrentCustomFeatures.changed = 1;
    }
    f->mFloor = floor;
  }
  return 0;
}

int IMDataManager::deleteCustomShape(string id) {
  IMAutoLock guard(&mCurrentCustomFeatures.mLock);
  int at = findCustomFeature(id);
  if (at < 0) return -1;
  IMFeature* f = mCustomFeatures[at];
  unlistCurrentCustomFeature(f);
  mCustomFeatures.erase(static_cast<uint32_t>(at));
  mRetiredCustomFeatures.push_back(f);
  trimRetiredCustomFeatures();
  return 0;
}

// The render layer never reads a retired feature: every retirement of a
// listed shape marks the list changed under the custom lock, and the layer
// rebuilds its lists before it draws or answers a tap. Only host threads
// that were handed a feature may still read one, so a few wait for them and
// older ones go even when no renderer ever hands anything back.
void IMDataManager::trimRetiredCustomFeatures() {
  uint32_t n = mRetiredCustomFeatures.size();
  if (n > kMaxRetiredCustom) {
    for (uint32_t i = 0; i < n - kMaxRetiredCustom; ++i) delete mRetiredCustomFeatures[i];
    mRetiredCustomFeatures.erase(0, n - kMaxRetiredCustom);
  }
  n = mRetiredCustomPixels.size();
  if (n > kMaxRetiredCustom) {
    for (uint32_t i = 0; i < n - kMaxRetiredCustom; ++i) free(mRetiredCustomPixels[i]);
    mRetiredCustomPixels.erase(0, n - kMaxRetiredCustom);
  }
}

int IMDataManager::releaseRetiredCustomFeatures() {
  IMAutoLock guard(&mCurrentCustomFeatures.mLock);
  int n = static_cast<int>(mRetiredCustomFeatures.size());
  for (uint32_t i = 0; i < mRetiredCustomFeatures.size(); ++i) delete mRetiredCustomFeatures[i];
  mRetiredCustomFeatures.clear();
  for (uint32_t i = 0; i < mRetiredCustomPixels.size(); ++i) free(mRetiredCustomPixels[i]);
  mRetiredCustomPixels.clear();
  return n;
}

}  // namespace IMData
