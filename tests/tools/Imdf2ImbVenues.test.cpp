// IMDF import of venues shaped like real archives (tests/fixtures/imdf-*,
// written by tests/fixtures/imdf_fixtures.py): a campus of many footprints
// and two buildings with levels, a level whose extra rings are a hole and a
// disjoint wing, a Russian and English venue in a subfolder with odd file
// names and door tagging, the same venue as a .zip archive, and manifests
// that must be refused.
#include <cJSON.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "IMDataManager.h"
#include "IMStyleMap.h"
#include "ImdfCategories.h"
#include "ImdfConversion.h"
#include "ImdfDataset.h"
#include "ImdfImporter.h"
#include "ImdfNames.h"
#include "Rings.h"
#include "TestPaths.h"
#include "imbwriter.h"
#include "indoorparser.h"

namespace {

using Kind = imdf::ImportReport::Kind;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so a wrong path shows up as a failed search in the text and not as an error here.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string fixture(const std::string& name) {
  return imtest::sourcePath("tests/fixtures/" + name);
}

// The path may be a folder or a .zip archive: the archive tests call this with both and compare
// the results. The options default to none chosen, and the key is the one the indoor parser
// supplies, so that the response can be read back by the data manager in the search test.
imdf::Conversion convert(const std::string& path, const imdf::ImportOptions& options = {}) {
  return imdf::convertDirectory(path, options, indoor_parser::getScrambleKey(), false);
}

// The kind must match as well as the text, so a message reported as a note does not satisfy a test
// that expects a change. The text may be any part of the message; the line's file name is not
// searched.
bool mentions(const imdf::ImportReport& report, Kind kind, const std::string& text) {
  for (const imdf::ImportReport::Line& line : report.lines()) {
    if (line.kind == kind && line.message.find(text) != std::string::npos) return true;
  }
  return false;
}

// The whole name must match, so a name in two languages is given with both halves. The pointer
// leads into floor.shops and is valid only as long as that vector is unchanged; with duplicates
// the first one is returned, with no match null.
const imbwriter::ShopRecord* shopNamed(const imbwriter::FloorRecord& floor,
                                       const std::string& name) {
  for (const imbwriter::ShopRecord& s : floor.shops) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

// Width and height of a ring's bounding box in metres.
std::pair<double, double> extentMetres(const imbwriter::Ring& ring, double latitude) {
  // The extremes start at the opposite ends so that the first point replaces all four. The ring
  // must hold at least one point, or the subtractions below would overflow.
  int minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
  for (const imbwriter::Point& p : ring) {
    minX = std::min(minX, p.dx);
    maxX = std::max(maxX, p.dx);
    minY = std::min(minY, p.dy);
    maxY = std::max(maxY, p.dy);
  }
  // Metres in a millionth of a degree of latitude, the unit of dx and dy. East-west distances
  // shrink with the cosine of the latitude: at 50 degrees a dx of 839 is 839 * 0.111195 * 0.643,
  // about 60 m, while the same dy is about 93 m.
  const double metres = 0.111195;
  return {(maxX - minX) * metres * std::cos(latitude * M_PI / 180.0), (maxY - minY) * metres};
}

// The openings written as entrances, and those kept as interior doors.
std::vector<imbwriter::PubConRecord> entrancesOf(const imbwriter::FloorRecord& floor) {
  std::vector<imbwriter::PubConRecord> out;
  for (const imbwriter::PubConRecord& c : floor.cons) {
    // Whatever is not exactly "DOOR" counts as an entrance, so this function and doorsOf split
    // floor.cons between them: each record is in one of the two results, in its original order.
    if (c.typeCode != "DOOR") out.push_back(c);
  }
  return out;
}

std::vector<imbwriter::PubConRecord> doorsOf(const imbwriter::FloorRecord& floor) {
  std::vector<imbwriter::PubConRecord> out;
  for (const imbwriter::PubConRecord& c : floor.cons) {
    if (c.typeCode == "DOOR") out.push_back(c);
  }
  return out;
}

// A null result list is read as no hits, so a test sees an empty vector in both cases. The names
// are copied into strings and do not depend on the result list staying alive.
std::vector<std::string> namesFound(IMData::IMDataManager& dm, const char* words) {
  std::vector<std::string> names;
  const tessaryn_indoor::vector<IMData::IMSearchResultItem>* hits = dm.searchByName(words, 0);
  for (unsigned i = 0; hits != nullptr && i < hits->size(); ++i) {
    names.push_back((*hits)[i].mName.text());
  }
  return names;
}

// --- A campus ----------------------------------------------------------------

TEST(ImdfCampus, OutlineComesFromTheBuildingsWithLevelsNotFromEveryFootprint) {
  // No building is chosen, so both halls are imported into one building record and share its
  // outline.
  imdf::Conversion c = convert(fixture("imdf-campus"));
  ASSERT_EQ(c.status, imdf::Conversion::Status::kOk) << c.report.format(false);
  // The two halls span 60 m by 70 m; the annexes' footprints spread over
  // more than a kilometre and must not widen the outline.
  const auto extent = extentMetres(c.building.outline, c.building.originLatitude);
  EXPECT_NEAR(extent.first, 60.0, 1.0);
  EXPECT_NEAR(extent.second, 70.0, 1.0);
  EXPECT_TRUE(mentions(c.report, Kind::kChanged, "6 footprints of buildings without imported"));
  EXPECT_TRUE(mentions(c.report, Kind::kNote, "\"North Hall\" (2 levels)"));
  EXPECT_TRUE(mentions(c.report, Kind::kNote, "\"South Hall\" (1 level)"));
  EXPECT_TRUE(mentions(c.report, Kind::kNote, "--building ID imports one alone"));
}

TEST(ImdfCampus, GroundLevelsOfTwoBuildingsMakeAFloorNamedFromItsOrdinal) {
  imdf::Conversion c = convert(fixture("imdf-campus"));
  ASSERT_EQ(c.status, imdf::Conversion::Status::kOk);
  // The size is asserted, not just expected, because the lines below index both floors and must
  // not run when one is absent.
  ASSERT_EQ(c.building.floors.size(), 2u);
  const imbwriter::FloorRecord& ground = c.building.floors[0];
  EXPECT_EQ(ground.number, 1);
  EXPECT_EQ(ground.name, "1F") << "not \"Ground floor\", which is only North Hall's";
  // Each of the two merged levels brings its own region, since the halls stand apart.
  EXPECT_EQ(ground.regions.size(), 2u);
  EXPECT_NE(shopNamed(ground, "Great Hall"), nullptr) << "South Hall's room is on it";
  EXPECT_EQ(c.building.floors[1].name, "First floor") << "a floor of one level keeps its name";
  EXPECT_TRUE(mentions(c.report, Kind::kChanged,
                       "merges levels named \"Ground floor\", \"Level 1\": named \"1F\""));
}

TEST(ImdfCampus, OneBuildingIsImportedAloneWithItsNameAndOutline) {
  // The option takes a building's ID, not its name, so the dataset is loaded once on its own to
  // look the ID up. Its messages go to a separate report and do not mix with those of the
  // conversion tested below.
  imdf::ImdfDataset dataset;
  imdf::ImportReport loadReport;
  ASSERT_EQ(dataset.loadDirectory(fixture("imdf-campus"), loadReport),
            imdf::ImdfDataset::LoadResult::kLoaded);
  std::string north;
  for (const imdf::ImdfFeature& b : dataset.features("building")) {
    const cJSON* name = cJSON_GetObjectItemCaseSensitive(b.properties, "name");
    // The name property is an object of texts by language; pickNames chooses among them and
    // singleName reduces the choice to one string that can be compared.
    if (imdf::singleName(imdf::pickNames(name)) == "North Hall") north = b.id;
  }
  // Stops here when the fixture has no such building, rather than passing on an ID that chooses
  // nothing.
  ASSERT_FALSE(north.empty());
  imdf::ImportOptions options;
  options.building = north;
  imdf::Conversion c = convert(fixture("imdf-campus"), options);
  ASSERT_EQ(c.status, imdf::Conversion::Status::kOk) << c.report.format(false);
  EXPECT_EQ(c.building.name, "North Hall");
  // With one building chosen, its own name comes first and the name of the campus moves to the
  // second place.
  EXPECT_EQ(c.building.altName, "Riverside Campus");
  ASSERT_EQ(c.building.floors.size(), 2u);
  EXPECT_EQ(c.building.floors[0].name, "Ground floor");
  EXPECT_EQ(shopNamed(c.building.floors[0], "Great Hall"), nullptr);
  EXPECT_NE(shopNamed(c.building.floors[0], "Room 101"), nullptr);
  const auto extent = extentMetres(c.building.outline, c.building.originLatitude);
  EXPECT_NEAR(extent.first, 60.0, 1.0);
  // The outline is 30 m deep, against 70 m when both halls are imported, so South Hall no longer
  // counts towards it.
  EXPECT_NEAR(extent.second, 30.0, 1.0);
  // Leaving out the other buildings was asked for, so it must not be reported as a loss.
  EXPECT_EQ(c.report.numberOf(Kind::kDropped), 0) << c.report.format(false);

  // The same options are used again with an ID that does not exist. The import is refused instead
  // of falling back to the whole campus, and the error lists the buildings that can be chosen.
  options.building = "no-such-building";
  imdf::Conversion unknown = convert(fixture("imdf-campus"), options);
  EXPECT_EQ(unknown.status, imdf::Conversion::Status::kRefused);
  EXPECT_TRUE(mentions(unknown.report, Kind::kError, "\"North Hall\" (2 levels)"))
      << unknown.report.format(false);
}

// --- Extra rings and parts -------------------------------------------------------

TEST(ImdfParts, ARingOutsideTheOuterRingIsAPartAndOneInsideIsAHole) {
  imdf::Conversion c = convert(fixture("imdf-parts"));
  ASSERT_EQ(c.status, imdf::Conversion::Status::kOk) << c.report.format(false);
  const imbwriter::FloorRecord& floor = c.building.floors[0];
  ASSERT_EQ(floor.regions.size(), 2u) << "the main wing and the east wing";
  // A region is a single ring and has no place for a hole, so the atrium is counted as dropped,
  // while the ring outside becomes a region of its own and is only counted as changed.
  EXPECT_EQ(c.report.counted("dropped", "hole"), 1) << "the atrium";
  EXPECT_EQ(c.report.counted("changed", "outside ring read as a part"), 1);
  // The east wing's classroom lies inside the second region.
  const imbwriter::ShopRecord* wing = shopNamed(floor, "Wing Classroom");
  ASSERT_NE(wing, nullptr);
  EXPECT_EQ(wing->category, "801");
  // Either region will do, so the test does not depend on their order. The first corner of the
  // classroom stands for the whole room.
  EXPECT_TRUE(imdf::pointInRing(wing->outline[0], floor.regions[1]) ||
              imdf::pointInRing(wing->outline[0], floor.regions[0]));
}

TEST(ImdfParts, EveryPolygonOfAUnitIsDrawnAndTheNameGoesToItsDisplayPoint) {
  imdf::Conversion c = convert(fixture("imdf-parts"));
  ASSERT_EQ(c.status, imdf::Conversion::Status::kOk);
  const imbwriter::FloorRecord& floor = c.building.floors[0];
  // The pieces are collected by category and not by name, because only one of them carries the
  // name.
  std::vector<const imbwriter::ShopRecord*> labs;
  for (const imbwriter::ShopRecord& s : floor.shops) {
    if (s.category == "805") labs.push_back(&s);
  }
  ASSERT_EQ(labs.size(), 2u) << "both polygons of the lab";
  // Sorts the pair without relying on its order. If both pieces were named, labs[0] would be taken
  // as the named one and the check on the other would fail; if neither were, labs[1] would be
  // taken and the check for "Twin Lab" would fail.
  const imbwriter::ShopRecord* named = labs[0]->name.empty() ? labs[1] : labs[0];
  const imbwriter::ShopRecord* other = labs[0]->name.empty() ? labs[0] : labs[1];
  EXPECT_EQ(named->name, "Twin Lab");
  EXPECT_EQ(other->name, "");
  // The display_point is in the smaller polygon, in the east wing.
  EXPECT_LT(std::fabs(imdf::signedArea2(named->outline)),
            std::fabs(imdf::signedArea2(other->outline)));
  // The two pieces come from one unit but must remain distinguishable by their source IDs.
  EXPECT_NE(named->sourceId, other->sourceId);
}

TEST(ImdfParts, EntrancesAreOnTheOutsideWallAndNamedWithoutChinese) {
  imdf::Conversion c = convert(fixture("imdf-parts"));
  ASSERT_EQ(c.status, imdf::Conversion::Status::kOk);
  const imbwriter::FloorRecord& floor = c.building.floors[0];
  const std::vector<imbwriter::PubConRecord> entrances = entrancesOf(floor);
  ASSERT_EQ(entrances.size(), 2u) << "the west door and the east wing's door; not the office's";
  for (const imbwriter::PubConRecord& con : entrances) {
    EXPECT_EQ(con.name, "Entrance") << "the venue has no Chinese";
    EXPECT_EQ(con.category, "704");
  }
  EXPECT_EQ(doorsOf(floor).size(), 1u) << "the office's door";
  // The report has to agree with the floor: one opening was turned into a door, and one door is on
  // the floor.
  EXPECT_EQ(c.report.counted("changed", "interior opening as an unnamed door"), 1);
}

// --- Russian and English, in a subfolder --------------------------------------------

class ImdfRussian : public ::testing::Test {
 protected:
  // Runs before each test of this class, so each gets a fresh conversion. A fatal failure here
  // keeps the test body from running, which is why the bodies may use floors[0] without checking
  // the status again.
  void SetUp() override {
    mConversion = convert(fixture("imdf-russian"));
    ASSERT_EQ(mConversion.status, imdf::Conversion::Status::kOk)
        << mConversion.report.format(false);
  }
  imdf::Conversion mConversion;
};

TEST_F(ImdfRussian, FilesAreFoundInTheSubfolderWhateverTheirCase) {
  const imdf::ImportReport& report = mConversion.report;
  EXPECT_TRUE(mentions(report, Kind::kChanged, "subfolder export-2026/"));
  EXPECT_TRUE(mentions(report, Kind::kChanged, "without regard to case: read as unit.geojson"));
  // The count shows that the oddly named file was really read: a unit file that was not recognised
  // would give no units at all.
  EXPECT_EQ(report.counted("read", "unit"), 7);
}

TEST_F(ImdfRussian, NamesAreInTheVenuesLanguageFirstThenEnglish) {
  const imbwriter::BuildingRecord& b = mConversion.building;
  EXPECT_EQ(b.name, "Университетский корпус");
  EXPECT_EQ(b.altName, "University Building");
  const imbwriter::FloorRecord& floor = b.floors[0];
  EXPECT_EQ(floor.name, "Первый этаж");
  // A building has separate fields for its two names, but a shop has only one, so the Russian and
  // the English text are joined there with a space.
  const imbwriter::ShopRecord* hall = shopNamed(floor, "Аудитория 101 Lecture Hall 101");
  ASSERT_NE(hall, nullptr);
  EXPECT_EQ(hall->category, "802");
  ASSERT_EQ(floor.pubs.size(), 1u);
  EXPECT_EQ(floor.pubs[0].name, "Туалет Restroom") << "our default name, in Russian and English";
  EXPECT_TRUE(mentions(mConversion.report, Kind::kNote, "names are written in ru then en"));
  // A name has room for two languages, so the German texts are left out, and the report must say
  // so.
  EXPECT_TRUE(mentions(mConversion.report, Kind::kDropped, "texts in de (2 names)"));
}

TEST_F(ImdfRussian, InteriorDoorsTaggedAutomobileAreNotCarParksAndAreReported) {
  const imbwriter::FloorRecord& floor = mConversion.building.floors[0];
  const std::vector<imbwriter::PubConRecord> entrances = entrancesOf(floor);
  ASSERT_EQ(entrances.size(), 1u) << "only the main entrance";
  // The twelve room doors are doors of the rooms, not car parks.
  const std::vector<imbwriter::PubConRecord> doors = doorsOf(floor);
  // Together with the main entrance these make the 13 openings of the venue, of which the 12
  // tagged "automobile" are the interior ones.
  EXPECT_EQ(doors.size(), 12u);
  for (const imbwriter::PubConRecord& door : doors) {
    EXPECT_EQ(door.category, "704");
    EXPECT_EQ(door.name, "");
  }
  const imbwriter::PubConRecord& main = entrances[0];
  EXPECT_EQ(main.category, "704");
  EXPECT_EQ(main.name, "Главный вход");
  // The MultiLineString door is placed at its display_point, 15 m up the
  // west wall (its two lines meet no closer than 0.4 m to it).
  int west = INT32_MAX, south = INT32_MAX;
  for (const imbwriter::Point& p : floor.regions[0]) {
    west = std::min(west, p.dx);
    south = std::min(south, p.dy);
  }
  // The x must match exactly, because the entrance has to lie on the wall.
  EXPECT_EQ(main.location.dx, west);
  // 15 m are 134.9 units, so with a tolerance of one unit, about 11 cm, only the whole numbers 134
  // and 135 pass.
  EXPECT_NEAR(main.location.dy - south, 15.0 / 0.111195, 1.0);
  EXPECT_TRUE(mentions(mConversion.report, Kind::kNote,
                       "12 openings inside the building tagged \"automobile\""));
  EXPECT_TRUE(mentions(mConversion.report, Kind::kNote, "12 of 13 openings are tagged"));
}

TEST_F(ImdfRussian, ASearchInRussianFindsTheRoom) {
  IMData::IMDataManager dm;
  // The parser gets a writable copy, so whatever it does to the buffer, the response held by the
  // fixture stays as converted.
  imbwriter::Bytes r = mConversion.response;
  ASSERT_EQ(dm.parseResponseData(r.data(), static_cast<int>(r.size()), true), 0);
  // The sequence is parse, load the floor, set up the search, then ask. This takes the imported
  // venue through the reader's own code, so the test covers the written response and not just the
  // records it was made from.
  ASSERT_NE(dm.loadFloor(1), nullptr);
  dm.setupSearch("");
  // The room has one joined name, so a word from either language must find it and return the name
  // whole.
  EXPECT_EQ(namesFound(dm, "Аудитория"),
            (std::vector<std::string>{"Аудитория 101 Lecture Hall 101"}));
  EXPECT_EQ(namesFound(dm, "Lecture"),
            (std::vector<std::string>{"Аудитория 101 Lecture Hall 101"}));
  EXPECT_EQ(namesFound(dm, "Деканат").size(), 1u);
}

// --- Rules, one by one ------------------------------------------------------------

TEST(ImdfLanguages, TagsMatchTheirLanguageRegionAndScript) {
  // A lower rank is a closer match: 0 is the same tag, 1 a tag more specific than the language
  // asked for, 2 a more general one, 3 the same language in another region. Traditional Chinese
  // gets 6 where zh or zh-hans is wanted, and zh-tw counts as traditional although it names no
  // script.
  struct Case {
    const char* tag;
    const char* language;
    int rank;  // -1: another language
  } const cases[] = {
      {"ru", "ru", 0},       {"ru-ru", "ru", 1},      {"ru", "ru-ru", 2},
      {"ru-by", "ru-ru", 3}, {"en", "ru", -1},        {"zh-hans", "zh", 1},
      {"zh-hant", "zh", 6},  {"zh-tw", "zh-hans", 6}, {"de", "zh", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(imdf::languageRank(c.tag, c.language), c.rank) << c.tag << " for " << c.language;
  }
  // The deleter frees the parsed tree when the test ends, however it ends; pickNames is only lent
  // the pointer.
  std::unique_ptr<cJSON, void (*)(cJSON*)> labels(
      cJSON_Parse(R"({"en": "Physics Lab", "de": "Physiklabor", "ru-RU": "Лаборатория"})"),
      cJSON_Delete);
  imdf::NameLanguages russian;
  // The label's key is "ru-RU", so this also needs a match that ignores case and accepts a region
  // that was not asked for.
  russian.first = "ru";
  russian.second = "en";
  EXPECT_EQ(imdf::combinedName(imdf::pickNames(labels.get(), russian)), "Лаборатория Physics Lab");
  imdf::NameLanguages german;
  german.first = "de";
  german.second = "";
  EXPECT_EQ(imdf::combinedName(imdf::pickNames(labels.get(), german)), "Physiklabor");
  // No label is Japanese. English was not asked for, yet it takes the first place, and the Russian
  // text, wanted as the second language, keeps the second.
  imdf::NameLanguages japanese;
  japanese.first = "ja";
  japanese.second = "ru";
  EXPECT_EQ(imdf::combinedName(imdf::pickNames(labels.get(), japanese)), "Physics Lab Лаборатория")
      << "without the first language, English comes first";
}

TEST(ImdfRings, InsideOutsideAndDistanceToTheWall) {
  // Rings are closed: the last point repeats the first, so each square takes five points.
  const imbwriter::Ring square = {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}};
  const imbwriter::Ring inner = {{40, 40}, {40, 60}, {60, 60}, {60, 40}, {40, 40}};
  const imbwriter::Ring apart = {{200, 0}, {200, 100}, {300, 100}, {300, 0}, {200, 0}};
  // Its west side is the east side of the square, from (100, 0) to (100, 100), so all its points
  // are on or outside that wall.
  const imbwriter::Ring touching = {{100, 0}, {100, 100}, {150, 100}, {150, 0}, {100, 0}};
  EXPECT_TRUE(imdf::ringInsideRing(inner, square));
  EXPECT_FALSE(imdf::ringInsideRing(apart, square));
  EXPECT_FALSE(imdf::ringInsideRing(touching, square)) << "a wing sharing a wall is a part";
  EXPECT_TRUE(imdf::pointInRing({0, 50}, square)) << "on the wall counts as inside";
  EXPECT_FALSE(imdf::pointInRing({101, 50}, square));
  EXPECT_DOUBLE_EQ(imdf::distanceToBoundary({50, 50}, square, 1.0), 50.0);
  EXPECT_DOUBLE_EQ(imdf::distanceToBoundary({0, 30}, square, 1.0), 0.0);
  // The point is 10 units east of the wall at x = 100; scaled by 0.5 that is 5. The factor allows
  // for a degree of longitude being shorter than one of latitude, as the cosine does in
  // extentMetres.
  EXPECT_DOUBLE_EQ(imdf::distanceToBoundary({110, 50}, square, 0.5), 5.0) << "x is scaled";
}

// A venue of one level in memory, with openings and amenities of the given
// geometries (offsets in metres from the level's south-west corner).
class OpeningVenue {
 public:
  // Feeds the collections straight to the importer, without files or a manifest. The features are
  // JSON objects separated by commas, without a comma after the last, and must name the level "L".
  // Level and unit share one rectangle of 40 m by 20 m, so the outer wall is known exactly.
  explicit OpeningVenue(const std::string& features) {
    const std::string level =
        R"({"type": "FeatureCollection", "features": [{"id": "L", "type": "Feature", "geometry": )" +
        polygon() + R"(, "properties": {"ordinal": 0, "name": {"en": "Ground"}}}]})";
    mDataset.addCollection(
        "venue",
        R"({"type": "FeatureCollection", "features": [{"id": "V", "type": "Feature",
        "geometry": null, "properties": {"name": {"en": "Hall"}}}]})",
        mReport);
    mDataset.addCollection("level", level, mReport);
    mDataset.addCollection(
        "unit",
        R"({"type": "FeatureCollection", "features": [{"id": "U", "type": "Feature",
        "geometry": )" +
            polygon() + R"(, "properties": {"category": "room", "level_id": "L"}}]})",
        mReport);
    mDataset.addCollection(
        "opening", R"({"type": "FeatureCollection", "features": [)" + features + "]}", mReport);
    // All collections must be in the dataset before the importer runs. The outcome is kept in mOk,
    // because a constructor cannot return it, and tests check it before they look at mBuilding.
    mOk = imdf::ImdfImporter(mDataset, mReport, {}).run(mBuilding);
  }

  // [lon, lat] of a point x metres east and y metres north of the corner.
  static std::string at(double x, double y) {
    // Seven decimals are about a centimetre, ten times finer than the units of the import, so the
    // rounding here does not shift a result. For example at(40, 20) gives [10.0005596,
    // 50.0001799], longitude first as GeoJSON requires.
    char text[64];
    std::snprintf(text, sizeof text, "[%.7f, %.7f]",
                  10.0 + x / (111195.0 * std::cos(50.0 * M_PI / 180)), 50.0 + y / 111195.0);
    return text;
  }
  static std::string polygon() {
    return R"({"type": "Polygon", "coordinates": [[)" + at(0, 0) + "," + at(40, 0) + "," +
           at(40, 20) + "," + at(0, 20) + "," + at(0, 0) + "]]}";
  }

  bool mOk = false;
  imdf::ImdfDataset mDataset;
  imdf::ImportReport mReport;
  imbwriter::BuildingRecord mBuilding;
};

