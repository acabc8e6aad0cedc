#include "IMSearch.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CaseName.h"
#include "imbwriter.h"
#include "indoorparser.h"

using IMData::IMSearch;
using tessaryn_indoor::string;
using tessaryn_indoor::vector;

namespace {

imbwriter::ShopRecord shop(const std::string& name, const std::string& id,
                           const std::string& category, const std::string& type,
                           const std::string& brand, int x, int y) {
  imbwriter::ShopRecord s;
  s.name = name;
  s.sourceId = id;
  s.cmsId = "c" + id;
  s.category = category;
  s.typeCode = type;
  s.brandId = brand;
  // A 20 x 10 unit box (millionths of a degree) with its corner at (x, y).
  s.outline = {{x, y}, {x, y + 10}, {x + 20, y + 10}, {x + 20, y}};
  return s;
}

imbwriter::PubConRecord facility(const std::string& name, const std::string& id,
                                 const std::string& category, const std::string& type, int x,
                                 int y) {
  imbwriter::PubConRecord p;
  p.name = name;
  p.sourceId = id;
  p.category = category;
  p.typeCode = type;
  p.location = {x, y};
  return p;
}

// A two-floor mall: B1 (-1) and F1 (1), with Latin and Chinese names, a shop
// without a name, and facilities in both lists.
imbwriter::BuildingRecord mallRecord() {
  imbwriter::BuildingRecord b;
  b.buildingId = "B100";
  b.sourceId = "SRC100";
  b.name = "Mall";
  b.defaultFloor = 1;
  b.originLatitude = 40.0;
  b.originLongitude = 116.0;
  b.outline = {{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}};

  imbwriter::FloorRecord b1;
  b1.floorId = "FB1";
  b1.number = -1;
  b1.name = "B1";
  b1.shortName = "B1";
  b1.regions = {b.outline};
  b1.shops = {
      shop("Corner Coffee", "S1", "101", "A1", "7", 0, 0),
      shop("\xE8\xA1\x97\xE8\xA7\x92\xE5\x92\x96\xE5\x95\xA1", "S2", "101", "A1", "8", 100, 0),
      shop("", "S3", "102", "A2", "9", 200, 0)};
  b1.pubs = {facility("Toilet", "P1", "201", "T1", 300, 300)};
  b1.cons = {facility("", "C1", "202", "T2", 400, 400)};

  imbwriter::FloorRecord f1;
  f1.floorId = "FF1";
  f1.number = 1;
  f1.name = "F1";
  f1.shortName = "F1";
  f1.regions = {b.outline};
  f1.shops = {shop("Coffee House", "S4", "101", "A1", "7", 0, 500),
              shop("Harbour Books", "S5", "103", "A3", "10", 100, 500)};
  f1.pubs = {facility("Toilet", "P2", "201", "T1", 600, 600)};
  b.floors = {b1, f1};
  return b;
}

indoor_parser::Building* decode(const imbwriter::BuildingRecord& record) {
  imbwriter::Bytes payload;
  std::string error;
  EXPECT_TRUE(imbwriter::encodePayload(record, imbwriter::defaultScrambleKey(), &payload, &error))
      << error;
  return indoor_parser::parse_data(payload.data(), payload.size());
}

std::vector<std::string> names(const IMSearch::ResultList* results) {
  std::vector<std::string> out;
  for (unsigned i = 0; i < results->size(); i++) out.push_back((*results)[i].mName.text());
  return out;
}

std::set<std::string> ids(const IMSearch::ResultList* results) {
  std::set<std::string> out;
  for (unsigned i = 0; i < results->size(); i++) out.insert((*results)[i].mSourceId.text());
  return out;
}

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mBuilding = decode(mallRecord());
    ASSERT_NE(mBuilding, nullptr);
    ASSERT_EQ(mSearch.setBuilding(mBuilding, ""), 0);
  }
  void TearDown() override {
    indoor_parser::release_building_data(mBuilding);
    IMData::gSearchkey = string();
  }

  int rowCount() { return static_cast<int>(mSearch.searchByID(string())->size()); }

  const IMSearch::SearchResultItem* byId(const char* id) {
    const IMSearch::ResultList* all = mSearch.searchByID(string());
    for (unsigned i = 0; i < all->size(); i++) {
      if ((*all)[i].mSourceId == id) {
        mItem = (*all)[i];
        return &mItem;
      }
    }
    return nullptr;
  }

  indoor_parser::Building* mBuilding = nullptr;
  IMSearch mSearch;
  IMSearch::SearchResultItem mItem;
};

