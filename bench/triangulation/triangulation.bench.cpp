// Time of REUtils::triangulation against earcut (mapbox/earcut.hpp, the
// triangulator map renderers use) and against the GLU tessellator, on the
// same clockwise rings, alternating in rounds in one run
// (bench/support/AlternatingRounds.h). Rings: a set of 400 shop-sized rings
// (4 to 40 vertices: rectangles, notched, round and star-shaped outlines);
// smooth rings (slightly wobbling ellipses, as atriums and rounded halls),
// star rings, convex rings and combs (the orthogonal outline of a floor with
// many bays) of 16 to 20,000 vertices; and the floor region, walkway and
// atrium of the synthetic building's first floor at 20,000 shops, as the
// floor build sees them (projected to metres, in float). Both sides write a
// triangle list into storage kept across calls (earcut keeps its object, so
// its node pool and index list too). After the runs a table gives ours /
// baseline per ring set (below 1 means ours is faster), each row checked by
// the area each side covers against the ring's, and the number of triangles
// each wrote (ours drops corners whose twice-area is below 0.01 m2, the
// others keep them). earcut's rows are named triangulate:<rings>, GLU's
// triangulate-glu:<rings>. Without earcut's header (a build not configured
// with IM_EARCUT_INCLUDE_DIR, which scripts/bench sets) only GLU's rows run.
//
//   build/bench/triangulation/bench_triangulation [--benchmark_min_time=0.5]
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#ifdef IM_HAVE_EARCUT
#include <mapbox/earcut.hpp>
#endif

#include "AlternatingRounds.h"
#include "IMDataManager.h"
#include "IMFeature.h"
#include "REUtils.h"
#include "SyntheticBuilding.h"
#include "imbwriter.h"

using IndoorMap::IMFeature;
using IndoorMap::IMVertex;
using IndoorMap::REUtils;

