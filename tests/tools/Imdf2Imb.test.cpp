// IMDF import: the mapping rules one by one (ordinals, names, categories,
// identifiers, rings), small venues built in memory for merging and error
// reporting, the sample venue end to end through the engine's decoder, data
// manager and search, and the imdf2imb program run as a script runs it.
#include <cJSON.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BuildingJsonWriter.h"
#include "BuildingPacker.h"
#include "IMDataManager.h"
#include "IdentifierMap.h"
#include "ImdfCategories.h"
#include "ImdfConversion.h"
#include "ImdfDataset.h"
#include "ImdfImporter.h"
#include "ImdfNames.h"
#include "Rings.h"
#include "TestPaths.h"
#include "Utf8.h"
#include "imbwriter.h"
#include "indoorparser.h"

namespace {

using imbwriter::Point;
using imbwriter::Ring;

// Reads the file as raw bytes, so blobs compare byte for byte. A file that cannot be opened gives
// an empty string, the same as an empty file, so a caller that cares has to check for content.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream closes when the function returns, so a program started
// afterwards reads the whole text.
void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string sampleDir() { return imtest::sourcePath("data/imdf-sample"); }

// Kind and file must match exactly, while the message only has to contain the text. An empty id
// accepts a line about any feature or about none, which suits errors that concern a whole
// collection.
bool reportMentions(const imdf::ImportReport& report, imdf::ImportReport::Kind kind,
                    const std::string& file, const std::string& id, const std::string& text) {
  for (const imdf::ImportReport::Line& line : report.lines()) {
    if (line.kind == kind && line.file == file && (id.empty() || line.featureId == id) &&
        line.message.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// --- Ordinals ---------------------------------------------------------------

struct OrdinalCase {
  long long ordinal;
  // When this is false the floor below is not compared; the 0 in those rows is a filler.
  bool accepted;
  int floor;
};

TEST(ImdfOrdinals, GroundIsFloorOneAndBasementsCountDownWithoutFloorZero) {
  // Ordinals from 0 up move by one (0 gives 1, 126 gives 127) and negative ones stay as they are,
  // so no ordinal gives floor 0. The rows at 126, 127, -128 and -129 pin both ends of the range:
  // 127 would need floor 128, one more than a signed byte holds.
  const OrdinalCase cases[] = {
      {0, true, 1},     {1, true, 2},    {5, true, 6},       {-1, true, -1},   {-3, true, -3},
      {126, true, 127}, {127, false, 0}, {-128, true, -128}, {-129, false, 0}, {100000, false, 0},
  };
  for (const OrdinalCase& c : cases) {
    // No row expects 99, so a call that accepts an ordinal without storing the floor fails the
    // comparison below.
    int floor = 99;
    EXPECT_EQ(imdf::ImdfImporter::floorNumberForOrdinal(c.ordinal, &floor), c.accepted)
        << c.ordinal;
    if (c.accepted) {
      EXPECT_EQ(floor, c.floor) << c.ordinal;
    }
  }
}

// --- Names ------------------------------------------------------------------

struct NameCase {
  // Combined is the text with both languages, single the text where there is room for one. They
  // differ only in rows where two distinct names were picked.
  const char* labels;  // JSON
  const char* combined;
  const char* single;
};

TEST(ImdfNames, EnglishAndSimplifiedChineseArePreferredInAnyTagCase) {
  // The rows also fix the order of preference: plain "en" beats "en-US" though it is listed later,
  // and "zh-CN" beats "zh-TW". Two equal texts are written once, as with ATM. A label that is
  // blank or not a string is passed over, and blanks around a chosen one are trimmed. With neither
  // English nor Chinese, the French label listed first wins over the German one.
  const NameCase cases[] = {
      {R"({"en": "Harbour Coffee", "zh-Hans": "海港咖啡"})", "Harbour Coffee 海港咖啡",
       "Harbour Coffee"},
      {R"({"zh-Hant": "福氣茶館", "fr": "Thé"})", "福氣茶館", "福氣茶館"},
      {R"({"EN-gb": "Inkwell", "zh-TW": "墨香", "zh-CN": "墨香书店"})", "Inkwell 墨香书店",
       "Inkwell"},
      {R"({"en-US": "Lift", "en": "Elevator"})", "Elevator", "Elevator"},
      {R"({"fr": "Librairie", "de": "Buchladen"})", "Librairie", "Librairie"},
      {R"({"en": "ATM", "zh": "ATM"})", "ATM", "ATM"},
      {R"({"en": "  ", "zh-Hans": 7, "ja": " 書店 "})", "書店", "書店"},
      {R"({})", "", ""},
      {R"("not labels")", "", ""},
  };
  for (const NameCase& c : cases) {
    // The smart pointer frees the parsed tree even when an assertion leaves the test early.
    std::unique_ptr<cJSON, void (*)(cJSON*)> labels(cJSON_Parse(c.labels), cJSON_Delete);
    ASSERT_NE(labels, nullptr) << c.labels;
    const imdf::PickedNames names = imdf::pickNames(labels.get());
    EXPECT_EQ(imdf::combinedName(names), c.combined) << c.labels;
    EXPECT_EQ(imdf::singleName(names), c.single) << c.labels;
  }
}

// A name that does not fit is never cut inside a word: the venue's language
// alone, then the feature's short name, then a cut at a word boundary.
TEST(ImdfNames, LongNamesAreNeverCutInsideAWord) {
  struct FitCase {
    const char* first;
    const char* second;
    const char* shortName;
    // Counted in bytes of UTF-8, not in characters: a Chinese or Korean character here takes
    // three, a Cyrillic letter two.
    size_t width;
    const char* expected;
  };
  // "Harbour Coffee" is 14 bytes and the Chinese 12, so both with a blank need 27: they fit 64 but
  // not 24, and the English alone still fits a width of exactly 14. In "엘리베이터 - Level 1 North" the
  // first word is 15 bytes and the text up to "Level" 23; adding " 1" makes 25, so the cut falls
  // before it. The second name is never used alone: at width 18 the result is a cut of the first
  // name, not "Lift".
  const FitCase cases[] = {
      {"Harbour Coffee", "海港咖啡", "", 64, "Harbour Coffee 海港咖啡"},
      {"Harbour Coffee", "海港咖啡", "", 24, "Harbour Coffee"},  // not "Harbour Cof 海港咖啡"
      {"Harbour Coffee", "海港咖啡", "", 14, "Harbour Coffee"},
      {"Main stairs", "Главная лестница", "", 24, "Main stairs"},  // not "Main stairs Главна"
      {"1층 엘리베이터", "1F Elevator", "", 24, "1층 엘리베이터"},  // not "1층 엘리 1F Elevator"
      {"엘리베이터 - Level 1 North", "", "", 24, "엘리베이터 - Level"},
      {"엘리베이터 - Level", "Lift", "", 18, "엘리베이터"},  // no dangling " -"
      {"Главная лестница корпуса Б", "Main stairs", "", 24, "Главная"},
      {"Главная лестница корпуса Б", "Main stairs", "Лестница", 24, "Лестница"},
      {"Lecture Theatre Alexander Fleming", "", "", 24, "Lecture Theatre"},
      {"", "海港咖啡咖啡", "", 10, "海港咖"},  // Chinese has no blanks: any character ends a word
      {"Car Park", "停车场入口", "", 11, "Car Park"},
      {"Restroom", "洗手间", "", 8, "Restroom"},
      // One word longer than the field: cut between characters as a reader
      // sees them, never before a combining accent.
      {"Cafe\u0301e\u0301e\u0301e\u0301e\u0301e\u0301", "", "", 8, "Cafe\u0301"},
      {"Nordwestbahnhofsinformationsschalter", "", "", 24, "Nordwestbahnhofsinformat"},
  };
  for (const FitCase& c : cases) {
    imdf::PickedNames names;
    names.first = c.first;
    names.second = c.second;
    bool cut = false;
    // The short name comes into play only when neither the pair nor the first name fits. "Главная
    // лестница корпуса Б" is too long for 24, so "Лестница" with its 16 bytes is taken whole;
    // without a short name the same text is cut to "Главная".
    const std::string fitted = imdf::fitName(names, c.width, &cut, c.shortName);
    EXPECT_EQ(fitted, c.expected) << c.first << " / " << c.width;
    EXPECT_LE(fitted.size(), c.width);
    // A cut through the middle of a multi-byte character would still satisfy the width, so
    // validity is checked separately.
    EXPECT_TRUE(imbjson::isValidUtf8(fitted, nullptr));
    // The flag reports that the combined text did not fit, not that a word was lost. "Harbour
    // Coffee" at width 24 sets it although the English name is whole, because the Chinese was left
    // off.
    EXPECT_EQ(cut, imdf::combinedName(names).size() > c.width);
  }
}

// Cuts at a word of texts that fill a floor's or a building's field, and
// where a cut inside a word must still keep characters whole.
TEST(ImdfNames, CutsKeepCharactersWholeAsAReaderSeesThem) {
  struct CutCase {
    const char* text;
    size_t width;
    const char* expected;
  };
  // "Ground floor" is 12 bytes and " West" would make 17, over 16. A slash also ends a word, so
  // "Hall A/B" fills its 8 bytes exactly. A flag is two code points of four bytes each: 12 bytes
  // would hold one and a half flags, so one is kept. The family emoji is 18 bytes and cannot be
  // split, so the result at 12 is empty. In the last row the first jamo would fit after the 3
  // bytes of the first syllable, but its syllable of 9 bytes would not.
  const CutCase cases[] = {
      {"Ground floor West wing", 16, "Ground floor"},
      {"Hall A/B/C", 8, "Hall A/B"},
      {"東京駅八重洲中央口", 12, "東京駅八"},
      {"\U0001F1EF\U0001F1F5\U0001F1F0\U0001F1F7", 12, "\U0001F1EF\U0001F1F5"},  // two flags
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467 Family room", 12, ""},        // one emoji
      {"가\u1100\u1161\u11A8abc", 8, "가"},  // conjoining jamo are one syllable
  };
  for (const CutCase& c : cases) {
    const std::string cut = imdf::cutAtWord(c.text, c.width);
    EXPECT_EQ(cut, c.expected) << c.text << " / " << c.width;
    EXPECT_LE(cut.size(), c.width);
  }
}

// --- Categories -------------------------------------------------------------

struct CategoryCase {
  const char* kind;
  const char* imdf;
  int number;  // 0: no number
};

// Returns null for a category without a number. Any kind other than the three tested here is
// looked up among the openings, so a new kind in the cases needs a branch of its own.
const imdf::OurCategory* categoryFor(const std::string& kind, const std::string& imdf) {
  if (kind == "unit") return imdf::unitCategory(imdf).category;
  if (kind == "occupant") return imdf::occupantCategory(imdf);
  if (kind == "amenity") return imdf::amenityCategory(imdf);
  return imdf::openingCategory(imdf);
}

TEST(ImdfCategories, TablesGiveOurNumbersAndDottedVariantsFallBack) {
  // A dotted refinement can change the number and not only fall back: "restroom.male" gives 601,
  // while "restroom.female.wheelchair" gives 602. One with no entry of its own, such as
  // "Restaurant.Chinese", takes the number of the part before the dot.
  const CategoryCase cases[] = {
      {"occupant", "cafe", 202},
      {"occupant", "Restaurant.Chinese", 201},  // case and a refinement we do not list
      {"occupant", "departmentstore", 501},
      {"occupant", "spaceship", 0},
      {"unit", "restroom.female.wheelchair", 602},
      {"unit", "restroom.male", 601},
      {"unit", "movietheater", 301},
      {"unit", "room", 807},
      {"unit", "classroom", 801},
      {"unit", "auditorium", 802},  // a lecture hall, not a cinema
      {"unit", "office", 803},
      {"unit", "laboratory", 805},
      {"unit", "library", 806},
      {"unit", "elevator", 701},
      {"unit", "parking", 705},
      {"unit", "spaceship", 0},
      {"amenity", "restroom.unisex.wheelchair", 602},
      {"amenity", "babychanging", 603},
      {"amenity", "elevator", 701},
      {"amenity", "atm", 605},
      {"amenity", "volcano", 0},
      {"opening", "pedestrian.principal", 704},
      {"opening", "automobile", 705},
      {"opening", "", 0},
  };
  for (const CategoryCase& c : cases) {
    const imdf::OurCategory* found = categoryFor(c.kind, c.imdf);
    // Null is turned into 0, so rows that expect no number and rows that expect one share a single
    // comparison.
    EXPECT_EQ(found != nullptr ? found->number : 0, c.number) << c.kind << " " << c.imdf;
    if (found != nullptr) {
      // Compares addresses, not contents: looking the number up must lead back to the very same
      // entry. Two entries with one number could not both pass.
      EXPECT_EQ(imdf::findOurCategory(found->number), found);
      EXPECT_LE(std::string(found->typeCode).size(), imbwriter::kTypeCodeWidth);
      // These texts stand in for the name of a facility that has none, so they have to fit the
      // name field of pubs and cons without a cut.
      for (const auto& text : imdf::defaultNameTexts(*found)) {
        EXPECT_LE(text.second.size(), imbwriter::kPubConNameWidth) << text.second;
      }
    }
  }
}

TEST(ImdfCategories, CirculationStructureAndVoidsAreNotShops) {
  for (const char* category : {"walkway", "walkway.island", "opentobelow", "column", "ramp"}) {
    // A unit of this kind is recognised but gives no shop, and it must carry a reason, because the
    // report tells the user why the unit was left out.
    const imdf::UnitMapping m = imdf::unitCategory(category);
    EXPECT_TRUE(m.known) << category;
    EXPECT_FALSE(m.isShop) << category;
    EXPECT_STRNE(m.dropReason, "") << category;
  }
  // An unrecognised category does not cost the venue a shop: the unit is still imported, only
  // marked as not known.
  const imdf::UnitMapping unknown = imdf::unitCategory("spaceport");
  EXPECT_FALSE(unknown.known);
  EXPECT_TRUE(unknown.isShop);
  EXPECT_TRUE(imdf::unitCategory("office").isShop);
}

// --- Identifiers ------------------------------------------------------------

std::string fakeUuid(unsigned n) {
  // The identifier has 36 characters and a terminator, so 40 is enough. The last group is padded
  // to 12 hex digits, more than a 32-bit number can need, so the length does not change with n.
  char text[40];
  // Only the last group varies, as with identifiers minted in sequence.
  std::snprintf(text, sizeof text, "0f1e2d3c-4b5a-6978-8796-%012x", n);
  return text;
}

// Two maps get the same identifiers in opposite orders and must agree on each short form. At 36
// characters the identifiers do not fit the width of 24, so none can be kept as it is.
TEST(IdentifierMap, UuidsGetShortStableUniqueForms) {
  imdf::IdentifierMap forward;
  imdf::IdentifierMap backward;
  const unsigned n = 5000;
  for (unsigned i = 0; i < n; ++i) forward.add(fakeUuid(i), "unit", "S", 24);
  // The decrement sits in the condition because i is unsigned: the body sees 4999 down to 0 and
  // the loop ends before a wrapped value is used.
  for (unsigned i = n; i-- > 0;) backward.add(fakeUuid(i), "unit", "S", 24);
  // Short forms are read only after assign, which runs once every identifier is in. A form given
  // out earlier could depend on what came later in the file.
  forward.assign();
  backward.assign();
  std::set<std::string> seen;
  for (unsigned i = 0; i < n; ++i) {
    const std::string s = forward.shortId(fakeUuid(i));
    EXPECT_LE(s.size(), 24u);
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(s.rfind("S-", 0), 0u) << s;
    EXPECT_EQ(s, backward.shortId(fakeUuid(i))) << "the form must not depend on file order";
    EXPECT_TRUE(seen.insert(s).second) << "duplicate " << s;
  }
  // An unknown identifier gives an empty string, so a caller can tell it from a real short form.
  EXPECT_EQ(forward.shortId("never-added"), "");
}

TEST(IdentifierMap, FittingIdentifiersAreKeptAndCollisionsGetSuffixes) {
  const std::string uuid = "a4c1b0e2-1111-4222-8333-944455556666";
  // A first map finds out which short form the long identifier gets. The second map then receives
  // that form as an identifier in its own right, which makes a collision certain without writing a
  // hash into the test.
  imdf::IdentifierMap probe;
  probe.add(uuid, "unit", "S", 24);
  probe.assign();
  const std::string hashed = probe.shortId(uuid);

  imdf::IdentifierMap map;
  map.add(uuid, "unit", "S", 24);
  map.add(hashed, "unit", "S", 24);     // a short identifier that happens to look hashed
  map.add("kiosk 7", "unit", "S", 24);  // a blank is not safe in a record identifier
  map.add("L1-door", "opening", "O", 24);
  map.assign();
  EXPECT_EQ(map.shortId(hashed), hashed) << "kept identifiers win";
  // The long identifier was added first and still gives way, because one that can be kept
  // unchanged has priority. The suffix starts at 2.
  EXPECT_EQ(map.shortId(uuid), hashed + "-2");
  // An identifier that fits is kept without the prefix; the "O" would appear only on a generated
  // form.
  EXPECT_EQ(map.shortId("L1-door"), "L1-door");
  // Seven characters would fit in 24, so it is the blank alone that forces a generated form here.
  EXPECT_EQ(map.shortId("kiosk 7").rfind("S-", 0), 0u);
  // Building identifiers follow the same idea with the prefix "V-": a long one becomes a form that
  // fills the field exactly, a plain short one is kept, and ".." is replaced although it would
  // fit.
  EXPECT_EQ(imdf::ImdfImporter::buildingIdForVenue(uuid).size(), imbwriter::kBuildingIdWidth);
  EXPECT_EQ(imdf::ImdfImporter::buildingIdForVenue("MALL-7"), "MALL-7");
  EXPECT_EQ(imdf::ImdfImporter::buildingIdForVenue("..").rfind("V-", 0), 0u);
}

// --- Rings ------------------------------------------------------------------

struct RingCase {
  const char* what;
  Ring in;
  imdf::RingCheck check;
  // Left empty for a refused ring, whose contents are not compared.
  Ring out;
};

TEST(ImdfRings, RingsBecomeClosedClockwiseWithoutRepeatedPoints) {
  // Clockwise with y pointing up. The cross products of this square sum to -100 - 100 = -200,
  // twice its area with a minus sign, which is why the checks below ask for a negative value.
  const Ring clockwise = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  // The first row shows the order of steps by its result: the closing point goes, the other four
  // are reversed, and the ring is closed again on its new first point. It therefore starts at (0,
  // 10), not at (0, 0). The last two rows differ in why they fail: one has two distinct points
  // left, the other has three but encloses nothing.
  const RingCase cases[] = {
      {"counter-clockwise, closed",
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
       imdf::RingCheck::kOk,
       {{0, 10}, {10, 10}, {10, 0}, {0, 0}, {0, 10}}},
      {"clockwise, open", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, imdf::RingCheck::kOk, clockwise},
      {"repeated points",
       {{0, 0}, {0, 0}, {0, 10}, {10, 10}, {10, 10}, {10, 0}, {0, 0}, {0, 0}},
       imdf::RingCheck::kOk,
       clockwise},
      {"two points", {{0, 0}, {5, 5}, {5, 5}, {0, 0}}, imdf::RingCheck::kTooFewPoints, {}},
      {"on a line", {{0, 0}, {5, 5}, {10, 10}, {0, 0}}, imdf::RingCheck::kNoArea, {}},
  };
  for (const RingCase& c : cases) {
    // The function changes the ring in place, so each case works on a copy.
    Ring ring = c.in;
    EXPECT_EQ(imdf::normaliseRing(ring, nullptr), c.check) << c.what;
    if (c.check != imdf::RingCheck::kOk) continue;
    // Stops the test when the sizes differ, since the loop below indexes both rings with one
    // counter.
    ASSERT_EQ(ring.size(), c.out.size()) << c.what;
    for (size_t i = 0; i < ring.size(); ++i) {
      EXPECT_EQ(ring[i].dx, c.out[i].dx) << c.what << " point " << i;
      EXPECT_EQ(ring[i].dy, c.out[i].dy) << c.what << " point " << i;
    }
    EXPECT_LT(imdf::signedArea2(ring), 0) << c.what;
  }
}

TEST(ImdfRings, HullIsClockwiseAndClosedAndDoorCentreIsHalfwayAlong) {
  // The point (5, 5) lies inside and (5, 0) on the bottom edge. That leaves four corners, and the
  // first one repeated at the end makes five points.
  const Ring hull = imdf::convexHull({{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}, {5, 0}});
  ASSERT_EQ(hull.size(), 5u);  // the inner and the collinear points are gone
  EXPECT_EQ(hull.front().dx, hull.back().dx);
  EXPECT_EQ(hull.front().dy, hull.back().dy);
  EXPECT_DOUBLE_EQ(imdf::signedArea2(hull), -200.0);
  // Points on one line have no hull with an area, and the answer is an empty ring, not a flat one.
  EXPECT_TRUE(imdf::convexHull({{0, 0}, {1, 1}, {2, 2}}).empty());

  // Halfway is measured by length, not by points. The legs are 10 and 30 long, so the middle is 20
  // along: the whole first leg and 10 of the second, at (10, 10).
  const Point mid = imdf::pointHalfwayAlong({{0, 0}, {10, 0}, {10, 30}}, 1.0);
  EXPECT_EQ(mid.dx, 10);
  EXPECT_EQ(mid.dy, 10);
}

// --- Small venues in memory ---------------------------------------------------

// Builds IMDF collections in the test's own words.
class VenueBuilder {
 public:
  // Each venue starts with its venue feature, so a test adds only what it is about. Its English
  // and Chinese names are what the merging test expects as name and altName.
  VenueBuilder() {
    add("venue", R"({"id": "venue-1", "type": "Feature", "feature_type": "venue",
        "geometry": null, "properties": {"name": {"en": "Test Hall", "zh-Hans": "测试馆"}}})");
  }

  // The arguments are the south-west corner and the side, in degrees. The ring runs
  // counter-clockwise and repeats its first point. Six decimals are written, so a side or an
  // offset finer than 0.000001 would be lost.
  static std::string square(double lon, double lat, double size) {
    char text[512];
    std::snprintf(
        text, sizeof text,
        R"({"type": "Polygon", "coordinates": [[[%.6f, %.6f], [%.6f, %.6f], [%.6f, %.6f], [%.6f, %.6f], [%.6f, %.6f]]]})",
        lon, lat, lon + size, lat, lon + size, lat + size, lon, lat + size, lon, lat);
    return text;
  }

  // The ordinal and the geometry are pasted in as JSON text, not as values. That lets a test pass
  // 0.5, 1e300 or an unusual geometry. The id is not escaped, so it must be plain text.
  void level(const std::string& id, const std::string& ordinal, const std::string& geometry) {
    add("level", R"({"id": ")" + id + R"(", "type": "Feature", "geometry": )" + geometry +
                     R"(, "properties": {"ordinal": )" + ordinal + R"(, "name": {"en": "Level )" +
                     id + R"("}, "short_name": {"en": ")" + id + R"("}}})");
  }

  // The level is only named, not looked up, so a test can point a unit at a level that does not
  // exist. The default category "room" is one that becomes a shop.
  void unit(const std::string& id, const std::string& levelId, const std::string& geometry,
            const std::string& category = "room") {
    add("unit", R"({"id": ")" + id + R"(", "type": "Feature", "geometry": )" + geometry +
                    R"(, "properties": {"category": ")" + category + R"(", "level_id": ")" +
                    levelId + R"(", "name": {"en": "Unit )" + id + R"("}}})");
  }

  // Features of one type keep the order in which they were added, which matters where the first
  // level in the file decides something.
  void add(const std::string& type, const std::string& feature) {
    mFeatures[type].push_back(feature);
  }

  // False when the dataset refused a collection.
  bool load(imdf::ImdfDataset& dataset, imdf::ImportReport& report) const {
    bool ok = true;
    // The map hands over the collections sorted by type, so amenities arrive before units, and
    // levels before the venue. References between them can therefore be resolved only once all are
    // loaded, when the importer runs.
    for (const auto& type : mFeatures) {
      std::string text = R"({"type": "FeatureCollection", "features": [)";
      for (size_t i = 0; i < type.second.size(); ++i) text += (i ? "," : "") + type.second[i];
      // The call stands before "&& ok" so that it runs even after an earlier refusal, and the
      // report then covers all collections.
      ok = dataset.addCollection(type.first, text + "]}", report) && ok;
    }
    return ok;
  }

 private:
  std::map<std::string, std::vector<std::string>> mFeatures;
};

