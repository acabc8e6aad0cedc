// Keeps the shader program of the GL context current on the calling thread.
// Compiling and linking (and the driver's first draw with a new program)
// is most of a first frame, while hosts report a surface change for every
// resize and rotation: the program is compiled once per context and kept
// across surface changes, building loads and floor switches. A new context
// (the host recreated its surface after losing the old one) has none of the
// old context's objects, so it gets a freshly compiled program; the old one
// went with its context and is forgotten, never deleted by name in the new
// context, where that name may belong to something else.
#pragma once

namespace IndoorMap {

class REProgram;

class REProgramCache {
 public:
  REProgramCache();
  // Deletes the kept program; runs on the GL thread with its context current.
  ~REProgramCache();
  REProgramCache(const REProgramCache&) = delete;
  REProgramCache& operator=(const REProgramCache&) = delete;

  // The program for the current context, compiled when this context has
  // none yet, and made current with its attribute arrays enabled.
  REProgram* acquire();
  // Programs compiled so far.
  int compileCount() const;

 private:
  bool isKept() const;

  REProgram* mProgram;  // owned
  void* mContext;       // EGLContext mProgram was compiled in
  int mCompiles;
};

}  // namespace IndoorMap
