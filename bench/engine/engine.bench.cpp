// The engine's main costs next to the floor of each job, measured in one run
// so that their ratios hold on any machine:
//   decode:*   parse_data (unscramble, decompress, parse) against liblzma
//              decompressing the same, already unscrambled stream;
//   build:*    a floor made ready to draw (feature tree, styles,
//              tessellation, buffers, label lists), with its vertex count so
//              that the cost per vertex can be compared across sizes;
//   frame:*    a frame of floor geometry against one glDrawElements per
//              primitive type on the same buffers, shader and camera;
//   hit:*, id:* the quadtree hit test against a scan of the floor, and
//              getFeatureById against a std::unordered_map of the same ids.
// Names are "<side>/<case>": "ours" is the engine, the other side the
// baseline of that case.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <lzma.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "HeadlessGL.h"
#include "IMDataManager.h"
#include "IMFeature.h"
#include "IMStyleMap.h"
#include "REProgram.h"
#include "RERenderScene.h"
#include "SyntheticBuilding.h"
#include "indoorparser.h"

namespace {

using IndoorMap::IMFeature;
using IndoorMap::RERenderData;
using IndoorMap::RERenderScene;

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<unsigned char> sampleResponse() {
  std::string blob = readText(std::string(IM_DATA_BUILD_DIR) + "/sample.imb");
  if (blob.empty()) {
    std::fprintf(stderr, "sample.imb missing: build the im_sample_data target first\n");
    std::exit(1);
  }
  return std::vector<unsigned char>(blob.begin(), blob.end());
}

std::vector<unsigned char> syntheticResponse(int floors, int shopsPerFloor) {
  imbgen::SyntheticOptions options;
  options.seed = 1;
  options.floors = floors;
  options.shopsPerFloor = shopsPerFloor;
  imbwriter::Bytes response;
  std::string error;
  if (!imbwriter::encodeResponse(imbgen::generateBuilding(options), imbwriter::defaultScrambleKey(),
                                 &response, &error)) {
    std::fprintf(stderr, "cannot encode the synthetic building: %s\n", error.c_str());
    std::exit(1);
  }
  return response;
}

IndoorMap::IMStyleMap& sampleStyles() {
  static IndoorMap::IMStyleMap styles;
  static bool loaded = false;
  if (!loaded) {
    std::string typemap = readText(std::string(IM_SOURCE_DIR) + "/data/sample/typemap.txt");
    std::string style = readText(std::string(IM_SOURCE_DIR) + "/data/sample/style.json");
    if (styles.loadStyle(typemap.c_str(), style.c_str()) != 0) {
      std::fprintf(stderr, "sample styles do not load\n");
      std::exit(1);
    }
    loaded = true;
  }
  return styles;
}

// One building made current in its own data manager, with the tree of its
// first floor indexed as the engine indexes it after a swap.
struct Building {
  std::string name;
  std::vector<unsigned char> response;
  IMData::IMDataManager manager;
  IMFeature* root = nullptr;

  Building(const std::string& n, std::vector<unsigned char> r) : name(n), response(std::move(r)) {
    if (manager.parseResponseData(response.data(), int(response.size()), true) != 0 ||
        (root = manager.loadFloor(1)) == nullptr) {
      std::fprintf(stderr, "%s does not load\n", name.c_str());
      std::exit(1);
    }
    manager.createFeaturesIndex(root);
  }
};

std::unique_ptr<RERenderScene> buildScene(IMFeature* tree) {
  std::unique_ptr<RERenderScene> scene(new RERenderScene());
  scene->setWidthHeight(kWidth, kHeight);
  scene->mTranslator.clear();
  scene->mTranslator.translateFeature(tree);
  scene->mTranslator.finishAnimation();
  scene->addFeature(tree, &sampleStyles(), nullptr, nullptr, nullptr);
  return scene;
}

// ---- decode ------------------------------------------------------------------

void decodeOurs(benchmark::State& state, Building* b) {
  const unsigned char* payload = b->response.data() + 1;
  size_t size = b->response.size() - 1;
  for (auto _ : state) {
    indoor_parser::Building* decoded = indoor_parser::parse_data(payload, size);
    benchmark::DoNotOptimize(decoded);
    indoor_parser::release_building_data(decoded);
  }
}

// The same LZMA-alone stream, unscrambled once up front, decompressed by
// liblzma into a buffer of the announced size: nothing that decodes this
// format can be faster than this.
void decodeLzma(benchmark::State& state, Building* b) {
  std::vector<unsigned char> payload(b->response.begin() + 1, b->response.end());
  int* length = nullptr;
  unsigned char* body = indoor_parser::decryption(payload.data(), &length);
  size_t bodySize = static_cast<size_t>(*length);
  uint64_t outSize = 0;
  for (int i = 0; i < 8; ++i) outSize |= uint64_t(body[5 + i]) << (8 * i);
  std::vector<uint8_t> out(outSize);
  for (auto _ : state) {
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&strm, UINT64_MAX) != LZMA_OK) return state.SkipWithError("decoder");
    strm.next_in = body;
    strm.avail_in = bodySize;
    strm.next_out = out.data();
    strm.avail_out = out.size();
    lzma_ret rc = lzma_code(&strm, LZMA_FINISH);
    lzma_end(&strm);
    if (rc != LZMA_STREAM_END) return state.SkipWithError("stream does not decode");
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["decompressed bytes"] = double(outSize);
  free(body);
}

