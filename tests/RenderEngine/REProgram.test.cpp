#include "REProgram.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "GLKMath.h"
#include "HeadlessGL.h"
#include "IMVertex.h"
#include "IndoorLog.h"
#include "LogCapture.h"
#include "CaseName.h"

namespace IndoorMap {
namespace {

// The layout textured quads (labels, icons) use.
struct TexturedVertex {
  float position[3];
  float color[4];
  float texCoord[2];
};

class REProgramTest : public ::testing::Test {
 protected:
  static constexpr int kSize = 32;

  void SetUp() override {
    ASSERT_TRUE(mGL.create(kSize, kSize)) << mGL.error();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  // Identity matrices: positions are clip coordinates.
  void identityMatrices(const REProgram& program) {
    _GLKMatrix4 identity = GLKMatrix4Identity();
    glUniformMatrix4fv(program.mProjectionUniform, 1, GL_FALSE, identity.m);
    glUniformMatrix4fv(program.mModelViewUniform, 1, GL_FALSE, identity.m);
  }

  // A full-screen quad in one colour, drawn with the map vertex layout.
  void drawColoredQuad(const REProgram& program, float flag, float r, float g, float b) {
    IMVertex quad[4] = {};
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
      quad[i].index = static_cast<uint16_t>(i);
      quad[i].position = GLKVector3Make(corners[i][0], corners[i][1], 0);
      quad[i].color = GLKVector4Make(r, g, b, 1);
      quad[i].lineColor = GLKVector4Make(1, 0, 1, 1);  // must not show
    }
    glUniform1f(program.mTextureFlagUniform, flag);
    glVertexAttribPointer(program.mPositionSlot, 3, GL_FLOAT, GL_FALSE, sizeof(IMVertex),
                          quad[0].position.v);
    glVertexAttribPointer(program.mColorSlot, 4, GL_FLOAT, GL_FALSE, sizeof(IMVertex),
                          quad[0].color.v);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }

  // A 2 x 2 texture (red, green / blue, white from the top) over the whole
  // screen, its vertices coloured grey so a wrong branch shows.
  void drawTexturedQuad(const REProgram& program, float flag) {
    const unsigned char texels[] = {0,   0, 255, 255, 255, 255, 255, 255,   // bottom row
                                    255, 0, 0,   255, 0,   255, 0,   255};  // top row
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glUniform1i(program.mSamplerUniform, 0);

    const TexturedVertex quad[4] = {{{-1, -1, 0}, {0.5f, 0.5f, 0.5f, 1}, {0, 0}},
                                    {{1, -1, 0}, {0.5f, 0.5f, 0.5f, 1}, {1, 0}},
                                    {{-1, 1, 0}, {0.5f, 0.5f, 0.5f, 1}, {0, 1}},
                                    {{1, 1, 0}, {0.5f, 0.5f, 0.5f, 1}, {1, 1}}};
    glUniform1f(program.mTextureFlagUniform, flag);
    glEnableVertexAttribArray(program.mTexCoordSlot);
    glVertexAttribPointer(program.mPositionSlot, 3, GL_FLOAT, GL_FALSE, sizeof(TexturedVertex),
                          quad[0].position);
    glVertexAttribPointer(program.mColorSlot, 4, GL_FLOAT, GL_FALSE, sizeof(TexturedVertex),
                          quad[0].color);
    glVertexAttribPointer(program.mTexCoordSlot, 2, GL_FLOAT, GL_FALSE, sizeof(TexturedVertex),
                          quad[0].texCoord);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(program.mTexCoordSlot);
    glDeleteTextures(1, &texture);
  }

  void expectPixel(int x, int y, int r, int g, int b) {
    imgl::Image image = mGL.readPixels();
    const unsigned char* p = image.at(x, y);
    EXPECT_NEAR(p[0], r, 1) << "at " << x << "," << y;
    EXPECT_NEAR(p[1], g, 1) << "at " << x << "," << y;
    EXPECT_NEAR(p[2], b, 1) << "at " << x << "," << y;
  }