TEST(ImdfImport, LevelsSharingAnOrdinalBecomeOneFloorWithTheLargestAreaFirst) {
  VenueBuilder v;
  v.level("west", "0", VenueBuilder::square(104.0, 30.0, 0.0002));
  v.level("east", "0", VenueBuilder::square(104.0004, 30.0, 0.0004));
  // Added last but expected first: floors are sorted by number, not by their place in the file.
  // Ordinal -2 stays floor -2, while ordinal 0 of the other two becomes floor 1.
  v.level("deep", "-2", VenueBuilder::square(104.0, 30.0, 0.0006));
  v.unit("u-west", "west", VenueBuilder::square(104.00005, 30.00005, 0.0001));
  v.unit("u-east", "east", VenueBuilder::square(104.00045, 30.00005, 0.0001));
  imdf::ImdfDataset dataset;
  imdf::ImportReport report;
  ASSERT_TRUE(v.load(dataset, report)) << report.format(false);
  imbwriter::BuildingRecord b;
  ASSERT_TRUE(imdf::ImdfImporter(dataset, report, {}).run(b)) << report.format(false);

  // Must hold before the floors are indexed below.
  ASSERT_EQ(b.floors.size(), 2u);
  EXPECT_EQ(b.floors[0].number, -2);
  EXPECT_EQ(b.floors[1].number, 1);
  EXPECT_EQ(b.defaultFloor, 1);
  const imbwriter::FloorRecord& ground = b.floors[1];
  EXPECT_EQ(ground.floorId, "west") << "the first level in the file identifies the floor";
  EXPECT_EQ(ground.name, "1F") << "neither level's name is right for both";
  EXPECT_EQ(ground.shortName, "1F");
  EXPECT_TRUE(reportMentions(report, imdf::ImportReport::Kind::kChanged, "level.geojson", "west",
                             "named \"1F\" from its ordinal"));
  ASSERT_EQ(ground.regions.size(), 2u);
  // The region with the larger area is the eastern level, with twice the side, although "west" was
  // added first. Absolute values are needed because clockwise rings have negative areas.
  EXPECT_GT(std::fabs(imdf::signedArea2(ground.regions[0])),
            std::fabs(imdf::signedArea2(ground.regions[1])));
  EXPECT_EQ(ground.shops.size(), 2u) << "units of both levels are on the merged floor";
  EXPECT_TRUE(reportMentions(report, imdf::ImportReport::Kind::kChanged, "level.geojson", "east",
                             "merged into floor 1"));
  EXPECT_EQ(b.name, "Test Hall");
  EXPECT_EQ(b.altName, "测试馆");
}

