#include "IMRenderEngine.h"

#include <GLES2/gl2.h>
#include <float.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include "IMAutoLock.h"
#include "IMDataManager.h"
#include "IMFeature.h"
#include "IMStyleMap.h"
#include "IMUtils.h"
#include "IndoorLog.h"
#include "REProgram.h"
#include "RERenderScene.h"
#include "REUtils.h"
#include "customVector.h"

namespace IndoorMap {

using tessaryn_indoor::string;
using tessaryn_indoor::vector;

namespace {

// Grey of the map before any style table says otherwise.
const float kDefaultClearGrey = 200.0f / 255.0f;
const float kMinAnimationStep = 0.01f;
const float kMaxAnimationStep = 1.0f;
const int kCoordinatesLonLat = 1;
const int kCoordinatesRender = 3;
const double kPi = 3.141592653589793;
// Taps are tested on the plane one metre up, where the labels sit.
const float kHitTestHeight = 1.0f;
// The viewport limit assumed while no context tells its own (current
// mobile GPUs report 8192 to 16384).
const int kAssumedViewportLimit = 16384;

}  // namespace

// Logs the missing member the way every operation reports it and leaves the
// function with its failure value.
#define IM_REQUIRE(member, failure) \
  do {                              \
    if ((member) == nullptr) {      \
      IMLOG_NULL(member);           \
      return failure;               \
    }                               \
  } while (0)

IMRenderEngine::IMRenderEngine()
    : mRenderWidth(-1),
      mRenderHeight(-1),
      mDataManager(nullptr),
      mSizeChanged(false),
      mAnimationStep(0.2f),
      mShaderProgram(nullptr),
      mRenderScene(nullptr),
      mRenderSceneNext(nullptr),
      mStyleMap(nullptr),
      mLock(false),
      mKeepView(0),
      mSceneLock(false) {}

IMRenderEngine::~IMRenderEngine() {
  IMLOG_MSG("dealloc");
  mShaderProgram = nullptr;  // deleted with mProgramCache
  delete mRenderScene;
  mRenderScene = nullptr;
  delete mRenderSceneNext;
  mRenderSceneNext = nullptr;
  IMLOGD("\"mGLVertexBuffer\"=%s,mIconImage.textureID=%d", "mGLVertexBuffer",
         static_cast<int>(mIconImage.textureID));
  // Names 0 and 1 are never the atlas's own.
  if (mIconImage.textureID > 1) glDeleteTextures(1, &mIconImage.textureID);
  free(mIconImage.imageData);
  free(mIconImage.imagePositions);
  free(mIconImage.imageSizes);
  mIconImage = IMTextureImage();
  delete mStyleMap;
  mStyleMap = nullptr;
  for (uint32_t i = 0; i < mRetiredStyleMaps.size(); ++i) delete mRetiredStyleMaps[i];
  mRetiredStyleMaps.clear();
}

// ---------------------------------------------------------------------------
// State, setup and loading

int IMRenderEngine::setup() {
  IMLOG_TRACE(__PRETTY_FUNCTION__);
  readViewportLimit();
  resetWidthHeight();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
  // Compiled once per context: a surface change in the same context keeps
  // the program (and what the driver built for it at its first draws).
  mShaderProgram = mProgramCache.acquire();
  glActiveTexture(GL_TEXTURE0);
  glUniform1i(mShaderProgram->mSamplerUniform, 0);
  applyClearColor();
  return 0;
}

void IMRenderEngine::applyClearColor() {
  mClearColorStale = false;
  _GLKVector4f clear;
  clear.r = clear.g = clear.b = kDefaultClearGrey;
  clear.a = 1.0f;
  {
    IMAutoLock guard(&mLock);
    if (mStyleMap != nullptr) clear = mStyleMap->getStyle(kBackgroundCategory).mTopColor;
  }
  glClearColor(clear.r, clear.g, clear.b, clear.a);
}

void IMRenderEngine::readViewportLimit() {
  GLint dims[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  mMaxViewportWidth = dims[0] > 0 ? dims[0] : kAssumedViewportLimit;
  mMaxViewportHeight = dims[1] > 0 ? dims[1] : kAssumedViewportLimit;
}

int IMRenderEngine::setScreenWidthHeight(int width, int height) {
  if (mMaxViewportWidth <= 0 || mMaxViewportHeight <= 0) readViewportLimit();
  // GL clamps a larger viewport to its limit and shows no more than that;
  // the camera, the label grid and the scale unit take the size drawn, so a
  // hostile size cannot make them allocate or overflow for pixels that do
  // not exist.
  if (width > mMaxViewportWidth || height > mMaxViewportHeight) {
    int drawnWidth = width > mMaxViewportWidth ? mMaxViewportWidth : width;
    int drawnHeight = height > mMaxViewportHeight ? mMaxViewportHeight : height;
    IMLOGE("surface %dx%d beyond the GL viewport limit %dx%d: drawn as %dx%d", width, height,
           mMaxViewportWidth, mMaxViewportHeight, drawnWidth, drawnHeight);
    width = drawnWidth;
    height = drawnHeight;
  }
  // Split screen or a keyboard may change one dimension only: either change
  // is a new viewport and aspect; the same size again changes nothing.
  if (width == mRenderWidth && height == mRenderHeight) return 0;
  IMAutoLock sceneGuard(&mSceneLock);
  if (mRenderScene != nullptr) mRenderScene->setWidthHeight(width, height);
  mRenderWidth = width;
  mRenderHeight = height;
  mSizeChanged = true;
  return 0;
}

int IMRenderEngine::resetWidthHeight() {
  if (!mSizeChanged || mRenderWidth < 1 || mRenderHeight < 1) return 0;
  glViewport(0, 0, mRenderWidth, mRenderHeight);
  mSizeChanged = false;
  return 0;
}

int IMRenderEngine::loadStyle(const char* csv, const char* styleStr) {
  IMLOG_TRACE(__PRETTY_FUNCTION__);
  IMStyleMap* styles = new IMStyleMap();
  if (styles->loadStyle(csv, styleStr) != 0) {
    delete styles;
    return -1;
  }
  // Scenes keep using the table they were built with (labels are restyled
  // from it while zooming), so the old table retires until no scene refers
  // to it any more.
  IMAutoLock guard(&mLock);
  if (mStyleMap != nullptr) mRetiredStyleMaps.push_back(mStyleMap);
  mStyleMap = styles;
  releaseRetiredStyleMaps();
  mClearColorStale = true;
  return 0;
}

void IMRenderEngine::releaseRetiredStyleMaps() {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < mRetiredStyleMaps.size(); ++i) {
    IMStyleMap* styles = mRetiredStyleMaps[i];
    bool inUse = (mRenderScene != nullptr && mRenderScene->mStyleMap == styles) ||
                 (mRenderSceneNext != nullptr && mRenderSceneNext->mStyleMap == styles);
    if (inUse) {
      mRetiredStyleMaps[kept++] = styles;
    } else {
      delete styles;
    }
  }
  mRetiredStyleMaps.resize(kept);
}

int IMRenderEngine::loadBuilding() {
  IMLOG_TRACE(__PRETTY_FUNCTION__);
  IM_REQUIRE(mDataManager, -1);
  mKeepView = 0;
  clearLocationPoint();
  {
    // Colour overrides belong to the building they were made for; host
    // threads change them under the scene lock.
    IMAutoLock sceneGuard(&mSceneLock);
    mColorFeatureIds.clear();
    mColorFeatureColors.clear();
  }
  return loadData();
}

int IMRenderEngine::loadFloor() {
  IMLOG_TRACE(__PRETTY_FUNCTION__);
  IM_REQUIRE(mDataManager, -1);
  mKeepView = 1;
  return loadData();
}

int IMRenderEngine::loadData() {
  IMLOG_TRACE(__PRETTY_FUNCTION__);
  IM_REQUIRE(mDataManager, -1);
  if (mRenderWidth < 1) {
    IMLOGD("mRenderWidth>0=%d", 0);
    return -1;
  }
  if (mRenderHeight < 1) {
    IMLOGD("mRenderHeight>0=%d", 0);
    return -1;
  }
  customVector* customShapes = mDataManager->getCurrentCustomFeature();
  customVector* routes = mDataManager->getCurrentRouteFeature();
  customVector* extensions = mDataManager->getCurrentExtensionFeature();
  // Read and held in one step: a switch on another thread cannot free the
  // tree between the two.
  IMFeature* feature = mDataManager->holdCurrentFeature();
  IMLOGD("feature=0x%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(feature)));
  IM_REQUIRE(feature, -1);
  return buildScene(feature, customShapes, routes, extensions);
}

int IMRenderEngine::setFeature(IMFeature* floorTree, customVector* customShapes,
                               customVector* routes, customVector* extensions) {
  IMLOG_TRACE(__PRETTY_FUNCTION__);
  IMFeature* feature = floorTree;
  IM_REQUIRE(feature, -1);
  // A tree of the data manager is held while a scene draws it; any other
  // tree belongs to the caller.
  if (mDataManager != nullptr) mDataManager->holdFeature(floorTree);
  return buildScene(floorTree, customShapes, routes, extensions);
}

void IMRenderEngine::releaseTree(IMFeature* tree) {
  if (mDataManager != nullptr && tree != nullptr) mDataManager->releaseFeature(tree);
}

int IMRenderEngine::buildScene(IMFeature* floorTree, customVector* customShapes,
                               customVector* routes, customVector* extensions) {
  IMAutoLock guard(&mLock);
  IMLOGD("mRenderWidth=%d,mRenderHeight=%d", mRenderWidth, mRenderHeight);
  if (mRenderWidth < 1) {
    IMLOGD("mRenderWidth>0=%d", 0);
    releaseTree(floorTree);
    return -1;
  }
  if (mRenderHeight < 1) {
    IMLOGD("mRenderHeight>0=%d", 0);
    releaseTree(floorTree);
    return -1;
  }
  RERenderScene* scene = new RERenderScene();
  scene->setWidthHeight(mRenderWidth, mRenderHeight);
  if (mKeepView == 1 && mRenderScene != nullptr) {
    keepCamera(scene, floorTree);
  } else {
    scene->mTranslator.clear();
    scene->mTranslator.translateFeature(floorTree);
    scene->mTranslator.mAnimationStep = mAnimationStep;
  }
  scene->mTranslator.finishAnimation();
  getScaleUnit(scene);
  scene->mDataManager = mDataManager;
  scene->addFeature(floorTree, mStyleMap, customShapes, routes, extensions);
  {
    // Only the latest build waits; an older one that was never shown goes.
    // Host threads read the waiting scene's label texts under mSceneLock.
    IMAutoLock sceneGuard(&mSceneLock);
    if (mRenderSceneNext != nullptr) releaseTree(mRenderSceneNext->mRootFeature);
    delete mRenderSceneNext;
    mRenderSceneNext = scene;
  }
  releaseRetiredStyleMaps();
  return 0;
}

// The view of the current scene, taken over by a scene of tree. The camera
// remembers the building it was fitted to; it must name the new tree's, not
// one that is about to be released. Gestures change the current camera on
// host threads under the scene lock, so it is copied under that lock.
void IMRenderEngine::keepCamera(RERenderScene* scene, IMFeature* tree) {
  IMAutoLock sceneGuard(&mSceneLock);
  scene->mTranslator = mRenderScene->mTranslator;
  bool building = tree != nullptr && tree->mType == kFeatureBuilding;
  scene->mTranslator.mBuildingFeature = building ? tree : nullptr;
  // The limits follow the floor, and a floor of another part of a campus
  // comes into view instead of drawing off screen.
  if (building) scene->mTranslator.keepViewOn(tree);
}

void IMRenderEngine::resetFeatureStatus() {
  mFeatureStatus.clear();
  const int codes[] = {kStatusSelected, kStatusSearchResult, kStatusRouteStart, kStatusRouteStop};
  for (int code : codes) mFeatureStatus[code] = vector<string>();
}

int IMRenderEngine::loadDraw() {
  IMLOG_TRACE(__PRETTY_FUNCTION__);
  IMAutoLock guard(&mLock);
  IM_REQUIRE(mRenderSceneNext, -1);
  // Gestures, taps and conversions from other threads use the current scene
  // and the feature marks under mSceneLock: the old scene goes only while
  // none of them holds it, and the camera copy and the reset of the marks
  // below must not interleave with them either.
  IMAutoLock sceneGuard(&mSceneLock);
  // Gestures made while the scene was built stay in effect.
  if (mKeepView == 1 && mRenderScene != nullptr) {
    keepCamera(mRenderSceneNext, mRenderSceneNext->mRootFeature);
  }
  if (mKeepView == 0) resetFeatureStatus();
  RERenderScene* old = mRenderScene;
  mRenderScene = mRenderSceneNext;
  mRenderSceneNext = nullptr;
  mKeepView = 1;
  mRenderScene->mTranslator.finishAnimation();
  mRenderScene->mRenderData.setGLBufferFlag();
  RERenderScene* scene = old;
  if (scene == nullptr) {
    IMLOG_NULL(scene);
    return 0;
  }
  // A scene rebuilt from the same tree (a surface change) holds the tree
  // too, so handing back the old scene's hold never frees what is drawn.
  releaseTree(old->mRootFeature);
  delete old;
  releaseRetiredStyleMaps();
  return 0;
}

int IMRenderEngine::createFeaturesIndex() {
  IMLOG_TRACE(__PRETTY_FUNCTION__);
  IM_REQUIRE(mDataManager, -1);
  RERenderScene* scene = mRenderSceneNext != nullptr ? mRenderSceneNext : mRenderScene;
  IM_REQUIRE(scene, -1);
  return mDataManager->createFeaturesIndex(scene->mRootFeature);
}

int IMRenderEngine::clearMap() {
  IMAutoLock guard(&mLock);
  IMAutoLock sceneGuard(&mSceneLock);
  if (mRenderScene != nullptr) releaseTree(mRenderScene->mRootFeature);
  delete mRenderScene;
  mRenderScene = nullptr;
  releaseRetiredStyleMaps();
  return 0;
}

int IMRenderEngine::getFloorNo() {
  IM_REQUIRE(mDataManager, 0);
  return mDataManager->mCurrentFloor;
}

vector<int> IMRenderEngine::getFloorNoList(string buildingId) {
  IM_REQUIRE(mDataManager, vector<int>());
  return mDataManager->getBuildingFloorIndexes(buildingId);
}

int IMRenderEngine::resetTranslator() {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, -1);
  return mRenderScene->mTranslator.reset();
}

// ---------------------------------------------------------------------------
// Frame

// The frame takes mSceneLock only around what it shares with host threads:
// the camera it advances and reads (gestures change it), the label
// placement and the scale unit (taps and conversions read them).
int IMRenderEngine::operationBeforeDraw() {
  resetWidthHeight();
  if (mClearColorStale) applyClearColor();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Before the first surface size a viewport would be negative, which GL
  // refuses with an error that later checks would trip over.
  if (mRenderWidth > 0 && mRenderHeight > 0) glViewport(0, 0, mRenderWidth, mRenderHeight);
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, -1);
  mRenderScene->mTranslator.prepareDraw();
  mRenderScene->mRenderData.resetCollisionGrid();
  return 0;
}

