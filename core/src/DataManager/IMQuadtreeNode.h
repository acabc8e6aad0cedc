// One cell of the hit-test quadtree: its bound, its place in the node array,
// its four children and the features whose envelope it is the smallest cell
// to contain whole. The features belong to the floor tree, not to the node.
#pragma once

#include "IMArray.h"
#include "IMFeature.h"
#include "IMVectorX.h"

namespace IMData {

using IndoorMap::IMFeature;
using IndoorMap::IMVector4X;

class IMQuadtreeNode {
 public:
  IMQuadtreeNode();
  virtual ~IMQuadtreeNode();
  IMQuadtreeNode(const IMQuadtreeNode&) = delete;
  IMQuadtreeNode& operator=(const IMQuadtreeNode&) = delete;

  // Drops the children and the features. The bound and the position stay:
  // the parent lays them out before the node itself is visited.
  void reset();

  // Strictly inside on all four sides: a rectangle touching a cell edge
  // belongs to the parent, so it is found from either side of the line.
  bool isFullyContainRect(const IMVector4X<double>& r) const;
  // Strictly inside; a point on a cell edge is in no cell of that depth.
  bool isContainPoint(double x, double y) const;

  int mNodeIndex;                // position in the tree's node array
  int mDepth;                    // 0 (root) to 3 (leaves)
  int mChildIndex[4];            // node array positions of the children
  IMQuadtreeNode* mChildren[4];  // south-west, south-east, north-west, north-east; null at leaves
  IMVector4X<double> mBound;     // left (min x), top (max y), right (max x), bottom (min y)
  tessaryn_indoor::vector<IMFeature*> mFeatures;  // not owned
};

}  // namespace IMData
