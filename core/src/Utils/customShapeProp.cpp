#include "customShapeProp.h"

namespace IndoorMap {

namespace {
// A warm grey that reads on both light and dark floor styles.
const float kDefaultColour[4] = {173.0f / 255.0f, 159.0f / 255.0f, 135.0f / 255.0f, 1.0f};
}  // namespace

customShapeProp::customShapeProp()
    : lineWidth(0),
      imageWidth(0),
      imageHeight(0),
      imagePixels(nullptr),
      texture(0),
      anchorX(0),
      anchorY(0) {
  for (int i = 0; i < 4; ++i) {
    fillColour[i] = kDefaultColour[i];
    lineColour[i] = kDefaultColour[i];
  }
}

}  // namespace IndoorMap
