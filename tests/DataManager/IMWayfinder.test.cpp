// The route planner on small buildings written for the purpose and on the
// two sample buildings: every route stays in walkable space, changes floor
// only at a lift, escalator or stairs, is no longer than a brute-force
// shortest path over a fine grid, and bad places get a clear reason.
#include "IMWayfinder.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "BuildingFixture.h"
#include "BuildingPacker.h"
#include "IMRoutePlanning.h"
#include "TestPaths.h"
#include "indoorparser.h"

using IMData::IMRouteOptions;
using IMData::IMRouteResult;
using IMData::IMWayfinder;
using IMData::IMWayPoint;

namespace {

// At the equator a millionth of a degree is this many metres.
const double kUnit = 0.111319;

int32_t at(double metres) { return static_cast<int32_t>(std::lround(metres / kUnit)); }

imbwriter::Ring box(double x0, double y0, double x1, double y1) {
  return imtest::square(at(x0), at(y0), at(x1), at(y1));
}

imbwriter::PubConRecord facility(const std::string& id, int category, double x, double y) {
  return imtest::facility(id, std::to_string(category), {at(x), at(y)});
}

imbwriter::FloorRecord floorOf(int number, std::vector<imbwriter::Ring> regions) {
  imbwriter::FloorRecord f;
  f.number = static_cast<int8_t>(number);
  f.floorId = "F" + std::to_string(number);
  f.name = std::to_string(number) + "F";
  f.shortName = f.name;
  f.regions = std::move(regions);
  return f;
}

// A 40 x 20 m hall on floors 1 and 2. On each floor a wall block from the
// south wall up to 15 m splits the hall but for a gap in the north; a shop
// without doors in the north-east (with a till inside it) and one with a
// door in the south-east; a lift in the south-west and an escalator in the north-west serve both
// floors. Floor 3 has no lift or escalator; floor 4 is two rooms that do not
// touch.
imbwriter::BuildingRecord hallBuilding() {
  imbwriter::BuildingRecord b;
  b.buildingId = "HALL";
  b.sourceId = "HALL";
  b.name = "Hall";
  b.defaultFloor = 1;
  b.outline = box(0, 0, 40, 20);
  for (int n = 1; n <= 2; ++n) {
    imbwriter::FloorRecord f = floorOf(n, {box(0, 0, 40, 20)});
    const std::string p = std::to_string(n);
    f.shops.push_back(imtest::shop("W" + p, "Wall " + p, box(18, 0, 22, 15)));
    f.shops.push_back(imtest::shop("N" + p, "North " + p, box(30, 12, 38, 18)));
    f.shops.push_back(imtest::shop("D" + p, "Door " + p, box(30, 2, 38, 8)));
    f.cons.push_back(facility("DOOR" + p, IMWayfinder::kDoor, 34, 8));
    f.cons.push_back(facility("LIFT" + p, IMWayfinder::kLift, 2, 2));
    f.cons.push_back(facility("ESC" + p, IMWayfinder::kEscalator, 2, 18));
    f.pubs.push_back(facility("DESK" + p, 604, 10, 10));
    f.pubs.push_back(facility("TILL" + p, 605, 34, 15));  // inside shop N
    b.floors.push_back(f);
  }
  imbwriter::FloorRecord third = floorOf(3, {box(0, 0, 40, 20)});
  third.pubs.push_back(facility("DESK3", 604, 10, 10));
  b.floors.push_back(third);
  imbwriter::FloorRecord fourth = floorOf(4, {box(0, 0, 10, 10), box(20, 0, 30, 10)});
  b.floors.push_back(fourth);
  return b;
}

std::unique_ptr<IMWayfinder> plannerFor(const imbwriter::BuildingRecord& record) {
  imbwriter::Bytes payload;
  std::string error;
  EXPECT_TRUE(imbwriter::encodePayload(record, imbwriter::defaultScrambleKey(), &payload, &error))
      << error;
  indoor_parser::Building* b = indoor_parser::parse_data(payload.data(), payload.size());
  EXPECT_NE(b, nullptr);
  std::unique_ptr<IMWayfinder> planner(new IMWayfinder);
  EXPECT_EQ(planner->build(b, &error), 0) << error;
  indoor_parser::release_building_data(b);
  return planner;
}

// A blob the build writes (build/data/NAME), or a building description of
// tests/fixtures/buildings packed here (NAME ending in .json).
std::unique_ptr<IMWayfinder> plannerFromFile(const std::string& name) {
  std::vector<unsigned char> blob;
  if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) {
    std::ifstream in(imtest::sourcePath("tests/fixtures/buildings/" + name), std::ios::binary);
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    imbjson::Diagnostics diagnostics;
    EXPECT_TRUE(imbjson::packBuildingJson(json, imbjson::BlobForm::kResponse,
                                          imbwriter::defaultScrambleKey(), blob, diagnostics))
        << name;
  } else {
    std::ifstream in(imtest::buildDataPath(name), std::ios::binary);
    blob.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_GT(blob.size(), 5u) << "the build writes build/data/" << name;
  if (blob.size() <= 5) return nullptr;
  // The build writes service responses: a status byte, then the payload.
  indoor_parser::Building* b = indoor_parser::parse_data(blob.data() + 1, blob.size() - 1);
  EXPECT_NE(b, nullptr);
  std::unique_ptr<IMWayfinder> planner(new IMWayfinder);
  std::string error;
  EXPECT_EQ(planner->build(b, &error), 0) << error;
  indoor_parser::release_building_data(b);
  return planner;
}

std::string point(const IMWayfinder& w, double x, double y, int floor) {
  double lon = 0, lat = 0;
  w.toLonLat(IMWayPoint{x, y}, lon, lat);
  char text[96];
  std::snprintf(text, sizeof text, "%.9f,%.9f,%d", lon, lat, floor);
  return text;
}

// --- Independent geometry of the checks -----------------------------------------

bool insideRing(const std::vector<IMWayPoint>& ring, IMWayPoint p) {
  bool in = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    if ((ring[i].y > p.y) != (ring[j].y > p.y) &&
        p.x < (ring[j].x - ring[i].x) * (p.y - ring[i].y) / (ring[j].y - ring[i].y) + ring[i].x) {
      in = !in;
    }
  }
  return in;
}

