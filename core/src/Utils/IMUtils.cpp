#include "IMUtils.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace IndoorMap {

namespace {

// WGS-84 as the distance formula uses it.
const double kFlattening = 0.0033528106647474805;  // 1 / 298.257223563
const double kSemiMinorAxis = 6356752.314245179;   // metres
const double kSecondEccentricitySq = 0.006739496742276434;
const double kDegToRad = 0.017453292519943295;
const double kPi = 3.14159265358979323846;

const int kMaxRounds = 20;
const int kMinRounds = 3;
const double kConvergence = 1e-13;

// Terms of one round of the longitude iteration that the final step needs.
struct SigmaTerms {
  double sinSigma;
  double cosSigma;
  double sigma;
  double cosSqAlpha;
  double cos2SigmaM;
};

// One round: the angular distance for the auxiliary longitude `lambda`, and
// the next estimate of lambda.
double vincentyRound(double lambda, double bigL, double sinU1, double cosU1, double sinU2,
                     double cosU2, SigmaTerms& t) {
  const double f = kFlattening;
  double sinLambda = std::sin(lambda);
  double cosLambda = std::cos(lambda);
  double a = cosU2 * sinLambda;
  double b = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
  t.sinSigma = std::sqrt(a * a + b * b);
  t.cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
  t.sigma = std::atan2(t.sinSigma, t.cosSigma);
  if (t.sinSigma == 0.0) {
    // Coincident points: no azimuth, the longitude needs no correction.
    t.cosSqAlpha = 1.0;
    t.cos2SigmaM = t.cosSigma - 2.0 * sinU1 * sinU2;
    return bigL;
  }
  double sinAlpha = cosU1 * cosU2 * sinLambda / t.sinSigma;
  double cosAlpha = std::cos(std::asin(sinAlpha));
  t.cosSqAlpha = cosAlpha * cosAlpha;
  // On the equator cos²α is 0 and the midpoint term is defined as 0.
  t.cos2SigmaM = t.cosSqAlpha != 0.0 ? t.cosSigma - 2.0 * sinU1 * sinU2 / t.cosSqAlpha : 0.0;
  double c = f / 16.0 * t.cosSqAlpha * (4.0 + f * (4.0 - 3.0 * t.cosSqAlpha));
  double m = t.cos2SigmaM;
  return bigL + (1.0 - c) * f * sinAlpha *
                    (t.sigma + c * t.sinSigma * (m + c * t.cosSigma * (2.0 * m * m - 1.0)));
}

double vincentyLength(const SigmaTerms& t) {
  double uSq = t.cosSqAlpha * kSecondEccentricitySq;
  double bigA = 1.0 + uSq / 16384.0 * (4096.0 + uSq * (-768.0 + uSq * (320.0 - 175.0 * uSq)));
  double bigB = uSq / 1024.0 * (256.0 + uSq * (-128.0 + uSq * (74.0 - 47.0 * uSq)));
  double m = t.cos2SigmaM;
  double deltaSigma =
      bigB * t.sinSigma *
      (m + bigB / 4.0 *
               (t.cosSigma * (2.0 * m * m - 1.0) -
                bigB / 6.0 * m * (4.0 * t.sinSigma * t.sinSigma - 3.0) * (4.0 * m * m - 3.0)));
  return kSemiMinorAxis * bigA * (t.sigma - deltaSigma);
}

// Repeated subtraction keeps results bit-identical for ordinary angles; far
// out of range it would never finish, so bring those near first.
double reduceFarAngle(double degrees) {
  if (std::fabs(degrees) > 1e6) return std::fmod(degrees, 360.0);
  return degrees;
}

tessaryn_indoor::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

tessaryn_indoor::string formatted(const char* format, ...) {
  char text[32];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return tessaryn_indoor::string(text);
}

}  // namespace

