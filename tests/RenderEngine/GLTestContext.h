// A headless GL surface with the engine's shader program and the GL state the
// engine sets up before drawing (blending, depth test less-or-equal, texture
// unit 0), for tests that draw and look at the pixels.
#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>

#include "GLKMath.h"
#include "HeadlessGL.h"
#include "REProgram.h"

namespace imtest {

class GLTestContext {
 public:
  bool create(int width, int height) {
    if (!mGL.create(width, height)) return false;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    mProgram.reset(new IndoorMap::REProgram());
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(mProgram->mSamplerUniform, 0);
    setMatrices(IndoorMap::GLKMatrix4Identity(), IndoorMap::GLKMatrix4Identity());
    clear(0, 0, 0);
    return mProgram->mProgram != 0;
  }

  // Positions given in clip space are drawn where they are.
  void setMatrices(const _GLKMatrix4& projection, const _GLKMatrix4& modelView) {
    glUniformMatrix4fv(mProgram->mProjectionUniform, 1, GL_FALSE, projection.m);
    glUniformMatrix4fv(mProgram->mModelViewUniform, 1, GL_FALSE, modelView.m);
  }

  void clear(float r, float g, float b) {
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }

  imgl::Image read() { return mGL.readPixels(); }
  IndoorMap::REProgram* program() { return mProgram.get(); }
  imgl::HeadlessGL& gl() { return mGL; }

  ~GLTestContext() {
    // The program belongs to the context: delete it while it is current.
    if (mGL.isValid()) mGL.makeCurrent();
    mProgram.reset();
  }

 private:
  imgl::HeadlessGL mGL;
  std::unique_ptr<IndoorMap::REProgram> mProgram;
};

// Red, green and blue of a pixel, for readable comparisons.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Rgb& o) const { return !(*this == o); }
};

inline Rgb pixelAt(const imgl::Image& image, int x, int y) {
  const unsigned char* p = image.at(x, y);
  return Rgb{p[0], p[1], p[2]};
}

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// Reads the RGBA pixels of columns [x, x + width) and rows [y, y + height)
// of a texture through a framebuffer of its own, then binds the framebuffer
// that was bound before. False, with `out` untouched, when the driver cannot
// read the texture.
inline bool readTexture(GLuint texture, int x, int y, int width, int height, void* out) {
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  GLuint reader = 0;
  glGenFramebuffers(1, &reader);
  glBindFramebuffer(GL_FRAMEBUFFER, reader);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  bool readable = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (readable) glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  glDeleteFramebuffers(1, &reader);
  return readable;
}

}  // namespace imtest
