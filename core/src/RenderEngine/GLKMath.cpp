/*
 * Builds, combines, inverts and applies 4x4 float matrices by value, keeping no state between
 * calls. The builders start from the identity or from zeros and overwrite just the elements that
 * differ, while translate and scale build such a matrix and pass it to the general multiply. The
 * element at row r and column c sits at index c * 4 + r, and the loops depend on that layout.
 */
#include "GLKMath.h"

#include <cmath>
#include <utility>

namespace IndoorMap {

namespace {

_GLKMatrix4 zeroMatrix() {
  _GLKMatrix4 m;
  for (float& e : m.m) e = 0.0f;
  return m;
}

}  // namespace

_GLKMatrix4 GLKMatrix4Identity() {
  _GLKMatrix4 m = zeroMatrix();
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  return m;
}

_GLKMatrix4 GLKMatrix4MakeTranslation(float tx, float ty, float tz) {
  _GLKMatrix4 m = GLKMatrix4Identity();
  m.m[12] = tx;
  m.m[13] = ty;
  m.m[14] = tz;
  return m;
}

_GLKMatrix4 GLKMatrix4MakeScale(float sx, float sy, float sz) {
  _GLKMatrix4 m = GLKMatrix4Identity();
  m.m[0] = sx;
  m.m[5] = sy;
  m.m[10] = sz;
  return m;
}

_GLKMatrix4 GLKMatrix4MakeXRotation(float radians) {
  const float c = cosf(radians);
  const float s = sinf(radians);
  _GLKMatrix4 m = GLKMatrix4Identity();
  m.m[5] = c;
  // Index 6 is row 2, column 1, and index 9 is row 1, column 2. Swapping the signs would reverse
  // the turn; as written, 90 degrees takes (0, 1, 0) to (0, 0, 1).
  m.m[6] = s;
  m.m[9] = -s;
  m.m[10] = c;
  return m;
}

_GLKMatrix4 GLKMatrix4MakeZRotation(float radians) {
  const float c = cosf(radians);
  const float s = sinf(radians);
  _GLKMatrix4 m = GLKMatrix4Identity();
  m.m[0] = c;
  m.m[1] = s;
  m.m[4] = -s;
  m.m[5] = c;
  return m;
}

_GLKMatrix4 GLKMatrix4MakePerspective(float fovyRadians, float aspect, float nearZ, float farZ) {
  const float f = 1.0f / tanf(fovyRadians / 2.0f);
  _GLKMatrix4 m = zeroMatrix();
  m.m[0] = f / aspect;
  m.m[5] = f;
  m.m[10] = (farZ + nearZ) / (nearZ - farZ);
  // Puts -z into the result's w, so the later division by w shrinks distant points. With nearZ 1
  // and farZ 3, elements 10 and 14 are -2 and -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3
  // = 1.
  m.m[11] = -1.0f;
  m.m[14] = (2.0f * farZ * nearZ) / (nearZ - farZ);
  return m;
}

_GLKMatrix4 GLKMatrix4MakeOrtho(float left, float right, float bottom, float top, float nearZ,
                                float farZ) {
  _GLKMatrix4 m = GLKMatrix4Identity();
  m.m[0] = 2.0f / (right - left);
  m.m[5] = 2.0f / (top - bottom);
  m.m[10] = -2.0f / (farZ - nearZ);
  // The reversed denominator supplies the minus sign. For left 0 and right 100, the scale is 0.02
  // and the offset -1, so x = 0 maps to -1 and x = 100 to 1.
  m.m[12] = (right + left) / (left - right);
  m.m[13] = (top + bottom) / (bottom - top);
  m.m[14] = (farZ + nearZ) / (nearZ - farZ);
  return m;
}

_GLKMatrix4 GLKMatrix4Multiply(_GLKMatrix4 left, _GLKMatrix4 right) {
  _GLKMatrix4 out;
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += left.m[k * 4 + row] * right.m[col * 4 + k];
      out.m[col * 4 + row] = sum;
    }
  }
  return out;
}

