// What a route shows on one floor besides its ribbon: where it starts and
// ends when that is on this floor, and where it changes floor: the point it
// leaves this floor at (for the floor it goes on to) or arrives at (from the
// floor it comes from). Read from a route tree as IMRoutePlanning builds it,
// in render coordinates of the current building.
#pragma once

#include "IMArray.h"
#include "IMString.h"
#include "IMVectorX.h"

namespace IndoorMap {

class IMFeature;

class RERouteMarks {
 public:
  struct FloorChange {
    IMVector2X<double> at;                   // where the route leaves or arrives
    int otherFloor = 0;                      // the floor it goes on to or comes from
    tessaryn_indoor::string otherFloorName;  // that floor's name in the route ("2F")
    bool leaving = false;                    // true: it leaves this floor here
  };

  // Empties the marks and reads those of `floor` from the route tree (null:
  // no route). Steps without points are passed over.
  void collect(const IMFeature* route, int floor);
  // The words of a change's marker: "to 2F" where the route leaves, "from 1F"
  // where it arrives ("to floor 2" when the route names no floor).
  static tessaryn_indoor::string markerText(const FloorChange& change);

  bool mHasStart = false;  // the route starts on this floor, at mStart
  bool mHasEnd = false;    // the route ends on this floor, at mEnd
  IMVector2X<double> mStart;
  IMVector2X<double> mEnd;
  tessaryn_indoor::string mStartId;  // identifiers of the route's start and end places
  tessaryn_indoor::string mEndId;
  tessaryn_indoor::vector<FloorChange> mChanges;  // in travel order
};

}  // namespace IndoorMap
