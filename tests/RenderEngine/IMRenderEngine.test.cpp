// The engine facade on the sample building: loading and swapping scenes,
// frames on a headless GL surface, gestures with the zoom limit, and the
// conversions between screen, render metres and longitude/latitude.
#include "IMRenderEngine.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessGL.h"
#include "IMDataManager.h"
#include "IMFeature.h"
#include "IMStyleMap.h"
#include "IndoorLog.h"
#include "LogCapture.h"
#include "LoggingOn.h"
#include "REProgram.h"
#include "RERenderScene.h"
#include "TestPaths.h"

using IMData::IMDataManager;
using IndoorMap::IMFeature;
using IndoorMap::IMRenderEngine;
using IndoorMap::IMVector3X;
using IndoorMap::IMVector4X;
using IndoorMap::RERenderScene;

namespace {

const int kWidth = 320;
const int kHeight = 240;

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<unsigned char> readBytes(const std::string& path) {
  std::string text = readText(path);
  return std::vector<unsigned char>(text.begin(), text.end());
}

// A shop of the current floor whose envelope centre lies inside its own
// outline, so a tap there must find it (or something standing inside it).
IMFeature* tappableShop(IMFeature* root) {
  IMFeature* best = nullptr;
  double bestArea = 0;
  for (int r = 0; root != nullptr && r < root->mFeaturesCount; ++r) {
    IMFeature& region = root->mFeatures[r];
    for (int i = 0; i < region.mFeaturesCount; ++i) {
      IMFeature& f = region.mFeatures[i];
      if (f.mType != IndoorMap::kFeatureShop) continue;
      if (!f.mGeometry.contains(IndoorMap::IMVector2X<double>(f.mCenter.x, f.mCenter.y))) continue;
      double area = (f.mEnvelope.right - f.mEnvelope.left) * (f.mEnvelope.top - f.mEnvelope.bottom);
      if (area > bestArea) {
        bestArea = area;
        best = &f;
      }
    }
  }
  return best;
}

// Engine and data manager without GL: loading logic and failure paths.
class EngineStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mWasOn = IndoorLog::getDebug();
    IndoorLog::setDebug(true);
  }
  void TearDown() override { IndoorLog::setDebug(mWasOn); }
  IMRenderEngine mEngine;
  bool mWasOn = false;
};

// The sample building on floor 1, styled with the sample style, drawn into a
// headless surface. GL work stays on the test thread, which owns the context.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mGL.create(kWidth, kHeight)) << mGL.error();
    std::vector<unsigned char> blob = readBytes(imtest::buildDataPath("sample.imb"));
    ASSERT_FALSE(blob.empty());
    ASSERT_EQ(mDm.parseResponseData(blob.data(), static_cast<int>(blob.size()), true), 0);
    ASSERT_EQ(mDm.mCurrentFloor, 1);
    mEngine.mDataManager = &mDm;
    loadSampleStyle();
    mEngine.setup();
    mEngine.setScreenWidthHeight(kWidth, kHeight);
    ASSERT_EQ(mEngine.loadBuilding(), 0);
    ASSERT_EQ(mEngine.loadDraw(), 0);
    ASSERT_EQ(mEngine.createFeaturesIndex(), 0);
  }

  void TearDown() override {
    mDm.mCurrentCustomFeatures.mFeatures.clear();
    mGL.makeCurrent();
  }

  int loadSampleStyle() {
    std::string typeMap = readText(imtest::sourcePath("data/sample/typemap.txt"));
    std::string style = readText(imtest::sourcePath("data/sample/style.json"));
    return mEngine.loadStyle(typeMap.c_str(), style.c_str());
  }

  // A floor switch as the binding performs it.
  int switchFloor(int floor) {
    if (mDm.loadFloor(floor) == nullptr) return -1;
    int result = mEngine.loadFloor();
    mEngine.loadDraw();
    mEngine.createFeaturesIndex();
    return result;
  }

  void frame(std::vector<int>* requests = nullptr) {
    tessaryn_indoor::vector<int> out;
    mEngine.operationBeforeDraw();
    mEngine.drawIndoorMap(out);
    glFinish();
    if (requests != nullptr) requests->assign(out.begin(), out.end());
  }

  IMVector3X<double> screenOf(const IMFeature* f) {
    IMVector3X<double> lonLat =
        mDm.meterToLongLat(IMVector3X<double>(f->mCenter.x, f->mCenter.y, 0));
    return mEngine.convertWorldToScreen(lonLat, false);
  }

  imgl::HeadlessGL mGL;
  IMDataManager mDm;
  IMRenderEngine mEngine;
};

}  // namespace

