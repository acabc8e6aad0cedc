// Ribbons of constant width along polylines: route ribbons with rounded joins
// and round caps plus their arrows, mitred road ribbons, and the two arc
// helpers that round joins and ends.
#include <math.h>

#include "IMFeature.h"
#include "IndoorLog.h"
#include "REUtils.h"

namespace IndoorMap {

namespace {

typedef tessaryn_indoor::vector<_GLKVector3f> Points;

const double kPi = 3.141592653589793;
const double kTwoPi = 6.283185307179586;
// Thinning keeps a point only this far (metres) from the last kept one.
const float kMinSpacing = 1.0f;
// |u + v| below this marks a straight continuation.
const float kStraight = 0.01f;
// A join whose mitre sine is below this reverses the line. It mirrors the
// straightness tolerance: 2 cos(half the turn) < 0.01.
const float kReversed = 0.005f;
// A ribbon never gets more arrows than this, whatever the scale says.
const int kMaxArrows = 100000;

_GLKVector3f make(float x, float y, float z) {
  _GLKVector3f v;
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}

_GLKVector3f sub(const _GLKVector3f& a, const _GLKVector3f& b) {
  return make(a.x - b.x, a.y - b.y, a.z - b.z);
}

float length(const _GLKVector3f& v) { return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z); }

// Unit vector; the length is taken in double so that very short vectors do
// not underflow, and a zero vector stays zero instead of becoming NaN.
_GLKVector3f unit(const _GLKVector3f& v) {
  double len = sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                    static_cast<double>(v.z) * v.z);
  if (!(len > 0) || !isfinite(len)) return make(0, 0, 0);
  return make(static_cast<float>(v.x / len), static_cast<float>(v.y / len),
              static_cast<float>(v.z / len));
}

_GLKVector3f leftNormal(const _GLKVector3f& d) { return make(-d.y, d.x, 0); }

// p + k * d in the plane; z stays p's.
_GLKVector3f offset(const _GLKVector3f& p, float k, const _GLKVector3f& d) {
  return make(p.x + k * d.x, p.y + k * d.y, p.z);
}

