// Spatial index of the current floor for hit tests: a fixed four-level
// quadtree (1 + 4 + 16 + 64 = 85 cells) laid over the building's envelope.
// Each feature sits in the smallest cell that contains its envelope whole,
// so a tap that walks from the root to the leaf under it meets every feature
// that can be under it, the small ones last.
#pragma once

#include "IMFeature.h"
#include "IMQuadtreeNode.h"
#include "IMVectorX.h"

namespace IMData {

using IndoorMap::IMVector2X;

class IMQuadtree {
 public:
  static const int kMaxDepth = 3;

  IMQuadtree();
  ~IMQuadtree();
  IMQuadtree(const IMQuadtree&) = delete;
  IMQuadtree& operator=(const IMQuadtree&) = delete;

  // Nodes of a full quadtree with levels 0 to depth: 0 for -1, 1 for 0,
  // otherwise countQuadtreeNodes(depth - 1) + 4^depth.
  static int countQuadtreeNodes(int depth);
  // Position of the first node of a depth in the node array (1, 5, 21 ...).
  static int firstNodeOfDepth(int depth) { return countQuadtreeNodes(depth - 1); }

  // Forgets every feature and lays the grid out inside bound.
  void buildSpatialIndex(IMVector4X<double> bound);
  // Forgets every feature; the layout stays.
  void clear();
  // Stores f at the deepest node that contains its envelope strictly and
  // returns that node's position; -1 for a null feature.
  int insertIMFeature(IMFeature* f);
  // The data feature under p (building and floor regions never answer), the
  // deepest hit winning; null when there is none.
  IMFeature* hitTest(IMVector2X<double> p) const;

  const IMQuadtreeNode& node(int i) const { return mNodes[i]; }

  IMQuadtreeNode* mNodes;  // owned array of mNodeCount nodes
  int mNodeCount;

 private:
  void layOutChildren(IMQuadtreeNode& n, int firstOfDepth);
  static bool isHit(const IMFeature* f, IMVector2X<double> p);
};

}  // namespace IMData
