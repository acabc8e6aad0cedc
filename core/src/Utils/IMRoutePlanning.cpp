#include "IMRoutePlanning.h"

#include <cjson/cJSON.h>
#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>

#include "IMDataManager.h"
#include "IMUtils.h"
#include "IndoorLog.h"

namespace IndoorMap {

using tessaryn_indoor::string;

namespace {

// Without a data manager the points keep their degrees and float just above
// the floor plane.
const double kRawPointHeight = 0.2;
const int kDegrees = 1;
const int kBuildingMetres = 3;

// The member, or null when obj is not an object or lacks it. cJSON's lookup
// ignores letter case, as the service's documents need.
cJSON* member(cJSON* obj, const char* key) {
  if (obj == nullptr || !cJSON_IsObject(obj)) return nullptr;
  return cJSON_GetObjectItem(obj, key);
}

bool isFiniteNumber(const cJSON* item) {
  return cJSON_IsNumber(item) && isfinite(item->valuedouble);
}

// A coordinate the route may use: a missing one reads as 0 when allowed, a
// present one must be a finite number, since a made-up position would draw
// the route across the world.
bool usableCoordinate(cJSON* obj, const char* key, bool required) {
  cJSON* item = member(obj, key);
  if (item == nullptr) return !required;
  return isFiniteNumber(item);
}

bool usablePosition(cJSON* obj, bool required) {
  return usableCoordinate(obj, "x", required) && usableCoordinate(obj, "y", required);
}

// The leading decimal integer of text as atoi reads it (sign allowed), 0 for
// text without digits or outside the int range.
int decimalInt(const char* text) {
  if (text == nullptr) return 0;
  errno = 0;
  long v = strtol(text, nullptr, 10);
  if (errno == ERANGE || v > INT_MAX || v < INT_MIN) return 0;
  return static_cast<int>(v);
}

// The floor of a step: decimal text, or a number when the service sends one.
int stepFloor(cJSON* step) {
  cJSON* item = member(step, "floor");
  if (cJSON_IsString(item)) return decimalInt(item->valuestring);
  if (isFiniteNumber(item) && item->valuedouble <= INT_MAX && item->valuedouble >= INT_MIN) {
    return static_cast<int>(item->valuedouble);
  }
  return 0;
}

// The status as text: the string itself, a number's integer, "" when absent
// or null. False for a status of any other kind, which is no success.
bool statusText(cJSON* route, string& text) {
  cJSON* item = member(route, "status");
  if (cJSON_IsNumber(item)) {
    text = IMToString(IMRoutePlanning::getJsonInt(route, "status"));
  } else {
    text = IMRoutePlanning::getJsonString(route, "status");
  }
  return item == nullptr || cJSON_IsNull(item) || cJSON_IsNumber(item) || cJSON_IsString(item);
}

// Only an absent status or one reading exactly as the number 0 is success;
// text we cannot read as a number is not taken for success.
bool statusIsSuccess(const string& text) {
  if (text.empty()) return true;
  char* end = nullptr;
  errno = 0;
  long v = strtol(text.text(), &end, 10);
  return errno == 0 && end != text.text() && *end == '\0' && v == 0;
}

// Counts the steps and points a path asks for, so that nothing is allocated
// for a document over the bounds.
bool withinBounds(cJSON* steps) {
  int stepCount = steps == nullptr ? 0 : cJSON_GetArraySize(steps);
  if (stepCount > IMRoutePlanning::kMaxSteps) {
    IMLOGE("route steps=%d,max=%d", stepCount, static_cast<int>(IMRoutePlanning::kMaxSteps));
    return false;
  }
  long points = 0;
  for (cJSON* step = steps == nullptr ? nullptr : steps->child; step != nullptr;
       step = step->next) {
    cJSON* geometry = member(step, "geometry");
    if (cJSON_IsArray(geometry)) points += cJSON_GetArraySize(geometry);
  }
  if (points > IMRoutePlanning::kMaxPoints) {
    IMLOGE("route points=%ld,max=%d", points, static_cast<int>(IMRoutePlanning::kMaxPoints));
    return false;
  }
  return true;
}

void setPoint(IMData::IMDataManager* manager, IMFeature* f, int at, cJSON* obj) {
  f->mGeometry.mPoints[at] = IMRoutePlanning::getJsonPosition(manager, obj, 0);
}

// Fills the path child and its steps; false when a step is unusable.
bool fillPath(IMData::IMDataManager* manager, cJSON* steps, IMFeature* path) {
  path->mType = kFeatureRoute;
  path->mName = "Path";
  int count = steps == nullptr ? 0 : cJSON_GetArraySize(steps);
  path->setFeaturesCount(count);
  int i = 0;
  for (cJSON* step = steps == nullptr ? nullptr : steps->child; step != nullptr && i < count;
       step = step->next, ++i) {
    path->mFeatures[i].mIndex = i;
    if (!cJSON_IsObject(step) ||
        !IMRoutePlanning::generateFeature2(manager, step, &path->mFeatures[i])) {
      IMLOGE("route step %d is not usable", i);
      return false;
    }
  }
  return true;
}

// Builds the tree from the parsed document; null when it is no usable route.
IMFeature* buildRoute(IMData::IMDataManager* manager, cJSON* doc, const char* json) {
  cJSON* routes = member(doc, "route");
  cJSON* route = cJSON_IsArray(routes) ? cJSON_GetArrayItem(routes, 0) : nullptr;
  if (route == nullptr || !cJSON_IsObject(route)) {
    IMLOG_NULL(route);
    return nullptr;
  }
  string status;
  if (!statusText(route, status) || !statusIsSuccess(status)) {
    IMLOGD("status=%s", status.text());
    return nullptr;
  }
  cJSON* path = member(route, "path");
  if (path == nullptr || !cJSON_IsObject(path)) {
    IMLOG_NULL(path);
    return nullptr;
  }
  cJSON* start = member(path, "start");
  cJSON* end = member(path, "end");
  cJSON* steps = member(path, "naviInfoList");
  // Absent parts have defaults; parts of the wrong kind mean the document is
  // not what it claims to be.
  if ((start != nullptr && !cJSON_IsObject(start)) || (end != nullptr && !cJSON_IsObject(end)) ||
      (steps != nullptr && !cJSON_IsArray(steps))) {
    IMLOGE("route path has a start, end or naviInfoList of the wrong kind");
    return nullptr;
  }
  if (!withinBounds(steps)) return nullptr;

  IMFeature* root = new IMFeature;
  root->mType = kFeatureRoute;
  root->mProperties["json"] = string(json);
  root->mProperties["status"] = status;
  root->mId = IMRoutePlanning::getJsonString(route, "buildingId");
  root->mName = IMRoutePlanning::getJsonString(route, "building");
  root->mProperties["distance"] = IMToString(IMRoutePlanning::getJsonDouble(route, "distance"));
  root->setFeaturesCount(IMRoutePlanning::kRouteChildren);
  for (int i = 0; i < root->mFeaturesCount; ++i) root->mFeatures[i].mIndex = i;

  bool ok = IMRoutePlanning::generateFeature(manager, start,
                                             &root->mFeatures[IMRoutePlanning::kStartChild]) &&
            IMRoutePlanning::generateFeature(manager, end,
                                             &root->mFeatures[IMRoutePlanning::kEndChild]) &&
            fillPath(manager, steps, &root->mFeatures[IMRoutePlanning::kPathChild]);
  if (!ok) {
    delete root;
    return nullptr;
  }
  return root;
}

}  // namespace

string IMRoutePlanning::getJsonString(cJSON* obj, const char* key) {
  cJSON* item = member(obj, key);
  if (!cJSON_IsString(item) || item->valuestring == nullptr) return string();
  return string(item->valuestring);
}

int IMRoutePlanning::getJsonInt(cJSON* obj, const char* key) {
  cJSON* item = member(obj, key);
  if (!isFiniteNumber(item)) return 0;
  // cJSON saturates valueint at the int range.
  return item->valueint;
}

double IMRoutePlanning::getJsonDouble(cJSON* obj, const char* key) {
  cJSON* item = member(obj, key);
  return isFiniteNumber(item) ? item->valuedouble : 0;
}

IMVector3X<double> IMRoutePlanning::getJsonPosition(IMData::IMDataManager* manager, cJSON* obj,
                                                    int floor) {
  (void)floor;
  double x = getJsonDouble(obj, "x");
  double y = getJsonDouble(obj, "y");
  if (manager == nullptr) return IMVector3X<double>(x, y, kRawPointHeight);
  return manager->longLatToMeters(x, y, 0);
}

bool IMRoutePlanning::generateFeature(IMData::IMDataManager* manager, cJSON* obj, IMFeature* f) {
  f->mType = kFeatureRoute;
  f->mId = getJsonString(obj, "id");
  f->mName = getJsonString(obj, "dsp");
  f->mProperties["id_ty"] = IMToString(getJsonInt(obj, "id_ty"));
  f->mProperties["time"] = getJsonString(obj, "time");
  if (!usablePosition(obj, false)) return false;
  f->mGeometry.setPointsCount(1);
  if (f->mGeometry.mPointsCount != 1) return false;
  f->mGeometry.mCoordinateSystem = manager == nullptr ? kDegrees : kBuildingMetres;
  setPoint(manager, f, 0, obj);
  return true;
}

bool IMRoutePlanning::generateFeature2(IMData::IMDataManager* manager, cJSON* obj, IMFeature* f) {
  f->mType = kFeatureRoute;
  f->mId = getJsonString(obj, "buildingId");
  f->mFloor = stepFloor(obj);
  f->mName = getJsonString(obj, "fn");
  f->mProperties["action"] = getJsonString(obj, "action");
  f->mProperties["buildingId"] = f->mId;
  f->mProperties["distance"] = IMToString(getJsonDouble(obj, "segDistance"));
  f->mGeometry.mCoordinateSystem = manager == nullptr ? kDegrees : kBuildingMetres;

  cJSON* geometry = member(obj, "geometry");
  if (geometry == nullptr) return true;
  if (!cJSON_IsArray(geometry)) return false;
  int size = cJSON_GetArraySize(geometry);
  if (size == 0) return true;
  f->mGeometry.setPointsCount(size);
  if (f->mGeometry.mPointsCount != size) return false;
  int k = 0;
  for (cJSON* point = geometry->child; point != nullptr && k < size; point = point->next) {
    if (!usablePosition(point, true)) return false;
    setPoint(manager, f, k, point);
    const IMVector3X<double>& p = f->mGeometry.mPoints[k];
    IMLOGD("pi[x=%f,y=%f,z=%f]", p.x, p.y, p.z);
    ++k;
  }
  IMLOGD("k=%d,size=%d,k=%d", k, size, k);
  return true;
}

IMFeature* IMRoutePlanning::parseRoutePlanning(IMData::IMDataManager* manager, const char* json) {
  IMLOG_TRACE("parseRoutePlanning");
  if (json == nullptr) {
    IMLOGD("jsonStr%c=NULL", '=');
    return nullptr;
  }
  IMLOGD("jsonStr=%s", json);
  // The whole text must be one document: a route followed by more text was
  // cut or glued together somewhere and is not trusted.
  cJSON* doc = cJSON_ParseWithOpts(json, nullptr, 1);
  if (doc == nullptr) {
    IMLOGD("root%c=NULL", '=');
    return nullptr;
  }
  IMFeature* route = buildRoute(manager, doc, json);
  cJSON_Delete(doc);
  return route;
}

}  // namespace IndoorMap