double toRing(const std::vector<IMWayPoint>& ring, IMWayPoint p) {
  double best = 1e300;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const IMWayPoint a = ring[j], b = ring[i];
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    t = std::max(0.0, std::min(1.0, t));
    best = std::min(best, std::hypot(a.x + dx * t - p.x, a.y + dy * t - p.y));
  }
  return best;
}

// The shop that holds p inside, or -1.
int shopHolding(const IMData::IMWalkableFloor& floor, IMWayPoint p) {
  for (size_t s = 0; s < floor.shopCount(); ++s) {
    const std::vector<IMWayPoint>& shop = floor.shopRing(static_cast<int>(s));
    if (insideRing(shop, p) && toRing(shop, p) > 1e-3) return static_cast<int>(s);
  }
  return -1;
}

// Every 5 cm of every segment lies in a region (or on its edge) and not
// inside any shop by more than a millimetre, except the shop a leg starts or
// ends inside (a facility in a shop, a lift shaft or stairwell drawn as a
// unit, is reached through the shop).
void expectWalkable(const IMWayfinder& w, const IMRouteResult& r) {
  for (size_t l = 0; l < r.legs.size(); ++l) {
    const IMData::IMRouteLeg& leg = r.legs[l];
    const IMData::IMWalkableFloor& floor = w.walkable(w.floorIndex(leg.floor));
    const int startShop = shopHolding(floor, leg.points.front());
    const int endShop = shopHolding(floor, leg.points.back());
    for (size_t i = 1; i < leg.points.size(); ++i) {
      const IMWayPoint a = leg.points[i - 1], b = leg.points[i];
      const int steps = std::max(1, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y) / 0.05));
      for (int k = 0; k <= steps; ++k) {
        const IMWayPoint p{a.x + (b.x - a.x) * k / steps, a.y + (b.y - a.y) * k / steps};
        bool inRegion = false;
        for (const std::vector<IMWayPoint>& region : floor.regions()) {
          inRegion = inRegion || insideRing(region, p) || toRing(region, p) < 1e-3;
        }
        ASSERT_TRUE(inRegion) << "floor " << leg.floor << " point " << p.x << "," << p.y;
        for (size_t s = 0; s < floor.shopCount(); ++s) {
          if (static_cast<int>(s) == startShop || static_cast<int>(s) == endShop) continue;
          const std::vector<IMWayPoint>& shop = floor.shopRing(static_cast<int>(s));
          ASSERT_FALSE(insideRing(shop, p) && toRing(shop, p) > 1e-3)
              << "floor " << leg.floor << " point " << p.x << "," << p.y << " in shop " << s;
        }
      }
    }
  }
}

// Legs end and begin at facilities of the category taken, on both floors.
void expectFloorChangesAtConnectors(const IMWayfinder& w, const IMRouteResult& r) {
  for (size_t i = 0; i + 1 < r.legs.size(); ++i) {
    const IMData::IMRouteLeg& leg = r.legs[i];
    const IMData::IMRouteLeg& next = r.legs[i + 1];
    EXPECT_NE(leg.floor, next.floor);
    EXPECT_EQ(leg.nextFloor, next.floor);
    auto near = [&](int floor, IMWayPoint p) {
      for (const IMWayfinder::Facility& f : w.facilities()) {
        if (w.floorNumber(f.floor) == floor && f.category == leg.viaCategory &&
            std::hypot(f.at.x - p.x, f.at.y - p.y) < 1e-3) {
          return true;
        }
      }
      return false;
    };
    EXPECT_TRUE(leg.viaCategory == IMWayfinder::kLift ||
                leg.viaCategory == IMWayfinder::kEscalator ||
                leg.viaCategory == IMWayfinder::kStairs);
    EXPECT_TRUE(near(leg.floor, leg.points.back())) << "leg " << i << " ends off a connector";
    EXPECT_TRUE(near(next.floor, next.points.front())) << "leg " << i + 1 << " starts off one";
  }
}

void expectRouteJson(const IMRouteResult& r) {
  std::unique_ptr<IndoorMap::IMFeature> tree(
      IndoorMap::IMRoutePlanning::parseRoutePlanning(nullptr, r.json.c_str()));
  ASSERT_NE(tree, nullptr) << r.json;
  const IndoorMap::IMFeature& path = tree->mFeatures[IndoorMap::IMRoutePlanning::kPathChild];
  ASSERT_EQ(path.mFeaturesCount, static_cast<int>(r.legs.size()));
  for (int i = 0; i < path.mFeaturesCount; ++i) {
    EXPECT_EQ(path.mFeatures[i].mFloor, r.legs[i].floor);
    EXPECT_EQ(path.mFeatures[i].mGeometry.mPointsCount, static_cast<int>(r.legs[i].points.size()));
  }
}

// --- Routes of a table of cases ---------------------------------------------------

struct RouteCase {
  const char* name;
  const char* building;  // "hall", "sample.imb" or "imdf-sample.imb"
  const char* from;      // identifiers, or x,y,floor in metres for the hall
  const char* to;
  bool stepFree;
  int expectedLegs;         // 0: any
  const char* endsAt = "";  // a door facility the route must end at
};

std::string place(const IMWayfinder& w, const char* text) {
  double x = 0, y = 0;
  int floor = 0;
  if (std::sscanf(text, "@%lf,%lf,%d", &x, &y, &floor) == 3) return point(w, x, y, floor);
  return text;
}

