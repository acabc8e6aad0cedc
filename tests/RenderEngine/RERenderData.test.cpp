#include "RERenderData.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FloorBuilder.h"
#include "GLTestContext.h"
#include "IMFeature.h"
#include "REUtils.h"

namespace {

using imtest::pixelAt;
using imtest::Rgb;
using IndoorMap::IMVertex;
using IndoorMap::RERenderData;
using IndoorMap::RERenderIndex;

// ---- Building protocol --------------------------------------------------------

TEST(RERenderData, CountingCreatesOnlyTheTypesUsedAndTotalsTheirSlots) {
  RERenderData data;
  data.resetCount();
  data.mFeaturesCount = 1;
  data.mVertexCount = 6;
  data.getRenderIndex(RERenderData::kPartFills)->mCount += 12;
  data.getRenderIndex(RERenderData::kPartLines)->mCount += 8;
  data.mIndexCount = 999;  // the per-type counts are what counts
  data.reallocBuffer();

  EXPECT_EQ(data.mIndexMap.size(), 2u);
  EXPECT_EQ(data.mIndexCount, 20);
  ASSERT_NE(data.mVertices, nullptr);
  ASSERT_NE(data.mIndices, nullptr);

  data.resetCount();
  const RERenderIndex* fills = data.mIndexMap.find_value(RERenderData::kPartFills);
  const RERenderIndex* lines = data.mIndexMap.find_value(RERenderData::kPartLines);
  ASSERT_NE(fills, nullptr);
  ASSERT_NE(lines, nullptr);
  // The ranges lie in the map's own order; either may come first.
  if (fills->mStart == 0) {
    EXPECT_EQ(lines->mStart, 12);
  } else {
    EXPECT_EQ(fills->mStart, 8);
    EXPECT_EQ(lines->mStart, 0);
  }
  EXPECT_EQ(fills->mCount, 0);
  EXPECT_EQ(lines->mCount, 0);
  EXPECT_EQ(data.mVertexCount, 0);
  EXPECT_EQ(data.mIndexCount, 0);
  EXPECT_EQ(data.mFeaturesCount, 0);
}

TEST(RERenderData, AnAbsentTypeIsAFreshZeroRangeAndStaysThePointerHandedOut) {
  RERenderData data;
  RERenderIndex* walls = data.getRenderIndex(RERenderData::kWalls);
  EXPECT_EQ(walls->mType, RERenderData::kWalls);
  EXPECT_EQ(walls->mStart, 0);
  EXPECT_EQ(walls->mCount, 0);
  // Every other type joins without moving the first range.
  for (int type : {1, 2, 3, 5, 6}) data.getRenderIndex(type)->mCount = type;
  EXPECT_EQ(data.getRenderIndex(RERenderData::kWalls), walls);
  EXPECT_EQ(data.mIndexMap.size(), 6u);
}

// ---- Drawing ----------------------------------------------------------------------

// Axis-aligned quads in clip space, built with the counting and filling
// protocol into the ranges of their types.
struct Quad {
  int type;
  float x0, y0, x1, y1;
  float r, g, b;
};

void buildQuads(RERenderData& data, const std::vector<Quad>& quads) {
  data.resetCount();
  for (const Quad& q : quads) {
    data.mVertexCount += 4;
    data.getRenderIndex(q.type)->mCount += 6;
  }
  data.reallocBuffer();
  data.resetCount();
  for (const Quad& q : quads) {
    const float xs[4] = {q.x0, q.x0, q.x1, q.x1};
    const float ys[4] = {q.y0, q.y1, q.y1, q.y0};
    int first = data.mVertexCount;
    for (int i = 0; i < 4; ++i) {
      IMVertex& v = data.mVertices[first + i];
      v = IMVertex();
      v.index = static_cast<uint16_t>(first + i);
      v.position = IndoorMap::GLKVector3Make(xs[i], ys[i], 0.0f);
      v.color = imtest::rgba(q.r, q.g, q.b, 1);
      v.lineColor = imtest::rgba(0, 0, 1, 1);
    }
    data.mVertexCount += 4;
    RERenderIndex* range = data.getRenderIndex(q.type);
    const int corners[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) {
      data.mIndices[range->mStart + range->mCount + i] = static_cast<uint16_t>(first + corners[i]);
    }
    range->mCount += 6;
    data.mIndexCount += 6;
  }
  data.setGLBufferFlag();
}

class RERenderDataGL : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(mContext.create(64, 64)) << mContext.gl().error(); }
  imtest::GLTestContext mContext;
};