TEST(ImdfOpenings, MultiLineStringsAndMissingGeometriesArePlacedAndSorted) {
  // A fragment that leaves the point's object open: whoever appends the coordinates must also
  // close the brace.
  const std::string display = R"("display_point": {"type": "Point", "coordinates": )";
  OpeningVenue v(
      // Two strokes on the west wall, no display_point: the middle of the longer.
      R"({"id": "west", "type": "Feature", "geometry": {"type": "MultiLineString", "coordinates": [[)" +
      OpeningVenue::at(0, 2) + "," + OpeningVenue::at(0, 3) + "],[" + OpeningVenue::at(0, 10) +
      "," + OpeningVenue::at(0, 14) +
      R"(]]}, "properties": {"category": "pedestrian", "level_id": "L"}},)"
      // No geometry at all, but a display_point on the east wall.
      R"({"id": "east", "type": "Feature", "geometry": null, "properties": {"category": "service", )" +
      display + OpeningVenue::at(40, 10) +
      R"(}, "level_id": "L"}},)"
      // A car door in the middle of the hall.
      R"({"id": "inner", "type": "Feature", "geometry": {"type": "LineString", "coordinates": [)" +
      OpeningVenue::at(20, 9) + "," + OpeningVenue::at(20, 11) +
      R"(]}, "properties": {"category": "automobile", "level_id": "L"}})");
  ASSERT_TRUE(v.mOk) << v.mReport.format(false);
  const imbwriter::FloorRecord& floor = v.mBuilding.floors[0];
  // The checks below go by position: west, east, then the inner door, which is also the order in
  // which the features are given.
  ASSERT_EQ(floor.cons.size(), 3u) << v.mReport.format(false);
  EXPECT_EQ(floor.cons[2].typeCode, "DOOR") << "the car door in the hall is an interior door";
  EXPECT_EQ(floor.cons[2].name, "");
  int south = INT32_MAX;
  for (const imbwriter::Point& p : floor.regions[0]) south = std::min(south, p.dy);
  // The strokes run from 2 to 3 m and from 10 to 14 m. The longer one has its middle at 12 m, or
  // 107.9 units; the middle of the shorter would give 22.5 and fail.
  EXPECT_NEAR(floor.cons[0].location.dy - south, 12.0 / 0.111195, 1.0) << "west door";
  EXPECT_NEAR(floor.cons[1].location.dy - south, 10.0 / 0.111195, 1.0) << "east door";
  EXPECT_EQ(floor.cons[0].name, "Entrance");
  EXPECT_EQ(v.mReport.counted("changed", "interior opening as an unnamed door"), 1);
  EXPECT_TRUE(mentions(v.mReport, Kind::kNote, "1 opening inside the building tagged"));
}

