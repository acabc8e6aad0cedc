/*
 * Tests the style table from text to finished style: type map lines turn categories and
 * identifiers into packed keys, style text in CSV or JSON form supplies records by code, and a
 * lookup resolves a feature to a key and merges the records of its codes. A key holds up to three
 * codes of four decimal digits each, so many expected numbers can be read off in groups of four.
 * Loading has to come before lookup, and a failed load must leave the earlier table in force. The
 * sample tests at the end run the same path over the sample building and over damaged texts.
 */
#include "IMStyleMap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "IMDataManager.h"
#include "IMFeature.h"
#include "IndoorLog.h"
#include "LogCapture.h"
#include "TestPaths.h"

using IndoorMap::IMFeature;
using IndoorMap::IMStyle;
using IndoorMap::IMStyleLevel;
using IndoorMap::IMStyleMap;

namespace {

std::string readFile(const std::string& path) {
  // A file that cannot be opened yields an empty string, not an error, so callers must check for
  // emptiness before they trust a comparison.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

_GLKVector4f rgba(int r, int g, int b, int a) {
  _GLKVector4f c = {{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}};
  return c;
}

void expectColor(const _GLKVector4f& actual, const _GLKVector4f& expected, const char* what) {
  // Neighbouring byte values lie 1/255, about 0.004, apart, so a tolerance of 1e-6 absorbs
  // rounding yet still tells them apart.
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(actual.v[i], expected.v[i], 1e-6) << what << "[" << i << "]";
}

std::string str(const tessaryn_indoor::string& s) { return s.text(); }

// Every member of two records, so that a difference says which one.
void expectSameRecord(const IMStyle& a, const IMStyle& b, const std::string& where) {
  EXPECT_EQ(a.mLevel, b.mLevel) << where;
  EXPECT_FLOAT_EQ(a.mHeight, b.mHeight) << where;
  EXPECT_FLOAT_EQ(a.mLineSize, b.mLineSize) << where;
  EXPECT_FLOAT_EQ(a.mTextSize, b.mTextSize) << where;
  expectColor(a.mLineColor, b.mLineColor, (where + " line").c_str());
  expectColor(a.mTopColor, b.mTopColor, (where + " top").c_str());
  expectColor(a.mSideColor, b.mSideColor, (where + " side").c_str());
  expectColor(a.mSideColor2, b.mSideColor2, (where + " side2").c_str());
  expectColor(a.mHighlightColor, b.mHighlightColor, (where + " highlight").c_str());
  expectColor(a.mTextColor, b.mTextColor, (where + " text").c_str());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.mLabelParams[i], b.mLabelParams[i]) << where << " p" << i;
  EXPECT_EQ(str(a.mIconName), str(b.mIconName)) << where;
}

// code -> facet -> records, for comparing whole tables.
typedef std::map<long, std::vector<std::vector<IMStyle>>> TableDump;

// The std::map orders the codes by number, so two tables can be compared even if their buckets
// were filled in a different order.
TableDump dumpTable(const IMStyleMap& map) {
  TableDump dump;
  IMStyleMap::LevelMap::iterator it(&map.mStyleLevels);
  while (it.next()) {
    std::vector<std::vector<IMStyle>>& facets = dump[it.key()];
    // Each code gets all its facet slots, empty ones too, so comparisons may index any facet
    // without a check.
    facets.resize(IMStyleLevel::kFacetCount);
    for (int f = 0; f < IMStyleLevel::kFacetCount; ++f) {
      for (unsigned i = 0; i < it.value().mFacets[f].size(); ++i)
        facets[f].push_back(it.value().mFacets[f][i]);
    }
  }
  return dump;
}

// Returns -1 for an unmapped type. The 64-bit result is needed because a packed key such as
// 100120013001 does not fit in 32 bits.
int64_t typeKey(const IMStyleMap& map, int type) {
  int64_t bucket = map.mTypeMap._find(type);
  return bucket < 0 ? -1 : map.mTypeMap.value_at(bucket);
}

int64_t nameKey(const IMStyleMap& map, const char* name) {
  int64_t bucket = map.mNameMap._find(tessaryn_indoor::string(name));
  return bucket < 0 ? -1 : map.mNameMap.value_at(bucket);
}

// Records of one code and facet.
std::vector<IMStyle> recordsOf(const IMStyleMap& map, long code, int facet) {
  // The records are copied out, so the result stays valid when the map changes. A missing code
  // gives an empty vector, and the .at(0) used by callers then throws instead of reading out of
  // bounds.
  std::vector<IMStyle> out;
  long bucket = map.mStyleLevels._find(code);
  if (bucket < 0) return out;
  const tessaryn_indoor::vector<IMStyle>& v = map.mStyleLevels.value_at(bucket).mFacets[facet];
  for (unsigned i = 0; i < v.size(); ++i) out.push_back(v[i]);
  return out;
}

// A small table: areas 1001 and 1002, line 2001, label 3001 at two levels,
// the floor 1901, the background 1902 and a full record 980.
const char* kStyleCsv =
    "code,name,level,columns\n"
    "1001,area a,0,2.5,FF000010,FF000011,FF000012,FF000013,FF000014\n"
    "1002,area b,0,3.5,FF000020,FF000021,FF000022,FF000023,FF000024\n"
    "2001,line,0,1.5,FF000030,FF000031,FF000032\n"
    "3001,label,12,20,FF000040,1,2,3,1,50,icon_a\n"
    "3001,label,17,26,FF000041,1,2,0,1,60,icon_b\n"
    "1901,floor,0,0,FF000050,FF000051,FF000052,FF000053,FF000054\n"
    "1902,background,0,0,FF000060,FFEFEFEF,FF000062,FF000063,FF000064\n"
    "980,full,0,4,FF000070,FF000071,FF000072,FF000073,FF000074,0.5,22,FF000075,0,0,1,1,40,"
    "icon_full\n";

class StyleMapLookup : public ::testing::Test {
 protected:
  // The ASSERT stops a test before its body when the table does not load, so lookup failures in
  // the tests below are about lookup alone.
  void SetUp() override { ASSERT_EQ(0, map.loadStyle(typeMap, kStyleCsv)); }
  // Resolves the key from the plain fields, without an IMFeature, so tests can compare this route
  // with the lookup by feature.
  IMStyle at(const char* id, int brand, int category, const char* symbol, float scale) {
    return map.getStyleLevel(id, brand, category, symbol).getStyle(scale);
  }
  // Each line is a key followed by three codes, packed as first * 10^8 + second * 10^4 + third:
  // 4017 becomes 100120013001. 4018 deliberately names two area codes. The lines for 200000001 and
  // 1000000002 have keys above 999999, so they are filed as identifiers and do not remap a
  // category.
  const char* typeMap =
      "key,area,line,label\n"
      "4017,1001,2001,3001\n"
      "4018,1001,1002,0\n"
      "4019,1002,0,3001\n"
      "777,1002,0,0\n"
      "shop-7,0,0,3001\n"
      "ROAD,0,2001,0\n"
      "4020,980,0,0\n"
      "200000001,1002,0,0\n"
      "1000000002,1001,0,0\n"
      "980421,0,0,3001\n";
  IMStyleMap map;
};

}  // namespace

TEST_F(StyleMapLookup, EachFacetComesFromItsOwnCode) {
  // A scale of 20 means level 20, so both records of label 3001 qualify and the one at 17 beats
  // the one at 12.
  IMStyle s = at(nullptr, 0, 4017, nullptr, 20.0f);
  EXPECT_FLOAT_EQ(2.5f, s.mHeight);                          // area 1001
  expectColor(s.mSideColor, rgba(0, 0, 0x12, 255), "side");  // area 1001
  EXPECT_FLOAT_EQ(1.5f, s.mLineSize);                        // line 2001
  // Area 1001 would give 0x11 here; the line record is merged after it and replaces the top colour
  // with 0x31.
  expectColor(s.mTopColor, rgba(0, 0, 0x31, 255), "top");    // line facet merges after area
  EXPECT_FLOAT_EQ(26.0f, s.mTextSize);                       // label 3001 at level 17
  EXPECT_EQ("icon_b", str(s.mIconName));
  EXPECT_EQ(20, s.mLevel);
}

