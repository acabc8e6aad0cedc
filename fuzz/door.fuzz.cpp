// Door text from the host: lines of comma-separated words, any bytes.
#include <stddef.h>
#include <stdint.h>

#include "FuzzSupport.h"
#include "IMDataManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  imfuzz::quietLog();
  static IMData::IMDataManager* sManager = new IMData::IMDataManager();
  tessaryn_indoor::string text(reinterpret_cast<const char*>(data), size);
  sManager->parseDoorData(text);
  return 0;
}