// An opening 1.5 to 3 m inside the outer wall is an interior door, within
// 1.5 m it is an entrance (walls are drawn along their middle or their outer
// face): the tolerance must be neither wider nor narrower.
TEST(ImdfOpenings, OnlyOpeningsWithinOneAndAHalfMetresOfTheOuterWallAreEntrances) {
  struct Case {
    double inside;  // metres east of the west wall
    bool entrance;
  };
  // The cases at 1.4 and 1.6 m enclose the limit closely but still survive rounding to whole
  // units. One unit of x is 0.0715 m at this latitude, so they become 20 and 22 units, or 1.43 and
  // 1.57 m, on either side of 1.5 m.
  const Case cases[] = {{0.0, true},  {0.8, true},  {1.4, true},
                        {1.6, false}, {2.2, false}, {3.0, false}};
  for (const Case& k : cases) {
    // The opening runs north to south with its middle 10 m from the north and south walls, so the
    // west wall is the nearest and its distance alone decides.
    OpeningVenue v(
        R"({"id": "door", "type": "Feature", "geometry": {"type": "LineString", "coordinates": [)" +
        OpeningVenue::at(k.inside, 9) + "," + OpeningVenue::at(k.inside, 11) +
        R"(]}, "properties": {"category": "pedestrian", "level_id": "L"}})");
    ASSERT_TRUE(v.mOk) << v.mReport.format(false);
    const imbwriter::FloorRecord& floor = v.mBuilding.floors[0];
    ASSERT_EQ(floor.cons.size(), 1u) << k.inside;
    const imbwriter::PubConRecord& con = floor.cons[0];
    EXPECT_EQ(con.category, "704") << k.inside << " m: a door either way";
    EXPECT_EQ(con.typeCode, k.entrance ? "ENTRANCE" : "DOOR") << k.inside << " m";
    EXPECT_EQ(con.name, k.entrance ? "Entrance" : "") << k.inside << " m";
  }
}