// The floor quad covers the whole surface; the two hollows overlap in a
// vertical band around x = 0.
class RERenderDataHollows : public RERenderDataGL {
 protected:
  void SetUp() override {
    RERenderDataGL::SetUp();
    buildQuads(mData, {{RERenderData::kPartFills, -1, -1, 1, 1, 1, 0, 0},
                       {RERenderData::kHollowCaps, -0.75f, -0.5f, 0.25f, 0.5f, 0, 1, 0},
                       {RERenderData::kHollowCaps, -0.25f, -0.5f, 0.75f, 0.5f, 0, 1, 0}});
    const RERenderIndex* fills = mData.getRenderIndex(RERenderData::kPartFills);
    const RERenderIndex* caps = mData.getRenderIndex(RERenderData::kHollowCaps);
    IndoorMap::RELayerIndexRange part;
    part.mFillStart = fills->mStart;
    part.mFillCount = fills->mCount;
    mData.mLayerRanges.push_back(part);
    for (int h = 0; h < 2; ++h) {
      IndoorMap::REHollowIndexRange hollow;
      hollow.mHollowIndex = h;
      hollow.mStart = caps->mStart + 6 * h;
      hollow.mCount = 6;
      mData.mHollowRanges.push_back(hollow);
    }
  }
  RERenderData mData;
};

