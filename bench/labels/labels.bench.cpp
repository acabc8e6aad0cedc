// Label placement per frame on the CPU: every label of a floor tested
// against the collision grid in priority order and the quads of the placed
// ones built, on a 1920 x 1080 screen. Labels are spread over the screen and
// over priorities 1 to 99 (fixed seed); each has a text 60 to 180 pixels
// wide and every other one an icon, all texts already delivered. Two frame
// kinds: a still frame (every label tested) and a moving one (the shown set
// only follows its positions). The closing table prints the cost per label
// and the growth from one size to the next, which must stay near the size
// ratio (linear), not its square.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "RERenderData.h"
#include "RERenderScene.h"

using IndoorMap::IMTextureImage;
using IndoorMap::RERenderData;

namespace {

const int kScreenWidth = 1920;
const int kScreenHeight = 1080;
const int kSizes[] = {100, 1000, 5000};

struct LabelFloor {
  RERenderData data;
  IMTextureImage atlas;
  std::vector<float> textPositions, textSizes, iconPositions, iconSizes;
  std::vector<_GLKVector3f> screen;

  explicit LabelFloor(int n) {
    std::mt19937 random(20261221u + static_cast<unsigned>(n));
    std::uniform_real_distribution<float> x(-kScreenWidth / 2.0f, kScreenWidth / 2.0f);
    std::uniform_real_distribution<float> y(-kScreenHeight / 2.0f, kScreenHeight / 2.0f);
    std::uniform_real_distribution<float> width(60.0f, 180.0f);
    std::uniform_int_distribution<int> priority(1, 99);
    data.setScreenWidthHeight(kScreenWidth, kScreenHeight);
    tessaryn_indoor::vector<tessaryn_indoor::vector<int> > buckets;
    buckets.resize(IndoorMap::RERenderScene::kLabelBuckets);
    for (int i = 0; i < n; ++i) {
      buckets[100 - priority(random)].push_back(i);
      data.mLabelTextIndex.push_back(i);
      data.mLabelIconIndex.push_back(i % 2 == 0 ? 0 : -1);
      if (i % 2 == 0) data.mTextPlacement[i] = i % 4;
      textPositions.insert(textPositions.end(), {0.0f, 0.0f});
      textSizes.insert(textSizes.end(), {width(random), 30.0f});
      data.mTextSizes.push_back(24.0f);
      _GLKVector3f p;
      p.x = x(random);
      p.y = y(random);
      p.z = 0.95f;
      screen.push_back(p);
    }
    data.mLabelBuckets = buckets;
    data.setTexIconNum(n);
    IMTextureImage text;
    text.isReady = true;
    text.imageWidth = 2048;
    text.imageHeight = 2048;
    text.lineHeight = 30;
    text.imageCount = n;
    text.imagePositions = textPositions.data();
    text.imageSizes = textSizes.data();
    data.setTextImage(text);
    iconPositions = {0.0f, 0.0f};
    iconSizes = {32.0f, 32.0f};
    atlas.isReady = true;
    atlas.imageWidth = 1024;
    atlas.imageHeight = 32;
    atlas.imageCount = 1;
    atlas.imagePositions = iconPositions.data();
    atlas.imageSizes = iconSizes.data();
    data.setIconImage(atlas);
    for (int i = 0; i < n; ++i) data.mLabelReady[i] = 1;
  }

  int frame(bool moving) {
    data.resetCollisionGrid();
    return data.refreshScreenCoords(screen.data(), moving, false);
  }
};

std::map<std::string, double> gPerLabel;

void placement(benchmark::State& state, bool moving) {
  int n = static_cast<int>(state.range(0));
  LabelFloor floor(n);
  floor.frame(false);  // the first still frame decides the shown set
  int placed = 0;
  for (auto _ : state) {
    placed = floor.frame(moving);
    benchmark::DoNotOptimize(placed);
  }
  state.counters["labels"] = n;
  state.counters["shown"] = floor.data.mIconQuadCount + floor.data.mTextQuadCount;
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_StillFrame(benchmark::State& state) { placement(state, false); }
void BM_MovingFrame(benchmark::State& state) { placement(state, true); }

class GrowthReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration) mTimes[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
  }

  void printGrowth(const char* kind) const {
    std::printf(
        "\n%s: labels, microseconds per frame, ns per label, growth against the last size\n", kind);
    double last = 0;
    int lastN = 0;
    for (int n : kSizes) {
      auto it = mTimes.find(std::string(kind) + "/" + std::to_string(n));
      if (it == mTimes.end()) continue;
      // Times are in the benchmarks' unit, microseconds.
      double us = it->second;
      if (lastN == 0) {
        std::printf("  %5d %10.1f %8.1f\n", n, us, 1000.0 * us / n);
      } else {
        std::printf("  %5d %10.1f %8.1f   x%.2f for x%.0f labels\n", n, us, 1000.0 * us / n,
                    it->second / last, double(n) / lastN);
      }
      last = it->second;
      lastN = n;
    }
  }

 private:
  std::map<std::string, double> mTimes;
};

}  // namespace

BENCHMARK(BM_StillFrame)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MovingFrame)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  GrowthReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printGrowth("BM_StillFrame");
  reporter.printGrowth("BM_MovingFrame");
  benchmark::Shutdown();
  return 0;
}
