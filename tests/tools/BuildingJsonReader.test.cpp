// What the JSON reader promises a data author: every value that cannot be
// stored exactly is refused with the JSON path of the value, texts are never
// cut, coordinates become offsets rounded to the nearest millionth of a
// degree, and questionable data gets a warning (an error with --strict).
#include "BuildingJsonReader.h"
#include "BuildingPacker.h"
#include "Utf8.h"

#include <cJSON.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using imbjson::BuildingJsonReader;
using imbjson::Diagnostics;
using imbwriter::BuildingRecord;

// One floor with a region, a shop and one facility in each list; clockwise
// rings, texts well inside their fields.
const char kBase[] = R"({
  "buildingId": "B001",
  "name": "Hall",
  "origin": {"lat": 22.5, "lon": 113.9},
  "outline": [[113.9, 22.5], [113.9, 22.501], [113.901, 22.501], [113.901, 22.5], [113.9, 22.5]],
  "floors": [{
    "number": 1, "name": "1F", "floorId": "B001-1F",
    "regions": [[[113.9, 22.5], [113.9, 22.501], [113.901, 22.501], [113.901, 22.5]]],
    "shops": [{"name": "Shop", "sourceId": "S1", "category": "101",
               "outline": [[113.9001, 22.5001], [113.9001, 22.5002], [113.9002, 22.5002],
                           [113.9002, 22.5001]]}],
    "pubs": [{"sourceId": "P1", "name": "Toilet", "location": [113.9003, 22.5003]}],
    "cons": [{"sourceId": "C1", "name": "Lift", "location": [113.9004, 22.5004]}]
  }]
})";

// cJSON_Delete frees a node with everything below it, so a JsonPtr may hold a root only, never a
// node inside another tree.
struct CJsonDeleter {
  void operator()(cJSON* node) const { cJSON_Delete(node); }
};
using JsonPtr = std::unique_ptr<cJSON, CJsonDeleter>;

// `text` with the value at a dotted path ("floors.0.shops.0.name") replaced
// by `value` (JSON text), or removed when `value` is null. An index one past
// the end of an array appends.
std::string withValue(const std::string& text, const std::string& path, const char* value) {
  // `root` owns the tree and `node` only walks through it. Whatever is added further down becomes
  // part of the tree and is freed with it.
  JsonPtr root(cJSON_Parse(text.c_str()));
  cJSON* node = root.get();
  std::string rest = path;
  while (true) {
    const size_t dot = rest.find('.');
    // On the last key `dot` is npos, and substr(0, npos) gives the whole rest, so it needs no case
    // of its own.
    const std::string key = rest.substr(0, dot);
    const bool last = dot == std::string::npos;
    const bool isIndex = cJSON_IsArray(node);
    // The container decides how a key is read: "0" is an index when the node is an array, and
    // would be a member name in an object.
    const int index = isIndex ? std::atoi(key.c_str()) : 0;
    if (last) {
      if (value == nullptr) {
        if (isIndex) {
          cJSON_DeleteItemFromArray(node, index);
        } else {
          cJSON_DeleteItemFromObjectCaseSensitive(node, key.c_str());
        }
      } else {
        cJSON* replacement = cJSON_Parse(value);
        EXPECT_NE(replacement, nullptr) << value;
        // Deleting and adding, rather than replacing, also works for keys the base does not have,
        // such as altName. The delete has to happen as well, or the key would stand there twice,
        // which the reader refuses. The member moves to the end of its object.
        if (!isIndex) {
          cJSON_DeleteItemFromObjectCaseSensitive(node, key.c_str());
          // The base has one floor, so "floors.1" arrives here with index 1 and size 1 and appends
          // a second one.
          cJSON_AddItemToObject(node, key.c_str(), replacement);
        } else if (index == cJSON_GetArraySize(node)) {
          cJSON_AddItemToArray(node, replacement);
        } else {
          cJSON_ReplaceItemInArray(node, index, replacement);
        }
      }
      break;
    }
    node = isIndex ? cJSON_GetArrayItem(node, index)
                   : cJSON_GetObjectItemCaseSensitive(node, key.c_str());
    // ASSERT_NE cannot be used in a function that returns a value. The failure is recorded here,
    // and the next line stops the walk before a null node is used.
    EXPECT_NE(node, nullptr) << path;
    if (node == nullptr) return text;
    rest = rest.substr(dot + 1);
  }
  // Printing changes the layout but not the content: cJSON passes bytes above 0x7F through as they
  // are, so the broken UTF-8 of the InvalidUtf8 case still reaches the reader. The printed text is
  // cJSON's allocation, hence the copy and cJSON_free.
  char* printed = cJSON_Print(root.get());
  std::string result = printed;
  cJSON_free(printed);
  return result;
}