// --- The venue style ------------------------------------------------------------

TEST(ImdfVenueStyle, EveryCategoryTheImportGivesIsStyledAndDocumented) {
  const std::string typemap = readText(imtest::sourcePath("data/imdf-venue/typemap.txt"));
  const std::string style = readText(imtest::sourcePath("data/imdf-venue/style.json"));
  const std::string docs = readText(imtest::sourcePath("docs/imdf-import.md"));
  IndoorMap::IMStyleMap styles;
  ASSERT_EQ(styles.loadStyle(typemap.c_str(), style.c_str()), 0);
  int numbers = 0;
  // Tries each three-digit number and skips those without a category, so a category added later is
  // checked without changing this test.
  for (int n = 100; n < 1000; ++n) {
    const imdf::OurCategory* c = imdf::findOurCategory(n);
    if (c == nullptr) continue;
    ++numbers;
    // The leading newline ties the number to the start of a line, so that 704 is not found inside
    // another column. It also means that a category cannot be on the very first line of the type
    // map.
    const std::string key = "\n" + std::to_string(n) + ",";
    const size_t at = typemap.find(key);
    ASSERT_NE(at, std::string::npos) << n << " has no line in the venue type map";
    int area = 0, line = 0, label = 0;
    // Reading starts just after the comma of the key, so the three numbers are the columns that
    // follow the category. All three must be present.
    ASSERT_EQ(std::sscanf(typemap.c_str() + at + key.size(), "%d,%d,%d", &area, &line, &label), 3);
    EXPECT_NE(label, 0) << n << " has no label";
    // The style is searched as text for the quoted label number; this shows that the number occurs
    // there, not what it is attached to.
    EXPECT_NE(style.find("\"" + std::to_string(label) + "\""), std::string::npos) << label;
    // Shop categories are blocks with a colour; facilities may be points.
    if (imdf::defaultNameTexts(*c).empty()) {
      EXPECT_NE(area, 0) << n << " has no colour";
    }
    EXPECT_NE(docs.find("| " + std::to_string(n) + " | "), std::string::npos)
        << n << " is missing from the category table of docs/imdf-import.md";
  }
  // Guards against a loop that passes because it found nothing to check.
  EXPECT_GE(numbers, 36);
}