class Routes : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routes, StayWalkableAndChangeFloorsAtConnectors) {
  const RouteCase& c = GetParam();
  std::unique_ptr<IMWayfinder> w =
      std::string(c.building) == "hall" ? plannerFor(hallBuilding()) : plannerFromFile(c.building);
  ASSERT_TRUE(w && w->built());
  IMRouteOptions options;
  options.stepFree = c.stepFree;
  const IMRouteResult r = w->plan(place(*w, c.from), place(*w, c.to), options);
  ASSERT_EQ(r.status, IMWayfinder::kOk) << r.message;
  if (c.expectedLegs > 0) {
    EXPECT_EQ(static_cast<int>(r.legs.size()), c.expectedLegs);
  }
  expectWalkable(*w, r);
  expectFloorChangesAtConnectors(*w, r);
  // A route from or to a facility starts or ends at it, also inside a shop.
  for (const IMWayfinder::Facility& f : w->facilities()) {
    if (f.id == c.from) {
      EXPECT_LT(std::hypot(r.legs.front().points.front().x - f.at.x,
                           r.legs.front().points.front().y - f.at.y),
                1e-3);
    }
    if (f.id == c.to || (*c.endsAt && f.id == c.endsAt)) {
      EXPECT_LT(std::hypot(r.legs.back().points.back().x - f.at.x,
                           r.legs.back().points.back().y - f.at.y),
                1e-3);
    }
  }
  expectRouteJson(r);
  for (const IMData::IMRouteLeg& leg : r.legs) {
    if (c.stepFree && !leg.viaId.empty()) {
      EXPECT_EQ(leg.viaCategory, IMWayfinder::kLift);
    }
  }
  EXPECT_GT(r.seconds, r.length / IMWayfinder::kWalkSpeed - 1e-6);
}

const RouteCase kRouteCases[] = {
    {"AroundTheWall", "hall", "@5,5,1", "@35,10,1", false, 1},
    {"IntoAShopWithoutDoors", "hall", "@5,5,1", "N1", false, 1},
    {"ThroughAShopsDoor", "hall", "@5,15,1", "D1", false, 1, "DOOR1"},
    {"UpTheEscalator", "hall", "@3,17,1", "@5,15,2", false, 2},
    {"StepFreeTakesTheLift", "hall", "@3,17,1", "@5,15,2", true, 2},
    {"FromAFacility", "hall", "DESK1", "D2", false, 2},
    {"ToAFacilityInsideAShop", "hall", "@5,5,1", "TILL1", false, 1},
    {"FromAFacilityInsideAShopUpstairs", "hall", "TILL2", "@5,5,1", true, 2},
    {"SampleEntranceToShopUpstairs", "sample.imb", "CBM-P0025", "CBM-S0075", false, 2},
    {"SampleStepFreeToTheBasement", "sample.imb", "CBM-S0075", "CBM-S0001", true, 0},
    {"SampleToTheCinema", "sample.imb", "CBM-P0026", "CBM-S0089", false, 0},
    {"SampleAcrossOneFloor", "sample.imb", "CBM-S0026", "CBM-S0043", false, 1},
    {"VenueCoffeeToCinema", "imdf-sample.imb", "S-eb6f9bcbe5e7c2e5", "S-128689f2cdf4ce7c", false,
     2},
    {"VenueShopThroughItsOpening", "imdf-sample.imb", "S-8857a486c4d722e7", "S-eb6f9bcbe5e7c2e5",
     false, 1, "O-b537d7275bffd581"},
    {"VenueBasementStepFree", "imdf-sample.imb", "S-a8de283c2b8f6d3b", "S-b4cea4ca3ca2c9a1", true,
     2},
    // Lift shafts, stairwells and escalators drawn as units on every level
    // they serve, without facility points, link those floors.
    {"CampusUpByLiftOrStairUnits", "campus-halls.json", "B-101", "B-401", false, 0},
    {"CampusStepFreeByTheLiftShaft", "campus-halls.json", "B-101", "B-401", true, 2},
    {"CampusEscalatorUnitOneFloorUp", "campus-halls.json", "B-101", "B-201", false, 2},
    {"CampusStairwellOneFloorDown", "campus-halls.json", "B-302", "B-202", false, 2},
};

