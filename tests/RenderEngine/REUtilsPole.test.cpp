// Where a label fits inside its shop: the pole of inaccessibility of shop
// outlines shaped like the sample's units (a rectangle, the L of a corner
// unit, the half-round of an anchor), and the test whether a label box lies
// inside an outline without a wall crossing it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "REUtils.h"

using IndoorMap::IMVector2X;
using IndoorMap::IMVector3X;
using IndoorMap::REUtils;

namespace {

std::vector<IMVector3X<double> > ring(const std::vector<std::pair<double, double> >& xy) {
  std::vector<IMVector3X<double> > pts;
  for (const auto& p : xy) pts.push_back(IMVector3X<double>(p.first, p.second, 0));
  pts.push_back(pts.front());  // closed, as building outlines are
  return pts;
}

// The rounded east end of the sample's anchor units: x from 0, a half
// circle of radius 25 about (10, 25).
std::vector<std::pair<double, double> > halfRound() {
  std::vector<std::pair<double, double> > xy = {{0, 0}, {0, 50}};
  for (int i = 0; i <= 12; ++i) {
    double a = M_PI / 2 - M_PI * i / 12;
    xy.push_back({10 + 25 * cos(a), 25 + 25 * sin(a)});
  }
  return xy;
}

struct PoleCase {
  const char* name;
  std::vector<std::pair<double, double> > outline;
  double x, y;                    // where the pole is
  double toleranceX, toleranceY;  // metres
};

class PoleOfInaccessibility : public ::testing::TestWithParam<PoleCase> {};

TEST_P(PoleOfInaccessibility, LiesWhereTheOutlineLeavesMostRoom) {
  const PoleCase& c = GetParam();
  std::vector<IMVector3X<double> > pts = ring(c.outline);
  IMVector2X<double> pole;
  ASSERT_TRUE(REUtils::poleOfInaccessibility(pts.data(), static_cast<int>(pts.size()), 0.05, pole));
  EXPECT_NEAR(pole.x, c.x, c.toleranceX);
  EXPECT_NEAR(pole.y, c.y, c.toleranceY);
  EXPECT_TRUE(REUtils::pointInPoly(pts.data(), static_cast<int>(pts.size()), pole.x, pole.y));
}

INSTANTIATE_TEST_SUITE_P(
    Shops, PoleOfInaccessibility,
    ::testing::Values(
        // A unit's box centre is its pole.
        PoleCase{"Rectangle", {{0, 0}, {0, 12}, {9, 12}, {9, 0}}, 4.5, 6.0, 0.1, 0.1},
        // The corner unit: an L whose arms are 6 m wide; the envelope
        // centre (10, 13) lies outside it. The most room is where the arms
        // meet: 3.51 m from the outer walls and from the inner corner.
        PoleCase{"CornerL",
                 {{0, 0}, {0, 26}, {20, 26}, {20, 20}, {6, 20}, {6, 0}},
                 3.51,
                 22.49,
                 0.1,
                 0.1},
        // A unit in front of a pillar: a rectangle with a notch cut into
        // its east side, whose envelope centre (10, 5) is 2 m from the
        // notch; the pole lies west of it with 5 m to the walls (anywhere
        // from x 5 to 7).
        PoleCase{"Notched",
                 {{0, 0}, {0, 10}, {20, 10}, {20, 7}, {12, 7}, {12, 3}, {20, 3}, {20, 0}},
                 6.0,
                 5.0,
                 1.05,
                 0.1},
        // The half-round of the anchors: with the 10 m of straight part its
        // pole is its envelope centre, 17.5 m from the west wall and the arc.
        PoleCase{"HalfRound", halfRound(), 17.5, 25.0, 0.1, 0.1}),
    [](const ::testing::TestParamInfo<PoleCase>& info) { return std::string(info.param.name); });

TEST(PoleOfInaccessibility, OutlinesWithoutAreaHaveNone) {
  IMVector2X<double> pole(7, 7);
  std::vector<IMVector3X<double> > line = ring({{0, 0}, {5, 0}, {10, 0}});
  EXPECT_FALSE(
      REUtils::poleOfInaccessibility(line.data(), static_cast<int>(line.size()), 0.1, pole));
  EXPECT_FALSE(REUtils::poleOfInaccessibility(line.data(), 2, 0.1, pole));
  EXPECT_FALSE(REUtils::poleOfInaccessibility(nullptr, 5, 0.1, pole));
  EXPECT_EQ(pole.x, 7);
  EXPECT_EQ(pole.y, 7);
}

std::vector<float> flat(const std::vector<std::pair<double, double> >& xy) {
  std::vector<float> out;
  for (const auto& p : xy) {
    out.push_back(static_cast<float>(p.first));
    out.push_back(static_cast<float>(p.second));
  }
  return out;
}

struct BoxCase {
  const char* name;
  _GLKVector4f box;  // left, bottom, width, height
  bool inside;
};

class BoxInsidePolygon : public ::testing::TestWithParam<BoxCase> {};

// A U open to the north: two arms 0..4 and 8..12 wide, joined below y 4.
TEST_P(BoxInsidePolygon, OnlyWhenNoWallCrossesTheBox) {
  const BoxCase& c = GetParam();
  std::vector<float> u =
      flat({{0, 0}, {0, 10}, {4, 10}, {4, 4}, {8, 4}, {8, 10}, {12, 10}, {12, 0}});
  EXPECT_EQ(REUtils::boxInsidePolygon(c.box, u.data(), 8), c.inside);
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxInsidePolygon,
                         ::testing::Values(BoxCase{"InTheBase", {{1, 1, 10, 2}}, true},
                                           BoxCase{"InOneArm", {{1, 5, 2, 4}}, true},
                                           // All four corners inside the arms, the gap between
                                           // them in the middle of the box.
                                           BoxCase{"AcrossTheGap", {{1, 5, 10, 2}}, false},
                                           // The inner corners of the U poke into the box.
                                           BoxCase{"OverTheInnerCorners", {{2, 2, 8, 4}}, false},
                                           BoxCase{"PastTheOuterWall", {{-1, 1, 4, 2}}, false},
                                           BoxCase{"WiderThanTheShop", {{-2, 1, 16, 2}}, false}),
                         [](const ::testing::TestParamInfo<BoxCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
