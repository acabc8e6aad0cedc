/*
 * Checks a quadtree of four levels that files each map feature under the smallest cell holding its
 * envelope and finds the feature under a point. The grid must be laid out by buildSpatialIndex
 * first, because both insertion and hit testing compare against the cell bounds. The tests go from
 * the numbering and bounds of the cells to where insertIMFeature puts an envelope, and then to
 * hitTest, which follows the cells containing the point and prefers what the deeper ones hold. The
 * tree keeps bare pointers while the tests own the features, so a feature has to outlive any hit
 * test that may reach it.
 */
#include "IMQuadtree.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using IMData::IMQuadtree;
using IMData::IMQuadtreeNode;
using IndoorMap::IMFeature;
using IndoorMap::IMVector2X;
using IndoorMap::IMVector3X;
using IndoorMap::IMVector4X;

namespace {

// A rectangle feature whose ring and envelope agree.
std::unique_ptr<IMFeature> box(int type, double left, double bottom, double right, double top) {
  std::unique_ptr<IMFeature> f(new IMFeature);
  f->mType = type;
  // The ring is left open: four corners, with the first not repeated at the end.
  f->mGeometry.setPointsCount(4);
  f->mGeometry.mPoints[0] = IMVector3X<double>(left, bottom, 0);
  f->mGeometry.mPoints[1] = IMVector3X<double>(left, top, 0);
  f->mGeometry.mPoints[2] = IMVector3X<double>(right, top, 0);
  f->mGeometry.mPoints[3] = IMVector3X<double>(right, bottom, 0);
  // The envelope takes left, top, right, bottom, while this helper's parameters run left, bottom,
  // right, top. Swapping top and bottom here would turn the envelope upside down.
  f->mEnvelope = IMVector4X<double>(left, top, right, bottom);
  return f;
}

// A facility: one point with the one-metre envelope around it.
std::unique_ptr<IMFeature> point(double x, double y) {
  std::unique_ptr<IMFeature> f(new IMFeature);
  f->mType = IndoorMap::kFeaturePub;
  f->mGeometry.setPointsCount(1);
  f->mGeometry.mPoints[0] = IMVector3X<double>(x, y, 0);
  f->mEnvelope = IMVector4X<double>(x - 0.5, y + 0.5, x + 0.5, y - 0.5);
  return f;
}

// The building spans -80..80 east and -40..40 north: leaf cells are 20 x 10.
class QuadtreeTest : public ::testing::Test {
 protected:
  void SetUp() override { mTree.buildSpatialIndex(IMVector4X<double>(-80, 40, 80, -40)); }
  IMQuadtree mTree;
};

}  // namespace

TEST(IMQuadtreeCount, NodesPerDepth) {
  // Each depth has four times the cells of the one above: 1 + 4 + 16 + 64 = 85. Depth -1 is the
  // empty sum.
  const int expected[][2] = {{-1, 0}, {0, 1}, {1, 5}, {2, 21}, {3, 85}};
  for (const auto& c : expected) EXPECT_EQ(IMQuadtree::countQuadtreeNodes(c[0]), c[1]) << c[0];
  IMQuadtree tree;
  // The nodes exist as soon as the tree is constructed, before any bounds are set.
  EXPECT_EQ(tree.mNodeCount, 85);
}

// Every node must sit in its grid cell: row r, column c of depth d is node
// first(d) + r * 2^d + c, rows counted north from the south-west corner.
TEST_F(QuadtreeTest, EveryNodeCoversItsGridCell) {
  // These bounds divide into values a float holds exactly, so the float precision of the cells
  // does not disturb the comparisons.
  const double left = -80, bottom = -40, width = 160, height = 80;
  for (int d = 0; d <= 3; ++d) {
    int side = 1 << d;
    for (int r = 0; r < side; ++r) {
      for (int c = 0; c < side; ++c) {
        // For example depth 2, row 1, column 2 is node 5 + 1 * 4 + 2 = 11, which covers 0..40 east
        // and -20..0 north.
        int i = IMQuadtree::firstNodeOfDepth(d) + r * side + c;
        const IMQuadtreeNode& n = mTree.node(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(n.mNodeIndex, i);
        EXPECT_EQ(n.mDepth, d);
        EXPECT_DOUBLE_EQ(n.mBound.left, left + c * width / side);
        EXPECT_DOUBLE_EQ(n.mBound.right, left + (c + 1) * width / side);
        EXPECT_DOUBLE_EQ(n.mBound.bottom, bottom + r * height / side);
        EXPECT_DOUBLE_EQ(n.mBound.top, bottom + (r + 1) * height / side);
      }
    }
  }
}

TEST_F(QuadtreeTest, ChildrenAreTheFourQuartersOfTheirParent) {
  // Nodes 0 to 20 are the ones with children; the leaves start at 21.
  for (int i = 0; i < IMQuadtree::firstNodeOfDepth(3); ++i) {
    const IMQuadtreeNode& n = mTree.node(i);
    const IMVector4X<double>& b = n.mBound;
    double mx = (b.left + b.right) / 2, my = (b.top + b.bottom) / 2;
    // Children are ordered south-west, south-east, north-west, north-east, each given here as
    // left, top, right, bottom.
    const double quarters[4][4] = {{b.left, my, mx, b.bottom},
                                   {mx, my, b.right, b.bottom},
                                   {b.left, b.top, mx, my},
                                   {mx, b.top, b.right, my}};
    for (int c = 0; c < 4; ++c) {
      SCOPED_TRACE(::testing::Message() << "node " << i << " child " << c);
      ASSERT_NE(n.mChildren[c], nullptr);
      // The pointer and the index must name the same node. Siblings are not consecutive, since
      // numbering runs along whole rows: the children of node 1 are 5, 6, 9 and 10.
      EXPECT_EQ(n.mChildren[c], &mTree.node(n.mChildIndex[c]));
      EXPECT_EQ(n.mChildren[c]->mDepth, n.mDepth + 1);
      EXPECT_DOUBLE_EQ(n.mChildren[c]->mBound.left, quarters[c][0]);
      EXPECT_DOUBLE_EQ(n.mChildren[c]->mBound.top, quarters[c][1]);
      EXPECT_DOUBLE_EQ(n.mChildren[c]->mBound.right, quarters[c][2]);
      EXPECT_DOUBLE_EQ(n.mChildren[c]->mBound.bottom, quarters[c][3]);
    }
  }
  for (int i = IMQuadtree::firstNodeOfDepth(3); i < 85; ++i) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(mTree.node(i).mChildren[c], nullptr) << i;
  }
}