std::string baseWith(const std::string& path, const char* value) {
  return withValue(kBase, path, value);
}

// The reader reports into the caller's diagnostics, which can therefore still be examined after
// the reader itself is gone.
bool readJson(const std::string& text, BuildingRecord& record, Diagnostics& diagnostics) {
  BuildingJsonReader reader(diagnostics);
  return reader.read(text, record);
}

// The first error whose place is `where`, or null.
const imbjson::Diagnostic* findAt(const std::vector<imbjson::Diagnostic>& list,
                                  const std::string& where) {
  // The path must be equal, so an error on a parent or a child of the value does not count. The
  // result points into `list` and holds only while that list lives unchanged.
  for (const imbjson::Diagnostic& d : list) {
    if (d.where == where) return &d;
  }
  return nullptr;
}

// The tables below change a value or two of this document and attribute the outcome to that
// change. This only works if the base itself gives neither an error nor a warning.
TEST(BuildingJsonReader, ReadsTheBaseDocumentWithoutComplaint) {
  BuildingRecord record;
  Diagnostics diagnostics;
  ASSERT_TRUE(readJson(kBase, record, diagnostics)) << diagnostics.format();
  EXPECT_TRUE(diagnostics.warnings().empty()) << diagnostics.format();
  EXPECT_EQ(record.sourceId, "B001") << "sourceId defaults to buildingId";
  EXPECT_EQ(record.defaultFloor, 1) << "defaultFloor defaults to the first floor";
  ASSERT_EQ(record.floors.size(), 1u);
  EXPECT_EQ(record.floors[0].shops[0].category, "101");
  EXPECT_EQ(record.floors[0].pubs[0].name, "Toilet");
  EXPECT_EQ(record.floors[0].cons[0].sourceId, "C1");
}

// Rows with a single change end at `says`, which leaves path2 and value2 null. A null path2 means
// no second change, whereas a null value means removal.
struct RefusalCase {
  const char* name;
  const char* path;             // dotted path into the base document
  const char* value;            // replacement JSON text, or null to remove the value
  const char* where;            // JSON path the error must name
  const char* says;             // part of the message
  const char* path2 = nullptr;  // an optional second change
  const char* value2 = nullptr;
};

// Limits count bytes, not characters: the facility name has 18 ASCII characters and three of three
// bytes, 27 in all, and 22 three-byte characters make the 66 of altName. In hex fields two digits
// make a byte, so the 50 digits of the reserved case are 25 bytes, one over the limit. A missing
// value is reported at the path where it would have stood.
const RefusalCase kRefusals[] = {
    {"ShopNameOneByteTooLong", "floors.0.shops.0.name",
     "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"",
     "$.floors[0].shops[0].name", "65 bytes of UTF-8 but the field holds at most 64"},
    {"FacilityNameCountsBytesNotCharacters", "floors.0.pubs.0.name", "\"Accessible Toilet 无障碍\"",
     "$.floors[0].pubs[0].name", "27 bytes"},
    {"BuildingIdTooLong", "buildingId", "\"ABCDEFGHIJKLM\"", "$.buildingId", "at most 12"},
    {"AltNameTooLong", "altName", "\"海海海海海海海海海海海海海海海海海海海海海海\"", "$.altName",
     "66 bytes"},
    {"FloorIdTooLong", "floors.0.floorId", "\"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\"",
     "$.floors[0].floorId", "at most 40"},
    {"ShortNameTooLong", "floors.0.shortName", "\"Level 1F\\u00e9\"", "$.floors[0].shortName",
     "at most 8"},
    {"FacilityCmsIdTooLong", "floors.0.cons.0.cmsId", "\"C0000000000001\"",
     "$.floors[0].cons[0].cmsId", "at most 12"},
    {"BrandIsNotDecimal", "floors.0.shops.0.brandId", "\"food\"", "$.floors[0].shops[0].brandId",
     "decimal number"},
    {"CategoryWithTrailingLetters", "floors.0.pubs.0.category", "\"12a\"",
     "$.floors[0].pubs[0].category", "decimal number"},
    {"CategoryIntegerTooWide", "floors.0.shops.0.category", "123456789",
     "$.floors[0].shops[0].category", "9 digits"},
    {"TextOfWrongType", "name", "5", "$.name", "must be a string, found a number"},
    {"InvalidUtf8", "floors.0.name", "\"1\xC3\"", "$.floors[0].name", "not valid UTF-8"},
    {"MissingShopSourceId", "floors.0.shops.0.sourceId", nullptr, "$.floors[0].shops[0].sourceId",
     "is missing"},
    {"MissingOrigin", "origin", nullptr, "$.origin", "is missing"},
    {"PointWithOneNumber", "floors.0.shops.0.outline.1", "[113.9]",
     "$.floors[0].shops[0].outline[1]", "[longitude, latitude]"},
    {"LatitudeOutOfRange", "floors.0.pubs.0.location", "[113.9, 91]",
     "$.floors[0].pubs[0].location[1]", "outside the range"},
    {"FloorNumberOutOfRange", "floors.0.number", "128", "$.floors[0].number", "outside the range"},
    {"FloorNumberNotWhole", "floors.0.number", "1.5", "$.floors[0].number", "whole number"},
    {"DuplicateFloorNumber", "floors.1", R"({"number": 1, "name": "again", "floorId": "X"})",
     "$.floors[1].number", "appears twice"},
    {"ShopReservedTooLong", "floors.0.shops.0.reserved",
     "\"00112233445566778899aabbccddeeff0011223344556677 88\"", "$.floors[0].shops[0].reserved",
     "at most 24"},
    {"HexWithOddDigits", "headerSkip", "\"abc\"", "$.headerSkip", "odd number"},
    {"RegionsNotAnArray", "floors.0.regions", "{}", "$.floors[0].regions", "must be an array"},
    // Checked by the writer, reported with the same JSON path.
    {"SectionTheDecoderWouldNotRead", "sections",
     R"({"aux1": {"present": false}, "aux2": {"present": true}})", "$.sections.aux2",
     "formatVariant", "formatVariant", "2"},
};

