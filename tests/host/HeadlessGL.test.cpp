/*
 * Draws into offscreen GL contexts and reads the pixels back to check row order, depth and
 * stencil, refused sizes, contexts side by side and the C interface. The tests issue plain GL
 * calls after create(), so these act on whichever context is current. Colours use only 0 and 1 per
 * channel, which become 0 and 255, so expectPixel() can compare exactly.
 */
#include "HeadlessGL.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "imglhost.h"

namespace {

using imgl::HeadlessGL;
using imgl::Image;

// The process id keeps test processes that run at the same time from sharing a file.
std::string tempPath(const char* name) {
  return std::string(::testing::TempDir()) + "imgl_" + std::to_string(getpid()) + "_" + name;
}

// glClear obeys the scissor box, so a rectangle can be filled without a shader. y counts from the
// bottom, and the scissor test is switched off again so that later drawing reaches the whole
// frame.
void clearRect(int x, int y, int w, int h, float r, float g, float b) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w, h);
  glClearColor(r, g, b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

// Pass-through program for the depth and stencil checks.
GLuint flatProgram() {
  const char* vs = "attribute vec4 p; void main() { gl_Position = p; }";
  // Fragment shaders in GLSL ES have no default float precision, so the uniform needs its lowp.
  const char* fs = "uniform lowp vec4 c; void main() { gl_FragColor = c; }";
  GLuint program = glCreateProgram();
  for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
    // An attached shader is only marked here and goes away with the program.
    glDeleteShader(shader);
  }
  // Has to come before linking, as a binding takes effect at the next link. drawQuad() relies on
  // index 0.
  glBindAttribLocation(program, 0, "p");
  glLinkProgram(program);
  glUseProgram(program);
  return program;
}

// A full-screen quad at depth z in colour (r, g, b).
void drawQuad(GLuint program, float z, float r, float g, float b) {
  // Corners in strip order: bottom left, bottom right, top left, top right. GL reads this array
  // from client memory during the draw call, so it may live on the stack, but no array buffer may
  // be bound.
  const float quad[] = {-1, -1, z, 1, -1, z, -1, 1, z, 1, 1, z};
  glUniform4f(glGetUniformLocation(program, "c"), r, g, b, 1);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, quad);
  glEnableVertexAttribArray(0);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void expectPixel(const Image& image, int x, int y, int r, int g, int b) {
  const unsigned char* p = image.at(x, y);
  EXPECT_EQ(p[0], r) << "at " << x << "," << y;
  EXPECT_EQ(p[1], g) << "at " << x << "," << y;
  EXPECT_EQ(p[2], b) << "at " << x << "," << y;
}

TEST(HeadlessGL, ReadPixelsPutsTheTopRowFirst) {
  HeadlessGL gl;
  ASSERT_TRUE(gl.create(16, 8)) << gl.error();
  clearRect(0, 0, 16, 8, 1, 0, 0);
  clearRect(0, 0, 16, 2, 0, 0, 1);  // GL row 0 is the bottom of the picture
  Image image = gl.readPixels();
  ASSERT_EQ(image.width, 16);
  ASSERT_EQ(image.height, 8);
  expectPixel(image, 3, 0, 255, 0, 0);
  // GL rows 0 and 1 are picture rows 7 and 6 of 8, so row 5 is the first red one above the blue.
  expectPixel(image, 3, 7, 0, 0, 255);
  expectPixel(image, 3, 6, 0, 0, 255);
  expectPixel(image, 3, 5, 255, 0, 0);
}

