// What an archive marks is drawn and named sensibly: amenities of every
// category get a drawn point (a generic one at least), openings of a venue
// tagged "automobile" by default are entrances rather than car parks,
// merged levels of one building keep a name of their own, and an occupant
// that repeats its unit's category is no report noise. Venues built in
// memory, one level 40 m by 20 m.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "IMStyleMap.h"
#include "ImdfDataset.h"
#include "ImdfImporter.h"
#include "TestPaths.h"

namespace {

using Kind = imdf::ImportReport::Kind;

// A path that cannot be opened gives an empty string, not an error; the style test then relies on
// the result of loadStyle.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// [lon, lat] of a point x metres east and y metres north of the corner.
std::string at(double x, double y) {
  // Seven decimals keep about 1 cm (0.0000001 degree is 0.011 m), fine enough for walls given in
  // metres. A degree of longitude shrinks by cos 50°, to about 71,475 m, so x = 40 becomes roughly
  // 10.0005596.
  char text[64];
  std::snprintf(text, sizeof text, "[%.7f, %.7f]",
                10.0 + x / (111195.0 * std::cos(50.0 * M_PI / 180)), 50.0 + y / 111195.0);
  return text;
}

// The ring runs counterclockwise from the south-west corner and repeats that corner as its fifth
// position, since GeoJSON wants a closed ring.
std::string box(double x0, double y0, double x1, double y1) {
  return R"({"type": "Polygon", "coordinates": [[)" + at(x0, y0) + "," + at(x1, y0) + "," +
         at(x1, y1) + "," + at(x0, y1) + "," + at(x0, y0) + "]]}";
}

// The geometry and the properties are spliced in as raw JSON, so "null" becomes a JSON null. The
// id is quoted here but not escaped, so callers pass plain identifiers.
std::string feature(const std::string& id, const std::string& geometry,
                    const std::string& properties) {
  return R"({"id": ")" + id + R"(", "type": "Feature", "geometry": )" + geometry +
         R"(, "properties": )" + properties + "}";
}

// Collects features as text by type, then turns them into collections and imports them in run().
// Tests add everything first, call run() once, and read mBuilding and the report afterwards.
class MemoryVenue {
 public:
  // Both are there from the start because level() names building "B" in its building_ids.
  MemoryVenue() {
    add("venue", feature("V", "null", R"({"name": {"en": "Hall"}})"));
    add("building", feature("B", "null", R"({"name": {"en": "Main"}})"));
  }
  void add(const std::string& type, const std::string& text) { mFeatures[type].push_back(text); }
  // Each type becomes one FeatureCollection. The map hands them over alphabetically, so amenities
  // come before the units they name; the importer starts after the last one is in. A second call
  // would add the same collections to the same dataset again.
  bool run() {
    for (const auto& type : mFeatures) {
      std::string text = R"({"type": "FeatureCollection", "features": [)";
      for (size_t i = 0; i < type.second.size(); ++i) text += (i ? "," : "") + type.second[i];
      mDataset.addCollection(type.first, text + "]}", mReport);
    }
    return imdf::ImdfImporter(mDataset, mReport, {}).run(mBuilding);
  }
  // Kind and text must match in the same report line. Just the message is searched, not the file
  // or the feature id.
  bool mentions(Kind kind, const std::string& text) const {
    for (const imdf::ImportReport::Line& line : mReport.lines()) {
      if (line.kind == kind && line.message.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::map<std::string, std::vector<std::string>> mFeatures;
  imdf::ImdfDataset mDataset;
  imdf::ImportReport mReport;
  imbwriter::BuildingRecord mBuilding;
};

std::string level(const std::string& id, int ordinal, const std::string& name,
                  const std::string& geometry) {
  // The name and the id go into the JSON unescaped; the ordinal decides which levels share a floor
  // in the merging test below.
  return feature(id, geometry,
                 R"({"ordinal": )" + std::to_string(ordinal) + R"(, "name": {"en": ")" + name +
                     R"("}, "building_ids": ["B"]})");
}

TEST(ImdfMarks, EveryAmenityCategoryIsDrawnAsAPointWithAnIcon) {
  IndoorMap::IMStyleMap styles;
  // Style and type map come from the repository's own data, so the test checks the category
  // numbers against the styles that really draw them.
  ASSERT_EQ(styles.loadStyle(readText(imtest::sourcePath("data/imdf-venue/typemap.txt")).c_str(),
                             readText(imtest::sourcePath("data/imdf-venue/style.json")).c_str()),
            0);
  MemoryVenue v;
  v.add("level", level("L", 0, "Ground", box(0, 0, 40, 20)));
  v.add("unit", feature("U", box(0, 0, 40, 20), R"({"category": "walkway", "level_id": "L"})"));
  // The order matters: the checks below pair pubs[k] with categories[k], and look up "exhibit" at
  // index 0 and "reception" at index 2.
  const char* const categories[] = {"exhibit",           "phone",          "reception", "kiosk",
                                    "information.point", "vendingmachine", "atm"};
  int i = 0;
  for (const char* category : categories) {
    // The points stand 4 m apart along the middle of the unit, from x = 2 to x = 26 for the
    // seventh, all inside the 40 m outline. Each has a name, so that a missing text size points to
    // the style.
    v.add("amenity", feature(std::string("A") + std::to_string(i),
                             R"({"type": "Point", "coordinates": )" + at(2 + 4 * i, 10) + "}",
                             std::string(R"({"category": ")") + category +
                                 R"(", "unit_ids": ["U"], "name": {"en": "Point )" +
                                 std::to_string(i) + R"("}})"));
    ++i;
  }
  ASSERT_TRUE(v.run()) << v.mReport.format(false);
  const imbwriter::FloorRecord& floor = v.mBuilding.floors[0];
  // Equal counts show that no amenity was dropped, and keep categories[k] within its bounds in the
  // loop.
  ASSERT_EQ(floor.pubs.size(), std::size(categories));
  for (size_t k = 0; k < floor.pubs.size(); ++k) {
    const imbwriter::PubConRecord& pub = floor.pubs[k];
    // This has to stop the test, because std::stoi throws on an empty string.
    ASSERT_FALSE(pub.category.empty()) << categories[k] << " has no category";
    // At the view of a whole floor (level 12) and close up.
    for (float scale : {0.05f, 20.0f}) {
      const IndoorMap::IMStyle style = styles.getStyle(std::stoi(pub.category), scale);
      EXPECT_FALSE(style.mIconName.empty()) << categories[k] << " draws no icon";
      EXPECT_GT(style.mTextSize, 0.0f) << categories[k] << " shows no name";
    }
  }
  EXPECT_EQ(floor.pubs[2].category, "604") << "reception is a service desk";
  EXPECT_EQ(floor.pubs[0].category, "606") << "an exhibit is a point of interest";
  EXPECT_TRUE(v.mentions(Kind::kChanged, "drawn as a point of interest (606)"));
}

TEST(ImdfMarks, OpeningsTaggedAutomobileByDefaultAreEntrances) {
  MemoryVenue v;
  v.add("level", level("L0", 0, "Ground", box(0, 0, 40, 20)));
  v.add("level", level("L1", 1, "First", box(0, 0, 40, 20)));
  // Ten doors in the outside walls of both floors, all "automobile".
  for (int i = 0; i < 10; ++i) {
    // Doors are 1.5 m wide and start every 3.5 m, so the last one spans 33.5 to 35 m and still
    // lies on the 40 m wall. The first five go to the ground floor, the other five to the first.
    const double x = 2 + 3.5 * i;
    v.add("opening", feature("O" + std::to_string(i),
                             R"({"type": "LineString", "coordinates": [)" + at(x, 0) + "," +
                                 at(x + 1.5, 0) + "]}",
                             std::string(R"({"category": "automobile", "level_id": ")") +
                                 (i < 5 ? "L0" : "L1") + R"("})"));
  }
  ASSERT_TRUE(v.run()) << v.mReport.format(false);
  for (const imbwriter::FloorRecord& floor : v.mBuilding.floors) {
    // Five on each floor proves that the openings kept their own level while their category was
    // changed.
    ASSERT_EQ(floor.cons.size(), 5u);
    for (const imbwriter::PubConRecord& con : floor.cons) {
      EXPECT_EQ(con.category, "704") << "floor " << int(floor.number) << ": no car park upstairs";
      EXPECT_EQ(con.typeCode, "ENTRANCE");
      EXPECT_EQ(con.name, "Entrance");
    }
  }
  // The count of 10 covers both floors: the tag is judged over the whole venue, not level by
  // level.
  EXPECT_TRUE(v.mentions(Kind::kNote, "10 of 10 openings are tagged \"automobile\""));
  EXPECT_TRUE(v.mentions(Kind::kChanged, "drawn as plain entrances"));
}

TEST(ImdfMarks, AFewCarParkEntrancesStayCarParks) {
  MemoryVenue v;
  v.add("level", level("L0", 0, "Ground", box(0, 0, 40, 20)));
  // The counterpart of the test above: two of ten openings are "automobile", so the tag says
  // something and has to survive.
  for (int i = 0; i < 10; ++i) {
    const double x = 2 + 3.5 * i;
    v.add("opening",
          feature(
              "O" + std::to_string(i),
              R"({"type": "LineString", "coordinates": [)" + at(x, 0) + "," + at(x + 1.5, 0) + "]}",
              std::string(R"({"category": ")") + (i < 2 ? "automobile" : "pedestrian") +
                  R"(", "level_id": "L0"})"));
  }
  ASSERT_TRUE(v.run()) << v.mReport.format(false);
  // Index 0 is the first "automobile" door and index 2 the first "pedestrian" one, which relies on
  // the openings keeping their order.
  EXPECT_EQ(v.mBuilding.floors[0].cons[0].category, "705");
  EXPECT_EQ(v.mBuilding.floors[0].cons[2].category, "704");
}

TEST(ImdfMarks, MergedLevelsOfOneBuildingKeepANameOfTheirOwn) {
  // The floor takes the words both names begin with, without the space left at the end. A shared
  // ending does not count: "Level 2 North wing" and "Level 2 South wing" give "Level 2", not
  // "Level 2 wing".
  struct Case {
    const char* west;
    const char* east;
    const char* floorName;
  };
  const Case cases[] = {
      {"Ground floor West", "Ground floor East", "Ground floor"},
      {"Level 2 North wing", "Level 2 South wing", "Level 2"},
      {"Atrium", "Hall", "Atrium"},  // nothing shared: the first level's name
  };
  for (const Case& c : cases) {
    MemoryVenue v;
    // Both levels have ordinal 0 and touch along x = 20, which makes them two halves of one floor.
    // West is added first, so "Atrium" is the name to expect when nothing is shared.
    v.add("level", level("W", 0, c.west, box(0, 0, 20, 20)));
    v.add("level", level("E", 0, c.east, box(20, 0, 40, 20)));
    ASSERT_TRUE(v.run()) << v.mReport.format(false);
    ASSERT_EQ(v.mBuilding.floors.size(), 1u);
    EXPECT_EQ(v.mBuilding.floors[0].name, c.floorName) << c.west << " + " << c.east;
    EXPECT_TRUE(v.mentions(Kind::kChanged, "merges levels of one building"));
  }
}

TEST(ImdfMarks, AnOccupantRepeatingItsUnitsCategoryIsNoReportNoise) {
  MemoryVenue v;
  v.add("level", level("L", 0, "Ground", box(0, 0, 40, 20)));
  v.add("unit", feature("U1", box(1, 1, 10, 10), R"({"category": "office", "level_id": "L"})"));
  v.add("unit", feature("U2", box(11, 1, 20, 10), R"({"category": "office", "level_id": "L"})"));
  // An occupant has no geometry here; it reaches its unit through an anchor. Each anchor lies
  // inside the unit it names, (5, 5) in U1 and (15, 5) in U2.
  v.add("anchor", feature("A1", R"({"type": "Point", "coordinates": )" + at(5, 5) + "}",
                          R"({"unit_id": "U1"})"));
  v.add("anchor", feature("A2", R"({"type": "Point", "coordinates": )" + at(15, 5) + "}",
                          R"({"unit_id": "U2"})"));
  v.add("occupant",
        feature("P1", "null",
                R"({"category": "office", "anchor_id": "A1", "name": {"en": "Dean"}})"));
  // The contrast to P1: "archive" differs from the unit's "office" and has no number, so this one
  // must be reported. It also shows that the silence about P1 is not a report that says nothing.
  v.add("occupant",
        feature("P2", "null",
                R"({"category": "archive", "anchor_id": "A2", "name": {"en": "Rec"}})"));
  ASSERT_TRUE(v.run()) << v.mReport.format(false);
  EXPECT_FALSE(v.mentions(Kind::kChanged, "occupant category \"office\""))
      << v.mReport.format(false);
  EXPECT_TRUE(v.mentions(Kind::kChanged, "occupant category \"archive\" has no category number"));
  EXPECT_EQ(v.mBuilding.floors[0].shops[0].category, "803");
}

}  // namespace
