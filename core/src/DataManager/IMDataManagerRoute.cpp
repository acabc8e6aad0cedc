// The data manager's route: the text the host set, the parsed route tree and
// the list of its steps on the current floor that the renderer draws, plus
// the stateless point list for the augmented-reality view.
//
// The renderer keeps pointers into the route tree's points until it sees
// `changed` on the route list, and it reads them only under the list's lock.
// So the tree is replaced or deleted only under that lock, and every change
// of the tree sets `changed` in the same locked step.
#include <stdio.h>

#include "IMAutoLock.h"
#include "IMDataManager.h"
#include "IMRoutePlanning.h"
#include "IndoorLog.h"

namespace IMData {

using IndoorMap::IMRoutePlanning;
using tessaryn_indoor::string;

namespace {

// Adds "lon;lat;" of a point in metres of the current building.
void appendLongLat(IMDataManager* manager, string& out, const IMVector3X<double>& p) {
  IMVector3X<double> ll = manager->meterToLongLat(IMVector3X<double>(p.x, p.y, 0));
  char text[128];
  int n = snprintf(text, sizeof(text), "%f;%f;", ll.x, ll.y);
  if (n > 0) out.append(text, static_cast<size_t>(n) < sizeof(text) ? n : sizeof(text) - 1);
}

void shiftPoints(IMFeature* f, double dx, double dy) {
  for (int i = 0; i < f->mGeometry.mPointsCount; ++i) {
    f->mGeometry.mPoints[i].x += dx;
    f->mGeometry.mPoints[i].y += dy;
  }
  for (int i = 0; i < f->mFeaturesCount; ++i) shiftPoints(&f->mFeatures[i], dx, dy);
}

}  // namespace

customVector* IMDataManager::getCurrentRouteFeature() {
  setFloorRoutedata();
  return &mCurrentRouteFeatures;
}

void IMDataManager::setRouteData(const char* json) {
  if (json == nullptr || json[0] == '\0') {
    clearRouteData();
    return;
  }
  // Parse outside the lock: the renderer only has to wait for the swap.
  IMVector2X<double> offset = currentOffset();
  IMFeature* route = IMRoutePlanning::parseRoutePlanning(this, json);
  {
    IMAutoLock guard(&mCurrentRouteFeatures.mLock);
    // The list points into the old tree: it goes first, and the renderer
    // hears of it, also when the new text is no route or belongs elsewhere.
    mCurrentRouteFeatures.mFeatures.clear();
    mCurrentRouteFeatures.changed = 1;
    delete mRouteFeature;
    mRouteFeature = route;
    mRouteOffset = offset;
    mRouteJson = json;
  }
  setFloorRoutedata();
}

void IMDataManager::clearRouteData() {
  IMAutoLock guard(&mCurrentRouteFeatures.mLock);
  mCurrentRouteFeatures.changed = 1;
  mCurrentRouteFeatures.mFeatures.clear();
  delete mRouteFeature;
  mRouteFeature = nullptr;
  mRouteJson = string();
}

string IMDataManager::getRouteJson() {
  IMAutoLock guard(&mCurrentRouteFeatures.mLock);
  return mRouteJson;
}

void IMDataManager::setFloorRoutedata() {
  // The identifier is read before the route lock is taken: a building switch
  // holds the building mutex while it lists the route, so the two are always
  // taken in that order.
  string buildingId = getCurrentBuildingId();
  IMAutoLock guard(&mCurrentRouteFeatures.mLock);
  if (mRouteFeature == nullptr) return;
  if (!(mRouteFeature->mId == buildingId)) return;
  moveRouteToOffset(currentOffset());
  mCurrentRouteFeatures.mFeatures.clear();
  IMFeature* pathfeature = mRouteFeature->mFeaturesCount > IMRoutePlanning::kPathChild
                               ? &mRouteFeature->mFeatures[IMRoutePlanning::kPathChild]
                               : nullptr;
  if (pathfeature == nullptr) {
    IMLOG_NULL(pathfeature);
    return;
  }
  if (pathfeature->mFeatures == nullptr) {
    IMLOG_NULL(pathfeature->mFeatures);
    return;
  }
  for (int i = 0; i < pathfeature->mFeaturesCount; ++i) {
    if (pathfeature->mFeatures[i].mFloor == mCurrentFloor) {
      mCurrentRouteFeatures.mFeatures.push_back(&pathfeature->mFeatures[i]);
    }
  }
  mCurrentRouteFeatures.changed = 1;
}

// Route points are metres relative to the offset current when the route was
// parsed. When its building became current only later, that offset was
// another building's (or none), so the points move by the difference. Called
// under the route lock.
void IMDataManager::moveRouteToOffset(const IMVector2X<double>& offset) {
  if (mRouteOffset.x == offset.x && mRouteOffset.y == offset.y) return;
  shiftPoints(mRouteFeature, mRouteOffset.x - offset.x, mRouteOffset.y - offset.y);
  mRouteOffset = offset;
  mCurrentRouteFeatures.changed = 1;
}

string IMDataManager::getRoutedataOnFloorForAR(string json, int floor) {
  IMLOGD("routestring.c_str()=%s", json.text());
  IMFeature* route = IMRoutePlanning::parseRoutePlanning(this, json.c_str());
  string out;
  if (route == nullptr) return out;
  const IMFeature& path = route->mFeatures[IMRoutePlanning::kPathChild];
  for (int i = 0; i < path.mFeaturesCount; ++i) {
    const IMFeature& step = path.mFeatures[i];
    if (step.mFloor != floor) continue;
    IMLOGD("routefeature->mGeometry.mPointsCount=%d,546456789=%d", step.mGeometry.mPointsCount,
           546456789);
    for (int k = 0; k < step.mGeometry.mPointsCount; ++k) {
      appendLongLat(this, out, step.mGeometry.mPoints[k]);
    }
  }
  const IMFeature& end = route->mFeatures[IMRoutePlanning::kEndChild];
  if (end.mGeometry.mPointsCount > 0) appendLongLat(this, out, end.mGeometry.mPoints[0]);
  if (!out.empty()) out.set_size(out.length() - 1);
  delete route;
  return out;
}

}  // namespace IMData