// --- Archives -----------------------------------------------------------------------

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X's in place, so it needs a writable buffer with a terminating zero
    // and not the string's constant text.
    std::string pattern = (std::filesystem::temp_directory_path() / "imdfv-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr) mPath = buf.data();
  }
  ~TempDir() {
    // The overload with an error code does not throw, since an exception leaving a destructor
    // would end the whole test run. The path is empty when no folder was made, and then nothing is
    // removed.
    std::error_code ec;
    if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
  }
  std::string operator/(const std::string& name) const { return mPath + "/" + name; }

 private:
  std::string mPath;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is closed when the function returns, so the file is complete before a conversion
// opens it.
void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Zips every file below `folder` under its path relative to `folder`'s
// parent, as archivers do when a folder is packed.
bool zipFolder(const std::string& folder, const std::string& zipPath) {
  int error = 0;
  zip_t* z = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (z == nullptr) return false;
  // Taking names relative to the parent keeps the folder itself in them, as in
  // imdf-russian/export-2026/..., which gives the archive test its two levels of folders.
  const std::filesystem::path base = std::filesystem::path(folder).parent_path();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = std::filesystem::relative(entry.path(), base).generic_string();
    // libzip reads the file only when the archive is closed, so the folder must stay unchanged
    // until then.
    zip_source_t* source = zip_source_file(z, entry.path().c_str(), 0, -1);
    if (source == nullptr || zip_file_add(z, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      // Once a source is added it belongs to the archive; only when adding fails must it be freed
      // here. The archive is then discarded, so nothing is written.
      zip_source_free(source);
      zip_discard(z);
      return false;
    }
  }
  // The archive is written at this point, so an unreadable input or a full disk shows up here and
  // not in the loop.
  return zip_close(z) == 0;
}

