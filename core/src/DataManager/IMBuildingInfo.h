// Descriptive information about one building as the building query reports
// it.
#pragma once

#include "IMString.h"

namespace IMData {

struct IMBuildingInfo {
  IMBuildingInfo() : floorCount(0), defaultFloor(0) {}

  int floorCount;
  int defaultFloor;  // floor shown first, sign-extended
  tessaryn_indoor::string name;
  tessaryn_indoor::string altName;
  tessaryn_indoor::string buildingId;
};

}  // namespace IMData
