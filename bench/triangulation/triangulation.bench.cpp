// Time of REUtils::triangulation against the GLU tessellator on the same
// clockwise rings: a set of shop-sized rings (4 to 40 vertices, rectangles,
// notched and star-shaped outlines), single large star rings of 500 to 5000
// vertices and a floor-like comb of 2001 vertices. Both sides produce a
// triangle list into storage kept across iterations. After the runs a table
// gives ours / GLU per ring set (below 1 means ours is faster; both sides
// alternate in rounds, see AlternatingRounds.h), each row checked by the area
// both sides cover against the ring's, and the number of triangles each
// wrote (ours drops corners that become collinear, GLU keeps them). Rings
// also include smooth (slightly wobbling ellipses, as atriums and rounded
// halls) and convex ones of 500 to 5000 vertices.
//
//   build/bench/triangulation/bench_triangulation [--benchmark_min_time=0.5]
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "AlternatingRounds.h"
#include "REUtils.h"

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

// A clockwise comb of `teeth` teeth (4 vertices each plus two for the back):
// the orthogonal, strongly concave outline of a floor with many bays.
std::vector<std::pair<float, float>> comb(int teeth) {
  std::vector<std::pair<float, float>> p;
  p.push_back({0, 0});
  for (int t = 0; t < teeth; ++t) {
    float x = 3.0f * t;
    p.push_back({x, 20});
    p.push_back({x + 2, 20});
    p.push_back({x + 2, 2});
    p.push_back({x + 3, 2});
  }
  p.back() = {3.0f * teeth, 0};
  return p;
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

// Both sides' triangles of one ring set, kept for the check.
struct SetRun {
  std::vector<Ring>* rings;
  std::vector<unsigned short> out;
  std::vector<double> oursArea, gluArea;
  long oursTriangles = 0, gluTriangles = 0;
  GluTessellator tess;
  GluOutput gluOut;

  explicit SetRun(std::vector<Ring>* r) : rings(r) {
    size_t maxN = 0;
    for (const Ring& ring : *rings) maxN = std::max(maxN, ring.vertices.size());
    out.resize(3 * maxN);
  }

  // The timed operations; `keep` also records the triangle count and the
  // covered area of every ring, outside the rounds.
  bool ours(bool keep) {
    if (keep) oursTriangles = 0, oursArea.clear();
    for (Ring& r : *rings) {
      int k = REUtils::triangulation(r.vertices.data(), static_cast<int>(r.vertices.size()),
                                     out.data());
      if (!keep) continue;
      oursTriangles += k / 3;
      oursArea.push_back(trianglesArea2(r, out.data(), static_cast<size_t>(k)));
    }
    return true;
  }

  bool glu(bool keep) {
    if (keep) gluTriangles = 0, gluArea.clear();
    for (Ring& r : *rings) {
      int k = tess.run(r, gluOut);
      if (!keep) continue;
      gluTriangles += k / 3;
      gluArea.push_back(trianglesArea2(r, gluOut.indices.data(), gluOut.indices.size()));
    }
    return true;
  }

  // Each side's triangles cover exactly the ring's area (ours drops corners
  // that became collinear, so the triangle counts may differ).
  std::string check() {
    ours(true);
    glu(true);
    for (size_t i = 0; i < rings->size(); ++i) {
      double want = std::fabs(ringArea2((*rings)[i]));
      double tolerance = 1e-4 * want + 1e-6;
      if (std::fabs(oursArea[i] - want) > tolerance || std::fabs(gluArea[i] - want) > tolerance) {
        char b[160];
        std::snprintf(b, sizeof b, "ring %zu: area %.6g, ours %.6g, GLU %.6g", i, want / 2,
                      oursArea[i] / 2, gluArea[i] / 2);
        return b;
      }
    }
    return "";
  }
};

}  // namespace

int main(int argc, char** argv) {
  imbench::AlternatingRounds rounds(argc, argv);
  if (rounds.badOption()) return 2;
  std::deque<std::pair<std::string, std::vector<Ring>>> sets;
  sets.push_back({"shops", shopRings()});
  std::mt19937 rng(7);
  for (int n : {500, 1000, 2000, 5000}) {
    sets.push_back({"large:" + std::to_string(n), {makeRing(star(rng, n, 150, 20, -30))}});
  }
  for (int n : {500, 1000, 2000, 5000}) {
    sets.push_back({"smooth:" + std::to_string(n), {makeRing(smooth(rng, n, 180, 90, 0.02f))}});
    sets.push_back({"convex:" + std::to_string(n), {makeRing(smooth(rng, n, 120, 120, 0))}});
  }
  sets.push_back({"comb:2001", {makeRing(comb(500))}});

  std::deque<SetRun> runs;
  for (auto& s : sets) {
    runs.emplace_back(&s.second);
    SetRun* run = &runs.back();
    long vertices = 0;
    for (const Ring& r : s.second) vertices += static_cast<long>(r.vertices.size());
    imbench::Row row;
    row.name = "triangulate:" + s.first;
    row.baseline = "glu";
    row.ours = [run](std::string*) { return run->ours(false); };
    row.base = [run](std::string*) { return run->glu(false); };
    row.check = [run]() { return run->check(); };
    // Both sides compute on the calling thread alone: its CPU time leaves out
    // the time a loaded machine keeps it waiting, which moved single 55 ms
    // GLU calls between 52 and 87 ms of wall time.
    row.clock = imbench::Clock::kThreadCpu;
    row.counters["vertices"] = static_cast<double>(vertices);
    rounds.add(row);
  }
  int rc = rounds.run();
  std::printf("\n%-22s %22s\n", "ring set", "triangles ours / GLU");
  for (size_t i = 0; i < runs.size(); ++i) {
    std::printf("%-22s %14ld / %ld\n", sets[i].first.c_str(), runs[i].oursTriangles,
                runs[i].gluTriangles);
  }
  return rc;
}
