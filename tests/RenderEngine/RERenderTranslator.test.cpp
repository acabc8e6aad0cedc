#include "RERenderTranslator.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "GLKMath.h"
#include "HeadlessGL.h"
#include "IMFeature.h"
#include "IndoorLog.h"
#include "LogCapture.h"
#include "REProgram.h"

namespace IndoorMap {
namespace {

using P3 = IMVector3X<double>;
const double kPi = 3.141592653589793;

// Feature envelopes are left, top, right, bottom.
void setEnvelope(IMFeature& f, double minX, double minY, double maxX, double maxY) {
  f.mEnvelope = IMVector4X<double>(minX, maxY, maxX, minY);
}

void setRing(IMFeature& f, const std::vector<P3>& points) {
  f.mGeometry.setPointsCount(int(points.size()) + 1);
  for (size_t i = 0; i < points.size(); ++i) f.mGeometry.mPoints[i] = points[i];
  f.mGeometry.mPoints[points.size()] = points[0];  // closed ring
}

// A building (type 1) spanning the box, with `regions` rectangular floor
// regions side by side that together cover it.
std::unique_ptr<IMFeature> makeBuilding(double minX, double minY, double maxX, double maxY,
                                        int regions = 2) {
  auto building = std::make_unique<IMFeature>();
  building->mType = kFeatureBuilding;
  setEnvelope(*building, minX, minY, maxX, maxY);
  building->setFeaturesCount(regions);
  const double width = (maxX - minX) / regions;
  for (int i = 0; i < regions; ++i) {
    IMFeature& region = building->mFeatures[i];
    region.mType = kFeatureRegion;
    const double x0 = minX + i * width;
    setEnvelope(region, x0, minY, x0 + width, maxY);
    setRing(region, {{x0, minY, 0}, {x0 + width, minY, 0}, {x0 + width, maxY, 0}, {x0, maxY, 0}});
  }
  return building;
}

// A camera fitted to a 200 m x 50 m building on a 1000 x 500 surface, view
// arrived.
class CameraTest : public ::testing::Test {
 protected:
  void fit(int width, int height, IMFeature* tree) {
    mCamera.setWidthHeight(width, height);
    mCamera.clear();
    ASSERT_EQ(mCamera.translateFeature(tree), 0);
    mCamera.finishAnimation();
  }
  void SetUp() override {
    mBuilding = makeBuilding(-100, -25, 100, 25);
    fit(1000, 500, mBuilding.get());
  }
  P3 toScreen(const P3& p) { return mCamera.convertRenderToScreen(p, false); }
  void expectScreen(const P3& render, double x, double y, double eps = 0.05) {
    const P3 s = toScreen(render);
    EXPECT_NEAR(s.x, x, eps) << "render " << render.x << "," << render.y;
    EXPECT_NEAR(s.y, y, eps) << "render " << render.x << "," << render.y;
  }
  bool sameMatrix(const _GLKMatrix4& a, const _GLKMatrix4& b) {
    for (int i = 0; i < 16; ++i) {
      if (a.m[i] != b.m[i]) return false;
    }
    return true;
  }

