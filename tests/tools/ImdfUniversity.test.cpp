// A campus as real archives draw one (tests/fixtures/imdf-university,
// written by imdf_fixtures.py): two buildings 80 m apart in Russian and
// English whose upper levels belong to the second building alone, rooms
// entered through other rooms, lift shafts and stairwells as units on every
// level, interior doors, amenities of categories without a style of their
// own, and another venue's stale footprint and entrance 2,500 km away.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "IMDataManager.h"
#include "IMWayfinder.h"
#include "ImdfConversion.h"
#include "TestPaths.h"
#include "indoorparser.h"

namespace {

using Kind = imdf::ImportReport::Kind;

// Metres per millionth of a degree of latitude.
constexpr double kMetres = 0.111195;

class ImdfUniversity : public ::testing::Test {
 protected:
  void SetUp() override {
    mConversion = imdf::convertDirectory(imtest::sourcePath("tests/fixtures/imdf-university"), {},
                                         indoor_parser::getScrambleKey(), false);
    ASSERT_EQ(mConversion.status, imdf::Conversion::Status::kOk)
        << mConversion.report.format(false);
  }

  bool mentions(Kind kind, const std::string& text) const {
    for (const imdf::ImportReport::Line& line : mConversion.report.lines()) {
      if (line.kind == kind && line.message.find(text) != std::string::npos) return true;
    }
    return false;
  }

  const imbwriter::ShopRecord* shop(const imbwriter::FloorRecord& floor,
                                    const std::string& name) const {
    for (const imbwriter::ShopRecord& s : floor.shops) {
      if (s.name == name) return &s;
    }
    return nullptr;
  }

  // The southmost point of a ring, in metres north of the origin.
  static double south(const imbwriter::Ring& ring) {
    int y = INT_MAX;
    for (const imbwriter::Point& p : ring) y = std::min(y, p.dy);
    return y * kMetres;
  }