TEST_F(SearchTest, IndexHoldsNamedShopsAndEveryFacility) {
  // S3 has no name and is left out; the unnamed facility C1 is kept.
  EXPECT_EQ(ids(mSearch.searchByID(string())),
            (std::set<std::string>{"S1", "S2", "S4", "S5", "P1", "P2", "C1"}));
}

TEST_F(SearchTest, RowsCarryAddressKindAndBrand) {
  const IMSearch::SearchResultItem* coffee = byId("S1");
  ASSERT_NE(coffee, nullptr);
  EXPECT_STREQ(coffee->mAddr.text(), "MallB1\xE5\xB1\x82");
  EXPECT_STREQ(coffee->mBrandId.text(), "7");
  EXPECT_STREQ(coffee->mNaviId.text(), "S1");
  EXPECT_EQ(coffee->mFloor, -1);
  // Centre of the outline's bounding box, in degrees.
  EXPECT_NEAR(coffee->mLng, 116.0 + 10e-6, 1e-9);
  EXPECT_NEAR(coffee->mLat, 40.0 + 5e-6, 1e-9);

  const IMSearch::SearchResultItem* toilet = byId("P2");
  ASSERT_NE(toilet, nullptr);
  EXPECT_STREQ(toilet->mBrandId.text(), "");
  EXPECT_STREQ(toilet->mAddr.text(), "MallF1\xE5\xB1\x82");
  EXPECT_NEAR(toilet->mLng, 116.0 + 600e-6, 1e-9);
}

TEST_F(SearchTest, SameBuildingIsIndexedOnce) {
  // A row added by hand survives a second setBuilding of the same building.
  ASSERT_EQ(mSearch.executeSql("INSERT INTO idpoi (sourceid,name,floor) VALUES('X9','Marker',1)"),
            SQLITE_OK);
  EXPECT_EQ(mSearch.setBuilding(mBuilding, ""), 0);
  EXPECT_EQ(ids(mSearch.searchByID("'X9'")), (std::set<std::string>{"X9"}));
}

TEST_F(SearchTest, NullBuildingIsRefusedAndKeepsTheIndex) {
  EXPECT_EQ(mSearch.setBuilding(nullptr, ""), 60);
  EXPECT_EQ(rowCount(), 7);
}

TEST_F(SearchTest, NameSearchMatchesLatinWordsAndRanksByOffset) {
  const IMSearch::ResultList* hits = mSearch.searchByName("coffee", 0);
  ASSERT_EQ(names(hits), (std::vector<std::string>{"Corner Coffee", "Coffee House"}));
  EXPECT_EQ((*hits)[0].mScore, 7);  // floor -1 sorts first
  EXPECT_EQ((*hits)[1].mScore, 0);
  // Name searches read ten columns: no position.
  EXPECT_EQ((*hits)[0].mLng, 0);
  EXPECT_EQ((*hits)[0].mLat, 0);
}

TEST_F(SearchTest, NameSearchMatchesChineseByCharacter) {
  const IMSearch::ResultList* hits = mSearch.searchByName("\xE5\x92\x96\xE5\x95\xA1", 0);
  ASSERT_EQ(hits->size(), 1u);
  EXPECT_STREQ((*hits)[0].mSourceId.text(), "S2");
  EXPECT_EQ((*hits)[0].mScore, 6);  // byte offset of 咖啡 in 街角咖啡
}

TEST_F(SearchTest, NameSearchKeepsToItsFloor) {
  EXPECT_EQ(names(mSearch.searchByName("coffee", 1)), (std::vector<std::string>{"Coffee House"}));
  EXPECT_EQ(names(mSearch.searchByName("coffee", -1)), (std::vector<std::string>{"Corner Coffee"}));
}

TEST_F(SearchTest, EmptyWordsListTheFloorWithRankMinusOne) {
  const IMSearch::ResultList* hits = mSearch.searchByName("", 1);
  EXPECT_EQ(ids(hits), (std::set<std::string>{"S4", "S5", "P2"}));
  for (unsigned i = 0; i < hits->size(); i++) EXPECT_EQ((*hits)[i].mScore, -1);
  EXPECT_TRUE(mSearch.getLastSearchWords().empty());
}

