// One floor of a building as the building queries report it.
#pragma once

#include "IMString.h"

namespace IMData {

struct IMFloorInfo {
  IMFloorInfo() : floorNumber(0) {}

  int floorNumber;                    // signed: basements are negative
  tessaryn_indoor::string shortName;  // e.g. "B1"
  tessaryn_indoor::string longName;
};

}  // namespace IMData
