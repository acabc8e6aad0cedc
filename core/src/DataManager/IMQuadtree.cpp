#include "IMQuadtree.h"

namespace IMData {

namespace {

// Cell bounds are kept at float precision, as the cells were always cut.
double toFloat(double v) { return static_cast<double>(static_cast<float>(v)); }

IMVector4X<double> floatBound(double left, double top, double right, double bottom) {
  return IMVector4X<double>(toFloat(left), toFloat(top), toFloat(right), toFloat(bottom));
}

}  // namespace

IMQuadtree::IMQuadtree() : mNodes(nullptr), mNodeCount(countQuadtreeNodes(kMaxDepth)) {
  mNodes = new IMQuadtreeNode[mNodeCount];
}

IMQuadtree::~IMQuadtree() { delete[] mNodes; }

int IMQuadtree::countQuadtreeNodes(int depth) {
  if (depth < 0) return 0;
  if (depth == 0) return 1;
  return countQuadtreeNodes(depth - 1) + (1 << (2 * depth));
}

void IMQuadtree::buildSpatialIndex(IMVector4X<double> bound) {
  int depth = 0;
  int firstOfDepth = 0;
  for (int i = 0; i < mNodeCount; ++i) {
    if (i == firstNodeOfDepth(depth + 1)) {
      ++depth;
      firstOfDepth = i;
    }
    IMQuadtreeNode& n = mNodes[i];
    n.reset();
    n.mNodeIndex = i;
    n.mDepth = depth;
    if (i == 0) n.mBound = bound;
    layOutChildren(n, firstOfDepth);
  }
}

// Children are numbered row by row from the south-west in the next depth's
// grid, which is twice as wide: the two southern children sit in one row, the
// two northern ones in the row above.
void IMQuadtree::layOutChildren(IMQuadtreeNode& n, int firstOfDepth) {
  if (n.mDepth >= kMaxDepth) return;
  int side = 1 << n.mDepth;
  int k = n.mNodeIndex - firstOfDepth;
  int row = k / side, column = k % side;
  int next = firstNodeOfDepth(n.mDepth + 1);
  n.mChildIndex[0] = next + 4 * side * row + 2 * column;
  n.mChildIndex[1] = n.mChildIndex[0] + 1;
  n.mChildIndex[2] = n.mChildIndex[0] + 2 * side;
  n.mChildIndex[3] = n.mChildIndex[2] + 1;

  const IMVector4X<double>& b = n.mBound;
  double mx = (b.left + b.right) / 2, my = (b.top + b.bottom) / 2;
  IMVector4X<double> bounds[4] = {
      floatBound(b.left, my, mx, b.bottom),   // south-west
      floatBound(mx, my, b.right, b.bottom),  // south-east
      floatBound(b.left, b.top, mx, my),      // north-west
      floatBound(mx, b.top, b.right, my),     // north-east
  };
  for (int c = 0; c < 4; ++c) {
    IMQuadtreeNode* child = &mNodes[n.mChildIndex[c]];
    child->mNodeIndex = n.mChildIndex[c];
    child->mBound = bounds[c];
    n.mChildren[c] = child;
  }
}

void IMQuadtree::clear() {
  for (int i = 0; i < mNodeCount; ++i) mNodes[i].mFeatures.clear();
}

int IMQuadtree::insertIMFeature(IMFeature* f) {
  if (f == nullptr) return -1;
  const IMVector4X<double>& r = f->mEnvelope;
  IMQuadtreeNode* n = &mNodes[0];
  while (n->mDepth < kMaxDepth) {
    IMQuadtreeNode* into = nullptr;
    for (int c = 0; c < 4 && into == nullptr; ++c) {
      if (n->mChildren[c] != nullptr && n->mChildren[c]->isFullyContainRect(r))
        into = n->mChildren[c];
    }
    if (into == nullptr) break;
    n = into;
  }
  n->mFeatures.push_back(f);
  return n->mNodeIndex;
}

// A point feature (a facility) has no area of its own: its one-metre
// envelope stands for it, edges excluded.
bool IMQuadtree::isHit(const IMFeature* f, IMVector2X<double> p) {
  if (f->mType == IndoorMap::kFeatureBuilding || f->mType == IndoorMap::kFeatureRegion)
    return false;
  if (f->mGeometry.mPointsCount > 1) return f->mGeometry.contains(p);
  if (f->mGeometry.mPointsCount == 1) {
    const IMVector4X<double>& e = f->mEnvelope;
    return e.left < p.x && p.x < e.right && e.bottom < p.y && p.y < e.top;
  }
  return false;
}

IMFeature* IMQuadtree::hitTest(IMVector2X<double> p) const {
  IMFeature* result = nullptr;
  const IMQuadtreeNode* n = mNodes[0].isContainPoint(p.x, p.y) ? &mNodes[0] : nullptr;
  while (n != nullptr) {
    // Within one cell the earliest inserted hit counts; a deeper cell's hit
    // replaces it, since deeper cells hold the smaller features.
    for (uint32_t i = 0; i < n->mFeatures.size(); ++i) {
      if (isHit(n->mFeatures[i], p)) {
        result = n->mFeatures[i];
        break;
      }
    }
    const IMQuadtreeNode* below = nullptr;
    for (int c = 0; c < 4 && below == nullptr; ++c) {
      if (n->mChildren[c] != nullptr && n->mChildren[c]->isContainPoint(p.x, p.y))
        below = n->mChildren[c];
    }
    n = below;
  }
  return result;
}

}  // namespace IMData
