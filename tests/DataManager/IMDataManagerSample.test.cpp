// The sample building the build packs from data/sample/building.json, driven
// through the data manager: received, cached, reloaded and walked floor by
// floor, checked against the JSON description it was packed from.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DataManagerTestSupport.h"
#include "IMDataManager.h"
#include "TestPaths.h"

using IMData::IMDataManager;
using IndoorMap::IMFeature;

namespace {

std::string text(const tessaryn_indoor::string& s) { return s.text(); }

// A file that cannot be opened gives an empty vector and no exception, so callers have to check
// for emptiness themselves.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A missing key counts as 0, so a floor described without "pubs" or "cons" adds nothing to the
// sums below.
int arraySize(const cJSON* object, const char* name) {
  const cJSON* a = cJSON_GetObjectItemCaseSensitive(object, name);
  return cJSON_IsArray(a) ? cJSON_GetArraySize(a) : 0;
}

// Holds the same building twice: as the packed response the manager decodes and as the JSON it was
// packed from. The tests take their expected values from the JSON, so editing the sample
// description needs no change here.
class SampleBuilding : public ::testing::Test {
 protected:
  void SetUp() override {
    mResponse = readFile(imtest::buildDataPath("sample.imb"));
    std::vector<uint8_t> json = readFile(imtest::sourcePath("data/sample/building.json"));
    ASSERT_FALSE(mResponse.empty()) << "the build writes build/data/sample.imb";
    ASSERT_FALSE(json.empty());
    // cJSON_Parse reads up to a terminating zero, which the bytes of the file do not include.
    json.push_back(0);
    mJson = cJSON_Parse(reinterpret_cast<const char*>(json.data()));
    ASSERT_NE(mJson, nullptr);
  }
  // GoogleTest calls this even when an assertion in SetUp failed. mJson may still be null then,
  // which cJSON_Delete accepts.
  void TearDown() override { cJSON_Delete(mJson); }

  // A missing or non-string value reads as empty text, and jsonInt below likewise gives 0, so an
  // absent key is compared as that default.
  std::string jsonText(const cJSON* o, const char* name) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(o, name);
    return cJSON_IsString(v) ? v->valuestring : "";
  }
  int jsonInt(const cJSON* o, const char* name) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(o, name);
    return cJSON_IsNumber(v) ? v->valueint : 0;
  }

  std::vector<uint8_t> mResponse;
  // Owned by the fixture; the nodes taken from it in the tests are borrowed and end with it in
  // TearDown.
  cJSON* mJson = nullptr;
};

}  // namespace

