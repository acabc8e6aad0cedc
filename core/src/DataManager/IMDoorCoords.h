// Reads the door list the host supplies: one door per line, comma-separated,
// the door's name in word 0 and its position in words 6 and 7.
#pragma once

#include "IMString.h"

namespace IndoorMap {

// "name;x;y;" for every line whose words 6 and 7 are both present; other
// lines contribute nothing.
tessaryn_indoor::string parseDoorCoords(tessaryn_indoor::string text);

}  // namespace IndoorMap
