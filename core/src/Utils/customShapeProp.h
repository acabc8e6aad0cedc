// Drawing properties of a custom shape (polyline, polygon or image marker).
// Each custom feature owns one as its image record; the data manager also
// keeps one per marker image name, which owns the image's pixels that the
// markers of that name share.
#pragma once

#include "IMString.h"

namespace IndoorMap {

struct customShapeProp {
  customShapeProp();

  float fillColour[4];  // red, green, blue, alpha in 0..1
  float lineColour[4];
  float lineWidth;  // polylines 2.0, polygons 0
  int imageWidth;   // marker image size in pixels
  int imageHeight;
  // imageWidth x imageHeight 32-bit pixels as the host supplied them, in a
  // malloc'ed block. Owned by the data manager's entry for the image name
  // (released with free); a feature's record only borrows the pointer.
  unsigned char* imagePixels;
  unsigned texture;  // GL texture of the image, 0 until the renderer uploads it
  tessaryn_indoor::string imageName;
  int anchorX;  // pixels from the image's left edge to the point it stands on
  int anchorY;  // pixels from the image's top edge to the point it stands on
};

}  // namespace IndoorMap