INSTANTIATE_TEST_SUITE_P(IMWayfinder, Routes, ::testing::ValuesIn(kRouteCases),
                         [](const ::testing::TestParamInfo<RouteCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(IMWayfinder, StepFreeRefusesAnEscalatorOnlyLink) {
  imbwriter::BuildingRecord b = hallBuilding();
  b.floors[0].cons.erase(b.floors[0].cons.begin() + 1);  // floor 1 loses its lift
  std::unique_ptr<IMWayfinder> w = plannerFor(b);
  IMRouteOptions stepFree;
  stepFree.stepFree = true;
  EXPECT_EQ(w->plan(point(*w, 5, 5, 1), point(*w, 5, 5, 2), IMRouteOptions()).status,
            IMWayfinder::kOk);
  const IMRouteResult r = w->plan(point(*w, 5, 5, 1), point(*w, 5, 5, 2), stepFree);
  EXPECT_EQ(r.status, IMWayfinder::kNoFloorLink);
  EXPECT_NE(r.message.find("no lift links floor 1 with floor 2"), std::string::npos) << r.message;
}

// Units of the campus's second hall: the lift shaft serves floors 1 to 4,
// the stairwell each pair of neighbouring floors, the escalator only floors
// 1 and 2, each drawn a little differently on each level.
TEST(IMWayfinder, ConnectorUnitsLinkTheFloorsTheyOverlapOn) {
  std::unique_ptr<IMWayfinder> w = plannerFromFile("campus-halls.json");
  ASSERT_TRUE(w && w->built());
  IMRouteOptions stepFree;
  stepFree.stepFree = true;
  IMRouteResult r = w->plan("B-101", "B-401", stepFree);
  ASSERT_EQ(r.status, IMWayfinder::kOk) << r.message;
  ASSERT_EQ(r.legs.size(), 2u);
  EXPECT_EQ(r.legs[0].viaId, "B-LIFT-1");
  EXPECT_EQ(r.legs[0].viaCategory, IMWayfinder::kLift);
  IMRouteOptions escalatorOnly;
  escalatorOnly.avoidCategories = {IMWayfinder::kLift, IMWayfinder::kStairs};
  r = w->plan("B-101", "B-201", escalatorOnly);
  ASSERT_EQ(r.status, IMWayfinder::kOk) << r.message;
  EXPECT_EQ(r.legs[0].viaId, "B-ESC-1");
  EXPECT_EQ(w->plan("B-101", "B-301", escalatorOnly).status, IMWayfinder::kNoFloorLink);
  IMRouteOptions stairsOnly;
  stairsOnly.avoidCategories = {IMWayfinder::kLift, IMWayfinder::kEscalator};
  r = w->plan("B-101", "B-401", stairsOnly);
  ASSERT_EQ(r.status, IMWayfinder::kOk) << r.message;
  EXPECT_EQ(r.legs.size(), 4u);
}

// The clinic of tests/fixtures/buildings/nested-rooms.json: offices behind
// a department's reception (the archive two rooms deep), wards and a
// nurses' station drawn inside a suite (the station in the way from ward 1
// to the suite's door), a pharmacy on the corridor; every door inside is an
// unnamed door (category 704, type code DOOR), as imdf2imb writes interior
// openings.
const char* const kClinicRooms[] = {"D-REC", "D-OF1", "D-OF2", "D-ARC", "S-SUI",
                                    "S-W1",  "S-W2",  "S-NUR", "P-PHA", "E-MAIN"};

// The shops a door at p opens into: those whose outline is within the
// planner's door distance, and those that hold it.
std::vector<int> roomsAtDoor(const IMData::IMWalkableFloor& floor, IMWayPoint p) {
  std::vector<int> rooms;
  for (size_t s = 0; s < floor.shopCount(); ++s) {
    const std::vector<IMWayPoint>& ring = floor.shopRing(static_cast<int>(s));
    if (toRing(ring, p) <= IMWayfinder::kDoorMatch || insideRing(ring, p)) {
      rooms.push_back(static_cast<int>(s));
    }
  }
  return rooms;
}

// Every 5 cm of the route lies in a region and enters no shop but the two
// ends' and those the route passes a door of: a room is crossed only from
// one of its doors to another.
void expectOnlyRoomsWithDoorsCrossed(const IMWayfinder& w, const IMRouteResult& r) {
  for (const IMData::IMRouteLeg& leg : r.legs) {
    const IMData::IMWalkableFloor& floor = w.walkable(w.floorIndex(leg.floor));
    std::vector<int> allowed = {shopHolding(floor, leg.points.front()),
                                shopHolding(floor, leg.points.back())};
    for (const IMWayPoint& v : leg.points) {
      for (const IMWayfinder::Facility& f : w.facilities()) {
        if (f.category != IMWayfinder::kDoor) continue;
        if (std::hypot(f.at.x - v.x, f.at.y - v.y) > 1e-6) continue;
        for (int room : roomsAtDoor(floor, v)) allowed.push_back(room);
      }
    }
    for (size_t i = 1; i < leg.points.size(); ++i) {
      const IMWayPoint a = leg.points[i - 1], b = leg.points[i];
      const int steps = std::max(1, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y) / 0.05));
      for (int k = 0; k <= steps; ++k) {
        const IMWayPoint p{a.x + (b.x - a.x) * k / steps, a.y + (b.y - a.y) * k / steps};
        bool inRegion = false;
        for (const std::vector<IMWayPoint>& region : floor.regions()) {
          inRegion = inRegion || insideRing(region, p) || toRing(region, p) < 1e-3;
        }
        ASSERT_TRUE(inRegion) << p.x << "," << p.y;
        for (size_t s = 0; s < floor.shopCount(); ++s) {
          const std::vector<IMWayPoint>& shop = floor.shopRing(static_cast<int>(s));
          if (std::find(allowed.begin(), allowed.end(), static_cast<int>(s)) != allowed.end()) {
            continue;
          }
          ASSERT_FALSE(insideRing(shop, p) && toRing(shop, p) > 1e-3)
              << p.x << "," << p.y << " in shop " << s;
        }
      }
    }
  }
}

TEST(IMWayfinder, EveryRoomOfTheClinicIsRoutableToEveryOther) {
  std::unique_ptr<IMWayfinder> w = plannerFromFile("nested-rooms.json");
  ASSERT_TRUE(w && w->built());
  for (const char* from : kClinicRooms) {
    for (const char* to : kClinicRooms) {
      if (std::string(from) == to) continue;
      SCOPED_TRACE(std::string(from) + " to " + to);
      const IMRouteResult r = w->plan(from, to, IMRouteOptions());
      ASSERT_EQ(r.status, IMWayfinder::kOk) << r.message;
      expectOnlyRoomsWithDoorsCrossed(*w, r);
      expectRouteJson(r);
    }
  }
}

// The identifiers of every named shop and facility of the sample building,
// read from the description the build packs, so a place the planner drops
// on reading still counts.
std::vector<std::string> samplePlaces() {
  std::ifstream in(imtest::sourcePath("data/sample/building.json"), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> ids;
  cJSON* doc = cJSON_Parse(text.c_str());
  const cJSON* floors = cJSON_GetObjectItemCaseSensitive(doc, "floors");
  const cJSON* floor = nullptr;
  cJSON_ArrayForEach(floor, floors) {
    for (const char* list : {"shops", "pubs", "cons"}) {
      const cJSON* item = nullptr;
      cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(floor, list)) {
        const cJSON* id = cJSON_GetObjectItemCaseSensitive(item, "sourceId");
        const cJSON* name = cJSON_GetObjectItemCaseSensitive(item, "name");
        if (cJSON_IsString(id) && cJSON_IsString(name) && *name->valuestring) {
          ids.push_back(id->valuestring);
        }
      }
    }
  }
  cJSON_Delete(doc);
  return ids;
}

