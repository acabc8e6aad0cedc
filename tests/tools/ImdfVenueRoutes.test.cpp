// Routes in the IMDF test venues as imdf2imb imports them: every named room
// of a building routes to every other one of the same building, over its
// floors and through the rooms that others are entered through (the
// university's dean's and heads' offices inside their departments, its
// lift shafts and stairwells drawn as units on every level).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IMWayfinder.h"
#include "ImdfConversion.h"
#include "ImdfImporter.h"
#include "TestPaths.h"
#include "indoorparser.h"

namespace {

struct VenueRoutesCase {
  const char* name;
  const char* fixture;   // under tests/fixtures
  const char* building;  // IMDF building imported alone; empty: the whole venue
};

class VenueRoutes : public ::testing::TestWithParam<VenueRoutesCase> {};

TEST_P(VenueRoutes, EveryNamedRoomRoutesToEveryOther) {
  const VenueRoutesCase& c = GetParam();
  imdf::ImportOptions options;
  options.building = c.building;
  imdf::Conversion conversion =
      imdf::convertDirectory(imtest::sourcePath(std::string("tests/fixtures/") + c.fixture),
                             options, indoor_parser::getScrambleKey(), false);
  ASSERT_EQ(conversion.status, imdf::Conversion::Status::kOk) << conversion.report.format(false);
  ASSERT_GT(conversion.response.size(), 1u);
  indoor_parser::Building* b =
      indoor_parser::parse_data(conversion.response.data() + 1, conversion.response.size() - 1);
  ASSERT_NE(b, nullptr);
  IMData::IMWayfinder planner;
  std::string error;
  ASSERT_EQ(planner.build(b, &error), 0) << error;
  indoor_parser::release_building_data(b);
  std::vector<std::string> rooms;
  for (const imbwriter::FloorRecord& floor : conversion.building.floors) {
    for (const imbwriter::ShopRecord& shop : floor.shops) {
      if (!shop.name.empty()) rooms.push_back(shop.sourceId);
    }
  }
  ASSERT_GT(rooms.size(), 5u);
  for (const std::string& from : rooms) {
    for (const std::string& to : rooms) {
      if (from == to) continue;
      const IMData::IMRouteResult r = planner.plan(from, to, IMData::IMRouteOptions());
      EXPECT_EQ(r.status, IMData::IMWayfinder::kOk) << from << " to " << to << ": " << r.message;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Imdf, VenueRoutes,
    ::testing::Values(VenueRoutesCase{"UniversityMainBuilding", "imdf-university",
                                      "bb64388f-bb85-5e69-871f-f3170fa8a176"},
                      VenueRoutesCase{"UniversityLaboratoryBuilding", "imdf-university",
                                      "c65cfbbf-cac0-520c-a38b-47ff4ffb52e3"},
                      VenueRoutesCase{"RussianVenue", "imdf-russian", ""}),
    [](const ::testing::TestParamInfo<VenueRoutesCase>& info) { return info.param.name; });

}  // namespace