TEST(ImdfImport, FeaturesWithoutAPlaceAreDroppedAndNamed) {
  VenueBuilder v;
  v.level("L0", "0", VenueBuilder::square(104.0, 30.0, 0.001));
  v.level("half", "0.5", VenueBuilder::square(104.0, 30.0, 0.001));
  // A whole number in JSON terms, but far beyond any integer type. It has to be refused by its
  // range, with a message that differs from the one for 0.5.
  v.level("sky", "1e300", VenueBuilder::square(104.0, 30.0, 0.001));
  // This level is in the file but was itself dropped, whereas the next unit names one that was
  // never there. The report must tell the two cases apart.
  v.unit("on-half", "half", VenueBuilder::square(104.0001, 30.0001, 0.0001));
  v.unit("nowhere", "no-such-level", VenueBuilder::square(104.0001, 30.0001, 0.0001));
  // Three distinct points on one diagonal: a well-formed polygon whose area is zero.
  v.unit(
      "flat", "L0",
      R"({"type": "Polygon", "coordinates": [[[104.0001, 30.0001], [104.0002, 30.0002], [104.0003, 30.0003], [104.0001, 30.0001]]]})");
  v.unit("line", "L0",
         R"({"type": "LineString", "coordinates": [[104.0001, 30.0001], [104.0002, 30.0002]]})");
  // The amenity has a valid point, but the unit it refers to is dropped for its unknown level.
  // Without a unit there is no floor to put it on, so the drop carries over to it.
  v.add(
      "amenity",
      R"({"id": "lost", "type": "Feature", "geometry": {"type": "Point", "coordinates": [104.0001, 30.0001]},
        "properties": {"category": "atm", "unit_ids": ["nowhere"]}})");
  imdf::ImdfDataset dataset;
  imdf::ImportReport report;
  ASSERT_TRUE(v.load(dataset, report));
  imbwriter::BuildingRecord b;
  // Dropped features do not make the import fail: run still succeeds, and the one good level
  // becomes a floor without shops.
  ASSERT_TRUE(imdf::ImdfImporter(dataset, report, {}).run(b)) << report.format(false);
  ASSERT_EQ(b.floors.size(), 1u);
  EXPECT_TRUE(b.floors[0].shops.empty());
  using Kind = imdf::ImportReport::Kind;
  EXPECT_TRUE(reportMentions(report, Kind::kDropped, "level.geojson", "half", "integer"));
  EXPECT_TRUE(
      reportMentions(report, Kind::kDropped, "level.geojson", "sky", "outside -128 to 126"));
  EXPECT_TRUE(
      reportMentions(report, Kind::kDropped, "unit.geojson", "on-half", "was not imported"));
  EXPECT_TRUE(reportMentions(report, Kind::kDropped, "unit.geojson", "nowhere", "not a level"));
  EXPECT_TRUE(reportMentions(report, Kind::kDropped, "unit.geojson", "flat", "no area"));
  EXPECT_TRUE(reportMentions(report, Kind::kDropped, "unit.geojson", "line", "LineString"));
  EXPECT_TRUE(reportMentions(report, Kind::kDropped, "amenity.geojson", "lost", "unit_ids"));
  // The four are on-half, nowhere, flat and line. The count would also reveal a unit reported
  // twice.
  EXPECT_EQ(report.counted("dropped", "unit"), 4);
}