  imdf::Conversion mConversion;
};

TEST_F(ImdfUniversity, EveryLevelOfBothBuildingsIsAFloorAndUpperFloorsAreTheSecondsAlone) {
  const imbwriter::BuildingRecord& b = mConversion.building;
  EXPECT_EQ(b.name, "Университетский кампус");
  ASSERT_EQ(b.floors.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    const imbwriter::FloorRecord& floor = b.floors[i];
    EXPECT_EQ(floor.number, i + 1);
    EXPECT_EQ(floor.name, std::to_string(i + 1) + " этаж") << "both buildings name it so";
    // The laboratory building lies 110 m north of the main one.
    ASSERT_EQ(floor.regions.size(), i < 2 ? 2u : 1u) << floor.name;
    double northmost = -1;
    for (const imbwriter::Ring& r : floor.regions) northmost = std::max(northmost, south(r));
    EXPECT_NEAR(northmost, 110.0 + 10.0, 1.0) << floor.name;
  }
  // Stairwells and lift shafts of the laboratory building are drawn on every
  // level, at one place.
  for (const char* category : {"703", "701"}) {
    std::vector<std::vector<std::pair<int, int>>> shafts;
    for (const imbwriter::FloorRecord& floor : b.floors) {
      for (const imbwriter::ShopRecord& s : floor.shops) {
        if (s.category != category || south(s.outline) < 100) continue;
        shafts.emplace_back();
        for (const imbwriter::Point& p : s.outline) shafts.back().emplace_back(p.dx, p.dy);
      }
    }
    ASSERT_EQ(shafts.size(), 5u) << category;
    for (const auto& r : shafts) EXPECT_EQ(r, shafts.front()) << category;
  }
  // The outline covers both buildings and nothing of the stale footprint.
  int minX = INT_MAX, maxX = INT_MIN;
  for (const imbwriter::Point& p : b.outline) {
    minX = std::min(minX, p.dx);
    maxX = std::max(maxX, p.dx);
  }
  const double east = kMetres * std::cos(b.originLatitude * M_PI / 180.0);
  EXPECT_NEAR((maxX - minX) * east, 60.0, 1.0);
  EXPECT_TRUE(mentions(Kind::kDropped, "lies 2505 km from the nearest level"));
  EXPECT_EQ(mConversion.report.counted("dropped", "footprint far from the levels"), 1);
  EXPECT_EQ(mConversion.report.counted("dropped", "opening far from the levels"), 1);
}

TEST_F(ImdfUniversity, RoomsBehindRoomsKeepTheirDoorsAndEntrancesTheirNames) {
  const imbwriter::FloorRecord& ground = mConversion.building.floors[0];
  ASSERT_NE(shop(ground, "Деканат Dean's Office"), nullptr);
  ASSERT_NE(shop(ground, "Кабинет декана Dean"), nullptr) << "the office inside the dean's office";
  int doors = 0;
  std::vector<std::string> entrances;
  for (const imbwriter::PubConRecord& con : ground.cons) {
    EXPECT_EQ(con.category, "704");
    if (con.typeCode == "DOOR") {
      EXPECT_EQ(con.name, "");
      ++doors;
    } else {
      entrances.push_back(con.name);
    }
  }
  // Main building: 5 south doors, the department's, the dean's, the hall's;
  // the laboratory building: 6 doors and the inner office's.
  EXPECT_EQ(doors, 15);
  std::sort(entrances.begin(), entrances.end());
  EXPECT_EQ(entrances, (std::vector<std::string>{"Вход Entrance", "Вход Б", "Главный вход"}))
      << "names fitted to 24 bytes: the Russian alone, or the short name";
  for (const imbwriter::FloorRecord& floor : mConversion.building.floors) {
    EXPECT_NE(shop(floor, "Лаборатория ФКС " + std::to_string(floor.number)), nullptr)
        << "too long a name for 64 bytes: its short name";
  }
}

TEST_F(ImdfUniversity, AmenitiesOfEveryCategoryAreDrawn) {
  std::vector<std::string> categories;
  for (const imbwriter::FloorRecord& floor : mConversion.building.floors) {
    for (const imbwriter::PubConRecord& pub : floor.pubs) {
      categories.push_back(pub.category + " " + pub.name);
    }
  }
  std::sort(categories.begin(), categories.end());
  EXPECT_EQ(categories, (std::vector<std::string>{"604 Справочная", "605 Банкомат ATM",
                                                  "606 Макет здания", "606 Объект"}))
      << "the vending machine has no name: ours, in Russian alone where both do not fit";
}

TEST_F(ImdfUniversity, EveryFloorLoadsInTheEngineAndIsFoundInBothLanguages) {
  IMData::IMDataManager dm;
  imbwriter::Bytes r = mConversion.response;
  ASSERT_EQ(dm.parseResponseData(r.data(), static_cast<int>(r.size()), true), 0);
  for (const imbwriter::FloorRecord& f : mConversion.building.floors) {
    IndoorMap::IMFeature* root = dm.loadFloor(f.number);
    ASSERT_NE(root, nullptr) << int(f.number);
    EXPECT_EQ(dm.getAllFeaturesOnCurrentFloor().size(),
              f.shops.size() + f.pubs.size() + f.cons.size());
  }
  dm.setupSearch("");
  for (const char* words : {"Аудитория 510", "Classroom 510"}) {
    const tessaryn_indoor::vector<IMData::IMSearchResultItem>* hits = dm.searchByName(words, 0);
    ASSERT_NE(hits, nullptr) << words;
    ASSERT_EQ(hits->size(), 1u) << words;
    EXPECT_EQ((*hits)[0].mFloor, 5) << words;
  }
}

// The doors the import keeps are what routes into rooms take: every named
// room of a building, the rooms behind rooms and those on the upper floors
// (reached by the stairwell and lift units), is routable to every other.
// The two buildings stand apart with no walkway between them in the archive.
TEST_F(ImdfUniversity, EveryNamedRoomIsRoutableToEveryOtherOfItsBuilding) {
  imbwriter::Bytes payload;
  std::string error;
  ASSERT_TRUE(imbwriter::encodePayload(mConversion.building, imbwriter::defaultScrambleKey(),
                                       &payload, &error))
      << error;
  indoor_parser::Building* decoded = indoor_parser::parse_data(payload.data(), payload.size());
  ASSERT_NE(decoded, nullptr);
  IMData::IMWayfinder planner;
  ASSERT_EQ(planner.build(decoded, &error), 0) << error;
  indoor_parser::release_building_data(decoded);
  std::vector<std::string> buildings[2];
  for (const imbwriter::FloorRecord& floor : mConversion.building.floors) {
    for (const imbwriter::ShopRecord& s : floor.shops) {
      if (!s.name.empty()) buildings[south(s.outline) > 100 ? 1 : 0].push_back(s.sourceId);
    }
  }
  EXPECT_EQ(buildings[0].size() + buildings[1].size(), 51u);
  for (const std::vector<std::string>& rooms : buildings) {
    for (const std::string& from : rooms) {
      for (const std::string& to : rooms) {
        if (from == to) continue;
        const IMData::IMRouteResult r = planner.plan(from, to, IMData::IMRouteOptions());
        EXPECT_EQ(r.status, IMData::IMWayfinder::kOk) << from << " to " << to << ": " << r.message;
      }
    }
  }
}

}  // namespace
