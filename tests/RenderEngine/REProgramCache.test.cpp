// The program is compiled once per GL context: asked again in the same
// context it comes back as is and current; in a new context it is compiled
// anew, and the old context's program is neither reused nor deleted from the
// new context.
#include "REProgramCache.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "HeadlessGL.h"
#include "REProgram.h"

namespace IndoorMap {
namespace {

GLuint currentProgram() {
  GLint name = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &name);
  return static_cast<GLuint>(name);
}

TEST(REProgramCache, KeepsTheProgramWithinOneContext) {
  imgl::HeadlessGL gl;
  ASSERT_TRUE(gl.create(16, 16)) << gl.error();
  REProgramCache cache;
  REProgram* first = cache.acquire();
  ASSERT_NE(first->mProgram, 0u);
  GLuint name = first->mProgram;
  // Something else made current in between (another engine, the host).
  glUseProgram(0);
  REProgram* again = cache.acquire();
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->mProgram, name);
  EXPECT_EQ(cache.compileCount(), 1);
  EXPECT_EQ(currentProgram(), name) << "made current again";
  EXPECT_GE(again->mPositionSlot, 0);
}

TEST(REProgramCache, CompilesAgainInANewContextAndLeavesTheOldOne) {
  imgl::HeadlessGL oldGL;
  ASSERT_TRUE(oldGL.create(16, 16)) << oldGL.error();
  REProgramCache cache;
  GLuint oldName = cache.acquire()->mProgram;
  ASSERT_NE(oldName, 0u);

  imgl::HeadlessGL newGL;
  ASSERT_TRUE(newGL.create(16, 16)) << newGL.error();
  REProgram* fresh = cache.acquire();
  EXPECT_EQ(cache.compileCount(), 2);
  ASSERT_NE(fresh->mProgram, 0u);
  EXPECT_EQ(glIsProgram(fresh->mProgram), GL_TRUE);
  EXPECT_EQ(currentProgram(), fresh->mProgram);

  // The old program was not deleted by its name from the new context.
  ASSERT_TRUE(oldGL.makeCurrent());
  EXPECT_EQ(glIsProgram(oldName), GL_TRUE);
  ASSERT_TRUE(newGL.makeCurrent());
}

// A program deleted behind the cache's back (the name no longer a program
// in this context) is compiled again rather than used.
TEST(REProgramCache, CompilesAgainWhenTheNameIsNoLongerAProgram) {
  imgl::HeadlessGL gl;
  ASSERT_TRUE(gl.create(16, 16)) << gl.error();
  REProgramCache cache;
  GLuint name = cache.acquire()->mProgram;
  glUseProgram(0);
  glDeleteProgram(name);
  REProgram* fresh = cache.acquire();
  EXPECT_EQ(cache.compileCount(), 2);
  EXPECT_EQ(glIsProgram(fresh->mProgram), GL_TRUE);
}

}  // namespace
}  // namespace IndoorMap