TEST(ImdfImport, TextsFromTheVenueCannotSendControlCharactersToTheTerminal) {
  VenueBuilder v;
  v.level("L0", "0", VenueBuilder::square(104.0, 30.0, 0.001));
  // In a raw string the escapes reach the JSON parser as written, and the parser turns them into a
  // real escape character and a real tab inside the identifier.
  v.add("unit", R"({"id": "evil\u001b[2J\tid", "type": "Feature", "geometry": null,
        "properties": {"category": "room", "level_id": "L0"}})");
  imdf::ImdfDataset dataset;
  imdf::ImportReport report;
  ASSERT_TRUE(v.load(dataset, report));
  imbwriter::BuildingRecord b;
  imdf::ImdfImporter importer(dataset, report, {});
  ASSERT_TRUE(importer.run(b));
  const std::string text = report.format(false);
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  // Each control character is shown as a backslash, an x and two hex digits, so the user can still
  // recognise the identifier.
  EXPECT_NE(text.find("evil\\x1b[2J\\x09id: dropped: has no geometry"), std::string::npos) << text;
  imdf::IdentifierMap ids;
  // The table separates columns with tabs and ends rows with line breaks, so an identifier holding
  // either would split its row if written as it is.
  ids.add("a\tb\nc", "unit", "S", 24);
  ids.assign();
  const std::string table = imdf::identifierTable(ids.entries());
  EXPECT_NE(table.find("\ta\\x09b\\x0ac\n"), std::string::npos) << table;
}

