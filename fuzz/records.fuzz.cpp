// The record reader behind the decompression: the input is the decompressed
// record stream, which the harness compresses and scrambles the way the
// service does, so that mutations reach the counts and records instead of
// dying in the LZMA decoder. The decoded building is adopted, every floor is
// built and the search index is set up over it.
#include <stddef.h>
#include <stdint.h>

#include "FuzzSupport.h"
#include "IMDataManager.h"
#include "RecordsResponse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  imfuzz::quietLog();
  imbwriter::Bytes response;
  if (!imfuzz::responseOfRecords(data, size, &response)) return 0;

  IMData::IMDataManager dm;
  dm.parseResponseData(response.data(), static_cast<int>(response.size()), true);
  imfuzz::walkFloors(dm);
  if (dm.mCurrentBuilding != nullptr) {
    dm.setupSearch("");
    dm.searchByName("a", 0);
    dm.getAllSearchTypes();
  }
  imfuzz::dropBuilding(dm);
  return 0;
}