TEST_F(SearchTest, OtherSearchesRankAgainstTheLastNameSearch) {
  mSearch.searchByName("coffee", 0);
  EXPECT_STREQ(mSearch.getLastSearchWords().text(), "coffee");
  const IMSearch::ResultList* floor1 = mSearch.searchByFloorNo(1);
  ASSERT_EQ(floor1->size(), 3u);
  for (unsigned i = 0; i < floor1->size(); i++) {
    const IMSearch::SearchResultItem& item = (*floor1)[i];
    EXPECT_EQ(item.mScore, item.mName == "Coffee House" ? 0 : -1) << item.mName.text();
  }
  mSearch.searchByName("", 0);
  const IMSearch::ResultList* again = mSearch.searchByFloorNo(1);
  for (unsigned i = 0; i < again->size(); i++) EXPECT_EQ((*again)[i].mScore, -1);
}

TEST_F(SearchTest, RankMinusOneSortsBeforeExactPrefixWithinAFloor) {
  // Words that match Harbour Books token by token but not as one piece.
  const IMSearch::ResultList* hits = mSearch.searchByName("books harbour", 0);
  ASSERT_EQ(hits->size(), 1u);
  EXPECT_EQ((*hits)[0].mScore, -1);
  mSearch.searchByName("coffee", 0);
  vector<string> categories;
  categories.push_back("'101'");
  const IMSearch::ResultList* f1 = mSearch.searchByCategories(categories, 1);
  ASSERT_EQ(f1->size(), 1u);
  EXPECT_EQ((*f1)[0].mScore, 0);
}

TEST_F(SearchTest, LiteralSearchesFillPositions) {
  const IMSearch::ResultList* hits = mSearch.searchByID("'S5'");
  ASSERT_EQ(hits->size(), 1u);
  EXPECT_NEAR((*hits)[0].mLat, 40.0 + 505e-6, 1e-9);
  EXPECT_STREQ((*hits)[0].mCategory.text(), "103");
  EXPECT_STREQ((*hits)[0].mType.text(), "A3");
}

TEST_F(SearchTest, CategoriesAreOredAndKeepToTheFloor) {
  vector<string> categories;
  categories.push_back("'101'");
  categories.push_back("'201'");
  EXPECT_EQ(ids(mSearch.searchByCategories(categories, 0)),
            (std::set<std::string>{"S1", "S2", "S4", "P1", "P2"}));
  EXPECT_EQ(ids(mSearch.searchByCategories(categories, -1)),
            (std::set<std::string>{"S1", "S2", "P1"}));
  vector<string> none;
  EXPECT_EQ(mSearch.searchByCategories(none, 0)->size(), 0u);
}

TEST_F(SearchTest, AllTypesAreDistinctAndNonEmpty) {
  vector<string> types = mSearch.getAllSearchTypes();
  std::set<std::string> got;
  for (unsigned i = 0; i < types.size(); i++) got.insert(types[i].text());
  EXPECT_EQ(got, (std::set<std::string>{"A1", "A3", "T1", "T2"}));
  EXPECT_EQ(types.size(), got.size());
}

TEST(IMSearchWithoutIndex, QueriesAnswerEmpty) {
  IMSearch search;
  EXPECT_EQ(search.searchByName("coffee", 0)->size(), 0u);
  EXPECT_EQ(search.searchByID(string())->size(), 0u);
  EXPECT_EQ(search.searchByFloorNo(1)->size(), 0u);
  EXPECT_EQ(search.getAllSearchTypes().size(), 0u);
  EXPECT_EQ(search.executeSql("select 1"), 0);
}

// Values a host could pass where a literal is expected. None of them may
// change the statement: each is refused (no rows) and the index stays whole.
const char* const kHostileLiterals[] = {
    "'A1' or 1=1",
    "'A1'; DROP TABLE idpoi",
    "'A1' --",
    "'A1')/*",
    "A1",
    "name",
    "\"name\"",
    "'A1''",
    "'A1'' or ''1''=''1",  // unbalanced: the doubled quotes leave the literal open
    "1) or (1=1",
    "",
};