struct RefusalCase {
  const char* what;
  const char* type;
  const char* text;
  const char* where;    // expected feature reference
  const char* message;  // expected part of the message
};

TEST(ImdfImport, MalformedCollectionsAreRefusedNamingFileAndFeature) {
  const RefusalCase cases[] = {
      // The venue cannot do without its levels: a broken level.geojson refuses it
      // (a broken optional file is skipped; ImdfSlips tests that).
      {"bad JSON", "level", "{\"type\": \"FeatureCollection\",\n \"features\": [,]}", "", "line 2"},
      {"not a collection", "level", R"({"type": "Feature"})", "", "FeatureCollection"},
      {"feature without id", "unit",
       R"({"type": "FeatureCollection", "features": [{"type": "Feature", "id": "ok"}, {"type": "Feature"}]})",
       "features[1]", "no \"id\""},
      {"wrong feature type", "unit",
       R"({"type": "FeatureCollection", "features": [{"type": "Feature", "id": "x", "feature_type": "level"}]})",
       "x", "feature_type"},
      {"properties not an object", "unit",
       R"({"type": "FeatureCollection", "features": [{"type": "Feature", "id": "y", "properties": []}]})",
       "y", "properties"},
  };
  for (const RefusalCase& c : cases) {
    // A new dataset and report for each case keep an error from one row from satisfying the check
    // of the next. The venue alone loads without complaint, so the refusal comes from the text
    // under test.
    VenueBuilder v;
    imdf::ImdfDataset dataset;
    imdf::ImportReport report;
    ASSERT_TRUE(v.load(dataset, report));
    EXPECT_FALSE(dataset.addCollection(c.type, c.text, report)) << c.what;
    EXPECT_TRUE(reportMentions(report, imdf::ImportReport::Kind::kError,
                               std::string(c.type) + ".geojson", c.where, c.message))
        << c.what << "\n"
        << report.format(false);
  }
}

