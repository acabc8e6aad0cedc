// The one shader program every map element is drawn with. A uniform switches
// the fragment stage between the interpolated vertex colour and a texture
// sample; positions go through projection * modelView. The camera writes the
// two matrices, each draw call sets the texture flag and its attribute arrays.
#pragma once

namespace IndoorMap {

class REProgram {
 public:
  // Compiles, links and makes the program current; needs a current GL context
  // on the calling thread. A failure is logged and leaves mProgram at 0.
  REProgram();
  // Deletes the program object when there is one.
  ~REProgram();
  REProgram(const REProgram&) = delete;
  REProgram& operator=(const REProgram&) = delete;

  // The shader name of a compiled `source` of GL shader `type`, or 0.
  unsigned int loadShader(const char* source, unsigned int type);
  // The linked program name, or 0; the shaders do not outlive the call.
  unsigned int loadProgram();
  // Looks up the locations, enables the position and colour arrays and makes
  // the program current.
  void setupProgram();

  unsigned int mProgram;    // linked program, 0 when loading failed or after destruction
  int mPositionSlot;        // attribute "vertexPosition"
  int mColorSlot;           // attribute "colorIn"
  int mTextureFlagUniform;  // uniform "isRenderingTextureIn": above 0.1 samples the texture
  int mSamplerUniform;      // uniform "sampler"
  int mTexCoordSlot;        // attribute "textureCoordIn"
  int mProjectionUniform;   // uniform "projection"
  int mModelViewUniform;    // uniform "modelView"
  const char* mFragmentShaderSource;  // static text, not owned
  const char* mVertexShaderSource;    // static text, not owned
};

}  // namespace IndoorMap
