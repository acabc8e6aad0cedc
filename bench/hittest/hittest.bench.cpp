// A tap on the map: the data manager's hit test through the quadtree,
// against the plain answer of testing every feature of the floor tree in
// order. Both answer the same taps: random points over the building, most
// of them on shops.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "IMDataManager.h"
#include "IMFeature.h"
#include "RatioReporter.h"

using IMData::IMDataManager;
using IndoorMap::IMFeature;
using IndoorMap::IMVector2X;
using IndoorMap::IMVector3X;
using IndoorMap::IMVector4X;

namespace {

struct Fixture {
  std::string name;
  IMDataManager manager;
  IMFeature* root = nullptr;  // owned by the manager (sample) or by the fixture
  std::unique_ptr<IMFeature> ownedRoot;
  std::vector<IMVector2X<double> > taps;
};

// The scan a hit test does without an index: every feature, deepest-last
// ordering ignored, the first feature whose outline holds the point.
IMFeature* scan(IMFeature* f, IMVector2X<double> p) {
  if (f->mType != IndoorMap::kFeatureBuilding && f->mType != IndoorMap::kFeatureRegion) {
    if (f->mGeometry.mPointsCount > 1 ? f->mGeometry.contains(p)
                                      : f->mEnvelope.left < p.x && p.x < f->mEnvelope.right &&
                                            f->mEnvelope.bottom < p.y && p.y < f->mEnvelope.top) {
      return f;
    }
  }
  for (int i = 0; i < f->mFeaturesCount; ++i) {
    if (IMFeature* hit = scan(&f->mFeatures[i], p)) return hit;
  }
  return nullptr;
}

void setBox(IMFeature& f, int type, double left, double bottom, double right, double top) {
  f.mType = type;
  f.mGeometry.setPointsCount(5);
  f.mGeometry.mPoints[0] = IMVector3X<double>(left, bottom, 0);
  f.mGeometry.mPoints[1] = IMVector3X<double>(left, top, 0);
  f.mGeometry.mPoints[2] = IMVector3X<double>(right, top, 0);
  f.mGeometry.mPoints[3] = IMVector3X<double>(right, bottom, 0);
  f.mGeometry.mPoints[4] = IMVector3X<double>(left, bottom, 0);
  f.mEnvelope = IMVector4X<double>(left, top, right, bottom);
}

void addTaps(Fixture* f) {
  std::mt19937 random(7);
  const IMVector4X<double>& e = f->root->mEnvelope;
  std::uniform_real_distribution<double> x(e.left, e.right), y(e.bottom, e.top);
  for (int i = 0; i < 1024; ++i) f->taps.push_back(IMVector2X<double>(x(random), y(random)));
  f->manager.createFeaturesIndex(f->root);
}

Fixture* sampleFloor(int floor) {
  std::ifstream in(std::string(IM_DATA_BUILD_DIR) + "/sample.imb", std::ios::binary);
  std::vector<unsigned char> blob((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  Fixture* f = new Fixture;
  f->name = "sample-" + std::to_string(floor);
  if (blob.empty() || f->manager.parseResponseData(blob.data(), int(blob.size()), true) != 0) {
    delete f;
    return nullptr;
  }
  f->root = f->manager.loadFloor(floor);
  addTaps(f);
  return f;
}

// 50 x 50 shops of 8 m with 2 m corridors, one facility point in each.
Fixture* generatedFloor() {
  Fixture* f = new Fixture;
  f->name = "grid-2500";
  f->ownedRoot.reset(new IMFeature);
  f->root = f->ownedRoot.get();
  setBox(*f->root, IndoorMap::kFeatureBuilding, 0, 0, 500, 500);
  f->root->setFeaturesCount(1);
  IMFeature& region = f->root->mFeatures[0];
  setBox(region, IndoorMap::kFeatureRegion, 0.5, 0.5, 499.5, 499.5);
  const int side = 50;
  region.setFeaturesCount(side * side * 2);
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) {
      int i = r * side + c;
      double x = 1 + c * 10, y = 1 + r * 10;
      setBox(region.mFeatures[i], IndoorMap::kFeatureShop, x, y, x + 8, y + 8);
      IMFeature& point = region.mFeatures[side * side + i];
      point.mType = IndoorMap::kFeaturePub;
      point.mGeometry.setPointsCount(1);
      point.mGeometry.mPoints[0] = IMVector3X<double>(x + 9, y + 9, 0);
      point.mEnvelope = IMVector4X<double>(x + 8.5, y + 9.5, x + 9.5, y + 8.5);
    }
  }
  addTaps(f);
  return f;
}

void quadtree(benchmark::State& state, Fixture* f) {
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    IMFeature* hit = f->manager.hitTest(f->taps[i++ & 1023]);
    hits += hit != nullptr;
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit share"] = double(hits) / double(state.iterations());
}

void linear(benchmark::State& state, Fixture* f) {
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    IMFeature* hit = scan(f->root, f->taps[i++ & 1023]);
    hits += hit != nullptr;
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit share"] = double(hits) / double(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Fixture*> fixtures;
  for (int floor : {-1, 1, 2, 3}) {
    if (Fixture* f = sampleFloor(floor)) fixtures.push_back(f);
  }
  fixtures.push_back(generatedFloor());
  std::vector<std::string> cases;
  for (Fixture* f : fixtures) {
    cases.push_back(f->name);
    benchmark::RegisterBenchmark(("quadtree/" + f->name).c_str(), quadtree, f)
        ->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark(("scan/" + f->name).c_str(), linear, f)
        ->Unit(benchmark::kNanosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  imbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios(cases, "quadtree", "scan", "ns");
  benchmark::Shutdown();
  for (Fixture* f : fixtures) delete f;
  return 0;
}
