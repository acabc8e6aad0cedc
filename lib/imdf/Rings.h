// Ring clean-up for the building records: the engine fills clockwise rings
// only, and some of its geometry helpers expect the first point repeated at
// the end. IMDF follows GeoJSON, whose outer rings are counter-clockwise, so
// nearly every ring an import sees must be turned round.
#pragma once

#include <vector>

#include "imbwriter.h"

namespace imdf {

// Twice the signed area of the ring in offset units (x east, y north):
// positive for counter-clockwise rings. A closing point changes nothing.
double signedArea2(const imbwriter::Ring& ring);

enum class RingCheck {
  kOk,
  kTooFewPoints,  // fewer than 3 distinct points once duplicates are gone
  kNoArea,        // all points on one line
};

// Drops consecutive duplicate points (rounding to millionths of a degree
// makes many), closes the ring and makes it clockwise. `reversed` (optional)
// says whether the ring had to be turned round. The ring is left as cleaned
// even when it is refused.
RingCheck normaliseRing(imbwriter::Ring& ring, bool* reversed);

// The convex hull of the points as a closed clockwise ring; empty when the
// points span no area.
imbwriter::Ring convexHull(std::vector<imbwriter::Point> points);

// The point halfway along the polyline, measured in metres-like units where
// x is scaled by `xScale` (the cosine of the latitude), so that a door drawn
// as a line gets its marker in the middle of the doorway.
imbwriter::Point pointHalfwayAlong(const std::vector<imbwriter::Point>& line, double xScale);

// Whether the point lies inside the closed ring or on its boundary.
bool pointInRing(const imbwriter::Point& point, const imbwriter::Ring& ring);

// Whether `inner` lies inside `outer`: most of its points do. A ring after
// the first of a GeoJSON polygon is a hole only then; exporters also write
// disjoint parts of one floor as such rings.
bool ringInsideRing(const imbwriter::Ring& inner, const imbwriter::Ring& outer);

// The distance from the point to the ring's boundary, in units of the
// offsets' y axis, with x scaled by `xScale` (the cosine of the latitude).
double distanceToBoundary(const imbwriter::Point& point, const imbwriter::Ring& ring,
                          double xScale);

}  // namespace imdf