TEST_F(SearchTest, HostLiteralsThatAreNotOneLiteralAreRefused) {
  for (const char* value : kHostileLiterals) {
    SCOPED_TRACE(value);
    string literal(value);
    EXPECT_EQ(mSearch.searchByType(literal, 0)->size(), 0u);
    EXPECT_EQ(mSearch.searchByID(literal)->size(), literal.empty() ? 7u : 0u);
    vector<string> categories;
    categories.push_back("'101'");
    categories.push_back(literal);
    EXPECT_EQ(mSearch.searchByCategories(categories, 0)->size(), 0u);
  }
  EXPECT_EQ(rowCount(), 7);
}

TEST_F(SearchTest, LiteralWithNulByteIsRefused) {
  string literal("'A1'\0 or 1=1", 12);
  EXPECT_EQ(mSearch.searchByType(literal, 0)->size(), 0u);
  string quoted("'A\0'", 4);
  EXPECT_EQ(mSearch.searchByType(quoted, 0)->size(), 0u);
}

TEST_F(SearchTest, NumberLiteralsPass) {
  EXPECT_TRUE(IMData::isSingleSqlLiteral("101"));
  EXPECT_TRUE(IMData::isSingleSqlLiteral("-1.5"));
  EXPECT_FALSE(IMData::isSingleSqlLiteral("1e5"));
  EXPECT_FALSE(IMData::isSingleSqlLiteral("-"));
  EXPECT_FALSE(IMData::isSingleSqlLiteral("1.2.3"));
}

// Search words end up inside the match literal; none of these may end it,
// add a statement or reach another column.
struct WordsCase {
  const char* words;
  std::set<std::string> expected;
};

const WordsCase kHostileWords[] = {
    {"' or 1=1 --", {}},
    {"x'; DROP TABLE idpoi; --", {}},
    {"coffee' UNION SELECT 1,2,3,4,5,6,7,8,9,10 --", {}},
    {"sourceid:S5", {}},
    {"addr:mall", {}},
    {"\xE5' or 1=1 --", {}},
};

TEST_F(SearchTest, NameSearchWordsCannotChangeTheStatement) {
  for (const WordsCase& c : kHostileWords) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(ids(mSearch.searchByName(c.words, 0)), c.expected);
  }
  EXPECT_EQ(rowCount(), 7);
}

// Full-text operators in the words are words too: every hit holds every
// word of the search (the last one as a prefix), whatever the words spell in
// the match syntax.
const WordsCase kOperatorWords[] = {
    {"coffee OR books", {}},       // an OR of two words would find S1, S4 and S5
    {"coffee -corner", {"S1"}},    // a NOT of corner would find S4
    {"Coffee-House", {"S4"}},      // coffee NOT house would find S1
    {"coffee NOT corner", {}},     // no name holds the word "not"
    {"(coffee OR books)", {}},     // parentheses group nothing
    {"coffee NEAR house", {}},     // no name holds the word "near"
    {"coffee AND house", {}},      // no name holds the word "and"
    {"\"house coffee\"", {"S4"}},  // no phrase: the order of the words is free
    {"cor*", {"S1"}},              // the last word stays a prefix
    {"cof*fee", {}},               // '*' inside the words separates: cof and fee*
    {"house coffee", {"S4"}},
};

TEST_F(SearchTest, MatchOperatorsInWordsAreWords) {
  for (const WordsCase& c : kOperatorWords) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(ids(mSearch.searchByName(c.words, 0)), c.expected);
  }
}

struct BodyCase {
  const char* words;
  const char* body;
};

const BodyCase kBodies[] = {
    {"coffee", "coffee"},
    {"Corner  Coffee", "corner coffee"},
    {"a OR b NOT -c \"d\" (e) f* NEAR/3 g:h", "a or b not c d e f near 3 g h"},
    {"\xE5\x92\x96\xE5\x95\xA1-2F", "\xE5\x92\x96 \xE5\x95\xA1 2f"},
    {"'';--", ""},
    // A lead byte takes the quote after it into its character.
    {"\xE5'x y", "\xE5''x y"},
};

