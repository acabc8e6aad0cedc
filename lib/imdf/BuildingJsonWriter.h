// Writes building records as the JSON description that imb-pack reads
// (docs/building-json.md), so that an imported venue can be looked at,
// edited by hand and packed again. Positions are written as exact decimal
// millionths of a degree, so packing the text gives the very same records.
#pragma once

#include <string>

#include "imbwriter.h"

namespace imdf {

// The description of `building` as JSON text. Only the fields an import
// fills are written (no optional sections, no carried bytes).
std::string buildingJson(const imbwriter::BuildingRecord& building);

}  // namespace imdf