TEST_F(StyleMapLookup, FirstGroupOverridesLaterGroupsOfTheSameFacet) {
  // Key 100110020000 holds area codes 1001 and 1002. Both write the same members, so the groups
  // have to be merged from last to first for 1001 to remain.
  IMStyle s = at(nullptr, 0, 4018, nullptr, 20.0f);
  EXPECT_FLOAT_EQ(2.5f, s.mHeight);
  expectColor(s.mTopColor, rgba(0, 0, 0x11, 255), "top of 1001, not 1002");
}

// The feature lookup at a scale walks the key itself: the same facets, the
// same override of a later group by the first.
TEST_F(StyleMapLookup, ScaledFeatureLookupFollowsTheKeyRules) {
  // Category 5 has no key at all, so the defaults are compared on both routes as well.
  for (int category : {4017, 4018, 4019, 777, 5}) {
    IMFeature f;
    f.mCategory = category;
    for (float scale : {1.0f, 20.0f, 500.0f}) {
      expectSameRecord(map.getStyle(&f, scale), at(nullptr, 0, category, nullptr, scale),
                       std::to_string(category) + " at " + std::to_string(scale));
    }
  }
  IMFeature f;
  f.mCategory = 4018;
  expectColor(map.getStyle(&f, 20.0f).mTopColor, rgba(0, 0, 0x11, 255), "top of 1001, not 1002");
}

struct KeyRuleCase {
  const char* name;
  const char* id;
  int brand;
  int category;
  const char* symbol;
  float expectedHeight;  // 0 when no area record applies
  float expectedText;    // 0 when no label record applies
};

class StyleMapKeyRules : public StyleMapLookup,
                         public ::testing::WithParamInterface<KeyRuleCase> {};

TEST_P(StyleMapKeyRules, PicksTheKeyOfTheFirstRuleThatApplies) {
  const KeyRuleCase& c = GetParam();
  IMFeature feature;
  // Null in the table means that the field is left as the feature's constructor set it.
  if (c.id != nullptr) feature.mId = c.id;
  feature.mBrand = c.brand;
  feature.mCategory = c.category;
  if (c.symbol != nullptr) feature.mExtensionInfo.symbolType = c.symbol;
  IMStyle s = map.getStyle(&feature, 20.0f);
  EXPECT_FLOAT_EQ(c.expectedHeight, s.mHeight);
  EXPECT_FLOAT_EQ(c.expectedText, s.mTextSize);
  // The level is the requested one even for the cases that find no key.
  EXPECT_EQ(20, s.mLevel);
  // The lookup from the fields alone agrees.
  IMStyle fromFields = at(c.id, c.brand, c.category, c.symbol, 20.0f);
  expectSameRecord(fromFields, s, c.name);
}

TEST_F(StyleMapLookup, NullFeatureGetsDefaults) {
  IMStyle s = map.getStyle(static_cast<const IMFeature*>(nullptr), 16.0f);
  IMStyle defaults;
  // The level is the one member that differs from a fresh style, because a lookup at a scale
  // always writes it.
  defaults.mLevel = 16;
  expectSameRecord(s, defaults, "null feature");
}

// The rules run identifier, then brand, then category, and symbol type only if the category is 0.
// A key that is not in the table falls through to the next rule: brand 778 is unknown, so category
// 4017 decides and gives 2.5 and 26. Category -4017 is not 0, so its symbol type is ignored and
// the defaults remain.
INSTANTIATE_TEST_SUITE_P(
    Rules, StyleMapKeyRules,
    ::testing::Values(
        KeyRuleCase{"category", nullptr, 0, 4019, nullptr, 3.5f, 26.0f},
        KeyRuleCase{"brandWinsOverCategory", nullptr, 777, 4019, nullptr, 3.5f, 0.0f},
        KeyRuleCase{"unknownBrandFallsBackToCategory", nullptr, 778, 4017, nullptr, 2.5f, 26.0f},
        KeyRuleCase{"negativeBrandIsNotLookedUp", nullptr, -777, 4017, nullptr, 2.5f, 26.0f},
        KeyRuleCase{"identifierWinsOverBoth", "shop-7", 777, 4019, nullptr, 0.0f, 26.0f},
        KeyRuleCase{"unknownIdentifierFallsThrough", "shop-8", 0, 4019, nullptr, 3.5f, 26.0f},
        KeyRuleCase{"symbolTypeForCategoryZero", nullptr, 0, 0, "ROAD", 0.0f, 0.0f},
        KeyRuleCase{"symbolTypeIgnoredWithACategory", nullptr, 0, 4017, "ROAD", 2.5f, 26.0f},
        KeyRuleCase{"unknownCategory", nullptr, 0, 5555, nullptr, 0.0f, 0.0f},
        KeyRuleCase{"negativeCategory", nullptr, 0, -4017, "ROAD", 0.0f, 0.0f},
        KeyRuleCase{"fullRecord", nullptr, 0, 4020, nullptr, 4.0f, 22.0f}),
    [](const ::testing::TestParamInfo<KeyRuleCase>& info) { return info.param.name; });

TEST(StyleMapZeroGroups, ZeroGroupsOfAKeyAreNotCodes) {
  // Code 0 exists (a line with an empty code field), yet the zero group of
  // 1001,1002,0 must not pull in its full record.
  IMStyleMap map;
  // The empty code field of the first line reads as 0, a full-facet code with height 7. Full
  // records merge last, so treating the key's zero group as a code would give 7 here, not 2.5.
  ASSERT_EQ(0, map.loadStyle("4018,1001,1002,0\n", ",zero,0,7\n1001,a,0,2.5\n1002,b,0,3.5\n"));
  EXPECT_FALSE(recordsOf(map, 0, IMStyleLevel::kFull).empty());
  EXPECT_FLOAT_EQ(2.5f, map.getStyle(4018, 20.0f).mHeight);
}

TEST(StyleMapReload, ASecondLoadAddsToTheTable) {
  IMStyleMap map;
  ASSERT_EQ(0, map.loadStyle("1,1001\n2,1002\n", "1001,a,0,2.5\n1002,b,0,3.5\n"));
  ASSERT_EQ(0, map.loadStyle("1,0,0,1002\n", "1001,a,0,4\n"));
  // The count covers the latest load only; the table itself still holds the records of both loads.
  EXPECT_EQ(1, map.mStyleCount);
  // Code 1002 now stands in the third column, yet still supplies a height: the facet follows from
  // the code, not from the column it was written in.
  EXPECT_FLOAT_EQ(3.5f, map.getStyle(1, 20.0f).mHeight);  // remapped by the second type map
  EXPECT_FLOAT_EQ(3.5f, map.getStyle(2, 20.0f).mHeight);  // kept from the first
  std::vector<IMStyle> records = recordsOf(map, 1001, IMStyleLevel::kArea);
  ASSERT_EQ(2u, records.size());
  EXPECT_FLOAT_EQ(4.0f, records[1].mHeight);  // same level, added later: it wins
}

TEST_F(StyleMapLookup, SymbolTypeGivesItsLineCode) {
  IMStyle s = at(nullptr, 0, 0, "ROAD", 20.0f);
  EXPECT_FLOAT_EQ(1.5f, s.mLineSize);
}

TEST_F(StyleMapLookup, SpecialCategoriesAreRemappedToTheirCodes) {
  // The third group and the second are zero: 1901 * 10^8. The type map line for 200000001 names
  // 1002, which shows that it did not reach this key.
  EXPECT_EQ(190100000000LL, typeKey(map, IMStyleMap::kFloorCategory));
  EXPECT_EQ(190200000000LL, typeKey(map, IMStyleMap::kBackgroundCategory));
  // A scale of 10001 gives level 12, the lowest level, and the floor record at level 0 applies
  // there.
  IMStyle floor = map.getStyle(IMStyleMap::kFloorCategory, 10001.0f);
  EXPECT_FLOAT_EQ(0.0f, floor.mHeight);  // 1901 may stay flat
  expectColor(floor.mTopColor, rgba(0, 0, 0x51, 255), "floor top");
  expectColor(map.getStyle(IMStyleMap::kBackgroundCategory).mTopColor, rgba(0xEF, 0xEF, 0xEF, 255),
              "background");
}

