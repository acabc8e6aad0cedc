// Tells the page whether bytes hold a building before it hands them to
// jniParseBuildingData. The data manager's parse makes even undecodable
// data "current" (it then has no building at all), so a page that passed a
// damaged file straight on would lose the building on screen. The check
// decodes a copy the way the data manager does and throws the result away.
#include <emscripten/bind.h>

#include <string>
#include <vector>

#include "indoorparser.h"

namespace {

// "" when the bytes (a status byte, then the payload) decode into a
// building with at least one floor; otherwise what is wrong, in words a
// visitor can act on.
std::string checkBuildingData(const std::string& data) {
  if (data.empty()) return "the file is empty";
  const unsigned char status = static_cast<unsigned char>(data[0]);
  if (status != 0) {
    return "the data's first byte is " + std::to_string(status) +
           ", not 0: it is an error answer of the building service or no building blob";
  }
  std::vector<unsigned char> payload(data.begin() + 1, data.end());
  if (payload.size() < 4) return "the data ends before its length";
  indoor_parser::Building* building = indoor_parser::parse_data(payload.data(), payload.size());
  if (building == nullptr) {
    return "the data does not decode as a building blob (damaged, cut short, or another kind of "
           "file)";
  }
  const bool floors = building->header != nullptr && building->info != nullptr &&
                      building->header->floorCount > 0 && building->info->floorCount > 0;
  indoor_parser::release_building_data(building);
  return floors ? std::string() : "the building in the data has no floors";
}

}  // namespace

EMSCRIPTEN_BINDINGS(indoormap_building_check) {
  emscripten::function("checkBuildingData", &checkBuildingData);
}