// A suite cannot mix TEST and TEST_P, so the table has a fixture name of its own. A case then
// appears as BuildingJsonReader/BuildingJsonReaderRefuses.NamingTheJsonPath/BuildingIdTooLong.
class BuildingJsonReaderRefuses : public testing::TestWithParam<RefusalCase> {};

TEST_P(BuildingJsonReaderRefuses, NamingTheJsonPath) {
  const RefusalCase& c = GetParam();
  std::string text = baseWith(c.path, c.value);
  // The second change is applied to the result of the first, so that both stand in one document,
  // as a section and the formatVariant it is checked against.
  if (c.path2 != nullptr) text = withValue(text, c.path2, c.value2);
  imbwriter::Bytes blob;
  Diagnostics diagnostics;
  // These cases take the whole way to a blob instead of readJson, because some refusals come only
  // from the writer, after the reading is done.
  EXPECT_FALSE(imbjson::packBuildingJson(text, imbjson::BlobForm::kResponse, 1, blob, diagnostics));
  EXPECT_TRUE(blob.empty());
  const imbjson::Diagnostic* d = findAt(diagnostics.errors(), c.where);
  // This has to be an ASSERT, since `d` is dereferenced next. On failure the full list shows which
  // path the error was given instead.
  ASSERT_NE(d, nullptr) << diagnostics.format();
  EXPECT_NE(d->message.find(c.says), std::string::npos) << d->message;
}

INSTANTIATE_TEST_SUITE_P(BuildingJsonReader, BuildingJsonReaderRefuses,
                         testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                           // googletest accepts only letters, digits and underscores in these
                           // names and needs them to be unique, which binds the `name` column of
                           // the table.
                           return std::string(info.param.name);
                         });

TEST(BuildingJsonReader, NeverCutsACharacterAndSuggestsAWholeOne) {
  // 63 ASCII bytes and a three-byte character: 66 bytes, and the 64-byte cut
  // would fall inside the character.
  const std::string ascii(63, 'a');
  const std::string name = ascii + "\xE6\xB5\xB7";
  BuildingRecord record;
  Diagnostics diagnostics;
  // The quoted temporary lives until the end of the whole expression, so its c_str() is still
  // valid while baseWith parses it.
  EXPECT_FALSE(readJson(baseWith("floors.0.shops.0.name", ("\"" + name + "\"").c_str()), record,
                        diagnostics));
  const imbjson::Diagnostic* d = findAt(diagnostics.errors(), "$.floors[0].shops[0].name");
  ASSERT_NE(d, nullptr) << diagnostics.format();
  // Stepping back from 64 to the last character boundary leaves 63 bytes. The closing quote in the
  // expected text proves that no part of the cut character follows.
  EXPECT_NE(d->message.find("the first 63 bytes that fit are \"" + ascii + "\""), std::string::npos)
      << d->message;
}

