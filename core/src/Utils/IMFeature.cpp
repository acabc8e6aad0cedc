/*
 * Sets up, refills, logs and tears down a node of the feature tree. Deleting a child array runs
 * each child's destructor, which deletes its own children in turn.
 */
#include "IMFeature.h"

#include "IndoorLog.h"
#include "customShapeProp.h"

namespace IndoorMap {

IMFeature::IMFeature()
    : mType(0),
      mIndex(0),
      mCategory(0),
      mFloor(0),
      mBrand(0),
      mFeaturesCount(0),
      mFeatures(nullptr),
      mImageInfo(nullptr) {}

IMFeature::~IMFeature() {
  // Children see a parent with no children while they tear down.
  IMFeature* children = mFeatures;
  mFeatures = nullptr;
  mFeaturesCount = 0;
  delete[] children;
  delete mImageInfo;
  mImageInfo = nullptr;
}

void IMFeature::setFeaturesCount(int n) {
  IMFeature* old = mFeatures;
  // Pointer and count are cleared before the delete and set again only once the new array exists,
  // so a throwing allocation leaves an empty node.
  mFeatures = nullptr;
  mFeaturesCount = 0;
  delete[] old;
  if (n <= 0) return;
  mFeatures = new IMFeature[n];
  mFeaturesCount = n;
}

void IMFeature::debug(bool recursive) const {
  IMLOGD("mId=%s", mId.text());
  IMLOGD("mName=%s", mName.text());
  IMLOGD("mType=%d,mCategory=%d,mFeaturesCount=%d", mType, mCategory, mFeaturesCount);
  if (!recursive) return;
  for (int i = 0; i < mFeaturesCount; ++i) mFeatures[i].debug(true);
}

}  // namespace IndoorMap