int IMRenderEngine::drawIndoorMap(vector<int>& out) {
  out.clear();
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, -1);
  takeNewIconAtlas();
  mRenderScene->draw(mShaderProgram, out);
  return 0;
}

// A new icon set replaces the atlas while its GL texture still holds the
// old pixels; the frame (the GL thread) hands it to the scene that draws
// the atlas, which deletes that texture so the upload makes one of the new
// pixels. A scene that was not given the atlas yet gets it as before, with
// the text texture parameters.
void IMRenderEngine::takeNewIconAtlas() {
  if (!mIconAtlasReplaced) return;
  if (mRenderScene->mRenderData.mIconImage != &mIconImage) return;
  mIconAtlasReplaced = false;
  mRenderScene->setIconParam(mIconNames, mIconImage);
  mRenderScene->refreshLabelIcons();
}

// ---------------------------------------------------------------------------
// Camera of the current scene

int IMRenderEngine::updateTranslation(float dx, float dy, float dz) {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, -1);
  return mRenderScene->mTranslator.updateTranslation(dx, dy, dz);
}

int IMRenderEngine::updateRotation(float px, float py, float angle) {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, -1);
  return mRenderScene->mTranslator.updateRotation(px, py, angle);
}

int IMRenderEngine::updateIncline(float px, float py, float angle) {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, -1);
  return mRenderScene->mTranslator.updateIncline(px, py, angle);
}

