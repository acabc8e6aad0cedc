// The engine as the phone app drives it: one engine facade and one data
// manager, called in the order and with the arguments the natives of
// core/src/Render3DJni.cpp use, so what the viewer shows is what the app
// shows. Each operation names the native it stands for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "IMDataManager.h"
#include "IMRenderEngine.h"
#include "IconPainter.h"
#include "LabelTextRenderer.h"

namespace imapview {

// A feature under a screen point, as the viewer reports it.
struct MapHit {
  bool found = false;
  std::string id;
  std::string name;
  int type = 0;
  int category = 0;
  int floor = 0;
};

// A search hit, the fields the host receives.
struct MapSearchHit {
  std::string id;
  std::string name;
  std::string type;
  std::string category;
  int floor = 0;
};

class MapSession {
 public:
  MapSession();
  ~MapSession();
  MapSession(const MapSession&) = delete;
  MapSession& operator=(const MapSession&) = delete;

  // jniParseBuildingData(blob, true): decodes a service response and makes
  // its building current. A bare payload (what imb-pack --payload writes)
  // gets the status byte a response would have. False with a reason.
  bool openBlob(const std::vector<unsigned char>& blob, std::string* error);
  std::string buildingId();
  std::string buildingName();
  int defaultFloor();
  std::vector<int> floors();
  int currentFloor();

  // jniLoadStyle: the type map and style table texts. False when the engine
  // refuses them (it then keeps the previous table).
  bool loadStyle(const std::string& typeMap, const std::string& styleTable);
  // jniSetIconsImage with the host's atlas.
  void setIcons(const IconAtlas& atlas);
  // jniSurfaceChanged: GL set-up, the size, and the floor rebuilt for it.
  void surfaceChanged(int width, int height);
  // jniLoadBuildingData(current building, floor); 0 on success.
  int loadBuilding(int floor);
  // jniSwitchFloor; 0 on success, -1 when the floor is not in the building.
  int switchFloor(int floor);
  // jniLoadFeatureNames, jniLoadFeatureAttrib and jniSetTextureParas, which
  // a host runs after every floor load.
  void loadFloorTexts(LabelTextRenderer& texts);
  // jniSetupBuildingSearch.
  void setupSearch();

  // One frame: jniOperateBeforDraw, jniDrawFrame, and the requested texts
  // rendered and handed back with jniUpdateTextTexture. Returns how many
  // texts the frame asked for.
  int drawFrame(LabelTextRenderer& texts);
  // jniGetAnimationDistance() != 0: the camera has not arrived yet.
  bool animating();

  // Gestures: jniMapTranslate (dx right, dy up, in pixels), jniMapScale,
  // jniMapRotate, jniMapIncline, and jniResetMap with the scale back to 1.
  void pan(float dx, float dy);
  void zoom(float x, float y, float factor);
  void rotate(float x, float y, float radians);
  void tilt(float x, float y, float radians);
  void resetView();
  float scale();
  float rotation();
  float incline();

  // jniSelectXY; a shop or facility hit is then selected the way the app
  // selects it: jniSelectFeature plus a highlight in the style's highlight
  // colour (jniSetFeatureColor), the previous one cleared.
  MapHit tap(float x, float y);
  // jniClearSelected and jniClearFeatureColor of the selected feature.
  void clearSelection();
  // jniSearchByName(words, 0) over all floors, then jniSelectSearch with the
  // identifiers found, which marks them as search results.
  std::vector<MapSearchHit> search(const std::string& words);
  // jniClearSearchResult.
  void clearSearch();

 private:
  IndoorMap::IMRenderEngine* mEngine;
  IMData::IMDataManager* mData;
  std::string mSelectedId;
  bool mSearchReady = false;
  tessaryn_indoor::vector<int> mFrameRequests;
};

}  // namespace imapview
