// Route planning on the device for the page: the operations of the Java
// host's IMRoutePlanner class (jniPrepareRoutes, jniPlanRoute) over the
// page's current building, and planRoute, which also hands the page the
// route's parts (length, time, each floor's leg and the lift, escalator or
// stairs taken at its end) so it can list them without reading the JSON's
// sentences back.
//
// The planner's graph is built on first use and kept until the current
// building changes (IMWayfinderCache). The module has one thread: the page
// asks for the graph when the visitor opens its route panel, so the first
// route does not wait for it and the first frames never do.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <memory>
#include <string>
#include <vector>

#include "IMDataManager.h"
#include "IMHostText.h"
#include "IMWayfinder.h"
#include "IMWayfinderCache.h"
#include "WebEngine.h"

namespace {

using emscripten::val;

// The planner's graph of the current building, kept by the engine's own
// cache (rebuilt when the current building changes). With one thread it is
// always built on the caller's thread, so a query never meets a build.
IMData::IMWayfinderCache& cache() {
  static IMData::IMWayfinderCache* c = new IMData::IMWayfinderCache(webDataManager());
  return *c;
}

// The planner of the current building, built when missing or stale; null
// when there is no building to plan on.
std::shared_ptr<const IMData::IMWayfinder> currentPlanner() {
  IMData::IMWayfinderCache::Readiness readiness;
  std::string why;
  return cache().prepare(readiness, why);
}

// Names come from the building: the same byte check as every other text
// the binding hands the page.
std::string pageText(const std::string& text) {
  tessaryn_indoor::string corrected =
      IndoorMap::correctUTFChar(tessaryn_indoor::string(text.c_str()));
  return std::string(corrected.text(), corrected.length());
}

IMData::IMRouteResult plan(const std::string& from, const std::string& to, bool stepFree,
                           const val& avoid) {
  IMData::IMRouteOptions options;
  options.stepFree = stepFree;
  if (!avoid.isUndefined() && !avoid.isNull()) {
    options.avoidCategories = emscripten::vecFromJSArray<int>(avoid);
  }
  std::shared_ptr<const IMData::IMWayfinder> planner = currentPlanner();
  // Without a planner, an empty one writes the "no building" answer.
  if (planner == nullptr) return IMData::IMWayfinder().plan(std::string(), std::string(), options);
  return planner->plan(from, to, options);
}

int jniPrepareRoutes() { return currentPlanner() != nullptr ? 0 : -1; }

// The route-planning JSON, as the Java host's jniPlanRoute returns it.
std::string jniPlanRoute(const std::string& from, const std::string& to, bool stepFree,
                         const val& avoid) {
  return pageText(plan(from, to, stepFree, avoid).json);
}

// {status, message, length (m), seconds, json, legs: [{floor, floorName,
// length, points, viaId, viaName, viaCategory, nextFloor}]}; status 0 is a
// route, any other says why there is none (message).
val planRoute(const std::string& from, const std::string& to, bool stepFree, const val& avoid) {
  IMData::IMRouteResult r = plan(from, to, stepFree, avoid);
  val out = val::object();
  out.set("status", r.status);
  out.set("message", pageText(r.message));
  out.set("length", r.length);
  out.set("seconds", r.seconds);
  out.set("json", pageText(r.json));
  val legs = val::array();
  for (const IMData::IMRouteLeg& l : r.legs) {
    val leg = val::object();
    leg.set("floor", l.floor);
    leg.set("floorName", pageText(l.floorName));
    leg.set("length", l.length);
    leg.set("points", static_cast<int>(l.points.size()));
    leg.set("viaId", pageText(l.viaId));
    leg.set("viaName", pageText(l.viaName));
    leg.set("viaCategory", l.viaCategory);
    leg.set("nextFloor", l.nextFloor);
    legs.call<void>("push", leg);
  }
  out.set("legs", legs);
  return out;
}

}  // namespace

EMSCRIPTEN_BINDINGS(indoormap_route_planner) {
  emscripten::function("jniPrepareRoutes", &jniPrepareRoutes);
  emscripten::function("jniPlanRoute", &jniPlanRoute);
  emscripten::function("planRoute", &planRoute);
}
