// The data manager's two lookups: features by identifier and the feature
// under a tapped point. Custom shapes and extension objects live outside the
// floor tree and are searched in their lists before the indexed tree.
#include <math.h>

#include "IMAutoLock.h"
#include "IMDataManager.h"
#include "IMQuadtree.h"
#include "IndoorLog.h"
#include "REUtils.h"

namespace IMData {

using tessaryn_indoor::string;

namespace {

// A marker or extension point answers a tap within half a metre.
const double kPointHitDistance = 0.5;

bool nearFirstPoint(const IMFeature* f, IMVector2X<double> p) {
  if (f->mGeometry.mPointsCount < 1) return false;
  double dx = f->mGeometry.mPoints[0].x - p.x, dy = f->mGeometry.mPoints[0].y - p.y;
  return sqrt(dx * dx + dy * dy) < kPointHitDistance;
}

bool polygonContains(const IMFeature* f, IMVector2X<double> p) {
  return f->mGeometry.mPointsCount > 0 && f->mGeometry.contains(p);
}

bool extensionHit(const IMFeature* f, IMVector2X<double> p) {
  switch (f->mType) {
    case IndoorMap::kFeatureExtensionPoint:
      return nearFirstPoint(f, p);
    case IndoorMap::kFeatureExtensionLine:
      return f->mGeometry.mPointsCount > 1 &&
             IndoorMap::REUtils::pointInLine(static_cast<float>(p.x), static_cast<float>(p.y),
                                             f->mGeometry.mPoints, f->mGeometry.mPointsCount,
                                             f->mStyle.mLineSize);
    case IndoorMap::kFeatureExtensionPolygon:
      return polygonContains(f, p);
    default:
      return false;
  }
}

// First feature of the list with the identifier, read under the list's lock
// because the data side rebuilds the list while the host may be asking.
IMFeature* findInList(customVector& list, const string& id) {
  IMAutoLock guard(&list.mLock);
  for (uint32_t i = 0; i < list.mFeatures.size(); ++i) {
    if (list.mFeatures[i]->mId == id) return list.mFeatures[i];
  }
  return nullptr;
}

}  // namespace

void IMDataManager::clearFeaturesIndex() {
  IMAutoLock guard(&mIndexLock);
  if (mQuadtree != nullptr) mQuadtree->clear();
  mFeatureIndex.clear();
}

int IMDataManager::createFeaturesIndex(IMFeature* f) {
  if (f == nullptr) {
    IMLOG_NULL(feature);
    return 0;
  }
  if (f->mType != IndoorMap::kFeatureBuilding) {
    indexFeatureTree(f);
    return 0;
  }
  // A host thread's building switch may have retired this tree since the
  // caller took it (the renderer indexes the tree of the scene it built): a
  // retired tree is freed once the renderer lets go of it, and the index
  // must never point into it. Under the building mutex no switch or floor
  // build can retire it while it is indexed.
  pthread_mutex_lock(&mBuildingMutex);
  bool retired = false;
  {
    IMAutoLock guard(&mReleaseLock);
    for (uint32_t i = 0; i < mCachedFeatures.size() && !retired; ++i)
      retired = mCachedFeatures[i] == f;
  }
  if (retired) {
    IMLOGD("createFeaturesIndex: the tree was retired meanwhile");
  } else {
    indexFeatureTree(f);
  }
  pthread_mutex_unlock(&mBuildingMutex);
  return 0;
}

void IMDataManager::indexFeatureTree(IMFeature* f) {
  {
    IMAutoLock guard(&mIndexLock);
    if (f->mType == IndoorMap::kFeatureBuilding) {
      IMLOGD("feature->mType=%d", f->mType);
      if (mQuadtree != nullptr) {
        mQuadtree->clear();
        mQuadtree->buildSpatialIndex(f->mEnvelope);
      }
      mFeatureIndex.clear();
    }
    if (mQuadtree != nullptr) mQuadtree->insertIMFeature(f);
    // The key borrows the feature's own text, valid as long as the tree.
    mFeatureIndex[f->mId.text()] = f;
  }
  // The lock is given up between features, so a lookup from another thread
  // waits for one insertion at most.
  for (int i = 0; i < f->mFeaturesCount; ++i) indexFeatureTree(&f->mFeatures[i]);
}

IMFeature* IMDataManager::getFeatureById(string id) {
  if (id.empty()) {
    IMLOGD("!isEmpty(featureId)=%d", 0);
    return nullptr;
  }
  IMFeature* f = findInList(mCurrentCustomFeatures, id);
  if (f == nullptr) f = findInList(mCurrentExtensionFeatures, id);
  if (f != nullptr) return f;
  IMAutoLock guard(&mIndexLock);
  IMFeature** found = mFeatureIndex.find_value(id.text());
  return found != nullptr ? *found : nullptr;
}

IMFeature* IMDataManager::hitTest(IMVector2X<double> p) {
  {
    IMAutoLock guard(&mCurrentCustomFeatures.mLock);
    for (uint32_t i = 0; i < mCurrentCustomFeatures.mFeatures.size(); ++i) {
      IMFeature* f = mCurrentCustomFeatures.mFeatures[i];
      if (f->mType == IndoorMap::kFeatureCustomImage && nearFirstPoint(f, p)) return f;
    }
  }
  {
    IMAutoLock guard(&mCurrentExtensionFeatures.mLock);
    for (uint32_t i = 0; i < mCurrentExtensionFeatures.mFeatures.size(); ++i) {
      IMFeature* f = mCurrentExtensionFeatures.mFeatures[i];
      if (extensionHit(f, p)) return f;
    }
  }
  {
    IMAutoLock guard(&mCurrentCustomFeatures.mLock);
    for (uint32_t i = 0; i < mCurrentCustomFeatures.mFeatures.size(); ++i) {
      IMFeature* f = mCurrentCustomFeatures.mFeatures[i];
      if (f->mType == IndoorMap::kFeatureCustomPolygon && polygonContains(f, p)) return f;
    }
  }
  // The quadtree is refilled on the loading thread while taps come from the
  // host's UI thread: read it under the index lock its writers hold.
  IMAutoLock guard(&mIndexLock);
  return mQuadtree != nullptr ? mQuadtree->hitTest(p) : nullptr;
}

}  // namespace IMData
