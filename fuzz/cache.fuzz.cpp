// A building file in the disk cache (version word, then the payload), as a
// damaged or foreign file would be found there: read back by identifier,
// adopted, every floor built, then dropped.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "FuzzSupport.h"
#include "IMDataManager.h"

namespace {

const char kBuildingId[] = "F100";

// A private application data directory for the whole run.
const std::string& appDataPath() {
  static std::string sPath = [] {
    char pattern[] = "/tmp/imfuzz-cache-XXXXXX";
    if (mkdtemp(pattern) == nullptr) abort();
    return std::string(pattern) + "/";
  }();
  return sPath;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  imfuzz::quietLog();
  IMData::IMDataManager dm;
  dm.setAppDataPath(appDataPath().c_str());
  std::string file = appDataPath() + "cache/" + kBuildingId;
  FILE* fp = fopen(file.c_str(), "wb");
  if (fp == nullptr) abort();
  if (size > 0 && fwrite(data, 1, size, fp) != size) abort();
  fclose(fp);

  dm.getBuildingDataVersion(kBuildingId);
  dm.getCachedBuildingIds();
  dm.loadDataForRender(kBuildingId, 0);
  imfuzz::walkFloors(dm);
  imfuzz::dropBuilding(dm);
  return 0;
}
