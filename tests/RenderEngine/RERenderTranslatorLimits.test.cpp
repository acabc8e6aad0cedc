// Camera values a host can send that the camera could not come back from:
// pans of astronomical size, scales that are not positive or not finite,
// rotations beyond any meaning. Each is refused with the view unchanged, and
// the map can always be centred again afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "GLKMath.h"
#include "IMFeature.h"
#include "RERenderTranslator.h"

namespace IndoorMap {
namespace {

using P3 = IMVector3X<double>;

// A 200 m x 50 m building of one rectangular region.
std::unique_ptr<IMFeature> makeBuilding() {
  auto building = std::make_unique<IMFeature>();
  building->mType = kFeatureBuilding;
  building->mEnvelope = IMVector4X<double>(-100, 25, 100, -25);  // left, top, right, bottom
  building->setFeaturesCount(1);
  IMFeature& region = building->mFeatures[0];
  region.mType = kFeatureRegion;
  region.mEnvelope = building->mEnvelope;
  const P3 ring[] = {{-100, -25, 0}, {100, -25, 0}, {100, 25, 0}, {-100, 25, 0}, {-100, -25, 0}};
  region.mGeometry.setPointsCount(5);
  for (int i = 0; i < 5; ++i) region.mGeometry.mPoints[i] = ring[i];
  return building;
}

bool sameMatrix(const _GLKMatrix4& a, const _GLKMatrix4& b) {
  for (int i = 0; i < 16; ++i) {
    if (a.m[i] != b.m[i]) return false;
  }
  return true;
}

struct HostileCamera {
  const char* name;
  std::function<int(RERenderTranslator&)> call;
  int result;  // what the call answers
};

void PrintTo(const HostileCamera& c, std::ostream* os) { *os << c.name; }

class CameraLimits : public ::testing::TestWithParam<HostileCamera> {
 protected:
  void SetUp() override {
    mBuilding = makeBuilding();
    mCamera.setWidthHeight(1000, 500);
    mCamera.clear();
    ASSERT_EQ(mCamera.translateFeature(mBuilding.get()), 0);
    // A view a host might have: turned and zoomed a little.
    ASSERT_EQ(mCamera.setRotation(0.4f), 0);
    ASSERT_EQ(mCamera.setScale(1.5f), 0);
    mCamera.finishAnimation();
  }
  // Where the building centre shows after centring on it.
  P3 centredCentre() {
    mCamera.setRenderCenter(P3(0, 0, 0));
    return mCamera.convertRenderToScreen(P3(0, 0, 0), false);
  }