// --- The sample venue end to end ----------------------------------------------

std::string fieldText(const char* field, size_t width) {
  return std::string(field, indoor_parser::fieldLength(field, width));
}

// Lets a unique_ptr hand the decoded building back to the engine's own release function, also when
// an assertion ends the test early. It is not called for a null pointer.
struct BuildingDeleter {
  void operator()(indoor_parser::Building* b) const { indoor_parser::release_building_data(b); }
};

class ImdfSample : public ::testing::Test {
 protected:
  void SetUp() override {
    // The conversion is repeated before each test, so no test sees changes made by another. It
    // uses the engine's own key because the engine must later decode the result. If the assertion
    // fails, GoogleTest skips the test body.
    mConversion = imdf::convertDirectory(sampleDir(), {}, indoor_parser::getScrambleKey(), false);
    ASSERT_EQ(mConversion.status, imdf::Conversion::Status::kOk)
        << mConversion.report.format(false);
  }

  // No result and an empty result both come back as an empty list. Floors are appended to the
  // caller's vector, so it must be cleared between two searches.
  std::vector<std::string> namesFound(IMData::IMDataManager& dm, const char* words, int floor,
                                      std::vector<int>* floors = nullptr) {
    std::vector<std::string> names;
    const tessaryn_indoor::vector<IMData::IMSearchResultItem>* hits = dm.searchByName(words, floor);
    if (hits == nullptr) return names;
    for (unsigned i = 0; i < hits->size(); ++i) {
      names.push_back((*hits)[i].mName.text());
      if (floors != nullptr) floors->push_back((*hits)[i].mFloor);
    }
    return names;
  }

  imdf::Conversion mConversion;
};

TEST_F(ImdfSample, DecodesWithTheEngineDecoderIntoThreeFloors) {
  const imbwriter::Bytes& r = mConversion.response;
  ASSERT_GT(r.size(), 5u);
  // The response starts with a byte of 0 that is not part of the building data, so the decoder is
  // given what follows it. The data manager further down takes the response whole.
  ASSERT_EQ(r[0], 0);
  std::unique_ptr<indoor_parser::Building, BuildingDeleter> b(
      indoor_parser::parse_data(r.data() + 1, r.size() - 1));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(fieldText(b->info->name, sizeof b->info->name), "Lotus Harbour Centre");
  EXPECT_EQ(fieldText(b->info->altName, sizeof b->info->altName), "莲港中心");
  EXPECT_EQ(b->info->defaultFloor, 1);
  ASSERT_EQ(b->header->floorCount, 3);
  // The floors run from the lowest up and skip 0, as the rule for ordinals requires.
  const int numbers[] = {-1, 1, 2};
  const char* shortNames[] = {"B1", "GF", "L1"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b->floorNumbers[i], numbers[i]);
    EXPECT_EQ(b->floors[i]->header->floorNumber, numbers[i]);
    EXPECT_EQ(std::string(b->floorShortNames[i]), shortNames[i]);
    const int regions = b->floors[i]->header->regionCount;  // packed: read by value
    EXPECT_GE(regions, 1);
  }
  // Every record identifier is unique in the building and fits its field.
  std::set<std::string> ids;
  // Shops, pubs and cons go into one set, so an identifier shared between two kinds of record
  // fails as well.
  for (int i = 0; i < 3; ++i) {
    const indoor_parser::Floor* f = b->floors[i];
    for (int k = 0; k < f->header->shopCount; ++k) {
      const indoor_parser::Shop* s = f->shops[k]->shop;
      EXPECT_TRUE(ids.insert(fieldText(s->sourceId, sizeof s->sourceId)).second);
    }
    for (int k = 0; k < f->header->pubCount; ++k) {
      EXPECT_TRUE(ids.insert(fieldText(f->pubs[k].sourceId, sizeof f->pubs[k].sourceId)).second);
    }
    for (int k = 0; k < f->header->conCount; ++k) {
      EXPECT_TRUE(ids.insert(fieldText(f->cons[k].sourceId, sizeof f->cons[k].sourceId)).second);
    }
  }
  // The equality works both ways: each record has an entry in the identifier table, and the table
  // holds nothing beyond the records and the levels.
  EXPECT_EQ(ids.size(), mConversion.identifiers.size() - 3) << "all but the three levels";
}

TEST_F(ImdfSample, ShopsTakeOccupantNamesAndMappedCategories) {
  // The pointers lead into the fixture's building, which stays unchanged during the test. Shops
  // with the same name overwrite each other here, so the map is for looking up names, not for
  // counting.
  std::map<std::string, const imbwriter::ShopRecord*> byName;
  for (const imbwriter::FloorRecord& f : mConversion.building.floors) {
    for (const imbwriter::ShopRecord& s : f.shops) byName[s.name] = &s;
    for (const imbwriter::Ring& r : f.regions) EXPECT_LT(imdf::signedArea2(r), 0);
  }
  struct Expected {
    const char* name;
    const char* category;
  };
  const Expected expected[] = {
      {"FreshMart 鲜集超市", "110"},
      {"Harbour Coffee 海港咖啡", "202"},
      {"福氣茶館", "202"},                // zh-Hant only
      {"Inkwell Books 墨香书店", "109"},  // en-GB
      // 83 bytes with the Chinese: the English alone fits the 64, uncut.
      {"The Grand Imperial Harbourfront Tea House and Dim Sum Restaurant", "201"},
      {"Starlight Cinema 星光影城", "301"},
      {"Community Room 社区活动室", "807"},  // the unit's own name, category "room"
      {"Restroom 洗手间", "601"},
      {"Pearl Bubble Tea 珍珠奶茶", "202"},  // a kiosk, named by its occupant
  };
  for (const Expected& e : expected) {
    auto it = byName.find(e.name);
    ASSERT_NE(it, byName.end()) << e.name;
    EXPECT_EQ(it->second->category, e.category) << e.name;
    const Ring& outline = it->second->outline;
    // A closed triangle has four points, the smallest outline with an area.
    ASSERT_GE(outline.size(), 4u);
    EXPECT_EQ(outline.front().dx, outline.back().dx) << e.name;
    EXPECT_EQ(outline.front().dy, outline.back().dy) << e.name;
    EXPECT_LT(imdf::signedArea2(outline), 0) << e.name << " must be clockwise";
  }
  EXPECT_EQ(byName.count("Inkwell Cafe 墨香咖啡"), 0u) << "a unit's second occupant is dropped";
  const imdf::ImportReport& report = mConversion.report;
  EXPECT_EQ(report.counted("dropped", "occupant"), 1);
  EXPECT_EQ(report.counted("left out", "unit"), 4);  // three corridors and the atrium
  EXPECT_EQ(report.counted("dropped", "unit"), 0);
  // The cinema's second polygon is a shop of its own.
  EXPECT_EQ(report.counted("changed", "polygon part as a shop"), 1);
  // Units read, less the four left out, plus the kiosks, plus one for the cinema's second polygon.
  EXPECT_EQ(report.counted("written", "shop"),
            report.counted("read", "unit") - 4 + report.counted("read", "kiosk") + 1);
  // The lift amenity serves all three floors.
  EXPECT_EQ(report.counted("written", "pub (amenity)"), report.counted("read", "amenity") + 2);
  // The three entrances in the outside wall; the doors of shops and of the
  // basement corridor are interior doors, kept without names for routes.
  EXPECT_EQ(report.counted("written", "con (opening)"), 6);
  EXPECT_EQ(report.counted("changed", "interior opening as an unnamed door"), 3);
  EXPECT_EQ(report.counted("not imported", "address"), 1);
}

