// Helpers shared by the fuzz targets: logging switched on into a sink that
// only measures each line (so the formatting of hostile texts is exercised
// without printing), and a walk over every floor of the data manager's
// current building that touches what the renderer and the host would.
#pragma once

#include <android/log.h>
#include <string.h>

#include "IMDataManager.h"
#include "IMFeature.h"
#include "IndoorLog.h"

namespace imfuzz {

inline void measureLine(int, const char* tag, const char* message, void* user) {
  *static_cast<size_t*>(user) += strlen(tag) + strlen(message);
}

inline void quietLog() {
  static size_t sLogBytes = 0;
  static bool sDone = false;
  if (sDone) return;
  sDone = true;
  im_log_set_sink(measureLine, &sLogBytes);
  IndoorLog::setDebug(true);
}

// The queries the host and the engine run on a freshly built floor.
inline void touchFloor(IMData::IMDataManager& dm) {
  IndoorMap::IMFeature* tree = dm.mCurrentRenderFeature;
  if (tree == nullptr) return;
  dm.createFeaturesIndex(tree);
  dm.getCurrentFloorOutline();
  tessaryn_indoor::vector<IndoorMap::IMFeature*> all = dm.getAllFeaturesOnCurrentFloor();
  for (unsigned i = 0; i < all.size() && i < 4; ++i) {
    dm.getFeatureById(all[i]->mId);
    if (all[i]->mGeometry.mPointsCount > 0) {
      const IndoorMap::IMVector3X<double>& p = all[i]->mGeometry.mPoints[0];
      dm.hitTest(IndoorMap::IMVector2X<double>(p.x, p.y));
    }
  }
  dm.hitTest(IndoorMap::IMVector2X<double>(0, 0));
}

// Hands every retired tree back, as the renderer does after its last frame
// with them.
inline void releaseRetired(IMData::IMDataManager& dm) {
  if (dm.mCachedFeatures.size() > 0)
    dm.releaseFeature(dm.mCachedFeatures[dm.mCachedFeatures.size() - 1]);
}

// Switches through every floor the building lists (and one it lacks), then
// hands the retired trees back as the renderer would.
inline void walkFloors(IMData::IMDataManager& dm) {
  indoor_parser::Building* b = dm.mCurrentBuilding;
  if (b == nullptr || b->info == nullptr) return;
  touchFloor(dm);
  int count = b->info->floorCount;
  for (int i = 0; i < count && i < 16; ++i) {
    dm.loadFloor(b->floorNumbers[i]);
    touchFloor(dm);
  }
  dm.loadFloor(-128);
  touchFloor(dm);
  tessaryn_indoor::string id = dm.getCurrentBuildingId();
  dm.getBuildingInfo(id);
  dm.getBuildingFloors(id);
  dm.getBuildingFloorIndexes(id);
  releaseRetired(dm);
}

// Drops the building and its trees; taps and lookups afterwards must find
// nothing rather than the deleted features.
inline void dropBuilding(IMData::IMDataManager& dm) {
  dm.releaseCurrentBuilding();
  releaseRetired(dm);
  dm.hitTest(IndoorMap::IMVector2X<double>(0, 0));
  dm.getFeatureById("S0");
}

}  // namespace imfuzz