TEST_F(StyleMapLookup, NoKeyGivesDefaultsAtTheRequestedLevel) {
  IMStyle s = at("nobody", 0, 0, nullptr, 0.1f);
  IMStyle defaults;
  // 0.1 is converted to level 19; everything else must stay as the constructor leaves it.
  defaults.mLevel = 19;
  expectSameRecord(s, defaults, "no key");
}

TEST_F(StyleMapLookup, ExtensionSymbolA001DropsOnlyTheText) {
  IMStyle category = map.getStyle(IMStyleMap::kSymbolA001Category);
  IMStyle symbol = map.getExtensionSymbolStyle("A001");
  EXPECT_FLOAT_EQ(26.0f, category.mTextSize);
  EXPECT_FLOAT_EQ(0.0f, symbol.mTextSize);
  // Putting the one dropped member back lets the full comparison prove that nothing else differs.
  symbol.mTextSize = category.mTextSize;
  expectSameRecord(symbol, category, "A001");
  expectSameRecord(map.getExtensionSymbolStyle("B002"), IMStyle(), "other symbol");
  expectSameRecord(map.getExtensionSymbolStyle(nullptr), IMStyle(), "null symbol");
}

TEST_F(StyleMapLookup, TracedCategoryLogsTheRuleThatApplied) {
  bool wasOn = IndoorLog::getDebug();
  IndoorLog::setDebug(true);
  imtest::LogCapture log;
  IMFeature feature;
  feature.mCategory = 4017;
  feature.mName = "Corner Cafe";
  // This identifier is not in the type map, so the lookup goes on to the category, and the log has
  // to name the category rule.
  feature.mId = "S-1";
  map.getStyle(&feature, 20.0f);
  // The setting is shared by the whole process, so it is put back before the checks and later
  // tests run as they were configured.
  IndoorLog::setDebug(wasOn);
  EXPECT_TRUE(log.contains("4017, Corner Cafe, S-1"));
  // The logged index is the packed key of 4017: 1001, 2001 and 3001.
  EXPECT_TRUE(log.contains("typeIndex=100120013001,feature->mCategory=4017"));
  EXPECT_TRUE(
      log.contains("4017, Corner Cafe, S-1, LineSize=1.5, TextSize=26, Level=20, ScaleUnit=20"));
  EXPECT_FALSE(log.contains("feature->mBrand"));
}

// One CSV line and the single record it must produce. The height counts only for facets that have
// a height column.
struct CsvCase {
  const char* name;
  const char* line;
  long code;
  int facet;
  float height;        // area facet only
  _GLKVector4f color;  // first colour column of the facet
};

class StyleMapCsvColumns : public ::testing::TestWithParam<CsvCase> {};

