// Time of REUtils::MinAreaRec (convex hull and rotating calipers) against the
// direct form (every point projected on every edge, the way the fit was done
// before) on outlines of 16 to 32,000 points: a shop, a floor and the long
// rings a small hostile blob can carry. Both sides run in one process; each
// case checks that both found the same area, and a closing table gives
// calipers / direct per case (below 1 means the calipers are faster).
//
//   build/bench/outline/bench_outline [--benchmark_min_time=0.1]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "REUtils.h"
#include "RatioReporter.h"

using IndoorMap::IMVector3X;
using IndoorMap::REUtils;

namespace {

typedef std::vector<IMVector3X<double>> Pts;

// The direct form: the box of all points in each edge's frame.
double directMinArea(const Pts& pts) {
  int n = static_cast<int>(pts.size());
  double best = 3.4028235e38;
  for (int i = 0; i < n; ++i) {
    const IMVector3X<double>& o = pts[i == 0 ? n - 1 : i - 1];
    double ex = pts[i].x - o.x, ey = pts[i].y - o.y, len = std::hypot(ex, ey);
    if (!(len > 0)) continue;
    double ux = ex / len, uy = ey / len;
    double minA = 0, maxA = 0, minB = 0, maxB = 0;
    for (const IMVector3X<double>& q : pts) {
      double a = (q.x - o.x) * ux + (q.y - o.y) * uy, b = (q.y - o.y) * ux - (q.x - o.x) * uy;
      minA = std::min(minA, a), maxA = std::max(maxA, a);
      minB = std::min(minB, b), maxB = std::max(maxB, b);
    }
    best = std::min(best, (maxA - minA) * (maxB - minB));
  }
  return best;
}

// A wavy closed ring of n points, like a floor outline traced finely.
Pts ring(int n) {
  std::mt19937 random(static_cast<uint32_t>(n));
  std::uniform_real_distribution<double> wobble(0.9, 1.1);
  Pts p;
  for (int i = 0; i < n; ++i) {
    double t = 2 * M_PI * i / n, r = 40 * wobble(random);
    p.push_back(IMVector3X<double>(1.7 * r * std::cos(t), r * std::sin(t), 0));
  }
  return p;
}

const int kSizes[] = {16, 256, 2000, 32000};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> cases;
  int mismatches = 0;
  for (int n : kSizes) {
    std::string name = std::to_string(n);
    cases.push_back(name);
    // Both sides must agree before their times mean anything.
    Pts pts = ring(n);
    IMVector3X<double> rect[4];
    double ours = REUtils::MinAreaRec(pts.data(), n, rect), direct = directMinArea(pts);
    if (std::fabs(ours - direct) > 1e-5 * direct) {
      std::printf("case %s: calipers %.6f, direct %.6f\n", name.c_str(), ours, direct);
      ++mismatches;
    }
    benchmark::RegisterBenchmark(("calipers/" + name).c_str(), [pts](benchmark::State& state) {
      IMVector3X<double> out[4];
      for (auto _ : state)
        benchmark::DoNotOptimize(
            REUtils::MinAreaRec(pts.data(), static_cast<int>(pts.size()), out));
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("direct/" + name).c_str(), [pts](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(directMinArea(pts));
    })->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  imbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios(cases, "calipers", "direct", "us");
  benchmark::Shutdown();
  return mismatches == 0 ? 0 : 1;
}