// Our own sample must show what the planner can do: every named place
// reaches every other one (all its floors are joined by lifts). The
// department store once had only the East Entrance as a door, facing a
// strip between its curved wall and the outside wall that leads nowhere.
TEST(IMWayfinder, EveryPlaceOfTheSampleIsRoutableToEveryOther) {
  std::unique_ptr<IMWayfinder> w = plannerFromFile("sample.imb");
  ASSERT_TRUE(w && w->built());
  const std::vector<std::string> places = samplePlaces();
  ASSERT_GT(places.size(), 100u) << "the sample has its shops and facilities";
  std::vector<std::string> failures;
  for (const std::string& from : places) {
    for (const std::string& to : places) {
      if (from == to) continue;
      const IMRouteResult r = w->plan(from, to, IMRouteOptions());
      if (r.status != IMWayfinder::kOk) failures.push_back(r.message);
    }
  }
  std::string shown;
  for (size_t i = 0; i < failures.size() && i < 10; ++i) shown += "\n  " + failures[i];
  EXPECT_TRUE(failures.empty()) << failures.size() << " pairs without a route, such as:" << shown;
}

// Rooms of one department or suite are joined inside it, not by going out
// to the corridor and back in.
TEST(IMWayfinder, RoomsOfOneSuiteAreJoinedInsideIt) {
  std::unique_ptr<IMWayfinder> w = plannerFromFile("nested-rooms.json");
  ASSERT_TRUE(w && w->built());
  const struct {
    const char* from;
    const char* to;
    double metres;                      // door to door through the rooms between
  } cases[] = {{"S-W1", "S-W2", 16},    // along the suite between the wards' doors
               {"D-ARC", "D-OF1", 14},  // down the office, along the reception to the nearer door
               {"D-ARC", "D-REC", 5}};  // the archive's door to the office's door
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    const IMRouteResult r = w->plan(c.from, c.to, IMRouteOptions());
    ASSERT_EQ(r.status, IMWayfinder::kOk) << r.message;
    EXPECT_NEAR(r.length, c.metres, 0.2);
  }
  // Of the head office's two doors into the reception, the route takes the
  // one nearer the reception's door, though the other one comes first.
  IMRouteResult office = w->plan("D-OF1", "E-MAIN", IMRouteOptions());
  ASSERT_EQ(office.status, IMWayfinder::kOk) << office.message;
  const IMWayPoint first = office.legs.front().points.front();
  EXPECT_NEAR(first.x, 13, 0.2);
  EXPECT_NEAR(first.y, 21, 0.2);
  // A point in a ward is left through the ward's door and the suite.
  IMRouteResult r = w->plan(point(*w, 47, 26, 1), "P-PHA", IMRouteOptions());
  ASSERT_EQ(r.status, IMWayfinder::kOk) << r.message;
  expectOnlyRoomsWithDoorsCrossed(*w, r);
}

// A connector found on floors 1 and 3 at one place but missing on floor 2:
// escalators and stairs join neighbouring floors only, so they link
// nothing; a lift joins any floors it is found on.
struct SkippedFloorCase {
  const char* name;
  int category;
  int status;
};

const SkippedFloorCase kSkippedFloorCases[] = {
    {"Escalator", IMWayfinder::kEscalator, IMWayfinder::kNoFloorLink},
    {"Stairs", IMWayfinder::kStairs, IMWayfinder::kNoFloorLink},
    {"Lift", IMWayfinder::kLift, IMWayfinder::kOk},
};

class SkippedFloor : public ::testing::TestWithParam<SkippedFloorCase> {};