_GLKMatrix4 GLKMatrix4Translate(_GLKMatrix4 m, float tx, float ty, float tz) {
  return GLKMatrix4Multiply(m, GLKMatrix4MakeTranslation(tx, ty, tz));
}

_GLKMatrix4 GLKMatrix4Scale(_GLKMatrix4 m, float sx, float sy, float sz) {
  return GLKMatrix4Multiply(m, GLKMatrix4MakeScale(sx, sy, sz));
}

// Works on a[row][col] in double so that unprojection through a nearly flat
// projection keeps its precision; the pivot choice and the final column
// unscrambling follow the classic full-pivoting scheme.
_GLKMatrix4 GLKMatrix4Invert(_GLKMatrix4 m, bool* isInvertible) {
  double a[4][4];
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) a[row][col] = m.m[col * 4 + row];
  }
  int used[4] = {0, 0, 0, 0};
  int pivotRow[4];
  int pivotCol[4];
  for (int step = 0; step < 4; ++step) {
    double biggest = 0.0;
    int irow = 0;
    int icol = 0;
    for (int j = 0; j < 4; ++j) {
      if (used[j]) continue;
      for (int k = 0; k < 4; ++k) {
        // Starting from 0.0, >= accepts even a zero entry, so an all-zero remainder still yields
        // an unused row and column and reaches the singular test below.
        if (!used[k] && std::fabs(a[j][k]) >= biggest) {
          biggest = std::fabs(a[j][k]);
          irow = j;
          icol = k;
        }
      }
    }
    used[icol] = 1;
    if (irow != icol) {
      for (int l = 0; l < 4; ++l) std::swap(a[irow][l], a[icol][l]);
    }
    pivotRow[step] = irow;
    pivotCol[step] = icol;
    if (a[icol][icol] == 0.0) {
      if (isInvertible) *isInvertible = false;
      return GLKMatrix4Identity();
    }
    const double inverse = 1.0 / a[icol][icol];
    // The inverse is built in the same array: storing 1 before scaling leaves the reciprocal in
    // the pivot's slot, so a pivot of 4 becomes 0.25.
    a[icol][icol] = 1.0;
    for (int l = 0; l < 4; ++l) a[icol][l] *= inverse;
    for (int r = 0; r < 4; ++r) {
      if (r == icol) continue;
      const double factor = a[r][icol];
      a[r][icol] = 0.0;
      for (int l = 0; l < 4; ++l) a[r][l] -= a[icol][l] * factor;
    }
  }
  // Row swaps made during elimination appear as column swaps in the inverse, so they are undone
  // last to first.
  for (int step = 3; step >= 0; --step) {
    if (pivotRow[step] == pivotCol[step]) continue;
    for (int r = 0; r < 4; ++r) std::swap(a[r][pivotRow[step]], a[r][pivotCol[step]]);
  }
  _GLKMatrix4 out;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) out.m[col * 4 + row] = float(a[row][col]);
  }
  if (isInvertible) *isInvertible = true;
  return out;
}

_GLKVector4f GLKVector4Make(float x, float y, float z, float w) {
  _GLKVector4f v;
  v.x = x;
  v.y = y;
  v.z = z;
  v.w = w;
  return v;
}

_GLKVector3f GLKVector3Make(float x, float y, float z) {
  _GLKVector3f v;
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}

_GLKVector4f GLKMatrix4MultiplyVector4(_GLKMatrix4 m, _GLKVector4f v) {
  _GLKVector4f out;
  for (int row = 0; row < 4; ++row) {
    // No division by w happens here; projected points still need it.
    out.v[row] = m.m[row] * v.x + m.m[4 + row] * v.y + m.m[8 + row] * v.z + m.m[12 + row] * v.w;
  }
  return out;
}

}  // namespace IndoorMap