TEST_P(StyleMapCsvColumns, ReadsTheColumnsOfTheFacet) {
  const CsvCase& c = GetParam();
  IMStyleMap map;
  ASSERT_EQ(0, map.loadStyleCsv(c.line));
  std::vector<IMStyle> records = recordsOf(map, c.code, c.facet);
  ASSERT_EQ(1u, records.size());
  const IMStyle& s = records[0];
  if (c.facet == IMStyleLevel::kArea || c.facet == IMStyleLevel::kFull) {
    EXPECT_FLOAT_EQ(c.height, s.mHeight);
  }
  // The first colour column belongs to the text in label records and to the line in the other
  // facets, so the member to check depends on the facet.
  expectColor(c.facet == IMStyleLevel::kLabel ? s.mTextColor : s.mLineColor, c.color, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StyleMapCsvColumns,
    ::testing::Values(
        CsvCase{"zeroHeightAreaIsLifted", "1001,a,0,0,FF102030", 1001, 0, 0.1f,
                rgba(16, 32, 48, 255)},
        CsvCase{"floorKeepsZeroHeight", "1901,a,0,0,FF102030", 1901, 0, 0.0f,
                rgba(16, 32, 48, 255)},
        CsvCase{"tinyNegativeHeightIsLifted", "1899,a,0,-0.005,0", 1899, 0, 0.1f, rgba(0, 0, 0, 0)},
        CsvCase{"sixDigitColourHasNoAlpha", "1001,a,0,2,102030", 1001, 0, 2.0f,
                rgba(16, 32, 48, 0)},
        CsvCase{"prefixedColourReadInFull", "2001,a,0,1,0x80102030", 2001, 1, 0,
                rgba(16, 32, 48, 128)},
        CsvCase{"emptyCodeIsFullFacetZero", ",a,0,3,FF010203", 0, 3, 3.0f, rgba(1, 2, 3, 255)},
        CsvCase{"missingColumnsReadAsZero", "1001", 1001, 0, 0.1f, rgba(0, 0, 0, 0)},
        CsvCase{"blankEndsANumber", "1001,a,0,2 ,FF010203 ", 1001, 0, 2.0f, rgba(1, 2, 3, 255)},
        CsvCase{"labelColumns", "3001,a,15,20,C0FFFFFF,1,2,3,4,5,pin", 3001, 2, 0,
                rgba(255, 255, 255, 192)}),
    [](const ::testing::TestParamInfo<CsvCase>& info) { return info.param.name; });

TEST(StyleMapCsv, LabelAndFullColumnsLandInTheirMembers) {
  IMStyleMap map;
  // After code, name and level, a label lists size, colour, five parameters and icon. A full line
  // lists height, five colours, line size, text size, text colour, five parameters and icon, so
  // its fifth colour, 5, is the highlight with blue 5 and alpha 0.
  ASSERT_EQ(0, map.loadStyleCsv("3001,a,15,20,C0FFFFFF,1,2,3,4,5,pin\n"
                                "4001,f,13,4,1,2,3,4,5,0.75,24,FF0000FF,9,8,7,6,5,star\n"));
  IMStyle label = recordsOf(map, 3001, IMStyleLevel::kLabel).at(0);
  EXPECT_EQ(15, label.mLevel);
  EXPECT_FLOAT_EQ(20.0f, label.mTextSize);
  const int params[5] = {1, 2, 3, 4, 5};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(params[i], label.mLabelParams[i]);
  EXPECT_EQ("pin", str(label.mIconName));
  // A label line has no column for the line colour, so that member must keep the constructor's
  // value and not turn into zero.
  expectColor(label.mLineColor, IMStyle().mLineColor, "label keeps the default line colour");

  IMStyle full = recordsOf(map, 4001, IMStyleLevel::kFull).at(0);
  EXPECT_FLOAT_EQ(4.0f, full.mHeight);
  expectColor(full.mHighlightColor, rgba(0, 0, 5, 0), "highlight");
  EXPECT_FLOAT_EQ(0.75f, full.mLineSize);
  EXPECT_FLOAT_EQ(24.0f, full.mTextSize);
  expectColor(full.mTextColor, rgba(0, 0, 255, 255), "text");
  EXPECT_EQ(5, full.mLabelParams[4]);
  EXPECT_EQ("star", str(full.mIconName));
}

TEST(StyleMapCsv, HeaderAndNonIntegerCodesAreNotCounted) {
  IMStyleMap map;
  // With no countable line the load fails with -1. A code has to be an integer over its whole
  // length: neither a leading letter nor a trailing one is accepted, which also keeps a header
  // line out.
  EXPECT_EQ(-1, map.loadStyleCsv("code,name,level\nx1001,a,0,2\n1001a,a,0,2\n"));
  EXPECT_EQ(0, map.mStyleCount);
  EXPECT_EQ(0, map.loadStyleCsv("code,name,level\n1001,a,0,2\n"));
  EXPECT_EQ(1, map.mStyleCount);
}

struct CommentCase {
  const char* name;
  const char* text;
  const char* stripped;
};

class StyleMapFormatJson : public ::testing::TestWithParam<CommentCase> {};

TEST_P(StyleMapFormatJson, DropsCommentLinesAndTrimsTheRest) {
  char* out = IMStyleMap::formatJson(GetParam().text);
  ASSERT_NE(nullptr, out);
  EXPECT_STREQ(GetParam().stripped, out);
  // The text comes from the C heap and belongs to the caller, so it has to be released with free
  // and not with delete.
  free(out);
}

// A line feed is written after each kept line, even where the input has none, so abc becomes abc
// plus a line feed. The slash-star-slash case shows that one star cannot both open and close a
// block: the comment runs on to the next end mark and swallows the 1001 line. Blank lines stay as
// empty lines.
INSTANTIATE_TEST_SUITE_P(
    Texts, StyleMapFormatJson,
    ::testing::Values(CommentCase{"lineComments", "// a\n  1001,x \n\t// b\n2001\n",
                                  "1001,x\n2001\n"},
                      CommentCase{"blockComment", "/* start\nhidden\n  end */\n1001\n", "1001\n"},
                      CommentCase{"oneLineBlockClosesItself", "/* note */\n1001\n", "1001\n"},
                      CommentCase{"slashStarSlashStartsABlock", "/*/\n1001\n*/\n2001\n", "2001\n"},
                      CommentCase{"unclosedBlockDropsTheRest", "1001\n/*\n2001\n", "1001\n"},
                      CommentCase{"lastLineWithoutLineFeed", "abc", "abc\n"},
                      CommentCase{"crlfLines", "1001\r\n// c\r\n2001\r\n", "1001\n2001\n"},
                      CommentCase{"blankLineKeptEmpty", "1001\n   \n2001", "1001\n\n2001\n"},
                      CommentCase{"oneCharacterLine", "/\n", "/\n"}, CommentCase{"empty", "", ""}),
    [](const ::testing::TestParamInfo<CommentCase>& info) { return info.param.name; });

TEST(StyleMapFormatJsonNull, NullGivesNullAndALogLine) {
  bool wasOn = IndoorLog::getDebug();
  IndoorLog::setDebug(true);
  // Capturing starts after debug output is switched on, because the message is expected only from
  // a call made with logging enabled.
  imtest::LogCapture log;
  EXPECT_EQ(nullptr, IMStyleMap::formatJson(nullptr));
  IndoorLog::setDebug(wasOn);
  EXPECT_TRUE(log.contains("str==NULL"));
}

TEST(StyleMapJson, LevelsAndSingleParaStrings) {
  IMStyleMap map;
  // The root is an array of groups, each mapping a code to an entry. A single para string is
  // stored at level 0, while an object of strings gives one record for each level name. The
  // strings begin with the first column after code, name and level.
  ASSERT_EQ(0, map.loadStyleJson("[{\"1001\": {\"para\": \"1.5,FF112233\"},"
                                 "  \"3001\": {\"para\": {\"12\": \"18,FF000000,0,0,0,1,50,a\","
                                 "                        \"17\": \"24,FF000000,0,0,0,1,50,b\"}},"
                                 "  \"3002\": {\"note\": \"no para\"}}]"));
  // Entry 3002 is counted although it has no para, but it leaves no records behind, as the last
  // check confirms.
  EXPECT_EQ(3, map.mStyleCount);
  IMStyle area = recordsOf(map, 1001, IMStyleLevel::kArea).at(0);
  EXPECT_EQ(0, area.mLevel);
  EXPECT_FLOAT_EQ(1.5f, area.mHeight);
  expectColor(area.mLineColor, rgba(0x11, 0x22, 0x33, 255), "line");
  // Columns missing from the string read as zero, so these colours are black with alpha 0 and not
  // the defaults of a new style.
  expectColor(area.mTopColor, rgba(0, 0, 0, 0), "missing top");
  expectColor(area.mHighlightColor, rgba(0, 0, 0, 0), "missing highlight");
  std::vector<IMStyle> labels = recordsOf(map, 3001, IMStyleLevel::kLabel);
  ASSERT_EQ(2u, labels.size());
  EXPECT_EQ(12, labels[0].mLevel);
  EXPECT_EQ(17, labels[1].mLevel);
  EXPECT_EQ("b", str(labels[1].mIconName));
  EXPECT_LT(map.mStyleLevels._find(3002), 0);
}

TEST(StyleMapJson, HeightRuleReachesFloorCodesAndFullCodesReadTheirColumns) {
  IMStyleMap map;
  ASSERT_EQ(0, map.loadStyleJson(
                   "[{\"1901\": {\"para\": \"0\"},"
                   "  \"4001\": {\"para\": \"4,1,2,3,4,5,0.75,24,FF0000FF,9,8,7,6,5,star\"}}]"));
  // The JSON form lifts a zero height for 1901 too, whereas the CSV form leaves the floor at 0.
  // The same floor may therefore differ by 0.1 between the two forms.
  EXPECT_FLOAT_EQ(0.1f, recordsOf(map, 1901, IMStyleLevel::kArea).at(0).mHeight);
  IMStyle full = recordsOf(map, 4001, IMStyleLevel::kFull).at(0);
  EXPECT_FLOAT_EQ(4.0f, full.mHeight);
  EXPECT_FLOAT_EQ(24.0f, full.mTextSize);
  EXPECT_EQ("star", str(full.mIconName));
}

// One malformed part placed next to a good entry 1001, with the count and the code that must stay
// out of the table.
struct JsonRejectCase {
  const char* name;
  const char* text;
  int counted;  // entries counted
  long code;    // a code that must have no records, or 0
};

class StyleMapJsonRejects : public ::testing::TestWithParam<JsonRejectCase> {};

TEST_P(StyleMapJsonRejects, OutOfFormatPartsAddNothing) {
  const JsonRejectCase& c = GetParam();
  IMStyleMap map;
  map.loadStyleJson(c.text);
  // The count and the table are checked apart, since an entry can be counted and still add no
  // record.
  EXPECT_EQ(c.counted, map.mStyleCount);
  if (c.code != 0) {
    EXPECT_LT(map.mStyleLevels._find(c.code), 0);
  }
  // The one well-formed entry of every case still loads.
  if (strstr(c.text, "\"1001\"") != nullptr) {
    EXPECT_EQ(1u, recordsOf(map, 1001, 0).size());
  }
}

// A para that is an array or a number makes the entry uncounted. If para is an object but its
// level is not a string, or the level name has no digits, the entry is counted, hence 2, yet code
// 1002 gets no records. The name 99999999999 is dropped because it does not fit an int; it is not
// cut down to another code.
INSTANTIATE_TEST_SUITE_P(
    Texts, StyleMapJsonRejects,
    ::testing::Values(
        JsonRejectCase{"groupArray",
                       "[[{\"1002\": {\"para\": \"2\"}}], {\"1001\": {\"para\": \"2\"}}]", 1, 1002},
        JsonRejectCase{"paraArray",
                       "[{\"1002\": {\"para\": [\"2\"]}, \"1001\": {\"para\": \"2\"}}]", 1, 1002},
        JsonRejectCase{"paraNumber", "[{\"1002\": {\"para\": 2}, \"1001\": {\"para\": \"2\"}}]", 1,
                       1002},
        JsonRejectCase{"nameWithoutDigits",
                       "[{\"para\": {\"para\": \"2\"}, \"1001\": {\"para\": \"2\"}}]", 1, 0},
        JsonRejectCase{"nameOutOfIntRange",
                       "[{\"99999999999\": {\"para\": \"2\"}, \"1001\": {\"para\": \"2\"}}]", 1, 0},
        JsonRejectCase{"negativeFacetCode",
                       "[{\"-5000\": {\"para\": \"2\"}, \"1001\": {\"para\": \"2\"}}]", 1, -5000},
        JsonRejectCase{"levelNotAString",
                       "[{\"1002\": {\"para\": {\"12\": 5}}, \"1001\": {\"para\": \"2\"}}]", 2,
                       1002},
        JsonRejectCase{"levelNameWithoutDigits",
                       "[{\"1002\": {\"para\": {\"x\": \"2\"}}, \"1001\": {\"para\": \"2\"}}]", 2,
                       1002},
        JsonRejectCase{"rootNotAContainer", "\"[{:\"", 0, 0}),
    [](const ::testing::TestParamInfo<JsonRejectCase>& info) { return info.param.name; });

TEST(StyleMapJson, RootObjectWithoutTheArrayIsNotMistakenForEntries) {
  // The groups of a root object are its members; here that is the entry
  // itself, so its member "para" would be an entry named "para".
  IMStyleMap map;
  EXPECT_EQ(-1, map.loadStyleJson("{\"1001\": {\"para\": \"2\"}}"));
  EXPECT_EQ(0, map.mStyleCount);
}

TEST(StyleMapJson, MalformedJsonIsReadAsCsv) {
  bool wasOn = IndoorLog::getDebug();
  IndoorLog::setDebug(true);
  imtest::LogCapture log;
  IMStyleMap map;
  // As JSON this breaks off unfinished. Read again as CSV, the first line has no integer code and
  // is passed over, and the second one loads, so the result is 0.
  EXPECT_EQ(0, map.loadStyleJson("[{\"x\": 1,\n1001,a,0,2.5\n"));
  IndoorLog::setDebug(wasOn);
  EXPECT_TRUE(log.contains("root==NULL"));
  EXPECT_FLOAT_EQ(2.5f, recordsOf(map, 1001, IMStyleLevel::kArea).at(0).mHeight);
}

TEST(StyleMapLoad, TextWithoutBracketIsReadAsCsvAndCommentsAreStripped) {
  IMStyleMap commented;
  IMStyleMap plain;
  // Both the JSON-like text after // and the 1002 line inside the block must be gone before the
  // text is parsed; otherwise the count would not be 1.
  ASSERT_EQ(0, commented.loadStyle("", "// {\"x\": 1}\n/*\n1002,a,0,9\n*/\n1001,a,0,2.5\n"));
  ASSERT_EQ(0, plain.loadStyle("", "1001,a,0,2.5\n"));
  EXPECT_EQ(1, commented.mStyleCount);
  EXPECT_EQ(dumpTable(plain).size(), dumpTable(commented).size());
  EXPECT_LT(commented.mStyleLevels._find(1002), 0);
}

TEST(StyleMapLoad, TypeMapLinesBelowAThousandAreSkippedAndLogged) {
  bool wasOn = IndoorLog::getDebug();
  IndoorLog::setDebug(true);
  imtest::LogCapture log;
  IMStyleMap map;
  // The packed key decides, not the key column: 55 packs to 999 and is skipped, 56 packs to 1000,
  // the smallest accepted value.
  ASSERT_EQ(0, map.loadStyle("key,area,line,label\n55,0,0,999\n56,0,0,1000\n", "1000,a,0,1\n"));
  IndoorLog::setDebug(wasOn);
  EXPECT_TRUE(log.contains("line=key,area,line,label"));
  EXPECT_TRUE(log.contains("line=55,0,0,999"));
  EXPECT_EQ(-1, typeKey(map, 55));
  EXPECT_EQ(1000, typeKey(map, 56));
}

// One type map text and the single place its key must be filed: under a number in the type map or
// under a text in the name map. INT_MIN marks that no number is expected.
struct TypeKeyCase {
  const char* name;
  const char* line;
  int type;           // expected type map key, or INT_MIN when none
  const char* ident;  // expected name map key, or null when none
  int64_t key;        // beyond 32 bits: not long, which has 32 on 32-bit ARM
};

class StyleMapTypeMapKeys : public ::testing::TestWithParam<TypeKeyCase> {};

TEST_P(StyleMapTypeMapKeys, SortsKeysIntoTypesAndIdentifiers) {
  const TypeKeyCase& c = GetParam();
  IMStyleMap map;
  ASSERT_EQ(0, map.loadStyle(c.line, "1001,a,0,2\n"));
  if (c.type != INT_MIN) {
    EXPECT_EQ(c.key, typeKey(map, c.type));
  }
  if (c.ident != nullptr) {
    EXPECT_EQ(c.key, nameKey(map, c.ident));
  }
  // Nothing else than the two special categories and the expected key.
  size_t types = 2 + (c.type != INT_MIN && c.type != IMStyleMap::kFloorCategory ? 1 : 0);
  EXPECT_EQ(types, map.mTypeMap.size()) << c.name;
  EXPECT_EQ(c.ident != nullptr ? 1u : 0u, map.mNameMap.size()) << c.name;
}

// Numbers up to 999999 become types, larger ones and those outside the int range become
// identifiers. Codes are cut to their last four digits, so 11001 counts as 1001. A code too long
// for 64 bits stops at 9223372036854775807, whose last four digits are 5807. Code 980 is usable
// only in the first column, where it packs to 980 * 10^8; in the last one it would stay below 1000
// and the line would be skipped.
INSTANTIATE_TEST_SUITE_P(
    Lines, StyleMapTypeMapKeys,
    ::testing::Values(
        TypeKeyCase{"category", "4017,1001,2001,3001", 4017, nullptr, 100120013001LL},
        TypeKeyCase{"largestCategory", "999999,1001", 999999, nullptr, 100100000000LL},
        TypeKeyCase{"aboveIsAnIdentifier", "1000000,1001", INT_MIN, "1000000", 100100000000LL},
        TypeKeyCase{"negativeCategory", "-5,0,0,1001", -5, nullptr, 1001},
        TypeKeyCase{"hugeNegativeIsAnIdentifier", "-99999999999,0,0,1001", INT_MIN, "-99999999999",
                    1001},
        TypeKeyCase{"overLongNumberIsAnIdentifier", "123456789012345678901234567890,0,0,1001",
                    INT_MIN, "123456789012345678901234567890", 1001},
        TypeKeyCase{"identifier", "CBM-S0001,0,0,1001", INT_MIN, "CBM-S0001", 1001},
        TypeKeyCase{"codesReducedToFourDigits", "7,11001,0,21001", 7, nullptr, 100100001001LL},
        TypeKeyCase{"overLongCodeSaturates", "8,0,0,99999999999999999999999", 8, nullptr, 5807},
        TypeKeyCase{"laterLineWins", "9,0,0,1001\n9,0,0,1002", 9, nullptr, 1002},
        TypeKeyCase{"fullCodeBelowAThousandNeedsTheFirstColumn", "10,980,0,0", 10, nullptr,
                    98000000000LL},
        // Numbers above 999999, the special categories too, are identifiers.
        TypeKeyCase{"floorCategoryIsAnIdentifier", "200000001,0,0,1001", INT_MIN, "200000001",
                    1001}),
    [](const ::testing::TestParamInfo<TypeKeyCase>& info) { return info.param.name; });

TEST(StyleMapLoad, KeysThatAreNeitherTypeNorIdentifierHaveNoEffect) {
  IMStyleMap map;
  // The four keys are empty, begin with a blank, contain a blank and contain a slash. The
  // accompanying codes are valid, so the key alone is the reason that each line is ignored.
  ASSERT_EQ(0, map.loadStyle(",0,0,1001\n 12,0,0,1001\nshop 1,0,0,1001\nshop/1,0,0,1001\n",
                             "1001,a,0,2\n"));
  // The two entries are the floor and background categories, which are present without any type
  // map line.
  EXPECT_EQ(2u, map.mTypeMap.size());
  EXPECT_EQ(0u, map.mNameMap.size());
}

struct BadLoadCase {
  const char* name;
  const char* typeMap;
  const char* style;
  const char* logLine;  // expected in the log, or null
};

class StyleMapBadInput : public ::testing::TestWithParam<BadLoadCase> {};

// Loads a good table first, then a bad pair, and checks that lookups still answer from the good
// one.
TEST_P(StyleMapBadInput, FailsAndKeepsThePreviousTable) {
  const BadLoadCase& c = GetParam();
  IMStyleMap map;
  ASSERT_EQ(0, map.loadStyle("4017,1001,0,3001\n", kStyleCsv));
  TableDump before = dumpTable(map);
  bool wasOn = IndoorLog::getDebug();
  IndoorLog::setDebug(true);
  imtest::LogCapture log;
  EXPECT_EQ(-1, map.loadStyle(c.typeMap, c.style));
  IndoorLog::setDebug(wasOn);
  if (c.logLine != nullptr) {
    EXPECT_TRUE(log.contains(c.logLine)) << c.logLine;
  }
  // The count is that of the failed load, so 0 here does not mean that the table is empty.
  EXPECT_EQ(0, map.mStyleCount);
  EXPECT_EQ(before.size(), dumpTable(map).size());
  EXPECT_EQ(100100003001LL, typeKey(map, 4017));
  // The type map of the failing call is valid in most of these cases, so finding 4018 here would
  // mean that it was applied before the style text had been accepted.
  EXPECT_EQ(-1, typeKey(map, 4018));
  EXPECT_FLOAT_EQ(2.5f, map.getStyle(4017, 20.0f).mHeight);
}

// A load fails when it counts no entry, whatever the cause: null, empty, comments, a header, blank
// lines, or codes without a facet. In jsonWithoutEntries the two groups are seen, hence
// typeCount=2, but neither holds an entry with a numeric name.
INSTANTIATE_TEST_SUITE_P(
    Texts, StyleMapBadInput,
    ::testing::Values(
        BadLoadCase{"nullTypeMap", nullptr, "1001,a,0,2", "csv==NULL"},
        BadLoadCase{"nullStyle", "4018,1001", nullptr, "styleStr==NULL"},
        BadLoadCase{"emptyStyle", "4018,1001", "", nullptr},
        BadLoadCase{"onlyComments", "4018,1001", "// a\n/* b\n1001,a,0,2\n*/\n", nullptr},
        BadLoadCase{"onlyHeader", "4018,1001", "code,name,level\n", nullptr},
        BadLoadCase{"onlyBlankLines", "4018,1001", "\n\n  \n\t\n", nullptr},
        BadLoadCase{"malformedJsonWithoutCsvLines", "4018,1001", "[{\"1001\": {\"para\": \"2\"",
                    "root==NULL"},
        BadLoadCase{"jsonWithoutEntries", "4018,1001", "[{}, {\"x\": {}}]", "typeCount=2"},
        BadLoadCase{"negativeFacetCodes", "4018,1001", "-4000,a,0,1\n-9999,a,0,1\n", nullptr}),
    [](const ::testing::TestParamInfo<BadLoadCase>& info) { return info.param.name; });

TEST(StyleMapBadInput, OverLongFieldsAreReadWithoutHarm) {
  std::string huge(100000, '9');
  std::string icon(5000, 'i');
  // The huge number is used as level, height, colour, parameter, code and type map column, with a
  // minus sign in two places, so each number reader meets a value beyond its range.
  std::string style = "1001,a," + huge + "," + huge + "," + huge + "\n" + "3001,a,-" + huge +
                      ",1e400," + huge + "," + huge + ",-" + huge + ",0,0,0," + icon + "\n" + huge +
                      ",a,0,1\n";
  IMStyleMap map;
  ASSERT_EQ(0,
            map.loadStyle(("1," + huge + "," + huge + "," + huge + "\n").c_str(), style.c_str()));
  IMStyle area = recordsOf(map, 1001, IMStyleLevel::kArea).at(0);
  // Integer fields stop at the end of their range. Wrapping round could turn a huge level into a
  // small one that applies everywhere.
  EXPECT_EQ(INT_MAX, area.mLevel);
  EXPECT_GT(area.mHeight, 1e30f);
  IMStyle label = recordsOf(map, 3001, IMStyleLevel::kLabel).at(0);
  EXPECT_EQ(INT_MIN, label.mLevel);
  EXPECT_EQ(INT_MAX, label.mLabelParams[0]);
  EXPECT_EQ(INT_MIN, label.mLabelParams[1]);
  // Text columns have no such limit: all 5000 characters of the icon name are kept.
  EXPECT_EQ(icon, str(label.mIconName));
  EXPECT_EQ(3, map.mStyleCount);
}

TEST(StyleMapSetStyle, NewTypeGetsAFreshFullCode) {
  IMStyleMap map;
  IMStyle red(rgba(255, 0, 0, 255));
  red.mTextSize = 30;
  EXPECT_EQ(0, map.setStyle(4242, 15, red));
  // A type without a key gets one new code, the first being 4000, from the full facet, because a
  // record set this way fills the members of all facets.
  EXPECT_EQ(4000, typeKey(map, 4242));
  EXPECT_EQ(0, map.setStyle(tessaryn_indoor::string("shop-9"), 0, red));
  // Types and identifiers draw from the same counter, so their codes cannot collide.
  EXPECT_EQ(4001, nameKey(map, "shop-9"));
  IMStyle at16 = map.getStyle(4242, 16.0f);
  EXPECT_FLOAT_EQ(30.0f, at16.mTextSize);
  expectColor(at16.mTopColor, rgba(255, 0, 0, 255), "top");
  // The record was set for level 15, so at level 14 it does not apply yet and the text size stays
  // 0.
  EXPECT_FLOAT_EQ(0.0f, map.getStyle(4242, 14.0f).mTextSize);
  EXPECT_FLOAT_EQ(30.0f, map.getStyleLevel("shop-9", 0, 0, nullptr).getStyle(12.0f).mTextSize);
}

TEST(StyleMapSetStyle, ExistingKeyKeepsItsLoadedRecords) {
  IMStyleMap map;
  ASSERT_EQ(0, map.loadStyle("4017,1001,0,3001\n", kStyleCsv));
  IMStyle big;
  big.mTextSize = 40;
  // The key is kept and the record is added to each of its codes, here 1001 and 3001, and not put
  // under a new code.
  EXPECT_EQ(0, map.setStyle(4017, 20, big));
  EXPECT_EQ(100100003001LL, typeKey(map, 4017));
  // Below level 20 the loaded records still apply.
  EXPECT_FLOAT_EQ(26.0f, map.getStyle(4017, 19.0f).mTextSize);
  EXPECT_FLOAT_EQ(2.5f, map.getStyle(4017, 19.0f).mHeight);
  // From level 20 on the added record applies to every code of the key.
  EXPECT_FLOAT_EQ(40.0f, map.getStyle(4017, 20.0f).mTextSize);
  // The added record also replaces area 1001 from level 20 on, and its own height is 0. Setting
  // only a text size therefore flattens the shape at those levels.
  EXPECT_FLOAT_EQ(0.0f, map.getStyle(4017, 20.0f).mHeight);
  // Two records came from the table, at levels 12 and 17, and the third is the one added at 20.
  EXPECT_EQ(3u, recordsOf(map, 3001, IMStyleLevel::kLabel).size());
}

TEST(StyleMapSetStyle, HandsOutOnlyUnusedFullFacetCodes) {
  IMStyleMap map;
  // With 4000 and 4001 already taken by loaded records, the search has to move on to 4002.
  ASSERT_EQ(0, map.loadStyleCsv("4000,a,0,1\n4001,a,0,1\n"));
  EXPECT_EQ(0, map.setStyle(1, 0, IMStyle()));
  EXPECT_EQ(4002, typeKey(map, 1));
  // After 4999 the next code of the full facet is 8000, since 5000 to 7999 belong to the area,
  // line and label facets: (5 - 1) mod 4 = 0, and so on.
  map.mNextKey = 4999;
  EXPECT_EQ(0, map.setStyle(2, 0, IMStyle()));
  EXPECT_EQ(4999, typeKey(map, 2));
  EXPECT_EQ(0, map.setStyle(3, 0, IMStyle()));
  EXPECT_EQ(8000, typeKey(map, 3));
  // From 9000 on the digit gives (9 - 1) mod 4 = 0, the area facet, and 10000 would not fit the
  // four digits of a key group. No code is left, so the call fails and the type must stay
  // unmapped.
  map.mNextKey = 9000;
  EXPECT_EQ(-1, map.setStyle(4, 0, IMStyle()));
  EXPECT_EQ(-1, typeKey(map, 4));
}

TEST(StyleMapSetStyle, SpecialCategoriesStartMappedToThemselves) {
  IMStyleMap map;
  EXPECT_EQ(IMStyleMap::kBackgroundCategory, typeKey(map, IMStyleMap::kBackgroundCategory));
  EXPECT_EQ(IMStyleMap::kFloorCategory, typeKey(map, IMStyleMap::kFloorCategory));
  EXPECT_EQ(0u, map.mStyleLevels.size());
  // Without a level argument an unmapped type is mapped to itself, unlike the form with a level,
  // which hands out a code from 4000 upwards.
  map.setStyle(77, IMStyle());
  EXPECT_EQ(77, typeKey(map, 77));
}

TEST(StyleMapFacets, NegativeFacetCodesAreOutsideTheFormat) {
  // Negative codes count only where the thousands digit less one is a multiple of four, or where
  // the digit is 0: -7000 gives -8 and facet 0, -4000 gives -5 and is refused with -1. The loaders
  // need this refusal so that a negative remainder is not used as a facet index.
  const long codes[] = {0,  999,   1000,  2999,  3000,  4999,  5000,  9999,
                        -1, -3999, -4000, -6999, -7000, -8000, -9999, -14000};
  const int facets[] = {3, 3, 0, 1, 2, 3, 0, 0, 3, 0, -1, -1, 0, -1, -1, -1};
  for (size_t i = 0; i < sizeof(codes) / sizeof(codes[0]); ++i)
    EXPECT_EQ(facets[i], IMStyleMap::facetOf(codes[i])) << codes[i];
}

// The sample style table: the JSON form and the CSV form hold the same
// records, and every category of the sample building has a style.
class SampleStyles : public ::testing::Test {
 protected:
  void SetUp() override {
    typeMap = readFile(imtest::sourcePath("data/sample/typemap.txt"));
    json = readFile(imtest::sourcePath("data/sample/style.json"));
    csv = readFile(imtest::sourcePath("data/sample/style.csv"));
    // An unreadable file arrives as an empty string, so it is stopped here and not reported as a
    // style error in each test.
    ASSERT_FALSE(typeMap.empty());
    ASSERT_FALSE(json.empty());
    ASSERT_FALSE(csv.empty());
  }
  std::string typeMap, json, csv;
};

TEST_F(SampleStyles, JsonAndCsvFormsLoadToTheSameRecords) {
  IMStyleMap fromJson;
  IMStyleMap fromCsv;
  ASSERT_EQ(0, fromJson.loadStyle(typeMap.c_str(), json.c_str()));
  ASSERT_EQ(0, fromCsv.loadStyle(typeMap.c_str(), csv.c_str()));
  TableDump a = dumpTable(fromJson);
  TableDump b = dumpTable(fromCsv);
  ASSERT_EQ(a.size(), b.size());
  // Two empty tables would be equal as well; the lower bound makes sure that there was something
  // to compare.
  EXPECT_GT(a.size(), 40u);
  for (const auto& entry : a) {
    // The sizes are equal, so finding each JSON code in the CSV table also rules out codes that
    // exist only there. The check must come before b[entry.first], which would create a missing
    // entry.
    ASSERT_EQ(1u, b.count(entry.first)) << entry.first;
    for (int f = 0; f < IMStyleLevel::kFacetCount; ++f) {
      const std::vector<IMStyle>& ra = entry.second[f];
      const std::vector<IMStyle>& rb = b[entry.first][f];
      ASSERT_EQ(ra.size(), rb.size()) << entry.first << " facet " << f;
      for (size_t i = 0; i < ra.size(); ++i)
        expectSameRecord(ra[i], rb[i], std::to_string(entry.first) + "#" + std::to_string(i));
    }
  }
}

TEST_F(SampleStyles, JsonIsReadAsJson) {
  bool wasOn = IndoorLog::getDebug();
  IndoorLog::setDebug(true);
  imtest::LogCapture log;
  IMStyleMap map;
  ASSERT_EQ(0, map.loadStyle(typeMap.c_str(), json.c_str()));
  IndoorLog::setDebug(wasOn);
  // Four groups in the root array are reported only on the JSON path. A fall back to CSV would log
  // root==NULL first.
  EXPECT_TRUE(log.contains("typeCount=4"));
  EXPECT_FALSE(log.contains("root==NULL"));
}

TEST_F(SampleStyles, EveryCodeOfTheTypeMapHasRecordsAndEveryLabelAnIcon) {
  IMStyleMap map;
  ASSERT_EQ(0, map.loadStyle(typeMap.c_str(), json.c_str()));
  // An ASSERT inside the lambda leaves only the lambda, so one bad key does not stop the remaining
  // keys from being checked.
  auto checkKey = [&](int64_t key, const std::string& who) {
    ASSERT_GT(key, 0) << who;
    // Takes the key apart from its last group: 100120013001 gives 3001, then 2001, then 1001. Zero
    // groups are passed over and do not end the walk, because a code may follow in a higher group.
    for (int64_t k = key; k != 0; k /= 10000) {
      int64_t code = k % 10000;
      if (code == 0) continue;
      EXPECT_FALSE(recordsOf(map, code, IMStyleLevel::facetOfCode(code)).empty())
          << who << " " << code;
      if (IMStyleLevel::facetOfCode(code) == IMStyleLevel::kLabel) {
        for (const IMStyle& s : recordsOf(map, code, IMStyleLevel::kLabel)) {
          EXPECT_FALSE(str(s.mIconName).empty()) << who;
          EXPECT_GE(s.mTextSize, 12.0f) << who;
          EXPECT_GE(s.mLevel, 12) << who;
        }
      }
    }
  };
  IMStyleMap::TypeMap::iterator types(&map.mTypeMap);
  while (types.next()) checkKey(types.value(), std::to_string(types.key()));
  IMStyleMap::NameMap::iterator names(&map.mNameMap);
  while (names.next()) checkKey(names.value(), str(names.key()));
  // The floor regions and the background have their own, opaque colours.
  expectColor(map.getStyle(IMStyleMap::kBackgroundCategory).mTopColor, rgba(0xE9, 0xED, 0xF2, 255),
              "background");
  // The floor height may have been raised from 0 to 0.1 by the JSON loader, so the limit is 0.2
  // and not zero.
  EXPECT_LT(map.getStyle(IMStyleMap::kFloorCategory, 10001.0f).mHeight, 0.2f);
}

bool sameColor(const _GLKVector4f& a, const _GLKVector4f& b) {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(a.v[i] - b.v[i]) > 1e-6f) return false;
  }
  return true;
}

