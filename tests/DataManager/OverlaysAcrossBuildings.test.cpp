// Custom shapes and extension objects are placed in the plane of the building
// that was current when the host made them. Every way of making another
// building current must drop them: otherwise a polygon of the old building
// stays listed, drawn and tappable about a kilometre off in the new one.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DataManagerTestSupport.h"
#include "ExtensionBlob.h"
#include "IMDataManager.h"

using IMData::IMDataManager;
using IndoorMap::IMFeature;
using IndoorMap::IMVector2X;
using IndoorMap::IMVector3X;

namespace {

// Inside the first building (origin 116.4, 39.9); the second lies 0.01
// degrees east, about 850 m off.
const double kLon = 116.4005;
const double kLat = 39.9005;

imbwriter::BuildingRecord secondBuilding() {
  imbwriter::BuildingRecord b = imtest::mallBuilding("B002");
  b.originLongitude = 116.41;
  return b;
}

bool receive(IMDataManager& dm, const imbwriter::BuildingRecord& b, bool setCurrent) {
  std::vector<uint8_t> r = imtest::responseOf(b);
  return !r.empty() && dm.parseResponseData(r.data(), static_cast<int>(r.size()), setCurrent) == 0;
}

struct SwitchCase {
  const char* name;
  // Makes the second building current (it is in the cache already).
  std::function<bool(IMDataManager&)> makeSecondCurrent;
};

class OverlaysAcrossBuildings : public ::testing::TestWithParam<SwitchCase> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(mDir.path().empty());
    mDm.setAppDataPath(mDir.path().c_str());
    ASSERT_EQ(mDm.makeDataDirs(), 0);
    ASSERT_TRUE(receive(mDm, secondBuilding(), false));
    ASSERT_TRUE(receive(mDm, imtest::mallBuilding(), true));
    ASSERT_EQ(mDm.getCurrentBuildingId(), "B001");

    double lons[] = {kLon, kLon + 0.0002, kLon + 0.0002, kLon};
    double lats[] = {kLat, kLat, kLat + 0.0001, kLat + 0.0001};
    ASSERT_EQ(mDm.createCustomPolygon(lons, lats, 1, 4, "area"), 0);
    imext::ExtensionBlob blob;
    blob.floors = {1};
    imext::ExtensionObject point;
    point.id = "ext";
    point.points = {{kLon + 0.0001, kLat + 0.00005}};
    point.text = "detail";
    blob.objects = {point};
    std::vector<uint8_t> bytes = imext::pack(blob);
    ASSERT_EQ(mDm.setExtensionData(bytes.data(), static_cast<int>(bytes.size())), 0);
    ASSERT_NE(mDm.getFeatureById("area"), nullptr);
    ASSERT_NE(mDm.getFeatureById("ext"), nullptr);
    mAreaCentre = mDm.getFeatureById("area")->mCenter;
  }

  imtest::TempDir mDir;
  IMDataManager mDm;
  IndoorMap::IMVector2X<float> mAreaCentre;
};

TEST_P(OverlaysAcrossBuildings, AreDroppedByEverySwitch) {
  ASSERT_TRUE(GetParam().makeSecondCurrent(mDm));
  ASSERT_EQ(mDm.getCurrentBuildingId(), "B002");
  EXPECT_EQ(mDm.mCustomFeatures.size(), 0u);
  EXPECT_EQ(mDm.mCurrentCustomFeatures.mFeatures.size(), 0u);
  EXPECT_EQ(mDm.mCurrentCustomFeatures.changed, 1);
  EXPECT_EQ(mDm.mExtensionFeatures.size(), 0u);
  EXPECT_EQ(mDm.mCurrentExtensionFeatures.mFeatures.size(), 0u);
  EXPECT_EQ(mDm.getFeatureById("area"), nullptr);
  EXPECT_EQ(mDm.getFeatureById("ext"), nullptr);
  EXPECT_EQ(mDm.getExtensionDetail("ext"), tessaryn_indoor::string());
  IMFeature* hit = mDm.hitTest(IMVector2X<double>(mAreaCentre.x, mAreaCentre.y));
  EXPECT_TRUE(hit == nullptr || hit->mType != IndoorMap::kFeatureCustomPolygon);
  // The identifiers are free again in the new building.
  double lon = 116.4105, lat = 39.9005;
  EXPECT_EQ(mDm.createCustomPolygon(&lon, &lat, 1, 1, "area"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OverlaysAcrossBuildings,
    ::testing::Values(
        SwitchCase{"ResponseMadeCurrent",
                   [](IMDataManager& dm) { return receive(dm, secondBuilding(), true); }},
        SwitchCase{"LoadFromTheCache",
                   [](IMDataManager& dm) { return dm.loadDataForRender("B002", 0) == 0; }},
        SwitchCase{"QueryOfAnotherBuilding",
                   [](IMDataManager& dm) { return dm.getBuildingInfo("B002").floorCount == 3; }}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

}  // namespace
