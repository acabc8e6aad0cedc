// Floor renderer costs. A scene is built once per floor switch (styles,
// counting, tessellation, filling, label lists); culling runs every frame
// before any draw call; a frame here is the floor geometry of one scene on
// llvmpipe, finished with glFinish so that the rasterisation is included.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "HeadlessGL.h"
#include "IMDataManager.h"
#include "IMFeature.h"
#include "IMStyleMap.h"
#include "REProgram.h"
#include "RERenderLayer.h"
#include "RERenderScene.h"

namespace {

using IndoorMap::IMFeature;
using IndoorMap::RERenderScene;

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

// A file that cannot be opened gives an empty string rather than an error, which is why Sample
// tests for empty bytes before parsing.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample building with its styles; floors are loaded on demand.
struct Sample {
  IMData::IMDataManager data;
  IndoorMap::IMStyleMap styles;
  bool ok = false;

  Sample() {
    std::string blob = readText(std::string(IM_DATA_BUILD_DIR) + "/sample.imb");
    std::vector<unsigned char> bytes(blob.begin(), blob.end());
    std::string typemap = readText(std::string(IM_SOURCE_DIR) + "/data/sample/typemap.txt");
    std::string style = readText(std::string(IM_SOURCE_DIR) + "/data/sample/style.json");
    // The && chain fixes the order: parsing runs only on a non-empty blob, the building pointer is
    // looked at only after a parse that returned 0, and the styles load last. If one step fails,
    // the rest are skipped and ok is false.
    ok = !bytes.empty() &&
         data.parseResponseData(bytes.data(), static_cast<int>(bytes.size()), true) == 0 &&
         data.mCurrentBuilding != nullptr && styles.loadStyle(typemap.c_str(), style.c_str()) == 0;
  }
};

// Built on the first call and then shared by the sample benchmarks. Each of them reads ok before
// its timed loop, so reading and parsing the files never count in a measurement.
Sample& sample() {
  static Sample s;
  return s;
}

// A floor of 600 round extruded shops (64-sided rings) around the origin.
struct LargeFloor {
  IMFeature root;

