// Route planning on the 20,000-shop synthetic building against the plain
// answer: Dijkstra over a uniform grid of half-metre cells of the same
// walkable space, floors joined at the same lifts, escalators and stairs with
// the same ride times. Each round times ours and the grid one after the
// other (the order alternating between rounds), checks that both found a
// route of consistent length, and the table gives the median times and the
// median of the rounds' ratios.
//
//   bench_wayfinding [--rounds N] [--benchmark_out=FILE]
//
// The --benchmark_out file has Google Benchmark's JSON layout, so that
// scripts/bench folds these rows into its table; other --benchmark_ options
// are accepted and ignored.
#include <imbwriter.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "IMWayfinder.h"
#include "SyntheticBuilding.h"
#include "indoorparser.h"

using IMData::IMRouteOptions;
using IMData::IMRouteResult;
using IMData::IMWayfinder;
using IMData::IMWayPoint;

namespace {

const double kCell = 0.5;  // metres

// The baseline: every floor rasterised into cells whose centres are walkable
// (the same walkable space the planner uses), eight neighbours per cell.
class GridPlanner {
 public:
  void build(const indoor_parser::Building* b) {
    std::string error;
    mFloors.read(b, &error);
    mOffsets.clear();
    mGrids.clear();
    size_t total = 0;
    for (int f = 0; f < mFloors.floorCount(); ++f) {
      const IMData::IMWalkableFloor& walk = mFloors.walkable(f);
      Grid g;
      double right, top;
      walk.bounds(g.left, g.bottom, right, top);
      g.cols = static_cast<int>(std::ceil((right - g.left) / kCell));
      g.rows = static_cast<int>(std::ceil((top - g.bottom) / kCell));
      g.free.assign(static_cast<size_t>(g.cols) * g.rows, 0);
      for (int y = 0; y < g.rows; ++y) {
        for (int x = 0; x < g.cols; ++x) {
          g.free[static_cast<size_t>(y) * g.cols + x] =
              walk.isFree(IMWayPoint{g.left + (x + 0.5) * kCell, g.bottom + (y + 0.5) * kCell});
        }
      }
      mOffsets.push_back(total);
      total += g.free.size();
      mGrids.push_back(std::move(g));
    }
    mCells = total;
    linkConnectors();
  }

