/*
 * Checks that vector components can be reached under second names, as envelope sides or colour
 * channels, with a write through one showing in the other.
 */
#include "GLKTypes.h"
#include "IMVectorX.h"

#include <gtest/gtest.h>

using IndoorMap::IMVector4X;

TEST(IMVectorX, EnvelopeSidesAliasComponents) {
  IMVector4X<double> e(1.0, 4.0, 3.0, 2.0);
  EXPECT_EQ(e.left, 1.0);
  EXPECT_EQ(e.top, 4.0);
  EXPECT_EQ(e.right, 3.0);
  EXPECT_EQ(e.bottom, 2.0);
  e.right = 7.0;
  EXPECT_EQ(e.z, 7.0);
}

TEST(GLKTypes, ColourNamesAliasCoordinates) {
  _GLKVector4f c = {{0.1f, 0.2f, 0.3f, 0.4f}};
  EXPECT_EQ(c.r, c.x);
  EXPECT_EQ(c.a, c.v[3]);
}