TEST(IMSearchWords, MatchBodyIsTheTokensOfTheWords) {
  for (const BodyCase& c : kBodies) {
    SCOPED_TRACE(c.words);
    EXPECT_STREQ(IMData::matchLiteralBody(c.words).text(), c.body);
  }
}

TEST(IMSearchWords, LongWordsAreCutAtACharacterWithinTheLimit) {
  const size_t limit = IMData::kMaxSearchWordsBytes;
  std::string ascii(limit + 10, 'a');
  EXPECT_EQ(IMData::capSearchWords(string(ascii.c_str())).length(), limit);
  // A three-byte character straddling the limit goes as a whole.
  std::string straddling = std::string(limit - 1, 'a') + "\xE5\x92\x96";
  EXPECT_EQ(IMData::capSearchWords(string(straddling.c_str())).length(), limit - 1);
  std::string exact(limit, 'a');
  EXPECT_EQ(IMData::capSearchWords(string(exact.c_str())).length(), limit);
}

TEST_F(SearchTest, VeryLongWordsSearchTheirFirstWords) {
  // About a megabyte of words: the search uses (and ranks by) the first
  // kMaxSearchWordsBytes of them.
  std::string words;
  while (words.size() < (1u << 20)) words += "coffee ";
  EXPECT_EQ(ids(mSearch.searchByName(string(words.c_str()), 0)),
            (std::set<std::string>{"S1", "S4"}));
  EXPECT_LE(mSearch.getLastSearchWords().length(), size_t(IMData::kMaxSearchWordsBytes));
  EXPECT_GT(mSearch.getLastSearchWords().length(), 0u);
}

TEST_F(SearchTest, QuoteInWordsIsASeparator) {
  EXPECT_EQ(names(mSearch.searchByName("corner'coffee", 0)),
            (std::vector<std::string>{"Corner Coffee"}));
}

TEST_F(SearchTest, WordsEndAtNulByte) {
  string words("harbour\0' or 1=1", 16);
  EXPECT_EQ(names(mSearch.searchByName(words, 0)), (std::vector<std::string>{"Harbour Books"}));
}

// Names in Russian, Greek, German and full-width letters are found whatever
// the case of the words: the index and the query fold alike.
TEST(IMSearchCaseFolding, NamesAreFoundInAnyCase) {
  imbwriter::BuildingRecord b = mallRecord();
  b.floors[1].shops = {shop("Лекторий 101", "R1", "802", "LECTURE", "", 0, 500),
                       shop("ΑΊΘΟΥΣΑ 2", "R2", "802", "LECTURE", "", 100, 500),
                       shop("Übungsraum", "R3", "801", "CLASS", "", 200, 500),
                       shop("ＡＢＣ Ｃａｆé", "R4", "202", "DINING", "", 300, 500),
                       shop("Corner Coffee", "R5", "202", "DINING", "", 400, 500)};
  indoor_parser::Building* building = decode(b);
  ASSERT_NE(building, nullptr);
  IMSearch search;
  ASSERT_EQ(search.setBuilding(building, ""), 0);
  const struct {
    const char* words;
    const char* id;
  } cases[] = {{"лекторий", "R1"}, {"ЛЕКТОРИЙ", "R1"},   {"Лект", "R1"},  {"αίθουσα", "R2"},
               {"ΑΊΘΟΥΣΑ", "R2"},  {"ÜBUNGSRAUM", "R3"}, {"übung", "R3"}, {"ａｂｃ", "R4"},
               {"ＣＡＦÉ", "R4"},  {"CORNER", "R5"},     {"corner", "R5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(ids(search.searchByName(string(c.words), 1)), std::set<std::string>{c.id});
  }
  indoor_parser::release_building_data(building);
  IMData::gSearchkey = string();
}

struct RankCase {
  const char* words;
  const char* name;
  double rank;
};

class RankCases : public ::testing::TestWithParam<RankCase> {};

TEST_P(RankCases, OffsetOfTheWordsInTheName) {
  const RankCase& c = GetParam();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_create_function(db, "rank", 1, SQLITE_UTF8, nullptr, IMData::rankfunc, nullptr,
                                    nullptr),
            SQLITE_OK);
  IMData::gSearchkey = c.words;
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "select rank(?)", -1, &stmt, nullptr), SQLITE_OK);
  if (c.name) sqlite3_bind_text(stmt, 1, c.name, -1, SQLITE_STATIC);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_double(stmt, 0), c.rank);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  IMData::gSearchkey = string();
}