// ---- build -------------------------------------------------------------------

// Alternates between floors 1 and 2 so that every iteration builds a fresh
// tree; the retired tree is handed back as the renderer does after a swap.
void buildFloor(benchmark::State& state, Building* b) {
  int floors[2] = {1, 2};
  int i = 0;
  double vertices = 0;
  for (auto _ : state) {
    IMFeature* tree = b->manager.loadFloor(floors[i++ & 1]);
    std::unique_ptr<RERenderScene> scene = buildScene(tree);
    vertices += scene->mRenderData.mVertexCount;
    benchmark::DoNotOptimize(scene.get());
    state.PauseTiming();
    scene.reset();
    if (b->manager.mCachedFeatures.size() > 0) {
      b->manager.releaseFeature(b->manager.mCachedFeatures.back());
    }
    state.ResumeTiming();
  }
  state.counters["vertices"] = vertices / double(state.iterations());
}

// ---- frame -------------------------------------------------------------------

struct FrameSetup {
  imgl::HeadlessGL gl;
  std::unique_ptr<IndoorMap::REProgram> program;
  std::unique_ptr<RERenderScene> scene;

  bool create(Building* b, benchmark::State& state) {
    if (!gl.create(kWidth, kHeight)) {
      state.SkipWithError(gl.error().c_str());
      return false;
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LEQUAL);
    program.reset(new IndoorMap::REProgram());
    scene = buildScene(b->root);
    scene->mRenderData.setGLBufferFlag();
    scene->mRenderData.setGLBuffer();
    return true;
  }

  ~FrameSetup() {
    scene.reset();
    program.reset();
  }
};

void frameOurs(benchmark::State& state, Building* b) {
  FrameSetup s;
  if (!s.create(b, state)) return;
  tessaryn_indoor::vector<int> requests;
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    s.scene->mTranslator.prepareDraw();
    s.scene->mRenderData.resetCollisionGrid();
    requests.clear();
    s.scene->draw(s.program.get(), requests);
    glFinish();
  }
}

// What any renderer of these buffers must do at least: the same shader and
// camera, every primitive type in one call, no culling, no stencil pass
// (hollow caps only mask, so they are left out).
void framePlain(benchmark::State& state, Building* b) {
  FrameSetup s;
  if (!s.create(b, state)) return;
  struct Range {
    GLenum mode;
    int colorOffset;
    int start, count;
  };
  std::vector<Range> ranges;
  const int types[] = {RERenderData::kPartFills, RERenderData::kShopTops, RERenderData::kWalls,
                       RERenderData::kPartLines, RERenderData::kShopLines};
  for (int type : types) {
    IndoorMap::RERenderIndex* r = s.scene->mRenderData.getRenderIndex(type);
    bool lines = type == RERenderData::kPartLines || type == RERenderData::kShopLines;
    if (r->mCount > 0)
      ranges.push_back(
          {GLenum(lines ? GL_LINES : GL_TRIANGLES), lines ? 32 : 16, r->mStart, r->mCount});
  }
  IndoorMap::REProgram* p = s.program.get();
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    s.scene->mTranslator.prepareDraw();
    s.scene->mTranslator.prepareDraw(p);
    glEnable(GL_DEPTH_TEST);
    glUniform1f(p->mTextureFlagUniform, 0.0f);
    glBindBuffer(GL_ARRAY_BUFFER, s.scene->mRenderData.mGLVertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.scene->mRenderData.mGLIndexBuffer);
    glEnableVertexAttribArray(p->mPositionSlot);
    glEnableVertexAttribArray(p->mColorSlot);
    if (p->mTexCoordSlot >= 0) glDisableVertexAttribArray(p->mTexCoordSlot);
    glVertexAttribPointer(p->mPositionSlot, 3, GL_FLOAT, GL_FALSE, 64,
                          reinterpret_cast<const void*>(intptr_t(4)));
    for (const Range& r : ranges) {
      glVertexAttribPointer(p->mColorSlot, 4, GL_FLOAT, GL_FALSE, 64,
                            reinterpret_cast<const void*>(intptr_t(r.colorOffset)));
      glDrawElements(r.mode, r.count, GL_UNSIGNED_SHORT,
                     reinterpret_cast<const void*>(intptr_t(2 * r.start)));
    }
    glFinish();
  }
}

// ---- hit test and identifier lookup -----------------------------------------