TEST(IMQuadtreeLayout, CellBoundsAreKeptAtFloatPrecision) {
  IMQuadtree tree;
  // A third has no exact float, nor has its half, so rounding shows. With bounds such as -80 this
  // test could not tell float from double.
  const double third = 1.0 / 3.0;
  tree.buildSpatialIndex(IMVector4X<double>(0, third, third, 0));
  const IMQuadtreeNode& sw = tree.node(1);
  EXPECT_EQ(sw.mBound.right, static_cast<double>(static_cast<float>(third / 2)));
  EXPECT_EQ(sw.mBound.left, 0.0);
  // The root keeps the exact bound it was given.
  EXPECT_EQ(tree.node(0).mBound.top, third);
}

struct InsertCase {
  const char* what;
  double left, bottom, right, top;
  int node;
};

TEST_F(QuadtreeTest, InsertGoesToTheSmallestCellHoldingTheEnvelope) {
  // A cell holds an envelope only if all four sides lie strictly inside it. An envelope ending at
  // -60 touches the edge of leaf 21 and moves up to node 5, which spans -80..-40; one ending at
  // -40 touches that edge too and moves up to node 1. The root takes whatever fits nowhere else,
  // even if it reaches beyond the building.
  const InsertCase cases[] = {
      {"inside the south-west leaf", -79, -39, -61, -31, 21},
      {"inside the north-east leaf", 61, 31, 79, 39, 84},
      {"across the centre lines", -1, -1, 1, 1, 0},
      {"across a line of depth 2 only", -45, -39, -35, -31, 1},
      {"across a line of depth 3 only", -65, -39, -55, -31, 5},
      {"touching a leaf edge from inside", -80 + 0.5, -39, -60, -31, 5},
      {"exactly a whole leaf, sharing two depth-2 lines", -60, -30, -40, -20, 1},
      {"touching the building edge", -80, -39, -79, -31, 0},
      {"wider than the building", -90, -10, 90, 10, 0},
  };
  for (const InsertCase& c : cases) {
    auto f = box(IndoorMap::kFeatureShop, c.left, c.bottom, c.right, c.top);
    EXPECT_EQ(mTree.insertIMFeature(f.get()), c.node) << c.what;
    // Calling back() on an empty list is undefined, so the test stops here if nothing was stored.
    ASSERT_FALSE(mTree.node(c.node).mFeatures.empty());
    // Features pile up over the cases, several of which share a node, so only the last entry
    // belongs to this case.
    EXPECT_EQ(mTree.node(c.node).mFeatures.back(), f.get()) << c.what;
  }
  // No node has index -1, so callers can tell a refused null from a feature stored in the root.
  EXPECT_EQ(mTree.insertIMFeature(nullptr), -1);
}

TEST_F(QuadtreeTest, ClearForgetsFeaturesAndKeepsTheGrid) {
  auto f = box(IndoorMap::kFeatureShop, -79, -39, -61, -31);
  mTree.insertIMFeature(f.get());
  mTree.clear();
  for (int i = 0; i < 85; ++i) EXPECT_TRUE(mTree.node(i).mFeatures.empty()) << i;
  // This point lies inside the box inserted above, so only the clearing can make it miss.
  EXPECT_EQ(mTree.hitTest(IMVector2X<double>(-70, -35)), nullptr);
  EXPECT_DOUBLE_EQ(mTree.node(21).mBound.right, -60);
}