TEST_F(SampleBuilding, EveryFloorBuildsTheTreeItsDescriptionPromises) {
  IMDataManager dm;
  ASSERT_EQ(dm.parseResponseData(mResponse.data(), static_cast<int>(mResponse.size()), true), 0);
  ASSERT_NE(dm.mCurrentBuilding, nullptr);
  std::string id = jsonText(mJson, "buildingId");
  EXPECT_EQ(text(dm.getCurrentBuildingId()), id);
  EXPECT_EQ(dm.mCurrentFloor, jsonInt(mJson, "defaultFloor"));

  IMData::IMBuildingInfo info = dm.getBuildingInfo(id.c_str());
  EXPECT_EQ(text(info.name), jsonText(mJson, "name"));
  EXPECT_EQ(text(info.altName), jsonText(mJson, "altName"));  // UTF-8 passes through

  const cJSON* floors = cJSON_GetObjectItemCaseSensitive(mJson, "floors");
  tessaryn_indoor::vector<IMData::IMFloorInfo> listed = dm.getBuildingFloors(id.c_str());
  ASSERT_EQ(static_cast<int>(listed.size()), cJSON_GetArraySize(floors));
  for (int i = 0; i < cJSON_GetArraySize(floors); ++i) {
    const cJSON* f = cJSON_GetArrayItem(floors, i);
    int number = jsonInt(f, "number");
    // The manager must keep the order of the description, since entry i of one list is compared
    // with entry i of the other.
    EXPECT_EQ(listed[i].floorNumber, number);
    EXPECT_EQ(text(listed[i].shortName), jsonText(f, "shortName"));
    EXPECT_EQ(text(listed[i].longName), jsonText(f, "name"));

    IMFeature* root = dm.loadFloor(number);
    ASSERT_NE(root, nullptr) << number;
    EXPECT_EQ(dm.mCurrentFloor, number);
    // The root has one child for each region, while the shops, pubs and cons all hang below region
    // 0. A floor with 5 shops, 2 pubs and 1 con would therefore have 8 children there, however
    // many regions it has.
    ASSERT_EQ(root->mFeaturesCount, arraySize(f, "regions")) << number;
    int pois = arraySize(f, "shops") + arraySize(f, "pubs") + arraySize(f, "cons");
    EXPECT_EQ(root->mFeatures[0].mFeaturesCount, pois) << number;
    EXPECT_EQ(static_cast<int>(dm.getAllFeaturesOnCurrentFloor().size()), pois) << number;
    EXPECT_FALSE(dm.getCurrentFloorOutline().empty());
    // The building outline is centred on the origin of the local plane.
    EXPECT_NEAR(root->mEnvelope.left + root->mEnvelope.right, 0.0, 1e-6);
    EXPECT_NEAR(root->mEnvelope.top + root->mEnvelope.bottom, 0.0, 1e-6);
    // Shop centres are inside the building's envelope.
    for (int k = 0; k < arraySize(f, "shops"); ++k) {
      // Shops come first among region 0's children, so shop k of the description is child k of the
      // tree.
      const IMFeature& shop = root->mFeatures[0].mFeatures[k];
      EXPECT_EQ(shop.mType, 3);
      EXPECT_GE(shop.mCenter.x, root->mEnvelope.left);
      EXPECT_LE(shop.mCenter.x, root->mEnvelope.right);
      // The y axis points up: bottom is the smaller bound and top the larger.
      EXPECT_GE(shop.mCenter.y, root->mEnvelope.bottom);
      EXPECT_LE(shop.mCenter.y, root->mEnvelope.top);
    }
  }
}

TEST_F(SampleBuilding, CachedOnReceiptAndReloadedByIdentifier) {
  imtest::TempDir dir;
  std::string id = jsonText(mJson, "buildingId");
  {
    // The inner scope destroys this manager before the next one is created, so the second can only
    // know the building from the directory they share.
    IMDataManager receiver;
    receiver.setAppDataPath(dir.path().c_str());
    ASSERT_EQ(
        receiver.parseResponseData(mResponse.data(), static_cast<int>(mResponse.size()), false), 0);
    // The response was parsed without making the building current, yet its version can already be
    // asked for by identifier.
    EXPECT_EQ(receiver.getBuildingDataVersion(id.c_str()), jsonInt(mJson, "dataVersion"));
  }
  // A later process start finds the building on disk.
  IMDataManager dm;
  dm.setAppDataPath(dir.path().c_str());
  tessaryn_indoor::vector<tessaryn_indoor::string> ids = dm.getCachedBuildingIds();
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(text(ids[0]), id);
  // Reading the floor numbers must work from the stored data alone, without a current building.
  EXPECT_EQ(dm.getBuildingFloorIndexes(id.c_str()).size(),
            static_cast<uint32_t>(arraySize(mJson, "floors")));
  EXPECT_EQ(dm.mCurrentBuilding, nullptr);  // the floor list did not adopt it
  // Unlike the queries above, this call does make the stored building current and builds a floor
  // tree for it.
  EXPECT_EQ(dm.loadDataForRender(id.c_str(), 0), 0);
  EXPECT_EQ(text(dm.getCurrentBuildingId()), id);
  EXPECT_NE(dm.mCurrentRenderFeature, nullptr);
}
