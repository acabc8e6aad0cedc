// Feature trees built from building records: the tree shape, the field
// mapping, the projection into the local plane and the envelope rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DataManagerTestSupport.h"
#include "IMDataManager.h"
#include "IMProjection.h"
#include "LogCapture.h"

using IMData::IMDataManager;
using IMData::IMProjection;
using imtest::adopt;
using imtest::mallBuilding;
using IndoorMap::IMFeature;

namespace {

std::string text(const tessaryn_indoor::string& s) { return s.text(); }

// _find gives a bucket number, negative when the key is absent. The "<missing>" text keeps an
// absent property apart from one that is present but empty.
std::string property(IMFeature& f, const char* key) {
  long bucket = f.mProperties._find(key);
  return bucket < 0 ? std::string("<missing>") : std::string(f.mProperties.value_at(bucket).text());
}

// Metres of a building offset point, computed here from the textbook
// definition of the offset: longitude/latitude = origin + d * 1e-6.
void project(double originLon, double originLat, int32_t dx, int32_t dy, double& x, double& y) {
  // An offset of 2000 is 0.002 of a degree. The result is not yet relative to the building, so
  // callers subtract mOffset themselves.
  IMProjection::longLatToMeters(originLon + dx * 1e-6, originLat + dy * 1e-6, x, y);
}

}  // namespace

TEST(IMDataManagerFeatures, TreeShapeAndIndexes) {
  IMDataManager dm;
  ASSERT_TRUE(adopt(dm, mallBuilding()));
  IMFeature* root = dm.mCurrentRenderFeature;
  ASSERT_EQ(root->mFeaturesCount, 3);
  IMFeature& region0 = root->mFeatures[0];
  // Region 0 holds the contents of the whole floor: 10 shops at 0 to 9, then 2 and 4 facilities
  // from two lists at 10 to 11 and 12 to 15.
  ASSERT_EQ(region0.mFeaturesCount, 16);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(root->mFeatures[i].mType, 2);
    EXPECT_EQ(root->mFeatures[i].mIndex, i);
    EXPECT_EQ(root->mFeatures[i].mCategory, 200000001);
    // All regions share the floor's identifier, so a lookup by that identifier cannot tell them
    // apart.
    EXPECT_EQ(text(root->mFeatures[i].mId), "FLOOR-1");
  }
  EXPECT_EQ(region0.mFloor, 1);
  EXPECT_EQ(root->mFeatures[1].mFloor, 0);  // only region 0 carries the floor number
  for (int i = 0; i < 16; ++i) {
    // The type follows from the position alone: 3 for shops, 4 for the first facility list, 5 for
    // the second.
    int type = i < 10 ? 3 : (i < 12 ? 4 : 5);
    EXPECT_EQ(region0.mFeatures[i].mType, type) << i;
    EXPECT_EQ(region0.mFeatures[i].mIndex, i) << i;
    EXPECT_EQ(region0.mFeatures[i].mFloor, 1) << i;
  }
  EXPECT_EQ(text(region0.mFeatures[12].mId), "C0");  // the second list starts at index 12
}