TEST_F(EngineStateTest, ConstructedEmpty) {
  EXPECT_EQ(mEngine.mRenderWidth, -1);
  EXPECT_EQ(mEngine.mRenderHeight, -1);
  EXPECT_EQ(mEngine.mRenderScene, nullptr);
  EXPECT_EQ(mEngine.mRenderSceneNext, nullptr);
  EXPECT_EQ(mEngine.mStyleMap, nullptr);
  EXPECT_FLOAT_EQ(mEngine.mAnimationStep, 0.2f);
  EXPECT_EQ(mEngine.mKeepView, 0);
  EXPECT_EQ(mEngine.mFeatureStatus.bucket_count(), 16u);
}

// Split screen or a keyboard changes one dimension only: that is a new size
// all the same, and the same size again is no change at all.
TEST_F(EngineStateTest, ASurfaceSizeIsTakenWhenEitherDimensionChanges) {
  struct Step {
    int width, height;
    bool changed;
  };
  const Step steps[] = {
      {800, 600, true}, {800, 600, false}, {800, 700, true},
      {900, 700, true}, {900, 700, false}, {1024, 768, true},
  };
  for (const Step& step : steps) {
    mEngine.mSizeChanged = false;
    mEngine.setScreenWidthHeight(step.width, step.height);
    EXPECT_EQ(mEngine.mRenderWidth, step.width);
    EXPECT_EQ(mEngine.mRenderHeight, step.height);
    EXPECT_EQ(mEngine.mSizeChanged, step.changed) << step.width << "x" << step.height;
  }
}

