// Float vector and matrix records shared by geometry and rendering. Laid out
// exactly as GL expects them: plain floats, no padding, matrices column-major
// (elements 12, 13 and 14 hold the translation).
#pragma once

union _GLKVector3f {
  struct {
    float x, y, z;
  };
  struct {
    float r, g, b;
  };
  float v[3];
};

union _GLKVector4f {
  struct {
    float x, y, z, w;
  };
  struct {
    float r, g, b, a;
  };
  float v[4];
};

union _GLKMatrix4 {
  struct {
    float m00, m01, m02, m03;
    float m10, m11, m12, m13;
    float m20, m21, m22, m23;
    float m30, m31, m32, m33;
  };
  float m[16];
};

static_assert(sizeof(_GLKVector3f) == 12, "three packed floats");
static_assert(sizeof(_GLKVector4f) == 16, "four packed floats");
static_assert(sizeof(_GLKMatrix4) == 64, "sixteen packed floats");
