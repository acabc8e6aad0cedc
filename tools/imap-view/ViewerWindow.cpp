#include "ViewerWindow.h"

#include <GLES2/gl2.h>
#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "PngImage.h"

namespace imapview {

namespace {

// Mesa keeps a few small blocks until exit. SDL unloads the GL libraries
// when it quits, and the leak check at exit can then no longer tell whose
// blocks they are (an unknown module matches no suppression), so the Mesa
// libraries are pinned before SDL lets go of them.
int pinMesaLibrary(struct dl_phdr_info* info, size_t, void*) {
  const char* path = info->dlpi_name;
  if (path == nullptr) return 0;
  if (strstr(path, "libEGL") || strstr(path, "libGL") || strstr(path, "mesa") ||
      strstr(path, "/dri/") || strstr(path, "gallium") || strstr(path, "glapi") ||
      strstr(path, "LLVM")) {
    dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
  return 0;
}

}  // namespace

ViewerWindow::~ViewerWindow() {
  if (mContext != nullptr) SDL_GL_DeleteContext(mContext);
  if (mWindow != nullptr) SDL_DestroyWindow(mWindow);
  dl_iterate_phdr(pinMesaLibrary, nullptr);
  SDL_Quit();
}

bool ViewerWindow::open(const std::string& title, int width, int height, std::string* error) {
  // EGL on X11 as well, so the context is made the way the phone makes it.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *error = std::string("no display: ") + SDL_GetError();
    return false;
  }
  // Without a display SDL falls back to drivers that open no window at all;
  // the viewer would then wait for input that can never come.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0) {
    *error = std::string("no display: SDL has only the '") + (driver ? driver : "none") +
             "' video driver, which opens no window";
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // The engine masks floors with the stencil and sorts blocks by depth.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  mWindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                             height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
  if (mWindow == nullptr) {
    *error = std::string("no window: ") + SDL_GetError();
    return false;
  }
  mContext = SDL_GL_CreateContext(mWindow);
  if (mContext == nullptr) {
    *error = std::string("no OpenGL ES 2 context: ") + SDL_GetError();
    return false;
  }
  SDL_GL_MakeCurrent(mWindow, mContext);
  // Frames are drawn on demand; waiting for a vertical blank gains nothing.
  SDL_GL_SetSwapInterval(0);
  return true;
}

void ViewerWindow::setTitle(const std::string& title) {
  SDL_SetWindowTitle(mWindow, title.c_str());
}

void ViewerWindow::drawableSize(int* width, int* height) const {
  SDL_GL_GetDrawableSize(mWindow, width, height);
}

void ViewerWindow::swap() { SDL_GL_SwapWindow(mWindow); }

bool ViewerWindow::writeScreenshot(const std::string& path, std::string* error) {
  imgl::Image image;
  drawableSize(&image.width, &image.height);
  size_t row = static_cast<size_t>(image.width) * 4;
  std::vector<unsigned char> bottomUp(row * image.height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  // GL reads the bottom row first; a PNG starts at the top. The window is
  // opaque whatever alpha the frame left behind.
  image.pixels.resize(bottomUp.size());
  for (int y = 0; y < image.height; y++) {
    memcpy(&image.pixels[row * y], &bottomUp[row * (image.height - 1 - y)], row);
  }
  for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  return imgl::writePng(path, image, error);
}

}  // namespace imapview
