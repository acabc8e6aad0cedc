// Render vertices from features and the simple index generators: rings at the
// right heights with the right colours, vertex numbers (not array positions)
// in the index lists, 16-bit wrap of vertex numbers, and the largest-triangle
// search used for label anchors.
#include <gtest/gtest.h>

#include <vector>

#include "IMFeature.h"
#include "REUtils.h"

using IndoorMap::IMFeature;
using IndoorMap::IMVertex;
using IndoorMap::REUtils;

namespace {

_GLKVector4f rgba(float r, float g, float b, float a) { return _GLKVector4f{{r, g, b, a}}; }

// The checks do not stop at a mismatch, so one run reports every channel that differs.
// EXPECT_FLOAT_EQ allows four units in the last place of rounding.
void expectColor(const _GLKVector4f& c, const _GLKVector4f& want) {
  EXPECT_FLOAT_EQ(c.r, want.r);
  EXPECT_FLOAT_EQ(c.g, want.g);
  EXPECT_FLOAT_EQ(c.b, want.b);
  EXPECT_FLOAT_EQ(c.a, want.a);
}

// A square shop with distinct colours and a height.
class ShopFeature : public ::testing::Test {
 protected:
  void SetUp() override {
    // The outline is 3 wide and 2 deep, so exchanging x and y would show in the position checks.
    const double pts[4][2] = {{0, 0}, {0, 2}, {3, 2}, {3, 0}};
    // The count is set first because the loop below writes straight into mPoints.
    mShop.mGeometry.setPointsCount(4);
    for (int i = 0; i < 4; ++i) {
      mShop.mGeometry.mPoints[i] = IndoorMap::IMVector3X<double>(pts[i][0], pts[i][1], 0);
    }
    mShop.mStyle.mHeight = 4.5f;
    mShop.mStyle.mTopColor = mTop;
    mShop.mStyle.mSideColor = mSide;
    mShop.mStyle.mLineColor = mLine;
  }

  IMFeature mShop;
  // The four channels of each colour differ from one another, so a swapped channel fails in
  // expectColor. As member initialisers these values exist before SetUp copies them into the
  // style.
  const _GLKVector4f mTop = rgba(0.1f, 0.2f, 0.3f, 0.4f);
  const _GLKVector4f mSide = rgba(0.5f, 0.6f, 0.7f, 0.8f);
  const _GLKVector4f mLine = rgba(0.9f, 0.8f, 0.7f, 0.6f);
};

struct VertexModeCase {
  int mode;
  int count;
  float baseZ;  // z of the first ring
  // True gives the first ring the side colour and the second the top colour; false gives the
  // reverse. Mode 0 has one ring and uses the top colour.
  bool baseIsSide;
};

// Mode 0 writes only the roof outline. Modes 1 and 3 write a ground ring in the side colour and a
// roof ring in the top colour. Mode -1 has the same heights with the two colours exchanged.
const VertexModeCase kModes[] = {
    {0, 4, 4.5f, false},
    {1, 8, 0.0f, true},
    {3, 8, 0.0f, true},
    {-1, 8, 0.0f, false},
};

TEST_F(ShopFeature, VertexRingsFollowTheMode) {
  for (const VertexModeCase& c : kModes) {
    std::vector<IMVertex> v(8);
    // The assertion ends the test on a wrong count, before the loop reads vertices that may not
    // have been written.
    ASSERT_EQ(REUtils::vertex(&mShop, v.data(), 20, c.mode), c.count) << c.mode;
    for (int i = 0; i < c.count; ++i) {
      bool firstRing = i < 4;
      EXPECT_EQ(v[i].index, 20 + i);
      // Both rings repeat the same outline, so vertices 1 and 5 share point 1. The geometry holds
      // doubles and the vertices hold floats, hence the cast.
      EXPECT_FLOAT_EQ(v[i].position.x, static_cast<float>(mShop.mGeometry.mPoints[i % 4].x));
      EXPECT_FLOAT_EQ(v[i].position.y, static_cast<float>(mShop.mGeometry.mPoints[i % 4].y));
      EXPECT_FLOAT_EQ(v[i].position.z, firstRing ? c.baseZ : 4.5f) << c.mode << " " << i;
      // In mode 1, vertex 5 is in the second ring: false == true gives false, so it takes the top
      // colour. Vertex 1 gives true == true and takes the side colour.
      bool side = firstRing == c.baseIsSide;
      if (c.mode == 0) side = false;
      expectColor(v[i].color, side ? mSide : mTop);
      expectColor(v[i].lineColor, mLine);
    }
  }
}

TEST_F(ShopFeature, FlatRingSitsAtTwentyCentimetres) {
  std::vector<IMVertex> v(4);
  ASSERT_EQ(REUtils::vertexFlat(&mShop, v.data(), 7), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].index, 7 + i);
    // The shop's height of 4.5 plays no part in the flat ring.
    EXPECT_FLOAT_EQ(v[i].position.z, 0.2f);
    expectColor(v[i].color, mTop);
    expectColor(v[i].lineColor, mLine);
  }
}