TEST(IMDataManagerFeatures, FieldMapping) {
  imbwriter::BuildingRecord b = mallBuilding();
  b.floors[0].shops[3].category = "12ab";  // atoi reads the leading digits
  b.floors[0].shops[4].category = "x1";    // no digits: 0
  b.floors[0].shops[5].brandId = "-17";
  // With no terminator the reader has to stop at the field width; otherwise the name would run on
  // into the bytes of the next field.
  b.floors[0].shops[6].name = std::string(64, 'n');  // fills the field, no NUL
  IMDataManager dm;
  ASSERT_TRUE(adopt(dm, b));
  IMFeature* root = dm.mCurrentRenderFeature;
  // The root's identifier and its "cmsid" come from different fields of the record, so neither can
  // stand in for the other.
  EXPECT_EQ(text(root->mId), "SRC-B001");
  EXPECT_EQ(property(*root, "cmsid"), "B001");
  EXPECT_EQ(root->mCategory, 100000001);
  EXPECT_EQ(root->mIndex, 0);

  IMFeature* f = root->mFeatures[0].mFeatures;
  EXPECT_EQ(text(f[0].mId), "S0");
  EXPECT_EQ(text(f[0].mName), "Shop 0");
  EXPECT_EQ(text(f[0].mCmsId), "cms-S0");
  EXPECT_EQ(property(f[0], "cmsid"), "cms-S0");
  EXPECT_EQ(f[0].mCategory, 3001);
  EXPECT_EQ(f[0].mBrand, 42);
  EXPECT_EQ(f[3].mCategory, 12);
  EXPECT_EQ(f[4].mCategory, 0);
  EXPECT_EQ(f[5].mBrand, -17);
  EXPECT_EQ(text(f[6].mName), std::string(64, 'n'));
  // Shops keep a height of 0, while facilities from both lists get 0.3, as checked below.
  EXPECT_EQ(f[0].mStyle.mHeight, 0.0f);

  IMFeature& pub = f[10];
  EXPECT_EQ(text(pub.mId), "P0");
  EXPECT_EQ(text(pub.mName), "name-P0");
  EXPECT_TRUE(pub.mCmsId.empty());  // only shops carry mCmsId
  EXPECT_EQ(property(pub, "cmsid"), "pc-P0");
  EXPECT_EQ(pub.mCategory, 7001);
  // Facilities carry no brand, so the number stays 0.
  EXPECT_EQ(pub.mBrand, 0);
  EXPECT_FLOAT_EQ(pub.mStyle.mHeight, 0.3f);
  EXPECT_FLOAT_EQ(f[15].mStyle.mHeight, 0.3f);
  EXPECT_EQ(property(f[15], "cmsid"), "pc-C3");
}

TEST(IMDataManagerFeatures, BuildingOutlineIsCentredOnTheOrigin) {
  IMDataManager dm;
  imbwriter::BuildingRecord b = mallBuilding();
  ASSERT_TRUE(adopt(dm, b));
  double x0, y0, x1, y1;
  project(b.originLongitude, b.originLatitude, 0, 0, x0, y0);
  // (0, 0) and (2000, 1000) are opposite corners of the fixture's outline, so these two points
  // give its full bounds.
  project(b.originLongitude, b.originLatitude, 2000, 1000, x1, y1);
  // The offset is the middle of the projected bounds, in metres. Subtracting it puts the building
  // around (0, 0) and keeps coordinates small enough for the float fields.
  EXPECT_NEAR(dm.mOffset.x, (x0 + x1) / 2, 1e-6);
  EXPECT_NEAR(dm.mOffset.y, (y0 + y1) / 2, 1e-6);
  // 2000 millionths of a degree of longitude at the equator scale is ~222.6 m.
  EXPECT_NEAR(x1 - x0, 222.639, 0.01);

  IMFeature* root = dm.mCurrentRenderFeature;
  // Half of 222.639 m lies on each side, so left is about -111.32 and right about 111.32. Top is
  // the larger y, as north points up.
  EXPECT_NEAR(root->mEnvelope.left, -(x1 - x0) / 2, 1e-6);
  EXPECT_NEAR(root->mEnvelope.right, (x1 - x0) / 2, 1e-6);
  EXPECT_NEAR(root->mEnvelope.top, (y1 - y0) / 2, 1e-6);
  EXPECT_NEAR(root->mEnvelope.bottom, -(y1 - y0) / 2, 1e-6);
  EXPECT_NEAR(root->mCenter.x, 0.0f, 1e-6);
  EXPECT_NEAR(root->mCenter.y, 0.0f, 1e-6);
  ASSERT_EQ(root->mGeometry.mPointsCount, 4);
  EXPECT_NEAR(root->mGeometry.mPoints[0].x, -(x1 - x0) / 2, 1e-6);
  // The outline lies flat; elevation is not part of the offset points.
  EXPECT_EQ(root->mGeometry.mPoints[0].z, 0.0);

  // A shop is converted with the building's offset.
  IMFeature& s1 = root->mFeatures[0].mFeatures[1];
  double sx0, sy0, sx1, sy1;
  // Shop S1 runs from offset 100 to 180 on both axes. Its position is checked against the
  // building's offset, since a shop centred on itself would land on top of all the others.
  project(b.originLongitude, b.originLatitude, 100, 100, sx0, sy0);
  project(b.originLongitude, b.originLatitude, 180, 180, sx1, sy1);
  EXPECT_NEAR(s1.mGeometry.mPoints[0].x, sx0 - dm.mOffset.x, 1e-6);
  EXPECT_NEAR(s1.mGeometry.mPoints[0].y, sy0 - dm.mOffset.y, 1e-6);
  EXPECT_NEAR(s1.mEnvelope.right, sx1 - dm.mOffset.x, 1e-6);
  EXPECT_NEAR(s1.mEnvelope.top, sy1 - dm.mOffset.y, 1e-6);
  // mCenter holds floats, so the expected value is narrowed the same way before it is compared.
  EXPECT_FLOAT_EQ(s1.mCenter.x, static_cast<float>((sx0 + sx1) / 2 - dm.mOffset.x));
}