TEST(ImdfArchive, AZipArchiveOfTheVenueImportsLikeItsFolder) {
  TempDir dir;
  // The archive holds imdf-russian/export-2026/...: the venue two folders
  // deep, found by its venue.geojson.
  const std::string archive = dir / "venue.zip";
  ASSERT_TRUE(zipFolder(fixture("imdf-russian"), archive));
  imdf::Conversion fromZip = convert(archive);
  ASSERT_EQ(fromZip.status, imdf::Conversion::Status::kOk) << fromZip.report.format(false);
  imdf::Conversion fromFolder = convert(fixture("imdf-russian"));
  // The responses must be equal byte for byte, so neither the order of the entries nor the way the
  // venue was found may affect the output.
  EXPECT_EQ(fromZip.response, fromFolder.response);
  EXPECT_TRUE(
      mentions(fromZip.report, Kind::kChanged, "archive's folder imdf-russian/export-2026/"));

  // A damaged archive is unreadable, not an empty venue.
  std::string bytes = readFile(archive);
  // A zip archive has its central directory at the end, so the first half has lost the list of its
  // entries.
  writeFile(dir / "cut.zip", bytes.substr(0, bytes.size() / 2));
  imdf::Conversion cut = convert(dir / "cut.zip");
  EXPECT_EQ(cut.status, imdf::Conversion::Status::kUnreadable);
  EXPECT_TRUE(mentions(cut.report, Kind::kError, "zip archive")) << cut.report.format(false);
  writeFile(dir / "not.zip", "hello");
  EXPECT_EQ(convert(dir / "not.zip").status, imdf::Conversion::Status::kUnreadable);
}

