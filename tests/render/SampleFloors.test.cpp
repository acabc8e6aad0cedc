// Every floor of the sample building drawn with the sample styles from three
// camera angles, compared with the expected images (see RenderHarness.h for
// thresholds, failure output and the update mode).
#include <gtest/gtest.h>

#include <string>

#include "IMFeature.h"
#include "RenderHarness.h"
#include "customVector.h"

namespace {

using imtest::View;

// compareWithExpected fails a frame whose size differs from its expected image, so changing either
// number means writing all the images again.
constexpr int kWidth = 480;
constexpr int kHeight = 360;

struct FloorCase {
  const char* name;  // folder under tests/render/expected/
  // Passed to loadFloor as it is; B1 is -1.
  int floor;
  View view;
};

const View kFlat = {0.0f, 0.0f};
const View kRotated = {0.6f, 0.0f};
const View kTilted = {-0.4f, -0.75f};

class SampleFloor : public ::testing::TestWithParam<FloorCase> {
 protected:
  // The building loads first because create() takes the clear colour from its styles. A failed
  // assertion here keeps the test body from running.
  void SetUp() override {
    std::string error = mBuilding.load();
    ASSERT_EQ(error, "");
    error = mRenderer.create(kWidth, kHeight, mBuilding.mStyles);
    ASSERT_EQ(error, "");
  }

  imtest::SampleBuilding mBuilding;
  imtest::FrameRenderer mRenderer;
};

TEST_P(SampleFloor, LooksAsExpected) {
  const FloorCase& c = GetParam();
  IndoorMap::IMFeature* tree = mBuilding.floor(c.floor);
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(mBuilding.mData.mCurrentFloor, c.floor);
  auto scene = mRenderer.buildScene(mBuilding, tree, c.view, nullptr);
  // Passed in so the requests can be checked; given nullptr, drawFrame collects them in a list of
  // its own and drops them.
  tessaryn_indoor::vector<int> requests;
  imgl::Image image = mRenderer.drawFrame(*scene, &requests);
  EXPECT_TRUE(requests.empty()) << "no label is placed before its textures exist";
  std::string failure = imtest::compareWithExpected(c.name, image);
  EXPECT_EQ(failure, "");
}

INSTANTIATE_TEST_SUITE_P(
    Floors, SampleFloor,
    ::testing::Values(
        FloorCase{"floor-B1-flat", -1, kFlat}, FloorCase{"floor-B1-rotated", -1, kRotated},
        FloorCase{"floor-B1-tilted", -1, kTilted}, FloorCase{"floor-1-flat", 1, kFlat},
        FloorCase{"floor-1-rotated", 1, kRotated}, FloorCase{"floor-1-tilted", 1, kTilted},
        FloorCase{"floor-2-flat", 2, kFlat}, FloorCase{"floor-2-rotated", 2, kRotated},
        FloorCase{"floor-2-tilted", 2, kTilted}, FloorCase{"floor-3-flat", 3, kFlat},
        FloorCase{"floor-3-rotated", 3, kRotated}, FloorCase{"floor-3-tilted", 3, kTilted}),
    [](const ::testing::TestParamInfo<FloorCase>& info) {
      // Test names may hold only letters, digits and underscores, so "floor-B1-flat" becomes
      // "floor_B1_flat". The change is made on a copy: the image folder keeps its dashes.
      std::string name = info.param.name;
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

}  // namespace