TEST(HeadlessGL, FramebufferHasDepthAndStencil) {
  HeadlessGL gl;
  ASSERT_TRUE(gl.create(8, 8)) << gl.error();
  GLint depthBits = 0;
  GLint stencilBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
  EXPECT_GE(depthBits, 24);
  EXPECT_GE(stencilBits, 8);

  GLuint program = flatProgram();
  glClearColor(0, 0, 0, 1);
  glClearStencil(0);
  glClearDepthf(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  // Depth: the far quad drawn second must lose against the near one.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // With the default depth range, z -0.5 is stored as 0.25 and 0.5 as 0.75. The second quad fails
  // GL_LEQUAL and the pixel stays green.
  drawQuad(program, -0.5f, 0, 1, 0);
  drawQuad(program, 0.5f, 1, 0, 0);
  glDisable(GL_DEPTH_TEST);
  expectPixel(gl.readPixels(), 4, 4, 0, 255, 0);

  // Stencil: mark the left half, then draw blue only where marked.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 4, 8);
  glClearStencil(1);
  // Limited by the scissor box, this sets the stencil to 1 for x 0 to 3 and leaves 0 for x 4 to 7.
  glClear(GL_STENCIL_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_EQUAL, 1, 0xff);
  // The depth test has to be off by now: at depth 0.5 this quad would lose to the green one at
  // 0.25.
  drawQuad(program, 0, 0, 0, 1);
  glDisable(GL_STENCIL_TEST);
  Image image = gl.readPixels();
  expectPixel(image, 1, 4, 0, 0, 255);
  expectPixel(image, 6, 4, 0, 255, 0);
  glDeleteProgram(program);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(HeadlessGL, RejectsSizesItCannotHonour) {
  // Zero, negative, and a positive width of 1048576 that is too large for a framebuffer.
  for (auto [w, h] : {std::pair{0, 8}, std::pair{8, -1}, std::pair{1 << 20, 4}}) {
    HeadlessGL gl;
    EXPECT_FALSE(gl.create(w, h)) << w << "x" << h;
    EXPECT_FALSE(gl.error().empty());
    EXPECT_FALSE(gl.isValid());
    EXPECT_FALSE(gl.makeCurrent());
    EXPECT_TRUE(gl.readPixels().pixels.empty());
  }
}

TEST(HeadlessGL, ContextsLiveSideBySide) {
  HeadlessGL first;
  ASSERT_TRUE(first.create(4, 4)) << first.error();
  clearRect(0, 0, 4, 4, 1, 0, 0);
  {
    HeadlessGL second;
    ASSERT_TRUE(second.create(6, 2)) << second.error();
    // create() has made the second context current, so this clear must not reach the first one's
    // red frame.
    clearRect(0, 0, 6, 2, 0, 1, 0);
    expectPixel(second.readPixels(), 5, 1, 0, 255, 0);
  }
  // The second context is gone and took nothing of the first with it.
  expectPixel(first.readPixels(), 3, 3, 255, 0, 0);
  // A context can be recreated with another size.
  ASSERT_TRUE(first.create(10, 3)) << first.error();
  // Four bytes per pixel give 120, where the 4 by 4 frame had 64.
  EXPECT_EQ(first.readPixels().pixels.size(), 10u * 3 * 4);
}

TEST(imglhostC, DrivesAContextThroughTheCInterface) {
  imgl_context* context = imgl_create(5, 3);
  ASSERT_NE(context, nullptr) << imgl_last_error();
  EXPECT_EQ(imgl_width(context), 5);
  EXPECT_EQ(imgl_height(context), 3);
  clearRect(0, 0, 5, 3, 0, 1, 0);
  // Room for two pixels, while 5 by 3 pixels need 60 bytes. The call must refuse with -1 and leave
  // a message.
  unsigned char small[8];
  EXPECT_EQ(imgl_read_pixels(context, small, sizeof small), -1);
  EXPECT_NE(std::string(imgl_last_error()).find("too small"), std::string::npos);
  unsigned char pixels[5 * 3 * 4];
  ASSERT_EQ(imgl_read_pixels(context, pixels, sizeof pixels), 0) << imgl_last_error();
  EXPECT_EQ(pixels[1], 255);
  EXPECT_EQ(imgl_make_current(context), 0);
  const std::string path = tempPath("c.png");
  EXPECT_EQ(imgl_write_png(context, path.c_str()), 0) << imgl_last_error();
  remove(path.c_str());
  imgl_destroy(context);
  imgl_destroy(nullptr);

  EXPECT_EQ(imgl_create(0, 0), nullptr);
  EXPECT_STRNE(imgl_last_error(), "");
  EXPECT_EQ(imgl_make_current(nullptr), -1);
}

}  // namespace