TEST_F(EngineStateTest, MissingCollaboratorsAreNamedAndFail) {
  imtest::LogCapture log;
  EXPECT_EQ(mEngine.loadBuilding(), -1);
  EXPECT_TRUE(log.contains("mDataManager==NULL"));
  EXPECT_EQ(mEngine.loadDraw(), -1);
  EXPECT_TRUE(log.contains("mRenderSceneNext==NULL"));
  EXPECT_EQ(mEngine.updateTranslation(10, 0, 0), -1);
  EXPECT_TRUE(log.contains("mRenderScene==NULL"));
  EXPECT_EQ(mEngine.setFeature(nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_TRUE(log.contains("feature==NULL"));
  EXPECT_EQ(mEngine.getAnimationDistance(), -1);
  EXPECT_EQ(mEngine.getFloorNo(), 0);
  EXPECT_EQ(mEngine.getFloorNoList("CBM0001").size(), 0u);
  EXPECT_EQ(mEngine.getScale(), 0.0f);
  EXPECT_EQ(mEngine.resetTranslator(), -1);
  IMFeature* hit = nullptr;
  IMVector3X<double> p(1, 1, 0);
  EXPECT_EQ(hit = mEngine.hitTest(p), nullptr);
  IMVector3X<double> w = mEngine.convertScreenToWorld(p);
  EXPECT_EQ(w.x, 0.0);
  EXPECT_EQ(w.y, 0.0);
}

TEST_F(EngineStateTest, NoSceneIsBuiltBeforeTheSurfaceSizeIsKnown) {
  IMDataManager dm;
  std::vector<unsigned char> blob = readBytes(imtest::buildDataPath("sample.imb"));
  ASSERT_EQ(dm.parseResponseData(blob.data(), static_cast<int>(blob.size()), true), 0);
  mEngine.mDataManager = &dm;
  imtest::LogCapture log;
  EXPECT_EQ(mEngine.loadData(), -1);
  EXPECT_TRUE(log.contains("mRenderWidth>0=0"));
  EXPECT_EQ(mEngine.mRenderSceneNext, nullptr);
}

struct StepCase {
  float in, stored;
};

TEST_F(EngineStateTest, AnimationStepIsKeptBetweenOneHundredthAndOne) {
  const StepCase cases[] = {{0, 0.01f}, {5, 1}, {NAN, 0.01f}, {0.5f, 0.5f}, {-3, 0.01f}, {1, 1}};
  for (const StepCase& c : cases) {
    EXPECT_EQ(mEngine.setAnimationStep(c.in), 0);
    EXPECT_FLOAT_EQ(mEngine.mAnimationStep, c.stored) << c.in;
  }
}

TEST_F(EngineStateTest, AFailedStyleLoadKeepsThePreviousTable) {
  std::string typeMap = readText(imtest::sourcePath("data/sample/typemap.txt"));
  std::string style = readText(imtest::sourcePath("data/sample/style.json"));
  ASSERT_EQ(mEngine.loadStyle(typeMap.c_str(), style.c_str()), 0);
  IndoorMap::IMStyleMap* loaded = mEngine.mStyleMap;
  ASSERT_NE(loaded, nullptr);
  EXPECT_NE(mEngine.loadStyle(typeMap.c_str(), "[ {\"1901\": "), 0);
  EXPECT_EQ(mEngine.mStyleMap, loaded);
}

TEST_F(EngineTest, ANewBuildingStartsFittedWithEmptyStatusListsAndNoColours) {
  RERenderScene* scene = mEngine.mRenderScene;
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->mRootFeature, mDm.mCurrentRenderFeature);
  EXPECT_EQ(mEngine.mKeepView, 1);
  EXPECT_FLOAT_EQ(mEngine.getScale(), 1.0f);
  EXPECT_FLOAT_EQ(mEngine.getRotation(), 0.0f);
  EXPECT_EQ(mEngine.getAnimationDistance(), 0);
  EXPECT_EQ(mEngine.mFeatureStatus.size(), 4u);
  for (int code : {2, 4, 8, 16}) {
    auto* list = mEngine.mFeatureStatus.find_value(code);
    ASSERT_NE(list, nullptr) << code;
    EXPECT_EQ(list->size(), 0u);
  }

  mEngine.mColorFeatureIds.push_back("CBM-S0025");
  mEngine.mColorFeatureColors.push_back(0xFF00FF00);
  mEngine.mFeatureStatus[2].push_back("CBM-S0025");
  mEngine.updateRotation(kWidth / 2, kHeight / 2, 0.5f);
  ASSERT_EQ(mEngine.loadBuilding(), 0);
  ASSERT_EQ(mEngine.loadDraw(), 0);
  EXPECT_EQ(mEngine.mColorFeatureIds.size(), 0u);
  EXPECT_EQ(mEngine.mColorFeatureColors.size(), 0u);
  EXPECT_EQ(mEngine.mFeatureStatus[2].size(), 0u);
  EXPECT_FLOAT_EQ(mEngine.getRotation(), 0.0f);
}

TEST_F(EngineTest, AFloorSwitchKeepsTheView) {
  mEngine.updateRotation(kWidth / 2, kHeight / 2, 0.3f);
  mEngine.updateScale(kWidth / 2, kHeight / 2, 1.5f);
  mEngine.updateIncline(0, 0, -0.4f);
  mEngine.updateTranslation(12, -7, 0);
  mEngine.finishAnimation();
  _GLKVector3f before = mEngine.getTranslation();
  IMFeature* floor1 = mDm.mCurrentRenderFeature;
  mEngine.mFeatureStatus[4].push_back("kept");

  ASSERT_EQ(switchFloor(2), 0);
  ASSERT_NE(mDm.mCurrentRenderFeature, floor1);
  EXPECT_EQ(mEngine.mRenderScene->mRootFeature, mDm.mCurrentRenderFeature);
  EXPECT_FLOAT_EQ(mEngine.getRotation(), 0.3f);
  EXPECT_FLOAT_EQ(mEngine.getScale(), 1.5f);
  EXPECT_FLOAT_EQ(mEngine.getIncline(), -0.4f);
  _GLKVector3f after = mEngine.getTranslation();
  EXPECT_NEAR(after.x, before.x, 1e-3);
  EXPECT_NEAR(after.y, before.y, 1e-3);
  // The kept camera names the building of the floor it now shows.
  EXPECT_EQ(mEngine.mRenderScene->mTranslator.mBuildingFeature, mDm.mCurrentRenderFeature);
  // Marks are kept by identifier across floors.
  EXPECT_EQ(mEngine.mFeatureStatus[4].size(), 1u);
  // The retired floor went back to the data manager and was freed.
  for (uint32_t i = 0; i < mDm.mCachedFeatures.size(); ++i)
    EXPECT_NE(mDm.mCachedFeatures[i], floor1);
  frame();
}

TEST_F(EngineTest, OnlyTheLastOfTwoBuildsWaits) {
  IMFeature* tree = mDm.mCurrentRenderFeature;
  // The first build is deleted by the second (the sanitizer build sees a
  // leak or a double free otherwise).
  ASSERT_EQ(mEngine.setFeature(tree, nullptr, nullptr, nullptr), 0);
  ASSERT_NE(mEngine.mRenderSceneNext, nullptr);
  mEngine.mRenderSceneNext->mTranslator.mRotation = 1.25f;
  ASSERT_EQ(mEngine.setFeature(tree, nullptr, nullptr, nullptr), 0);
  ASSERT_NE(mEngine.mRenderSceneNext, nullptr);
  EXPECT_FLOAT_EQ(mEngine.mRenderSceneNext->mTranslator.mRotation, 0.0f);
  ASSERT_EQ(mEngine.loadDraw(), 0);
  EXPECT_EQ(mEngine.mRenderSceneNext, nullptr);
  frame();
}

// A host thread asks for the label texts of the waiting scene while the GL
// thread builds floor after floor without swapping; each build deletes the
// waiting one, which must not happen under the reader (the sanitizer build
// reports a use after free otherwise).
TEST_F(EngineTest, LabelTextsAreReadWhileWaitingScenesAreReplaced) {
  IMFeature* tree = mDm.mCurrentRenderFeature;
  std::atomic<bool> done(false);
  std::atomic<int> reads(0), named(0);
  std::thread host([&] {
    while (!done.load()) {
      tessaryn_indoor::vector<tessaryn_indoor::string> names;
      mEngine.getShopNames(names);
      if (names.size() > 0) ++named;
      ++reads;
    }
  });
  for (int i = 0; i < 40; ++i) {
    // Every few builds wait for a read begun after them, so the two overlap.
    int start = reads.load();
    ASSERT_EQ(mEngine.setFeature(tree, nullptr, nullptr, nullptr), 0);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (i % 4 == 0 && reads.load() < start + 2 && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
  }
  done = true;
  host.join();
  EXPECT_GT(named.load(), 0);
  ASSERT_EQ(mEngine.loadDraw(), 0);
  frame();
}

// A surface change rebuilds the scene from the tree on screen: the tree
// must survive the swap, and the frames and taps after it must still work.
TEST_F(EngineTest, RebuildingFromTheSameTreeKeepsTheTree) {
  IMFeature* tree = mDm.mCurrentRenderFeature;
  mEngine.setScreenWidthHeight(kWidth - 20, kHeight - 10);
  mEngine.setup();
  ASSERT_EQ(mEngine.loadFloor(), 0);
  ASSERT_EQ(mEngine.loadDraw(), 0);
  ASSERT_EQ(mEngine.createFeaturesIndex(), 0);
  EXPECT_EQ(mEngine.mRenderScene->mRootFeature, tree);
  EXPECT_EQ(mDm.mCurrentRenderFeature, tree);
  IMFeature* shop = tappableShop(tree);
  ASSERT_NE(shop, nullptr);
  frame();
  IMVector3X<double> p = screenOf(shop);
  IMFeature* hit = mEngine.hitTest(p);
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit == shop || hit->mType != IndoorMap::kFeatureShop) << hit->mId.text();
}

// A window that shrinks in height only draws into the new viewport, and the
// scene on screen projects with the new size.
TEST_F(EngineTest, AHeightOnlyResizeTakesTheNewViewportAndCamera) {
  const int height = kHeight - 60;
  mEngine.setScreenWidthHeight(kWidth, height);
  frame();
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], kWidth);
  EXPECT_EQ(viewport[3], height);
  EXPECT_EQ(mEngine.mRenderScene->mWidth, kWidth);
  EXPECT_EQ(mEngine.mRenderScene->mHeight, height);
}

