// RGBA images as tests and tools handle them: PNG files in and out, and the
// per-pixel comparison that render tests use against an expected image.
#pragma once

#include <string>
#include <vector>

namespace imgl {

// Eight-bit RGBA pixels, rows top to bottom, no padding between rows.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;

  // The four channels of pixel (x, y); the caller keeps x and y in range.
  const unsigned char* at(int x, int y) const { return &pixels[(size_t(y) * width + x) * 4]; }
};

// Writes `image` as an 8-bit RGBA PNG. False with a reason in `error` when the
// image is inconsistent or the file cannot be written.
bool writePng(const std::string& path, const Image& image, std::string* error);

// Reads any PNG (palette, grey, 16-bit, with or without alpha) as 8-bit RGBA.
bool readPng(const std::string& path, Image* image, std::string* error);

// Result of comparing two images of the same size.
struct ImageDiff {
  bool sameSize = false;
  long differing = 0;       // pixels where some channel differs by more than the threshold
  double fraction = 1.0;    // differing / all pixels (1 when the sizes differ)
  int maxChannelDelta = 0;  // largest channel difference seen
};

// Compares `actual` with `expected` channel by channel. A pixel differs when
// any channel is more than `threshold` apart. When `diff` is given it receives
// an image of the same size: differing pixels red, the others a faded grey copy
// of `expected`, so a failing render test shows where it went wrong.
ImageDiff compareImages(const Image& actual, const Image& expected, int threshold, Image* diff);

}  // namespace imgl