  // Seconds of the fastest way between the cells nearest two places; -1
  // when none.
  double plan(int fromFloor, IMWayPoint from, int toFloor, IMWayPoint to, bool stepFree) const {
    const long start = cellNear(fromFloor, from), goal = cellNear(toFloor, to);
    if (start < 0 || goal < 0) return -1;
    std::vector<float> dist(mCells, INFINITY);
    typedef std::pair<float, long> Entry;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry> > open;
    dist[start] = 0;
    open.push(Entry(0, start));
    const float straight = static_cast<float>(kCell / IMWayfinder::kWalkSpeed);
    const float diagonal = straight * static_cast<float>(std::sqrt(2.0));
    while (!open.empty()) {
      const Entry e = open.top();
      open.pop();
      if (e.first > dist[e.second]) continue;
      if (e.second == goal) return e.first;
      int f = floorOf(e.second);
      const Grid& g = mGrids[f];
      const long local = e.second - static_cast<long>(mOffsets[f]);
      const int x = static_cast<int>(local % g.cols), y = static_cast<int>(local / g.cols);
      auto relax = [&](long to, float cost) {
        if (cost < dist[to]) {
          dist[to] = cost;
          open.push(Entry(cost, to));
        }
      };
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if (dx == 0 && dy == 0) continue;
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= g.cols || ny >= g.rows || !g.at(nx, ny)) continue;
          if (dx != 0 && dy != 0 && (!g.at(nx, y) || !g.at(x, ny))) continue;
          relax(static_cast<long>(mOffsets[f]) + static_cast<long>(ny) * g.cols + nx,
                e.first + (dx != 0 && dy != 0 ? diagonal : straight));
        }
      }
      auto range = mLinks.equal_range(e.second);
      for (auto it = range.first; it != range.second; ++it) {
        if (stepFree && it->second.category != IMWayfinder::kLift) continue;
        relax(it->second.to, e.first + it->second.seconds);
      }
    }
    return -1;
  }

  const IMWayfinder& floors() const { return mFloors; }
  size_t cells() const { return mCells; }

 private:
  struct Grid {
    double left = 0, bottom = 0;
    int cols = 0, rows = 0;
    std::vector<unsigned char> free;
    bool at(int x, int y) const { return free[static_cast<size_t>(y) * cols + x] != 0; }
  };
  struct Link {
    long to;
    float seconds;
    int category;
  };

  int floorOf(long cell) const {
    int f = static_cast<int>(
                std::upper_bound(mOffsets.begin(), mOffsets.end(), static_cast<size_t>(cell)) -
                mOffsets.begin()) -
            1;
    return f;
  }

  // The walkable cell nearest p, searched in growing squares.
  long cellNear(int floor, IMWayPoint p) const {
    const Grid& g = mGrids[floor];
    const int cx = static_cast<int>((p.x - g.left) / kCell),
              cy = static_cast<int>((p.y - g.bottom) / kCell);
    for (int r = 0; r < 20; ++r) {
      for (int y = cy - r; y <= cy + r; ++y) {
        for (int x = cx - r; x <= cx + r; ++x) {
          if (x < 0 || y < 0 || x >= g.cols || y >= g.rows) continue;
          if (std::max(std::abs(x - cx), std::abs(y - cy)) != r || !g.at(x, y)) continue;
          return static_cast<long>(mOffsets[floor]) + static_cast<long>(y) * g.cols + x;
        }
      }
    }
    return -1;
  }

  // The planner's rule: same category within a few metres; lifts join any
  // two floors, escalators and stairs neighbouring floors only.
  void linkConnectors() {
    mLinks.clear();
    const std::vector<IMWayfinder::Facility>& all = mFloors.facilities();
    for (size_t i = 0; i < all.size(); ++i) {
      const IMWayfinder::Facility& a = all[i];
      if (a.category != IMWayfinder::kLift && a.category != IMWayfinder::kEscalator &&
          a.category != IMWayfinder::kStairs) {
        continue;
      }
      for (size_t j = i + 1; j < all.size(); ++j) {
        const IMWayfinder::Facility& b = all[j];
        if (b.category != a.category || b.floor == a.floor) continue;
        if (a.category != IMWayfinder::kLift && std::abs(a.floor - b.floor) != 1) continue;
        if (std::hypot(a.at.x - b.at.x, a.at.y - b.at.y) > IMWayfinder::kConnectorMatch) continue;
        const int floors = std::abs(mFloors.floorNumber(a.floor) - mFloors.floorNumber(b.floor));
        const double s = a.category == IMWayfinder::kLift
                             ? IMWayfinder::kLiftWait + IMWayfinder::kLiftPerFloor * floors
                         : a.category == IMWayfinder::kEscalator
                             ? IMWayfinder::kEscalatorPerFloor * floors
                             : IMWayfinder::kStairsPerFloor * floors;
        const long u = cellNear(a.floor, a.at), v = cellNear(b.floor, b.at);
        if (u < 0 || v < 0) continue;
        mLinks.emplace(u, Link{v, static_cast<float>(s), a.category});
        mLinks.emplace(v, Link{u, static_cast<float>(s), a.category});
      }
    }
  }

  IMWayfinder mFloors;  // read only: the floors' walkable space and facilities
  std::vector<Grid> mGrids;
  std::vector<size_t> mOffsets;
  size_t mCells = 0;
  std::unordered_multimap<long, Link> mLinks;
};

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Row {
  std::string name;
  std::vector<double> ours, grid, ratio;
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg.rfind("--benchmark_out=", 0) == 0) {
      out = arg.substr(std::strlen("--benchmark_out="));
    } else if (arg.rfind("--benchmark_", 0) != 0) {
      std::fprintf(stderr, "usage: bench_wayfinding [--rounds N] [--benchmark_out=FILE]\n");
      return 2;
    }
  }

  imbgen::SyntheticOptions options;  // 10 floors of 2,000 shops
  imbwriter::Bytes payload;
  std::string error;
  if (!imbwriter::encodePayload(imbgen::generateBuilding(options), imbwriter::defaultScrambleKey(),
                                &payload, &error)) {
    std::fprintf(stderr, "bench_wayfinding: %s\n", error.c_str());
    return 1;
  }
  indoor_parser::Building* building = indoor_parser::parse_data(payload.data(), payload.size());
  if (building == nullptr) return 1;

  // The query: the toilet at the west end of floor 1's first corridor to the
  // service desk of floor 10.
  IMWayfinder probe;
  probe.read(building, &error);
  const IMWayfinder::Facility* from = nullptr;
  const IMWayfinder::Facility* to = nullptr;
  for (const IMWayfinder::Facility& f : probe.facilities()) {
    if (!from && probe.floorNumber(f.floor) == 1 && f.category == 601) from = &f;
    if (probe.floorNumber(f.floor) == options.floors && f.category == 604) to = &f;
  }
  if (!from || !to) return 1;
  const std::string fromId = from->id, toId = to->id;
  const int fromFloor = from->floor, toFloor = to->floor;
  const IMWayPoint fromAt = from->at, toAt = to->at;

  Row build{"build-20000-shops", {}, {}, {}};
  Row query{"query-1F-to-10F", {}, {}, {}};
  Row stepFree{"query-1F-to-10F-step-free", {}, {}, {}};
  bool consistent = true;
  for (int round = 0; round < rounds; ++round) {
    IMWayfinder ours;
    GridPlanner grid;
    double tOurs = 0, tGrid = 0;
    for (int side = 0; side < 2; ++side) {
      const bool oursNow = (side == 0) == (round % 2 == 0);
      const auto t0 = std::chrono::steady_clock::now();
      if (oursNow) {
        ours.build(building, &error);
        tOurs = seconds(t0, std::chrono::steady_clock::now());
      } else {
        grid.build(building);
        tGrid = seconds(t0, std::chrono::steady_clock::now());
      }
    }
    build.ours.push_back(tOurs);
    build.grid.push_back(tGrid);
    build.ratio.push_back(tOurs / tGrid);
    for (Row* row : {&query, &stepFree}) {
      IMRouteOptions o;
      o.stepFree = row == &stepFree;
      IMRouteResult r;
      double g = -1;
      for (int side = 0; side < 2; ++side) {
        const bool oursNow = (side == 0) == (round % 2 == 0);
        const auto t0 = std::chrono::steady_clock::now();
        if (oursNow) {
          r = ours.plan(fromId, toId, o);
          tOurs = seconds(t0, std::chrono::steady_clock::now());
        } else {
          g = grid.plan(fromFloor, fromAt, toFloor, toAt, o.stepFree);
          tGrid = seconds(t0, std::chrono::steady_clock::now());
        }
      }
      row->ours.push_back(tOurs);
      row->grid.push_back(tGrid);
      row->ratio.push_back(tOurs / tGrid);
      // Same answer: both found a route, ours no slower than the grid's
      // (whose eight directions overshoot by up to 8 %), and the grid's
      // within that overshoot and its cells' snapping of ours.
      const bool same = r.status == IMWayfinder::kOk && g > 0 && r.seconds <= g + 2.0 &&
                        g <= r.seconds * 1.09 + 5.0;
      if (round == 0) {
        std::printf("%-28s ours %.1f s (%.1f m, %zu floors), grid %.1f s%s\n", row->name.c_str(),
                    r.seconds, r.length, r.legs.size(), g, same ? "" : "  MISMATCH");
      }
      consistent = consistent && same;
    }
    if (round == 0) {
      std::printf("graph: %zu corners, %zu links; grid: %zu cells of %.1f m\n", ours.nodeCount(),
                  ours.linkCount(), grid.cells(), kCell);
    }
  }
  indoor_parser::release_building_data(building);

  std::printf("\n%-28s %12s %12s %10s   (%d rounds, medians)\n", "case", "ours (ms)", "grid (ms)",
              "ratio", rounds);
  const Row* rows[] = {&build, &query, &stepFree};
  for (const Row* row : rows) {
    std::printf("%-28s %12.2f %12.2f %10.4f\n", row->name.c_str(), median(row->ours) * 1e3,
                median(row->grid) * 1e3, median(row->ratio));
  }
  if (!out.empty()) {
    FILE* f = std::fopen(out.c_str(), "w");
    if (f == nullptr) return 1;
    std::fprintf(f, "{\"benchmarks\": [\n");
    bool first = true;
    for (const Row* row : rows) {
      for (int side = 0; side < 2; ++side) {
        std::fprintf(f,
                     "%s  {\"name\": \"%s/%s\", \"run_type\": \"iteration\", \"iterations\": %d, "
                     "\"real_time\": %.6f, \"time_unit\": \"ms\", \"median_ratio\": %.6f}",
                     first ? "" : ",\n", side == 0 ? "ours" : "grid", row->name.c_str(), rounds,
                     median(side == 0 ? row->ours : row->grid) * 1e3, median(row->ratio));
        first = false;
      }
    }
    std::fprintf(f, "\n]}\n");
    std::fclose(f);
  }
  if (!consistent) {
    std::fprintf(stderr, "bench_wayfinding: ours and the grid disagree (MISMATCH above)\n");
    return 1;
  }
  return 0;
}
