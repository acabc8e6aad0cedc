// Time of REUtils::triangulation against the GLU tessellator on the same
// clockwise rings: a set of shop-sized rings (4 to 40 vertices, rectangles,
// notched and star-shaped outlines), single large star rings of 500 to 5000
// vertices and a floor-like comb of 2001 vertices. Both sides produce a
// triangle list into storage kept across iterations. After the runs a table
// gives ours / GLU per ring set (below 1 means ours is faster) and the number
// of triangles each wrote (ours drops corners that become collinear, GLU
// keeps them).
//
//   build/bench/triangulation/bench_triangulation [--benchmark_min_time=0.5]
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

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

// ---- Benchmarks ---------------------------------------------------------------

void runOurs(benchmark::State& state, std::vector<Ring>* rings) {
  std::vector<unsigned short> out;
  size_t maxN = 0;
  for (const Ring& r : *rings) maxN = std::max(maxN, r.vertices.size());
  out.resize(3 * maxN);
  long triangles = 0;
  for (auto _ : state) {
    triangles = 0;
    for (Ring& r : *rings) {
      triangles += REUtils::triangulation(r.vertices.data(), static_cast<int>(r.vertices.size()),
                                          out.data()) /
                   3;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["triangles"] = static_cast<double>(triangles);
}

void runGlu(benchmark::State& state, std::vector<Ring>* rings) {
  GluTessellator tess;
  GluOutput out;
  long triangles = 0;
  for (auto _ : state) {
    triangles = 0;
    for (Ring& r : *rings) triangles += tess.run(r, out) / 3;
    benchmark::DoNotOptimize(out.indices.data());
  }
  state.counters["triangles"] = static_cast<double>(triangles);
}

// Console output as usual, and the mean time per run of every benchmark kept
// for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      mTimes[r.benchmark_name()] = r.GetAdjustedRealTime();
      auto t = r.counters.find("triangles");
      if (t != r.counters.end()) mTriangles[r.benchmark_name()] = t->second;
    }
  }

  void printRatios(const std::vector<std::string>& sets) const {
    std::printf("\n%-16s %14s %14s %12s %22s\n", "ring set", "ours (us)", "GLU (us)", "ours / GLU",
                "triangles ours / GLU");
    for (const std::string& s : sets) {
      auto ours = mTimes.find("ours/" + s);
      auto glu = mTimes.find("glu/" + s);
      if (ours == mTimes.end() || glu == mTimes.end()) continue;
      std::printf("%-16s %14.0f %14.0f %12.3f %14.0f / %.0f\n", s.c_str(), ours->second,
                  glu->second, ours->second / glu->second, mTriangles.at("ours/" + s),
                  mTriangles.at("glu/" + s));
    }
  }

 private:
  std::map<std::string, double> mTimes;
  std::map<std::string, double> mTriangles;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::vector<Ring>>> sets;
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

  std::vector<std::string> names;
  for (auto& s : sets) {
    names.push_back(s.first);
    benchmark::RegisterBenchmark(("ours/" + s.first).c_str(), runOurs, &s.second)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("glu/" + s.first).c_str(), runGlu, &s.second)
        ->Unit(benchmark::kMicrosecond);
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios(names);
  benchmark::Shutdown();
  return 0;
}