int IMRenderEngine::updateScale(float px, float py, float factor) {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, -1);
  // Refused before the unit limit below could turn them into a zoom.
  if (!(factor > 0.0f)) return mRenderScene->mTranslator.updateScale(px, py, factor);
  // Zooming in by factor divides the metres per pixel by it.
  float unit = getScaleUnit();
  if (unit / factor < kMinScaleUnit) factor = unit / kMinScaleUnit;
  int result = mRenderScene->mTranslator.updateScale(px, py, factor);
  getScaleUnit();
  return result;
}

int IMRenderEngine::setTranslation(float x, float y, float z) {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, -1);
  return mRenderScene->mTranslator.setTranslation(x, y, z);
}

int IMRenderEngine::setRotation(float rotation) {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, -1);
  return mRenderScene->mTranslator.setRotation(rotation);
}

int IMRenderEngine::setIncline(float incline) {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, -1);
  return mRenderScene->mTranslator.setIncline(incline);
}

int IMRenderEngine::setScale(float scale) {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, -1);
  // Refused before the unit limit below could turn them into a scale.
  if (!(scale > 0.0f && scale <= FLT_MAX)) return mRenderScene->mTranslator.setScale(scale);
  // The unit shrinks as the scale grows: at scale x it is unit * s / x.
  float s = mRenderScene->mTranslator.getScale();
  float unit = getScaleUnit();
  if (unit * s / scale < kMinScaleUnit) scale = unit * s / kMinScaleUnit;
  int result = mRenderScene->mTranslator.setScale(scale);
  getScaleUnit();
  return result;
}

