// Geometric helpers: distances and hit tests, the minimum-area rectangle and
// its grid, screen-box arithmetic of the label collision pass, rotated label
// quads and byte order.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "REUtils.h"

using IndoorMap::IMVector3X;
using IndoorMap::REUtils;

namespace {

// Pins the results of static REUtils helpers on small inputs whose answers can be worked out by
// hand. The distance, polygon, collision and view checks are table-driven: an array of plain
// structs feeds a parameterized fixture, and each row becomes a test named by its name field, so
// names within a table must be unique and valid as gtest names. The remaining tests call a helper
// directly on point lists, boxes or 18-float vertex arrays, and one passes a turned quad on to the
// bounding-box helper. Tests share constant tables and small builders but no mutable state, so
// they can run in any order.
typedef std::vector<IMVector3X<double>> Pts;

// The four floats have no fixed meaning: some helpers read them as two opposite corners, others as
// a position followed by width and height. Check which form the called helper takes before adding
// a row.
_GLKVector4f box(float a, float b, float c, float d) { return _GLKVector4f{{a, b, c, d}}; }

// One query point p and the segment from a to b.
struct DistanceCase {
  const char* name;
  float px, py, ax, ay, bx, by;
  float expected;
};

// The rows past the ends tell a segment from an endless line: (-3, 4) is 4 from the line y = 0 but
// 5 from the end (0, 0). When both ends coincide there is no direction to project on, and the
// distance to that point is expected. In the diagonal row the nearest point is (1, 1), hence the
// square root of 2.
const DistanceCase kDistances[] = {
    {"AboveMiddle", 5, 5, 0, 0, 10, 0, 5},
    {"BeforeStart", -3, 4, 0, 0, 10, 0, 5},
    {"AfterEnd", 13, -4, 0, 0, 10, 0, 5},
    {"OnSegment", 7, 0, 0, 0, 10, 0, 0},
    {"ZeroLengthSegment", 3, 4, 0, 0, 0, 0, 5},
    {"Diagonal", 0, 2, 0, 0, 2, 2, static_cast<float>(M_SQRT2)},
};

class PointLineDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(PointLineDistance, ToTheNearestPointOfTheSegment) {
  const DistanceCase& c = GetParam();
  EXPECT_NEAR(REUtils::pointLineDistance(c.px, c.py, c.ax, c.ay, c.bx, c.by), c.expected, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(REUtils, PointLineDistance, ::testing::ValuesIn(kDistances),
                         [](const ::testing::TestParamInfo<DistanceCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(REUtilsHitTest, PointInLineNeedsTwoPointsAndAStrictlySmallerDistance) {
  Pts line = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  // The query lies exactly on the one vertex given, so the refusal comes from the count and not
  // from the distance.
  EXPECT_FALSE(REUtils::pointInLine(0, 0, line.data(), 1, 5));
  EXPECT_FALSE(REUtils::pointInLine(0, 0, nullptr, 3, 5));
  EXPECT_TRUE(REUtils::pointInLine(5, 0.5f, line.data(), 3, 1));
  // Hits the second segment, x = 10, from 0.5 away; the first segment is 7 away, so the search has
  // to go past it.
  EXPECT_TRUE(REUtils::pointInLine(10.5f, 7, line.data(), 3, 1));
  EXPECT_FALSE(REUtils::pointInLine(5, 1, line.data(), 3, 1));  // exactly the width away
  // The point is 5 from both segments but right on the line from the last vertex back to the
  // first, so this also shows that the polyline is not closed.
  EXPECT_FALSE(REUtils::pointInLine(5, 5, line.data(), 3, 1));
}

struct PolyCase {
  const char* name;
  float x, y;
  bool inside;
};

// The points keep clear of the border of the unit square, so the answer for a point exactly on an
// edge is left open here.
const PolyCase kSquarePoints[] = {
    {"Centre", 0.5f, 0.5f, true},
    {"Right", 1.5f, 0.5f, false},
    {"Below", 0.5f, -0.1f, false},
    {"Above", 0.5f, 1.1f, false},
};

class PointInPoly : public ::testing::TestWithParam<PolyCase> {};

TEST_P(PointInPoly, SameAnswerForBothOrientations) {
  const PolyCase& c = GetParam();
  Pts ccw = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  // The same ring read backwards, which flips its orientation without moving a corner.
  Pts cw(ccw.rbegin(), ccw.rend());
  EXPECT_EQ(REUtils::pointInPoly(ccw.data(), 4, c.x, c.y), c.inside);
  EXPECT_EQ(REUtils::pointInPoly(cw.data(), 4, c.x, c.y), c.inside);
}

INSTANTIATE_TEST_SUITE_P(REUtils, PointInPoly, ::testing::ValuesIn(kSquarePoints),
                         [](const ::testing::TestParamInfo<PolyCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(REUtilsHitTest, PointInConcavePolygonAndEmptyInput) {
  Pts l = {{0, 0, 0}, {0, 2, 0}, {1, 2, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}};
  EXPECT_TRUE(REUtils::pointInPoly(l.data(), 6, 0.5f, 1.5f));
  // (1.5, 1.5) is in the notch of the L: inside its bounding box but outside the outline, so a box
  // test alone would answer wrongly.
  EXPECT_FALSE(REUtils::pointInPoly(l.data(), 6, 1.5f, 1.5f));
  EXPECT_FALSE(REUtils::pointInPoly(l.data(), 0, 0.5f, 0.5f));
}

TEST(REUtilsHitTest, QuadrilateralIncludesItsBorder) {
  // A square turned by 45 degrees around (0, 0), corners in order.
  Pts quad = {{0, -2, 0}, {2, 0, 0}, {0, 2, 0}, {-2, 0, 0}};
  // The edges satisfy |x| + |y| = 2. (1, 1) sums to 2 and counts as inside; (1.5, 1.5) sums to 3
  // and is outside, although the axis-aligned box around the corners contains it.
  EXPECT_TRUE(REUtils::isContainInRect(quad.data(), 0, 0));
  EXPECT_TRUE(REUtils::isContainInRect(quad.data(), 1, 1));  // on an edge
  EXPECT_TRUE(REUtils::isContainInRect(quad.data(), 2, 0));  // a corner
  EXPECT_FALSE(REUtils::isContainInRect(quad.data(), 1.5f, 1.5f));
  EXPECT_FALSE(REUtils::isContainInRect(quad.data(), -2.1f, 0));
}

// ---- Minimum-area rectangle -----------------------------------------------------------

bool hasCorner(const IMVector3X<double>* rect, double x, double y) {
  // Searches all four corners, so the tests do not depend on which corner the rectangle starts
  // from.
  for (int k = 0; k < 4; ++k) {
    if (std::hypot(rect[k].x - x, rect[k].y - y) < 1e-4) return true;
  }
  return false;
}

TEST(REUtilsMinAreaRec, AxisAlignedRectangleIsItself) {
  Pts r = {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}};
  IMVector3X<double> rect[4];
  EXPECT_NEAR(REUtils::MinAreaRec(r.data(), 4, rect), 8, 1e-5);
  EXPECT_TRUE(hasCorner(rect, 0, 0));
  EXPECT_TRUE(hasCorner(rect, 4, 0));
  EXPECT_TRUE(hasCorner(rect, 4, 2));
  EXPECT_TRUE(hasCorner(rect, 0, 2));
}

TEST(REUtilsMinAreaRec, TurnedOutlineGetsATurnedRectangle) {
  // A 4 x 2 rectangle turned by 30 degrees plus a point inside it: the axis
  // aligned box would be much larger.
  double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  // Turns a point counter-clockwise about the origin, so outlines can be written in the
  // rectangle's own 4 x 2 axes.
  auto at = [&](double a, double b) { return IMVector3X<double>(c * a - s * b, s * a + c * b, 0); };
  Pts pts = {at(0, 0), at(4, 0), at(4, 2), at(2, 1), at(0, 2)};
  IMVector3X<double> rect[4];
  // The area must be 4 * 2 = 8. The axis-aligned box of these points is about 4.46 by 3.73, an
  // area near 16.7.
  EXPECT_NEAR(REUtils::MinAreaRec(pts.data(), 5, rect), 8, 1e-4);
  EXPECT_TRUE(hasCorner(rect, at(0, 0).x, at(0, 0).y));
  EXPECT_TRUE(hasCorner(rect, at(4, 2).x, at(4, 2).y));
  // Corners go round the rectangle: opposite corners are a diagonal apart.
  EXPECT_NEAR(std::hypot(rect[0].x - rect[2].x, rect[0].y - rect[2].y), std::sqrt(20.0), 1e-4);
  // Both pairs are needed: if two neighbouring corners were swapped, indices two apart would be
  // joined by a side of 4 or 2 instead of the diagonal, sqrt(16 + 4).
  EXPECT_NEAR(std::hypot(rect[1].x - rect[3].x, rect[1].y - rect[3].y), std::sqrt(20.0), 1e-4);
}

TEST(REUtilsMinAreaRec, RepeatedPointsShrinkToThePoint) {
  Pts pts = {{3, 4, 0}, {3, 4, 0}};
  IMVector3X<double> rect[4];
  EXPECT_EQ(REUtils::MinAreaRec(pts.data(), 2, rect), 0);
  EXPECT_TRUE(hasCorner(rect, 3, 4));
  // hasCorner is content with a single match, so another corner is read directly to see that it
  // collapsed to the point as well.
  EXPECT_EQ(rect[2].x, 3);
  // An outline that repeats its first point still finds the rectangle.
  Pts closed = {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}, {0, 0, 0}};
  EXPECT_NEAR(REUtils::MinAreaRec(closed.data(), 5, rect), 8, 1e-5);
}

TEST(REUtilsSplitRect, CellsInRowMajorOrder) {
  Pts rect = {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}};
  tessaryn_indoor::vector<IMVector3X<double>> out;
  // Two columns along the first edge and one row give two cells of 2 x 2. Each cell writes its own
  // four corners, so the shared edge at x = 2 appears twice.
  REUtils::SplitRect(rect.data(), 2, 1, out);
  ASSERT_EQ(out.size(), 8u);
  const double halves[8][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {2, 0}, {4, 0}, {4, 2}, {2, 2}};
  for (int k = 0; k < 8; ++k) {
    EXPECT_NEAR(out[k].x, halves[k][0], 1e-6) << k;
    EXPECT_NEAR(out[k].y, halves[k][1], 1e-6) << k;
  }
  // The vector is not cleared: 3 x 2 cells add 24 points behind the 8 already there. Index 8 + 4 *
  // 5 + 2 is then the third corner of the sixth cell, (4, 2).
  REUtils::SplitRect(rect.data(), 3, 2, out);  // appends
  EXPECT_EQ(out.size(), 8u + 4 * 6);
  EXPECT_NEAR(out[8 + 4 * 5 + 2].x, 4, 1e-6);  // last cell's far corner
  EXPECT_NEAR(out[8 + 4 * 5 + 2].y, 2, 1e-6);
  // A zero column count adds nothing and leaves the earlier points in place.
  REUtils::SplitRect(rect.data(), 0, 2, out);
  EXPECT_EQ(out.size(), 32u);
}

// ---- Screen boxes ---------------------------------------------------------------------

TEST(REUtilsBoxes, UnionOfTwoBoxes) {
  // Here boxes are corner pairs: x and y take the smaller value, z and w the larger. The result
  // mixes both inputs, with -1 and 5 from the second box and 1 and 2 from the first.
  _GLKVector4f u = REUtils::combinBoxs(box(0, 1, 2, 3), box(-1, 2, 1, 5));
  EXPECT_EQ(u.x, -1);
  EXPECT_EQ(u.y, 1);
  EXPECT_EQ(u.z, 2);
  EXPECT_EQ(u.w, 5);
}

struct CollisionCase {
  const char* name;
  _GLKVector4f a, b;
  bool collide;
};

// Boxes are corner pairs, and sharing the single point (1, 1) already counts as a collision. The
// separated rows each leave a gap on one axis while overlapping or touching on the other, so both
// axes must be tested.
const CollisionCase kCollisions[] = {
    {"Touching", box(0, 0, 1, 1), box(1, 1, 2, 2), true},
    {"Overlapping", box(0, 0, 2, 2), box(1, 1, 3, 3), true},
    {"Contained", box(0, 0, 5, 5), box(1, 1, 2, 2), true},
    {"Left", box(0, 0, 1, 1), box(1.01f, 0, 2, 1), false},
    {"Right", box(2, 0, 3, 1), box(0, 0, 1.99f, 1), false},
    {"Below", box(0, 0, 1, 1), box(0, 1.5f, 1, 2), false},
    {"Above", box(0, 3, 1, 4), box(0, 0, 1, 2), false},
};

class RectCollision : public ::testing::TestWithParam<CollisionCase> {};

TEST_P(RectCollision, OverlapOrTouch) {
  const CollisionCase& c = GetParam();
  EXPECT_EQ(REUtils::isTwoRectCollision(c.a, c.b), c.collide);
  // Swapping the arguments must not change the answer.
  EXPECT_EQ(REUtils::isTwoRectCollision(c.b, c.a), c.collide);
}

INSTANTIATE_TEST_SUITE_P(REUtils, RectCollision, ::testing::ValuesIn(kCollisions),
                         [](const ::testing::TestParamInfo<CollisionCase>& info) {
                           return std::string(info.param.name);
                         });

struct ViewCase {
  const char* name;
  _GLKVector4f r;  // x, y, width, height, view-centred
  bool out;
};

// A 100 x 80 view centred on the origin spans -50 to 50 and -40 to 40. A box from x = -70 with
// width 19 ends at -51 and is out; with width 20 it ends at -50, touches the edge and still counts
// as in view.
const ViewCase kViews[] = {
    {"Centre", box(-10, -10, 20, 20), false},    {"LeftOut", box(-70, 0, 19, 5), true},
    {"LeftTouching", box(-70, 0, 20, 5), false}, {"RightOut", box(50.5f, 0, 5, 5), true},
    {"BelowOut", box(0, -42, 5, 1), true},       {"AboveOut", box(0, 40.5f, 5, 5), true},
    {"Straddling", box(45, 35, 20, 20), false},
};

class OutOfView : public ::testing::TestWithParam<ViewCase> {};

TEST_P(OutOfView, InAHundredByEightyView) {
  const ViewCase& c = GetParam();
  EXPECT_EQ(REUtils::outOfView(c.r, 100, 80), c.out);
}

INSTANTIATE_TEST_SUITE_P(REUtils, OutOfView, ::testing::ValuesIn(kViews),
                         [](const ::testing::TestParamInfo<ViewCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(REUtilsBoxes, ViewCentredBoxToScreenPixels) {
  // The input is a corner pair with y up from the view centre; the output has y down from the top
  // left. So x = -10 + 100 = 90, and the upper edge 25 becomes 50 - 25 = 25 while the lower edge 5
  // becomes 50 - 5 = 45, which swaps the roles of the two y values.
  _GLKVector4f t = REUtils::translateCoords(box(-10, 5, 30, 25), 200, 100);
  EXPECT_EQ(t.x, 90);
  EXPECT_EQ(t.y, 25);
  EXPECT_EQ(t.z, 130);
  EXPECT_EQ(t.w, 45);

  float c[8];
  // The same box as above, but given as position and size: 40 wide and 20 high instead of a far
  // corner at (30, 25). The output is four x, y pairs going round the rectangle.
  REUtils::getCollisionBox(c, box(-10, 5, 40, 20), 200, 100);
  const float want[8] = {90, 25, 130, 25, 130, 45, 90, 45};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(c[k], want[k]) << k;
}

// ---- Rotated label quads -------------------------------------------------------------

TEST(REUtilsQuad, UprightAndTurnedCornerOrder) {
  // Six vertices of x, y, z: two triangles that share the diagonal from bottom right to top left.
  float q[18];
  REUtils::getRotatedRectPoint(10, 20, 1, 2, 0, 4, 2, q, 0.5f, false);
  // Centre (11, 22); BL, BR, TL, BR, TL, TR.
  const float upright[6][2] = {{9, 21}, {13, 21}, {9, 23}, {13, 21}, {9, 23}, {13, 23}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(q[3 * i], upright[i][0]) << i;
    EXPECT_FLOAT_EQ(q[3 * i + 1], upright[i][1]) << i;
    EXPECT_FLOAT_EQ(q[3 * i + 2], 0.5f);
  }
  // The last flag puts the opposite corner in every slot, which equals a half turn about the
  // centre: the area covered is the same, but the vertex order is reversed.
  REUtils::getRotatedRectPoint(10, 20, 1, 2, 0, 4, 2, q, 0.5f, true);
  // TR, TL, BR, TL, BR, BL.
  const float turned[6][2] = {{13, 23}, {9, 23}, {13, 21}, {9, 23}, {13, 21}, {9, 21}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(q[3 * i], turned[i][0]) << i;
    EXPECT_FLOAT_EQ(q[3 * i + 1], turned[i][1]) << i;
  }
}

TEST(REUtilsQuad, QuarterTurnAndItsBoundingBox) {
  float q[18];
  REUtils::getRotatedRectPoint(0, 0, 0, 0, static_cast<float>(M_PI / 2), 4, 2, q, 0, false);
  // Bottom-left (-2, -1) turned counter-clockwise lands at (1, -2).
  EXPECT_NEAR(q[0], 1, 1e-5);
  EXPECT_NEAR(q[1], -2, 1e-5);
  // After the quarter turn the 4 x 2 quad is 2 wide and 4 high, so the box runs from (-1, -2) to
  // (1, 2).
  _GLKVector4f b = REUtils::combinBoxs(q);
  EXPECT_NEAR(b.x, -1, 1e-5);
  EXPECT_NEAR(b.y, -2, 1e-5);
  EXPECT_NEAR(b.z, 1, 1e-5);
  EXPECT_NEAR(b.w, 2, 1e-5);
}

TEST(REUtilsQuad, BoxOfVerticesZeroOneTwoAndFive) {
  float q[18] = {0};
  // In the quad layout these four indices are the distinct corners: bottom left, bottom right, top
  // left and top right.
  const int used[4] = {0, 1, 2, 5};
  const float xy[4][2] = {{1, 2}, {3, -1}, {-2, 4}, {0, 7}};
  for (int k = 0; k < 4; ++k) {
    q[3 * used[k]] = xy[k][0];
    q[3 * used[k] + 1] = xy[k][1];
  }
  // If these outliers were read, they would move the right edge to 100 and the lower edge to -100.
  q[3 * 3] = 100;  // vertices 3 and 4 repeat corners and are not read
  q[3 * 4 + 1] = -100;
  _GLKVector4f b = REUtils::combinBoxs(q);
  EXPECT_EQ(b.x, -2);
  EXPECT_EQ(b.y, -1);
  EXPECT_EQ(b.z, 3);
  EXPECT_EQ(b.w, 7);
  // A null array gives an inverted box, with its minimum above its maximum on both axes, which
  // callers can tell from a real one.
  _GLKVector4f none = REUtils::combinBoxs(static_cast<const float*>(nullptr));
  EXPECT_GT(none.x, none.z);
  EXPECT_GT(none.y, none.w);
}

// ---- Bytes and time --------------------------------------------------------------------

TEST(REUtilsBytes, BigEndianCopyReversesBytes) {
  const unsigned char src[4] = {0x12, 0x34, 0x56, 0x78};
  uint32_t v = 0;
  REUtils::bigEndianMemcpy(&v, src, 4);
  // The comparison as an integer assumes a little-endian host, where the reversed bytes 78 56 34
  // 12 read back as 0x12345678.
  EXPECT_EQ(v, 0x12345678u);
  unsigned char inPlace[5] = {1, 2, 3, 4, 5};
  // Source and destination are the same buffer, so the bytes must be swapped in pairs: a plain
  // front-to-back copy would give 5, 4, 3, 4, 5. The odd length leaves the middle byte where it
  // is.
  REUtils::bigEndianMemcpy(inPlace, inPlace, 5);
  const unsigned char reversed[5] = {5, 4, 3, 2, 1};
  EXPECT_EQ(std::memcmp(inPlace, reversed, 5), 0);
  unsigned char untouched[2] = {9, 9};
  REUtils::bigEndianMemcpy(untouched, src, 0);
  // The length is signed, and a negative one must write nothing, just like zero.
  REUtils::bigEndianMemcpy(untouched, src, -3);
  EXPECT_EQ(untouched[0], 9);
}

TEST(REUtilsBytes, BigEndianDouble) {
  const unsigned char src[8] = {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18};
  double d = 0;
  REUtils::bigEndianMemcpy(&d, src, 8);
  // Exact equality is right here because the bytes are moved and no arithmetic rounds them. All
  // eight must be reversed as one unit, not as two groups of four.
  EXPECT_EQ(d, 3.141592653589793);
}

TEST(REUtilsTime, WallClockSeconds) {
  double a = REUtils::getTime();
  double b = REUtils::getTime();
  EXPECT_GT(a, 1.6e9);  // after 2020
  // Equality is allowed because both reads may fall within one step of the clock.
  EXPECT_GE(b, a);
}

// Screen positions become ints only through this: far-off and non-number
// values land on the nearest end of the range instead of being undefined.
TEST(REUtilsClampToInt, TruncatesInsideTheRangeAndClampsOutside) {
  struct Case {
    double value;
    int expected;
  };
  // The rows at 2147483648 and -2147483649 are one past each end of a 32-bit int, and a double
  // holds both exactly. NaN fails every ordered comparison, so range checks alone do not settle
  // it; the expected answer is 0.
  const Case cases[] = {
      {0.0, 0},
      {2.9, 2},
      {-2.9, -2},
      {2147483646.5, 2147483646},
      {2147483648.0, INT_MAX},
      {1e30, INT_MAX},
      {INFINITY, INT_MAX},
      {-2147483649.0, INT_MIN},
      {-1e30, INT_MIN},
      {-INFINITY, INT_MIN},
      {NAN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(REUtils::clampToInt(c.value), c.expected) << c.value;
}

}  // namespace