// Together with ShopNameOneByteTooLong this fixes the limit from both sides: 64 bytes pass and 65
// are refused.
TEST(BuildingJsonReader, TakesTextsThatFillTheirFieldExactly) {
  // 21 three-byte characters and one ASCII byte: exactly 64 bytes.
  std::string name;
  for (int i = 0; i < 21; ++i) name += "\xE6\xB5\xB7";
  name += "!";
  const std::string facility = "Accessible WC \xE6\x97\xA0\xE9\x9A\x9C\xE7\xA2\x8D";  // 23 bytes
  std::string text = baseWith("floors.0.shops.0.name", ("\"" + name + "\"").c_str());
  BuildingRecord record;
  Diagnostics diagnostics;
  ASSERT_TRUE(readJson(text, record, diagnostics)) << diagnostics.format();
  EXPECT_EQ(record.floors[0].shops[0].name, name);
  // This starts from the base again, so the shop name is short once more and only the facility
  // name is being tried.
  text = baseWith("floors.0.pubs.0.name", ("\"" + facility + "\"").c_str());
  ASSERT_TRUE(readJson(text, record, diagnostics)) << diagnostics.format();
  EXPECT_EQ(record.floors[0].pubs[0].name, facility);
}

TEST(BuildingJsonReader, SyntaxErrorsNameLineAndColumn) {
  const std::string text = "{\n  \"buildingId\": \"B\",\n  \"name\": ,\n}";
  BuildingRecord record;
  Diagnostics diagnostics;
  EXPECT_FALSE(readJson(text, record, diagnostics));
  ASSERT_EQ(diagnostics.errors().size(), 1u);
  // The value is missing before the comma on the third line. rfind with position 0 matches only at
  // the start of the text, and the column is left open.
  EXPECT_EQ(diagnostics.errors()[0].where.rfind("line 3, column ", 0), 0u)
      << diagnostics.errors()[0].where;
}

// cJSON_Parse alone would accept this, as it stops after the first complete value and ignores the
// rest.
TEST(BuildingJsonReader, RefusesTrailingTextAfterTheDocument) {
  BuildingRecord record;
  Diagnostics diagnostics;
  EXPECT_FALSE(readJson(std::string(kBase) + "\n{}", record, diagnostics));
  EXPECT_TRUE(diagnostics.hasErrors());
}

TEST(BuildingJsonReader, RefusesAnEscapedNulInsteadOfDroppingTheRest) {
  // cJSON would end the string at the NUL; the rest of the name would be lost.
  BuildingRecord record;
  Diagnostics diagnostics;
  std::string text = kBase;
  // The text is edited directly because withValue would run it through cJSON and lose everything
  // after the NUL before the reader saw it. The 6 covers Hall with its two quotes.
  text.replace(text.find("\"Hall\""), 6, "\"Hall\\u0000East\"");
  EXPECT_FALSE(readJson(text, record, diagnostics));
  ASSERT_FALSE(diagnostics.errors().empty());
  EXPECT_NE(diagnostics.errors()[0].message.find("\\u0000"), std::string::npos);
}

TEST(BuildingJsonReader, RefusesARepeatedKey) {
  const std::string text = baseWith("name", "\"Hall\"");
  // withValue cannot build this, as it deletes the old member before adding the new one. Here
  // substr(1) drops the opening brace, and a second name is put in front of all the members.
  const std::string repeated = "{\"name\": \"Other\", " + text.substr(1);
  BuildingRecord record;
  Diagnostics diagnostics;
  EXPECT_FALSE(readJson(repeated, record, diagnostics));
  EXPECT_NE(findAt(diagnostics.errors(), "$.name"), nullptr) << diagnostics.format();
}

TEST(BuildingJsonReader, RoundsCoordinatesToTheNearestMillionth) {
  struct Case {
    const char* lon;
    int32_t dx;
  };
  // dx counts millionths of a degree from the origin's longitude 113.9. 113.90000051 lies 0.51
  // millionths east and gives 1, while 113.89999949 lies 0.51 west and gives -1; truncation would
  // make both 0. At 0.49 on either side the result is 0.
  const Case cases[] = {
      {"113.900123", 123},   // six decimals are exact
      {"113.90000049", 0},   // below a half: down
      {"113.90000051", 1},   // above a half: up, not truncated
      {"113.89999949", -1},  // west of the origin: away from zero
      {"113.89999951", 0},
  };
  for (const Case& c : cases) {
    const std::string point = std::string("[") + c.lon + ", 22.5]";
    BuildingRecord record;
    Diagnostics diagnostics;
    ASSERT_TRUE(readJson(baseWith("floors.0.cons.0.location", point.c_str()), record, diagnostics))
        << diagnostics.format();
    EXPECT_EQ(record.floors[0].cons[0].location.dx, c.dx) << c.lon;
    // The latitude equals the origin's 22.5, so any other dy would mean that the axes were mixed
    // up or the offset was taken wrongly.
    EXPECT_EQ(record.floors[0].cons[0].location.dy, 0) << c.lon;
  }
}