  // Fills sides + 1 points, the last equal to the first, and keeps the envelope in step with them.
  // The envelope takes its values as left, top, right, bottom, hence maxY before minY.
  static void setRing(IMFeature* f, double cx, double cy, double r, int sides) {
    f->mGeometry.setPointsCount(sides + 1);
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (int i = 0; i <= sides; ++i) {
      // The minus sign makes the ring run clockwise with y up: with 4 sides, i = 1 gives -90
      // degrees, the point (cx, cy - r). The modulo brings i = sides back to angle 0, so the ring
      // closes exactly, without rounding error.
      double a = -2 * M_PI * (i % sides) / sides;
      double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
      f->mGeometry.mPoints[i] = IndoorMap::IMVector3X<double>(x, y, 0);
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    f->mEnvelope = IndoorMap::IMVector4X<double>(minX, maxY, maxX, minY);
  }

  LargeFloor() {
    root.mType = IndoorMap::kFeatureBuilding;
    root.setFeaturesCount(1);
    IMFeature& part = root.mFeatures[0];
    part.mType = IndoorMap::kFeatureRegion;
    setRing(&part, 0, 0, 170, 4);
    part.setFeaturesCount(600);
    for (int i = 0; i < 600; ++i) {
      IMFeature& shop = part.mFeatures[i];
      shop.mType = IndoorMap::kFeatureShop;
      // 30 columns by 20 rows, 10 apart, so circles of radius 4 leave gaps of 2. Shop 0 is centred
      // on (-145, -95) and shop 599, in column 29 and row 19, on (145, 95).
      setRing(&shop, -145 + 10 * (i % 30), -95 + 10 * (i / 30), 4, 64);
      shop.mStyle.mHeight = 3.0f;
    }
  }
};

// The translator is given the tree and its animation is finished before addFeature builds the
// scene. The caller owns the returned scene and keeps the tree; styles may be null, as for the
// large floor.
std::unique_ptr<RERenderScene> buildScene(IMFeature* tree, IndoorMap::IMStyleMap* styles) {
  std::unique_ptr<RERenderScene> scene(new RERenderScene());
  scene->setWidthHeight(kWidth, kHeight);
  scene->mTranslator.clear();
  scene->mTranslator.translateFeature(tree);
  scene->mTranslator.finishAnimation();
  scene->addFeature(tree, styles, nullptr, nullptr, nullptr);
  return scene;
}

void BM_BuildSampleFloor(benchmark::State& state) {
  if (!sample().ok) return state.SkipWithError("no sample building (target im_sample_data)");
  IMFeature* tree = sample().data.loadFloor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The returned scene is a temporary that dies at the end of this statement, so its destruction
    // is timed along with the build.
    benchmark::DoNotOptimize(buildScene(tree, &sample().styles));
  }
}
BENCHMARK(BM_BuildSampleFloor)->Arg(-1)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_BuildLargeFloor(benchmark::State& state) {
  LargeFloor floor;
  for (auto _ : state) {
    benchmark::DoNotOptimize(buildScene(&floor.root, nullptr));
  }
}
BENCHMARK(BM_BuildLargeFloor)->Unit(benchmark::kMillisecond);

// The screen tests of one frame: every part, then both halves of each part,
// with the camera turned and tilted so that projection does real work.
void BM_CullSampleFloor(benchmark::State& state) {
  if (!sample().ok) return state.SkipWithError("no sample building (target im_sample_data)");
  IMFeature* tree = sample().data.loadFloor(1);
  auto scene = buildScene(tree, &sample().styles);
  scene->mTranslator.setRotation(0.6f);
  scene->mTranslator.setIncline(-0.7f);
  scene->mTranslator.finishAnimation();
  IndoorMap::RERenderLayer* layer = scene->mRenderLayers[0];
  int parts = static_cast<int>(layer->mLayerRanges.size());
  // One buffer serves both kinds of call below, each writing from its start; only the returned
  // counts are kept.
  std::vector<int> out(3 * parts + 1);
  for (auto _ : state) {
    int visible = layer->getPartinScreen(out.data(), layer->mPartBoxes.pointer(), parts);
    for (int p = 0; p < parts; ++p) {
      // Each part takes 8 entries of mSplitRects, 4 per half, so part 3 starts at entry 24.
      visible += layer->getPartinScreen(out.data(), &layer->mSplitRects[8 * p], 2);
    }
    benchmark::DoNotOptimize(visible);
  }
}
BENCHMARK(BM_CullSampleFloor);

// One frame of floor geometry at 1080 x 1920 on llvmpipe.
void BM_DrawFrame(benchmark::State& state) {
  imgl::HeadlessGL gl;
  if (!gl.create(kWidth, kHeight)) return state.SkipWithError(gl.error().c_str());
  // Only argument 0 needs the sample files; the large floor still runs without them.
  if (state.range(0) == 0 && !sample().ok) return state.SkipWithError("no sample building");
  LargeFloor large;
  IMFeature* tree = state.range(0) == 0 ? sample().data.loadFloor(1) : &large.root;
  IndoorMap::IMStyleMap* styles = state.range(0) == 0 ? &sample().styles : nullptr;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
  std::unique_ptr<IndoorMap::REProgram> program(new IndoorMap::REProgram());
  auto scene = buildScene(tree, styles);
  scene->mRenderData.setGLBufferFlag();
  tessaryn_indoor::vector<int> requests;
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene->mTranslator.prepareDraw();
    scene->mRenderData.resetCollisionGrid();
    // The vector is reused across frames, so it is emptied here to keep one frame's requests out
    // of the next.
    requests.clear();
    scene->draw(program.get(), requests);
    glFinish();
  }
  // Scene and program are released while gl, declared first and so destroyed last, still exists.
  scene.reset();
  program.reset();
}
BENCHMARK(BM_DrawFrame)->ArgName("large")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