namespace {

struct Ring {
  std::vector<IMVertex> vertices;
  std::vector<GLdouble> coords;  // x, y, z per vertex for GLU
};

Ring makeRing(const std::vector<std::pair<float, float>>& pts) {
  Ring r;
  r.vertices.resize(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    IMVertex& v = r.vertices[i];
    v = IMVertex();
    v.index = static_cast<uint16_t>(i);
    v.position.x = pts[i].first;
    v.position.y = pts[i].second;
    v.position.z = 0;
    r.coords.push_back(pts[i].first);
    r.coords.push_back(pts[i].second);
    r.coords.push_back(0);
  }
  return r;
}

// Clockwise star: decreasing angles, random radii between 0.3 and 1 of radius.
std::vector<std::pair<float, float>> star(std::mt19937& rng, int n, float radius, float cx,
                                          float cy) {
  std::uniform_real_distribution<float> u(0.3f * radius, radius);
  std::vector<std::pair<float, float>> p;
  for (int i = 0; i < n; ++i) {
    double a = -2 * M_PI * i / n;
    float r = u(rng);
    p.push_back(
        {cx + static_cast<float>(r * std::cos(a)), cy + static_cast<float>(r * std::sin(a))});
  }
  return p;
}

// Shop outlines as they come from floor plans: plain and notched rectangles,
// round-ish convex shops and irregular star-shaped ones, 4 to 40 vertices.
std::vector<Ring> shopRings() {
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> pos(-300, 300), size(3, 25);
  std::vector<Ring> rings;
  for (int i = 0; i < 400; ++i) {
    float x = pos(rng), y = pos(rng), w = size(rng), h = size(rng);
    switch (i % 4) {
      case 0:
        rings.push_back(makeRing({{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}}));
        break;
      case 1:
        rings.push_back(makeRing({{x, y},
                                  {x, y + h},
                                  {x + w / 2, y + h},
                                  {x + w / 2, y + h / 2},
                                  {x + w, y + h / 2},
                                  {x + w, y}}));
        break;
      case 2: {
        int n = 12 + static_cast<int>(rng() % 29);
        std::vector<std::pair<float, float>> p;
        for (int k = 0; k < n; ++k) {
          double a = -2 * M_PI * k / n;
          p.push_back(
              {x + static_cast<float>(w * std::cos(a)), y + static_cast<float>(h * std::sin(a))});
        }
        rings.push_back(makeRing(p));
        break;
      }
      default:
        rings.push_back(makeRing(star(rng, 8 + static_cast<int>(rng() % 33), w, x, y)));
        break;
    }
  }
  return rings;
}

// Clockwise ellipse of n vertices whose radius wobbles by up to `wobble` of
// itself: an atrium or a rounded hall (wobble 0 gives a convex ring).
std::vector<std::pair<float, float>> smooth(std::mt19937& rng, int n, float rx, float ry,
                                            float wobble) {
  std::uniform_real_distribution<float> u(1 - wobble, 1);
  std::vector<std::pair<float, float>> p;
  for (int i = 0; i < n; ++i) {
    double a = -2 * M_PI * i / n;
    float k = wobble > 0 ? u(rng) : 1.0f;
    p.push_back(
        {static_cast<float>(k * rx * std::cos(a)), static_cast<float>(k * ry * std::sin(a))});
  }
  return p;
}

// A clockwise comb of n vertices: (n - 2) / 4 teeth of 4 vertices each on a
// back of two, and the rest on the back's bottom edge (collinear points, as
// floor outlines have them): the orthogonal, strongly concave outline of a
// floor with many bays.
std::vector<std::pair<float, float>> comb(int n) {
  int teeth = (n - 2) / 4;
  std::vector<std::pair<float, float>> p;
  p.push_back({0, 0});
  for (int t = 0; t < teeth; ++t) {
    float x = 3.0f * t;
    p.push_back({x, 20});
    p.push_back({x + 2, 20});
    p.push_back({x + 2, 2});
    p.push_back({x + 3, 2});
  }
  float end = 3.0f * teeth;
  p.push_back({end, 0});
  int extra = n - static_cast<int>(p.size());
  for (int k = 1; k <= extra; ++k) p.push_back({end - end * k / (extra + 1), 0});
  return p;
}

// The floor region, walkway and atrium of the first floor of the synthetic
// building of 20,000 shops a floor (with its atrium), as the floor build
// sees them: projected and centred by the data manager, in float.
std::vector<std::pair<std::string, Ring>> buildingRings() {
  imbgen::SyntheticOptions options;
  options.floors = 2;
  options.shopsPerFloor = 20000;
  imbwriter::Bytes response;
  std::string error;
  if (!imbwriter::encodeResponse(imbgen::generateBuilding(options), imbwriter::defaultScrambleKey(),
                                 &response, &error)) {
    std::fprintf(stderr, "cannot encode the synthetic building: %s\n", error.c_str());
    std::exit(1);
  }
  IMData::IMDataManager manager;
  IMFeature* root = nullptr;
  if (manager.parseResponseData(response.data(), static_cast<int>(response.size()), true) != 0 ||
      (root = manager.loadFloor(1)) == nullptr || root->mFeaturesCount < 1) {
    std::fprintf(stderr, "the synthetic building does not load\n");
    std::exit(1);
  }
  auto ringOf = [](const IMFeature& f) {
    std::vector<std::pair<float, float>> p;
    for (int i = 0; i < f.mGeometry.mPointsCount; ++i) {
      p.push_back({static_cast<float>(f.mGeometry.mPoints[i].x),
                   static_cast<float>(f.mGeometry.mPoints[i].y)});
    }
    return makeRing(p);
  };
  std::vector<std::pair<std::string, Ring>> rings;
  const IMFeature& region = root->mFeatures[0];
  rings.push_back({"region", ringOf(region)});
  for (int i = 0; i < region.mFeaturesCount; ++i) {
    const IMFeature& shop = region.mFeatures[i];
    const char* name = shop.mName.c_str() != nullptr ? shop.mName.c_str() : "";
    if (std::string(name) == "Atrium Walk") rings.push_back({"walkway", ringOf(shop)});
    if (std::string(name) == "Atrium") rings.push_back({"atrium", ringOf(shop)});
  }
  if (rings.size() != 3) {
    std::fprintf(stderr, "the synthetic building's first floor lacks its walkway or atrium\n");
    std::exit(1);
  }
  return rings;
}

// ---- GLU side ---------------------------------------------------------------

struct GluOutput {
  std::vector<unsigned short> indices;
};

void GLAPIENTRY onVertex(void* data, void* user) {
  static_cast<GluOutput*>(user)->indices.push_back(
      static_cast<unsigned short>(reinterpret_cast<uintptr_t>(data)));
}
void GLAPIENTRY onBegin(GLenum, void*) {}
void GLAPIENTRY onEnd(void*) {}
// Registering an edge-flag callback makes GLU emit plain triangles only.
void GLAPIENTRY onEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY onCombine(GLdouble[3], void* [4], GLfloat[4], void** out, void*) { *out = nullptr; }

class GluTessellator {
 public:
  GluTessellator() : mTess(gluNewTess()) {
    gluTessCallback(mTess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(onBegin));
    gluTessCallback(mTess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(onVertex));
    gluTessCallback(mTess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(onEnd));
    gluTessCallback(mTess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(onEdgeFlag));
    gluTessCallback(mTess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(onCombine));
    gluTessNormal(mTess, 0, 0, 1);
  }
  ~GluTessellator() { gluDeleteTess(mTess); }