std::vector<IndoorMap::IMVector2X<double> > taps(IMFeature* root) {
  std::mt19937 random(7);
  const IndoorMap::IMVector4X<double>& e = root->mEnvelope;
  std::uniform_real_distribution<double> x(e.left, e.right), y(e.bottom, e.top);
  std::vector<IndoorMap::IMVector2X<double> > out;
  for (int i = 0; i < 1024; ++i) out.push_back(IndoorMap::IMVector2X<double>(x(random), y(random)));
  return out;
}

// The hit test without an index: the first feature whose outline holds p.
IMFeature* scan(IMFeature* f, IndoorMap::IMVector2X<double> p) {
  if (f->mType != IndoorMap::kFeatureBuilding && f->mType != IndoorMap::kFeatureRegion) {
    if (f->mGeometry.mPointsCount > 1 ? f->mGeometry.contains(p)
                                      : f->mEnvelope.left < p.x && p.x < f->mEnvelope.right &&
                                            f->mEnvelope.bottom < p.y && p.y < f->mEnvelope.top) {
      return f;
    }
  }
  for (int i = 0; i < f->mFeaturesCount; ++i) {
    if (IMFeature* hit = scan(&f->mFeatures[i], p)) return hit;
  }
  return nullptr;
}

void hitOurs(benchmark::State& state, Building* b) {
  auto points = taps(b->root);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(b->manager.hitTest(points[i++ & 1023]));
}

void hitScan(benchmark::State& state, Building* b) {
  auto points = taps(b->root);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(scan(b->root, points[i++ & 1023]));
}

void collectIds(IMFeature* f, std::vector<std::string>& out) {
  if (f->mType == IndoorMap::kFeatureShop && f->mId.size() > 0) out.push_back(f->mId.c_str());
  for (int i = 0; i < f->mFeaturesCount; ++i) collectIds(&f->mFeatures[i], out);
}

void idOurs(benchmark::State& state, Building* b) {
  std::vector<std::string> ids;
  collectIds(b->root, ids);
  std::vector<tessaryn_indoor::string> keys;
  for (const std::string& id : ids) keys.push_back(tessaryn_indoor::string(id.c_str()));
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(b->manager.getFeatureById(keys[i++ % keys.size()]));
}

void idMap(benchmark::State& state, Building* b) {
  std::vector<std::string> ids;
  collectIds(b->root, ids);
  std::unordered_map<std::string, IMFeature*> map;
  std::vector<IMFeature*> found;
  std::function<void(IMFeature*)> add = [&](IMFeature* f) {
    if (f->mId.size() > 0) map[f->mId.c_str()] = f;
    for (int k = 0; k < f->mFeaturesCount; ++k) add(&f->mFeatures[k]);
  };
  add(b->root);
  size_t i = 0;
  // The key is taken by value as getFeatureById takes it, so both pay a copy.
  for (auto _ : state) {
    std::string key = ids[i++ % ids.size()];
    auto it = map.find(key);
    benchmark::DoNotOptimize(it == map.end() ? nullptr : it->second);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Building*> buildings;
  buildings.push_back(new Building("sample", sampleResponse()));
  buildings.push_back(new Building("large", syntheticResponse(10, 2000)));
  Building* sample = buildings[0];
  Building* large = buildings[1];

  std::vector<std::string> cases;
  auto pair = [&](const std::string& c, const char* baseline,
                  void (*ours)(benchmark::State&, Building*),
                  void (*base)(benchmark::State&, Building*), Building* b, benchmark::TimeUnit u) {
    cases.push_back(c);
    benchmark::RegisterBenchmark(("ours/" + c).c_str(), ours, b)->Unit(u);
    if (base)
      benchmark::RegisterBenchmark((std::string(baseline) + "/" + c).c_str(), base, b)->Unit(u);
  };
  for (Building* b : {sample, large}) {
    pair("decode:" + b->name, "lzma", decodeOurs, decodeLzma, b, benchmark::kMillisecond);
  }
  // Building floors switches the current floor and deletes retired trees, so
  // it gets buildings of its own: the others keep their indexed first floor.
  for (Building* b :
       {new Building("sample", sample->response), new Building("large", large->response)}) {
    buildings.push_back(b);
    pair("build:" + b->name, "", buildFloor, nullptr, b, benchmark::kMicrosecond);
  }
  // Floor sizes for the growth plot: two floors of n shops each.
  for (int n : {50, 100, 200, 400, 800, 1600, 3200}) {
    Building* b = new Building("shops-" + std::to_string(n), syntheticResponse(2, n));
    buildings.push_back(b);
    pair("build-size:" + std::to_string(n), "", buildFloor, nullptr, b, benchmark::kMicrosecond);
  }
  for (Building* b : {sample, large}) {
    pair("frame:" + b->name, "plain", frameOurs, framePlain, b, benchmark::kMillisecond);
  }
  pair("hit:large", "scan", hitOurs, hitScan, large, benchmark::kNanosecond);
  pair("id:large", "unordered_map", idOurs, idMap, large, benchmark::kNanosecond);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (Building* b : buildings) delete b;
  return 0;
}