TEST(IMDataManagerFeatures, BuildingWestOfGreenwichKeepsItsTrueMaximum) {
  // Every x is negative: a maximum that started at 0 would be wrong.
  imbwriter::BuildingRecord b = mallBuilding();
  b.originLongitude = -73.99;
  b.originLatitude = -33.9;  // and every y negative too
  IMDataManager dm;
  ASSERT_TRUE(adopt(dm, b));
  double x0, y0, x1, y1;
  project(b.originLongitude, b.originLatitude, 0, 0, x0, y0);
  project(b.originLongitude, b.originLatitude, 2000, 1000, x1, y1);
  // These two checks confirm the premise. With a corner at or above 0 the test would pass even for
  // a maximum that starts at 0.
  ASSERT_LT(x1, 0);
  ASSERT_LT(y1, 0);
  IMFeature* root = dm.mCurrentRenderFeature;
  // The right edge should be about 111 m. A maximum stuck at 0 would pull the centre halfway to
  // Greenwich and put the edge some 4118 km out.
  EXPECT_NEAR(root->mEnvelope.right, (x1 - x0) / 2, 1e-6);
  EXPECT_NEAR(root->mEnvelope.top, (y1 - y0) / 2, 1e-6);
  EXPECT_NEAR(dm.mOffset.x, (x0 + x1) / 2, 1e-6);
}

TEST(IMDataManagerFeatures, FacilityAtTheOriginGetsAOneMetreEnvelope) {
  IMDataManager dm;
  imbwriter::BuildingRecord b = mallBuilding();
  ASSERT_TRUE(adopt(dm, b));
  IMFeature& pub = dm.mCurrentRenderFeature->mFeatures[0].mFeatures[10];  // P0 at (0, 0)
  double x, y;
  project(b.originLongitude, b.originLatitude, 0, 0, x, y);
  ASSERT_EQ(pub.mGeometry.mPointsCount, 1);
  // Offset (0, 0) is a corner of the building, not its centre, so the local position is far from
  // zero.
  double px = x - dm.mOffset.x, py = y - dm.mOffset.y;
  EXPECT_NEAR(pub.mGeometry.mPoints[0].x, px, 1e-6);
  // A single point has no extent, so its envelope is widened by half a metre on each side; left
  // and right are then one metre apart.
  EXPECT_NEAR(pub.mEnvelope.left, px - 0.5, 1e-6);
  EXPECT_NEAR(pub.mEnvelope.right, px + 0.5, 1e-6);
  EXPECT_NEAR(pub.mEnvelope.top, py + 0.5, 1e-6);
  EXPECT_NEAR(pub.mEnvelope.bottom, py - 0.5, 1e-6);
  EXPECT_FLOAT_EQ(pub.mCenter.x, static_cast<float>(px));
}

// The field kept is the number of points left after the outline has been converted.
struct DedupCase {
  const char* what;
  imbwriter::Ring points;
  int kept;
};