// Each region, shop and facility of every floor of the packed sample
// building is styled by the sample table, not left at the defaults.
TEST_F(SampleStyles, EveryFeatureOfTheSampleBuildingHasItsOwnStyle) {
  std::string blob = readFile(imtest::buildDataPath("sample.imb"));
  ASSERT_GT(blob.size(), 1u);
  IMStyleMap map;
  ASSERT_EQ(0, map.loadStyle(typeMap.c_str(), json.c_str()));
  IMData::IMDataManager data;
  // The parser is given a writable copy, so the file contents in blob stay as they were read.
  std::vector<unsigned char> bytes(blob.begin(), blob.end());
  ASSERT_EQ(0, data.parseResponseData(bytes.data(), static_cast<int>(bytes.size()), true));
  ASSERT_NE(nullptr, data.mCurrentBuilding);
  const IMStyle defaults;
  int checked = 0;
  for (int i = 0; i < data.mCurrentBuilding->info->floorCount; ++i) {
    int number = data.mCurrentBuilding->floorNumbers[i];
    // The tree belongs to data and is given up when the next floor is loaded, so root and the
    // references into it are used only within this round.
    IMFeature* root = data.loadFloor(number);
    ASSERT_NE(nullptr, root) << number;
    ASSERT_GT(root->mFeaturesCount, 0) << number;
    for (int r = 0; r < root->mFeaturesCount; ++r) {
      // 10001 stands for level 12 and 20 for level 20, so the two scales used here test both ends
      // of the sample's label records.
      IMStyle region = map.getStyle(&root->mFeatures[r], 10001.0f);
      EXPECT_FALSE(sameColor(defaults.mTopColor, region.mTopColor)) << "region " << r;
      EXPECT_LT(region.mHeight, 0.2f) << "regions lie flat";
    }
    const IMFeature& region0 = root->mFeatures[0];
    ASSERT_GT(region0.mFeaturesCount, 0) << number;
    for (int k = 0; k < region0.mFeaturesCount; ++k) {
      const IMFeature& f = region0.mFeatures[k];
      std::string who = std::to_string(number) + " " + str(f.mId) + " " + str(f.mName);
      IMStyle built = map.getStyle(&f, 10001.0f);  // the floor build's scale
      IMStyle close = map.getStyle(&f, 20.0f);
      if (f.mType == IndoorMap::kFeatureShop) {
        EXPECT_GE(built.mHeight, 0.2f) << who;
        EXPECT_FALSE(sameColor(defaults.mTopColor, built.mTopColor)) << who;
        EXPECT_FALSE(sameColor(defaults.mSideColor, built.mSideColor)) << who;
      } else {
        EXPECT_TRUE(f.mType == IndoorMap::kFeaturePub || f.mType == IndoorMap::kFeatureCon) << who;
      }
      for (const IMStyle* s : {&built, &close}) {
        EXPECT_GT(s->mTextSize, 0.001f) << who;
        EXPECT_FALSE(str(s->mIconName).empty()) << who;
        // The fifth parameter matters only if the fourth is set, and then it has to lie between 1
        // and 99.
        EXPECT_TRUE(s->mLabelParams[3] == 0 ||
                    (s->mLabelParams[4] >= 1 && s->mLabelParams[4] <= 99))
            << who;
      }
      EXPECT_GT(close.mTextSize, built.mTextSize) << who << ": text grows when zooming in";
      ++checked;
    }
  }
  // Guards against a pass without work: a building with few or no features would satisfy the loops
  // above.
  EXPECT_GT(checked, 100);
}