// Floor switches while no frame swaps the scenes in (GL paused): the trees
// of skipped scenes are freed, but the tree on screen must outlive them all.
TEST_F(EngineTest, TheTreeOnScreenOutlivesSwitchesMadeWhileNoFrameSwaps) {
  IMFeature* onScreen = mEngine.mRenderScene->mRootFeature;
  const int floors[] = {-1, 1, -1, 1, -1, 1, -1, 1};
  for (int floor : floors) {
    ASSERT_NE(mDm.loadFloor(floor), nullptr);
    ASSERT_EQ(mEngine.loadFloor(), 0);
  }
  EXPECT_LE(mDm.mCachedFeatures.size(), IMDataManager::kMaxWaitingTrees + 2);
  EXPECT_EQ(mEngine.mRenderScene->mRootFeature, onScreen);
  frame();  // draws the old tree (the sanitizer build sees any freed read)
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  ASSERT_EQ(mEngine.loadDraw(), 0);
  ASSERT_EQ(mEngine.createFeaturesIndex(), 0);
  frame();
  for (uint32_t k = 0; k < mDm.mCachedFeatures.size(); ++k)
    EXPECT_NE(mDm.mCachedFeatures[k], onScreen) << "handed back once its scene went";
}

TEST_F(EngineTest, ATapOnAShopFindsIt) {
  IMFeature* shop = tappableShop(mDm.mCurrentRenderFeature);
  ASSERT_NE(shop, nullptr);
  frame();
  IMVector3X<double> p = screenOf(shop);
  ASSERT_GT(p.x, 0);
  ASSERT_LT(p.x, kWidth);
  IMFeature* hit = mEngine.hitTest(p);
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit->mId == shop->mId) << hit->mId.text() << " instead of " << shop->mId.text();
  // Empty ground beside the building answers nothing.
  IMVector3X<double> corner(1, 1, 0);
  imtest::LogCapture log;
  IndoorLog::setDebug(true);
  EXPECT_EQ(mEngine.hitTest(corner), nullptr);
  EXPECT_TRUE(log.contains("feature==NULL"));
  IndoorLog::setDebug(false);
}

// Taps after each kind of camera move: a shop is tapped where the moved
// camera now shows it. Only shops that moved well away from where the fitted
// view showed them count, so a hit test that ignored the camera would miss.
struct CameraMove {
  const char* name;
  void (*apply)(IMRenderEngine& engine);
};

