// Route-planning JSON from the host: parsed on its own (degrees kept) and
// against the sample building (metres of its offset), set as the data
// manager's route, listed per floor across a floor switch and turned into
// the AR point text.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "IMDataManager.h"
#include "IMRoutePlanning.h"

namespace {

IMData::IMDataManager* sampleManager() {
  std::ifstream in(IM_FUZZ_SAMPLE_BLOB, std::ios::binary);
  std::vector<uint8_t> blob((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  IMData::IMDataManager* dm = new IMData::IMDataManager();
  if (dm->parseResponseData(blob.data(), static_cast<int>(blob.size()), true) != 0 ||
      dm->mCurrentBuilding == nullptr)
    abort();
  return dm;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  imfuzz::quietLog();
  static IMData::IMDataManager* sManager = sampleManager();
  std::string json(reinterpret_cast<const char*>(data), size);

  delete IndoorMap::IMRoutePlanning::parseRoutePlanning(nullptr, json.c_str());
  delete IndoorMap::IMRoutePlanning::parseRoutePlanning(sManager, json.c_str());

  IMData::IMDataManager& dm = *sManager;
  int floor = dm.mCurrentFloor;
  dm.setRouteData(json.c_str());
  dm.getCurrentRouteFeature();
  dm.loadFloor(floor == 1 ? 2 : 1);
  dm.getCurrentRouteFeature();
  dm.getRoutedataOnFloorForAR(json.c_str(), 1);
  dm.getRouteJson();
  dm.loadFloor(floor);
  dm.clearRouteData();
  imfuzz::releaseRetired(dm);
  return 0;
}
