/*
 * Exercises searches by distance, name, identifier and type on the index that setupSearch builds
 * from the current building. Each test with a building follows the same order: make the building
 * current, call setupSearch, then query. The distance tests share a tiny building on the equator,
 * whose distances can be worked out by hand. The index tests adopt two buildings in turn and use a
 * row inserted by hand to tell a kept index from a rebuilt one. The last test fills texts to their
 * full width to check where each one ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataManagerTestSupport.h"
#include "IMDataManager.h"
#include "IMUtils.h"
#include "imbwriter.h"

using IMData::IMSearchResultItem;
using tessaryn_indoor::string;
using tessaryn_indoor::vector;

namespace {

// dx and dy are offsets from the building's origin in millionths of a degree, east and north.
imbwriter::PubConRecord toilet(const std::string& id, int dx, int dy) {
  imbwriter::PubConRecord p;
  p.sourceId = id;
  p.name = "Toilet " + id;
  p.category = "201";
  p.typeCode = "T1";
  p.location = {dx, dy};
  return p;
}

// One floor on the equator, where 100 millionths of a degree of longitude are
// about 11.13 m. T4 stands exactly as far from the origin as T2.
imbwriter::BuildingRecord equatorBuilding() {
  imbwriter::BuildingRecord b;
  b.buildingId = "EQ1";
  b.sourceId = "EQ1";
  b.name = "Equator";
  b.defaultFloor = 1;
  b.originLatitude = 0.0;
  // The same point that nearest() searches from, so an offset from the origin is also the distance
  // to the searcher.
  b.originLongitude = 10.0;
  b.outline = {{-1000, -1000}, {-1000, 1000}, {1000, 1000}, {1000, -1000}};
  imbwriter::FloorRecord f;
  f.floorId = "EQ1F1";
  f.number = 1;
  f.name = "F1";
  f.shortName = "F1";
  f.regions = {b.outline};
  imbwriter::ShopRecord shop;
  shop.name = "Kiosk";
  shop.sourceId = "S1";
  // The same category as the toilets, so a filter on 201 keeps all five places and only distance
  // and count decide.
  shop.category = "201";
  shop.typeCode = "K1";
  shop.outline = {{-10, -10}, {-10, 10}, {10, 10}, {10, -10}};  // centred on the origin
  f.shops = {shop};
  f.pubs = {toilet("T1", 100, 0), toilet("T2", 200, 0), toilet("T3", 300, 0)};
  // T4 goes into the other facility list, which puts it behind T2 among the candidates although
  // both are 200 units away.
  f.cons = {toilet("T4", -200, 0)};
  // The floor is copied here, so it has to be complete by now.
  b.floors = {f};
  return b;
}

class DistanceSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    imbwriter::Bytes response;
    std::string error;
    ASSERT_TRUE(imbwriter::encodeResponse(equatorBuilding(), imbwriter::defaultScrambleKey(),
                                          &response, &error))
        << error;
    // The last argument makes the building current, which setupSearch below relies on: it indexes
    // the current building.
    ASSERT_EQ(mManager.parseResponseData(response.data(), static_cast<int>(response.size()), true),
              0);
    mManager.setupSearch("");
  }

  // Searches floor 1 from the building's origin and returns the identifiers in answer order. The
  // return value is kept in mLastAnswer, because it says something different from the list: see
  // NoRoomStillAnswersOne.
  std::vector<std::string> nearest(double maxDistance, int maxCount) {
    vector<IMSearchResultItem> out;
    mLastAnswer = mManager.searchByDistance(out, 1, 10.0, 0.0, maxDistance, maxCount);
    return ids(out);
  }

  static std::vector<std::string> ids(const vector<IMSearchResultItem>& items) {
    std::vector<std::string> v;
    for (unsigned i = 0; i < items.size(); i++) v.push_back(items[i].mSourceId.text());
    return v;
  }

  IMData::IMDataManager mManager;
  // Starts at -1, which is neither of the answers 0 and 1 the tests expect.
  int mLastAnswer = -1;
};

TEST_F(DistanceSearch, NearestFirstWithTiesInCandidateOrder) {
  using V = std::vector<std::string>;
  EXPECT_EQ(nearest(1000, 10), (V{"S1", "T1", "T2", "T4", "T3"}));
  EXPECT_EQ(mLastAnswer, 1);
  // The limit of 3 falls between the tied T2 and T4, so the earlier candidate must win the last
  // place.
  EXPECT_EQ(nearest(1000, 3), (V{"S1", "T1", "T2"}));
  EXPECT_EQ(nearest(1000, 4), (V{"S1", "T1", "T2", "T4"}));
}

TEST_F(DistanceSearch, CandidateExactlyAtTheLimitIsLeftOut) {
  // Computed with the library's own function instead of typed as about 33.4 m, so that the limit
  // equals T3's distance exactly. A comparison that let equal distances in would add T3 to the
  // answer.
  double toT3 = IndoorMap::distanceBetween(10.0, 0.0, 10.0 + 300e-6, 0.0);
  EXPECT_EQ(nearest(toT3, 10), (std::vector<std::string>{"S1", "T1", "T2", "T4"}));
}

TEST_F(DistanceSearch, ScoresBecomeMetres) {
  vector<IMSearchResultItem> out;
  ASSERT_EQ(mManager.searchByDistance(out, 1, 10.0, 0.0, 1000, 2), 1);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NEAR(out[0].mScore, 0.0, 1e-6);
  // The second hit is T1: 100 millionths of a degree, at about 111.32 km per degree, are 11.132 m.
  EXPECT_NEAR(out[1].mScore, 11.132, 0.01);
}

// The answer 1 means that candidates were found, not that the list holds any. A caller has to
// check the size before reading the first item.
TEST_F(DistanceSearch, NoRoomStillAnswersOne) {
  EXPECT_TRUE(nearest(1000, 0).empty());
  EXPECT_EQ(mLastAnswer, 1);
}

// Three ways to have no candidate: a floor the building lacks, a category nobody has, and a place
// that does not exist.
TEST_F(DistanceSearch, NoCandidatesAnswersZero) {
  vector<IMSearchResultItem> out;
  EXPECT_EQ(mManager.searchByDistance(out, 7, 10.0, 0.0, 1000, 5), 0);
  vector<string> none;
  // Categories and identifiers are passed with their single quotes, as SQL text literals.
  none.push_back("'999'");
  EXPECT_EQ(mManager.searchByDistance(out, 1, 10.0, 0.0, 1000, none, 5), 0);
  EXPECT_EQ(mManager.searchByDistance(out, "'nope'", 1000, none, 5), 0);
}

TEST_F(DistanceSearch, AroundAPlaceIncludesThePlaceItself) {
  vector<string> categories;
  categories.push_back("'201'");
  vector<IMSearchResultItem> out;
  // Origin and floor come from T3; T2 is 100 units from it, T1 200, T4 500.
  ASSERT_EQ(mManager.searchByDistance(out, "'T3'", 1000, categories, 3), 1);
  // The kiosk S1 also has category 201 and is 300 units from T3, so the limit of 3 is what leaves
  // it out, ahead of T4.
  EXPECT_EQ(ids(out), (std::vector<std::string>{"T3", "T2", "T1"}));
  EXPECT_NEAR(out[0].mScore, 0.0, 1e-6);
}

// The index belongs to the building it was built from: the second building of
// each case either is the same building again (the index is kept, so a row
// added by hand survives) or another one (the index is rebuilt and finds the
// second building's shops only), whatever their sourceId says.
struct IndexKeyCase {
  const char* name;
  const char* firstId;
  const char* firstSourceId;
  const char* secondId;
  const char* secondSourceId;
  // The first building has version 1 in every case, so a 2 here is a change of version.
  int secondVersion;
  const char* secondShopName;
  // True when the second setupSearch is expected to keep the index; it selects both the query and
  // the expected counts.
  bool sameIndex;
};

const IndexKeyCase kIndexKeyCases[] = {
    {"EmptySourceIdIsIndexed", "B001", "", "B002", "", 1, "Beta Books", false},
    {"SharedSourceIdIsNotSharedIndex", "B001", "SAME", "B002", "SAME", 1, "Beta Books", false},
    {"NewDataVersionIsRebuilt", "B001", "SRC", "B001", "SRC", 2, "Beta Books", false},
    {"SameBuildingAgainKeepsItsIndex", "B001", "SRC", "B001", "SRC", 1, "Alpha Coffee", true},
    // Same identifier, version and row count: only the shop's name differs.
    {"ShopRenamedInPlaceIsRebuilt", "B001", "SRC", "B001", "SRC", 1, "Beta Books", false},
};

class IndexKey : public ::testing::TestWithParam<IndexKeyCase> {
 protected:
  static imbwriter::BuildingRecord building(const char* id, const char* sourceId, int version,
                                            const char* shopName) {
    imbwriter::BuildingRecord b = imtest::mallBuilding(id, version);
    b.sourceId = sourceId;
    // Only the text changes. The number of shops, and with it the number of rows, stays that of
    // the fixture.
    b.floors[0].shops[0].name = shopName;
    return b;
  }
  static std::vector<std::string> names(const vector<IMSearchResultItem>* hits) {
    std::vector<std::string> v;
    for (unsigned i = 0; i < hits->size(); i++) v.push_back((*hits)[i].mName.text());
    return v;
  }
};

TEST_P(IndexKey, IndexFollowsTheBuilding) {
  const IndexKeyCase& c = GetParam();
  IMData::IMDataManager manager;
  ASSERT_TRUE(imtest::adopt(manager, building(c.firstId, c.firstSourceId, 1, "Alpha Coffee")));
  manager.setupSearch("");
  // The query is in lower case and the name is not, so this also covers matching without regard to
  // case.
  EXPECT_EQ(names(manager.searchByName("alpha", 0)), std::vector<std::string>{"Alpha Coffee"});
  // This row comes from no building, so a rebuild cannot bring it back: finding it later proves
  // that the table itself was kept.
  ASSERT_EQ(manager.mSearch->executeSql(
                "INSERT INTO idpoi (sourceid,name,floor) VALUES('X9','Hand Made',1)"),
            SQLITE_OK);

  ASSERT_TRUE(imtest::adopt(
      manager, building(c.secondId, c.secondSourceId, c.secondVersion, c.secondShopName)));
  // Adopting the second building is not enough; the index is brought in line with it by this call.
  manager.setupSearch("");
  std::vector<std::string> expected{c.secondShopName};
  EXPECT_EQ(names(manager.searchByName(c.sameIndex ? "alpha" : "beta", 0)), expected);
  EXPECT_EQ(manager.searchByName("hand made", 0)->size(), c.sameIndex ? 1u : 0u);
  // The old shop must be gone as well. Without this check, an index that merely added the new rows
  // to the old ones would pass.
  if (!c.sameIndex) {
    EXPECT_EQ(manager.searchByName("alpha", 0)->size(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(DataManagerSearch, IndexKey, ::testing::ValuesIn(kIndexKeyCases),
                         [](const ::testing::TestParamInfo<IndexKeyCase>& info) {
                           // The name becomes part of the test's name, so it must be unique and
                           // made of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

// The pointer returned by searchByName is dereferenced right away: with no building it must still
// point to a list, an empty one.
TEST(DataManagerSearch, QueriesWithoutABuildingAnswerEmpty) {
  IMData::IMDataManager manager;
  manager.setupSearch("");
  EXPECT_EQ(manager.searchByName("coffee", 0)->size(), 0u);
  vector<IMSearchResultItem> out;
  EXPECT_EQ(manager.searchByDistance(out, 1, 0, 0, 100, 5), 0);
  EXPECT_EQ(manager.getAllSearchTypes().size(), 0u);
}

}  // namespace

// Every text of the building fills its field, so no field ends in a NUL:
// the index must take each one at its width, never reading on into the
// next field (the sanitizer build runs this too).
TEST(DataManagerSearch, FullWidthTextsAreIndexedAtTheirWidth) {
  // Pads head to exactly width bytes. The head must not be longer than the width, or the unsigned
  // subtraction wraps round to a huge count.
  auto fill = [](const std::string& head, size_t width, char with) {
    return head + std::string(width - head.size(), with);
  };
  // Three-byte characters up to 63 bytes, then one more byte.
  std::string building;
  for (int i = 0; i < 21; ++i) building += "\xE5\xA4\xA7";  // 大
  building += "M";
  imbwriter::BuildingRecord b = imtest::mallBuilding("FULLWIDTHID1", 1);
  b.sourceId = fill("SRC", 12, 's');
  b.name = building;
  b.altName = fill("Alt", 64, 'a');
  imbwriter::FloorRecord& f = b.floors[0];
  f.floorId = fill("FLOOR", 40, 'f');
  f.name = fill("Floorname", 32, 'l');
  f.shortName = fill("F", 8, 'h');
  imbwriter::ShopRecord& shop = f.shops[0];
  // The first words of the shop's and the facility's names differ, so each name query below finds
  // exactly one row.
  shop.name = fill("Widest ", 64, 'w');
  shop.cmsId = fill("CMS", 12, 'c');
  shop.sourceId = fill("SHOP", 24, 'i');
  shop.brandId = std::string(15, '7');
  shop.category = std::string(8, '3');
  shop.typeCode = fill("T", 8, 't');
  imbwriter::PubConRecord& pub = f.pubs[0];
  // A facility's name is 24 bytes wide against 64 for a shop, so the two kinds of record need
  // their own widths.
  pub.sourceId = fill("PUB", 24, 'p');
  pub.name = fill("Broadest ", 24, 'b');
  pub.cmsId = fill("PCMS", 12, 'q');
  pub.category = std::string(8, '5');
  pub.typeCode = fill("P", 8, 'y');

  IMData::IMDataManager manager;
  ASSERT_TRUE(imtest::adopt(manager, b));
  manager.setupSearch("");
  // The parts are joined without a separator: 64 bytes of building name, 32 of floor name and 3
  // for the last character, 99 in all. A part read beyond its width would show up in the middle.
  const std::string addr = building + f.name + "\xE5\xB1\x82";  // 层 ends every address

  const vector<IMSearchResultItem>* hits = manager.searchByName("widest", 0);
  ASSERT_EQ(hits->size(), 1u);
  const IMSearchResultItem& s = (*hits)[0];
  EXPECT_EQ(std::string(s.mName.text()), shop.name);
  EXPECT_EQ(std::string(s.mSourceId.text()), shop.sourceId);
  EXPECT_EQ(std::string(s.mType.text()), shop.typeCode);
  EXPECT_EQ(std::string(s.mCategory.text()), shop.category);
  EXPECT_EQ(std::string(s.mBrandId.text()), shop.brandId);
  EXPECT_EQ(std::string(s.mAddr.text()), addr);
  EXPECT_EQ(s.mFloor, f.number);

  hits = manager.searchByName("broadest", 0);
  ASSERT_EQ(hits->size(), 1u);
  const IMSearchResultItem& p = (*hits)[0];
  EXPECT_EQ(std::string(p.mName.text()), pub.name);
  EXPECT_EQ(std::string(p.mSourceId.text()), pub.sourceId);
  EXPECT_EQ(std::string(p.mType.text()), pub.typeCode);
  EXPECT_EQ(std::string(p.mCategory.text()), pub.category);
  EXPECT_EQ(std::string(p.mAddr.text()), addr);

  // The same rows by identifier and by type.
  hits = manager.searchByID(string(("'" + shop.sourceId + "'").c_str()));
  ASSERT_EQ(hits->size(), 1u);
  EXPECT_EQ(std::string((*hits)[0].mName.text()), shop.name);
  hits = manager.searchByType(string(("'" + pub.typeCode + "'").c_str()), 0);
  ASSERT_EQ(hits->size(), 1u);
  // Checked by identifier, since the type was the search key and would match in any case.
  EXPECT_EQ(std::string((*hits)[0].mSourceId.text()), pub.sourceId);
  // The building queries read the same fields at their width.
  IMData::IMBuildingInfo info = manager.getBuildingInfo("FULLWIDTHID1");
  EXPECT_EQ(std::string(info.name.text()), building);
  EXPECT_EQ(std::string(info.altName.text()), b.altName);
}
