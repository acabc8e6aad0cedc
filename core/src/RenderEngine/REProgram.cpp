/*
 * Builds the GLES 2 program that paints either interpolated vertex colours or texture samples, and
 * records the attribute and uniform locations drawing code needs. Construction compiles both
 * stages, links them, then looks up the locations and makes the program current. A failed stage is
 * logged and becomes the name 0, which passes through the later steps instead of stopping them.
 * The work is GL calls throughout, so the context that owns the program has to be current on the
 * calling thread.
 */
#include "REProgram.h"

#include <GLES2/gl2.h>

#include <cstdlib>

#include "IndoorLog.h"

namespace IndoorMap {

namespace {

// Each source is handed to GL as one line, exactly as written here.
const char* const kVertexShaderSource =
    "uniform mat4 modelView; uniform mat4 projection; attribute vec4 vertexPosition; attribute "
    "lowp vec4 colorIn; varying lowp vec4 color; attribute mediump vec2 textureCoordIn; varying "
    "mediump vec2 textureCoord; uniform lowp float isRenderingTextureIn; varying lowp float "
    "isRenderingTexture; void main(void) { textureCoord = textureCoordIn; color=colorIn; "
    "isRenderingTexture = isRenderingTextureIn; gl_Position=projection * modelView * "
    "vertexPosition; }";

// GLSL ES gives fragment shaders no default precision for floats, so each float declared here
// carries its own qualifier; a new one without it would not compile. The threshold leaves room for
// rounding of the interpolated flag: 0.0 takes the colour branch, 1.0 the texture branch.
const char* const kFragmentShaderSource =
    "varying lowp vec4 color; varying mediump vec2 textureCoord; varying lowp float "
    "isRenderingTexture; uniform sampler2D sampler; void main(void) { if "
    "(isRenderingTexture>0.1) { gl_FragColor=texture2D(sampler, textureCoord); } else { "
    "gl_FragColor=color; } }";

// Logs the info log of a shader or program when GL has one.
void logInfo(GLuint object, bool isProgram) {
  GLint length = 0;
  if (isProgram) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  // GL counts the terminating zero in this length and reports 0 when there is no log, so a
  // positive length is exactly the buffer size needed.
  if (length <= 0) return;
  char* info = static_cast<char*>(malloc(length));
  if (!info) return;
  if (isProgram) {
    glGetProgramInfoLog(object, length, nullptr, info);
  } else {
    glGetShaderInfoLog(object, length, nullptr, info);
  }
  IMLOGD("info=%s", info);
  free(info);
}

}  // namespace

REProgram::REProgram()
    : mProgram(0),
      mPositionSlot(-1),
      mColorSlot(-1),
      mTextureFlagUniform(-1),
      mSamplerUniform(-1),
      mTexCoordSlot(-1),
      mProjectionUniform(-1),
      mModelViewUniform(-1),
      mFragmentShaderSource(kFragmentShaderSource),
      mVertexShaderSource(kVertexShaderSource) {
  IMLOG_TRACE("REProgram");
  mProgram = loadProgram();
  // Runs after a failed load too: lookups on program 0 give -1, and glUseProgram(0) leaves no
  // program current.
  setupProgram();
}

REProgram::~REProgram() {
  IMLOG_TRACE("~REProgram");
  // REProgramCache sets mProgram to 0 first when the name belongs to another context, which keeps
  // this from deleting it.
  if (mProgram != 0) {
    glDeleteProgram(mProgram);
    mProgram = 0;
  }
}

unsigned int REProgram::loadShader(const char* source, unsigned int type) {
  IMLOG_TRACE("loadShader");
  GLuint shader = glCreateShader(type);
  IMLOGD("shader=%d", shader);
  if (shader == 0) {
    IMLOGD("shader=%d", 0);
    return 0;
  }
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint compiled = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (!compiled) {
    IMLOGD("compiled=%d", 0);
    logInfo(shader, false);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

unsigned int REProgram::loadProgram() {
  IMLOG_TRACE("loadProgram");
  GLuint vertexShader = loadShader(mVertexShaderSource, GL_VERTEX_SHADER);
  GLuint fragmentShader = loadShader(mFragmentShaderSource, GL_FRAGMENT_SHADER);
  GLuint program = glCreateProgram();
  IMLOGD("program=%d", program);
  // Deleting the name 0 is a no-op in GL, so one cleanup serves every case.
  if (vertexShader == 0 || fragmentShader == 0 || program == 0) {
    IMLOGD("vertexShader=%d", vertexShader);
    IMLOGD("fragmentShader=%d", fragmentShader);
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    glDeleteProgram(program);
    return 0;
  }
  glAttachShader(program, vertexShader);
  glAttachShader(program, fragmentShader);
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  // The shaders stay attached, and so alive, until the program is deleted.
  glDeleteShader(vertexShader);
  glDeleteShader(fragmentShader);
  if (linked) return program;
  IMLOGD("linked=%d", 0);
  logInfo(program, true);
  glDeleteProgram(program);
  return 0;
}

// REProgramCache calls this again for a program it keeps: the enabled arrays and the current
// program are context state that other drawing may have changed.
void REProgram::setupProgram() {
  mPositionSlot = glGetAttribLocation(mProgram, "vertexPosition");
  mColorSlot = glGetAttribLocation(mProgram, "colorIn");
  mTextureFlagUniform = glGetUniformLocation(mProgram, "isRenderingTextureIn");
  mSamplerUniform = glGetUniformLocation(mProgram, "sampler");
  mTexCoordSlot = glGetAttribLocation(mProgram, "textureCoordIn");
  // A failed load leaves the slots at -1; GL would reject enabling those.
  if (mPositionSlot >= 0) glEnableVertexAttribArray(mPositionSlot);
  if (mColorSlot >= 0) glEnableVertexAttribArray(mColorSlot);
  mProjectionUniform = glGetUniformLocation(mProgram, "projection");
  mModelViewUniform = glGetUniformLocation(mProgram, "modelView");
  // glUniform calls act on the current program, so this has to precede setting a matrix or the
  // texture flag.
  glUseProgram(mProgram);
}

}  // namespace IndoorMap