  int run(Ring& ring, GluOutput& out) {
    out.indices.clear();
    gluTessBeginPolygon(mTess, &out);
    gluTessBeginContour(mTess);
    for (size_t i = 0; i < ring.vertices.size(); ++i) {
      gluTessVertex(mTess, &ring.coords[3 * i], reinterpret_cast<void*>(i));
    }
    gluTessEndContour(mTess);
    gluTessEndPolygon(mTess);
    return static_cast<int>(out.indices.size());
  }

 private:
  GLUtesselator* mTess;
};

// ---- earcut side --------------------------------------------------------------

#ifdef IM_HAVE_EARCUT
typedef std::array<float, 2> EarcutPoint;
typedef std::vector<std::vector<EarcutPoint>> EarcutPolygon;

EarcutPolygon earcutPolygon(const Ring& r) {
  EarcutPolygon polygon(1);
  for (const IMVertex& v : r.vertices) polygon[0].push_back({{v.position.x, v.position.y}});
  return polygon;
}
#endif

// ---- Rows -------------------------------------------------------------------

// Twice the signed area of a ring (clockwise rings are negative).
double ringArea2(const Ring& r) {
  double a = 0;
  size_t n = r.vertices.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const IMVertex& p = r.vertices[j];
    const IMVertex& q = r.vertices[i];
    a += static_cast<double>(p.position.x) * q.position.y -
         static_cast<double>(q.position.x) * p.position.y;
  }
  return a;
}

// Twice the area covered by a triangle list over the ring's vertices.
double trianglesArea2(const Ring& r, const unsigned short* idx, size_t count) {
  double a = 0;
  for (size_t k = 0; k + 2 < count; k += 3) {
    const IMVertex& p = r.vertices[idx[k]];
    const IMVertex& q = r.vertices[idx[k + 1]];
    const IMVertex& s = r.vertices[idx[k + 2]];
    a += std::fabs((static_cast<double>(q.position.x) - p.position.x) *
                       (static_cast<double>(s.position.y) - p.position.y) -
                   (static_cast<double>(s.position.x) - p.position.x) *
                       (static_cast<double>(q.position.y) - p.position.y));
  }
  return a;
}

enum class Baseline { kGlu, kEarcut };