TEST_F(RERenderDataHollows, FloorShowsOutsideHollowsAndWhereTwoHollowsOverlap) {
  int hollows[2] = {0, 1};
  int parts[1] = {0};
  mData.draw(mContext.program(), false, hollows, 2, parts, 1, nullptr, 0);
  imgl::Image image = mContext.read();
  const Rgb red{255, 0, 0}, black{0, 0, 0};
  EXPECT_EQ(pixelAt(image, 2, 32), red) << "outside both hollows";
  EXPECT_EQ(pixelAt(image, 14, 32), black) << "inside the first hollow only";
  EXPECT_EQ(pixelAt(image, 49, 32), black) << "inside the second hollow only";
  EXPECT_EQ(pixelAt(image, 32, 32), red) << "where both hollows overlap";
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(RERenderDataHollows, WithoutHollowsNoStencilStateIsTouched) {
  glStencilFunc(GL_EQUAL, 7, 3);
  int parts[1] = {0};
  mData.draw(mContext.program(), false, nullptr, 0, parts, 1, nullptr, 0);
  GLint func = 0, ref = 0;
  glGetIntegerv(GL_STENCIL_FUNC, &func);
  glGetIntegerv(GL_STENCIL_REF, &ref);
  EXPECT_EQ(func, GL_EQUAL);
  EXPECT_EQ(ref, 7);
  EXPECT_EQ(pixelAt(mContext.read(), 32, 32), (Rgb{255, 0, 0})) << "the floor fills the hollows";
}

TEST_F(RERenderDataGL, ShopGroupsDrawTheirTopsAndOnlyTheListedOnes) {
  RERenderData data;
  buildQuads(data, {{RERenderData::kShopTops, -1, -1, 0, 1, 0, 1, 0},
                    {RERenderData::kShopTops, 0, -1, 1, 1, 0, 0, 1}});
  const RERenderIndex* tops = data.getRenderIndex(RERenderData::kShopTops);
  for (int g = 0; g < 2; ++g) {
    IndoorMap::REShopIndexRange group;
    group.mGroupIndex = g;
    group.mTopStart = tops->mStart + 6 * g;
    group.mTopCount = 6;
    data.mShopRanges.push_back(group);
  }
  int groups[1] = {1};
  data.draw(mContext.program(), false, nullptr, 0, nullptr, 0, groups, 1);
  imgl::Image image = mContext.read();
  EXPECT_EQ(pixelAt(image, 16, 32), (Rgb{0, 0, 0})) << "group 0 is not listed";
  EXPECT_EQ(pixelAt(image, 48, 32), (Rgb{0, 0, 255}));
}

TEST_F(RERenderDataGL, NothingIsDrawnBeforeTheFloorIsUploaded) {
  RERenderData data;
  buildQuads(data, {{RERenderData::kPartFills, -1, -1, 1, 1, 1, 0, 0}});
  data.mGLBufferFlag = 0;  // built, but never marked for upload
  IndoorMap::RELayerIndexRange part;
  part.mFillCount = 6;
  data.mLayerRanges.push_back(part);
  int parts[1] = {0};
  data.draw(mContext.program(), false, nullptr, 0, parts, 1, nullptr, 0);
  EXPECT_EQ(pixelAt(mContext.read(), 32, 32), (Rgb{0, 0, 0}));
  data.setGLBufferFlag();
  data.draw(mContext.program(), false, nullptr, 0, parts, 1, nullptr, 0);
  EXPECT_EQ(pixelAt(mContext.read(), 32, 32), (Rgb{255, 0, 0}));
}

TEST_F(RERenderDataGL, UploadReplacesOnlyBufferNamesItOwns) {
  GLuint hostBuffers[2] = {0, 0};
  glGenBuffers(2, hostBuffers);
  ASSERT_LE(hostBuffers[1], 2u) << "a fresh context hands out names 1 and 2 first";
  for (GLuint name : hostBuffers) {
    glBindBuffer(GL_ARRAY_BUFFER, name);  // a name becomes a buffer when bound
  }
  RERenderData data;
  buildQuads(data, {{RERenderData::kPartFills, -1, -1, 1, 1, 1, 0, 0}});
  data.mGLVertexBuffer = hostBuffers[0];
  data.mGLIndexBuffer = hostBuffers[1];
  data.setGLBuffer();
  EXPECT_TRUE(glIsBuffer(hostBuffers[0]));
  EXPECT_TRUE(glIsBuffer(hostBuffers[1]));
  GLuint first[2] = {data.mGLVertexBuffer, data.mGLIndexBuffer};
  EXPECT_GT(first[0], 2u);
  EXPECT_GT(first[1], 2u);

  data.setGLBuffer();  // not marked: nothing happens
  EXPECT_EQ(data.mGLVertexBuffer, first[0]);

  data.setGLBufferFlag();
  data.setGLBuffer();
  EXPECT_FALSE(glIsBuffer(first[0]));
  EXPECT_FALSE(glIsBuffer(first[1]));
  EXPECT_TRUE(glIsBuffer(data.mGLVertexBuffer));
  EXPECT_TRUE(glIsBuffer(data.mGLIndexBuffer));
  EXPECT_EQ(data.mGLBufferFlag, 0);
}

// ---- Routes ---------------------------------------------------------------------

class RERenderDataRoute : public RERenderDataGL {
 protected:
  void SetUp() override {
    RERenderDataGL::SetUp();
    // Heights point towards the viewer, as under the map camera, so arrows
    // lying just above the ribbon win the depth test.
    mContext.setMatrices(IndoorMap::GLKMatrix4MakeScale(1, 1, -1), IndoorMap::GLKMatrix4Identity());
    // A straight route across the middle of the surface, in clip space.
    mRoute.mType = IndoorMap::kFeatureRoute;
    mRoute.mGeometry.setPointsCount(2);
    mRoute.mGeometry.mPoints[0] = IndoorMap::IMVector3X<double>(-2, 0, 0);
    mRoute.mGeometry.mPoints[1] = IndoorMap::IMVector3X<double>(2, 0, 0);
    tessaryn_indoor::vector<IndoorMap::IMFeature*> routes;
    routes.push_back(&mRoute);
    mData.setRouteData(routes);
  }
  IndoorMap::IMFeature mRoute;
  RERenderData mData;
};

TEST_F(RERenderDataRoute, RibbonRunsBlueAtItsEdgesAndGreenAlongItsMiddle) {
  // Half width 10 * 0.04 = 0.4 in clip space: 12.8 pixels of 64. Arrows are
  // 40 * 0.04 = 1.6 apart, so one sits at x = -0.4 (pixel 19).
  mData.drawRoute(mContext.program(), 0.04f);
  imgl::Image image = mContext.read();
  Rgb centre = pixelAt(image, 45, 32);
  Rgb edge = pixelAt(image, 45, 32 - 11);
  EXPECT_GT(centre.g, 200) << centre;
  EXPECT_LT(centre.b, 60) << centre;
  EXPECT_GT(edge.b, 150) << edge;
  EXPECT_LT(edge.g, 100) << edge;
  EXPECT_EQ(pixelAt(image, 45, 2), (Rgb{0, 0, 0})) << "outside the ribbon";
  Rgb arrow = pixelAt(image, 19, 28);
  EXPECT_GT(arrow.r, 200) << "the white arrow covers the ribbon: " << arrow;
  EXPECT_GT(arrow.b, 200) << arrow;
}

// Once built, the ribbon and its arrows are drawn from GL buffers (a long
// route's client arrays would be copied by the driver at every frame): a
// frame at the same scale draws them with the client arrays emptied.
TEST_F(RERenderDataRoute, TheRibbonIsDrawnFromBuffersOnceBuilt) {
  mData.drawRoute(mContext.program(), 1.0f);
  imgl::Image first = mContext.read();
  ASSERT_GT(pixelAt(first, 45, 32).g, 200) << "the ribbon's centre";
  IndoorMap::IMRouteData& route = mData.mRouteData[0];
  route.mRibbonVertices.clear();
  route.mRibbonUV.clear();
  route.mArrowTriangles.clear();
  route.mArrowUV.clear();
  mContext.clear(0, 0, 0);
  mData.drawRoute(mContext.program(), 1.0f);
  imgl::Image second = mContext.read();
  EXPECT_EQ(second.pixels, first.pixels);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// What a route held goes with it: its GL buffers when the routes are
// replaced or cleared (the layer hands over an empty list when the route is
// cleared) and when the render data goes.
TEST_F(RERenderDataRoute, ReplacedClearedAndDestroyedRoutesDeleteTheirBuffers) {
  mData.drawRoute(mContext.program(), 1.0f);
  GLuint ribbon = mData.mRouteData[0].mRibbonBuffer, arrows = mData.mRouteData[0].mArrowBuffer;
  ASSERT_TRUE(glIsBuffer(ribbon));
  ASSERT_TRUE(glIsBuffer(arrows));
  tessaryn_indoor::vector<IndoorMap::IMFeature*> routes;
  routes.push_back(&mRoute);
  mData.setRouteData(routes);
  EXPECT_FALSE(glIsBuffer(ribbon)) << "replaced";
  EXPECT_FALSE(glIsBuffer(arrows)) << "replaced";
  mData.drawRoute(mContext.program(), 1.0f);
  ribbon = mData.mRouteData[0].mRibbonBuffer;
  ASSERT_TRUE(glIsBuffer(ribbon));
  tessaryn_indoor::vector<IndoorMap::IMFeature*> none;
  mData.setRouteData(none);
  EXPECT_FALSE(glIsBuffer(ribbon)) << "cleared";
  EXPECT_TRUE(mData.mRouteData.empty());
  {
    RERenderData other;
    other.setRouteData(routes);
    other.drawRoute(mContext.program(), 1.0f);
    ribbon = other.mRouteData[0].mRibbonBuffer;
    ASSERT_TRUE(glIsBuffer(ribbon));
  }
  EXPECT_FALSE(glIsBuffer(ribbon)) << "destroyed";
}

TEST_F(RERenderDataRoute, RibbonIsRebuiltOnlyWhenTheScaleMovesBeyondAToleranceStep) {
  struct Step {
    float scale;
    bool rebuilt;
  };
  const Step steps[] = {{1.0f, true}, {1.0f, false}, {1.00005f, false}, {1.0002f, true}};
  for (const Step& step : steps) {
    // An emptied ribbon comes back only when it is rebuilt.
    mData.mRouteData[0].mRibbonVertices.clear();
    mData.drawRoute(mContext.program(), step.scale);
    EXPECT_EQ(!mData.mRouteData[0].mRibbonVertices.empty(), step.rebuilt) << step.scale;
  }
  EXPECT_FLOAT_EQ(mData.mRouteData[0].mLastScale, 1.0002f);
}

TEST_F(RERenderDataRoute, ReplacingTheRoutesMarksTheNewOnesForRebuilding) {
  mData.drawRoute(mContext.program(), 1.0f);
  ASSERT_FALSE(mData.mRouteData[0].mDirty);
  tessaryn_indoor::vector<IndoorMap::IMFeature*> routes;
  routes.push_back(&mRoute);
  routes.push_back(&mRoute);
  mData.setRouteData(routes);
  ASSERT_EQ(mData.mRouteData.size(), 2u);
  EXPECT_TRUE(mData.mRouteData[0].mDirty);
  EXPECT_TRUE(mData.mRouteData[0].mRibbonVertices.empty());
  EXPECT_EQ(mData.mRouteData[1].mPointCount, 2);
  EXPECT_EQ(mData.mRouteData[1].mPoints, mRoute.mGeometry.mPoints);
}

// The ribbon's shape is built once per change of the points: zooming (a new
// scale every frame) only widens it, and it matches the ribbon built afresh
// at each scale.
TEST_F(RERenderDataRoute, ZoomingMovesTheRibbonWithoutBuildingItAgain) {
  // A route with turns, so that joins and caps are part of the shape.
  mRoute.mGeometry.setPointsCount(4);
  const double xy[4][2] = {{-3, -2}, {1, -2}, {1, 3}, {4, 1}};
  for (int i = 0; i < 4; ++i)
    mRoute.mGeometry.mPoints[i] = IndoorMap::IMVector3X<double>(xy[i][0], xy[i][1], 0);
  tessaryn_indoor::vector<IndoorMap::IMFeature*> routes;
  routes.push_back(&mRoute);
  mData.setRouteData(routes);
  const float scales[] = {0.02f, 0.03f, 0.05f, 0.08f, 0.13f, 0.021f};
  for (float scale : scales) {
    mData.drawRoute(mContext.program(), scale);
    const IndoorMap::IMRouteData& route = mData.mRouteData[0];
    tessaryn_indoor::vector<_GLKVector3f> ribbon, arrows;
    IndoorMap::REUtils::triangleRouteData(mRoute.mGeometry.mPoints, 4, ribbon, arrows, 10, scale);
    ASSERT_EQ(route.mRibbonVertices.size(), ribbon.size()) << scale;
    // The two vertices of a cap section may come in either order (the cap is
    // traversed either way round, whichever rounding finds shorter).
    auto near = [](const _GLKVector3f& a, const _GLKVector3f& b) {
      return std::fabs(a.x - b.x) < 1e-5 && std::fabs(a.y - b.y) < 1e-5;
    };
    for (unsigned i = 0; i + 1 < ribbon.size(); i += 2) {
      const _GLKVector3f* got = &route.mRibbonVertices[i];
      bool same = near(got[0], ribbon[i]) && near(got[1], ribbon[i + 1]);
      bool swapped = near(got[0], ribbon[i + 1]) && near(got[1], ribbon[i]);
      EXPECT_TRUE(same || swapped) << scale << " section " << i / 2;
    }
    EXPECT_EQ(route.mArrowVertices.size(), arrows.size()) << scale;
    EXPECT_EQ(route.mRibbonUV.size(), 2 * ribbon.size());
    EXPECT_EQ(route.mArrowTriangles.size(), arrows.size() / 4 * 6);
  }
  EXPECT_EQ(mData.mRouteData[0].mShapeBuilds, 1);
  // A new route is a change: its shape is built again.
  mData.setRouteData(routes);
  mData.drawRoute(mContext.program(), 0.05f);
  EXPECT_EQ(mData.mRouteData[0].mShapeBuilds, 1);
  EXPECT_FALSE(mData.mRouteData[0].mDirty);
}

// A route far longer than 65,536 ribbon vertices is drawn to its end: a
// zigzag of 40,000 points 5 m apart across 200 km, seen from far above.
TEST_F(RERenderDataRoute, LongRouteIsDrawnToItsEnd) {
  const int kPoints = 40000;
  mContext.setMatrices(IndoorMap::GLKMatrix4MakeScale(1e-5f, 1e-5f, -1e-5f),
                       IndoorMap::GLKMatrix4Identity());
  mRoute.mGeometry.setPointsCount(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    mRoute.mGeometry.mPoints[i] =
        IndoorMap::IMVector3X<double>(-90000 + 4.5 * i, i % 2 ? 0.8 : -0.8, 0);
  }
  tessaryn_indoor::vector<IndoorMap::IMFeature*> routes;
  routes.push_back(&mRoute);
  mData.setRouteData(routes);
  // Half width 10 * 400 = 4000 m: 0.04 of clip space, about 1.3 pixels each side.
  mData.drawRoute(mContext.program(), 400);
  ASSERT_GT(mData.mRouteData[0].mRibbonVertices.size(), 65536u);
  EXPECT_EQ(mData.mRouteData[0].mShapeBuilds, 1);
  imgl::Image image = mContext.read();
  // Columns near the start (x = -0.9) and the end (x = +0.9) of the route.
  for (int column : {4, 32, 59}) {
    Rgb p = pixelAt(image, column, 32);
    EXPECT_GT(p.g + p.b, 200) << "column " << column << ": " << p;
  }
}

// ---- Location point ---------------------------------------------------------------

TEST(RERenderData, LocationQuadIsTheMarkerTurnedByMinusTheHeading) {
  struct Case {
    float angle;
    float x[4], y[4];
  };
  // Marker 40 x 60 pixels at scale 1 around (100, 200).
  const Case cases[] = {
      {0.0f, {80, 120, 80, 120}, {230, 230, 170, 170}},
      // A quarter turn: the corner (-20, +30) goes to (30, 20).
      {1.5707964f, {130, 130, 70, 70}, {220, 180, 220, 180}},
  };
  for (const Case& c : cases) {
    RERenderData data;
    data.setLocPtTextureParam(512, 256, 40, 60);
    data.setLocPtLocParam(IndoorMap::IMVector3X<double>(100, 200, 3), c.angle, 0);
    data.setLocPtVertParam(1.0f);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(data.mLocPtVertices[3 * i], c.x[i], 1e-3) << c.angle << " corner " << i;
      EXPECT_NEAR(data.mLocPtVertices[3 * i + 1], c.y[i], 1e-3) << c.angle << " corner " << i;
      EXPECT_EQ(data.mLocPtVertices[3 * i + 2], 1.0f);
    }
    const float uv[8] = {0.5f, 0.25f,       0.5390625f, 0.25f,
                         0.5f, 0.30859375f, 0.5390625f, 0.30859375f};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(data.mLocPtTexCoords[i], uv[i]);
  }
}

TEST_F(RERenderDataGL, LocationPointWaitsForTheIconAtlasTexture) {
  IndoorMap::IMTextureImage atlas;
  RERenderData data;
  data.mIconImage = &atlas;
  data.setLocPtTextureParam(0, 0, 16, 16);
  data.setLocPtLocParam(IndoorMap::IMVector3X<double>(0, 0, 0), 0, 0);

  // The marker's quad covers the middle of the surface at this scale; it
  // lies at depth 1, the far end of the identity projection.
  glDisable(GL_DEPTH_TEST);
  data.drawLocationPoint(mContext.program(), 0.05f);
  EXPECT_EQ(pixelAt(mContext.read(), 32, 32), (Rgb{0, 0, 0})) << "no atlas texture yet";

  // A white atlas on its unit: now the marker shows.
  std::vector<unsigned char> white(16 * 16 * 4, 255);
  glActiveTexture(GL_TEXTURE0 + RERenderData::kIconTextureUnit);
  glGenTextures(1, &atlas.textureID);
  glBindTexture(GL_TEXTURE_2D, atlas.textureID);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
  glActiveTexture(GL_TEXTURE0);
  data.drawLocationPoint(mContext.program(), 0.05f);
  EXPECT_EQ(pixelAt(mContext.read(), 32, 32), (Rgb{255, 255, 255}));

  data.clearLocPtPram();
  mContext.clear(0, 0, 0);
  data.drawLocationPoint(mContext.program(), 0.05f);
  EXPECT_EQ(pixelAt(mContext.read(), 32, 32), (Rgb{0, 0, 0})) << "cleared";
  glDeleteTextures(1, &atlas.textureID);
}

// ---- Label state kept for the scene -------------------------------------------------

TEST(RERenderData, CollisionGridHasACellPer25PixelsPlusOne) {
  RERenderData data;
  data.setScreenWidthHeight(1080, 1920);
  EXPECT_EQ(data.mGridColumns, 44);
  EXPECT_EQ(data.mGridRows, 77);
  data.resetCollisionGrid();
  for (int i = 0; i < 44 * 77; ++i) ASSERT_EQ(data.mCollisionGrid[i], 0) << i;
}

TEST(RERenderData, LabelTapsHitOnlyShownLabelsStrictlyInsideTheirBoxes) {
  RERenderData data;
  data.setTexIconNum(2);
  for (int label = 0; label < 2; ++label) {
    const float box[4] = {10, 10, 50, 30};
    for (int i = 0; i < 4; ++i) data.mIconBoxes[4 * label + i] = box[i];
  }
  EXPECT_EQ(data.hitTest(20, 20), -1) << "labels start hidden";
  data.mLabelState[1] = 0;
  EXPECT_EQ(data.hitTest(20, 20), 1);
  EXPECT_EQ(data.hitTest(10, 20), -1) << "on the border";
  data.mLabelState[0] = 0;
  EXPECT_EQ(data.hitTest(20, 20), 0) << "the first label in label order wins";
}

}  // namespace
