// Rings whose collinear points the walk drops without a triangle leave
// T-junctions: a vertex of some triangles lies on the edge of another. Drawn
// through the floor's own buffers and camera, such a fill must still cover
// every pixel inside its outline, at every zoom, turn and tilt (a pinhole
// along the long edge shows the background through the floor).
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FloorBuilder.h"
#include "GLTestContext.h"
#include "RERenderData.h"
#include "RERenderLayer.h"
#include "RERenderTranslator.h"
#include "customVector.h"

namespace {

using imtest::Ring;
using IndoorMap::IMVector3X;

const int kSide = 160;
const int kTeeth = 12;

// A clockwise comb of kTeeth teeth `unit` wide, closed as floor plans give
// it: clipping the teeth leaves the points between them on the line y = 4
// units, which the walk drops, so the base triangle's long edge meets the
// teeth's corners along it.
Ring comb(double unit) {
  Ring ring;
  for (int t = 0; t < kTeeth; ++t) {
    ring.push_back({unit * 3 * t, unit * 4});
    ring.push_back({unit * 3 * t, unit * 10});
    ring.push_back({unit * (3 * t + 2), unit * 10});
    ring.push_back({unit * (3 * t + 2), unit * 4});
  }
  ring.push_back({unit * (3 * kTeeth - 1), unit * -4});
  ring.push_back({0.0, unit * -4});
  ring.push_back(ring.front());
  return ring;
}

bool lit(const imgl::Image& image, int x, int y) {
  const unsigned char* p = image.at(x, y);
  return p[0] + p[1] + p[2] > 0;
}

class FloorFillRaster : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(mContext.create(kSide, kSide)) << mContext.gl().error(); }

  // A fresh layer of one floor region shaped `ring`.
  void build(const Ring& ring) {
    mRing = ring;
    mFloor.reset(new imtest::FloorBuilder());
    mData.reset(new IndoorMap::RERenderData());
    mLayer.reset(new IndoorMap::RERenderLayer());
    mCamera.reset(new IndoorMap::RERenderTranslator());
    mLayer->mRenderData = mData.get();
    mLayer->mTranslator = mCamera.get();
    mLayer->setFeature(mFloor->build({ring}, {}), nullptr, &mCustom, &mRoutes, &mExtensions);
    mCamera->setWidthHeight(kSide, kSide);
    mLayer->setWidthHeight(kSide, kSide);
    mCamera->clear();
    mCamera->translateFeature(mFloor->root());
    mData->setGLBufferFlag();
  }

  void look(double x, double y, float scale, float rotation, float incline) {
    mCamera->reset();
    mCamera->setRenderCenter(IMVector3X<double>(x, y, 0));
    mCamera->setScale(scale);
    mCamera->setRotation(rotation);
    mCamera->setIncline(incline);
    mCamera->finishAnimation();
    mCamera->prepareDraw(mContext.program());
  }

  // The floor as a frame draws it.
  imgl::Image drawFloor() {
    mContext.clear(0, 0, 0);
    mLayer->drawShops(mContext.program(), false);
    return mContext.read();
  }

  // Dark pixels of the fill whose centre lies inside the outline, farther
  // than 1.5 pixels from it (the outline's own edges are drawn by the same
  // rule from other triangles, so pixels along them do not count). The
  // outline is projected to the screen with the frame's camera; a view with
  // part of the outline behind the eye (steeply tilted and close) has no
  // such outline on screen and counts nothing (-1).
  long pinholes(const imgl::Image& fill, long* inside) {
    std::vector<double> sx, sy;
    for (const auto& p : mRing) {
      IMVector3X<double> s = mCamera->convertRenderToScreen(
          IMVector3X<double>(p.first, p.second, 0), mCamera->mModelViewMatrix);
      if (!(s.z < -0.01)) return -1;
      sx.push_back(s.x);
      sy.push_back(s.y);
    }
    long holes = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        double px = x + 0.5, py = y + 0.5;
        bool in = false, near = false;
        for (size_t i = 0, j = sx.size() - 1; i < sx.size() && !near; j = i++) {
          double ex = sx[i] - sx[j], ey = sy[i] - sy[j];
          double length2 = ex * ex + ey * ey;
          double u = length2 > 0 ? ((px - sx[j]) * ex + (py - sy[j]) * ey) / length2 : 0;
          u = std::min(1.0, std::max(0.0, u));
          double dx = px - (sx[j] + u * ex), dy = py - (sy[j] + u * ey);
          near = dx * dx + dy * dy < 1.5 * 1.5;
          if ((sy[i] > py) != (sy[j] > py) && px < sx[j] + ex * (py - sy[j]) / ey) in = !in;
        }
        if (near || !in) continue;
        ++*inside;
        if (!lit(fill, x, y)) ++holes;
      }
    }
    return holes;
  }

  imtest::GLTestContext mContext;
  Ring mRing;
  std::unique_ptr<imtest::FloorBuilder> mFloor;
  std::unique_ptr<IndoorMap::RERenderData> mData;
  std::unique_ptr<IndoorMap::RERenderTranslator> mCamera;
  IndoorMap::customVector mCustom, mRoutes, mExtensions;
  std::unique_ptr<IndoorMap::RERenderLayer> mLayer;
};

TEST_F(FloorFillRaster, TJunctionsOfDroppedCollinearPointsLeaveNoPinholes) {
  long inside = 0, views = 0;
  for (double unit : {0.25, 1.0, 30.0}) {
    build(comb(unit));
    for (int t : {0, 7}) {
      // From the whole floor to the camera's closest view (a scale beyond
      // its limit stops there), turned and tilted, centred on a junction of
      // the line y = 4 units a little off the pixel grid.
      for (float scale : {0.1f, 0.4f, 1.0f, 2.5f, 1000.0f}) {
        for (float rotation : {0.0f, 0.23f, 0.785f, 1.5708f, 2.64f}) {
          for (float incline : {0.0f, -0.5f, -1.2f}) {
            look(unit * (3 * t + 2 + 0.013 * t), unit * (4 + 0.007 * t), scale, rotation, incline);
            long holes = pinholes(drawFloor(), &inside);
            if (holes < 0) continue;
            ++views;
            ASSERT_EQ(holes, 0) << "unit " << unit << " m, junction " << t << ", scale " << scale
                                << ", rotation " << rotation << ", incline " << incline;
          }
        }
      }
    }
  }
  EXPECT_GT(views, 300) << "most views see the whole outline";
  EXPECT_GT(inside, 0) << "the views show the floor";
}

}  // namespace
