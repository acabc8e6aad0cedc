// Frame time of a long route (10,000 and 100,000 points winding across a
// floor) drawn by RERenderData::drawRoute, whose ribbon is built once per
// change and drawn as one strip, against the way it was drawn before: the
// ribbon built again whenever the scale moved and drawn with one call per
// quad. "still" keeps the scale, "zoom" changes it every frame. Both sides
// alternate in rounds in one process on one headless context
// (bench/support/AlternatingRounds.h), timed in CPU time of the calling
// thread (what a frame costs the render thread) with a scissor of one
// pixel, so that the software rasteriser's threads do not disturb that
// time; after the rounds each case checks that both sides build the same
// ribbon. The table gives ours / before per case (below 1 means ours is
// faster).
//
//   build/bench/route/bench_route [--benchmark_min_time=0.1]
#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "AlternatingRounds.h"
#include "GLKMath.h"
#include "HeadlessGL.h"
#include "IMFeature.h"
#include "REProgram.h"
#include "RERenderData.h"
#include "REUtils.h"

using IndoorMap::IMFeature;
using IndoorMap::IMVector3X;
using IndoorMap::RERenderData;
using IndoorMap::REUtils;

namespace {

const int kSize = 256;

struct Context {
  imgl::HeadlessGL gl;
  std::unique_ptr<IndoorMap::REProgram> program;

  bool create() {
    if (!gl.create(kSize, kSize)) return false;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // One pixel is drawn. The frame's CPU cost on the render thread is the
    // calls, the ribbon and the vertices handed over; llvmpipe's fragment
    // work runs on its own threads, which only shook the calling thread's
    // time (a round's ratio ranged from 0.10 to 0.31 in one process; with
    // the scissor, within a few hundredths of 0.065).
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    program.reset(new IndoorMap::REProgram());
    glUniformMatrix4fv(program->mModelViewUniform, 1, GL_FALSE, IndoorMap::GLKMatrix4Identity().m);
    view(1e-3f);
    return program->mProgram != 0;
  }

  // Metres to clip space: at 1e-3 the whole route (about 1.8 km) is seen.
  void view(float zoom) {
    _GLKMatrix4 projection = IndoorMap::GLKMatrix4MakeScale(zoom, zoom, -zoom);
    glUniformMatrix4fv(program->mProjectionUniform, 1, GL_FALSE, projection.m);
  }
};

Context* gContext = nullptr;

// A walk that winds back and forth across the floor, a turn at every point.
IMFeature* windingRoute(int n) {
  IMFeature* f = new IMFeature;
  f->mType = IndoorMap::kFeatureRoute;
  f->mGeometry.setPointsCount(n);
  int perRow = 400;
  for (int i = 0; i < n; ++i) {
    int row = i / perRow, k = i % perRow;
    double x = -900 + (row % 2 ? perRow - 1 - k : k) * 4.5;
    double y = -900 + row * (1800.0 / (n / perRow + 1)) + (k % 2 ? 1.5 : 0);
    f->mGeometry.mPoints[i] = IMVector3X<double>(x, y, 0);
  }
  return f;
}

// The drawing as it was: the ribbon built at every new scale, one call per
// quad of the ribbon and per arrow. It samples the route textures that our
// side created on their units.
class QuadByQuad {
 public:
  explicit QuadByQuad(const IMFeature* route) : mRoute(route) {}