_GLKVector3f IMRenderEngine::getTranslation() {
  IMAutoLock sceneGuard(&mSceneLock);
  _GLKVector3f zero = {{0, 0, 0}};
  IM_REQUIRE(mRenderScene, zero);
  return mRenderScene->mTranslator.getTranslation();
}

float IMRenderEngine::getRotation() {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, 0.0f);
  return mRenderScene->mTranslator.getRotation();
}

float IMRenderEngine::getScale() {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, 0.0f);
  return mRenderScene->mTranslator.getScale();
}

float IMRenderEngine::getIncline() {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, 0.0f);
  return mRenderScene->mTranslator.getIncline();
}

int IMRenderEngine::finishAnimation() {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, -1);
  return mRenderScene->mTranslator.finishAnimation();
}

int IMRenderEngine::getAnimationDistance() {
  IMAutoLock sceneGuard(&mSceneLock);
  if (mRenderScene == nullptr) return -1;
  return mRenderScene->mTranslator.getAnimationDistance();
}

int IMRenderEngine::setScreenCenter(IMVector3X<double> p) {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, -1);
  return mRenderScene->mTranslator.setScreenCenter(p);
}

int IMRenderEngine::setRenderCenter(IMVector3X<double> p) {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, -1);
  return mRenderScene->mTranslator.setRenderCenter(p);
}

