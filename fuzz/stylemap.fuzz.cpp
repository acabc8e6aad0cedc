// Style texts from the host: the type map and the style table (read as CSV
// or JSON, whichever it looks like), then lookups over the loaded table. The
// input holds the type map up to its first NUL byte and the style table after
// it; both readers are also run on the style table directly, so that each form
// is reached whatever the text looks like.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "FuzzSupport.h"
#include "IMFeature.h"
#include "IMStyleMap.h"

namespace {

void lookups(const IndoorMap::IMStyleMap& map) {
  static const int kCategories[] = {0,
                                    1,
                                    3001,
                                    4017,
                                    7001,
                                    IndoorMap::IMStyleMap::kFloorCategory,
                                    IndoorMap::IMStyleMap::kBackgroundCategory,
                                    -5};
  static const float kScales[] = {0.01f, 1.0f, 50.0f, 1e6f};
  for (int category : kCategories) {
    for (float scale : kScales) map.getStyle(category, scale);
  }
  map.getExtensionSymbolStyle("A001");
  map.getExtensionSymbolStyle("B7");
  IndoorMap::IMFeature shop;
  shop.mId = "S1";
  shop.mBrand = 42;
  shop.mCategory = 3001;
  map.getStyle(&shop, 1.0f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  imfuzz::quietLog();
  const char* bytes = reinterpret_cast<const char*>(data);
  const char* nul = static_cast<const char*>(memchr(bytes, 0, size));
  std::string typeMap(bytes, nul ? static_cast<size_t>(nul - bytes) : size);
  std::string style = nul ? std::string(nul + 1, bytes + size) : std::string();

  {
    IndoorMap::IMStyleMap map;
    map.loadStyle(typeMap.c_str(), style.c_str());
    lookups(map);
  }
  {
    IndoorMap::IMStyleMap map;
    map.loadStyleCsv(style.c_str());
    lookups(map);
  }
  {
    IndoorMap::IMStyleMap map;
    map.loadStyleJson(style.c_str());
    lookups(map);
  }
  free(IndoorMap::IMStyleMap::formatJson(style.c_str()));
  IndoorMap::IMStyleMap::parsePara(1001, 3, style.c_str());
  IndoorMap::IMStyleMap::parsePara(2001, 0, style.c_str());
  IndoorMap::IMStyleMap::parsePara(3001, 0, style.c_str());
  return 0;
}
