/*
 * Moves 8-bit RGBA images between memory and PNG files through libpng, and compares two such
 * images pixel by pixel. The public functions own the file, the vectors and the error text, while
 * the helpers that call setjmp hold only plain pointers. Both directions build a table of row
 * pointers into one pixel block and hand that table to libpng. When libpng fails, the text goes
 * from the error handler into a string of the public function, which adds the path and returns
 * false.
 */
#include "PngImage.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace imgl {

namespace {

// libpng reports errors by longjmp; this handler keeps the message so the
// caller can return it instead of printing to stderr.
void pngError(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  // Copied before the jump, because control does not come back here after png_longjmp.
  if (text) *text = message;
  png_longjmp(png, 1);
}

// Warnings are dropped, so a file that only causes warnings still counts as written or read.
void pngWarning(png_structp, png_const_charp) {}

// The part of writing that may longjmp, kept free of objects with destructors
// so a jump out of it skips nothing.
bool writeRows(FILE* file, const Image& image, png_bytep* rows, std::string* message) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, pngError, pngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // An error in the calls below comes back here with a nonzero value. png and info are set before
  // setjmp and not reassigned by those calls, so both are still valid for the cleanup.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Reading counterpart of writeRows: header first, then the rows into a buffer
// the caller sizes from the reported dimensions.
struct ReadState {
  // Held by readPng rather than by the helpers, so one destroy call there frees whatever was made,
  // however far the reading got.
  png_structp png = nullptr;
  png_infop info = nullptr;
};

bool readHeader(FILE* file, ReadState* state, png_uint_32* width, png_uint_32* height,
                std::string* message) {
  state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, message, pngError, pngWarning);
  if (!state->png) return false;
  state->info = png_create_info_struct(state->png);
  if (!state->info) return false;
  if (setjmp(png_jmpbuf(state->png))) return false;
  png_init_io(state->png, file);
  png_read_info(state->png, state->info);
  // Normalise every colour type and depth to 8-bit RGBA.
  png_set_expand(state->png);
  // Keeps the high byte of a 16-bit sample: 0x1234 becomes 0x12.
  png_set_strip_16(state->png);
  png_set_gray_to_rgb(state->png);
  // Adds an opaque alpha byte only where the pixels have none; png_set_expand has already turned a
  // transparency chunk into alpha.
  png_set_add_alpha(state->png, 0xff, PNG_FILLER_AFTER);
  png_read_update_info(state->png, state->info);
  *width = png_get_image_width(state->png, state->info);
  *height = png_get_image_height(state->png, state->info);
  // A width of 100 must give rows of 400 bytes, the spacing readPng uses for its row pointers. Any
  // other row size is refused, or rows would overlap or leave gaps.
  return png_get_rowbytes(state->png, state->info) == *width * 4;
}

bool readBody(ReadState* state, png_bytep* rows) {
  // A new jump target is needed, because the one set in readHeader died when that function
  // returned.
  if (setjmp(png_jmpbuf(state->png))) return false;
  png_read_image(state->png, rows);
  png_read_end(state->png, nullptr);
  return true;
}

}  // namespace

bool writePng(const std::string& path, const Image& image, std::string* error) {
  std::string message;
  // This check is what makes the row pointers below valid: a 3 x 2 image must hold exactly 24
  // bytes.
  if (image.width < 1 || image.height < 1 ||
      image.pixels.size() != size_t(image.width) * image.height * 4) {
    if (error) *error = "image is empty or its pixel count does not match its size";
    return false;
  }
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) {
    if (error) *error = "cannot open " + path + " for writing: " + strerror(errno);
    return false;
  }
  std::vector<png_bytep> rows(image.height);
  for (int y = 0; y < image.height; ++y) {
    rows[y] = const_cast<png_bytep>(image.at(0, y));
  }
  bool ok = writeRows(file, image, rows.data(), &message);
  // Closing flushes buffered bytes, so a full disk may show up only here. The file is closed after
  // a failed write too, but then the earlier message is kept.
  if (fclose(file) != 0 && ok) {
    ok = false;
    message = strerror(errno);
  }
  if (!ok && error) *error = "cannot write PNG " + path + ": " + message;
  return ok;
}

// Decodes into a local vector and swaps it in at the end, so `image` keeps its old content on
// failure.
bool readPng(const std::string& path, Image* image, std::string* error) {
  std::string message;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) {
    if (error) *error = "cannot open " + path + ": " + strerror(errno);
    return false;
  }
  ReadState state;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool ok = readHeader(file, &state, &width, &height, &message);
  // Guard against absurd sizes in a damaged or hostile header.
  if (ok && (width == 0 || height == 0 || width > 16384 || height > 16384)) {
    ok = false;
    message = "unsupported image size";
  }
  std::vector<unsigned char> pixels;
  if (ok) {
    // At the largest accepted size this is 1 GiB. Row y starts at byte y * width * 4, and the
    // vector must not be resized once the row pointers are taken.
    pixels.resize(size_t(width) * height * 4);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = &pixels[size_t(y) * width * 4];
    ok = readBody(&state, rows.data());
  }
  png_destroy_read_struct(&state.png, &state.info, nullptr);
  fclose(file);
  if (!ok) {
    // The message is empty when the failure did not pass through pngError, for example on an
    // unexpected row size.
    if (error) *error = "cannot read PNG " + path + ": " + (message.empty() ? "bad file" : message);
    return false;
  }
  image->width = int(width);
  image->height = int(height);
  image->pixels.swap(pixels);
  return true;
}

ImageDiff compareImages(const Image& actual, const Image& expected, int threshold, Image* diff) {
  ImageDiff result;
  result.sameSize = actual.width == expected.width && actual.height == expected.height &&
                    actual.pixels.size() == expected.pixels.size();
  // The defaults stand here (fraction 1, nothing counted), and `diff` is left untouched.
  if (!result.sameSize) return result;
  if (diff) {
    diff->width = expected.width;
    diff->height = expected.height;
    diff->pixels.assign(expected.pixels.size(), 0);
  }
  const size_t count = size_t(expected.width) * expected.height;
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* a = &actual.pixels[i * 4];
    const unsigned char* e = &expected.pixels[i * 4];
    int delta = 0;
    // The largest channel difference decides, alpha included: (10, 20, 30, 255) against (12, 20,
    // 25, 255) gives 5, which differs at threshold 4 but not at 5.
    for (int c = 0; c < 4; ++c) delta = std::max(delta, std::abs(int(a[c]) - int(e[c])));
    result.maxChannelDelta = std::max(result.maxChannelDelta, delta);
    const bool differs = delta > threshold;
    if (differs) ++result.differing;
    if (diff) {
      unsigned char* d = &diff->pixels[i * 4];
      if (differs) {
        d[0] = 255;
        d[1] = d[2] = 0;
      } else {
        // The grey is squeezed into 192 to 255 so that red stands out: black gives 192, white
        // gives 192 + 63 = 255.
        const int grey = (e[0] * 3 + e[1] * 6 + e[2]) / 10;
        d[0] = d[1] = d[2] = static_cast<unsigned char>(192 + grey / 4);
      }
      d[3] = 255;
    }
  }
  // Two empty images have equal sizes and no pixels; they give 0 instead of a division by zero.
  result.fraction = count ? double(result.differing) / double(count) : 0.0;
  return result;
}

}  // namespace imgl