TEST_F(ImdfSample, FacilitiesWithoutNamesGetTheirCategorysName) {
  const imbwriter::FloorRecord& ground = mConversion.building.floors[1];
  std::set<std::string> pubs;
  for (const imbwriter::PubConRecord& p : ground.pubs) pubs.insert(p.name + "|" + p.category);
  EXPECT_EQ(pubs.count("Lift 电梯|701"), 1u);
  EXPECT_EQ(pubs.count("Escalator 扶梯|702"), 1u);
  EXPECT_EQ(pubs.count("Information 服务台|604"), 1u);
  std::set<std::string> cons;
  // The type code is part of the text because entrances and interior doors share category 704 and
  // differ only there. The whole set is compared, so an unexpected kind of con fails too, though
  // several unnamed doors would count as one.
  for (const imbwriter::PubConRecord& c : ground.cons) {
    cons.insert(c.name + "|" + c.category + "|" + c.typeCode);
  }
  EXPECT_EQ(cons, (std::set<std::string>{"Main Entrance 正门|704|ENTRANCE",
                                         "East Entrance 东门|704|ENTRANCE", "|704|DOOR"}))
      << "the shop door is an interior door: a door without a name, not an entrance";
}

TEST_F(ImdfSample, AnAmenityOfUnitsOnSeveralFloorsIsOnEachOfThem) {
  std::set<std::string> ids;
  for (const imbwriter::FloorRecord& f : mConversion.building.floors) {
    int lifts = 0;
    for (const imbwriter::PubConRecord& p : f.pubs) {
      if (p.category != "701") continue;
      ++lifts;
      EXPECT_EQ(p.name, "Lift 电梯");
      EXPECT_TRUE(ids.insert(p.sourceId).second) << p.sourceId;
    }
    EXPECT_EQ(lifts, 1) << "floor " << int(f.number);
  }
  std::set<std::string> mapped;
  // Goes back from the short identifiers in the records to the ones in the IMDF files. Three
  // different results show that each copy of the lift has an entry of its own.
  for (const imdf::IdentifierMap::Entry& e : mConversion.identifiers) {
    if (ids.count(e.shortId) != 0) mapped.insert(e.imdfId);
  }
  ASSERT_EQ(mapped.size(), 3u);
  const std::string lift = *mapped.begin();  // the bare identifier sorts first
  EXPECT_EQ(mapped.count(lift + "@2"), 1u);
  EXPECT_EQ(mapped.count(lift + "@1"), 1u);
}

TEST_F(ImdfSample, ImportIsDeterministic) {
  imdf::Conversion again =
      imdf::convertDirectory(sampleDir(), {}, indoor_parser::getScrambleKey(), false);
  ASSERT_EQ(again.status, imdf::Conversion::Status::kOk);
  // Compares the full bytes and the full table, so anything that varied between runs, such as the
  // order of a hashed container, would show up.
  EXPECT_EQ(again.response, mConversion.response);
  EXPECT_EQ(imdf::identifierTable(again.identifiers),
            imdf::identifierTable(mConversion.identifiers));
}

TEST_F(ImdfSample, TheJsonDescriptionPacksToTheSameBlob) {
  imbjson::Diagnostics diagnostics;
  diagnostics.setStrict(true);
  imbwriter::Bytes packed;
  // Two routes to one blob: the importer writes it directly, and here the JSON text is packed
  // again with the same key and form. A field that the JSON left out or rounded would make the
  // bytes differ.
  ASSERT_TRUE(imbjson::packBuildingJson(imdf::buildingJson(mConversion.building),
                                        imbjson::BlobForm::kResponse,
                                        indoor_parser::getScrambleKey(), packed, diagnostics))
      << diagnostics.format();
  EXPECT_EQ(packed, mConversion.response);
}

TEST_F(ImdfSample, LoadsFloorsAndIsFoundByNameInBothLanguages) {
  IMData::IMDataManager dm;
  // The manager takes a pointer to writable bytes, so it gets a copy and the fixture's response
  // stays as it was.
  imbwriter::Bytes r = mConversion.response;
  ASSERT_EQ(dm.parseResponseData(r.data(), static_cast<int>(r.size()), true), 0);
  ASSERT_NE(dm.mCurrentBuilding, nullptr);
  // Nothing has asked for a floor yet: the manager opens the building at its default floor.
  EXPECT_EQ(dm.mCurrentFloor, 1);
  for (const imbwriter::FloorRecord& f : mConversion.building.floors) {
    IndoorMap::IMFeature* root = dm.loadFloor(f.number);
    ASSERT_NE(root, nullptr) << int(f.number);
    EXPECT_EQ(dm.mCurrentFloor, f.number);
    // The root feature counts the outline regions of the floor, while shops, pubs and cons are
    // counted together in the next check.
    EXPECT_EQ(root->mFeaturesCount, static_cast<int>(f.regions.size()));
    EXPECT_EQ(dm.getAllFeaturesOnCurrentFloor().size(),
              f.shops.size() + f.pubs.size() + f.cons.size());
  }
  dm.setupSearch("");
  std::vector<int> floors;
  // Floor 0 does not exist as a floor and searches the whole building: this hit is on floor 1, and
  // the one for "墨香" below is on floor 2.
  EXPECT_EQ(namesFound(dm, "coffee", 0, &floors),
            (std::vector<std::string>{"Harbour Coffee 海港咖啡"}));
  EXPECT_EQ(floors, (std::vector<int>{1}));
  EXPECT_EQ(namesFound(dm, "海港咖啡", 0), (std::vector<std::string>{"Harbour Coffee 海港咖啡"}));
  EXPECT_EQ(namesFound(dm, "福氣", 0), (std::vector<std::string>{"福氣茶館"}));
  EXPECT_EQ(namesFound(dm, "珍珠奶茶", 1), (std::vector<std::string>{"Pearl Bubble Tea 珍珠奶茶"}));
  floors.clear();
  EXPECT_EQ(namesFound(dm, "墨香", 0, &floors),
            (std::vector<std::string>{"Inkwell Books 墨香书店"}));
  EXPECT_EQ(floors, (std::vector<int>{2}));
  EXPECT_EQ(namesFound(dm, "dim sum", 0).size(), 1u) << "the whole English name, never cut";
  // The basement shop is listed as FreshMart after its occupant, so a word from the unit's own
  // name must find nothing there.
  EXPECT_EQ(namesFound(dm, "supermarket", -1).size(), 0u) << "the occupant's name, not the unit's";
  EXPECT_EQ(namesFound(dm, "FreshMart", -1).size(), 1u);
}