class EngineTapAfterMove : public EngineTest, public ::testing::WithParamInterface<CameraMove> {};

TEST_P(EngineTapAfterMove, FindsTheShopWhereTheCameraShowsIt) {
  std::vector<IMFeature*> shops;
  IMFeature* root = mDm.mCurrentRenderFeature;
  for (int r = 0; r < root->mFeaturesCount; ++r) {
    IMFeature& region = root->mFeatures[r];
    for (int i = 0; i < region.mFeaturesCount; ++i) {
      IMFeature& f = region.mFeatures[i];
      if (f.mType == IndoorMap::kFeatureShop &&
          f.mGeometry.contains(IndoorMap::IMVector2X<double>(f.mCenter.x, f.mCenter.y)))
        shops.push_back(&f);
    }
  }
  frame();
  std::vector<IMVector3X<double>> before;
  for (IMFeature* f : shops) before.push_back(screenOf(f));
  GetParam().apply(mEngine);
  mEngine.finishAnimation();
  frame();

  int moved = 0, found = 0;
  for (size_t i = 0; i < shops.size(); ++i) {
    IMVector3X<double> p = screenOf(shops[i]);
    bool onScreen = p.x > 10 && p.x < kWidth - 10 && p.y > 10 && p.y < kHeight - 10;
    if (!onScreen || std::hypot(p.x - before[i].x, p.y - before[i].y) < 20) continue;
    ++moved;
    IMFeature* hit = mEngine.hitTest(p);
    // A label drawn over the shop names a shop too; a facility inside it may
    // answer first.
    if (hit != nullptr && (hit == shops[i] || hit->mType != IndoorMap::kFeatureShop)) ++found;
  }
  ASSERT_GE(moved, 3) << "the move must carry shops away from where they were";
  EXPECT_GE(found, moved * 4 / 5) << found << " of " << moved << " moved shops found";
}

INSTANTIATE_TEST_SUITE_P(
    Moves, EngineTapAfterMove,
    ::testing::Values(CameraMove{"Pan", [](IMRenderEngine& e) { e.updateTranslation(70, -45, 0); }},
                      CameraMove{"Zoom",
                                 [](IMRenderEngine& e) {
                                   e.updateScale(kWidth * 0.3f, kHeight * 0.4f, 1.8f);
                                 }},
                      CameraMove{"Turn",
                                 [](IMRenderEngine& e) {
                                   e.updateRotation(kWidth / 2.0f, kHeight / 2.0f, 0.8f);
                                 }},
                      CameraMove{"Tilt",
                                 [](IMRenderEngine& e) {
                                   e.updateIncline(kWidth / 2.0f, kHeight / 2.0f, -1.2f);
                                 }}),
    [](const ::testing::TestParamInfo<CameraMove>& info) { return std::string(info.param.name); });

TEST_F(EngineTest, ACustomShapeOverAShopAnswersTheTap) {
  IMFeature* shop = tappableShop(mDm.mCurrentRenderFeature);
  ASSERT_NE(shop, nullptr);
  IMFeature polygon;
  polygon.mType = IndoorMap::kFeatureCustomPolygon;
  polygon.mId = "cover";
  polygon.mGeometry.setPointsCount(4);
  const double x = shop->mCenter.x, y = shop->mCenter.y;
  polygon.mGeometry.mPoints[0] = IMVector3X<double>(x - 2, y - 2, 0);
  polygon.mGeometry.mPoints[1] = IMVector3X<double>(x - 2, y + 2, 0);
  polygon.mGeometry.mPoints[2] = IMVector3X<double>(x + 2, y + 2, 0);
  polygon.mGeometry.mPoints[3] = IMVector3X<double>(x + 2, y - 2, 0);
  mDm.mCurrentCustomFeatures.mFeatures.push_back(&polygon);
  IMVector3X<double> p = screenOf(shop);
  EXPECT_EQ(mEngine.hitTest(p), &polygon);
}

TEST_F(EngineTest, ScreenAndWorldConversionsAreInverse) {
  mEngine.updateRotation(kWidth / 2, kHeight / 2, 0.7f);
  mEngine.updateScale(kWidth / 2, kHeight / 2, 2.0f);
  mEngine.finishAnimation();
  const double points[][2] = {{kWidth / 2.0, kHeight / 2.0}, {40, 30}, {300, 200}};
  for (const auto& s : points) {
    IMVector3X<double> screen(s[0], s[1], 0);
    IMVector3X<double> world = mEngine.convertScreenToWorld(screen);
    EXPECT_NEAR(world.x, 113.936, 0.01);
    EXPECT_NEAR(world.y, 22.531, 0.01);
    IMVector3X<double> back = mEngine.convertWorldToScreen(world, false);
    EXPECT_NEAR(back.x, s[0], 0.05);
    EXPECT_NEAR(back.y, s[1], 0.05);
  }
  // The screen's width, measured on the ground, is the unit times the width.
  IMVector3X<double> a(0, kHeight / 2.0, 0), b(kWidth, kHeight / 2.0, 0);
  EXPECT_NEAR(mEngine.distanceBetween(a, b), mEngine.getScaleUnit() * kWidth, 0.01);
}

