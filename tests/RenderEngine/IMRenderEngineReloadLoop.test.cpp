// Reloading buildings, floors and style tables many times through the engine
// on a headless GL surface must leave both the heap and the GL object names
// where they were: each retired scene gives back its buffers and textures,
// each retired tree and table is deleted.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../DataManager/DataManagerTestSupport.h"
#include "HeadlessGL.h"
#include "IMDataManager.h"
#include "IMRenderEngine.h"
#include "TestPaths.h"

#if defined(__SANITIZE_ADDRESS__)
#define IM_HEAP_FROM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IM_HEAP_FROM_ASAN 1
#endif
#endif
#ifdef IM_HEAP_FROM_ASAN
// From the sanitizer runtime (gcc ships no header declaring it).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace {

using IMData::IMDataManager;
using IndoorMap::IMRenderEngine;

#ifdef IM_HEAP_FROM_ASAN
constexpr bool kHeapCountIsExact = true;
#else
constexpr bool kHeapCountIsExact = false;
#endif

size_t heapInUse() {
#ifdef IM_HEAP_FROM_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Buffer and texture objects alive in the context: every name up to the
// next free one that still names an object.
struct GLObjects {
  int buffers = 0;
  int textures = 0;
};

GLObjects liveObjects() {
  GLuint probe[2];
  glGenBuffers(1, &probe[0]);
  glGenTextures(1, &probe[1]);
  glDeleteBuffers(1, &probe[0]);
  glDeleteTextures(1, &probe[1]);
  GLObjects n;
  for (GLuint name = 1; name < probe[0]; ++name) n.buffers += glIsBuffer(name) ? 1 : 0;
  for (GLuint name = 1; name < probe[1]; ++name) n.textures += glIsTexture(name) ? 1 : 0;
  return n;
}

class EngineReloadLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mGL.create(160, 120)) << mGL.error();
    mTypeMap = readText(imtest::sourcePath("data/sample/typemap.txt"));
    mStyleJson = readText(imtest::sourcePath("data/sample/style.json"));
    mStyleCsv = readText(imtest::sourcePath("data/sample/style.csv"));
    std::string sample = readText(imtest::buildDataPath("sample.imb"));
    ASSERT_FALSE(sample.empty());
    mResponses.push_back(std::vector<uint8_t>(sample.begin(), sample.end()));
    mResponses.push_back(imtest::responseOf(imtest::mallBuilding("R001")));
    mResponses.push_back(imtest::responseOf(imtest::mallBuilding("R002", 2)));
    mEngine.mDataManager = &mDm;
    ASSERT_EQ(mEngine.loadStyle(mTypeMap.c_str(), mStyleJson.c_str()), 0);
    mEngine.setup();
    mEngine.setScreenWidthHeight(160, 120);
  }

  void TearDown() override {
    mGL.makeCurrent();
    // The engine's GL objects go while the context is still current.
    mDm.releaseCurrentBuilding();
  }

  void frame() {
    tessaryn_indoor::vector<int> out;
    mEngine.operationBeforeDraw();
    mEngine.drawIndoorMap(out);
    glFinish();
  }

  // One building as the binding drives it: adopted, drawn, every floor
  // switched to and drawn, and every few buildings a new style table.
  void cycle(int i) {
    std::vector<uint8_t> r = mResponses[i % mResponses.size()];
    mDm.parseResponseData(r.data(), static_cast<int>(r.size()), true);
    mEngine.loadBuilding();
    mEngine.loadDraw();
    mEngine.createFeaturesIndex();
    frame();
    indoor_parser::Building* b = mDm.mCurrentBuilding;
    for (int f = 0; b != nullptr && f < b->info->floorCount; ++f) {
      if (mDm.loadFloor(b->floorNumbers[f]) == nullptr) continue;
      mEngine.loadFloor();
      mEngine.loadDraw();
      mEngine.createFeaturesIndex();
      frame();
    }
    if (i % 5 == 4) {
      const std::string& style = (i / 5) % 2 ? mStyleCsv : mStyleJson;
      mEngine.loadStyle(mTypeMap.c_str(), style.c_str());
    }
    frame();
  }

  imgl::HeadlessGL mGL;
  IMDataManager mDm;
  IMRenderEngine mEngine;
  std::string mTypeMap, mStyleJson, mStyleCsv;
  std::vector<std::vector<uint8_t>> mResponses;
};

TEST_F(EngineReloadLoop, HundredReloadsKeepHeapAndGLObjects) {
  for (int i = 0; i < 10; ++i) cycle(i);
  GLObjects objectsBefore = liveObjects();
  size_t heapBefore = heapInUse();
  for (int i = 0; i < 100; ++i) cycle(i);
  GLObjects objectsAfter = liveObjects();
  size_t heapAfter = heapInUse();

  // Each cycle creates dozens of buffers; the scenes alive at the end hold
  // as many as those alive after the warm-up.
  EXPECT_EQ(objectsAfter.buffers, objectsBefore.buffers);
  EXPECT_EQ(objectsAfter.textures, objectsBefore.textures);
  // The sample mall's scenes are megabytes; the driver keeps small caches.
  const size_t kTolerance = kHeapCountIsExact ? 64 * 1024 : 512 * 1024;
  EXPECT_LE(heapAfter, heapBefore + kTolerance)
      << "heap grew from " << heapBefore << " to " << heapAfter;
}

}  // namespace