TEST_P(SkippedFloor, ConnectorsOnFloorsOneAndThreeOnly) {
  const SkippedFloorCase& c = GetParam();
  imbwriter::BuildingRecord b;
  b.buildingId = "SKIP";
  b.sourceId = "SKIP";
  b.defaultFloor = 1;
  b.outline = box(0, 0, 40, 20);
  for (int n = 1; n <= 3; ++n) {
    imbwriter::FloorRecord f = floorOf(n, {box(0, 0, 40, 20)});
    if (n != 2) f.cons.push_back(facility("X" + std::to_string(n), c.category, 2, 18));
    b.floors.push_back(f);
  }
  std::unique_ptr<IMWayfinder> w = plannerFor(b);
  const IMRouteResult r = w->plan(point(*w, 30, 5, 1), point(*w, 30, 5, 3), IMRouteOptions());
  EXPECT_EQ(r.status, c.status) << r.message;
  if (c.status == IMWayfinder::kNoFloorLink) {
    EXPECT_NE(r.message.find("links floor 1 with floor 3"), std::string::npos) << r.message;
  } else {
    ASSERT_EQ(r.legs.size(), 2u);
    EXPECT_EQ(r.legs[0].viaId, "X1");
    EXPECT_EQ(r.legs[0].nextFloor, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(IMWayfinder, SkippedFloor, ::testing::ValuesIn(kSkippedFloorCases),
                         [](const ::testing::TestParamInfo<SkippedFloorCase>& info) {
                           return std::string(info.param.name);
                         });

// A shop without doors is entered at points of its outline: the middles of
// equal pieces of each side, 2 m long or longer on a large shop so that it
// gets about 64 of them. Every outline point a route can start at is found
// by routes to targets all around the shop.
struct EntryCase {
  const char* name;
  double width, height;      // metres
  size_t entries;            // the pieces of its four sides
  double nearest, farthest;  // metres between neighbouring entries of a side
};

const EntryCase kEntryCases[] = {
    // 9.5 m sides in 5 pieces of 1.9 m, 5.5 m sides in 3 of 1.83 m (the
    // fixture's grid moves them by a few centimetres).
    {"SmallShopEveryTwoMetres", 9.5, 5.5, 16, 1.75, 2.0},
    // Perimeter 400 m: pieces of at least 6.25 m, 20 on the long sides
    // (6.0 m) and 13 on the short ones (6.15 m).
    {"LargeShopAboutSixtyFour", 120, 80, 66, 5.9, 6.3},
};

class DoorlessEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(DoorlessEntries, SpacedAlongEverySide) {
  const EntryCase& c = GetParam();
  const double x0 = 20, y0 = 20, x1 = x0 + c.width, y1 = y0 + c.height;
  imbwriter::BuildingRecord b;
  b.buildingId = "ENTRIES";
  b.sourceId = "ENTRIES";
  b.defaultFloor = 1;
  b.outline = box(0, 0, x1 + 20, y1 + 20);
  imbwriter::FloorRecord f = floorOf(1, {b.outline});
  f.shops.push_back(imtest::shop("SHOP", "Shop", box(x0, y0, x1, y1)));
  b.floors.push_back(f);
  std::unique_ptr<IMWayfinder> w = plannerFor(b);

  // Targets 3 m outside the outline, every half metre along it.
  std::vector<IMWayPoint> targets;
  for (double x = x0; x <= x1; x += 0.5) {
    targets.push_back({x, y0 - 3});
    targets.push_back({x, y1 + 3});
  }
  for (double y = y0; y <= y1; y += 0.5) {
    targets.push_back({x0 - 3, y});
    targets.push_back({x1 + 3, y});
  }
  std::vector<IMWayPoint> starts;
  for (const IMWayPoint& t : targets) {
    const IMRouteResult r = w->plan("SHOP", point(*w, t.x, t.y, 1), IMRouteOptions());
    ASSERT_EQ(r.status, IMWayfinder::kOk) << r.message;
    const IMWayPoint s = r.legs.front().points.front();
    bool known = false;
    for (const IMWayPoint& k : starts) known = known || std::hypot(k.x - s.x, k.y - s.y) < 0.05;
    if (!known) starts.push_back(s);
  }
  EXPECT_EQ(starts.size(), c.entries);
  // Each start lies on the outline, and its nearest fellow on the same side
  // is one piece away.
  const double tolerance = 0.25;  // the fixture's grid is 0.11 m
  for (const IMWayPoint& s : starts) {
    const bool onX = std::fabs(s.x - x0) < tolerance || std::fabs(s.x - x1) < tolerance;
    const bool onY = std::fabs(s.y - y0) < tolerance || std::fabs(s.y - y1) < tolerance;
    EXPECT_TRUE(onX || onY) << s.x << "," << s.y;
    double nearest = 1e9;
    for (const IMWayPoint& o : starts) {
      const bool sameSide =
          (onY && std::fabs(o.y - s.y) < tolerance) || (onX && std::fabs(o.x - s.x) < tolerance);
      const double d = std::hypot(o.x - s.x, o.y - s.y);
      if (sameSide && d > 0.05) nearest = std::min(nearest, d);
    }
    EXPECT_GT(nearest, c.nearest) << s.x << "," << s.y;
    EXPECT_LT(nearest, c.farthest) << s.x << "," << s.y;
  }
}

INSTANTIATE_TEST_SUITE_P(IMWayfinder, DoorlessEntries, ::testing::ValuesIn(kEntryCases),
                         [](const ::testing::TestParamInfo<EntryCase>& info) {
                           return std::string(info.param.name);
                         });

// A shop without doors between two neighbours and the floor's wall: only
// its front faces the corridor. A front shorter than two clearances
// (0.6 m) is no way in, however free the space before it; a wider one is.
struct NarrowFrontCase {
  const char* name;
  double front;  // metres
  int status;
};

const NarrowFrontCase kNarrowFrontCases[] = {
    {"ThirtyCentimetres", 0.33, IMWayfinder::kNoEntry},
    {"FortyFiveCentimetres", 0.45, IMWayfinder::kNoEntry},
    {"FiftyFiveCentimetres", 0.55, IMWayfinder::kNoEntry},
    {"SeventyCentimetres", 0.70, IMWayfinder::kOk},
};

class NarrowFront : public ::testing::TestWithParam<NarrowFrontCase> {};

TEST_P(NarrowFront, OnlyAFrontOfTwoClearancesLetsOneIn) {
  const NarrowFrontCase& c = GetParam();
  imbwriter::BuildingRecord b;
  b.buildingId = "NARROW";
  b.sourceId = "NARROW";
  b.defaultFloor = 1;
  b.outline = box(0, 0, 20, 10);
  imbwriter::FloorRecord f = floorOf(1, {b.outline});
  const double left = 5, right = left + c.front;
  f.shops.push_back(imtest::shop("L", "Left", box(0, 0, left, 4)));
  f.shops.push_back(imtest::shop("X", "Narrow", box(left, 0, right, 4)));
  f.shops.push_back(imtest::shop("R", "Right", box(right, 0, 12, 4)));
  b.floors.push_back(f);
  std::unique_ptr<IMWayfinder> w = plannerFor(b);
  const IMRouteResult r = w->plan("X", point(*w, 10, 8, 1), IMRouteOptions());
  EXPECT_EQ(r.status, c.status) << r.message;
  if (c.status == IMWayfinder::kNoEntry) {
    EXPECT_NE(r.message.find("shop 'X' has no door or side that faces walkable space"),
              std::string::npos)
        << r.message;
  } else {
    // In through the front: the route starts at its middle.
    const IMWayPoint s = r.legs.front().points.front();
    EXPECT_NEAR(s.x, (left + right) / 2, 0.15);
    EXPECT_NEAR(s.y, 4, 0.15);
  }
}

INSTANTIATE_TEST_SUITE_P(IMWayfinder, NarrowFront, ::testing::ValuesIn(kNarrowFrontCases),
                         [](const ::testing::TestParamInfo<NarrowFrontCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(IMWayfinder, AvoidedCategoriesAreNotTaken) {
  std::unique_ptr<IMWayfinder> w = plannerFor(hallBuilding());
  IMRouteOptions noEscalator;
  noEscalator.avoidCategories = {IMWayfinder::kEscalator};
  const IMRouteResult r = w->plan(point(*w, 3, 17, 1), point(*w, 3, 17, 2), noEscalator);
  ASSERT_EQ(r.status, IMWayfinder::kOk) << r.message;
  EXPECT_EQ(r.legs.front().viaCategory, IMWayfinder::kLift);
}

TEST(IMWayfinder, TimeCountsWalkingAndTheRide) {
  std::unique_ptr<IMWayfinder> w = plannerFor(hallBuilding());
  IMRouteOptions stepFree;
  stepFree.stepFree = true;
  const IMRouteResult r = w->plan(point(*w, 2, 4, 1), point(*w, 2, 4, 2), stepFree);
  ASSERT_EQ(r.status, IMWayfinder::kOk) << r.message;
  // 2 m to the lift and 2 m from it, up to the rounding of positions to
  // millionths of a degree.
  EXPECT_NEAR(r.length, 4.0, 0.02);
  EXPECT_NEAR(r.seconds,
              4.0 / IMWayfinder::kWalkSpeed + IMWayfinder::kLiftWait + IMWayfinder::kLiftPerFloor,
              0.02);
}

// --- Bad input ------------------------------------------------------------------------

struct BadCase {
  const char* name;
  const char* from;
  const char* to;
  int status;
  const char* says;
};

class BadPlaces : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadPlaces, GetAClearReasonAndNoRoute) {
  const BadCase& c = GetParam();
  std::unique_ptr<IMWayfinder> w = plannerFor(hallBuilding());
  const IMRouteResult r = w->plan(place(*w, c.from), place(*w, c.to), IMRouteOptions());
  EXPECT_EQ(r.status, c.status) << r.message;
  EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
  EXPECT_TRUE(r.legs.empty());
  // The failure is still route JSON, one that the route natives refuse.
  EXPECT_EQ(IndoorMap::IMRoutePlanning::parseRoutePlanning(nullptr, r.json.c_str()), nullptr);
  EXPECT_NE(r.json.find("\"status\":\"" + std::to_string(c.status) + "\""), std::string::npos);
}

const BadCase kBadCases[] = {
    {"UnknownIdentifier", "NOPE", "N1", IMWayfinder::kUnknownPlace, "identifier 'NOPE'"},
    {"UnknownDestination", "N1", "", IMWayfinder::kUnknownPlace, "destination"},
    {"MissingFloor", "@5,5,9", "N1", IMWayfinder::kNoSuchFloor, "no floor 9"},
    {"PointOutside", "@-20,5,1", "N1", IMWayfinder::kOutside, "outside every region of floor 1"},
    {"NotAPoint", "1.5,x,1", "N1", IMWayfinder::kBadPlace, "not LON,LAT,FLOOR"},
    {"FloorWithoutConnectors", "@5,5,1", "@5,5,3", IMWayfinder::kNoFloorLink,
     "links floor 1 with floor 3"},
    {"RoomsThatDoNotTouch", "@5,5,4", "@25,5,4", IMWayfinder::kNoPath, "no walkable way"},
};

INSTANTIATE_TEST_SUITE_P(IMWayfinder, BadPlaces, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                           return std::string(info.param.name);
                         });

// A place comes back in the message cut to kEchoBytes, never through a
// character: a megabyte of text gives a short message, and a four-byte
// character at the cut is left out whole rather than halved.
struct EchoCase {
  const char* name;
  std::string from;
  std::string quoted;  // what the message must hold
};

const std::string kRocket = "\xF0\x9F\x9A\x80";  // U+1F680, four bytes
const std::string kEllipsis = "\xE2\x80\xA6";

const EchoCase kEchoCases[] = {
    {"ShortKeepsItsCharacters", "shop-" + kRocket, "'shop-" + kRocket + "'"},
    {"ExactlyTheLimitIsWhole", std::string(IMWayfinder::kEchoBytes, 'a'),
     "'" + std::string(IMWayfinder::kEchoBytes, 'a') + "'"},
    {"MegabyteIsCut", std::string(1 << 20, 'x'),
     "'" + std::string(IMWayfinder::kEchoBytes, 'x') + kEllipsis + "'"},
    {"CutNeverHalvesACharacter",
     std::string(IMWayfinder::kEchoBytes - 2, 'b') + kRocket + std::string(100, 'c'),
     "'" + std::string(IMWayfinder::kEchoBytes - 2, 'b') + kEllipsis + "'"},
    {"LongPointTextIsCut", std::string(200, '1') + ",x,1",
     "'" + std::string(IMWayfinder::kEchoBytes, '1') + kEllipsis + "'"},
};

class EchoedPlaces : public ::testing::TestWithParam<EchoCase> {};

TEST_P(EchoedPlaces, AreCutAndKeepCharactersWhole) {
  const EchoCase& c = GetParam();
  std::unique_ptr<IMWayfinder> w = plannerFor(hallBuilding());
  const IMRouteResult r = w->plan(c.from, "N1", IMRouteOptions());
  EXPECT_NE(r.status, IMWayfinder::kOk);
  EXPECT_NE(r.message.find(c.quoted), std::string::npos) << r.message.substr(0, 200);
  EXPECT_LT(r.message.size(), IMWayfinder::kEchoBytes + 100);
  EXPECT_LT(r.json.size(), IMWayfinder::kEchoBytes + 200);
}

INSTANTIATE_TEST_SUITE_P(IMWayfinder, EchoedPlaces, ::testing::ValuesIn(kEchoCases),
                         [](const ::testing::TestParamInfo<EchoCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(IMWayfinder, BuildingWithoutRegionsIsRefused) {
  imbwriter::BuildingRecord b = hallBuilding();
  b.floors = {floorOf(1, {})};
  imbwriter::Bytes payload;
  std::string error;
  ASSERT_TRUE(imbwriter::encodePayload(b, imbwriter::defaultScrambleKey(), &payload, &error));
  indoor_parser::Building* building = indoor_parser::parse_data(payload.data(), payload.size());
  IMWayfinder w;
  EXPECT_EQ(w.build(building, &error), -1);
  EXPECT_NE(error.find("no floor with a region"), std::string::npos) << error;
  EXPECT_EQ(w.plan("a", "b", IMRouteOptions()).status, IMWayfinder::kNotBuilt);
  EXPECT_EQ(w.build(nullptr, &error), -1);
  indoor_parser::release_building_data(building);
}

// --- Optimality against a fine grid ---------------------------------------------------

// Shortest path over the cells of a fine grid whose centres keep the
// clearance from every shop (a true disc around the walls), moving to any
// of the 16 nearest directions; the planner's grown corners keep at least
// the same clearance, so its route can be at most a little longer.
double gridLength(const IMWayfinder& w, int floorIndex, IMWayPoint a, IMWayPoint b, double h) {
  const IMData::IMWalkableFloor& floor = w.walkable(floorIndex);
  double left, bottom, right, top;
  floor.bounds(left, bottom, right, top);
  const int cols = static_cast<int>((right - left) / h) + 1;
  const int rows = static_cast<int>((top - bottom) / h) + 1;
  std::vector<char> free(static_cast<size_t>(cols) * rows, 0);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      const IMWayPoint p{left + (x + 0.5) * h, bottom + (y + 0.5) * h};
      bool ok = false;
      for (const std::vector<IMWayPoint>& r : floor.regions()) ok = ok || insideRing(r, p);
      for (size_t s = 0; ok && s < floor.shopCount(); ++s) {
        const std::vector<IMWayPoint>& shop = floor.shopRing(static_cast<int>(s));
        ok = !insideRing(shop, p) && toRing(shop, p) >= IMData::IMWalkableFloor::kClearance;
      }
      free[y * cols + x] = ok;
    }
  }
  auto cell = [&](IMWayPoint p) {
    return static_cast<int>((p.y - bottom) / h) * cols + static_cast<int>((p.x - left) / h);
  };
  const int moves[16][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},  {1, 1}, {1, -1}, {-1, 1}, {-1, -1},
                            {2, 1}, {2, -1}, {-2, 1}, {-2, -1}, {1, 2}, {1, -2}, {-1, 2}, {-1, -2}};
  std::vector<double> dist(free.size(), 1e300);
  typedef std::pair<double, int> Entry;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry> > open;
  const int start = cell(a), goal = cell(b);
  dist[start] = 0;
  open.push(Entry(0, start));
  while (!open.empty()) {
    const Entry e = open.top();
    open.pop();
    if (e.first > dist[e.second]) continue;
    if (e.second == goal) return e.first;
    const int x = e.second % cols, y = e.second / cols;
    for (const int* m : moves) {
      const int nx = x + m[0], ny = y + m[1];
      if (nx < 0 || ny < 0 || nx >= cols || ny >= rows || !free[ny * cols + nx]) continue;
      // A knight's move also needs the two cells it passes between.
      if ((std::abs(m[0]) == 2 || std::abs(m[1]) == 2) &&
          (!free[(y + m[1] / 2) * cols + x + m[0] / 2] ||
           !free[(y + (m[1] - m[1] / 2)) * cols + x + (m[0] - m[0] / 2)])) {
        continue;
      }
      if (std::abs(m[0]) == 1 && std::abs(m[1]) == 1 &&
          (!free[y * cols + nx] || !free[ny * cols + x])) {
        continue;
      }
      const double s = e.first + h * std::hypot(m[0], m[1]);
      if (s < dist[ny * cols + nx]) {
        dist[ny * cols + nx] = s;
        open.push(Entry(s, ny * cols + nx));
      }
    }
  }
  return -1;
}

struct OptimalCase {
  const char* name;
  double ax, ay, bx, by;
};

class Optimality : public ::testing::TestWithParam<OptimalCase> {};

TEST_P(Optimality, NoLongerThanTheGridNoShorterThanTheLine) {
  const OptimalCase& c = GetParam();
  std::unique_ptr<IMWayfinder> w = plannerFor(hallBuilding());
  const IMRouteResult r =
      w->plan(point(*w, c.ax, c.ay, 1), point(*w, c.bx, c.by, 1), IMRouteOptions());
  ASSERT_EQ(r.status, IMWayfinder::kOk) << r.message;
  const double h = 0.1;
  const double grid =
      gridLength(*w, w->floorIndex(1), IMWayPoint{c.ax, c.ay}, IMWayPoint{c.bx, c.by}, h);
  ASSERT_GT(grid, 0);
  // The grid's error: snapping both ends to cell centres, and 16 directions
  // overshooting a straight line by at most 2.7 %.
  const double snap = 2 * h * std::sqrt(2.0);
  const double line = std::hypot(c.bx - c.ax, c.by - c.ay);
  EXPECT_LE(r.length, grid + snap + 0.05) << "grid " << grid;
  EXPECT_GE(r.length * 1.027 + snap, grid) << "grid " << grid;
  EXPECT_GE(r.length, line - 1e-9);
}

const OptimalCase kOptimalCases[] = {
    {"StraightAcross", 2, 17, 28, 17},
    {"AroundTheWallsEnd", 5, 5, 28, 5},
    {"BetweenTheShops", 25, 3, 39, 10},
    {"DiagonalPastTwoCorners", 10, 2, 39, 19},
};

INSTANTIATE_TEST_SUITE_P(IMWayfinder, Optimality, ::testing::ValuesIn(kOptimalCases),
                         [](const ::testing::TestParamInfo<OptimalCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