int IMRenderEngine::setRenderCenter(IMVector4X<double> box) {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, -1);
  int result = mRenderScene->mTranslator.setRenderCenter(box);
  getScaleUnit();
  return result;
}

int IMRenderEngine::setAnimationStep(float step) {
  IMAutoLock sceneGuard(&mSceneLock);
  IMLOGD("animation=%f", step);
  // Written so that NaN lands on the lower limit.
  if (!(step > kMinAnimationStep)) {
    step = kMinAnimationStep;
  } else if (!(step < kMaxAnimationStep)) {
    step = kMaxAnimationStep;
  }
  mAnimationStep = step;
  if (mRenderScene != nullptr) mRenderScene->mTranslator.mAnimationStep = step;
  return 0;
}

// ---------------------------------------------------------------------------
// Scale and coordinate services

float IMRenderEngine::unitBetween(RERenderScene* scene, IMVector3X<double> a,
                                  IMVector3X<double> b) {
  IMVector3X<double> ra = scene->mTranslator.convertScreenToRender(a);
  IMVector3X<double> rb = scene->mTranslator.convertScreenToRender(b);
  IMVector3X<double> la = mDataManager->meterToLongLat(ra);
  IMVector3X<double> lb = mDataManager->meterToLongLat(rb);
  float unit =
      static_cast<float>(IndoorMap::distanceBetween(la, lb)) / static_cast<float>(mRenderWidth);
  return unit < kMinScaleUnit ? kMinScaleUnit : unit;
}