// Both sides' triangles of one ring set against one baseline, kept for the
// check.
struct SetRun {
  std::vector<Ring>* rings;
  Baseline baseline;
  std::vector<unsigned short> out;
  std::vector<double> oursArea, baseArea;
  std::vector<long> oursPerRing;
  long oursTriangles = 0, baseTriangles = 0;
  GluTessellator tess;
  GluOutput gluOut;
#ifdef IM_HAVE_EARCUT
  std::vector<EarcutPolygon> polygons;
  mapbox::detail::Earcut<uint16_t> earcut;
#endif

  SetRun(std::vector<Ring>* r, Baseline b) : rings(r), baseline(b) {
    size_t maxN = 0;
    for (const Ring& ring : *rings) maxN = std::max(maxN, ring.vertices.size());
    out.resize(3 * maxN);
#ifdef IM_HAVE_EARCUT
    if (baseline == Baseline::kEarcut) {
      for (const Ring& ring : *rings) polygons.push_back(earcutPolygon(ring));
    }
#endif
  }

  // The timed operations; `keep` also records the triangle count and the
  // covered area of every ring, outside the rounds.
  bool ours(bool keep) {
    if (keep) oursTriangles = 0, oursArea.clear(), oursPerRing.clear();
    for (Ring& r : *rings) {
      int k = REUtils::triangulation(r.vertices.data(), static_cast<int>(r.vertices.size()),
                                     out.data());
      if (!keep) continue;
      oursTriangles += k / 3;
      oursPerRing.push_back(k / 3);
      oursArea.push_back(trianglesArea2(r, out.data(), static_cast<size_t>(k)));
    }
    return true;
  }

  bool base(bool keep) {
    if (keep) baseTriangles = 0, baseArea.clear();
    for (size_t i = 0; i < rings->size(); ++i) {
      Ring& r = (*rings)[i];
      const unsigned short* idx = nullptr;
      size_t k = 0;
      if (baseline == Baseline::kGlu) {
        k = static_cast<size_t>(tess.run(r, gluOut));
        idx = gluOut.indices.data();
      } else {
#ifdef IM_HAVE_EARCUT
        earcut(polygons[i]);
        k = earcut.indices.size();
        idx = earcut.indices.data();
#endif
      }
      if (!keep) continue;
      baseTriangles += static_cast<long>(k / 3);
      baseArea.push_back(trianglesArea2(r, idx, k));
    }
    return true;
  }

  // Each side's triangles cover the ring's area: the baseline's exactly,
  // ours but for the corners it dropped (below 0.01 m2 twice-area each, so
  // it gives or takes at most 0.005 m2 a dropped corner).
  std::string check() {
    ours(true);
    base(true);
    const char* side = baseline == Baseline::kGlu ? "GLU" : "earcut";
    for (size_t i = 0; i < rings->size(); ++i) {
      const Ring& ring = (*rings)[i];
      double want = std::fabs(ringArea2(ring));
      double tolerance = 1e-4 * want + 1e-6;
      long dropped = static_cast<long>(ring.vertices.size()) - 2 - oursPerRing[i];
      if (std::fabs(oursArea[i] - want) > tolerance + 0.01 * static_cast<double>(dropped) ||
          std::fabs(baseArea[i] - want) > tolerance) {
        char b[160];
        std::snprintf(b, sizeof b, "ring %zu: area %.6g, ours %.6g, %s %.6g", i, want / 2,
                      oursArea[i] / 2, side, baseArea[i] / 2);
        return b;
      }
    }
    return "";
  }
};

// Ring sets in the order of the table.
typedef std::deque<std::pair<std::string, std::vector<Ring>>> RingSets;