double distanceBetween(double lon1, double lat1, double lon2, double lat2) {
  const double f = kFlattening;
  double u1 = std::atan((1.0 - f) * std::tan(lat1 * kDegToRad));
  double u2 = std::atan((1.0 - f) * std::tan(lat2 * kDegToRad));
  double sinU1 = std::sin(u1), cosU1 = std::cos(u1);
  double sinU2 = std::sin(u2), cosU2 = std::cos(u2);
  double bigL = (lon2 - lon1) * kDegToRad;
  double lambda = bigL;
  SigmaTerms t;
  for (int round = 1; round <= kMaxRounds; ++round) {
    double next = vincentyRound(lambda, bigL, sinU1, cosU1, sinU2, cosU2, t);
    bool settled = std::fabs((next - lambda) / next) < kConvergence;
    lambda = next;
    if (settled && round >= kMinRounds) break;
  }
  return vincentyLength(t);
}

double distanceBetween(IMVector3X<double> a, IMVector3X<double> b) {
  return distanceBetween(a.x, a.y, b.x, b.y);
}

double IMDistance(double lon1, double lat1, double lon2, double lat2) {
  return distanceBetween(lon1, lat1, lon2, lat2);
}

double IMDegreeToDegree(double degrees, bool positive) {
  if (!std::isfinite(degrees)) return NAN;
  double d = reduceFarAngle(degrees);
  double high = positive ? 360.0 : 180.0;
  double low = positive ? 0.0 : -180.0;
  while (d > high) d -= 360.0;
  while (d < low) d += 360.0;
  return d;
}

double IMRadianToDegree(double radians) {
  float degrees = static_cast<float>(radians * 180.0 / kPi);
  return IMDegreeToDegree(degrees, false);
}

double IMDegreeToRadian(double degrees) {
  return static_cast<float>(IMDegreeToDegree(degrees, false) * kPi / 180.0);
}

int getScaleLevel(float unit) {
  double whole = std::round(static_cast<double>(unit));
  if (unit >= 10.0f && unit <= 25.0f && std::fabs(unit - whole) <= 1e-6) {
    return static_cast<int>(whole);
  }
  static const struct {
    float atLeast;
    int level;
  } kLevels[] = {{2000, 12}, {1000, 13}, {500, 14}, {200, 15}, {100, 16}, {50, 17},
                 {25, 18},   {10, 19},   {5, 20},   {2, 21},   {1, 22}};
  float s = unit * 128.0f;
  for (const auto& row : kLevels) {
    if (s >= row.atLeast) return row.level;
  }
  return 23;
}

tessaryn_indoor::string IMToString(int value) { return formatted("%d", value); }

tessaryn_indoor::string IMToString(long value) {
  return formatted("%lld", static_cast<long long>(value));
}

tessaryn_indoor::string IMToString(double value) { return formatted("%f", value); }

long IMToLong(const char* text) {
  if (text == nullptr || text[0] < '0' || text[0] > '9') return 0;
  // strtol agrees with atol on every representable number and, unlike atol,
  // is defined for overlong digit runs (it saturates).
  return std::strtol(text, nullptr, 10);
}

long IMToLong(tessaryn_indoor::string& text) { return IMToLong(text.c_str()); }

tessaryn_indoor::string IMToUpper(tessaryn_indoor::string& text) {
  if (text.size() == 0) {
    text = tessaryn_indoor::string();
    return tessaryn_indoor::string();
  }
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') text[i] = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

int IMRand(int a, int b) {
  if (a == 0 && b == 0) return std::rand() % 0x7fffffff;
  if (b == 0) return std::rand() % a;
  // In 64 bits, so that b - a cannot overflow for far-apart bounds.
  long long range = a == b ? 1 : static_cast<long long>(b) - a;
  return static_cast<int>(a + std::rand() % range);
}

float IMRandf(float a, float b) {
  double from = a;
  double to = b;
  if (a == 0.0f && b == 0.0f) {
    to = 1.0;
  } else if (b == 0.0f) {
    from = 0.0;
    to = a;
  } else if (a == b) {
    to = from + 1.0;
  }
  float value = static_cast<float>(from + drand48() * (to - from));
  // drand48() can come within 2^-48 of 1, which rounds to the far end in
  // float; keep the range half-open.
  float end = static_cast<float>(to);
  if (value == end && end != static_cast<float>(from)) {
    value = std::nextafter(end, static_cast<float>(from));
  }
  return value;
}

}  // namespace IndoorMap
