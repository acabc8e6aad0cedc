// Route-planning JSON from the routing service turned into a small tree of
// route features (type 6): a root carrying the route's building, text and
// distance, with three children: the start point, the end point and the
// path, whose children are the navigation steps in travel order. With a data
// manager the points are metres of the current building; without one they
// stay longitude/latitude.
#pragma once

#include "IMFeature.h"
#include "IMString.h"
#include "IMVectorX.h"

struct cJSON;

namespace IMData {
class IMDataManager;
}

namespace IndoorMap {

class IMRoutePlanning {
 public:
  // Children of a route root.
  enum { kStartChild = 0, kEndChild = 1, kPathChild = 2, kRouteChildren = 3 };
  // Bounds on what one document may ask for. Real routes through a building
  // have tens of steps and hundreds of points; the bounds stop a small text
  // of empty steps or points from turning into gigabytes of features. Up to
  // the bound a route is drawn whole (its ribbon is one strip, built once per
  // change).
  enum { kMaxSteps = 4096, kMaxPoints = 250000 };

  // A new route tree owned by the caller, or null when the text is no usable
  // route (null or malformed text, a status other than 0, no route object or
  // path, a coordinate that is not a finite number, a document over the
  // bounds). Never a partial tree.
  static IMFeature* parseRoutePlanning(IMData::IMDataManager* manager, const char* json);

  // The member's string; "" when the object or the member is missing or the
  // member is not a string. Keys match without regard to letter case.
  static tessaryn_indoor::string getJsonString(cJSON* obj, const char* key);
  // The member's number as an integer (saturated); 0 when missing, not a
  // number or not finite.
  static int getJsonInt(cJSON* obj, const char* key);
  // The member's number; 0 when missing, not a number or not finite.
  static double getJsonDouble(cJSON* obj, const char* key);
  // (x, y) of obj in metres of the manager's building with z 0, or the raw
  // degrees with z 0.2 without a manager. The floor is not used.
  static IMVector3X<double> getJsonPosition(IMData::IMDataManager* manager, cJSON* obj, int floor);

  // Fills an endpoint feature from its object (null: empty texts at 0, 0).
  // False when a coordinate is present but not a finite number, or the
  // point block cannot be allocated.
  static bool generateFeature(IMData::IMDataManager* manager, cJSON* obj, IMFeature* f);
  // Fills a navigation step. False when its geometry is not an array, a
  // point lacks a finite x or y, or the point block cannot be allocated.
  static bool generateFeature2(IMData::IMDataManager* manager, cJSON* obj, IMFeature* f);
};

}  // namespace IndoorMap