TEST(IMDataManagerFeatures, ConsecutiveRepeatsAreDropped) {
  // Written as a subtraction because 2147483648 does not fit an int, so the minimum cannot be
  // spelled as one negative literal.
  const int32_t kMin = -2147483647 - 1;
  const DedupCase cases[] = {
      {"repeat in a row", {{0, 0}, {10, 0}, {10, 0}, {10, 10}}, 3},
      {"repeat with points between", {{0, 0}, {10, 0}, {0, 0}, {10, 0}}, 4},
      {"all the same", {{5, 5}, {5, 5}, {5, 5}}, 1},
      {"first equal to the no-point marker", {{kMin, kMin}, {10, 0}, {10, 10}}, 2},
      {"only the no-point marker", {{kMin, kMin}}, 0},
  };
  // Each point is compared only with the one before it. In the first case the second (10, 0) goes
  // and 3 remain; in the second case the same values alternate, so all 4 stay. The comparison
  // starts from the marker value, which is why a first point equal to it is dropped like a repeat.
  for (const DedupCase& c : cases) {
    imbwriter::BuildingRecord b = mallBuilding();
    b.floors[0].shops[0].outline = c.points;
    IMDataManager dm;
    ASSERT_TRUE(adopt(dm, b)) << c.what;
    IMFeature& shop = dm.mCurrentRenderFeature->mFeatures[0].mFeatures[0];
    EXPECT_EQ(shop.mGeometry.mPointsCount, c.kept) << c.what;
  }
}

TEST(IMDataManagerFeatures, NoKeptPointLeavesTheStartingBounds) {
  // A single point equal to the no-point marker: nothing is kept and the
  // envelope stays at the starting bounds (widened for the single point).
  IMDataManager dm;
  ASSERT_TRUE(adopt(dm, mallBuilding()));
  IMFeature f;
  indoor_parser::Offset_Point p = {-2147483647 - 1, -2147483647 - 1};
  indoor_parser::Geo_Point origin = {39.9, 116.4};
  IndoorMap::IMVector2X<double> offset(0, 0);
  dm.setIMFeatureGeometry(&f, &p, 1, origin, offset, true);
  EXPECT_EQ(f.mGeometry.mPointsCount, 0);
  // With no kept point there are no bounds to take a centre from, so the offset passed in must
  // come back as it was.
  EXPECT_EQ(offset.x, 0.0);
  EXPECT_EQ(offset.y, 0.0);
  // Left starts hugely positive and right hugely negative, so the first real point replaces both.
  // Half a metre of widening vanishes in the rounding at this size, and the tolerance is scaled to
  // match.
  EXPECT_NEAR(f.mEnvelope.left, 1.79769e308, 1e300);
  EXPECT_NEAR(f.mEnvelope.right, -1.79769e308, 1e300);
}

TEST(IMDataManagerFeatures, NullFeatureOrNoPointsIsLogged) {
  imtest::LogOn on;
  IMDataManager dm;
  imtest::LogCapture log;
  indoor_parser::Offset_Point p = {1, 1};
  indoor_parser::Geo_Point origin = {0, 0};
  // Values other than zero, so that an offset which was reset or recomputed would be noticed.
  IndoorMap::IMVector2X<double> offset(7, 8);
  dm.setIMFeatureGeometry(nullptr, &p, 1, origin, offset, true);
  // The log prints an expression, an equals sign and its value. For a string literal the text
  // therefore appears twice, first with its quotes.
  EXPECT_TRUE(log.contains(
      "\"setIMFeatureEnvelope: feature is null.\"=setIMFeatureEnvelope: feature is null."));
  IMFeature f;
  // A count of 0 leaves the feature without geometry even though the point pointer is valid.
  dm.setIMFeatureGeometry(&f, &p, 0, origin, offset, true);
  EXPECT_EQ(f.mGeometry.mPointsCount, 0);
  EXPECT_EQ(offset.x, 7.0);  // untouched
}

TEST(IMDataManagerFeatures, FloorWithoutRegionsHasNoChildren) {
  imbwriter::BuildingRecord b = mallBuilding();
  b.floors[2].regions.clear();
  // Shops are attached to region 0. On a floor without regions there is nowhere to put this one,
  // so it must be left out without an access to a region that does not exist.
  b.floors[2].shops = {imtest::shop("LOST", "Lost", imtest::square(0, 0, 5, 5))};
  IMDataManager dm;
  ASSERT_TRUE(adopt(dm, b));
  // Floor number 3 is the entry at index 2. Loading it also makes it the current floor, which the
  // last check of this test relies on.
  IMFeature* t = dm.loadFloor(3);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->mType, 1);
  EXPECT_EQ(t->mFeaturesCount, 0);
  // A count of 0 goes with a null array, so code must test the count before it touches mFeatures.
  EXPECT_EQ(t->mFeatures, nullptr);
  EXPECT_EQ(dm.getAllFeaturesOnCurrentFloor().size(), 0u);
}