_GLKVector3f midpoint(const _GLKVector3f& a, const _GLKVector3f& b) {
  return make((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
}

_GLKVector3f toFloat(const IMVector3X<double>& p) {
  return make(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

// Drops points closer than 1 m to the last kept one, then inner points that
// continue straight on. The line keeps its first and its last input point.
Points preparePolyline(const IMVector3X<double>* points, int n) {
  Points thinned;
  if (points == nullptr || n <= 0) return thinned;
  thinned.push_back(toFloat(points[0]));
  bool lastKept = true;
  for (int i = 1; i < n; ++i) {
    _GLKVector3f p = toFloat(points[i]);
    lastKept = length(sub(p, thinned.back())) >= kMinSpacing;
    if (lastKept) thinned.push_back(p);
  }
  if (!lastKept) thinned.back() = toFloat(points[n - 1]);

  Points kept;
  kept.push_back(thinned[0]);
  for (unsigned i = 1; i + 1 < thinned.size(); ++i) {
    const _GLKVector3f& p = thinned[i];
    _GLKVector3f u = unit(sub(p, kept.back()));
    _GLKVector3f v = unit(sub(p, thinned[i + 1]));
    _GLKVector3f sum = make(u.x + v.x, u.y + v.y, u.z + v.z);
    if (length(sum) >= kStraight) kept.push_back(p);
  }
  if (thinned.size() > 1) kept.push_back(thinned.back());
  return kept;
}

// Geometry of the join at an inner point: the mitre direction b (pointing to
// the left of the path), the mitre length factor 1 / s, and whether the line
// turns back on itself there.
struct Join {
  _GLKVector3f d1, d2;  // unit directions of the incoming and outgoing segment
  _GLKVector3f n1, n2;  // their left normals
  float turn;           // > 0 for a left turn
  _GLKVector3f b;
  float s;
  bool reverses;

  Join(const _GLKVector3f& before, const _GLKVector3f& p, const _GLKVector3f& after) {
    d1 = unit(sub(p, before));
    d2 = unit(sub(after, p));
    n1 = leftNormal(d1);
    n2 = leftNormal(d2);
    turn = d1.x * d2.y - d1.y * d2.x;
    _GLKVector3f diff = make(d1.x - d2.x, d1.y - d2.y, d1.z + d2.z);
    if (fabsf(diff.x) + fabsf(diff.y) < 1e-6f) {
      // No turn at all: the mitre is the plain normal offset.
      b = n1;
      s = 1;
      reverses = false;
      return;
    }
    b = unit(diff);
    if (turn > 0) b = make(-b.x, -b.y, -b.z);
    float c = b.x * d1.x + b.y * d1.y + b.z * d1.z;
    float s2 = 1 - c * c;
    s = s2 > 0 ? sqrtf(s2) : 0;
    reverses = !(s >= kReversed);
  }

  _GLKVector3f leftMitre(const _GLKVector3f& p, float w) const { return offset(p, w / s, b); }
  _GLKVector3f rightMitre(const _GLKVector3f& p, float w) const { return offset(p, -w / s, b); }
};

// The two sides of a route ribbon and its centre line while they are built.
struct RouteSides {
  Points left, right, centre;

  void pair(const _GLKVector3f& l, const _GLKVector3f& r) {
    left.push_back(l);
    right.push_back(r);
  }

  // Round start: from the tip behind the start point out to the first
  // cross-section.
  void startCap(const _GLKVector3f& p, const _GLKVector3f& d, float w, bool addCentre) {
    _GLKVector3f n = leftNormal(d);
    _GLKVector3f l0 = offset(p, w, n);
    _GLKVector3f r0 = offset(p, -w, n);
    Points cap = REUtils::getInterPolatePtsWithDir(p, l0, r0, make(-d.x, -d.y, -d.z));
    int k = static_cast<int>(cap.size());
    if (k % 2 == 1) pair(cap[k / 2], cap[k / 2]);
    for (int i = k / 2 - 1; i >= 0; --i) pair(cap[i], cap[k - 1 - i]);
    pair(l0, r0);
    if (addCentre) centre.push_back(p);
  }

  // Round end: from the last cross-section to the tip ahead of the end point.
  void endCap(const _GLKVector3f& p, const _GLKVector3f& d, float w) {
    _GLKVector3f n = leftNormal(d);
    _GLKVector3f le = offset(p, w, n);
    _GLKVector3f re = offset(p, -w, n);
    pair(le, re);
    centre.push_back(p);
    Points cap = REUtils::getInterPolatePtsWithDir(p, le, re, d);
    int k = static_cast<int>(cap.size());
    for (int i = 0; i < k / 2; ++i) pair(cap[i], cap[k - 1 - i]);
    if (k % 2 == 1) pair(cap[k / 2], cap[k / 2]);
  }

  // Rounded join: the inner side stays on the mitre point while the outer
  // side sweeps an arc of the full ribbon width around it.
  void roundJoin(const Join& j, const _GLKVector3f& p, float w) {
    bool left = j.turn > 0;
    _GLKVector3f inner = left ? j.leftMitre(p, w) : j.rightMitre(p, w);
    float side = left ? -2 * w : 2 * w;
    _GLKVector3f o1 = offset(inner, side, j.n1);
    _GLKVector3f o2 = offset(inner, side, j.n2);
    Points arc = REUtils::getInterPolatePts(inner, o1, o2);
    innerPair(left, inner, o1);
    centre.push_back(midpoint(inner, o1));
    for (unsigned i = 0; i < arc.size(); ++i) innerPair(left, inner, arc[i]);
    innerPair(left, inner, o2);
    centre.push_back(midpoint(inner, o2));
  }

  void innerPair(bool innerIsLeft, const _GLKVector3f& inner, const _GLKVector3f& outer) {
    if (innerIsLeft) {
      pair(inner, outer);
    } else {
      pair(outer, inner);
    }
  }

  void interleave(Points& ribbon) const {
    for (unsigned i = 0; i < left.size(); ++i) {
      ribbon.push_back(right[i]);
      ribbon.push_back(left[i]);
    }
  }
};

const _GLKVector3f kEast = {{1.0f, 0.0f, 0.0f}};

// Lays arrow quads of side w along the centre line, one every `spacing`
// metres, the first `spacing` metres from the start.
void layArrows(const Points& centre, float w, float spacing, Points& arrows) {
  if (!(spacing > 0) || !isfinite(spacing)) return;
  float h = w / 2;
  float remaining = spacing;
  int count = 0;
  for (unsigned i = 0; i + 1 < centre.size(); ++i) {
    const _GLKVector3f& p = centre[i];
    _GLKVector3f d = sub(centre[i + 1], p);
    float len = length(d);
    if (!(remaining <= len)) {
      remaining -= len;  // NaN lengths leave remaining NaN: no more arrows
      continue;
    }
    float alpha = atan2f(d.y, d.x);
    float ca = cosf(alpha), sa = sinf(alpha);
    float t = remaining;
    for (; t <= len && count < kMaxArrows; t += spacing, ++count) {
      float mx = p.x + t * ca, my = p.y + t * sa, z = p.z + 0.001f;
      arrows.push_back(make(mx - h * ca + h * sa, my - h * sa - h * ca, z));
      arrows.push_back(make(mx - h * ca - h * sa, my - h * sa + h * ca, z));
      arrows.push_back(make(mx + h * ca + h * sa, my + h * sa - h * ca, z));
      arrows.push_back(make(mx + h * ca - h * sa, my + h * sa + h * ca, z));
    }
    remaining = t - len;
  }
}

// Normalised start angle and signed sweep from `from` to `to` around centre,
// the short way round.
void arcAngles(const _GLKVector3f& c, const _GLKVector3f& from, const _GLKVector3f& to, double* a0,
               double* h) {
  double s0 = atan2(static_cast<double>(from.y - c.y), static_cast<double>(from.x - c.x));
  double s1 = atan2(static_cast<double>(to.y - c.y), static_cast<double>(to.x - c.x));
  if (s1 - s0 < -kPi) s1 += kTwoPi;
  if (s1 - s0 > kPi) s0 += kTwoPi;
  *a0 = s0;
  *h = s1 - s0;
}

_GLKVector3f onCircle(const _GLKVector3f& c, float r, double theta) {
  return make(static_cast<float>(c.x + r * cos(theta)), static_cast<float>(c.y + r * sin(theta)),
              c.z);
}

float planeDistance(const _GLKVector3f& a, const _GLKVector3f& b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  return sqrtf(dx * dx + dy * dy);
}

void writeRoadVertex(IMVertex& v, int number, const _GLKVector3f& p, const IMStyle& style) {
  v.index = static_cast<uint16_t>(number);
  v.mReserved0[0] = v.mReserved0[1] = 0;
  v.position = make(p.x, p.y, 0);
  v.color = style.mTopColor;
  v.lineColor = style.mLineColor;
}

}  // namespace

Points REUtils::getInterPolatePts(_GLKVector3f centre, _GLKVector3f from, _GLKVector3f to) {
  Points out;
  out.push_back(from);
  double a0, h;
  arcAngles(centre, from, to, &a0, &h);
  if (h == 0 || !isfinite(h)) return out;
  float r = planeDistance(from, centre);
  for (int k = 0; k < 4; ++k) out.push_back(onCircle(centre, r, a0 + k * (h / 4)));
  return out;
}

Points REUtils::getInterPolatePtsWithDir(_GLKVector3f centre, _GLKVector3f from, _GLKVector3f to,
                                         _GLKVector3f dir) {
  Points out;
  double a0, h;
  arcAngles(centre, from, to, &a0, &h);
  float r = planeDistance(from, centre);
  if (h == 0 || !isfinite(h)) {
    out.push_back(from);
  } else {
    // Eighth steps up to the end point inclusive; the slack of 0.1 rad keeps
    // the end point despite rounding, the bound keeps short sweeps finite.
    double step = h / 8;
    for (int k = 0; k <= 16 && fabs(k * step) < fabs(h) + 0.1; ++k) {
      out.push_back(onCircle(centre, r, a0 + k * step));
    }
  }
  const _GLKVector3f& m = out[out.size() / 2];
  if (dir.x * (m.x - centre.x) + dir.y * (m.y - centre.y) < 0) {
    for (unsigned i = 0; i < out.size(); ++i) {
      out[i].x = 2 * centre.x - out[i].x;
      out[i].y = 2 * centre.y - out[i].y;
    }
  }
  return out;
}

Points REUtils::trianglizeLine(const IMVector3X<double>* points, int n, Points& ribbon,
                               float halfWidth) {
  IMLOGD("linewidth=%f", halfWidth);
  ribbon.clear();
  Points line = preparePolyline(points, n);
  RouteSides sides;
  if (line.empty()) return sides.centre;
  float w = halfWidth;
  int last = static_cast<int>(line.size()) - 1;
  if (last == 0) {
    // A line of no length with round caps is a dot.
    sides.startCap(line[0], kEast, w, true);
    sides.endCap(line[0], kEast, w);
    sides.centre.clear();
    sides.centre.push_back(line[0]);
    sides.interleave(ribbon);
    return sides.centre;
  }
  sides.startCap(line[0], unit(sub(line[1], line[0])), w, true);
  for (int i = 1; i < last; ++i) {
    Join j(line[i - 1], line[i], line[i + 1]);
    if (j.reverses) {
      // End here and start again backwards: a round end the ribbon folds
      // around.
      sides.endCap(line[i], j.d1, w);
      sides.startCap(line[i], j.d2, w, false);
    } else {
      sides.roundJoin(j, line[i], w);
    }
  }
  sides.endCap(line[last], unit(sub(line[last], line[last - 1])), w);
  sides.interleave(ribbon);
  return sides.centre;
}

void REUtils::layRouteArrows(const Points& centre, float halfWidth, float spacing, Points& arrows) {
  layArrows(centre, halfWidth, spacing, arrows);
}

void REUtils::triangleRouteData(const IMVector3X<double>* points, int n, Points& ribbon,
                                Points& arrows, float width, float scale) {
  arrows.clear();
  if (points == nullptr || n < 2) return;
  float w = width * scale;
  Points centre = trianglizeLine(points, n, ribbon, w);
  layArrows(centre, w, scale * 40, arrows);
}

int REUtils::vertexRoadLine(IMFeature* f, IMVertex* v, int base) {
  if (f == nullptr || v == nullptr) return 0;
  Points line = preparePolyline(f->mGeometry.mPoints, f->mGeometry.mPointsCount);
  if (line.size() < 2) return 0;
  float w = f->mStyle.mLineSize;
  int last = static_cast<int>(line.size()) - 1;
  // Cross-sections as (right, left) pairs. After a reversal the sides are
  // written the other way round, so the strip turns over instead of crossing.
  Points sections;
  bool flipped = false;
  auto section = [&](const _GLKVector3f& right, const _GLKVector3f& left) {
    sections.push_back(flipped ? left : right);
    sections.push_back(flipped ? right : left);
  };
  _GLKVector3f n0 = leftNormal(unit(sub(line[1], line[0])));
  section(offset(line[0], -w, n0), offset(line[0], w, n0));
  for (int i = 1; i < last; ++i) {
    Join j(line[i - 1], line[i], line[i + 1]);
    if (j.reverses) {
      section(offset(line[i], -w, j.n1), offset(line[i], w, j.n1));
      flipped = !flipped;
    } else {
      section(j.rightMitre(line[i], w), j.leftMitre(line[i], w));
    }
  }
  _GLKVector3f ne = leftNormal(unit(sub(line[last], line[last - 1])));
  section(offset(line[last], -w, ne), offset(line[last], w, ne));

  int count = static_cast<int>(sections.size());
  for (int k = 0; k < count; ++k) {
    writeRoadVertex(v[k], base + k, sections[k], f->mStyle);
    writeRoadVertex(v[count + k], base + count + k, sections[k], f->mStyle);
  }
  return 2 * count;
}

}  // namespace IndoorMap
