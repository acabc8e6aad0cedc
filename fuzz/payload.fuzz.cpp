// The decoder alone on a payload of known size (length prefix, scrambled
// LZMA-alone body), as it comes from a download or a cache file.
#include <stddef.h>
#include <stdint.h>

#include "FuzzSupport.h"
#include "indoorparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  imfuzz::quietLog();
  indoor_parser::release_building_data(indoor_parser::parse_data(data, size));
  return 0;
}
