// One text request of an extension object and, once the host has delivered
// the texts, where that text sits in the extension text texture.
#pragma once

#include <stdint.h>

#include "IMString.h"

namespace IndoorMap {

struct REExtensionTextParam {
  tessaryn_indoor::string text;  // the object's name; empty when it has none
  uint32_t color = 0;            // text colour, 0xAARRGGBB
  float width = 0;               // size of the text's image in the texture, pixels
  float height = 0;
  float x = 0;  // position of the text's image, pixels from the texture's top-left corner
  float y = 0;
};

}  // namespace IndoorMap