TEST_F(ShopFeature, VertexNumbersWrapAtSixteenBits) {
  std::vector<IMVertex> v(8);
  // Eight numbers starting at 65534 pass the 16-bit limit after two vertices: vertex 2 would be
  // 65536 and becomes 0, vertex 7 would be 65541 and becomes 5.
  REUtils::vertex(&mShop, v.data(), 65534, 1);
  EXPECT_EQ(v[0].index, 65534);
  EXPECT_EQ(v[1].index, 65535);
  EXPECT_EQ(v[2].index, 0);
  EXPECT_EQ(v[7].index, 5);
}

TEST(REUtilsVertex, FeatureWithoutPointsWritesNothing) {
  IMFeature empty;
  IMVertex v[1];
  // The 77 is a marker. The calls below number from 0, so a vertex written by mistake would
  // replace it.
  v[0].index = 77;
  EXPECT_EQ(REUtils::vertex(&empty, v, 0, 0), 0);
  EXPECT_EQ(REUtils::vertex(&empty, v, 0, 1), 0);
  EXPECT_EQ(REUtils::vertexFlat(&empty, v, 0), 0);
  EXPECT_EQ(v[0].index, 77);
}

// ---- Index generators -----------------------------------------------------------

std::vector<IMVertex> numbered(int n, int first) {
  std::vector<IMVertex> v(n);
  for (int i = 0; i < n; ++i) {
    v[i] = IMVertex();
    // Starting at a number such as 100 keeps vertex numbers apart from array positions, so a
    // generator that wrote positions would fail.
    v[i].index = static_cast<uint16_t>(first + i);
  }
  return v;
}

// The shared signature lets one test drive every generator. The result is the number of indices
// written, which the test uses to trim its buffer.
typedef int (*Generator)(IMVertex*, int, unsigned short*);

struct GeneratorCase {
  const char* name;
  Generator fn;
  int vertices;                          // size of the vertex slice
  // For the two wall generators n is the length of one ring, and the second ring follows at
  // positions n to 2n - 1, so the slice holds 2n vertices. Elsewhere n counts the vertices used.
  int n;                                 // argument n
  std::vector<unsigned short> expected;  // in vertex numbers, first number 100
};

// Wall makes two triangles per side: side 0 gives 100, 101, 103 and 101, 104, 103, and the last
// side wraps round to 100. Line also closes its ring, with 103, 100. RoadSurface moves on one
// vertex per triangle, so six vertices give four triangles, while three give none. RoadLine joins
// the even positions first and then the odd ones, as two separate open lines.
const GeneratorCase kGenerators[] = {
    {"Wall",
     REUtils::triangulationWall,
     6,
     3,
     {100, 101, 103, 101, 104, 103, 101, 102, 104, 102, 105, 104, 102, 100, 105, 100, 103, 105}},
    {"Line", REUtils::line, 4, 4, {100, 101, 101, 102, 102, 103, 103, 100}},
    {"LineWall", REUtils::lineWall, 6, 3, {100, 103, 101, 104, 102, 105}},
    {"RoadSurfaceSix",
     REUtils::triangulationRoadSurface,
     6,
     6,
     {100, 101, 102, 101, 102, 103, 102, 103, 104, 103, 104, 105}},
    {"RoadSurfaceTwo", REUtils::triangulationRoadSurface, 2, 2, {}},
    {"RoadSurfaceThree", REUtils::triangulationRoadSurface, 3, 3, {}},
    {"RoadLineSix", REUtils::triangulationRoadLine, 6, 6, {100, 102, 102, 104, 101, 103, 103, 105}},
    {"RoadLineFour", REUtils::triangulationRoadLine, 4, 4, {100, 102, 101, 103}},
    {"RoadLineTwo", REUtils::triangulationRoadLine, 2, 2, {}},
    {"LineEmpty", REUtils::line, 1, 0, {}},
};

class IndexGenerator : public ::testing::TestWithParam<GeneratorCase> {};

TEST_P(IndexGenerator, WritesVertexNumbers) {
  const GeneratorCase& c = GetParam();
  std::vector<IMVertex> v = numbered(c.vertices, 100);
  // The buffer has room for the longest expected list, 18 indices.
  std::vector<unsigned short> out(64, 0xFFFF);
  int k = c.fn(v.data(), c.n, out.data());
  // Cutting the buffer to the returned count makes the comparison check the count as well as the
  // contents.
  out.resize(k);
  EXPECT_EQ(out, c.expected);
}

