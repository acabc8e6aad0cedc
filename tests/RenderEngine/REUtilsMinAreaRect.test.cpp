// The minimum-area rectangle from the convex hull and rotating calipers
// against the direct form (every point projected on every edge) on outlines
// of every shape the data holds: convex, concave, turned, with repeated and
// collinear points, and long rings.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "REUtils.h"

using IndoorMap::IMVector3X;
using IndoorMap::REUtils;

namespace {

typedef std::vector<IMVector3X<double>> Pts;

// The direct form in double: for each edge, the box of all points in the
// edge's frame; the first smallest box wins.
double directMinArea(const Pts& pts, IMVector3X<double>* rect) {
  int n = static_cast<int>(pts.size());
  double best = 3.4028235e38;
  for (int i = 0; i < n; ++i) {
    const IMVector3X<double>& o = pts[i == 0 ? n - 1 : i - 1];
    double ex = pts[i].x - o.x, ey = pts[i].y - o.y, len = std::hypot(ex, ey);
    if (!(len > 0)) continue;
    double ux = ex / len, uy = ey / len, vx = -uy, vy = ux;
    double minA = 0, maxA = 0, minB = 0, maxB = 0;
    for (const IMVector3X<double>& q : pts) {
      double a = (q.x - o.x) * ux + (q.y - o.y) * uy, b = (q.x - o.x) * vx + (q.y - o.y) * vy;
      minA = std::min(minA, a), maxA = std::max(maxA, a);
      minB = std::min(minB, b), maxB = std::max(maxB, b);
    }
    double area = (maxA - minA) * (maxB - minB);
    if (!(area < best * (1 - 1e-9))) continue;
    best = area;
    double ma = (maxA + minA) / 2, mb = (maxB + minB) / 2, ha = (maxA - minA) / 2,
           hb = (maxB - minB) / 2;
    double cx = o.x + ma * ux + mb * vx, cy = o.y + ma * uy + mb * vy;
    const double signs[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    for (int k = 0; k < 4; ++k) {
      double a = signs[k][0] * ha, b = signs[k][1] * hb;
      rect[k] = IMVector3X<double>(cx + a * ux + b * vx, cy + a * uy + b * vy, 0);
    }
  }
  return best;
}

Pts ellipse(int n, double rx, double ry, double turn) {
  Pts p;
  for (int i = 0; i < n; ++i) {
    double t = 2 * M_PI * i / n, x = rx * std::cos(t), y = ry * std::sin(t);
    p.push_back(IMVector3X<double>(x * std::cos(turn) - y * std::sin(turn),
                                   x * std::sin(turn) + y * std::cos(turn), 0));
  }
  return p;
}

// A star: concave, its hull edges are no edges of the polygon.
Pts star(int arms, double inner, double outer) {
  Pts p;
  for (int i = 0; i < 2 * arms; ++i) {
    double t = M_PI * i / arms, r = i % 2 ? inner : outer;
    p.push_back(IMVector3X<double>(r * std::cos(t) + 3, r * std::sin(t) - 2, 0));
  }
  return p;
}

Pts randomRing(uint32_t seed, int n) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> d(-50, 50);
  Pts p;
  for (int i = 0; i < n; ++i) p.push_back(IMVector3X<double>(d(random), d(random), 0));
  return p;
}

// A turned rectangle with points along its sides and repeats: the hull
// drops them, the candidates keep their edges.
Pts sidePointsAndRepeats() {
  Pts p;
  double c = std::cos(0.3), s = std::sin(0.3);
  auto at = [&](double a, double b) { return IMVector3X<double>(c * a - s * b, s * a + c * b, 0); };
  for (int i = 0; i <= 10; ++i) p.push_back(at(i, 0));
  p.push_back(at(10, 0));
  for (int i = 1; i <= 4; ++i) p.push_back(at(10, i));
  p.push_back(at(5, 4));
  p.push_back(at(0, 4));
  p.push_back(at(0, 4));
  return p;
}

// Three thousand points, stretched and turned: the calipers go a long way
// round, and the direct form stays quick enough for a test.
Pts longRing() {
  Pts p = randomRing(99, 3000);
  double c = std::cos(1.1), s = std::sin(1.1);
  for (IMVector3X<double>& q : p)
    q = IMVector3X<double>(3 * c * q.x - s * q.y, 3 * s * q.x + c * q.y, 0);
  return p;
}

struct FitCase {
  std::string name;
  Pts pts;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

std::vector<FitCase> fitCases() {
  std::vector<FitCase> cases = {
      {"Triangle", {{0, 0, 0}, {5, 1, 0}, {2, 4, 0}}},
      {"Collinear", {{0, 0, 0}, {1, 1, 0}, {3, 3, 0}, {2, 2, 0}}},
      {"TurnedEllipse", ellipse(97, 10, 3, 0.4)},
      {"Square", {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}}},
      {"Star", star(7, 2, 9)},
      {"SidePointsAndRepeats", sidePointsAndRepeats()},
      {"LongRing", longRing()},
  };
  for (uint32_t seed = 1; seed <= 6; ++seed)
    cases.push_back({"Random" + std::to_string(seed), randomRing(seed, 5 + 40 * seed)});
  return cases;
}

class MinAreaRectFit : public testing::TestWithParam<FitCase> {};

double cornerDistance(const IMVector3X<double>& a, const IMVector3X<double>& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

TEST_P(MinAreaRectFit, FindsTheRectangleOfTheDirectForm) {
  const Pts& pts = GetParam().pts;
  IMVector3X<double> expected[4], rect[4];
  double area = directMinArea(pts, expected);
  float got = REUtils::MinAreaRec(pts.data(), static_cast<int>(pts.size()), rect);
  EXPECT_NEAR(got, area, 1e-5 * std::max(1.0, area));
  double scale = std::max(1.0, cornerDistance(expected[0], expected[2]));
  for (int k = 0; k < 4; ++k)
    EXPECT_LT(cornerDistance(rect[k], expected[k]), 1e-5 * scale) << "corner " << k;
  // Every point lies in the rectangle (up to rounding).
  double ux = rect[1].x - rect[2].x, uy = rect[1].y - rect[2].y;
  double vx = rect[3].x - rect[2].x, vy = rect[3].y - rect[2].y;
  double uu = ux * ux + uy * uy, vv = vx * vx + vy * vy;
  for (const IMVector3X<double>& q : pts) {
    double a = (q.x - rect[2].x) * ux + (q.y - rect[2].y) * uy;
    double b = (q.x - rect[2].x) * vx + (q.y - rect[2].y) * vy;
    EXPECT_GE(a, -1e-6 * (uu + 1));
    EXPECT_LE(a, uu + 1e-6 * (uu + 1));
    EXPECT_GE(b, -1e-6 * (vv + 1));
    EXPECT_LE(b, vv + 1e-6 * (vv + 1));
  }
}

INSTANTIATE_TEST_SUITE_P(REUtilsMinAreaRec, MinAreaRectFit, testing::ValuesIn(fitCases()),
                         [](const testing::TestParamInfo<FitCase>& info) {
                           return info.param.name;
                         });

}  // namespace