// The camera's own zoom limit depends on the building and the surface; lift
// it so that the engine's limit is the one that holds.
TEST_F(EngineTest, PinchingNeverZoomsPastFourMillimetresPerPixel) {
  mEngine.mRenderScene->mTranslator.mMaxScale = 1e6;
  float unit = mEngine.getScaleUnit();
  ASSERT_GT(unit, IMRenderEngine::kMinScaleUnit);
  for (int i = 0; i < 40; ++i) mEngine.updateScale(kWidth / 2, kHeight / 2, 1.5f);
  EXPECT_NEAR(mEngine.getScaleUnit(), IMRenderEngine::kMinScaleUnit, 1e-4);
  float scale = mEngine.getScale();
  mEngine.updateScale(kWidth / 2, kHeight / 2, 3.0f);
  EXPECT_NEAR(mEngine.getScale(), scale, scale * 1e-3);
  EXPECT_NEAR(mEngine.getScaleUnit(), IMRenderEngine::kMinScaleUnit, 1e-4);
  // Zooming out again is not held back.
  mEngine.updateScale(kWidth / 2, kHeight / 2, 0.5f);
  EXPECT_NEAR(mEngine.getScaleUnit(), 2 * IMRenderEngine::kMinScaleUnit, 2e-4);
}

TEST_F(EngineTest, SetScaleIsLoweredToTheFinestZoom) {
  mEngine.mRenderScene->mTranslator.mMaxScale = 1e6;
  float unit = mEngine.getScaleUnit();
  float scale = mEngine.getScale();
  // The scale that would give 2 mm per pixel.
  float tooClose = scale * unit / 0.002f;
  mEngine.setScale(tooClose);
  EXPECT_NEAR(mEngine.getScale(), scale * unit / 0.004f, scale * unit / 0.004f * 1e-3);
  EXPECT_NEAR(mEngine.getScaleUnit(), 0.004f, 1e-4);
  EXPECT_NEAR(mEngine.getMaxScaleUnit(), 0.004f, 1e-9);
}

TEST_F(EngineTest, MinScaleUnitIsTheUnitFullyZoomedOut) {
  float unit = mEngine.getScaleUnit();
  float expected = mEngine.getMinScaleUnit();
  EXPECT_GT(expected, unit);
  mEngine.setScale(0.1f);
  EXPECT_NEAR(mEngine.getScaleUnit(), expected, expected * 0.01);
}

TEST_F(EngineTest, LocationPointShowsOnlyOnTheFloorShown) {
  RERenderScene* scene = mEngine.mRenderScene;
  IMVector3X<double> there(113.936, 22.531, 2);
  EXPECT_EQ(mEngine.setLocationPoint(there, 90, 0), 0);
  EXPECT_FALSE(scene->mRenderData.mLocPtVisible);
  IMVector3X<double> here(113.936, 22.531, 1);
  EXPECT_EQ(mEngine.setLocationPoint(here, 90, 0), 0);
  EXPECT_TRUE(scene->mRenderData.mLocPtVisible);
  EXPECT_NEAR(scene->mRenderData.mLocPtAngle, M_PI / 2, 1e-6);
  frame();
  mEngine.clearLocationPoint();
  EXPECT_FALSE(scene->mRenderData.mLocPtVisible);
}

TEST_F(EngineTest, CoordinateSystemsConvertOnlyFromDegreesToMetres) {
  IMVector3X<double> p(113.9365, 22.5312, 7);
  IMVector3X<double> m = mEngine.convertCoordinateSystem(p, 1, 3);
  IMVector3X<double> expected = mDm.longLatToMeters(p.x, p.y, 0);
  EXPECT_DOUBLE_EQ(m.x, expected.x);
  EXPECT_DOUBLE_EQ(m.y, expected.y);
  EXPECT_EQ(m.z, 7);
  const int unchanged[][2] = {{3, 1}, {1, 1}, {3, 3}, {0, 3}};
  for (const auto& pair : unchanged) {
    IMVector3X<double> q = mEngine.convertCoordinateSystem(p, pair[0], pair[1]);
    EXPECT_EQ(q.x, p.x) << pair[0] << "->" << pair[1];
    EXPECT_EQ(q.y, p.y);
  }
}