// --- The program, as scripts run it -------------------------------------------

#ifdef IMDF2IMB_PATH

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "imdf-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer with its own
    // terminator, not the string's constant text.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr) mPath = buf.data();
  }
  ~TempDir() {
    // With an error code the removal reports failure instead of throwing, which a destructor must
    // not do. An empty path means no directory was made, so nothing is removed.
    std::error_code ec;
    if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
  }
  std::string operator/(const std::string& name) const { return mPath + "/" + name; }

 private:
  std::string mPath;
};

struct ToolRun {
  // The program's exit status, or -1 when it did not end by exiting, for example when a signal
  // stopped it.
  int status;
  std::string out;
  std::string err;
};

// Paths come from the test itself; quoting keeps them one argument each.
ToolRun runTool(const TempDir& dir, const std::string& arguments) {
  const std::string out = dir / "stdout";
  const std::string err = dir / "stderr";
  const std::string command =
      std::string("'") + IMDF2IMB_PATH + "' " + arguments + " >'" + out + "' 2>'" + err + "'";
  // This is a wait status, not the exit status itself, so it has to be unpacked with the macros
  // below.
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out), readFile(err)};
}

// Protects blanks and other shell characters, but a path that itself contains a single quote would
// end the quoting early.
std::string quote(const std::string& path) { return "'" + path + "'"; }

TEST(Imdf2ImbTool, WritesTheBlobTheJsonAndTheIdentifierTable) {
  TempDir dir;
  const ToolRun run = runTool(dir, quote(sampleDir()) + " " + quote(dir / "venue.imb") +
                                       " --json " + quote(dir / "venue.json") + " --id-map " +
                                       quote(dir / "ids.tsv") + " --key 0x1234");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("summary: written: building 1"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("left out: category \"walkway\""), std::string::npos) << run.err;
  // The same conversion is done through the library with the key given on the command line, so the
  // three files can be compared in full and not just for being there.
  const imdf::Conversion c = imdf::convertDirectory(sampleDir(), {}, 0x1234, false);
  const std::string blob = readFile(dir / "venue.imb");
  EXPECT_EQ(imbwriter::Bytes(blob.begin(), blob.end()), c.response);
  EXPECT_EQ(readFile(dir / "venue.json"), imdf::buildingJson(c.building));
  EXPECT_EQ(readFile(dir / "ids.tsv"), imdf::identifierTable(c.identifiers));
}

struct ToolCase {
  const char* what;
  // An owned string, unlike its neighbours, because it is put together from temporary paths while
  // the test runs.
  std::string arguments;
  int status;
  const char* stderrText;
};

TEST(Imdf2ImbTool, ExitStatusTellsWhatWentWrongAndNothingIsWritten) {
  TempDir dir;
  const std::string broken = dir / "broken";
  // Copies the files of the sample into a new directory, so each variant is damaged in one place
  // and the sample itself stays intact.
  std::filesystem::copy(sampleDir(), broken);
  writeFile(broken + "/level.geojson",
            "{\"type\": \"FeatureCollection\", \"features\": [\n  {]}\n");
  // A broken file the venue can do without is skipped, unless --strict.
  const std::string brokenUnits = dir / "broken-units";
  std::filesystem::copy(sampleDir(), brokenUnits);
  writeFile(brokenUnits + "/unit.geojson",
            "{\"type\": \"FeatureCollection\", \"features\": [\n  {]}\n");
  const std::string noLevels = dir / "no-levels";
  std::filesystem::copy(sampleDir(), noLevels);
  std::filesystem::remove(noLevels + "/level.geojson");
  const std::string odd = dir / "odd";
  std::filesystem::copy(sampleDir(), odd);
  std::filesystem::remove(odd + "/unit.geojson");
  // A directory that bears the name of an expected file. It cannot be read as one, which counts as
  // a reading problem (status 3), whereas the absent level file above is a problem of the venue
  // (status 1).
  std::filesystem::create_directory(odd + "/unit.geojson");
  const std::string out = quote(dir / "out.imb");
  // The expected statuses fall into four groups: 0 for help, 1 for a venue that is refused, 2 for
  // a wrong command line and 3 for files that cannot be read. The last row fails under --strict
  // because the sample itself has a dropped occupant.
  const ToolCase cases[] = {
      {"help", "--help", 0, ""},
      {"no arguments", "", 2, "expected DIR and OUTPUT.imb"},
      {"unknown option", "--frobnicate " + quote(sampleDir()) + " " + out, 2, "unknown option"},
      {"bad building id", "--building-id ../x " + quote(sampleDir()) + " " + out, 2,
       "--building-id"},
      {"bad key", "--key 12 " + quote(sampleDir()) + " " + out, 2, "--key"},
      {"missing directory", quote(dir / "nowhere") + " " + out, 3, "cannot read the directory"},
      {"bad JSON", quote(broken) + " " + out, 1,
       "level.geojson: error: not valid JSON near line 2"},
      {"strict with a broken optional file", "--strict " + quote(brokenUnits) + " " + out, 1,
       "unit.geojson: dropped: not valid JSON near line 2"},
      {"a directory for a file", quote(odd) + " " + out, 3, "not a regular file"},
      {"no levels", quote(noLevels) + " " + out, 1, "level.geojson: error: missing or empty"},
      {"strict with drops", "--strict " + quote(sampleDir()) + " " + out, 1, "--strict"},
  };
  for (const ToolCase& c : cases) {
    const ToolRun run = runTool(dir, c.arguments);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
    // An empty expected text is found in any output, so for the help row only the status and the
    // absence of the output file count.
    EXPECT_NE(run.err.find(c.stderrText), std::string::npos) << c.what << "\n" << run.err;
    // All rows that name an output use the same path. A file written by one row would therefore
    // also fail the rows after it, so look at the first failure.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.imb")) << c.what;
  }
  // Help belongs on standard output, not with the errors, so that a script can pipe it.
  EXPECT_NE(runTool(dir, "--help").out.find("exit status"), std::string::npos);
}

#endif  // IMDF2IMB_PATH

}  // namespace
