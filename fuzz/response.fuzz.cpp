// The download path: a response envelope as the host receives it, straight
// into the data manager, which decodes it, adopts the building and builds
// every floor. Without an application data path nothing is cached.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "FuzzSupport.h"
#include "IMDataManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  imfuzz::quietLog();
  // The data manager takes a mutable buffer; the fuzzer's is read-only.
  std::vector<uint8_t> copy(data, data + size);
  IMData::IMDataManager dm;
  dm.parseResponseData(copy.data(), static_cast<int>(copy.size()), true);
  imfuzz::walkFloors(dm);
  imfuzz::dropBuilding(dm);
  return 0;
}