struct WarningCase {
  const char* name;
  const char* path;
  const char* value;
  const char* where;
  const char* says;
};

// The first ring runs east before north, the reverse of the base's. altname differs from the real
// key only in case. The far point is 0.09 degrees from the origin. S1 already belongs to the shop,
// so the lift is the second use: the warning stands at the lift, and its message names the shop's
// path.
const WarningCase kWarnings[] = {
    {"CounterClockwiseRegion", "floors.0.regions.0",
     "[[113.9, 22.5], [113.901, 22.5], [113.901, 22.501], [113.9, 22.501]]",
     "$.floors[0].regions[0]", "counter-clockwise"},
    {"RingWithTwoPoints", "floors.0.shops.0.outline", "[[113.9001, 22.5001], [113.9002, 22.5002]]",
     "$.floors[0].shops[0].outline", "fewer than 3 points"},
    {"MisspeltKey", "altname", "\"x\"", "$.altname", "did you mean \"altName\"?"},
    {"ShopsWithoutRegions", "floors.0.regions", "[]", "$.floors[0].regions", "first region"},
    {"DefaultFloorMissing", "defaultFloor", "2", "$.defaultFloor", "not one of the building's"},
    {"PointFarFromOrigin", "floors.0.pubs.0.location", "[113.99, 22.5]",
     "$.floors[0].pubs[0].location", "swapped"},
    {"RepeatedSourceId", "floors.0.cons.0.sourceId", "\"S1\"", "$.floors[0].cons[0].sourceId",
     "$.floors[0].shops[0].sourceId"},
};

class BuildingJsonReaderWarns : public testing::TestWithParam<WarningCase> {};

// Each document is read twice, each time with its own Diagnostics, so that the strict result
// cannot contain anything left over from the lenient one.
TEST_P(BuildingJsonReaderWarns, AndStrictRefuses) {
  const WarningCase& c = GetParam();
  const std::string text = baseWith(c.path, c.value);
  BuildingRecord record;
  Diagnostics lenient;
  const bool read = readJson(text, record, lenient);
  // If even the lenient read fails, the finding is looked up among the errors instead; the path
  // and the text must match either way.
  const imbjson::Diagnostic* d = findAt(read ? lenient.warnings() : lenient.errors(), c.where);
  ASSERT_NE(d, nullptr) << lenient.format();
  EXPECT_NE(d->message.find(c.says), std::string::npos) << d->message;
  Diagnostics strict;
  strict.setStrict(true);
  // `record` is only a place to read into here; its content is not examined after either read.
  EXPECT_FALSE(readJson(text, record, strict));
  EXPECT_NE(findAt(strict.errors(), c.where), nullptr) << strict.format();
}

INSTANTIATE_TEST_SUITE_P(BuildingJsonReader, BuildingJsonReaderWarns, testing::ValuesIn(kWarnings),
                         [](const testing::TestParamInfo<WarningCase>& info) {
                           return std::string(info.param.name);
                         });

// The bytes are a at 0, b at 1, the three-byte character at 2 to 4 and the two-byte one at 5 and
// 6. A limit of 6 would split the last character and falls back to 5; limits of 4 and 3 both fall
// inside the middle one and fall back to 2.
TEST(Utf8, FitLengthEndsOnACharacterBoundary) {
  const std::string text = "ab\xE6\xB5\xB7\xC3\xA9";  // a b 海 é: 7 bytes
  EXPECT_EQ(imbjson::utf8FitLength(text, 7), 7u);
  EXPECT_EQ(imbjson::utf8FitLength(text, 6), 5u);
  EXPECT_EQ(imbjson::utf8FitLength(text, 4), 2u);
  EXPECT_EQ(imbjson::utf8FitLength(text, 3), 2u);
  EXPECT_EQ(imbjson::utf8FitLength(text, 2), 2u);
  size_t bad = 0;
  EXPECT_FALSE(imbjson::isValidUtf8("ok\xE6\xB5", &bad));
  // The sequence starting with E6 lacks its third byte. The offset reported is that of its first
  // byte, 2, not the end of the text at 4.
  EXPECT_EQ(bad, 2u);
}

}  // namespace