TEST_F(EngineTest, AFeatureTreeIsConvertedOnceAndMarked) {
  IMFeature root;
  root.mGeometry.setPointsCount(1);
  root.mGeometry.mPoints[0] = IMVector3X<double>(113.9365, 22.5312, 0);
  root.mGeometry.mCoordinateSystem = 1;
  root.setFeaturesCount(1);
  root.mFeatures[0].mGeometry.setPointsCount(1);
  root.mFeatures[0].mGeometry.mPoints[0] = IMVector3X<double>(5, 6, 0);
  root.mFeatures[0].mGeometry.mCoordinateSystem = 3;
  EXPECT_EQ(mEngine.convertCoordinateSystem(&root, 3), 0);
  IMVector3X<double> expected = mDm.longLatToMeters(113.9365, 22.5312, 0);
  EXPECT_DOUBLE_EQ(root.mGeometry.mPoints[0].x, expected.x);
  EXPECT_EQ(root.mGeometry.mCoordinateSystem, 3);
  EXPECT_EQ(root.mFeatures[0].mGeometry.mPoints[0].x, 5);
  // Converting again changes nothing: the tree says it is in metres.
  EXPECT_EQ(mEngine.convertCoordinateSystem(&root, 3), 0);
  EXPECT_DOUBLE_EQ(root.mGeometry.mPoints[0].x, expected.x);
}

TEST_F(EngineTest, PositionsAreTestedAgainstTheBuildingOutline) {
  IMFeature* shop = tappableShop(mDm.mCurrentRenderFeature);
  ASSERT_NE(shop, nullptr);
  IMVector3X<double> centre =
      mDm.meterToLongLat(IMVector3X<double>(shop->mCenter.x, shop->mCenter.y, 0));
  EXPECT_NE(mEngine.positionInBuilding(centre.x, centre.y), 0);
  EXPECT_EQ(mEngine.positionInBuilding(centre.x + 0.01, centre.y), 0);
  EXPECT_EQ(mEngine.positionInBuilding(0, 0), 0);
}

struct ClearCase {
  const char* what;
  bool styled;
  int r, g, b;
};

