// Pixels and sub-image rectangles of a texture the renderer draws from: the
// icon atlas the host supplies and the text image it renders label texts into.
#pragma once

namespace IndoorMap {

struct IMTextureImage {
  unsigned char* imageData = nullptr;  // RGBA rows from the top; not owned here
  int imageWidth = 0;
  int imageHeight = 0;              // for the icon atlas also the height in use
  int imageCount = 0;               // sub-images
  unsigned textureID = 0;           // GL texture name; 0 until created
  float* imagePositions = nullptr;  // x, y of each sub-image, pixels
  float* imageSizes = nullptr;      // width, height of each sub-image, pixels
  bool isReady = false;             // complete and may be uploaded
  int lineHeight = 0;               // text image: height of one text row
  int nextX = 0;                    // icon atlas: where the next added icon goes
  int rowY = 0;                     // icon atlas: top of the current row of added icons
  int textureRows = 0;              // icon atlas: rows of its GL texture (RERenderData)
};

}  // namespace IndoorMap
