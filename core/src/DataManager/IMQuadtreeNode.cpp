/*
 * Holds one cell's links and features, and answers containment by comparing against its bound with
 * strict inequalities.
 */
#include "IMQuadtreeNode.h"

namespace IMData {

// Until a bound is set, the zero one contains nothing, as no x is both above and below 0.
IMQuadtreeNode::IMQuadtreeNode() : mNodeIndex(-1), mDepth(0), mBound(0, 0, 0, 0) {
  for (int i = 0; i < 4; ++i) {
    mChildIndex[i] = 0;
    mChildren[i] = nullptr;
  }
}

IMQuadtreeNode::~IMQuadtreeNode() {}

void IMQuadtreeNode::reset() {
  for (int i = 0; i < 4; ++i) {
    mChildIndex[i] = 0;
    mChildren[i] = nullptr;
  }
  mFeatures.clear();
}

bool IMQuadtreeNode::isFullyContainRect(const IMVector4X<double>& r) const {
  return mBound.left < r.left && mBound.right > r.right && mBound.top > r.top &&
         mBound.bottom < r.bottom;
}

bool IMQuadtreeNode::isContainPoint(double x, double y) const {
  return mBound.left < x && x < mBound.right && mBound.bottom < y && y < mBound.top;
}

}  // namespace IMData