  std::unique_ptr<IMFeature> mBuilding;
  RERenderTranslator mCamera;
};

TEST_F(CameraTest, FitScalesTheBuildingToTheScreen) {
  // k = min(1000 / 200, 500 / 50) / 1000 = 0.005
  EXPECT_NEAR(mCamera.mMaxScale, 20.0, 1e-9);
  EXPECT_NEAR(mCamera.mFixedScale.x, 2 * tan(kPi / 8) * 0.005, 1e-7);
  EXPECT_EQ(mCamera.mFixedScale.x, mCamera.mFixedScale.z);
  EXPECT_FLOAT_EQ(mCamera.mFixedTranslation.z, -1);
  EXPECT_EQ(mCamera.mBuildingFeature, mBuilding.get());
  EXPECT_DOUBLE_EQ(mCamera.mEnvelope.x, -100);
  EXPECT_DOUBLE_EQ(mCamera.mEnvelope.y, -25);
  EXPECT_DOUBLE_EQ(mCamera.mEnvelope.z, 100);
  EXPECT_DOUBLE_EQ(mCamera.mEnvelope.w, 25);
  // The centre shows at the screen centre, one view unit in front; the 200 m
  // side spans the shorter screen side (500 px).
  const P3 centre = toScreen(P3(0, 0, 0));
  EXPECT_NEAR(centre.x, 500, 1e-3);
  EXPECT_NEAR(centre.y, 250, 1e-3);
  EXPECT_NEAR(centre.z, -1, 1e-6);
  expectScreen(P3(-100, 25, 0), 250, 187.5);
  expectScreen(P3(100, -25, 0), 750, 312.5);
  const IMVector2X<float> middle = mCamera.screenToWorld(500, 250, 0, mCamera.mTargetMatrix);
  EXPECT_NEAR(middle.x, 0, 1e-3);
  EXPECT_NEAR(middle.y, 0, 1e-3);
}

TEST_F(CameraTest, SurfaceChangeRefitsTheScale) {
  // Portrait: k = min(500 / 200, 1000 / 50) / 1000; the building fills the width.
  mCamera.setWidthHeight(500, 1000);
  mCamera.finishAnimation();
  EXPECT_NEAR(mCamera.mMaxScale, 40.0, 1e-9);
  expectScreen(P3(-100, 0, 0), 0, 500);
  expectScreen(P3(100, 0, 0), 500, 500);
}

TEST_F(CameraTest, ResetBuildsBothProjections) {
  const _GLKMatrix4& p = mCamera.mProjectionMatrix;
  EXPECT_NEAR(p.m[10], -1.00002f, 1e-6);
  EXPECT_NEAR(p.m[14], -0.0200002f, 1e-7);
  EXPECT_FLOAT_EQ(p.m[11], -1);
  EXPECT_FLOAT_EQ(p.m[0], p.m[5] / 2);  // aspect 2
  // Odd sizes lose a pixel: half sizes 500 and 250.
  mCamera.setWidthHeight(1001, 501);
  EXPECT_FLOAT_EQ(mCamera.mOrthoMatrix.m[0], 2.0f / 1000);
  EXPECT_FLOAT_EQ(mCamera.mOrthoMatrix.m[5], 2.0f / 500);
  EXPECT_FLOAT_EQ(mCamera.mOrthoMatrix.m[12], 0);
  // reset drops the gestures but lets the drawn view glide back.
  mCamera.setScale(2);
  mCamera.setRotation(0.5f);
  mCamera.setIncline(-0.3f);
  mCamera.finishAnimation();
  const _GLKMatrix4 drawn = mCamera.mModelViewMatrix;
  mCamera.reset();
  EXPECT_EQ(mCamera.getScale(), 1);
  EXPECT_EQ(mCamera.getRotation(), 0);
  EXPECT_EQ(mCamera.getIncline(), 0);
  EXPECT_TRUE(sameMatrix(mCamera.mTargetMatrix, mCamera.mMapMatrix));
  EXPECT_TRUE(sameMatrix(mCamera.mModelViewMatrix, drawn));
}

TEST_F(CameraTest, BoundaryOfASingleRegionIsItsTightestRectangle) {
  // A diamond region: its minimum-area rectangle is the diamond itself,
  // much smaller than its axis-aligned envelope.
  auto building = std::make_unique<IMFeature>();
  building->mType = kFeatureBuilding;
  setEnvelope(*building, -50, -50, 50, 50);
  building->setFeaturesCount(1);
  setEnvelope(building->mFeatures[0], -50, -50, 50, 50);
  setRing(building->mFeatures[0], {{0, -50, 0}, {50, 0, 0}, {0, 50, 0}, {-50, 0, 0}});
  fit(800, 800, building.get());
  for (const P3& corner : mCamera.mBoundary) {
    EXPECT_NEAR(std::fabs(corner.x) + std::fabs(corner.y), 50, 1e-3);
    EXPECT_EQ(corner.z, 0);
  }
  // Two regions: the envelope rectangle in ring order.
  fit(800, 800, mBuilding.get());
  const double expected[4][2] = {{-100, -25}, {100, -25}, {100, 25}, {-100, 25}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(mCamera.mBoundary[i].x, expected[i][0]);
    EXPECT_DOUBLE_EQ(mCamera.mBoundary[i].y, expected[i][1]);
  }
}

TEST_F(CameraTest, EnvelopeCoversTheWholeTreeAndFindsTheBuilding) {
  // A root that is not the building, with the building as its child and a
  // shop poking out of a region.
  auto root = std::make_unique<IMFeature>();
  setEnvelope(*root, 0, 0, 1, 1);
  root->setFeaturesCount(1);
  IMFeature& building = root->mFeatures[0];
  building.mType = kFeatureBuilding;
  setEnvelope(building, -10, -10, 10, 10);
  building.setFeaturesCount(2);
  setEnvelope(building.mFeatures[0], -10, -10, 0, 10);
  building.mFeatures[0].setFeaturesCount(1);
  setEnvelope(building.mFeatures[0].mFeatures[0], -30, 5, -5, 40);
  setEnvelope(building.mFeatures[1], 0, -10, 10, 10);
  IMVector4X<double> box =
      mCamera.caculateEnvelope(root.get(), IMVector4X<double>(1e10, 1e10, -1e10, -1e10));
  EXPECT_DOUBLE_EQ(box.x, -30);
  EXPECT_DOUBLE_EQ(box.y, -10);
  EXPECT_DOUBLE_EQ(box.z, 10);
  EXPECT_DOUBLE_EQ(box.w, 40);
  EXPECT_EQ(mCamera.mBuildingFeature, &building);
}

TEST_F(CameraTest, DegenerateInputKeepsTheCameraFinite) {
  // A building of no width, one of no extent at all, and a null tree.
  auto line = makeBuilding(0, -25, 0, 25);
  fit(1000, 500, line.get());
  EXPECT_NEAR(mCamera.mMaxScale, 0.1 / (10.0 / 1000), 1e-9);  // limited by the height
  auto point = makeBuilding(0, 0, 0, 0);
  fit(1000, 500, point.get());
  EXPECT_TRUE(std::isfinite(mCamera.mFixedScale.x));
  EXPECT_GT(mCamera.mFixedScale.x, 0);
  EXPECT_TRUE(std::isfinite(mCamera.mMaxScale));
  const P3 centre = toScreen(P3(0, 0, 0));
  EXPECT_NEAR(centre.x, 500, 1e-3);
  EXPECT_EQ(mCamera.translateFeature(nullptr), -1);

  // Before any surface size the matrices stay finite too.
  RERenderTranslator fresh;
  fresh.clear();
  fresh.translateFeature(mBuilding.get());
  for (float e : fresh.mProjectionMatrix.m) EXPECT_TRUE(std::isfinite(e));
  for (float e : fresh.mOrthoMatrix.m) EXPECT_TRUE(std::isfinite(e));
}

TEST(RERenderTranslator, StillFlagsTheFrameOnWhichTheViewArrives) {
  RERenderTranslator camera;
  camera.mTargetMatrix = GLKMatrix4Identity();  // sum of magnitudes 4
  camera.mModelViewMatrix = camera.mTargetMatrix;
  EXPECT_EQ(camera.prepareDraw(), 0);
  EXPECT_EQ(camera.mStill, 1);
  const struct {
    int distance;
    int still;
  } frames[] = {{50, 0}, {20, 0}, {9, 1}, {5, 0}, {0, 1}};
  for (const auto& frame : frames) {
    camera.mModelViewMatrix = camera.mTargetMatrix;
    camera.mModelViewMatrix.m[12] = float((frame.distance + 0.5) * 4 / 1e6);
    EXPECT_EQ(camera.getAnimationDistance(), frame.distance);
    EXPECT_EQ(camera.prepareDraw(), frame.distance);
    EXPECT_EQ(camera.mStill, frame.still) << "distance " << frame.distance;
    EXPECT_EQ(camera.mLastDistance, frame.distance);
  }
}

TEST_F(CameraTest, AnimationConvergesToTheTarget) {
  mCamera.setScale(3);
  mCamera.setRotation(1);
  mCamera.setIncline(-0.5f);
  int last = mCamera.getAnimationDistance();
  ASSERT_GT(last, 9);
  int frames = 0;
  int arrivals = 0;
  while (last > 0 && frames < 200) {
    const _GLKMatrix4 before = mCamera.mModelViewMatrix;
    const int distance = mCamera.prepareDraw();
    EXPECT_EQ(distance, last);  // measured before the step
    EXPECT_TRUE(sameMatrix(mCamera.mLastModelViewMatrix, before));
    last = mCamera.getAnimationDistance();
    EXPECT_LE(last, distance);
    arrivals += mCamera.mStill;
    ++frames;
  }
  EXPECT_EQ(last, 0);
  EXPECT_GT(frames, 10);   // a glide, not a jump
  EXPECT_LT(frames, 120);  // 80 % of the way remains per frame
  EXPECT_EQ(arrivals, 1);
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(mCamera.mModelViewMatrix.m[i], mCamera.mTargetMatrix.m[i], 1e-5);
  }
  EXPECT_EQ(mCamera.prepareDraw(), 0);
  EXPECT_EQ(mCamera.mStill, 1);
  // A bigger step arrives sooner.
  mCamera.setScale(1);
  mCamera.mAnimationStep = 1.0f;
  mCamera.prepareDraw();
  EXPECT_EQ(mCamera.getAnimationDistance(), 0);
}

struct ViewCase {
  const char* name;
  float rotation;
  float incline;
  float scale;
  float panX;
  float panY;
};

class CameraViews : public CameraTest, public ::testing::WithParamInterface<ViewCase> {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    const ViewCase& view = GetParam();
    mCamera.setScale(view.scale);
    mCamera.setRotation(view.rotation);
    mCamera.setIncline(view.incline);
    mCamera.updateTranslation(view.panX, view.panY, 0);
    mCamera.finishAnimation();
    ASSERT_FLOAT_EQ(mCamera.getRotation(), view.rotation);
    ASSERT_FLOAT_EQ(mCamera.getIncline(), view.incline);
  }
};