// The sample extension objects are drawn with the sample table alone: roads
// get a width and colours, areas their fill, and every object a named text
// with an icon, at the widest and the closest level.
TEST_F(SampleStyles, EverySampleExtensionObjectHasItsOwnStyle) {
  std::string blob = readFile(imtest::buildDataPath("sample.imb"));
  std::string extension = readFile(imtest::buildDataPath("sample-extension.bin"));
  ASSERT_GT(blob.size(), 1u);
  ASSERT_GT(extension.size(), 1u);
  IMStyleMap map;
  ASSERT_EQ(0, map.loadStyle(typeMap.c_str(), json.c_str()));
  IMData::IMDataManager data;
  std::vector<unsigned char> bytes(blob.begin(), blob.end());
  ASSERT_EQ(0, data.parseResponseData(bytes.data(), static_cast<int>(bytes.size()), true));
  std::vector<unsigned char> ext(extension.begin(), extension.end());
  ASSERT_EQ(0, data.setExtensionData(ext.data(), static_cast<int>(ext.size())));
  // An extension without objects would skip the loop, so it is refused here.
  ASSERT_GT(data.mExtensionFeatures.size(), 0u);
  const IMStyle defaults;
  std::set<int> kinds;
  for (uint32_t i = 0; i < data.mExtensionFeatures.size(); ++i) {
    const IMFeature* f = data.mExtensionFeatures[i];
    kinds.insert(f->mType);
    for (float scale : {10001.0f, 20.0f}) {
      std::string who = str(f->mId) + " at " + std::to_string(scale);
      IMStyle s = map.getStyle(f, scale);
      if (f->mType == IndoorMap::kFeatureExtensionLine) {
        EXPECT_GE(s.mLineSize, 1.0f) << who;
        EXPECT_FALSE(sameColor(defaults.mLineColor, s.mLineColor)) << who;
      }
      if (f->mType == IndoorMap::kFeatureExtensionPolygon) {
        EXPECT_FALSE(sameColor(defaults.mTopColor, s.mTopColor)) << who;
      }
      EXPECT_GE(s.mTextSize, 12.0f) << who;
      EXPECT_FALSE(str(s.mIconName).empty()) << who;
    }
  }
  // Each of the three object kinds has to occur; otherwise the checks for lines or polygons could
  // have been skipped unnoticed.
  EXPECT_EQ(kinds,
            (std::set<int>{IndoorMap::kFeatureExtensionPoint, IndoorMap::kFeatureExtensionLine,
                           IndoorMap::kFeatureExtensionPolygon}));
}