INSTANTIATE_TEST_SUITE_P(
    IMSearch, RankCases,
    ::testing::Values(
        RankCase{"coffee", "Corner Coffee", 7},
        RankCase{"\xE5\x92\x96\xE5\x95\xA1", "\xE8\xA1\x97\xE8\xA7\x92\xE5\x92\x96\xE5\x95\xA1", 6},
        RankCase{"cafe", "Coffee", -1}, RankCase{"", "Coffee", -1}, RankCase{"coffee", "", -1},
        RankCase{"coffee", nullptr, -1}, RankCase{"Corner Coffee Bar", "Corner Coffee", -1},
        // Case is folded in every script; the rank stays the
        // byte offset in the name as stored.
        RankCase{"лекторий", "Большой ЛЕКТОРИЙ", 15}, RankCase{"ΑΊΘΟΥΣΑ", "Η αίθουσα", 3},
        RankCase{"übung", "Raum ÜBUNG", 5}, RankCase{"ｒｏｏｍ", "Ａ ＲＯＯＭ", 4}),
    [](const auto& info) {
      const auto& c = info.param;
      return imtest::caseName("words", c.words, "in",
                              c.name == nullptr ? "no name"
                              : *c.name         ? c.name
                                                : "empty name");
    });

TEST(IMSearchCentre, BoundingBoxMidpointOrFarAwayWithoutPoints) {
  indoor_parser::Geo_Point origin = {39.9, 116.1};
  indoor_parser::Offset_Point points[] = {{0, 0}, {200000, 200000}, {100000, 50000}};
  IndoorMap::IMVector2X<double> c = IMData::getShopCenterCoord(points, 3, origin);
  EXPECT_NEAR(c.x, 116.2, 1e-9);
  EXPECT_NEAR(c.y, 40.0, 1e-9);
  IndoorMap::IMVector2X<double> none = IMData::getShopCenterCoord(points, 0, origin);
  EXPECT_EQ(none.x, 8.98845e307);
  EXPECT_EQ(none.y, 8.98845e307);
}

// Stops a running build after a given number of stored rows. Installed as an
// SQLite auto-extension so it sees the connection the search object opens.
IMSearch* gStopTarget = nullptr;
int gStopAfterRows = 0;
int gRowsSeen = 0;

void countRow(void*, int op, const char*, const char* table, sqlite3_int64) {
  if (op != SQLITE_INSERT || std::string(table) != "idpoi_content") return;
  if (++gRowsSeen == gStopAfterRows && gStopTarget) gStopTarget->setSetupSearchStop(true);
}

int installRowCounter(sqlite3* db, char**, const sqlite3_api_routines*) {
  sqlite3_update_hook(db, countRow, nullptr);
  return SQLITE_OK;
}

TEST(IMSearchStop, StopDuringTheFirstFloorKeepsOnlyItsRows) {
  indoor_parser::Building* building = decode(mallRecord());
  ASSERT_NE(building, nullptr);
  IMSearch search;
  gStopTarget = &search;
  gStopAfterRows = 4;  // all four rows of B1: S1, S2, P1, C1
  gRowsSeen = 0;
  sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(installRowCounter));
  EXPECT_EQ(search.setBuilding(building, ""), 0);
  sqlite3_reset_auto_extension();
  gStopTarget = nullptr;
  EXPECT_EQ(ids(search.searchByID(string())), (std::set<std::string>{"S1", "S2", "P1", "C1"}));
  // The partial index answers until the host sets the search up again; a
  // new setup for the same building then builds the whole index.
  size_t whole = 0;
  {
    IMSearch full;
    ASSERT_EQ(full.setBuilding(building, ""), 0);
    whole = full.searchByID(string())->size();
  }
  ASSERT_GT(whole, 4u);
  EXPECT_EQ(search.setBuilding(building, ""), 0);
  EXPECT_EQ(search.searchByID(string())->size(), whole);
  // Complete now: a further setup keeps the index as it is.
  EXPECT_EQ(search.setBuilding(building, ""), 0);
  EXPECT_EQ(search.searchByID(string())->size(), whole);
  indoor_parser::release_building_data(building);
}

}  // namespace