TEST(IMDataManagerFeatures, RegionWithoutPointsAndFloorWithoutShops) {
  imbwriter::BuildingRecord b = mallBuilding();
  // An empty ring still counts as a region. Dropping it would shift the indexes of the regions
  // after it.
  b.floors[2].regions.push_back({});
  IMDataManager dm;
  ASSERT_TRUE(adopt(dm, b));
  IMFeature* t = dm.loadFloor(3);
  ASSERT_EQ(t->mFeaturesCount, 2);
  EXPECT_EQ(t->mFeatures[1].mGeometry.mPointsCount, 0);
  EXPECT_EQ(t->mFeatures[0].mFeaturesCount, 0);
}

TEST(IMDataManagerFeatures, ConstructorsIgnoreEmptyOrNullInput) {
  IMDataManager dm;
  ASSERT_TRUE(adopt(dm, mallBuilding()));
  IndoorMap::IMVector2X<double> offset = dm.mOffset;
  IMFeature region;
  region.setFeaturesCount(2);
  // The marker shows whether a call wrote to the array: a constructor that went ahead would
  // overwrite this identifier.
  region.mFeatures[0].mId = "keep";
  dm.createShopFeatures(&region, 0, dm.mCurrentBuilding->floors[0]->shops, offset);
  EXPECT_EQ(text(region.mFeatures[0].mId), "keep");
  dm.createShopFeatures(&region, 2, nullptr, offset);
  EXPECT_EQ(text(region.mFeatures[0].mId), "keep");
  // Here the count is 0 with a real list, in the next call 1 with a null list. Either alone must
  // be enough to stop the call.
  dm.createPubConFeatures(region.mFeatures, 4, 0, 0, dm.mCurrentBuilding->floors[0]->pubs, offset);
  dm.createPubConFeatures(region.mFeatures, 4, 1, 0, nullptr, offset);
  EXPECT_EQ(text(region.mFeatures[0].mId), "keep");
  // Without a parent or without a floor there is nothing to build, and the result is null rather
  // than an empty tree.
  EXPECT_EQ(dm.createFloorFeatures(nullptr, dm.mCurrentBuilding->floors[0], offset), nullptr);
  EXPECT_EQ(dm.createFloorFeatures(&region, nullptr, offset), nullptr);
}

TEST(IMDataManagerFeatures, ConversionsUseTheCurrentOffset) {
  IMDataManager dm;
  imbwriter::BuildingRecord b = mallBuilding();
  ASSERT_TRUE(adopt(dm, b));
  double lon = b.originLongitude + 0.0005, lat = b.originLatitude + 0.0002;
  double x, y;
  IMProjection::longLatToMeters(lon, lat, x, y);
  // The third argument is a height in metres and passes through unchanged; only the horizontal
  // pair is projected and shifted.
  IndoorMap::IMVector3X<double> m = dm.longLatToMeters(lon, lat, 2);
  EXPECT_NEAR(m.x, x - dm.mOffset.x, 1e-9);
  EXPECT_NEAR(m.y, y - dm.mOffset.y, 1e-9);
  EXPECT_EQ(m.z, 2.0);
  IndoorMap::IMVector3X<double> m2 =
      dm.longLatToMeters(IndoorMap::IMVector3X<double>(lon, lat, 1.5));
  EXPECT_EQ(m2.x, m.x);
  EXPECT_EQ(m2.z, 1.5);
  // The way back has to add the offset before it inverts the projection. The tolerance of 1e-9
  // degrees is about a tenth of a millimetre on the ground.
  IndoorMap::IMVector3X<double> back = dm.meterToLongLat(m2);
  EXPECT_NEAR(back.x, lon, 1e-9);
  EXPECT_NEAR(back.y, lat, 1e-9);
  EXPECT_EQ(back.z, 1.5);
}
