#include "HeadlessGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>
#include <mutex>

namespace imgl {

namespace {

// One EGL display serves every context of the process and stays initialised
// until exit. Terminating it would unload the Mesa driver, whose few
// allocations kept until exit then show up as leaks with no module name to
// suppress them by; keeping it also spares each new context the driver start.
std::mutex gDisplayMutex;
EGLDisplay gDisplay = EGL_NO_DISPLAY;

std::string eglErrorText(const char* what) {
  char text[96];
  snprintf(text, sizeof text, "%s failed (EGL error 0x%04X)", what, unsigned(eglGetError()));
  return text;
}

// The surfaceless platform needs neither an X server nor any environment
// variable, unlike eglGetDisplay(EGL_DEFAULT_DISPLAY).
EGLDisplay acquireDisplay(std::string* error) {
  std::lock_guard<std::mutex> guard(gDisplayMutex);
  if (gDisplay != EGL_NO_DISPLAY) return gDisplay;
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!clientExtensions || !strstr(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    *error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless); is Mesa installed?";
    return EGL_NO_DISPLAY;
  }
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) {
    *error = "eglGetPlatformDisplayEXT is not available";
    return EGL_NO_DISPLAY;
  }
  EGLDisplay display =
      getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) {
    *error = eglErrorText("eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA)");
    return EGL_NO_DISPLAY;
  }
  EGLint major = 0;
  EGLint minor = 0;
  if (!eglInitialize(display, &major, &minor)) {
    *error = eglErrorText("eglInitialize");
    return EGL_NO_DISPLAY;
  }
  gDisplay = display;
  return display;
}

}  // namespace

HeadlessGL::~HeadlessGL() { destroy(); }

bool HeadlessGL::fail(const std::string& message) {
  std::string kept = message;
  destroy();
  mError = kept;
  return false;
}

bool HeadlessGL::create(int width, int height) {
  destroy();
  mError.clear();
  if (width < 1 || height < 1) return fail("framebuffer size must be at least 1 x 1");
  std::string error;
  mDisplay = acquireDisplay(&error);
  if (mDisplay == EGL_NO_DISPLAY) return fail(error);

  const char* extensions = eglQueryString(mDisplay, EGL_EXTENSIONS);
  if (!extensions || !strstr(extensions, "EGL_KHR_surfaceless_context")) {
    return fail("the EGL display cannot make a context current without a surface");
  }
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return fail(eglErrorText("eglBindAPI(EGL_OPENGL_ES_API)"));
  EGLConfig config = nullptr;
  if (!chooseConfig(&config)) return false;
  const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  mContext = eglCreateContext(mDisplay, config, EGL_NO_CONTEXT, contextAttributes);
  if (mContext == EGL_NO_CONTEXT) {
    mContext = nullptr;
    return fail(eglErrorText("eglCreateContext(OpenGL ES 2)"));
  }
  if (!eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, mContext)) {
    return fail(eglErrorText("eglMakeCurrent"));
  }
  mWidth = width;
  mHeight = height;
  return createFramebuffer();
}

// The surface type must be asked for explicitly: the default means "window",
// which no config of the surfaceless platform offers.
bool HeadlessGL::chooseConfig(void** config) {
  const EGLint attributes[] = {EGL_SURFACE_TYPE,
                               EGL_PBUFFER_BIT,
                               EGL_RENDERABLE_TYPE,
                               EGL_OPENGL_ES2_BIT,
                               EGL_RED_SIZE,
                               8,
                               EGL_GREEN_SIZE,
                               8,
                               EGL_BLUE_SIZE,
                               8,
                               EGL_ALPHA_SIZE,
                               8,
                               EGL_NONE};
  EGLint count = 0;
  if (!eglChooseConfig(mDisplay, attributes, reinterpret_cast<EGLConfig*>(config), 1, &count)) {
    return fail(eglErrorText("eglChooseConfig"));
  }
  if (count < 1) return fail("no EGL config offers OpenGL ES 2 with 8-bit RGBA");
  return true;
}

// Colour goes to a texture (RGBA8 textures are core ES 2; RGBA8 renderbuffers
// are not). Depth and stencil share one packed renderbuffer: separate ones give
// an incomplete framebuffer on Mesa.
bool HeadlessGL::createFramebuffer() {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
  if (mWidth > maxSize || mHeight > maxSize) {
    return fail("framebuffer size exceeds GL_MAX_RENDERBUFFER_SIZE " + std::to_string(maxSize));
  }
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!extensions || !strstr(extensions, "GL_OES_packed_depth_stencil")) {
    return fail("GL_OES_packed_depth_stencil is not supported");
  }
  glGenFramebuffers(1, &mFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);

  glGenTextures(1, &mColorTexture);
  glBindTexture(GL_TEXTURE_2D, mColorTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, mWidth, mHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mColorTexture, 0);
  glBindTexture(GL_TEXTURE_2D, 0);

  glGenRenderbuffers(1, &mDepthStencil);
  glBindRenderbuffer(GL_RENDERBUFFER, mDepthStencil);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, mWidth, mHeight);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepthStencil);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mDepthStencil);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);

  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    char text[64];
    snprintf(text, sizeof text, "offscreen framebuffer incomplete (status 0x%04X)", status);
    return fail(text);
  }
  glViewport(0, 0, mWidth, mHeight);
  return true;
}

bool HeadlessGL::makeCurrent() {
  if (!isValid()) {
    mError = "no context: create() has not succeeded";
    return false;
  }
  if (!eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, mContext)) {
    mError = eglErrorText("eglMakeCurrent");
    return false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
  return true;
}

// Another instance that was current on this thread stays current afterwards,
// so tearing down a second context never pulls the first one out from under
// the caller.
void HeadlessGL::destroy() {
  if (mContext) {
    EGLContext previous = eglGetCurrentContext();
    // GL names belong to the context: delete them while it is current.
    if (previous == mContext || makeCurrent()) {
      if (mFramebuffer) glDeleteFramebuffers(1, &mFramebuffer);
      if (mColorTexture) glDeleteTextures(1, &mColorTexture);
      if (mDepthStencil) glDeleteRenderbuffers(1, &mDepthStencil);
    }
    eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(mDisplay, mContext);
    if (previous != EGL_NO_CONTEXT && previous != mContext) {
      eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, previous);
    }
  }
  mContext = nullptr;
  mFramebuffer = mColorTexture = mDepthStencil = 0;
  mWidth = mHeight = 0;
  mDisplay = nullptr;
}

Image HeadlessGL::readPixels() {
  Image image;
  if (!isValid()) {
    mError = "no context: create() has not succeeded";
    return image;
  }
  if (eglGetCurrentContext() != mContext) {
    if (!makeCurrent()) return image;
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
  }
  image.width = mWidth;
  image.height = mHeight;
  image.pixels.resize(size_t(mWidth) * mHeight * 4);
  std::vector<unsigned char> bottomUp(image.pixels.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, mWidth, mHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  const size_t rowBytes = size_t(mWidth) * 4;
  for (int y = 0; y < mHeight; ++y) {
    memcpy(&image.pixels[size_t(y) * rowBytes], &bottomUp[size_t(mHeight - 1 - y) * rowBytes],
           rowBytes);
  }
  return image;
}

bool HeadlessGL::writePng(const std::string& path) {
  Image image = readPixels();
  if (image.pixels.empty()) return false;
  return imgl::writePng(path, image, &mError);
}

}  // namespace imgl
