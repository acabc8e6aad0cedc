// Small geometric helpers: distances and containment for hit tests,
// screen-box arithmetic for label collision, rotated label quads, byte order
// and the wall clock. The minimum-area rectangle is in REUtilsMinAreaRect.cpp.
#include <limits.h>
#include <math.h>
#include <string.h>
#include <sys/time.h>

#include "REUtils.h"

namespace IndoorMap {

namespace {

// The geometry helpers work only on their arguments and the caller's arrays, so no call depends on
// an earlier one; getTime alone reads outside state. A _GLKVector4f box comes in two layouts here:
// both combinBoxs, isTwoRectCollision and translateCoords hold it as min x, min y, max x, max y,
// while outOfView and getCollisionBox read a minimum corner plus width and height. Mixing the
// layouts compiles but gives wrong boxes. View coordinates have their origin in the view centre
// with y up; translateCoords and getCollisionBox turn them into screen coordinates with a top-left
// origin and y down.
const float kFloatMax = 3.4028235e38f;

float planeLength(float dx, float dy) { return sqrtf(dx * dx + dy * dy); }

// The sign tells the side: positive when v lies counter-clockwise from u with y up, zero when they
// are parallel.
float crossOf(float ux, float uy, float vx, float vy) { return ux * vy - uy * vx; }

// Corner of a rotated rectangle: centre plus the local offset (a, b) turned
// by the angle whose cosine and sine are given.
void rotatedCorner(float* out, float cx, float cy, float cs, float sn, float a, float b, float z) {
  out[0] = cx + (cs * a - sn * b);
  out[1] = cy + (sn * a + cs * b);
  out[2] = z;
}

}  // namespace

float REUtils::pointLineDistance(float px, float py, float ax, float ay, float bx, float by) {
  float dx = bx - ax;
  float dy = by - ay;
  float len2 = dx * dx + dy * dy;
  float t = 0;
  // t places the foot of the perpendicular along AB, 0 at A and 1 at B. For P (3, 4), A (0, 0), B
  // (2, 0) it is 6 / 4 = 1.5, past the end, so the distance is taken to B. Coinciding ends would
  // divide by zero and are measured as the point A.
  if (len2 != 0) t = ((px - ax) * dx + (py - ay) * dy) / len2;
  if (len2 == 0 || t < 0) return planeLength(px - ax, py - ay);
  if (t > 1) return planeLength(px - bx, py - by);
  return planeLength(px - (ax + t * dx), py - (ay + t * dy));
}

bool REUtils::pointInLine(float px, float py, const IMVector3X<double>* pts, int n, float width) {
  if (pts == nullptr || n <= 1) return false;
  for (int i = 0; i + 1 < n; ++i) {
    float d = pointLineDistance(px, py, static_cast<float>(pts[i].x), static_cast<float>(pts[i].y),
                                static_cast<float>(pts[i + 1].x), static_cast<float>(pts[i + 1].y));
    // The width counts to each side of the line, and the comparison is strict, so a width of 0
    // matches nothing.
    if (width > d) return true;
  }
  return false;
}

bool REUtils::pointInPoly(const IMVector3X<double>* pts, int n, float x, float y) {
  if (pts == nullptr || n < 1) return false;
  bool inside = false;
  double px = x, py = y;
  // j trails i by one and starts at the last point, which closes the ring without a repeated first
  // point.
  for (int i = 0, j = n - 1; i < n; j = i++) {
    const IMVector3X<double>& a = pts[i];
    const IMVector3X<double>& b = pts[j];
    // Even-odd count of the edges crossed by a ray towards +x. The half-open test in y counts a
    // vertex shared by a rising and another rising edge once, and skips horizontal edges, so the
    // division never sees a zero height.
    if ((py < a.y) != (py < b.y) && px < a.x + (b.x - a.x) * (py - a.y) / (b.y - a.y)) {
      inside = !inside;
    }
  }
  return inside;
}

bool REUtils::isContainInRect(const IMVector3X<double>* quad, float x, float y) {
  if (quad == nullptr) return false;
  float qx[4], qy[4];
  for (int i = 0; i < 4; ++i) {
    qx[i] = static_cast<float>(quad[i].x);
    qy[i] = static_cast<float>(quad[i].y);
  }
  // P lies between the opposite sides 0-1 / 3-2 and between 0-3 / 1-2.
  float s1 = crossOf(x - qx[1], y - qy[1], qx[0] - qx[1], qy[0] - qy[1]);
  float s2 = crossOf(x - qx[2], y - qy[2], qx[3] - qx[2], qy[3] - qy[2]);
  float s3 = crossOf(x - qx[0], y - qy[0], qx[3] - qx[0], qy[3] - qy[0]);
  float s4 = crossOf(x - qx[1], y - qy[1], qx[2] - qx[1], qy[2] - qy[1]);
  return s1 * s2 <= 0 && s3 * s4 <= 0;
}

// Appends four corners per cell without clearing out, so 2 rows by 3 columns add 24 points. Rows
// run along side 0-1 and columns along 0-3; corner 2 is never read, so the shape is taken as a
// parallelogram.
void REUtils::SplitRect(const IMVector3X<double>* rect, int rows, int cols,
                        tessaryn_indoor::vector<IMVector3X<double> >& out) {
  if (rect == nullptr || rows <= 0 || cols <= 0) return;
  float p[3] = {static_cast<float>(rect[0].x), static_cast<float>(rect[0].y),
                static_cast<float>(rect[0].z)};
  float e1[3] = {static_cast<float>(rect[1].x - rect[0].x),
                 static_cast<float>(rect[1].y - rect[0].y),
                 static_cast<float>(rect[1].z - rect[0].z)};
  float e2[3] = {static_cast<float>(rect[3].x - rect[0].x),
                 static_cast<float>(rect[3].y - rect[0].y),
                 static_cast<float>(rect[3].z - rect[0].z)};
  auto at = [&](int r, int c) {
    // Fractions come from the indices, not a running sum, so neighbouring cells get identical
    // shared corners.
    float fr = static_cast<float>(r) / rows, fc = static_cast<float>(c) / cols;
    return IMVector3X<double>(p[0] + fr * e1[0] + fc * e2[0], p[1] + fr * e1[1] + fc * e2[1],
                              p[2] + fr * e1[2] + fc * e2[2]);
  };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      out.push_back(at(r, c));
      out.push_back(at(r + 1, c));
      out.push_back(at(r + 1, c + 1));
      out.push_back(at(r, c + 1));
    }
  }
}