// The lambda supplies the suffix of each test name, so case names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(REUtils, IndexGenerator, ::testing::ValuesIn(kGenerators),
                         [](const ::testing::TestParamInfo<GeneratorCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- Orientation and inside tests -----------------------------------------------

_GLKVector3f p3(float x, float y) { return _GLKVector3f{{x, y, 0}}; }

TEST(REUtilsOrientation, SignOfTheTurn) {
  // The first leg runs along +x. For the left point the cross product of the two legs is 1 * 1 - 0
  // * 1 = 1; for the right point it is -1, and for the point straight ahead 0.
  _GLKVector3f a = p3(0, 0), b = p3(1, 0), left = p3(1, 1), right = p3(1, -1), ahead = p3(2, 0);
  EXPECT_FLOAT_EQ(REUtils::clockWise(&a, &b, &left), 1);
  EXPECT_FLOAT_EQ(REUtils::clockWise(&a, &b, &right), -1);
  EXPECT_EQ(REUtils::clockWise(&a, &b, &ahead), 0);
}

struct InsideCase {
  const char* name;
  float x, y;
  bool inside;
};

// The slanted side of the triangle is x + y = 2, so (1, 1) lies exactly on it. Points on a side or
// corner count as outside.
const InsideCase kInside[] = {
    {"Centre", 0.5f, 0.5f, true},     {"OnEdge", 0, 1, false},  {"OnDiagonal", 1, 1, false},
    {"AtCorner", 0, 0, false},        {"Outside", 3, 3, false}, {"JustInside", 0.01f, 0.01f, true},
    {"BeyondEdge", -0.01f, 1, false},
};

class InsideTriangle : public ::testing::TestWithParam<InsideCase> {};

TEST_P(InsideTriangle, StrictInteriorOfAClockwiseTriangle) {
  const InsideCase& c = GetParam();
  _GLKVector3f a = p3(0, 0), b = p3(0, 2), cc = p3(2, 0), p = p3(c.x, c.y);
  EXPECT_EQ(REUtils::inTriangle(&a, &b, &cc, &p), c.inside);
  // The same triangle listed counter-clockwise has no interior for the test.
  EXPECT_FALSE(REUtils::inTriangle(&a, &cc, &b, &p));
}

INSTANTIATE_TEST_SUITE_P(REUtils, InsideTriangle, ::testing::ValuesIn(kInside),
                         [](const ::testing::TestParamInfo<InsideCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- Largest triangle -------------------------------------------------------------

std::vector<IMVertex> positioned(const std::vector<_GLKVector3f>& pts) {
  std::vector<IMVertex> v(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    v[i] = IMVertex();
    // Number and position agree here, so the index lists in the tests below name the points
    // directly.
    v[i].index = static_cast<uint16_t>(i);
    v[i].position = pts[i];
  }
  return v;
}

TEST(REUtilsLargestTriangle, FirstOfEqualAreasWins) {
  std::vector<IMVertex> v =
      positioned({p3(0, 0), p3(0, 3), p3(3, 0), p3(10, 10), p3(10, 13), p3(13, 10)});
  // Both triangles have area 4.5. Taking the second would put the centre near (11, 11) instead of
  // (1, 1).
  unsigned short idx[6] = {0, 1, 2, 3, 4, 5};
  _GLKVector3f c = REUtils::getBigestTriangleCenter(6, v.data(), idx);
  // The expected value uses the factor 0.33333, not an exact third: 0.99999 and 1 are too far
  // apart for this comparison.
  EXPECT_FLOAT_EQ(c.x, 3 * 0.33333f);
  EXPECT_FLOAT_EQ(c.y, 3 * 0.33333f);
}

TEST(REUtilsLargestTriangle, LargerLaterTriangleWinsAndIncompleteOnesAreIgnored) {
  std::vector<IMVertex> v =
      positioned({p3(0, 0), p3(0, 1), p3(1, 0), p3(10, 10), p3(10, 16), p3(16, 10)});
  v[3].position.z = 3;
  v[4].position.z = 3;
  v[5].position.z = 3;
  // The areas are 0.5 and 18, so the second triangle wins. The trailing 0, 5 is no complete
  // triangle.
  unsigned short idx[8] = {0, 1, 2, 3, 4, 5, 0, 5};
  _GLKVector3f c = REUtils::getBigestTriangleCenter(8, v.data(), idx);
  // The x values 10, 10 and 16 add up to 36, giving 11.99988. The tolerance is tight enough to
  // reject an exact mean of 12.
  EXPECT_NEAR(c.x, 36 * 0.33333, 1e-4);
  EXPECT_NEAR(c.y, 36 * 0.33333, 1e-4);
  EXPECT_NEAR(c.z, 9 * 0.33333, 1e-5);
}

TEST(REUtilsLargestTriangle, UsesTheTrianglesWrittenByTriangulation) {
  // An L whose long arm holds the biggest triangle: the anchor lies in it.
  std::vector<IMVertex> v =
      positioned({p3(0, 0), p3(0, 10), p3(1, 10), p3(1, 1), p3(3, 1), p3(3, 0)});
  unsigned short idx[12];
  int k = REUtils::triangulation(v.data(), 6, idx);
  // Six corners make four triangles, or twelve indices, which fills the buffer exactly. The search
  // then reads just the k indices written.
  ASSERT_EQ(k, 12);
  _GLKVector3f c = REUtils::getBigestTriangleCenter(k, v.data(), idx);
  EXPECT_GT(c.y, 1);
  EXPECT_LT(c.x, 1);
}

}  // namespace
