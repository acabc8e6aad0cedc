// An icon bitmap the host gives one label at run time, queued until the GL
// thread adds it to the icon atlas.
#pragma once

namespace IndoorMap {

struct REIconByInterface {
  unsigned char* pixels = nullptr;  // RGBA rows from the top, malloc-owned until uploaded
  int width = 0;
  int height = 0;
  int labelIndex = -1;   // the label that shows it
  bool pending = false;  // queued and not yet uploaded
};

}  // namespace IndoorMap
