// Inputs and call orders found by fuzzing the data manager, kept as
// regression cases. Each runs under the sanitizer build as well, where a
// stale pointer is an error rather than luck.
#include <gtest/gtest.h>

#include <vector>

#include "DataManagerTestSupport.h"
#include "IMDataManager.h"

namespace {

using IMData::IMDataManager;

// Indexes the current tree, as the engine does after swapping its scene in.
void indexCurrentTree(IMDataManager& dm) {
  ASSERT_NE(dm.mCurrentRenderFeature, nullptr);
  dm.createFeaturesIndex(dm.mCurrentRenderFeature);
  ASSERT_NE(dm.getFeatureById("S0"), nullptr);
}

// Hands every retired tree back, as the renderer does once it drew its last
// frame with them.
void releaseRetiredTrees(IMDataManager& dm) {
  if (dm.mCachedFeatures.size() > 0)
    dm.releaseFeature(dm.mCachedFeatures[dm.mCachedFeatures.size() - 1]);
}

// Once the building whose tree is indexed is dropped, and that tree deleted,
// neither the identifier index nor the hit test may answer from it.
struct DropCase {
  const char* name;
  void (*drop)(IMDataManager& dm);
};

const DropCase kDropCases[] = {
    {"release", [](IMDataManager& dm) { dm.releaseCurrentBuilding(); }},
    {"malformedResponse",
     [](IMDataManager& dm) {
       std::vector<uint8_t> r = imtest::responseOf(imtest::mallBuilding("B002"));
       r.resize(r.size() / 2);
       dm.parseResponseData(r.data(), static_cast<int>(r.size()), true);
     }},
    {"adoptNull", [](IMDataManager& dm) { dm.setCurrentBuilding(nullptr, 3); }},
};

class DroppedBuildingIndex : public ::testing::TestWithParam<DropCase> {};

TEST_P(DroppedBuildingIndex, ForgetsTheDeletedTree) {
  IMDataManager dm;
  ASSERT_TRUE(imtest::adopt(dm, imtest::mallBuilding()));
  indexCurrentTree(dm);
  GetParam().drop(dm);
  ASSERT_EQ(dm.mCurrentBuilding, nullptr);
  releaseRetiredTrees(dm);
  EXPECT_EQ(dm.getFeatureById("S0"), nullptr);
  // Shop S0 of the fixture covers this point of the deleted floor.
  EXPECT_EQ(dm.hitTest(IndoorMap::IMVector2X<double>(0, 0)), nullptr);
  for (int i = 0; i < 20; ++i) dm.hitTest(IndoorMap::IMVector2X<double>(-50 + 5 * i, -30 + 3 * i));
}

INSTANTIATE_TEST_SUITE_P(Drops, DroppedBuildingIndex, ::testing::ValuesIn(kDropCases),
                         [](const ::testing::TestParamInfo<DropCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