TEST_P(CameraViews, ScreenToRenderToScreenRoundTrips) {
  int tested = 0;
  for (int sx = 0; sx <= 1000; sx += 125) {
    for (int sy = 0; sy <= 500; sy += 125) {
      const P3 render = mCamera.convertScreenToRender(P3(sx, sy, 0));
      const P3 back = toScreen(render);
      // Under a steep tilt the upper rays miss the map plane in front of the
      // camera; those points have no place on the map.
      if (back.z >= -0.01) continue;
      ++tested;
      EXPECT_NEAR(back.x, sx, 0.05) << "screen " << sx << "," << sy;
      EXPECT_NEAR(back.y, sy, 0.05) << "screen " << sx << "," << sy;
    }
  }
  EXPECT_GE(tested, 20);
}

TEST_P(CameraViews, RenderToScreenToRenderRoundTripsOnRaisedPlanes) {
  for (const P3& p : {P3(0, 0, 0), P3(30, -12, 0), P3(-80, 20, 3.5), P3(55, 5, 12)}) {
    const P3 screen = toScreen(p);
    if (screen.z >= -0.01) continue;
    const P3 back = mCamera.convertScreenToRender(screen, float(p.z));
    const double tolerance = 2e-3 * (1 + std::fabs(screen.z) * 10);
    EXPECT_NEAR(back.x, p.x, tolerance);
    EXPECT_NEAR(back.y, p.y, tolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(Views, CameraViews,
                         ::testing::Values(ViewCase{"fitted", 0, 0, 1, 0, 0},
                                           ViewCase{"turned", 0.7f, 0, 1, 40, -30},
                                           ViewCase{"turnedBack", -2.5f, 0, 2.5f, 0, 0},
                                           ViewCase{"tilted", 0, -0.5f, 1, 0, 0},
                                           ViewCase{"tiltedTurned", 1.2f, -1.0f, 4, -60, 20},
                                           ViewCase{"steepest", 3.0f, -1.3962634f, 1.5f, 0, 0},
                                           ViewCase{"zoomedOut", 0.2f, -0.3f, 0.1f, 100, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, ZoomStaysWithinItsLimits) {
  mCamera.setScale(0.8f);
  mCamera.mMaxScale = 1.0;
  const float before = mCamera.mMapMatrix.m[0];
  EXPECT_EQ(mCamera.updateScale(500, 250, 2), 0);
  EXPECT_FLOAT_EQ(mCamera.getScale(), 1.0f);
  EXPECT_NEAR(mCamera.mMapMatrix.m[0] / before, 1.25, 1e-5);

  mCamera.reset();
  EXPECT_EQ(mCamera.setScale(0.05f), 0);
  EXPECT_FLOAT_EQ(mCamera.getScale(), 0.1f);
  EXPECT_FLOAT_EQ(mCamera.getMinScale(), 0.1f);
  EXPECT_FLOAT_EQ(mCamera.getMaxScale(), 1.0f);
  // The zoom is about the given point: it stays where it was on screen.
  mCamera.reset();
  const P3 anchor = mCamera.convertScreenToRender(P3(600, 200, 0));
  mCamera.updateScale(600, 200, 1.6f);
  expectScreen(anchor, 600, 200);
}

TEST_F(CameraTest, ZoomFactorZeroIsRefused) {
  IndoorLog::setDebug(true);
  imtest::LogCapture log;
  const _GLKMatrix4 target = mCamera.mTargetMatrix;
  EXPECT_EQ(mCamera.updateScale(500, 250, 0), -1);
  EXPECT_TRUE(log.contains("scale != 0=0 ("));
  EXPECT_EQ(mCamera.updateScale(500, 250, NAN), -1);
  IndoorLog::setDebug(false);
  EXPECT_TRUE(sameMatrix(mCamera.mTargetMatrix, target));
  EXPECT_EQ(mCamera.getScale(), 1);
}

TEST_F(CameraTest, TiltIsCutToItsRange) {
  EXPECT_EQ(mCamera.setIncline(-2), 0);
  EXPECT_FLOAT_EQ(mCamera.getIncline(), -1.3962634f);
  EXPECT_TRUE(sameMatrix(mCamera.mTargetMatrix, mCamera.mInclinedMatrix));
  mCamera.reset();
  EXPECT_EQ(mCamera.updateIncline(0, 0, 0.5f), 0);
  EXPECT_EQ(mCamera.getIncline(), 0);
  EXPECT_TRUE(sameMatrix(mCamera.mTargetMatrix, mCamera.mMapMatrix));
  // Tilting turns the map about the line through the screen centre: the
  // centre stays put while the far side shrinks.
  mCamera.setIncline(-0.8f);
  expectScreen(P3(0, 0, 0), 500, 250);
  const P3 top = toScreen(P3(0, 25, 0));
  const P3 bottom = toScreen(P3(0, -25, 0));
  EXPECT_LT(250 - top.y, bottom.y - 250);
}

TEST_F(CameraTest, GesturesThatLoseTheBuildingAreUndone) {
  const _GLKMatrix4 map = mCamera.mMapMatrix;
  const _GLKMatrix4 target = mCamera.mTargetMatrix;
  // A pan of four screen widths.
  EXPECT_EQ(mCamera.updateTranslation(4000, 0, 0), 0);
  EXPECT_TRUE(sameMatrix(mCamera.mMapMatrix, map));
  // Zooming in hard about a screen corner throws the building out.
  EXPECT_EQ(mCamera.updateScale(0, 0, 20), 0);
  EXPECT_EQ(mCamera.getScale(), 1);
  EXPECT_TRUE(sameMatrix(mCamera.mMapMatrix, map));
  // Half a turn about a point far off screen.
  EXPECT_EQ(mCamera.updateRotation(-50000, 250, float(kPi)), 0);
  EXPECT_EQ(mCamera.getRotation(), 0);
  EXPECT_TRUE(sameMatrix(mCamera.mTargetMatrix, target));
  // A turn that is not a number is undone without poisoning the angle.
  EXPECT_EQ(mCamera.updateRotation(500, 250, NAN), 0);
  EXPECT_EQ(mCamera.getRotation(), 0);
  EXPECT_TRUE(sameMatrix(mCamera.mTargetMatrix, target));
  EXPECT_EQ(mCamera.updateIncline(0, 0, NAN), -1);
  EXPECT_EQ(mCamera.getIncline(), 0);
}

TEST_F(CameraTest, BuildingCoveringTheScreenIsStillInBoundary) {
  // Zoomed in so far that every corner is off screen, then panned so that
  // the building centre is off screen too: the building still covers the
  // screen, so the pan is taken.
  mCamera.setScale(20);
  const P3 before = toScreen(P3(0, 0, 0));
  EXPECT_EQ(mCamera.updateTranslation(1500, 0, 0), 0);
  const P3 after = toScreen(P3(0, 0, 0));
  EXPECT_NEAR(after.x - before.x, 1500, 0.5);
  for (const P3& corner : mCamera.mBoundary) EXPECT_FALSE(mCamera.inScreen(corner));
  EXPECT_TRUE(mCamera.inBoundary(mCamera.mMapMatrix));
  // Further out the building no longer reaches the screen.
  EXPECT_EQ(mCamera.updateTranslation(6000, 0, 0), 0);
  EXPECT_NEAR(toScreen(P3(0, 0, 0)).x, after.x, 0.5);
}

TEST_F(CameraTest, PansMoveByPixels) {
  mCamera.updateTranslation(120, 30, 0);  // right and up
  expectScreen(P3(0, 0, 0), 620, 220);
  const _GLKVector3f offset = mCamera.getTranslation();
  EXPECT_NEAR(offset.x, 120, 0.05);
  EXPECT_NEAR(offset.y, -30, 0.05);
  EXPECT_EQ(offset.z, 0);
  // A pure depth shift is ignored.
  const _GLKMatrix4 map = mCamera.mMapMatrix;
  EXPECT_EQ(mCamera.updateTranslation(0.0000001f, 0, 5), 0);
  EXPECT_TRUE(sameMatrix(mCamera.mMapMatrix, map));
  // setTranslation starts from the centred origin.
  mCamera.setTranslation(-50, 10, 0);
  expectScreen(P3(0, 0, 0), 450, 240);
}

TEST_F(CameraTest, PanFromRestMarksTranslationUnlessSteep) {
  const struct {
    float incline;
    bool marked;
  } cases[] = {{-0.5236f, true}, {-1.0472f, false}, {0, true}};
  for (const auto& c : cases) {
    mCamera.reset();
    mCamera.setIncline(c.incline);
    mCamera.finishAnimation();
    mCamera.prepareDraw();  // arrived: still
    ASSERT_EQ(mCamera.mStill, 1);
    EXPECT_FALSE(mCamera.getIstranslate());  // the tilt cleared it
    mCamera.updateTranslation(10, 5, 0);
    EXPECT_EQ(mCamera.getIstranslate(), c.marked) << "incline " << c.incline;
  }
  // A pan in progress stays marked while the camera moves; any zoom, turn or
  // tilt clears the mark.
  mCamera.mStill = 0;
  mCamera.updateTranslation(10, 5, 0);
  EXPECT_TRUE(mCamera.getIstranslate());
  mCamera.updateScale(500, 250, 1.1f);
  EXPECT_FALSE(mCamera.getIstranslate());
  // Not still and not panning: no mark.
  mCamera.updateTranslation(10, 5, 0);
  EXPECT_FALSE(mCamera.getIstranslate());
}

TEST_F(CameraTest, TurnsAboutTheGivenPoint) {
  const P3 anchor = mCamera.convertScreenToRender(P3(700, 300, 0));
  EXPECT_EQ(mCamera.updateRotation(700, 300, 0.9f), 0);
  expectScreen(anchor, 700, 300);
  EXPECT_FLOAT_EQ(mCamera.getRotation(), 0.9f);
  EXPECT_EQ(mCamera.setRotation(-1.3f), 0);
  EXPECT_FLOAT_EQ(mCamera.getRotation(), -1.3f);
  // A point above the screen centre turns counter-clockwise (to the left).
  mCamera.reset();
  mCamera.updateRotation(500, 250, float(kPi / 2));
  expectScreen(P3(0, 10, 0), 500 - 10 * 2.5, 250);
}

TEST_F(CameraTest, TiltedTurnKeepsTheTurningPointUnderTheFingers) {
  mCamera.setIncline(-0.9f);
  mCamera.finishAnimation();
  const P3 anchor = mCamera.convertScreenToRender(P3(650, 400, 0));
  for (int step = 1; step <= 3; ++step) {
    EXPECT_EQ(mCamera.updateRotation(650, 400, 0.2f), 0);
    EXPECT_NEAR(mCamera.getRotation(), 0.2f * step, 1e-6);
    expectScreen(anchor, 650, 400, 0.05);
  }
  EXPECT_TRUE(sameMatrix(mCamera.mTargetMatrix, mCamera.mInclinedMatrix));
  // The next gesture starts from the turned view: a small pan moves the
  // anchor by just that much.
  mCamera.updateTranslation(5, 0, 0);
  EXPECT_NEAR(toScreen(anchor).x, 655, 3);
  EXPECT_NEAR(toScreen(anchor).y, 400, 1);
  // A turn about the screen centre keeps the centre.
  const P3 centre = mCamera.convertScreenToRender(P3(500, 250, 0));
  mCamera.updateRotation(500, 250, -0.7f);
  expectScreen(centre, 500, 250, 0.05);
}

TEST_F(CameraTest, CentringOnPointsAndBoxes) {
  mCamera.setRenderCenter(P3(40, -10, 0));
  expectScreen(P3(40, -10, 0), 500, 250);
  mCamera.setScreenCenter(P3(300, 100, 0));
  // What showed at (300, 100) is now at the centre: the origin moved with it.
  expectScreen(P3(40, -10, 0), 700, 400);
  // A box fit centres the box and spans its diagonal over the shorter side.
  mCamera.reset();
  mCamera.setRenderCenter(IMVector4X<double>(10, 0, 40, 40));
  expectScreen(P3(25, 20, 0), 500, 250);
  const P3 a = toScreen(P3(10, 0, 0));
  const P3 b = toScreen(P3(40, 40, 0));
  EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), 500, 0.5);
  // A box of no size zooms as far as allowed.
  mCamera.setRenderCenter(IMVector4X<double>(0, 0, 0, 0));
  EXPECT_FLOAT_EQ(mCamera.getScale(), float(mCamera.mMaxScale));
}

TEST_F(CameraTest, TextPositionsAreCentredOrHidden) {
  mCamera.setRotation(0.4f);
  mCamera.finishAnimation();
  mCamera.prepareDraw();  // the previous frame is the arrived view
  P3 origin(0, 0, 0);
  const P3 label = mCamera.convertTextPosToScreen(origin);
  EXPECT_NEAR(label.x, 0, 1e-3);
  EXPECT_NEAR(label.y, 0, 1e-3);
  EXPECT_LT(label.z, 1);
  P3 north(0, 20, 0);
  const P3 screen = toScreen(north);
  const P3 text = mCamera.convertTextPosToScreen(north);
  EXPECT_NEAR(text.x, screen.x - 500, 0.05);
  EXPECT_NEAR(text.y, 250 - screen.y, 0.05);  // y upward
  P3 behind(0, 0, 1000);
  EXPECT_EQ(mCamera.convertTextPosToScreen(behind).z, double(FLT_MAX));
  P3 farAside(1000, 0, 0);
  EXPECT_EQ(mCamera.convertTextPosToScreen(farAside).z, double(FLT_MAX));
  // Labels follow the drawn view, not the target.
  mCamera.updateTranslation(100, 0, 0);
  EXPECT_NEAR(mCamera.convertTextPosToScreen(origin).x, 0, 1e-3);
  EXPECT_NEAR(mCamera.convertRenderToScreen(origin, true).x, 500, 1e-3);
  EXPECT_NEAR(mCamera.convertRenderToScreen(origin, false).x, 600, 0.05);
}

TEST_F(CameraTest, InScreenIsStrict) {
  EXPECT_TRUE(mCamera.inScreen(P3(0, 0, 0)));
  EXPECT_TRUE(mCamera.inScreen(P3(-100, 25, 0)));
  EXPECT_FALSE(mCamera.inScreen(P3(-200.01, 0, 0)));  // beyond the left edge
  // Behind the camera: the projection would mirror it onto the screen.
  EXPECT_FALSE(mCamera.inScreen(P3(0, 0, 1000)));
}

TEST_F(CameraTest, AdjustRangeGrowsTheBoundary) {
  IMFeature extension;
  setEnvelope(extension, 90, -60, 130.1, 0);
  EXPECT_EQ(mCamera.adjustRange(&extension), 0);
  const double expected[4][2] = {{-100, -60}, {130.1f, -60}, {130.1f, 25}, {-100, 25}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(mCamera.mBoundary[i].x, expected[i][0]) << i;
    EXPECT_EQ(mCamera.mBoundary[i].y, expected[i][1]) << i;
  }
  EXPECT_EQ(mCamera.adjustRange(nullptr), -1);
}

TEST_F(CameraTest, ClearAndResetLogTheirTraces) {
  IndoorLog::setDebug(true);
  imtest::LogCapture log;
  mCamera.clear();
  EXPECT_EQ(mCamera.mFixedScale.x, 1);
  EXPECT_EQ(mCamera.mFixedTranslation.z, 0);
  mCamera.translateFeature(mBuilding.get());
  IndoorLog::setDebug(false);
  EXPECT_TRUE(log.contains("-> at (RERenderTranslator.cpp:"));
  EXPECT_TRUE(log.contains("[clear]"));
  EXPECT_TRUE(log.contains("[reset]"));
  EXPECT_TRUE(log.contains("mEnvelope[-100.000000,-25.000000,100.000000,25.000000] ("));
  EXPECT_TRUE(log.contains("mPerspective=45.000000 ("));
  EXPECT_TRUE(log.contains("mFixedTranslation[x=0.000000,y=0.000000,z=-1.000000] ("));
}

// The camera's matrices on the real GL context: the fitted building drawn as
// one rectangle covers exactly the pixels the conversions predict.
TEST_F(CameraTest, DrawnBuildingCoversThePredictedPixels) {
  imgl::HeadlessGL gl;
  ASSERT_TRUE(gl.create(200, 100)) << gl.error();
  fit(200, 100, mBuilding.get());
  mCamera.setRotation(0.3f);
  mCamera.updateTranslation(-20, 10, 0);
  mCamera.finishAnimation();
  REProgram program;
  ASSERT_NE(program.mProgram, 0u);
  mCamera.prepareDraw(&program);

  GLfloat uploaded[16];
  glGetUniformfv(program.mProgram, program.mModelViewUniform, uploaded);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(uploaded[i], mCamera.mModelViewMatrix.m[i]);

  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const float quad[] = {-100, -25, 0, 100, -25, 0, -100, 25, 0, 100, 25, 0};
  glUniform1f(program.mTextureFlagUniform, 0);
  glVertexAttribPointer(program.mPositionSlot, 3, GL_FLOAT, GL_FALSE, 0, quad);
  glDisableVertexAttribArray(program.mColorSlot);
  glVertexAttrib4f(program.mColorSlot, 1, 1, 1, 1);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glEnableVertexAttribArray(program.mColorSlot);
  imgl::Image image = gl.readPixels();

  int mismatches = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      const P3 render = mCamera.convertScreenToRender(P3(x + 0.5, y + 0.5, 0));
      const bool inside = std::fabs(render.x) < 100 && std::fabs(render.y) < 25;
      // Pixels within a pixel of the edge may go either way.
      const bool nearEdge =
          std::fabs(std::fabs(render.x) - 100) < 2.5 || std::fabs(std::fabs(render.y) - 25) < 2.5;
      if (nearEdge) continue;
      if ((image.at(x, y)[0] > 128) != inside) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);

  mCamera.prepareDrawOrtho(&program);
  glGetUniformfv(program.mProgram, program.mProjectionUniform, uploaded);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(uploaded[i], mCamera.mOrthoMatrix.m[i]);
  glGetUniformfv(program.mProgram, program.mModelViewUniform, uploaded);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(uploaded[i], (i % 5 == 0) ? 1.0f : 0.0f);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace IndoorMap