  void draw(IndoorMap::REProgram* program, float scale) {
    if (scale != mScale) {
      REUtils::triangleRouteData(mRoute->mGeometry.mPoints, mRoute->mGeometry.mPointsCount, mRibbon,
                                 mArrows, 10.0f, scale);
      mScale = scale;
    }
    static const float kQuadUV[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    static const float kArrowUV[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    glEnableVertexAttribArray(program->mPositionSlot);
    glDisableVertexAttribArray(program->mColorSlot);
    glEnableVertexAttribArray(program->mTexCoordSlot);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUniform1f(program->mTextureFlagUniform, 1.0f);
    glUniform1i(program->mSamplerUniform, RERenderData::kRouteTextureUnit);
    glVertexAttribPointer(program->mTexCoordSlot, 2, GL_FLOAT, GL_FALSE, 0, kQuadUV);
    for (size_t j = 0; j + 1 < mRibbon.size() / 2; ++j) {
      glVertexAttribPointer(program->mPositionSlot, 3, GL_FLOAT, GL_FALSE, 0, &mRibbon[2 * j]);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glUniform1i(program->mSamplerUniform, RERenderData::kArrowTextureUnit);
    glVertexAttribPointer(program->mTexCoordSlot, 2, GL_FLOAT, GL_FALSE, 0, kArrowUV);
    for (size_t a = 0; a < mArrows.size() / 4; ++a) {
      glVertexAttribPointer(program->mPositionSlot, 3, GL_FLOAT, GL_FALSE, 0, &mArrows[4 * a]);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glUniform1f(program->mTextureFlagUniform, 0.0f);
  }

  const tessaryn_indoor::vector<_GLKVector3f>& ribbon() const { return mRibbon; }
  const tessaryn_indoor::vector<_GLKVector3f>& arrows() const { return mArrows; }

 private:
  const IMFeature* mRoute;
  float mScale = -1;
  tessaryn_indoor::vector<_GLKVector3f> mRibbon, mArrows;
};

void clear() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

float frameScale(bool zoom, int64_t frame) {
  return zoom ? 0.5f + 0.002f * static_cast<float>(frame % 200) : 0.5f;
}

bool near(const _GLKVector3f& a, const _GLKVector3f& b) {
  return std::fabs(a.x - b.x) < 1e-2f && std::fabs(a.y - b.y) < 1e-2f;
}

bool sameRibbon(const tessaryn_indoor::vector<_GLKVector3f>& a,
                const tessaryn_indoor::vector<_GLKVector3f>& b) {
  if (a.size() != b.size()) return false;
  for (unsigned i = 0; i + 1 < a.size(); i += 2) {
    bool same = near(a[i], b[i]) && near(a[i + 1], b[i + 1]);
    bool swapped = near(a[i], b[i + 1]) && near(a[i + 1], b[i]);
    if (!same && !swapped) return false;
  }
  return true;
}

// Both sides at the same scale must build the same ribbon (the two vertices
// of a cap section may come in either order) and lay about as many arrows:
// their places drift by roundings along a long route, which can add or drop
// one here and there.
std::string compareSides(RERenderData* ours, QuadByQuad* before) {
  ours->drawRoute(gContext->program.get(), 0.5f);
  before->draw(gContext->program.get(), 0.5f);
  long arrowsOurs = static_cast<long>(ours->mRouteData[0].mArrowVertices.size()) / 4;
  long arrowsBefore = static_cast<long>(before->arrows().size()) / 4;
  if (!sameRibbon(ours->mRouteData[0].mRibbonVertices, before->ribbon())) {
    return "the two sides built different ribbons";
  }
  if (std::labs(arrowsOurs - arrowsBefore) > 1 + arrowsBefore / 100) {
    return std::to_string(arrowsOurs) + " arrows against " + std::to_string(arrowsBefore);
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  imbench::AlternatingRounds rounds(argc, argv);
  if (rounds.badOption()) return 2;
  gContext = new Context();
  if (!gContext->create()) {
    std::printf("no GL context: %s\n", gContext->gl.error().c_str());
    return 1;
  }
  struct Side {
    RERenderData* ours;
    QuadByQuad* before;
    bool zoom;
    int64_t oursFrame = 0, beforeFrame = 0;
  };
  std::deque<Side> sides;
  for (int n : {10000, 100000}) {
    IMFeature* route = windingRoute(n);
    auto* before = new QuadByQuad(route);
    auto* ours = new RERenderData();
    tessaryn_indoor::vector<IMFeature*> list;
    list.push_back(route);
    ours->setRouteData(list);
    for (bool zoom : {false, true}) {
      sides.push_back({ours, before, zoom});
      Side* s = &sides.back();
      imbench::Row row;
      row.name = "route:" + std::to_string(n) + (zoom ? ":zoom" : ":still");
      row.baseline = "before";
      row.clock = imbench::Clock::kThreadCpu;
      row.ours = [s](std::string*) {
        clear();
        s->ours->drawRoute(gContext->program.get(), frameScale(s->zoom, s->oursFrame++));
        glFinish();
        return true;
      };
      row.base = [s](std::string*) {
        clear();
        s->before->draw(gContext->program.get(), frameScale(s->zoom, s->beforeFrame++));
        glFinish();
        return true;
      };
      row.check = [s]() { return compareSides(s->ours, s->before); };
      row.counters["points"] = static_cast<double>(n);
      // The old drawing takes a second a frame there.
      if (n >= 100000) row.rounds = 9;
      rounds.add(row);
    }
  }
  return rounds.run();
}