TEST_F(QuadtreeTest, HitTestPrefersTheDeeperSmallerFeature) {
  auto building = box(IndoorMap::kFeatureBuilding, -80, -40, 80, 40);
  auto region = box(IndoorMap::kFeatureRegion, -79, -39, 79, 39);
  auto hall = box(IndoorMap::kFeatureShop, -10, -10, 10, 10);  // straddles the centre: root
  auto kiosk = box(IndoorMap::kFeatureShop, 2, 2, 4, 4);       // inside the hall, in a leaf
  // All but the kiosk land in the root, building and region ahead of the hall. As the earlier
  // entry of a cell wins, the hall can answer only if those two are passed over for their type.
  for (IMFeature* f : {building.get(), region.get(), hall.get(), kiosk.get()})
    mTree.insertIMFeature(f);

  // The hall covers this point as well and was inserted earlier; the kiosk wins because its cell
  // is deeper.
  EXPECT_EQ(mTree.hitTest(IMVector2X<double>(3, 3)), kiosk.get());
  EXPECT_EQ(mTree.hitTest(IMVector2X<double>(-5, 5)), hall.get());
  // Building and regions never answer, even though they cover the point.
  EXPECT_EQ(mTree.hitTest(IMVector2X<double>(50, 30)), nullptr);
}

TEST_F(QuadtreeTest, HitTestOutsideTheBuildingFindsNothing) {
  auto wide = box(IndoorMap::kFeatureShop, -200, -200, 200, 200);  // held by the root
  mTree.insertIMFeature(wide.get());
  EXPECT_EQ(mTree.hitTest(IMVector2X<double>(0.5, 0.5)), wide.get());
  // The box reaches to 200 and covers this point, but the root cell ends at 80, so the feature is
  // not considered.
  EXPECT_EQ(mTree.hitTest(IMVector2X<double>(100, 0.5)), nullptr);
  // On the building edge the root does not contain the point either.
  EXPECT_EQ(mTree.hitTest(IMVector2X<double>(80, 0.5)), nullptr);
}

TEST_F(QuadtreeTest, FirstInsertedHitOfACellWins) {
  auto first = box(IndoorMap::kFeatureShop, -5, -5, 5, 5);
  auto second = box(IndoorMap::kFeatureShop, -6, -6, 6, 6);
  mTree.insertIMFeature(first.get());
  mTree.insertIMFeature(second.get());
  EXPECT_EQ(mTree.hitTest(IMVector2X<double>(1, 1)), first.get());
  // Both boxes straddle the centre and share the root's list. At 5.5 the point is past the first
  // box's edge at 5 but within the second's at 6, so a miss on one entry must not end the search.
  EXPECT_EQ(mTree.hitTest(IMVector2X<double>(5.5, 1)), second.get());
}

struct PointHitCase {
  double x, y;
  bool hit;
};

TEST_F(QuadtreeTest, OnePointFacilityIsHitStrictlyInsideItsEnvelope) {
  // A single point encloses no area, so the envelope decides the hit. It spans -70.5..-69.5 and
  // -35.5..-34.5, which makes -70.49 a hit and -70.5, on the edge, a miss.
  auto f = point(-70, -35);
  EXPECT_EQ(mTree.insertIMFeature(f.get()), 21);
  const PointHitCase cases[] = {
      {-70, -35, true},    {-70.49, -34.51, true}, {-70.5, -35, false},
      {-69.5, -35, false}, {-70, -34.5, false},    {-70, -35.6, false},
  };
  for (const PointHitCase& c : cases) {
    EXPECT_EQ(mTree.hitTest(IMVector2X<double>(c.x, c.y)) != nullptr, c.hit) << c.x << "," << c.y;
  }
}

TEST_F(QuadtreeTest, FeatureWithoutPointsIsNeverHit) {
  std::unique_ptr<IMFeature> f(new IMFeature);
  f->mType = IndoorMap::kFeatureShop;
  // Type and envelope would both allow a hit at the tested point; it is the missing ring that
  // prevents one.
  f->mEnvelope = IMVector4X<double>(-79, -31, -61, -39);
  mTree.insertIMFeature(f.get());
  EXPECT_EQ(mTree.hitTest(IMVector2X<double>(-70, -35)), nullptr);
}

// A point on a grid line lies in no cell of the deeper level: the walk stops
// there, but what the upper cells hold is still found.
TEST_F(QuadtreeTest, PointOnAGridLineStopsAtTheUpperCells) {
  auto straddling = box(IndoorMap::kFeatureShop, -5, -5, 5, 5);
  auto leaf = box(IndoorMap::kFeatureShop, -79, -39, -61, -31);
  mTree.insertIMFeature(straddling.get());
  mTree.insertIMFeature(leaf.get());
  // East 0 is the border between the depth 1 cells, so none of them contains the point, but it is
  // well inside the root, where the straddling box is held.
  EXPECT_EQ(mTree.hitTest(IMVector2X<double>(0, 1)), straddling.get());
  EXPECT_EQ(mTree.hitTest(IMVector2X<double>(-60, -35)), nullptr);  // leaf edge, not inside
}
