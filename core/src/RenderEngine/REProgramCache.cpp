#include "REProgramCache.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include "IndoorLog.h"
#include "REProgram.h"

namespace IndoorMap {

REProgramCache::REProgramCache() : mProgram(nullptr), mContext(nullptr), mCompiles(0) {}

REProgramCache::~REProgramCache() {
  // Another context's name is left alone; it goes with that context.
  if (mProgram != nullptr && mContext != eglGetCurrentContext()) mProgram->mProgram = 0;
  delete mProgram;
}

// The same context, and the program still a program there: a context handle
// can be reused by the driver for a new context after the old one went.
bool REProgramCache::isKept() const {
  if (mProgram == nullptr || mProgram->mProgram == 0) return false;
  if (mContext != eglGetCurrentContext()) return false;
  return glIsProgram(mProgram->mProgram) == GL_TRUE;
}

REProgram* REProgramCache::acquire() {
  if (isKept()) {
    mProgram->setupProgram();
    return mProgram;
  }
  // Its name means nothing here (another context's, or no longer a
  // program): it is not deleted by name.
  if (mProgram != nullptr) mProgram->mProgram = 0;
  delete mProgram;
  mProgram = new REProgram();
  mContext = eglGetCurrentContext();
  ++mCompiles;
  IMLOGD("compiles=%d", mCompiles);
  return mProgram;
}

int REProgramCache::compileCount() const { return mCompiles; }

}  // namespace IndoorMap