  bool attribEnabled(int slot) {
    GLint enabled = 0;
    glGetVertexAttribiv(slot, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    return enabled != 0;
  }

  imgl::HeadlessGL mGL;
};

TEST_F(REProgramTest, LinksAndLeavesTheProgramCurrent) {
  REProgram program;
  ASSERT_NE(program.mProgram, 0u);
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(GLuint(current), program.mProgram);
  for (int location : {program.mPositionSlot, program.mColorSlot, program.mTexCoordSlot,
                       program.mTextureFlagUniform, program.mSamplerUniform,
                       program.mProjectionUniform, program.mModelViewUniform}) {
    EXPECT_GE(location, 0);
  }
  EXPECT_TRUE(attribEnabled(program.mPositionSlot));
  EXPECT_TRUE(attribEnabled(program.mColorSlot));
  EXPECT_FALSE(attribEnabled(program.mTexCoordSlot));
  // The shaders were flagged for deletion and live on only through the program.
  GLuint shaders[2] = {0, 0};
  GLsizei count = 0;
  glGetAttachedShaders(program.mProgram, 2, &count, shaders);
  ASSERT_EQ(count, 2);
  GLint flagged = 0;
  glGetShaderiv(shaders[0], GL_DELETE_STATUS, &flagged);
  EXPECT_EQ(flagged, GL_TRUE);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

struct FlagCase {
  float flag;
  bool textured;
};

class REProgramFlag : public REProgramTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(REProgramFlag, ChoosesBetweenVertexColourAndTexture) {
  REProgram program;
  identityMatrices(program);
  drawTexturedQuad(program, GetParam().flag);
  if (GetParam().textured) {
    expectPixel(4, 4, 255, 0, 0);   // top left texel
    expectPixel(27, 4, 0, 255, 0);  // top right
    expectPixel(4, 27, 0, 0, 255);  // bottom left
    expectPixel(27, 27, 255, 255, 255);
  } else {
    expectPixel(4, 4, 128, 128, 128);
    expectPixel(27, 27, 128, 128, 128);
  }
}

INSTANTIATE_TEST_SUITE_P(Flags, REProgramFlag,
                         ::testing::Values(FlagCase{0.0f, false}, FlagCase{0.1f, false},
                                           FlagCase{1.0f, true}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return imtest::caseName("flag", c.flag);
                         });

TEST_F(REProgramTest, ColouredMapVerticesGoThroughBothMatrices) {
  REProgram program;
  // Half-size quad moved into the top right quarter: modelView scales,
  // projection shifts, so a swapped or missing matrix puts it elsewhere.
  _GLKMatrix4 projection = GLKMatrix4MakeTranslation(0.5f, 0.5f, 0);
  _GLKMatrix4 modelView = GLKMatrix4MakeScale(0.5f, 0.5f, 1);
  glUniformMatrix4fv(program.mProjectionUniform, 1, GL_FALSE, projection.m);
  glUniformMatrix4fv(program.mModelViewUniform, 1, GL_FALSE, modelView.m);
  drawColoredQuad(program, 0.0f, 0, 1, 0);
  expectPixel(24, 8, 0, 255, 0);
  expectPixel(8, 8, 0, 0, 0);
  expectPixel(24, 24, 0, 0, 0);
  expectPixel(8, 24, 0, 0, 0);
}

TEST_F(REProgramTest, CompileAndLinkFailuresAreLoggedAndCleanedUp) {
  REProgram program;
  IndoorLog::setDebug(true);
  imtest::LogCapture log;

  EXPECT_EQ(program.loadShader("void main(void) { this is not GLSL }", GL_VERTEX_SHADER), 0u);
  EXPECT_TRUE(log.contains("compiled=0 ("));
  EXPECT_TRUE(log.contains("info="));

  log.clear();
  const char* good = program.mVertexShaderSource;
  program.mVertexShaderSource = "void main(void) { broken";
  EXPECT_EQ(program.loadProgram(), 0u);
  EXPECT_TRUE(log.contains("vertexShader=0 ("));
  EXPECT_TRUE(log.contains("fragmentShader="));

  // Both stages compile, but the fragment stage reads a varying that the
  // vertex stage never writes.
  log.clear();
  program.mVertexShaderSource = good;
  program.mFragmentShaderSource =
      "varying lowp vec3 missing; void main(void) { gl_FragColor = vec4(missing, 1.0); }";
  EXPECT_EQ(program.loadProgram(), 0u);
  EXPECT_TRUE(log.contains("linked=0 ("));
  EXPECT_TRUE(log.contains("info="));
  IndoorLog::setDebug(false);

  // Nothing of the failed attempts survives: the only GL objects left are the
  // good program and its two shaders.
  GLuint kept[2] = {0, 0};
  GLsizei count = 0;
  glGetAttachedShaders(program.mProgram, 2, &count, kept);
  for (GLuint name = 1; name < 64; ++name) {
    if (name == program.mProgram || name == kept[0] || name == kept[1]) continue;
    EXPECT_FALSE(glIsShader(name)) << name;
    EXPECT_FALSE(glIsProgram(name)) << name;
  }
}

TEST_F(REProgramTest, DestructionDeletesOnlyALoadedProgram) {
  auto* loaded = new REProgram;
  const GLuint name = loaded->mProgram;
  ASSERT_TRUE(glIsProgram(name));
  delete loaded;
  // A current program is only flagged; it goes when it stops being current.
  glUseProgram(0);
  EXPECT_FALSE(glIsProgram(name));

  // An instance whose load failed owns no program and must not delete
  // whatever GL object happens to carry another name.
  REProgram survivor;
  auto* failed = new REProgram;
  glDeleteProgram(failed->mProgram);
  failed->mProgram = 0;
  delete failed;
  EXPECT_TRUE(glIsProgram(survivor.mProgram));
}

}  // namespace
}  // namespace IndoorMap
