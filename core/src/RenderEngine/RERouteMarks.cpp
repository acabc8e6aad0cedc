/*
 * Walks the path steps of a route tree once, in travel order, and compares the floor of each step
 * that has points with that of the one before it. Start, end and floor changes all come out of
 * this comparison, filtered to the requested floor. The marks hold copied coordinates, and
 * markerText later words a single change without needing the tree.
 */
#include "RERouteMarks.h"

#include <stdio.h>

#include "IMFeature.h"
#include "IMRoutePlanning.h"

namespace IndoorMap {

namespace {

IMVector2X<double> pointOf(const IMFeature& step, int k) {
  const IMVector3X<double>& p = step.mGeometry.mPoints[k];
  return IMVector2X<double>(p.x, p.y);
}

bool hasPoints(const IMFeature& step) {
  return step.mGeometry.mPoints != nullptr && step.mGeometry.mPointsCount > 0;
}

}  // namespace

void RERouteMarks::collect(const IMFeature* route, int floor) {
  // mStart and mEnd keep their old values here, so they mean something only while their flag is
  // true.
  mHasStart = false;
  mHasEnd = false;
  mStartId = tessaryn_indoor::string();
  mEndId = tessaryn_indoor::string();
  mChanges.clear();
  // The child count is checked before the fixed child indices are used; a shorter tree leaves the
  // marks empty.
  if (route == nullptr || route->mFeatures == nullptr ||
      route->mFeaturesCount < IMRoutePlanning::kRouteChildren) {
    return;
  }
  mStartId = route->mFeatures[IMRoutePlanning::kStartChild].mId;
  mEndId = route->mFeatures[IMRoutePlanning::kEndChild].mId;
  const IMFeature& path = route->mFeatures[IMRoutePlanning::kPathChild];
  const IMFeature* previous = nullptr;  // the last step with points so far
  for (int i = 0; i < path.mFeaturesCount && path.mFeatures != nullptr; ++i) {
    const IMFeature& step = path.mFeatures[i];
    if (!hasPoints(step)) continue;
    if (previous == nullptr) {
      if (step.mFloor == floor) {
        mHasStart = true;
        mStart = pointOf(step, 0);
      }
    } else if (previous->mFloor != step.mFloor) {
      // With steps on floors 1, 1, 2, floor 1 gets a leave at the second step's last point and
      // floor 2 an arrival at the third step's first point; floor 3 gets nothing.
      if (previous->mFloor == floor) {
        FloorChange leave;
        leave.at = pointOf(*previous, previous->mGeometry.mPointsCount - 1);
        leave.otherFloor = step.mFloor;
        leave.otherFloorName = step.mName;
        leave.leaving = true;
        mChanges.push_back(leave);
      }
      if (step.mFloor == floor) {
        FloorChange arrive;
        arrive.at = pointOf(step, 0);
        arrive.otherFloor = previous->mFloor;
        arrive.otherFloorName = previous->mName;
        arrive.leaving = false;
        mChanges.push_back(arrive);
      }
    }
    previous = &step;
  }
  if (previous != nullptr && previous->mFloor == floor) {
    mHasEnd = true;
    mEnd = pointOf(*previous, previous->mGeometry.mPointsCount - 1);
  }
}

tessaryn_indoor::string RERouteMarks::markerText(const FloorChange& change) {
  char text[96];
  if (change.otherFloorName.empty()) {
    snprintf(text, sizeof(text), "%s floor %d", change.leaving ? "to" : "from", change.otherFloor);
  } else {
    // The name is cut at 80 bytes, so "from ", the name and the terminator take at most 86 of the
    // 96.
    snprintf(text, sizeof(text), "%s %.80s", change.leaving ? "to" : "from",
             change.otherFloorName.text());
  }
  return tessaryn_indoor::string(text);
}

}  // namespace IndoorMap