  std::unique_ptr<IMFeature> mBuilding;
  RERenderTranslator mCamera;
};

TEST_P(CameraLimits, AreRefusedAndTheMapStaysRecoverable) {
  const _GLKMatrix4 map = mCamera.mMapMatrix;
  const _GLKMatrix4 target = mCamera.mTargetMatrix;
  const float scale = mCamera.getScale(), rotation = mCamera.getRotation();
  EXPECT_EQ(GetParam().call(mCamera), GetParam().result);
  EXPECT_TRUE(sameMatrix(mCamera.mMapMatrix, map));
  EXPECT_TRUE(sameMatrix(mCamera.mTargetMatrix, target));
  EXPECT_EQ(mCamera.getScale(), scale);
  EXPECT_EQ(mCamera.getRotation(), rotation);
  const P3 centre = centredCentre();
  EXPECT_NEAR(centre.x, 500, 0.5);
  EXPECT_NEAR(centre.y, 250, 0.5);
}

const float kInf = INFINITY;

INSTANTIATE_TEST_SUITE_P(
    RERenderTranslator, CameraLimits,
    ::testing::Values(
        HostileCamera{"PanOf1e12Pixels",
                      [](RERenderTranslator& c) { return c.updateTranslation(1e12f, 1e12f, 0); },
                      0},
        HostileCamera{"PanOf1e9PixelsSideways",
                      [](RERenderTranslator& c) { return c.updateTranslation(1e9f, 0, 0); }, 0},
        HostileCamera{"PanThatIsNotANumber",
                      [](RERenderTranslator& c) { return c.updateTranslation(NAN, 5, 0); }, 0},
        HostileCamera{"PanByInfinity",
                      [](RERenderTranslator& c) { return c.updateTranslation(kInf, 0, 0); }, 0},
        HostileCamera{"PanBeyondTheFarPlane",
                      [](RERenderTranslator& c) { return c.updateTranslation(1, 0, -1e5f); }, 0},
        HostileCamera{"AbsoluteScaleNegative", [](RERenderTranslator& c) { return c.setScale(-1); },
                      -1},
        HostileCamera{"AbsoluteScaleZero", [](RERenderTranslator& c) { return c.setScale(0); }, -1},
        HostileCamera{"AbsoluteScaleInfinite",
                      [](RERenderTranslator& c) { return c.setScale(kInf); }, -1},
        HostileCamera{"AbsoluteScaleNotANumber",
                      [](RERenderTranslator& c) { return c.setScale(NAN); }, -1},
        HostileCamera{"ZoomByANegativeFactor",
                      [](RERenderTranslator& c) { return c.updateScale(500, 250, -2); }, -1},
        HostileCamera{"ZoomAboutAPivotThatIsNotANumber",
                      [](RERenderTranslator& c) { return c.updateScale(NAN, 250, 2); }, -1},
        HostileCamera{"AbsoluteRotation1e30",
                      [](RERenderTranslator& c) { return c.setRotation(1e30f); }, -1},
        HostileCamera{"AbsoluteRotationInfinite",
                      [](RERenderTranslator& c) { return c.setRotation(-kInf); }, -1},
        HostileCamera{"TurnBy1e30",
                      [](RERenderTranslator& c) { return c.updateRotation(500, 250, 1e30f); }, 0},
        HostileCamera{"TurnAboutAPivotAtInfinity",
                      [](RERenderTranslator& c) { return c.updateRotation(kInf, 250, 1); }, 0},
        HostileCamera{"AbsoluteTranslationOf1e12",
                      [](RERenderTranslator& c) {
                        // The centring that comes first is kept; the pan is not.
                        c.setRenderCenter(P3(0, 0, 0));
                        c.finishAnimation();
                        c.mMapMatrix = c.mTargetMatrix;
                        return c.setTranslation(1e12f, -1e12f, 0);
                      },
                      0}),
    [](const ::testing::TestParamInfo<HostileCamera>& info) {
      return std::string(info.param.name);
    });

// The huge pan of the host that blanked the map: refused, so centring on any
// point of the building still works, and the next ordinary pan moves.
TEST(CameraLimitsAfterAHugePan, OrdinaryGesturesStillWork) {
  std::unique_ptr<IMFeature> building = makeBuilding();
  RERenderTranslator camera;
  camera.setWidthHeight(1000, 500);
  camera.clear();
  ASSERT_EQ(camera.translateFeature(building.get()), 0);
  camera.updateTranslation(1e12f, 1e12f, 0);
  camera.setRenderCenter(P3(50, 10, 0));
  const P3 s = camera.convertRenderToScreen(P3(50, 10, 0), false);
  EXPECT_NEAR(s.x, 500, 0.5);
  EXPECT_NEAR(s.y, 250, 0.5);
  const _GLKMatrix4 before = camera.mMapMatrix;
  EXPECT_EQ(camera.updateTranslation(30, 0, 0), 0);
  EXPECT_FALSE(sameMatrix(camera.mMapMatrix, before));
  EXPECT_NEAR(camera.convertRenderToScreen(P3(50, 10, 0), false).x, 530, 0.5);
}

// Many whole turns one way keep the angle bounded and the direction right.
TEST(CameraLimitsAfterAHugePan, ManyTurnsKeepTheAngleBounded) {
  std::unique_ptr<IMFeature> building = makeBuilding();
  RERenderTranslator camera;
  camera.setWidthHeight(1000, 500);
  camera.clear();
  ASSERT_EQ(camera.translateFeature(building.get()), 0);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(camera.updateRotation(500, 250, 6.0f), 0);
  const double reported = camera.getRotation();
  EXPECT_LE(std::fabs(reported), 1e4);
  // The reported angle is the direction the map shows: a point east of the
  // centre appears turned by it.
  const P3 east = camera.convertRenderToScreen(P3(50, 0, 0), false);
  const double shown = std::atan2(250 - east.y, east.x - 500);
  EXPECT_NEAR(std::remainder(shown - reported, 2 * 3.141592653589793), 0, 0.02);
  EXPECT_EQ(camera.setRotation(0), 0);
  const P3 back = camera.convertRenderToScreen(P3(50, 0, 0), false);
  EXPECT_NEAR(back.y, 250, 1.0);
  EXPECT_GT(back.x, 500);
}

// Pans that leave the building 1e4 to 1e9 view units away (thousands of
// building widths) are refused, flat and tilted: tilted towards the horizon
// such a building would still project onto the screen, a speck whose
// matrices no longer hold its position in float precision, where labels,
// taps and centring go astray. The view stays as it was and recoverable.
TEST(CameraLimitsFarPans, ABuildingPannedThousandsOfWidthsAwayIsRefused) {
  struct Direction {
    const char* name;
    float dx, dy;
  };
  const Direction directions[] = {
      {"up", 0, 1}, {"down", 0, -1}, {"right", 1, 0}, {"diagonal", -0.6f, 0.8f}};
  const float tilts[] = {0.0f, -0.8f, -1.35f};
  for (float tilt : tilts) {
    for (const Direction& d : directions) {
      for (double reach = 1e4; reach <= 1e9; reach *= 10) {
        std::unique_ptr<IMFeature> building = makeBuilding();
        RERenderTranslator camera;
        camera.setWidthHeight(1000, 500);
        camera.clear();
        ASSERT_EQ(camera.translateFeature(building.get()), 0);
        ASSERT_EQ(camera.setIncline(tilt), 0);
        camera.finishAnimation();
        // View units per pixel on the map plane.
        const double k = std::tan(camera.mPerspective / 2 * 3.141592653589793 / 180) *
                         -camera.mFixedTranslation.z / 250.0;
        const float pixels = static_cast<float>(reach * 1.5 / k);
        const _GLKMatrix4 map = camera.mMapMatrix, target = camera.mTargetMatrix;
        EXPECT_EQ(camera.updateTranslation(d.dx * pixels, d.dy * pixels, 0), 0);
        std::string what = std::string(d.name) + " tilt " + std::to_string(tilt) + " reach " +
                           std::to_string(reach);
        EXPECT_TRUE(sameMatrix(camera.mMapMatrix, map)) << what;
        EXPECT_TRUE(sameMatrix(camera.mTargetMatrix, target)) << what;
        camera.setIncline(0);
        camera.setRenderCenter(P3(0, 0, 0));
        camera.finishAnimation();
        const P3 centre = camera.convertRenderToScreen(P3(0, 0, 0), false);
        EXPECT_NEAR(centre.x, 500, 0.5) << what;
        EXPECT_NEAR(centre.y, 250, 0.5) << what;
      }
    }
  }
}

}  // namespace
}  // namespace IndoorMap