float IMRenderEngine::getScaleUnit(RERenderScene* scene) {
  IM_REQUIRE(scene, 0.0f);
  IM_REQUIRE(mDataManager, scene->mScaleUnit);
  if (mRenderWidth < 1) return scene->mScaleUnit;
  double h = mRenderHeight / 2.0;
  float unit =
      unitBetween(scene, IMVector3X<double>(0, h, 0), IMVector3X<double>(mRenderWidth, h, 0));
  scene->setScaleUnit(unit);
  return unit;
}

float IMRenderEngine::getScaleUnit() {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, 0.0f);
  IM_REQUIRE(mDataManager, 0.0f);
  if (mRenderWidth < 1) return 0.0f;
  IMVector3X<double> a(0, mRenderHeight / 2.0, 0), b(mRenderWidth, mRenderHeight / 2.0, 0);
  float unit = distanceBetween(a, b) / static_cast<float>(mRenderWidth);
  if (unit < kMinScaleUnit) unit = kMinScaleUnit;
  mRenderScene->setScaleUnit(unit);
  return unit;
}

float IMRenderEngine::getMinScaleUnit() {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, 0.0f);
  // Zoomed out to the smallest scale, a pixel covers scale / minScale times
  // as much ground as now.
  const RERenderTranslator& camera = mRenderScene->mTranslator;
  return getScaleUnit() * camera.getScale() / camera.getMinScale();
}

float IMRenderEngine::getMaxScaleUnit() {
  IMAutoLock sceneGuard(&mSceneLock);
  return mRenderScene != nullptr ? kMinScaleUnit : 0.0f;
}

int IMRenderEngine::setWorldCenter(IMVector3X<double> lonLat) {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mDataManager, -1);
  IM_REQUIRE(mRenderScene, -1);
  IMVector3X<double> p =
      mDataManager->longLatToMeters(lonLat.x, lonLat.y, static_cast<int>(lonLat.z));
  return mRenderScene->mTranslator.setRenderCenter(p);
}

int IMRenderEngine::setWorldCenter(IMVector4X<double> lonLatBox) {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mDataManager, -1);
  IM_REQUIRE(mRenderScene, -1);
  IMVector3X<double> a = mDataManager->longLatToMeters(lonLatBox.x, lonLatBox.y, 0);
  IMVector3X<double> b = mDataManager->longLatToMeters(lonLatBox.z, lonLatBox.w, 0);
  return setRenderCenter(IMVector4X<double>(a.x, a.y, b.x, b.y));
}