struct ManifestCase {
  const char* what;
  const char* text;  // null: no manifest.json
  const char* error;
};

TEST(ImdfManifest, IsRequiredAndItsVersionAndLanguageAreChecked) {
  const ManifestCase cases[] = {
      {"missing", nullptr, "missing; every IMDF archive has one"},
      {"not JSON", "{", "not a JSON object"},
      {"no version", R"({"language": "en"})", "no \"version\""},
      {"version 2", R"({"version": "2.0.0", "language": "en"})", "reads IMDF 1.x"},
      {"no language", R"({"version": "1.0.0"})", "has no \"language\""},
      {"bad language", R"({"version": "1.0.0", "language": "English!"})", "is not a language tag"},
  };
  for (const ManifestCase& c : cases) {
    TempDir dir;
    // Each case works on its own copy, so the fixture is never altered and no manifest carries
    // over from one case to the next.
    const std::string venue = dir / "venue";
    std::filesystem::copy(fixture("imdf-parts"), venue);
    // The fixture's good manifest is removed first; the case with a null text then really has
    // none, and the others get exactly the text of the table.
    std::filesystem::remove(venue + "/manifest.json");
    if (c.text != nullptr) writeFile(venue + "/manifest.json", c.text);
    imdf::Conversion converted = convert(venue);
    // These venues can be read but are not accepted, so the status is kRefused, not the
    // kUnreadable of a damaged archive.
    EXPECT_EQ(converted.status, imdf::Conversion::Status::kRefused) << c.what;
    EXPECT_TRUE(mentions(converted.report, Kind::kError, c.error))
        << c.what << "\n"
        << converted.report.format(false);
  }
}

#ifdef IMDF2IMB_PATH

TEST(Imdf2ImbStrict, QuietStillPrintsWhatWasDroppedWhenItRefuses) {
  TempDir dir;
  // The command goes through a shell, so the paths are in single quotes and must not contain one
  // themselves. The tool's error output goes to a file to be checked afterwards.
  const std::string command = std::string(IMDF2IMB_PATH) + " --strict --quiet '" +
                              fixture("imdf-parts") + "' '" + (dir / "out.imb") + "' 2>'" +
                              (dir / "err.txt") + "'";
  const int status = std::system(command.c_str());
  // std::system returns a wait status and not the exit code, so WEXITSTATUS has a meaning only
  // after a normal exit.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string err = readFile(dir / "err.txt");
  EXPECT_NE(err.find("dropped: 1 hole lost"), std::string::npos) << err;
  EXPECT_NE(err.find("--strict"), std::string::npos) << err;
  EXPECT_EQ(err.find("summary:"), std::string::npos) << "quiet: no summary\n" << err;
  // A refusal must not leave an output file that could be taken for a finished import.
  EXPECT_FALSE(std::filesystem::exists(dir / "out.imb"));
}

#endif  // IMDF2IMB_PATH

}  // namespace
