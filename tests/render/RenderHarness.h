// Render tests draw real frames on the headless GL surface: the sample
// building's floors with the sample styles, seen by the scene camera from
// fixed angles, compared with expected images under tests/render/expected/.
//
// The harness builds a scene the way the engine does when a floor is loaded
// (data manager tree, style table, camera fitted to the building, metres per
// pixel from the camera) and draws one frame after the engine's frame
// preparation (clear, viewport, camera step, collision grid reset).
//
// Comparison: a pixel differs when any channel is more than kChannelThreshold
// apart; a case fails when more than kAllowedFraction of its pixels differ.
// A failing case writes actual.png and diff.png to
// <build>/data/render/<case>/. With IM_RENDER_UPDATE=1 in the environment the
// cases write their expected images instead (look at them before committing).
#pragma once

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "HeadlessGL.h"
#include "IMDataManager.h"
#include "IMStyleMap.h"
#include "IMUtils.h"
#include "PngImage.h"
#include "REProgram.h"
#include "RERenderScene.h"
#include "TestPaths.h"

namespace imtest {

// Small llvmpipe differences between builds stay below these.
constexpr int kChannelThreshold = 16;
constexpr double kAllowedFraction = 0.002;

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample building made current in a data manager, and the sample styles.
class SampleBuilding {
 public:
  // Empty on success, else what is missing.
  std::string load() {
    std::string blob = readText(buildDataPath("sample.imb"));
    if (blob.empty()) return "no " + buildDataPath("sample.imb") + " (target im_sample_data)";
    std::vector<unsigned char> bytes(blob.begin(), blob.end());
    if (mData.parseResponseData(bytes.data(), static_cast<int>(bytes.size()), true) != 0 ||
        mData.mCurrentBuilding == nullptr) {
      return "the sample blob does not decode";
    }
    std::string typemap = readText(sourcePath("data/sample/typemap.txt"));
    std::string styles = readText(sourcePath("data/sample/style.json"));
    if (mStyles.loadStyle(typemap.c_str(), styles.c_str()) != 0) return "sample styles do not load";
    return "";
  }

  std::vector<int> floorNumbers() {
    tessaryn_indoor::vector<int> floors =
        mData.getBuildingFloorIndexes(mData.getCurrentBuildingId());
    return std::vector<int>(floors.begin(), floors.end());
  }

  // The tree of a floor; the data manager keeps it alive.
  IndoorMap::IMFeature* floor(int number) { return mData.loadFloor(number); }

  IMData::IMDataManager mData;
  IndoorMap::IMStyleMap mStyles;
};

// How the camera looks at the floor.
struct View {
  float rotation;  // radians, counter-clockwise on screen
  float incline;   // radians, negative tilts the far side away
};

// A headless surface with the engine's program and GL state.
class FrameRenderer {
 public:
  std::string create(int width, int height, const IndoorMap::IMStyleMap& styles) {
    if (!mGL.create(width, height)) return mGL.error();
    mWidth = width;
    mHeight = height;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    mProgram.reset(new IndoorMap::REProgram());
    if (mProgram->mProgram == 0) return "the shader program does not link";
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(mProgram->mSamplerUniform, 0);
    _GLKVector4f clear = styles.getStyle(IndoorMap::IMStyleMap::kBackgroundCategory).mTopColor;
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    return "";
  }

  ~FrameRenderer() {
    if (mGL.isValid()) mGL.makeCurrent();
    mProgram.reset();
  }

  // A scene of the floor, its camera fitted to the building and turned to
  // `view`, as the engine builds one when a floor is loaded.
  std::unique_ptr<IndoorMap::RERenderScene> buildScene(SampleBuilding& building,
                                                       IndoorMap::IMFeature* tree, const View& view,
                                                       IndoorMap::customVector* routes) {
    std::unique_ptr<IndoorMap::RERenderScene> scene(new IndoorMap::RERenderScene());
    scene->setWidthHeight(mWidth, mHeight);
    IndoorMap::RERenderTranslator& camera = scene->mTranslator;
    camera.clear();
    camera.translateFeature(tree);
    camera.finishAnimation();
    scene->setScaleUnit(scaleUnit(building, camera));
    scene->addFeature(tree, &building.mStyles, building.mData.getCurrentCustomFeature(), routes,
                      building.mData.getCurrentExtensionFeature());
    if (view.rotation != 0.0f) camera.setRotation(view.rotation);
    if (view.incline != 0.0f) camera.setIncline(view.incline);
    camera.finishAnimation();
    scene->mRenderData.setGLBufferFlag();
    return scene;
  }

  // One frame after the engine's frame preparation.
  imgl::Image drawFrame(IndoorMap::RERenderScene& scene, tessaryn_indoor::vector<int>* requests) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, mWidth, mHeight);
    scene.mTranslator.prepareDraw();
    scene.mRenderData.resetCollisionGrid();
    tessaryn_indoor::vector<int> ignored;
    scene.draw(mProgram.get(), requests != nullptr ? *requests : ignored);
    return mGL.readPixels();
  }

  // Metres per pixel across the middle of the screen, never below 4 mm.
  float scaleUnit(SampleBuilding& building, IndoorMap::RERenderTranslator& camera) {
    using IndoorMap::IMVector3X;
    IMVector3X<double> a = camera.convertScreenToRender(IMVector3X<double>(0, mHeight / 2, 0));
    IMVector3X<double> b = camera.convertScreenToRender(IMVector3X<double>(mWidth, mHeight / 2, 0));
    double metres = IndoorMap::distanceBetween(building.mData.meterToLongLat(a),
                                               building.mData.meterToLongLat(b));
    float unit = static_cast<float>(metres) / mWidth;
    return unit < 0.004f ? 0.004f : unit;
  }

  IndoorMap::REProgram* program() { return mProgram.get(); }
  // The pixels of the last frame drawn.
  imgl::Image read() { return mGL.readPixels(); }

 private:
  imgl::HeadlessGL mGL;
  std::unique_ptr<IndoorMap::REProgram> mProgram;
  int mWidth = 0;
  int mHeight = 0;
};

// Compares `actual` with the case's expected image, or writes the expected
// image in update mode. Empty on success, else why the case failed.
inline std::string compareWithExpected(const std::string& name, const imgl::Image& actual) {
  namespace fs = std::filesystem;
  std::string expectedPath = sourcePath("tests/render/expected/" + name + "/expected.png");
  std::string error;
  const char* update = std::getenv("IM_RENDER_UPDATE");
  if (update != nullptr && std::string(update) == "1") {
    fs::create_directories(fs::path(expectedPath).parent_path());
    if (!imgl::writePng(expectedPath, actual, &error)) return error;
    return "";
  }
  imgl::Image expected;
  if (!imgl::readPng(expectedPath, &expected, &error)) {
    return "no expected image " + expectedPath + " (" + error +
           "); run with IM_RENDER_UPDATE=1 to create it";
  }
  imgl::Image diff;
  imgl::ImageDiff result = imgl::compareImages(actual, expected, kChannelThreshold, &diff);
  if (result.sameSize && result.fraction <= kAllowedFraction) return "";

  fs::path out = fs::path(buildDataPath("render/" + name));
  fs::create_directories(out);
  imgl::writePng((out / "actual.png").string(), actual, &error);
  if (result.sameSize) imgl::writePng((out / "diff.png").string(), diff, &error);
  return name + ": " + std::to_string(result.differing) + " pixels differ (fraction " +
         std::to_string(result.fraction) + ", largest channel difference " +
         std::to_string(result.maxChannelDelta) + "); see " + out.string();
}

}  // namespace imtest
