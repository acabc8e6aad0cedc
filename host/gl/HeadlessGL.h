// An OpenGL ES 2 context without a window or display server: EGL on Mesa's
// surfaceless platform, rendering into an offscreen framebuffer with a colour
// texture and a packed depth-stencil renderbuffer. Tests, tools and the desktop
// Java host use it to run the engine's GL code and look at the pixels.
#pragma once

#include <string>

#include "PngImage.h"

namespace imgl {

class HeadlessGL {
 public:
  HeadlessGL() = default;
  ~HeadlessGL();
  HeadlessGL(const HeadlessGL&) = delete;
  HeadlessGL& operator=(const HeadlessGL&) = delete;

  // Creates the context and a width x height framebuffer, makes both current
  // on the calling thread and sets the viewport to the whole framebuffer. On
  // failure everything created so far is released and error() says why.
  bool create(int width, int height);
  // Binds the context and its framebuffer on the calling thread.
  bool makeCurrent();
  // Releases the framebuffer and the context (the EGL display stays up for
  // the next context). Safe to call twice; the destructor calls it.
  void destroy();

  bool isValid() const { return mContext != nullptr; }
  int width() const { return mWidth; }
  int height() const { return mHeight; }
  // GL name of the offscreen framebuffer (what code that binds its own
  // framebuffers must bind back before drawing the frame).
  unsigned framebuffer() const { return mFramebuffer; }
  const std::string& error() const { return mError; }

  // The framebuffer's pixels as RGBA bytes, top row first (GL reads bottom row
  // first). Makes this context current when another one is; an empty image
  // when it is not valid.
  Image readPixels();
  // readPixels() written as an RGBA PNG file.
  bool writePng(const std::string& path);

 private:
  bool fail(const std::string& message);
  bool chooseConfig(void** config);
  bool createFramebuffer();

  void* mDisplay = nullptr;  // EGLDisplay, shared by every instance
  void* mContext = nullptr;  // EGLContext
  unsigned mFramebuffer = 0;
  unsigned mColorTexture = 0;
  unsigned mDepthStencil = 0;
  int mWidth = 0;
  int mHeight = 0;
  std::string mError;
};

}  // namespace imgl
