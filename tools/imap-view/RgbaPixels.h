// The pixels the engine takes from a host: straight (not premultiplied) RGBA
// bytes, rows top to bottom. The Java host hands ARGB integers that the
// binding turns into exactly these bytes; cairo draws premultiplied native
// ARGB words, so its images are converted here.
#pragma once

#include <cairo.h>

#include <vector>

namespace imapview {

// Appends the surface's pixels (the rows of width w, `rows` rows from the
// top) to `out` as straight RGBA bytes.
void appendStraightRgba(cairo_surface_t* surface, int rows, std::vector<unsigned char>& out);

}  // namespace imapview