IMVector3X<double> IMRenderEngine::convertScreenToWorld(IMVector3X<double> p) {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, IMVector3X<double>());
  IM_REQUIRE(mDataManager, IMVector3X<double>());
  IMVector3X<double> render = mRenderScene->mTranslator.convertScreenToRender(p, 0.0f);
  return mDataManager->meterToLongLat(render);
}

IMVector3X<double> IMRenderEngine::convertWorldToScreen(IMVector3X<double> p, bool lastFrame) {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, IMVector3X<double>());
  IM_REQUIRE(mDataManager, IMVector3X<double>());
  IMVector3X<double> render = mDataManager->longLatToMeters(p);
  return mRenderScene->mTranslator.convertRenderToScreen(render, lastFrame);
}

float IMRenderEngine::distanceBetween(IMVector3X<double>& a, IMVector3X<double>& b) {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, 0.0f);
  IMVector3X<double> la = convertScreenToWorld(a);
  IMVector3X<double> lb = convertScreenToWorld(b);
  return static_cast<float>(IndoorMap::distanceBetween(la, lb));
}

IMFeature* IMRenderEngine::hitTest(IMVector3X<double>& screenPoint) {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mDataManager, nullptr);
  IM_REQUIRE(mRenderScene, nullptr);
  IMVector3X<double> render =
      mRenderScene->mTranslator.convertScreenToRender(screenPoint, kHitTestHeight);
  IMFeature* feature =
      mRenderScene->hitTest(static_cast<float>(screenPoint.x), static_cast<float>(screenPoint.y));
  if (feature != nullptr) return feature;
  feature = mDataManager->hitTest(IMVector2X<double>(render.x, render.y));
  IM_REQUIRE(feature, nullptr);
  return feature;
}

IMVector3X<double> IMRenderEngine::convertCoordinateSystem(IMVector3X<double> p, int from, int to) {
  IM_REQUIRE(mDataManager, p);
  if (from != kCoordinatesLonLat || to != kCoordinatesRender) return p;
  IMVector3X<double> m = mDataManager->longLatToMeters(p.x, p.y, 0);
  return IMVector3X<double>(m.x, m.y, p.z);
}

int IMRenderEngine::convertCoordinateSystem(IMFeature* feature, int to) {
  if (feature == nullptr) return 0;
  IMGeometry& g = feature->mGeometry;
  if (g.mCoordinateSystem != to) {
    for (int i = 0; i < g.mPointsCount; ++i) {
      g.mPoints[i] = convertCoordinateSystem(g.mPoints[i], g.mCoordinateSystem, to);
    }
    g.mCoordinateSystem = to;
  }
  for (int i = 0; i < feature->mFeaturesCount; ++i)
    convertCoordinateSystem(&feature->mFeatures[i], to);
  return 0;
}

int IMRenderEngine::positionInBuilding(double lon, double lat) {
  IM_REQUIRE(mDataManager, 0);
  IMFeature* feature = mDataManager->mCurrentRenderFeature;
  IM_REQUIRE(feature, 0);
  IMVector3X<double> p = mDataManager->longLatToMeters(lon, lat, 0);
  const IMGeometry& outline = feature->mGeometry;
  if (outline.mPointsCount < 3) return 0;
  return REUtils::pointInPoly(outline.mPoints, outline.mPointsCount, static_cast<float>(p.x),
                              static_cast<float>(p.y))
             ? 1
             : 0;
}

int IMRenderEngine::setLocationPoint(IMVector3X<double> p, float headingDegrees, float extra) {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, -1);
  IM_REQUIRE(mDataManager, -1);
  int floor = static_cast<int>(p.z);
  IMVector3X<double> render = mDataManager->longLatToMeters(p.x, p.y, floor);
  // A position on another floor is not shown on this one.
  if (floor == mDataManager->mCurrentFloor) {
    mRenderScene->setLocationPoint(render, static_cast<float>(headingDegrees * kPi / 180.0), extra);
  }
  return 0;
}

void IMRenderEngine::clearLocationPoint() {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, );
  mRenderScene->clearLocationPoint();
}

}  // namespace IndoorMap