_GLKVector4f REUtils::combinBoxs(_GLKVector4f a, _GLKVector4f b) {
  _GLKVector4f r;
  r.x = fminf(a.x, b.x);
  r.y = fminf(a.y, b.y);
  r.z = fmaxf(a.z, b.z);
  r.w = fmaxf(a.w, b.w);
  return r;
}

_GLKVector4f REUtils::combinBoxs(const float* quadVertices) {
  _GLKVector4f r;
  // Starts as an inside-out box that any ordinary vertex replaces. Null input returns it as is,
  // and joining it to a finite box leaves that box unchanged.
  r.x = r.y = kFloatMax;
  r.z = r.w = -kFloatMax;
  if (quadVertices == nullptr) return r;
  // Vertices 0, 1, 2 and 5 are the four distinct corners of the two triangles.
  static const int kCorners[4] = {0, 1, 2, 5};
  for (int k = 0; k < 4; ++k) {
    float x = quadVertices[3 * kCorners[k]];
    float y = quadVertices[3 * kCorners[k] + 1];
    r.x = fminf(r.x, x);
    r.y = fminf(r.y, y);
    r.z = fmaxf(r.z, x);
    r.w = fmaxf(r.w, y);
  }
  return r;
}

bool REUtils::isTwoRectCollision(_GLKVector4f a, _GLKVector4f b) {
  // Boxes that only touch still collide: x ranges 0..2 and 2..4 overlap here.
  return !(a.z < b.x || b.z < a.x || a.w < b.y || b.w < a.y);
}

