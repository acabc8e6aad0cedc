// What a route marks on one floor besides its ribbon, read from route trees
// as the route JSON gives them: the start and end where they lie on the
// floor, and each change of floor, where the route leaves (for the floor it
// goes on to) or arrives (from the floor it came from).
#include "RERouteMarks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "IMFeature.h"
#include "IMRoutePlanning.h"

using IndoorMap::IMFeature;
using IndoorMap::IMRoutePlanning;
using IndoorMap::RERouteMarks;

namespace {

// A route through three floors, the second step a single point (riding the
// escalator), the fourth empty, with points at x = step number.
const char kRoute[] = R"({"route": [{"status": "0", "buildingId": "B", "path": {
  "start": {"id": "SHOP-A", "x": 0, "y": 0},
  "end": {"id": "SHOP-B", "x": 9, "y": 9},
  "naviInfoList": [
    {"floor": "1", "fn": "1F", "geometry": [{"x": 0, "y": 0}, {"x": 1, "y": 0}]},
    {"floor": "1", "fn": "1F", "geometry": [{"x": 1.5, "y": 0}]},
    {"floor": "2", "fn": "2F", "geometry": [{"x": 2, "y": 0}, {"x": 2, "y": 5}]},
    {"floor": "2", "fn": "2F", "geometry": []},
    {"floor": "-1", "fn": "", "geometry": [{"x": 3, "y": 5}, {"x": 3, "y": 9}]}
  ]}}]})";

struct MarksCase {
  const char* name;
  int floor;
  bool start, end;
  double startX, endY;
  // The changes on the floor: "to 2F@1.5" is leaving for 2F at x 1.5.
  std::vector<std::string> changes;
};

class RouteMarksOfAFloor : public ::testing::TestWithParam<MarksCase> {};

TEST_P(RouteMarksOfAFloor, StartEndAndChanges) {
  const MarksCase& c = GetParam();
  std::unique_ptr<IMFeature> route(IMRoutePlanning::parseRoutePlanning(nullptr, kRoute));
  ASSERT_NE(route, nullptr);
  RERouteMarks marks;
  marks.collect(route.get(), c.floor);
  EXPECT_EQ(std::string(marks.mStartId.text()), "SHOP-A");
  EXPECT_EQ(std::string(marks.mEndId.text()), "SHOP-B");
  EXPECT_EQ(marks.mHasStart, c.start);
  EXPECT_EQ(marks.mHasEnd, c.end);
  if (c.start) {
    EXPECT_DOUBLE_EQ(marks.mStart.x, c.startX);
  }
  if (c.end) {
    EXPECT_DOUBLE_EQ(marks.mEnd.y, c.endY);
  }
  std::vector<std::string> changes;
  for (unsigned i = 0; i < marks.mChanges.size(); ++i) {
    char at[32];
    snprintf(at, sizeof(at), "@%g", marks.mChanges[i].at.x);
    changes.push_back(std::string(RERouteMarks::markerText(marks.mChanges[i]).text()) + at);
  }
  EXPECT_EQ(changes, c.changes);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RouteMarksOfAFloor,
    ::testing::Values(
        // Leaves from the single point of the escalator step.
        MarksCase{"GroundFloor", 1, true, false, 0, 0, {"to 2F@1.5"}},
        // Arrives from 1F, leaves for the basement, which has no name.
        MarksCase{"SecondFloor", 2, false, false, 0, 0, {"from 1F@2", "to floor -1@2"}},
        MarksCase{"Basement", -1, false, true, 0, 9, {"from 2F@3"}},
        MarksCase{"FloorTheRouteMisses", 3, false, false, 0, 0, {}}),
    [](const ::testing::TestParamInfo<MarksCase>& info) { return std::string(info.param.name); });

TEST(RouteMarks, NoRouteMarksNothing) {
  RERouteMarks marks;
  std::unique_ptr<IMFeature> route(IMRoutePlanning::parseRoutePlanning(nullptr, kRoute));
  marks.collect(route.get(), 1);
  marks.collect(nullptr, 1);
  EXPECT_FALSE(marks.mHasStart);
  EXPECT_FALSE(marks.mHasEnd);
  EXPECT_TRUE(marks.mChanges.empty());
  EXPECT_TRUE(marks.mStartId.empty());
}

}  // namespace