// Without a style table the map is cleared grey; with the sample style it is
// cleared with the background record's top colour (E9EDF2).
TEST_F(EngineTest, ClearColourComesFromTheBackgroundStyle) {
  const ClearCase cases[] = {{"sample style", true, 0xE9, 0xED, 0xF2},
                             {"no style", false, 200, 200, 200}};
  for (const ClearCase& c : cases) {
    SCOPED_TRACE(c.what);
    IMRenderEngine engine;
    engine.mDataManager = &mDm;
    if (c.styled) {
      std::string typeMap = readText(imtest::sourcePath("data/sample/typemap.txt"));
      std::string style = readText(imtest::sourcePath("data/sample/style.json"));
      ASSERT_EQ(engine.loadStyle(typeMap.c_str(), style.c_str()), 0);
    }
    engine.setup();
    engine.setScreenWidthHeight(kWidth, kHeight);
    // A frame without a scene still clears the surface and reports failure.
    tessaryn_indoor::vector<int> out;
    out.push_back(99);
    EXPECT_EQ(engine.operationBeforeDraw(), -1);
    EXPECT_EQ(engine.drawIndoorMap(out), -1);
    EXPECT_EQ(out.size(), 0u);
    imgl::Image image = mGL.readPixels();
    const unsigned char* px = image.at(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(px[0], c.r, 1);
    EXPECT_NEAR(px[1], c.g, 1);
    EXPECT_NEAR(px[2], c.b, 1);
  }
  mEngine.setup();
}

// The centre of the screen shows the floor, not the background, and a pan
// moves what is drawn.
TEST_F(EngineTest, FramesDrawTheFloorAndFollowGestures) {
  frame();
  imgl::Image first = mGL.readPixels();
  const unsigned char* bg = first.at(1, 1);
  const unsigned char* mid = first.at(kWidth / 2, kHeight / 2);
  EXPECT_TRUE(mid[0] != bg[0] || mid[1] != bg[1] || mid[2] != bg[2]);

  mEngine.updateTranslation(80, 0, 0);
  for (int i = 0; i < 60 && mEngine.getAnimationDistance() != 0; ++i) frame();
  EXPECT_EQ(mEngine.getAnimationDistance(), 0);
  imgl::Image moved = mGL.readPixels();
  imgl::ImageDiff diff = imgl::compareImages(moved, first, 8, nullptr);
  EXPECT_GT(diff.fraction, 0.05);
}

// Scenes keep drawing with the table they were built with; a replaced table
// goes once no scene uses it.
TEST_F(EngineTest, AReplacedStyleTableLivesUntilItsSceneIsGone) {
  IndoorMap::IMStyleMap* first = mEngine.mStyleMap;
  ASSERT_EQ(mEngine.mRenderScene->mStyleMap, first);
  ASSERT_EQ(loadSampleStyle(), 0);
  ASSERT_NE(mEngine.mStyleMap, first);
  ASSERT_EQ(mEngine.mRetiredStyleMaps.size(), 1u);
  EXPECT_EQ(mEngine.mRetiredStyleMaps[0], first);
  frame();
  ASSERT_EQ(mEngine.loadFloor(), 0);
  ASSERT_EQ(mEngine.loadDraw(), 0);
  EXPECT_EQ(mEngine.mRetiredStyleMaps.size(), 0u);
  EXPECT_EQ(mEngine.mRenderScene->mStyleMap, mEngine.mStyleMap);
  frame();
}

TEST_F(EngineTest, ClearMapLeavesNothingToDraw) {
  EXPECT_EQ(mEngine.clearMap(), 0);
  EXPECT_EQ(mEngine.mRenderScene, nullptr);
  EXPECT_EQ(mEngine.operationBeforeDraw(), -1);
}

TEST_F(EngineTest, FloorQueriesGoToTheDataManager) {
  EXPECT_EQ(mEngine.getFloorNo(), 1);
  tessaryn_indoor::vector<int> floors = mEngine.getFloorNoList("CBM0001");
  ASSERT_EQ(floors.size(), 4u);
  EXPECT_EQ(floors[0], -1);
  EXPECT_EQ(floors[3], 3);
  ASSERT_EQ(switchFloor(-1), 0);
  EXPECT_EQ(mEngine.getFloorNo(), -1);
}

// A host that draws before its surface size arrives gets a cleared screen and
// -1, and no GL error is left behind for later checks.
TEST_F(EngineTest, AFrameBeforeAnySurfaceSizeLeavesNoGLError) {
  while (glGetError() != GL_NO_ERROR) {
  }
  IMRenderEngine engine;
  engine.setup();
  tessaryn_indoor::vector<int> out;
  EXPECT_EQ(engine.operationBeforeDraw(), -1);
  EXPECT_EQ(engine.drawIndoorMap(out), -1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  mEngine.setup();
}

// A surface change in the same context (a resize, a rotation) keeps the
// compiled program, and frames after it draw the same floor.
TEST_F(EngineTest, SurfaceChangeKeepsTheCompiledProgram) {
  frame();
  imgl::Image before = mGL.readPixels();
  IndoorMap::REProgram* program = mEngine.mShaderProgram;
  unsigned name = program->mProgram;
  mEngine.setup();
  EXPECT_EQ(mEngine.mShaderProgram, program);
  EXPECT_EQ(mEngine.mShaderProgram->mProgram, name);
  EXPECT_EQ(mEngine.mProgramCache.compileCount(), 1);
  frame();
  imgl::Image after = mGL.readPixels();
  EXPECT_EQ(before.pixels, after.pixels);
}

// A surface larger than GL can show (a hostile or broken host) is drawn at
// the viewport limit, with an error line, instead of sizing the camera and
// the label grid for pixels that do not exist; the frames after it draw
// without a GL error.
TEST_F(EngineTest, ASurfaceBeyondTheViewportLimitIsDrawnAtTheLimit) {
  GLint limit[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, limit);
  ASSERT_GT(limit[0], 0);
  ASSERT_GT(limit[1], 0);
  struct Size {
    int width, height;
    int drawnWidth, drawnHeight;
  };
  const Size sizes[] = {
      {INT_MAX, 1300, limit[0], 1300},
      {1300, INT_MAX, 1300, limit[1]},
      {limit[0] + 1, 480, limit[0], 480},
      {INT_MAX, INT_MAX, limit[0], limit[1]},
  };
  imtest::LoggingOn logging;
  for (const Size& size : sizes) {
    imtest::LogCapture log;
    // As the binding's surface change does it.
    mEngine.setup();
    mEngine.setScreenWidthHeight(size.width, size.height);
    EXPECT_TRUE(log.contains("beyond the GL viewport limit")) << size.width << "x" << size.height;
    ASSERT_EQ(mEngine.mRenderWidth, size.drawnWidth) << size.width << "x" << size.height;
    ASSERT_EQ(mEngine.mRenderHeight, size.drawnHeight) << size.width << "x" << size.height;
    ASSERT_EQ(mEngine.loadFloor(), 0);
    ASSERT_EQ(mEngine.loadDraw(), 0);
    mEngine.setTexureParams(20, 256, 256);
    while (glGetError() != GL_NO_ERROR) {
    }
    frame();
    frame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << size.width << "x" << size.height;
    EXPECT_EQ(mEngine.mRenderScene->mRenderData.mScreenWidth, size.drawnWidth);
  }
  imtest::LogCapture log;
  mEngine.setScreenWidthHeight(limit[0], 600);
  EXPECT_FALSE(log.contains("beyond the GL viewport limit")) << "the limit itself is drawn";
  EXPECT_EQ(mEngine.mRenderWidth, limit[0]);
}