bool REUtils::outOfView(_GLKVector4f r, float viewWidth, float viewHeight) {
  return r.x + r.z < -viewWidth / 2 || r.x > viewWidth / 2 || r.y + r.w < -viewHeight / 2 ||
         r.y > viewHeight / 2;
}

_GLKVector4f REUtils::translateCoords(_GLKVector4f box, float viewWidth, float viewHeight) {
  _GLKVector4f r;
  r.x = box.x + viewWidth / 2;
  // Flipping y swaps the roles of the edges: the largest y becomes the top. In a 200 by 100 view,
  // (-10, -5, 10, 5) becomes (90, 45, 110, 55).
  r.y = viewHeight / 2 - box.w;
  r.z = box.z + viewWidth / 2;
  r.w = viewHeight / 2 - box.y;
  return r;
}

void REUtils::getCollisionBox(float* out, _GLKVector4f r, float viewWidth, float viewHeight) {
  if (out == nullptr) return;
  float left = r.x + viewWidth / 2;
  float top = viewHeight / 2 - r.y - r.w;
  // Writes eight floats, the corners clockwise on screen from the top left.
  out[0] = left;
  out[1] = top;
  out[2] = left + r.z;
  out[3] = top;
  out[4] = left + r.z;
  out[5] = top + r.w;
  out[6] = left;
  out[7] = top + r.w;
}

void REUtils::getRotatedRectPoint(float x, float y, float offsetX, float offsetY, float angle,
                                  float width, float height, float* out, float z, bool flag) {
  if (out == nullptr) return;
  float cx = x + offsetX, cy = y + offsetY;
  float cs = cosf(angle), sn = sinf(angle);
  float hw = width / 2, hh = height / 2;
  // Local corners: bottom-left, bottom-right, top-left, top-right.
  const float local[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
  static const int kUpright[6] = {0, 1, 2, 1, 2, 3};
  // Each entry is 3 minus its kUpright counterpart, so every vertex moves to the opposite corner,
  // a half turn of the quad. In both orders vertices 0, 1, 2 and 5 stay distinct corners, as
  // combinBoxs expects of its 18 floats.
  static const int kTurned[6] = {3, 2, 1, 2, 1, 0};
  const int* order = flag ? kTurned : kUpright;
  for (int i = 0; i < 6; ++i) {
    rotatedCorner(out + 3 * i, cx, cy, cs, sn, local[order[i]][0], local[order[i]][1], z);
  }
}

void REUtils::bigEndianMemcpy(void* dst, const void* src, int n) {
  if (dst == nullptr || src == nullptr || n <= 0) return;
  unsigned char* d = static_cast<unsigned char*>(dst);
  const unsigned char* s = static_cast<const unsigned char*>(src);
  // Reversing straight across is only right for disjoint ranges; with overlap, early writes would
  // destroy source bytes not yet read.
  if (d + n <= s || s + n <= d) {
    for (int i = 0; i < n; ++i) d[i] = s[n - 1 - i];
    return;
  }
  // Overlapping ranges (typically a value turned round in place): copy, then
  // reverse within the destination.
  memmove(d, s, static_cast<size_t>(n));
  for (int i = 0, j = n - 1; i < j; ++i, --j) {
    unsigned char t = d[i];
    d[i] = d[j];
    d[j] = t;
  }
}

// Seconds since the Unix epoch. The system clock can be set back, so differences between two calls
// may be negative.
double REUtils::getTime() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
}

int REUtils::clampToInt(double v) {
  // Only NaN differs from itself. It must be caught first, since it fails both range tests and
  // casting it to int is undefined.
  if (!(v == v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace IndoorMap
