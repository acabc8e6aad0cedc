// One floor's walkable space: gaps between shops narrower than twice the
// clearance are walls, overlapping regions are one space, and a segment is
// clear only when every piece of it is walkable.
#include "IMWalkableFloor.h"

#include <gtest/gtest.h>

#include <vector>

using IMData::IMWalkableFloor;
using IMData::IMWayPoint;

namespace {

std::vector<IMWayPoint> rect(double x0, double y0, double x1, double y1) {
  // Clockwise, as the building data draws rings.
  return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
}

struct GapCase {
  const char* name;
  double gap;  // metres between two shops side by side
  bool passage;
};

class ShopGaps : public ::testing::TestWithParam<GapCase> {};

TEST_P(ShopGaps, OpenOnlyWhenWiderThanTwiceTheClearance) {
  const GapCase& c = GetParam();
  IMWalkableFloor floor;
  floor.addRegion(rect(0, 0, 20, 20));
  floor.addShop(rect(2, 5, 10 - c.gap / 2, 15));
  floor.addShop(rect(10 + c.gap / 2, 5, 18, 15));
  floor.finish();
  EXPECT_EQ(floor.isClear(IMWayPoint{10, 2}, IMWayPoint{10, 18}), c.passage);
  // Around the shops is always open.
  EXPECT_TRUE(floor.isClear(IMWayPoint{1, 2}, IMWayPoint{1, 18}));
}

const GapCase kGapCases[] = {
    {"Touching", 0.0, false},
    {"HairlineGap", 0.05, false},
    {"JustUnderTwiceTheClearance", 2 * IMWalkableFloor::kClearance - 0.02, false},
    {"JustOverTwiceTheClearance", 2 * IMWalkableFloor::kClearance + 0.02, true},
    {"Corridor", 3.0, true},
};

INSTANTIATE_TEST_SUITE_P(IMWalkableFloor, ShopGaps, ::testing::ValuesIn(kGapCases),
                         [](const ::testing::TestParamInfo<GapCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(IMWalkableFloor, OverlappingRegionsAreOneSpace) {
  IMWalkableFloor floor;
  floor.addRegion(rect(0, 0, 10, 10));
  floor.addRegion(rect(8, 4, 20, 6));  // a corridor leading east
  floor.finish();
  EXPECT_TRUE(floor.isClear(IMWayPoint{2, 5}, IMWayPoint{19, 5}));
  // Leaving both regions north of the corridor is not.
  EXPECT_FALSE(floor.isClear(IMWayPoint{2, 5}, IMWayPoint{19, 7}));
  EXPECT_FALSE(floor.isFree(IMWayPoint{15, 8}));
  EXPECT_TRUE(floor.isFree(IMWayPoint{15, 5}));
}

TEST(IMWalkableFloor, WallOfAShopIsFollowedButNotCrossed) {
  IMWalkableFloor floor;
  floor.addRegion(rect(0, 0, 20, 20));
  floor.addShop(rect(5, 5, 15, 15));
  floor.finish();
  const double c = IMWalkableFloor::kClearance;
  // Along the shop front, just outside the clearance.
  EXPECT_TRUE(floor.isClear(IMWayPoint{2, 5 - c - 0.01}, IMWayPoint{18, 5 - c - 0.01}));
  // Inside the clearance, or through the shop.
  EXPECT_FALSE(floor.isClear(IMWayPoint{2, 5 - c / 2}, IMWayPoint{18, 5 - c / 2}));
  EXPECT_FALSE(floor.isClear(IMWayPoint{2, 2}, IMWayPoint{18, 18}));
  EXPECT_EQ(floor.shopAt(IMWayPoint{10, 10}), 0);
  EXPECT_EQ(floor.shopAt(IMWayPoint{2, 2}), -1);
  // Corners: the shop's four, each just outside its grown outline.
  std::vector<IMData::IMWayCorner> corners;
  floor.corners(corners);
  ASSERT_EQ(corners.size(), 4u);
  for (const IMData::IMWayCorner& k : corners) {
    EXPECT_TRUE(floor.isFree(k.at));
    EXPECT_GT(floor.distanceToShop(0, k.at), c);
  }
}

TEST(IMWalkableFloor, RingsWithoutAreaAreIgnored) {
  IMWalkableFloor floor;
  floor.addRegion({{0, 0}, {1, 1}, {2, 2}});
  EXPECT_EQ(floor.addShop({{0, 0}, {0, 0}, {1, 1}}), -1);
  floor.finish();
  EXPECT_TRUE(floor.regions().empty());
  EXPECT_FALSE(floor.isFree(IMWayPoint{1, 1}));
}

}  // namespace
