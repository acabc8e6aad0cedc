// The walkable space of one floor for route planning: the floor's regions
// minus its shops, each shop grown by a small clearance. Growing the shops
// closes the hairline gaps between neighbouring shops (which are walls, not
// passages) and keeps routes a step away from shop fronts. Answers whether a
// point is walkable and whether a straight segment stays walkable, through a
// uniform grid of the boundary edges so both cost about the edges near them.
#pragma once

#include <cstddef>
#include <vector>

namespace IMData {

// A position in the planner's plane: metres east and north.
struct IMWayPoint {
  double x = 0;
  double y = 0;
};

// A corner the shortest paths may bend at, with the two boundary vertices
// beside it: an edge that leaves the corner between them is never taut.
struct IMWayCorner {
  IMWayPoint at;
  IMWayPoint before;
  IMWayPoint after;
};

class IMWalkableFloor {
 public:
  // Distance kept from shop walls (metres). Neighbouring shops whose walls
  // are less than twice this apart leave no passage between them.
  static constexpr double kClearance = 0.3;

  // Rings may run either way round and may repeat their first point at the
  // end; rings of fewer than 3 distinct points are ignored.
  void addRegion(const std::vector<IMWayPoint>& ring);
  // Returns the shop's index among the shops added, or -1 when ignored.
  int addShop(const std::vector<IMWayPoint>& ring);
  // Builds the grown shops and the grid; call once after the last add.
  void finish();

  // Inside some region and outside every grown shop.
  bool isFree(IMWayPoint p) const;
  // Inside some region (boundary included up to rounding).
  bool inRegions(IMWayPoint p) const;
  // The straight segment from a to b lies in walkable space all along.
  bool isClear(IMWayPoint a, IMWayPoint b) const;
  // The shop whose own outline holds p strictly inside, or -1; of shops
  // drawn inside others (a ward inside its suite) the innermost.
  int shopAt(IMWayPoint p) const;
  // The segment from a to b stays within shop i's own outline.
  bool insideShop(int shop, IMWayPoint a, IMWayPoint b) const;
  // Corners of the walkable space: the convex corners of the grown shops and
  // the reflex corners of the regions, each moved a little into free space.
  void corners(std::vector<IMWayCorner>& out) const;
  // A walkable point near p (p itself when it is free): the nearest point
  // just outside the grown shops that hold p. False when none is found
  // within a few clearances.
  bool nearestFree(IMWayPoint p, IMWayPoint& out) const;
  // Points on shop i's outline, about `spacing` metres apart, whose outward
  // side is walkable, each with that walkable point beside it.
  void shopEntries(int shop, double spacing, std::vector<IMWayPoint>& onOutline,
                   std::vector<IMWayPoint>& outside) const;
  // Distance from p to shop i's own outline.
  double distanceToShop(int shop, IMWayPoint p) const;
  // The shortest way from a to b within shop i's own outline, bending at its
  // inner corners and round the rooms drawn inside it: the points between a
  // and b (none for a straight way) and the length. An end outside the outline (a door drawn a
  // little off the wall) first steps onto it. False when the outline allows no way.
  bool pathInShop(int shop, IMWayPoint a, IMWayPoint b, std::vector<IMWayPoint>& via,
                  double& length) const;

  size_t shopCount() const { return mShops.size(); }
  // Area of shop i's own outline (after finish).
  double shopArea(int shop) const { return mShopAreas[shop]; }
  const std::vector<IMWayPoint>& shopRing(int shop) const { return mShops[shop]; }
  const std::vector<std::vector<IMWayPoint> >& regions() const { return mRegions; }
  // Left, bottom, right, top of the regions.
  void bounds(double& left, double& bottom, double& right, double& top) const;

 private:
  struct Edge {
    IMWayPoint a, b;
  };
  struct Box {
    double left, bottom, right, top;
  };

  static std::vector<IMWayPoint> normalised(const std::vector<IMWayPoint>& ring);
  static std::vector<IMWayPoint> grown(const std::vector<IMWayPoint>& ring, double by);
  static Box boxOf(const std::vector<IMWayPoint>& ring);
  static bool windingInside(const std::vector<IMWayPoint>& ring, IMWayPoint p);
  int cellIndex(int cx, int cy) const { return cy * mColumns + cx; }
  int cellX(double x) const;
  int cellY(double y) const;
  void addEdgesOf(const std::vector<IMWayPoint>& ring);
  bool inGrownShop(IMWayPoint p) const;
  // The shops drawn wholly inside shop i's own outline.
  void nestedShops(int shop, std::vector<int>& out) const;
  // The segment from a to b passes through the inside of shop t's outline.
  bool enters(int t, IMWayPoint a, IMWayPoint b) const;
  // Edge indices of the cells the segment's box covers, sorted, no repeats.
  void edgesNear(IMWayPoint a, IMWayPoint b, std::vector<int>& out) const;

  std::vector<std::vector<IMWayPoint> > mRegions;  // counter-clockwise
  std::vector<Box> mRegionBoxes;
  std::vector<std::vector<IMWayPoint> > mShops;  // own outlines, counter-clockwise
  std::vector<std::vector<IMWayPoint> > mGrown;  // grown by kClearance
  std::vector<Box> mGrownBoxes;
  std::vector<double> mShopAreas;  // of the own outlines
  std::vector<Edge> mEdges;        // region edges, then grown shop edges
  size_t mRegionEdges = 0;         // how many of mEdges are region edges
  // Grid over the regions' bounds: per cell the edges and grown shops that
  // touch it.
  double mLeft = 0, mBottom = 0, mCell = 1;
  int mColumns = 1, mRows = 1;
  std::vector<std::vector<int> > mCellEdges;
  std::vector<std::vector<int> > mCellShops;
};

}  // namespace IMData
