// Time of REUtils::MinAreaRec (convex hull and rotating calipers) against the
// direct form (every point projected on every edge, the way the fit was done
// before) on outlines of 16 to 32,000 points: a shop, a floor and the long
// rings a small hostile blob can carry. Both sides alternate in rounds in one
// process (bench/support/AlternatingRounds.h); each case checks that both
// found the same area, and the table gives calipers / direct per case
// (below 1 means the calipers are faster).
//
//   build/bench/outline/bench_outline [--benchmark_min_time=0.1]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "AlternatingRounds.h"
#include "REUtils.h"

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

// A wavy closed ring of n points, like a floor outline traced finely; each
// variant wobbles differently.
Pts ring(int n, int variant = 0) {
  std::mt19937 random(static_cast<uint32_t>(n + 100003 * variant));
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
  imbench::AlternatingRounds rounds(argc, argv);
  if (rounds.badOption()) return 2;
  // A 16-point case fits 64 different outlines a call: one outline fitted
  // over and over lets the branch predictor learn its every branch, and a
  // state of the machine moved that single fit between 0.66 and 0.84 of
  // the direct form from run to run.
  struct Case {
    std::vector<Pts> outlines;
    double ours = 0, direct = 0;
  };
  std::deque<Case> cases;
  for (int n : kSizes) {
    cases.push_back({});
    Case* c = &cases.back();
    int variants = n <= 16 ? 64 : 1;
    for (int k = 0; k < variants; ++k) c->outlines.push_back(ring(n, k));
    imbench::Row row;
    row.name = "outline:" + std::to_string(n);
    row.baseline = "direct";
    row.clock = imbench::Clock::kThreadCpu;
    // Each side sums the areas it found.
    row.ours = [c](std::string*) {
      IMVector3X<double> rect[4];
      c->ours = 0;
      for (const Pts& p : c->outlines)
        c->ours += REUtils::MinAreaRec(p.data(), static_cast<int>(p.size()), rect);
      return true;
    };
    row.base = [c](std::string*) {
      c->direct = 0;
      for (const Pts& p : c->outlines) c->direct += directMinArea(p);
      return true;
    };
    // Both sides must have found the same rectangles' areas.
    row.check = [c]() -> std::string {
      if (std::fabs(c->ours - c->direct) <= 1e-5 * c->direct) return "";
      char b[120];
      std::snprintf(b, sizeof b, "calipers %.6f, direct %.6f", c->ours, c->direct);
      return b;
    };
    row.counters["points"] = static_cast<double>(n);
    row.counters["outlines"] = variants;
    // The direct form takes seconds a call there.
    if (n >= 32000) row.rounds = 9;
    rounds.add(row);
  }
  // A floor's worth of shop outlines of 4 to 40 points, fitted one after
  // the other: the case that matters at load.
  struct Shops {
    std::vector<Pts> outlines;
    std::vector<double> ours, direct;
  };
  Shops shopSet;
  Shops* shops = &shopSet;
  for (int i = 0; i < 400; ++i) shops->outlines.push_back(ring(4 + i % 37));
  imbench::Row row;
  row.name = "outline:shops";
  row.baseline = "direct";
  row.clock = imbench::Clock::kThreadCpu;
  row.ours = [shops](std::string*) {
    shops->ours.clear();
    IMVector3X<double> rect[4];
    for (const Pts& p : shops->outlines)
      shops->ours.push_back(REUtils::MinAreaRec(p.data(), static_cast<int>(p.size()), rect));
    return true;
  };
  row.base = [shops](std::string*) {
    shops->direct.clear();
    for (const Pts& p : shops->outlines) shops->direct.push_back(directMinArea(p));
    return true;
  };
  row.check = [shops]() -> std::string {
    for (size_t i = 0; i < shops->outlines.size(); ++i) {
      if (std::fabs(shops->ours[i] - shops->direct[i]) > 1e-5 * shops->direct[i]) {
        return "outline " + std::to_string(i) + " has another area";
      }
    }
    return "";
  };
  row.counters["points"] = 400 * 22;
  rounds.add(row);
  return rounds.run();
}
