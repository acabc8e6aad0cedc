// The IMDF sample venue, imported in-process, drawn floor by floor with the
// sample styles and compared with expected images (RenderHarness.h has the
// thresholds, the failure output and the update mode). The frames show that
// an import gives floors the engine draws: clockwise regions, shops inside
// them, no corridor or atrium blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IMFeature.h"
#include "ImdfConversion.h"
#include "RenderHarness.h"

namespace {

using imtest::View;

constexpr int kWidth = 480;
constexpr int kHeight = 360;

struct ImdfFloorCase {
  const char* name;  // folder under tests/render/expected/
  int floor;
  View view;
};

class ImdfSampleFloor : public ::testing::TestWithParam<ImdfFloorCase> {
 protected:
  void SetUp() override {
    imdf::Conversion c = imdf::convertDirectory(imtest::sourcePath("data/imdf-sample"), {},
                                                indoor_parser::getScrambleKey(), false);
    ASSERT_EQ(c.status, imdf::Conversion::Status::kOk) << c.report.format(false);
    ASSERT_EQ(mBuilding.mData.parseResponseData(c.response.data(),
                                                static_cast<int>(c.response.size()), true),
              0);
    ASSERT_NE(mBuilding.mData.mCurrentBuilding, nullptr);
    std::string typemap = imtest::readText(imtest::sourcePath("data/sample/typemap.txt"));
    std::string styles = imtest::readText(imtest::sourcePath("data/sample/style.json"));
    ASSERT_EQ(mBuilding.mStyles.loadStyle(typemap.c_str(), styles.c_str()), 0);
    ASSERT_EQ(mRenderer.create(kWidth, kHeight, mBuilding.mStyles), "");
  }

  imtest::SampleBuilding mBuilding;
  imtest::FrameRenderer mRenderer;
};

TEST_P(ImdfSampleFloor, LooksAsExpected) {
  const ImdfFloorCase& c = GetParam();
  IndoorMap::IMFeature* tree = mBuilding.floor(c.floor);
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(mBuilding.mData.mCurrentFloor, c.floor);
  auto scene = mRenderer.buildScene(mBuilding, tree, c.view, nullptr);
  imgl::Image image = mRenderer.drawFrame(*scene, nullptr);
  EXPECT_EQ(imtest::compareWithExpected(c.name, image), "");
}

const View kFlat = {0.0f, 0.0f};
const View kTilted = {-0.4f, -0.75f};

INSTANTIATE_TEST_SUITE_P(ImdfFloors, ImdfSampleFloor,
                         ::testing::Values(ImdfFloorCase{"imdf-floor-B1-flat", -1, kFlat},
                                           ImdfFloorCase{"imdf-floor-1-flat", 1, kFlat},
                                           ImdfFloorCase{"imdf-floor-2-flat", 2, kFlat},
                                           ImdfFloorCase{"imdf-floor-2-tilted", 2, kTilted}),
                         [](const ::testing::TestParamInfo<ImdfFloorCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

}  // namespace
