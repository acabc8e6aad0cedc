// The engine as a phone app drives it through the binding: one engine and
// one data manager for the whole process, a GL thread that draws frames,
// switches floors and loads buildings, and host threads that pan, zoom,
// search, tap, edit custom shapes and set routes at the same time.
//
// Every operation makes exactly the calls the binding's native makes, with
// the locks that native takes (core/src/Render3DJni.cpp), so a race found
// here is one a host can hit through the natives.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "IMDataManager.h"
#include "IMRenderEngine.h"

namespace imstress {

// A building the session can load: its response blob (what the service
// sends) and where its floors lie, for taps, shapes and routes.
struct BuildingData {
  std::string id;        // Building_Info.buildingId, the cache file name
  std::string sourceId;  // the identifier the search index is keyed by
  std::vector<uint8_t> response;
  std::vector<int> floors;
  double lon;  // a point inside the outline
  double lat;
  std::vector<std::string> shopIds;     // a few feature identifiers to select
  std::vector<std::string> categories;  // SQL literals of shop categories
  std::string routeJson;                // empty when the building has no route
};

// The binding's process-wide objects and the natives used by the stress
// test, one method per native (named after it without the jni prefix).
class AppSession {
 public:
  AppSession();
  ~AppSession();
  AppSession(const AppSession&) = delete;
  AppSession& operator=(const AppSession&) = delete;

  IndoorMap::IMRenderEngine* engine() { return mEngine; }
  IMData::IMDataManager* data() { return mData; }
  bool buildingLoaded() const { return mBuildingLoaded.load(std::memory_order_relaxed) == 1; }

  // Deletes the engine; GL thread, with the context still current.
  void deleteEngine();

  // --- GL thread ---------------------------------------------------------
  void loadStyle(const std::string& typeMap, const std::string& styles);
  void surfaceChanged(int width, int height);
  int loadBuildingData(const std::string& buildingId, int floor);
  void parseBuildingData(std::vector<uint8_t> response, bool makeCurrent);
  int switchFloor(int floor);
  void operateBeforeDraw();
  int drawFrame(std::vector<int>& textRequests);
  int drawExtension();
  void setTextureParas(float charHeight, int width, int height);
  // jniSetIconsImage: count square icons of side pixels, named names ("a;b").
  void setIconsImage(int count, int side, const std::string& names);

  // --- Gestures and the camera -------------------------------------------
  void mapTranslate(float dx, float dy);
  void mapRotate(float x, float y, float angle);
  void mapScale(float x, float y, float factor);
  void mapIncline(float x, float y, float angle);
  void setMapScale(float scale);
  void resetMap();
  float getMapScale();
  std::string convertScreenToWorld(double x, double y);
  double getScaleUnit();
  int setLocatingPosition(double lon, double lat, int floor, double heading);

  // --- Taps, selection and marks -----------------------------------------
  // The identifier of the hit feature (";" appended for a marker); empty
  // when nothing was hit.
  std::string selectXY(float x, float y);
  void selectFeature(const std::string& id);
  void selectSearch(const std::vector<std::string>& ids);
  void setFeatureColor(const std::vector<std::string>& ids, const std::string& colour);
  void clearFeatureColor(const std::string& id);
  void setFeatureCenter(const std::string& id);
  std::vector<std::string> allFeatureNamesOnFloor();

  // --- Search ------------------------------------------------------------
  void setupBuildingSearch();
  void setupSearchStop(bool stop);
  std::vector<IMData::IMSearchResultItem> searchByName(const std::string& words, int floor);
  std::vector<IMData::IMSearchResultItem> searchByType(const std::string& type, int floor);
  std::vector<IMData::IMSearchResultItem> searchByID(const std::string& id);
  std::vector<IMData::IMSearchResultItem> searchByCategories(
      const std::vector<std::string>& categories, int floor);
  std::vector<IMData::IMSearchResultItem> searchByDistance(double lon, double lat, int floor,
                                                           double distance, int count);
  std::vector<IMData::IMSearchResultItem> searchByDistanceAndCat(
      double lon, double lat, int floor, double distance,
      const std::vector<std::string>& categories, int count);
  std::vector<std::string> getAllSearchType();
  std::string getCurrentBuildingId();
  void setLogOpen(bool on);

  // --- Custom shapes -----------------------------------------------------
  int createCustomPolygon(const std::vector<double>& lons, const std::vector<double>& lats,
                          int floor, const std::string& id);
  int createCustomPolyline(const std::vector<double>& lons, const std::vector<double>& lats,
                           int floor, const std::string& id);
  int createCustomPointImage(const std::string& image, double lon, double lat, int floor,
                             const std::string& id);
  int modifyCustomShape(const std::string& id, int property, const std::string& value);
  int modifyMarkerPosition(const std::string& id, double lon, double lat, int floor);
  int deleteCustomShape(const std::string& id);

  // --- Route -------------------------------------------------------------
  void setRouteData(const std::string& json);
  void clearRouteData();
  std::string getRouteData();
  std::string getRouteDataForAR(const std::string& json, int floor);
  void setRouteStart(const std::string& id);
  void setRouteStop(const std::string& id);

 private:
  std::vector<IMData::IMSearchResultItem> copyResults(
      const tessaryn_indoor::vector<IMData::IMSearchResultItem>* items);

  IndoorMap::IMRenderEngine* mEngine;
  IMData::IMDataManager* mData;
  // The binding's gBuildingLoaded.
  std::atomic<int> mBuildingLoaded;
};

}  // namespace imstress
