/*
 * Checks the matrix helpers by pushing points through them and comparing the result with values
 * worked out by hand, so a wrong operand order, sign or element layout shows up as a wrong
 * coordinate. Most checks go through apply and expectNear; a few read single elements, which pins
 * the column-major layout that GL expects. Inversion is tested separately, by multiplying each
 * sample matrix with its inverse, and singular input must be reported through the flag.
 */
#include "GLKMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace IndoorMap {
namespace {

// The fourth component is 1, so translations act on the point; with 0 they would drop out.
_GLKVector4f apply(const _GLKMatrix4& m, float x, float y, float z) {
  return GLKMatrix4MultiplyVector4(m, GLKVector4Make(x, y, z, 1));
}

void expectNear(const _GLKVector4f& v, float x, float y, float z, float w, float eps = 1e-5f) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
  EXPECT_NEAR(v.w, w, eps);
}

TEST(GLKMath, MultiplyAppliesTheRightOperandFirst) {
  // T(1, 2, 3) * S(2): scale first, then move.
  _GLKMatrix4 m =
      GLKMatrix4Multiply(GLKMatrix4MakeTranslation(1, 2, 3), GLKMatrix4MakeScale(2, 2, 2));
  expectNear(apply(m, 1, 1, 1), 3, 4, 5, 1);
  EXPECT_FLOAT_EQ(m.m[12], 1);
  // Translate(m, ...) puts the new step before m.
  _GLKMatrix4 s = GLKMatrix4Translate(GLKMatrix4MakeScale(2, 2, 2), 1, 0, 0);
  // The origin moves to x = 1 first and is then doubled to 2; the opposite order would give 1.
  expectNear(apply(s, 0, 0, 0), 2, 0, 0, 1);
  _GLKMatrix4 t = GLKMatrix4Scale(GLKMatrix4MakeTranslation(1, 0, 0), 3, 3, 3);
  expectNear(apply(t, 1, 0, 0), 4, 0, 0, 1);
}

TEST(GLKMath, RotationsTurnCounterClockwise) {
  const float quarter = float(M_PI / 2);
  expectNear(apply(GLKMatrix4MakeZRotation(quarter), 1, 0, 0), 0, 1, 0, 1);
  expectNear(apply(GLKMatrix4MakeXRotation(quarter), 0, 1, 0), 0, 0, 1, 1);
}

TEST(GLKMath, PerspectiveAndOrthoMapTheirVolumeToClipSpace) {
  _GLKMatrix4 p = GLKMatrix4MakePerspective(float(M_PI / 4), 2.0f, 0.01f, 1000.0f);
  EXPECT_FLOAT_EQ(p.m[5], 1.0f / tanf(float(M_PI / 8)));
  // The aspect ratio of 2 halves the x factor, so the view is twice as wide as it is high.
  EXPECT_FLOAT_EQ(p.m[0], p.m[5] / 2);
  EXPECT_NEAR(p.m[10], -1.00002f, 1e-6f);
  // This element makes w = -z, so the camera looks down the negative z axis and the points below
  // have negative z.
  EXPECT_FLOAT_EQ(p.m[11], -1);
  EXPECT_NEAR(p.m[14], -0.0200002f, 1e-7f);
  // A point on the near plane lands on depth -1, on the far plane on +1.
  _GLKVector4f nearPoint = apply(p, 0, 0, -0.01f);
  EXPECT_NEAR(nearPoint.z / nearPoint.w, -1, 1e-4);
  _GLKVector4f farPoint = apply(p, 0, 0, -1000);
  EXPECT_NEAR(farPoint.z / farPoint.w, 1, 1e-4);

  _GLKMatrix4 o = GLKMatrix4MakeOrtho(-50, 50, -25, 25, 0.01f, 100);
  expectNear(apply(o, 50, -25, -0.01f), 1, -1, -1, 1);
  expectNear(apply(o, -50, 25, -100), -1, 1, 1, 1);
}

struct InvertCase {
  const char* name;
  _GLKMatrix4 matrix;
};

class GLKMathInvert : public ::testing::TestWithParam<InvertCase> {};

TEST_P(GLKMathInvert, ProductWithInverseIsIdentity) {
  bool invertible = false;
  _GLKMatrix4 m = GetParam().matrix;
  _GLKMatrix4 inverse = GLKMatrix4Invert(m, &invertible);
  ASSERT_TRUE(invertible);
  _GLKMatrix4 product = GLKMatrix4Multiply(m, inverse);
  for (int i = 0; i < 16; ++i) {
    // In a 4 x 4 array the diagonal sits at 0, 5, 10 and 15, the multiples of 5.
    EXPECT_NEAR(product.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 2e-4f) << "element " << i;
  }
}

// Each later factor goes on the left and so acts later: scale, move, tilt, turn, then project.
_GLKMatrix4 cameraLike() {
  _GLKMatrix4 view = GLKMatrix4Multiply(GLKMatrix4MakeTranslation(0.1f, -0.2f, -1),
                                        GLKMatrix4MakeScale(0.004f, 0.004f, 0.004f));
  view = GLKMatrix4Multiply(GLKMatrix4MakeXRotation(-0.7f), view);
  view = GLKMatrix4Multiply(GLKMatrix4MakeZRotation(1.1f), view);
  return GLKMatrix4Multiply(GLKMatrix4MakePerspective(float(M_PI / 4), 0.5f, 0.01f, 1000), view);
}

_GLKMatrix4 permutation() {
  // Needs row swaps: every diagonal element is 0.
  _GLKMatrix4 m = {};
  // Column-major index 1 is column 0, row 1. Each row and column gets one non-zero element, so the
  // matrix is invertible although elimination meets a zero pivot at once.
  m.m[1] = 2;
  m.m[4] = 3;
  m.m[11] = 1;
  m.m[14] = 4;
  return m;
}

INSTANTIATE_TEST_SUITE_P(Matrices, GLKMathInvert,
                         ::testing::Values(InvertCase{"identity", GLKMatrix4Identity()},
                                           InvertCase{"rotation", GLKMatrix4MakeZRotation(0.3f)},
                                           InvertCase{"camera", cameraLike()},
                                           InvertCase{"permutation", permutation()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GLKMath, SingularMatrixIsReported) {
  _GLKMatrix4 flat = GLKMatrix4MakeScale(1, 0, 1);
  // Starts as the opposite of the expected answer, so the check fails if the call leaves the flag
  // untouched.
  bool invertible = true;
  _GLKMatrix4 result = GLKMatrix4Invert(flat, &invertible);
  EXPECT_FALSE(invertible);
  // The input holds 0 here, so a 1 cannot be the input handed back.
  EXPECT_FLOAT_EQ(result.m[5], 1);
  _GLKMatrix4 zero = {};
  invertible = true;
  GLKMatrix4Invert(zero, &invertible);
  EXPECT_FALSE(invertible);
}

}  // namespace
}  // namespace IndoorMap
