// Camera costs per call. Labels, popups and extension texts convert many
// points per frame with convertTextPosToScreen (two matrix-vector products);
// taps and centring use convertScreenToRender, which inverts a matrix twice.
#include <benchmark/benchmark.h>

#include <vector>

#include "IMFeature.h"
#include "RERenderTranslator.h"

namespace {

using IndoorMap::IMFeature;
using IndoorMap::IMVector3X;
using IndoorMap::RERenderTranslator;

// A 200 m x 80 m building of two regions on a 1080 x 1920 surface, turned,
// tilted and zoomed as during normal use.
struct Scene {
  IMFeature building;
  RERenderTranslator camera;
  std::vector<IMVector3X<double>> points;

  Scene() {
    building.mType = IndoorMap::kFeatureBuilding;
    building.mEnvelope = IndoorMap::IMVector4X<double>(-100, 40, 100, -40);
    building.setFeaturesCount(2);
    building.mFeatures[0].mEnvelope = IndoorMap::IMVector4X<double>(-100, 40, 0, -40);
    building.mFeatures[1].mEnvelope = IndoorMap::IMVector4X<double>(0, 40, 100, -40);
    camera.setWidthHeight(1080, 1920);
    camera.clear();
    camera.translateFeature(&building);
    camera.setScale(2.5f);
    camera.setRotation(0.6f);
    camera.setIncline(-0.7f);
    camera.finishAnimation();
    for (int i = 0; i < 256; ++i) {
      points.emplace_back((i * 37) % 200 - 100.0, (i * 11) % 80 - 40.0, (i % 4) * 3.0);
    }
  }
};

void BM_TextPosToScreen(benchmark::State& state) {
  Scene scene;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.camera.convertTextPosToScreen(scene.points[i++ & 255]));
  }
}
BENCHMARK(BM_TextPosToScreen);

void BM_RenderToScreen(benchmark::State& state) {
  Scene scene;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.camera.convertRenderToScreen(scene.points[i++ & 255], false));
  }
}
BENCHMARK(BM_RenderToScreen);

void BM_ScreenToRender(benchmark::State& state) {
  Scene scene;
  size_t i = 0;
  for (auto _ : state) {
    const double x = double(i % 1080);
    const double y = double((i * 7) % 1920);
    ++i;
    benchmark::DoNotOptimize(scene.camera.convertScreenToRender(IMVector3X<double>(x, y, 0)));
  }
}
BENCHMARK(BM_ScreenToRender);

void BM_PrepareDraw(benchmark::State& state) {
  Scene scene;
  int frame = 0;
  for (auto _ : state) {
    // Keep the animation running: move the target every few frames.
    if ((++frame & 15) == 0) scene.camera.updateRotation(540, 960, (frame & 16) ? 0.01f : -0.01f);
    benchmark::DoNotOptimize(scene.camera.prepareDraw());
  }
}
BENCHMARK(BM_PrepareDraw);

void BM_PanWithBoundaryTest(benchmark::State& state) {
  Scene scene;
  int step = 0;
  for (auto _ : state) {
    const float dx = (++step & 1) ? 3.0f : -3.0f;
    benchmark::DoNotOptimize(scene.camera.updateTranslation(dx, 1.0f, 0));
  }
}
BENCHMARK(BM_PanWithBoundaryTest);

}  // namespace

BENCHMARK_MAIN();
