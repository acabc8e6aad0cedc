// Extension blobs from the host (big-endian objects for a set of floors)
// into the data manager of the sample building: decoded, listed for the
// current floor, looked up, tapped, and re-listed across a floor switch.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzSupport.h"
#include "IMDataManager.h"
#include "customVector.h"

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
  IMData::IMDataManager& dm = *sManager;
  // The decoder takes a mutable buffer; the fuzzer's is read-only.
  std::vector<uint8_t> blob(data, data + size);
  int floor = dm.mCurrentFloor;
  dm.setExtensionData(blob.data(), static_cast<int>(blob.size()));
  for (unsigned i = 0; i < dm.mExtensionFeatures.size() && i < 8; ++i) {
    IndoorMap::IMFeature* f = dm.mExtensionFeatures[i];
    dm.getExtensionDetail(f->mId);
    dm.getFeatureById(f->mId);
    dm.hitTest(IndoorMap::IMVector2X<double>(f->mCenter.x, f->mCenter.y));
  }
  dm.setDrawExtensionEnable(size % 2 == 0);
  dm.loadFloor(floor == 1 ? 2 : 1);
  dm.loadFloor(floor);
  imfuzz::releaseRetired(dm);
  return 0;
}
