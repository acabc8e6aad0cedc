/*
 * Turns the top rows of a cairo image into straight RGBA bytes, undoing the premultiplied alpha
 * and leaving out the padding at row ends.
 */
#include "RgbaPixels.h"

#include <cstdint>
#include <cstring>

namespace imapview {

namespace {

unsigned char unpremultiply(uint32_t channel, uint32_t alpha) {
  // Half of alpha is added to round to nearest: channel 64 at alpha 128 gives (16320 + 64) / 128 =
  // 128. Alpha must not be 0; the caller handles that case itself.
  return static_cast<unsigned char>((channel * 255 + alpha / 2) / alpha);
}

}  // namespace

void appendStraightRgba(cairo_surface_t* surface, int rows, std::vector<unsigned char>& out) {
  // Pending drawing has to reach the pixel memory before it is read.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int width = cairo_image_surface_get_width(surface);
  int stride = cairo_image_surface_get_stride(surface);
  size_t at = out.size();
  out.resize(at + static_cast<size_t>(width) * rows * 4);
  for (int y = 0; y < rows; y++) {
    for (int x = 0; x < width; x++) {
      uint32_t word;
      memcpy(&word, data + static_cast<size_t>(y) * stride + 4 * x, 4);
      uint32_t a = word >> 24;
      unsigned char* p = &out[at];
      at += 4;
      if (a == 0) {
        p[0] = p[1] = p[2] = p[3] = 0;
        continue;
      }
      p[0] = unpremultiply((word >> 16) & 0xFF, a);
      p[1] = unpremultiply((word >> 8) & 0xFF, a);
      p[2] = unpremultiply(word & 0xFF, a);
      p[3] = static_cast<unsigned char>(a);
    }
  }
}

}  // namespace imapview