// The scaled lookup picks its candidates in place; it must give exactly what
// the feature's levels give at that scale, for every key kind of the sample
// (identifier, brand, category, floor region, facility) and at every level.
TEST_F(SampleStyles, ScaledLookupEqualsTheLevelsAtThatScale) {
  std::string blob = readFile(imtest::buildDataPath("sample.imb"));
  ASSERT_GT(blob.size(), 1u);
  IMStyleMap map;
  ASSERT_EQ(0, map.loadStyle(typeMap.c_str(), json.c_str()));
  IMData::IMDataManager data;
  std::vector<unsigned char> bytes(blob.begin(), blob.end());
  ASSERT_EQ(0, data.parseResponseData(bytes.data(), static_cast<int>(bytes.size()), true));
  std::vector<const IMFeature*> features;
  for (int i = 0; i < data.mCurrentBuilding->info->floorCount; ++i) {
    IMFeature* root = data.loadFloor(data.mCurrentBuilding->floorNumbers[i]);
    ASSERT_NE(nullptr, root);
    features.push_back(root);
    for (int r = 0; r < root->mFeaturesCount; ++r) {
      features.push_back(&root->mFeatures[r]);
      for (int k = 0; k < root->mFeatures[r].mFeaturesCount; ++k)
        features.push_back(&root->mFeatures[r].mFeatures[k]);
    }
    // Compare before the next floor retires this tree.
    const float scales[] = {0.5f, 5.0f, 20.0f, 80.0f, 300.0f, 2000.0f, 10001.0f};
    for (const IMFeature* f : features) {
      for (float scale : scales) {
        // The left side merges straight from the table, the right side first collects the
        // feature's levels and then applies the scale. The two implement the same rules
        // separately, so a change to one needs the same change in the other.
        expectSameRecord(map.getStyle(f, scale), map.getStyle(f).getStyle(scale),
                         str(f->mId) + " at " + std::to_string(scale));
      }
    }
    // The pointers lead into the current floor's tree and would dangle after the next loadFloor.
    features.clear();
  }
}