// The earcut rows' rings; a build without earcut's header has no such rows.
[[maybe_unused]] RingSets earcutSets() {
  RingSets sets;
  sets.push_back({"shops", shopRings()});
  std::mt19937 rng(11);
  for (int n : {16, 100, 500, 1000, 2000, 5000, 20000}) {
    std::string size = std::to_string(n);
    sets.push_back({"smooth:" + size, {makeRing(smooth(rng, n, 180, 90, 0.02f))}});
    sets.push_back({"star:" + size, {makeRing(star(rng, n, 150, 20, -30))}});
    sets.push_back({"convex:" + size, {makeRing(smooth(rng, n, 120, 120, 0))}});
    sets.push_back({"comb:" + size, {makeRing(comb(n))}});
  }
  for (auto& named : buildingRings()) {
    sets.push_back({"building-" + named.first, {named.second}});
  }
  return sets;
}

// GLU's rows, as they were before earcut joined: GLU takes 55 ms on a ring
// of 5000 vertices, so it stops there.
RingSets gluSets() {
  RingSets sets;
  sets.push_back({"shops", shopRings()});
  std::mt19937 rng(7);
  for (int n : {500, 1000, 2000, 5000}) {
    sets.push_back({"large:" + std::to_string(n), {makeRing(star(rng, n, 150, 20, -30))}});
  }
  for (int n : {500, 1000, 2000, 5000}) {
    sets.push_back({"smooth:" + std::to_string(n), {makeRing(smooth(rng, n, 180, 90, 0.02f))}});
    sets.push_back({"convex:" + std::to_string(n), {makeRing(smooth(rng, n, 120, 120, 0))}});
  }
  sets.push_back({"comb:2001", {makeRing(comb(2001))}});
  return sets;
}

}  // namespace

int main(int argc, char** argv) {
  imbench::AlternatingRounds rounds(argc, argv);
  if (rounds.badOption()) return 2;
  RingSets sets;
  std::vector<Baseline> kinds;
  std::vector<std::string> names;
#ifdef IM_HAVE_EARCUT
  for (auto& s : earcutSets()) {
    sets.push_back(s);
    kinds.push_back(Baseline::kEarcut);
    names.push_back("triangulate:" + s.first);
  }
#else
  std::fprintf(
      stderr, "bench_triangulation: built without earcut (IM_EARCUT_INCLUDE_DIR), GLU rows only\n");
#endif
  for (auto& s : gluSets()) {
    sets.push_back(s);
    kinds.push_back(Baseline::kGlu);
    names.push_back("triangulate-glu:" + s.first);
  }

  std::deque<SetRun> runs;
  for (size_t i = 0; i < sets.size(); ++i) {
    if (!rounds.wanted(names[i])) {
      runs.emplace_back(&sets[i].second, kinds[i]);
      continue;
    }
    runs.emplace_back(&sets[i].second, kinds[i]);
    SetRun* run = &runs.back();
    long vertices = 0;
    for (const Ring& r : sets[i].second) vertices += static_cast<long>(r.vertices.size());
    imbench::Row row;
    row.name = names[i];
    row.baseline = kinds[i] == Baseline::kGlu ? "glu" : "earcut";
    row.ours = [run](std::string*) { return run->ours(false); };
    row.base = [run](std::string*) { return run->base(false); };
    row.check = [run]() { return run->check(); };
    // Both sides compute on the calling thread alone: its CPU time leaves out
    // the time a loaded machine keeps it waiting, which moved single 55 ms
    // GLU calls between 52 and 87 ms of wall time.
    row.clock = imbench::Clock::kThreadCpu;
    row.counters["vertices"] = static_cast<double>(vertices);
    rounds.add(row);
  }
  int rc = rounds.run();
  std::printf("\n%-34s %26s\n", "ring set", "triangles ours / baseline");
  for (size_t i = 0; i < runs.size(); ++i) {
    if (!rounds.wanted(names[i])) continue;
    std::printf("%-34s %18ld / %ld\n", names[i].c_str(), runs[i].oursTriangles,
                runs[i].baseTriangles);
  }
  return rc;
}
