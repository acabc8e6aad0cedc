// Numeric helpers shared across the engine: geodesic distance between
// longitude/latitude points, angle normalisation, the scale level of a
// metres-per-pixel unit, number/text conversions, upper-casing and random
// numbers.
#pragma once

#include "IMString.h"
#include "IMVectorX.h"

namespace IndoorMap {

// Geodesic distance in metres on the WGS-84 ellipsoid (Vincenty's inverse
// formula), arguments in degrees. The same point twice gives 0. Nearly
// antipodal points, where the iteration does not settle within 20 rounds,
// give the value of the last round, which can be tens of kilometres off;
// everywhere else the result is exact to well below a millimetre.
double distanceBetween(double lon1, double lat1, double lon2, double lat2);
// The same for points whose x is the longitude and y the latitude; z is ignored.
double distanceBetween(IMVector3X<double> a, IMVector3X<double> b);
double IMDistance(double lon1, double lat1, double lon2, double lat2);

// Brings an angle in degrees into 0..360 (`positive`) or -180..180; the end
// values themselves are kept. Infinite or NaN angles give NaN.
double IMDegreeToDegree(double degrees, bool positive);
// Radians to degrees at float precision, normalised into -180..180.
double IMRadianToDegree(double radians);
// Degrees normalised into -180..180, then to radians at float precision.
double IMDegreeToRadian(double degrees);

// The zoom level (12 widest .. 23 closest) of a metres-per-pixel unit. Whole
// numbers from 10 to 25 are taken as levels already.
int getScaleLevel(float unit);

// "%d", "%lld" and "%f", at most 31 characters.
tessaryn_indoor::string IMToString(int value);
tessaryn_indoor::string IMToString(long value);
tessaryn_indoor::string IMToString(double value);

// The leading decimal number of `text`; 0 for null text or text that does not
// start with a digit (so a sign or a blank in front gives 0).
long IMToLong(const char* text);
long IMToLong(tessaryn_indoor::string& text);

// Upper-cases ASCII a-z of `text` in place and returns a copy of it. An empty
// text is left without storage.
tessaryn_indoor::string IMToUpper(tessaryn_indoor::string& text);

// rand()-based integer: (0, 0) any non-negative value, (a, 0) rand() % a,
// (a, a) a, otherwise a + rand() % (b - a), i.e. in [a, b) when a < b.
int IMRand(int a, int b);
// drand48()-based float: (0, 0) in [0, 1), (a, 0) in [0, a), (a, a) in
// [a, a + 1), otherwise from a towards b, never b itself.
float IMRandf(float a, float b);

}  // namespace IndoorMap
