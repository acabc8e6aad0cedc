/*
 * Wraps a C++ GL context object in plain C functions, so that a caller holds only an opaque
 * pointer, allocated by imgl_create and freed by imgl_destroy. The object keeps its own error
 * text, which the functions copy into a per-thread string for imgl_last_error.
 */
#include "imglhost.h"

#include <cstring>
#include <new>
#include <string>

#include "HeadlessGL.h"

struct imgl_context {
  imgl::HeadlessGL gl;
};

namespace {

// imgl_last_error returns a pointer into this string, so a caller copies the text before its
// thread makes another call that may change it.
thread_local std::string gLastError;

int failWith(const std::string& message) {
  gLastError = message;
  return -1;
}

}  // namespace

extern "C" {

imgl_context* imgl_create(int width, int height) {
  imgl_context* context = new (std::nothrow) imgl_context;
  if (!context) {
    gLastError = "out of memory";
    return nullptr;
  }
  if (!context->gl.create(width, height)) {
    // Copied before the delete, which destroys the original text.
    gLastError = context->gl.error();
    delete context;
    return nullptr;
  }
  // Other successful calls leave the text alone, so the return value tells whether a call failed,
  // not the text.
  gLastError.clear();
  return context;
}

int imgl_make_current(imgl_context* context) {
  if (!context) return failWith("null context");
  return context->gl.makeCurrent() ? 0 : failWith(context->gl.error());
}

int imgl_width(const imgl_context* context) { return context ? context->gl.width() : 0; }

int imgl_height(const imgl_context* context) { return context ? context->gl.height() : 0; }

int imgl_read_pixels(imgl_context* context, unsigned char* rgba, long size) {
  if (!context || !rgba) return failWith("null context or pixel buffer");
  // 640 x 480 needs 1228800 bytes.
  const long needed = long(context->gl.width()) * context->gl.height() * 4;
  if (size < needed) return failWith("pixel buffer too small: need " + std::to_string(needed));
  imgl::Image image = context->gl.readPixels();
  if (image.pixels.empty()) return failWith(context->gl.error());
  memcpy(rgba, image.pixels.data(), image.pixels.size());
  return 0;
}

int imgl_write_png(imgl_context* context, const char* path) {
  if (!context || !path) return failWith("null context or path");
  return context->gl.writePng(path) ? 0 : failWith(context->gl.error());
}

void imgl_destroy(imgl_context* context) { delete context; }

const char* imgl_last_error(void) { return gLastError.c_str(); }

}  // extern "C"
