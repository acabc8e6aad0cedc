// 4x4 matrix and vector helpers for the camera and the draw code, shaped like
// the GLKit functions their callers were written against. Matrices are
// column-major (elements 12, 13 and 14 hold the translation); A * B means B is
// applied first. Angles are radians.
#pragma once

#include "GLKTypes.h"

namespace IndoorMap {

_GLKMatrix4 GLKMatrix4Identity();
_GLKMatrix4 GLKMatrix4MakeTranslation(float tx, float ty, float tz);
_GLKMatrix4 GLKMatrix4MakeScale(float sx, float sy, float sz);
// Rotation about the x axis: y' = y cos a - z sin a, z' = y sin a + z cos a.
_GLKMatrix4 GLKMatrix4MakeXRotation(float radians);
// Rotation about the z axis: x' = x cos a - y sin a, y' = x sin a + y cos a.
_GLKMatrix4 GLKMatrix4MakeZRotation(float radians);
// Perspective projection looking along -z, vertical field of view `fovyRadians`.
_GLKMatrix4 GLKMatrix4MakePerspective(float fovyRadians, float aspect, float nearZ, float farZ);
_GLKMatrix4 GLKMatrix4MakeOrtho(float left, float right, float bottom, float top, float nearZ,
                                float farZ);

// left * right: `right` is applied first.
_GLKMatrix4 GLKMatrix4Multiply(_GLKMatrix4 left, _GLKMatrix4 right);
// m * T(tx, ty, tz), m * S(sx, sy, sz): the new step is applied before m.
_GLKMatrix4 GLKMatrix4Translate(_GLKMatrix4 m, float tx, float ty, float tz);
_GLKMatrix4 GLKMatrix4Scale(_GLKMatrix4 m, float sx, float sy, float sz);

// Inverse by Gauss-Jordan elimination with full pivoting. On equal pivot
// magnitudes the candidate found later in the scan wins. A zero pivot makes
// the matrix singular: *isInvertible (when given) becomes false and the
// identity is returned.
_GLKMatrix4 GLKMatrix4Invert(_GLKMatrix4 m, bool* isInvertible);

_GLKVector4f GLKVector4Make(float x, float y, float z, float w);
_GLKVector3f GLKVector3Make(float x, float y, float z);
_GLKVector4f GLKMatrix4MultiplyVector4(_GLKMatrix4 m, _GLKVector4f v);

}  // namespace IndoorMap