// Damaged style texts (cut short, bytes replaced by syntax characters) load
// or fail cleanly; a failed load leaves the previous table whole.
// Records in the whole table, read in place.
size_t recordCount(const IMStyleMap& map) {
  size_t n = 0;
  for (uint64_t b = 0; b < map.mStyleLevels.bucket_count(); ++b) {
    // Only used buckets hold an entry, so value_at must not be called for the others.
    if (!map.mStyleLevels.bucket_used(b)) continue;
    for (int f = 0; f < IMStyleLevel::kFacetCount; ++f)
      n += map.mStyleLevels.value_at(static_cast<long>(b)).mFacets[f].size();
  }
  return n;
}

TEST_F(SampleStyles, DamagedTextsLoadOrFailWithoutHarm) {
  const char kNoise[] = ",{}[]\":\n/*-9x ";
  unsigned seed = 12345;
  auto next = [&seed]() {
    // A fixed seed and unsigned arithmetic, which wraps in a defined way, give the same damage on
    // each run, so a failing round can be repeated. The result lies between 0 and 32767.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  // One map lives through all rounds, so each damaged text meets a table that already holds the
  // results of the loads before it.
  IMStyleMap map;
  ASSERT_EQ(0, map.loadStyle(typeMap.c_str(), csv.c_str()));
  size_t records = recordCount(map);
  size_t types = map.mTypeMap.size() + map.mNameMap.size();
  int failed = 0;
  for (int round = 0; round < 300; ++round) {
    std::string text = round % 2 ? json : csv;
    std::string typeText = typeMap;
    // The + 1 lets the cut fall at the very end too. The text may become empty, which is why the
    // next loop checks for that before taking a remainder by its size.
    text.resize(next() % (text.size() + 1));
    for (int k = next() % 8; k > 0 && !text.empty(); --k)
      text[next() % text.size()] = kNoise[next() % (sizeof(kNoise) - 1)];
    // 14 is the number of characters in kNoise without its closing zero. typeText is known to be
    // non-empty from SetUp, so the remainder is defined.
    for (int k = next() % 4; k > 0; --k) typeText[next() % typeText.size()] = kNoise[next() % 14];
    int result = map.loadStyle(typeText.c_str(), text.c_str());
    ASSERT_TRUE(result == 0 || result == -1) << round;
    if (result == -1) {
      ++failed;
      // A failed load must not have added even one record or key; both totals are compared with
      // those after the previous round.
      EXPECT_EQ(records, recordCount(map)) << round;
      EXPECT_EQ(types, map.mTypeMap.size() + map.mNameMap.size()) << round;
    }
    // A successful load adds to the table and may change the totals, so they are taken again as
    // the base for the next round.
    records = recordCount(map);
    types = map.mTypeMap.size() + map.mNameMap.size();
  }
  // Both outcomes have to occur: with no failure the rollback would go untested, and with 300 the
  // damage would be too heavy to test a partial load.
  EXPECT_GT(failed, 0);
  EXPECT_LT(failed, 300);
}
