// Route planning on the 20,000-shop synthetic building against the plain
// answer: Dijkstra over a uniform grid of half-metre cells of the same
// walkable space, floors joined at the same lifts, escalators and stairs with
// the same ride times. Both sides alternate in rounds in one process
// (bench/support/AlternatingRounds.h); after the rounds each query row checks
// that both found a route of consistent length.
//
//   bench_wayfinding [--rounds=N] [--benchmark_out=FILE]
#include <imbwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "AlternatingRounds.h"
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

// The grid's eight directions overshoot by up to 8 %: ours no slower than the
// grid's route, and the grid's within that overshoot and its cells' snapping
// of ours.
std::string compareRoutes(const IMRouteResult& ours, double grid) {
  if (ours.status != IMWayfinder::kOk) return "ours found no route: " + ours.message;
  if (!(grid > 0)) return "the grid found no route";
  if (ours.seconds <= grid + 2.0 && grid <= ours.seconds * 1.09 + 5.0) return "";
  char b[120];
  std::snprintf(b, sizeof b, "ours %.1f s, grid %.1f s", ours.seconds, grid);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  imbench::AlternatingRounds rounds(argc, argv);
  if (rounds.badOption()) return 2;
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

  // The build row makes a new graph and grid per call; the query rows ask
  // the ones built here. A build takes seconds a side, so that row takes
  // fewer rounds. The queries take the full count: a grid query of a third
  // of a second gives a round one or two calls, and with 9 rounds two runs'
  // medians differed by 12 %.
  IMWayfinder planner;
  GridPlanner grid;
  if (planner.build(building, &error) != 0) {
    std::fprintf(stderr, "bench_wayfinding: %s\n", error.c_str());
    return 1;
  }
  grid.build(building);
  std::printf("graph: %zu corners, %zu links; grid: %zu cells of %.1f m\n", planner.nodeCount(),
              planner.linkCount(), grid.cells(), kCell);

  size_t builtNodes = 0, builtCells = 0;
  imbench::Row build;
  build.name = "build-20000-shops";
  build.baseline = "grid";
  build.rounds = 7;
  build.ours = [&](std::string* e) {
    IMWayfinder ours;
    if (ours.build(building, e) != 0) return false;
    builtNodes = ours.nodeCount();
    return true;
  };
  build.base = [&](std::string*) {
    GridPlanner g;
    g.build(building);
    builtCells = g.cells();
    return true;
  };
  build.check = [&]() -> std::string {
    if (builtNodes != planner.nodeCount()) return "ours built another graph";
    if (builtCells != grid.cells()) return "the grid came out different";
    return "";
  };
  rounds.add(build);

  struct Query {
    IMRouteOptions options;
    IMRouteResult ours;
    double grid = -1;
  };
  std::deque<Query> queries;
  for (bool stepFree : {false, true}) {
    queries.push_back({});
    Query* q = &queries.back();
    q->options.stepFree = stepFree;
    imbench::Row row;
    row.name = stepFree ? "query-1F-to-10F-step-free" : "query-1F-to-10F";
    row.baseline = "grid";
    row.ours = [&, q](std::string*) {
      q->ours = planner.plan(fromId, toId, q->options);
      return true;
    };
    row.base = [&, q](std::string*) {
      q->grid = grid.plan(fromFloor, fromAt, toFloor, toAt, q->options.stepFree);
      return true;
    };
    row.check = [q]() { return compareRoutes(q->ours, q->grid); };
    rounds.add(row);
  }
  int rc = rounds.run();
  for (const Query& q : queries) {
    std::printf("%s: ours %.1f s (%.1f m, %zu floors), grid %.1f s\n",
                q.options.stepFree ? "step-free" : "any way", q.ours.seconds, q.ours.length,
                q.ours.legs.size(), q.grid);
  }
  indoor_parser::release_building_data(building);
  return rc;
}
