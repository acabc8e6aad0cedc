// The engine's main costs next to the floor of each job, each row timing ours
// and its baseline alternately in rounds in one process (AlternatingRounds.h)
// and checking that both produced the same:
//   decode:*      parse_data (unscramble, decompress, parse) against liblzma
//                 decompressing the same, already unscrambled stream; checked
//                 by the records both hold;
//   decode-blocks:*  the same parse_data against liblzma plus the heap work
//                 the records' ownership leaves to any decoder: one malloc'd
//                 block per record, node and pointer array of the building
//                 (records copied from where they lie), freed as
//                 release_building_data frees them; what is left is the
//                 decoder's own walk; checked by the bytes both copied;
//   build-size:N  one floor of N shops made ready to draw (tree, styles,
//                 tessellation, buffers, label lists) with its vertex count,
//                 for the cost per vertex across sizes (the growth plot);
//   frame:*       a frame with its placed and drawn labels, in CPU time of
//                 the calling thread, against the least any renderer of the
//                 same buffers must do: one draw call per primitive type and
//                 vertex chunk, the hollow stencil pass, the same label quads
//                 in one call each; checked by the pixels of both frames;
//   frame:floor-switch  the first frame after a floor switch (the switch
//                 untimed) against a steady frame of the floor shown;
//   hit:*, id:*   the quadtree hit test against a scan of the floor, and
//                 getFeatureById against a std::unordered_map of the same
//                 ids; checked by the features both return;
//   load:*        the whole load of the 20,000-shop building through the
//                 natives' order, by stage: decode, cache write, tree, scene
//                 build, quadtree, first frame, settled labels, search index;
//                 and the first frame in a fresh context (shader compilation
//                 included) against the first frame of a second building, a
//                 floor switch and a surface change, which keep the program.
#include <GLES2/gl2.h>
#include <lzma.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "AlternatingRounds.h"
#include "DecodeBlocks.h"
#include "EngineSession.h"
#include "HeadlessGL.h"
#include "IMDataManager.h"
#include "IMFeature.h"
#include "IMStyleMap.h"
#include "REProgram.h"
#include "RERenderScene.h"
#include "SyntheticBuilding.h"
#include "imbwriter.h"
#include "indoorparser.h"

namespace {

using imbench::Row;
using IndoorMap::IMFeature;
using IndoorMap::RERenderData;
using IndoorMap::RERenderScene;

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

std::vector<unsigned char> sampleResponse() {
  std::string blob = imbench::readFile(std::string(IM_DATA_BUILD_DIR) + "/sample.imb");
  if (blob.empty()) {
    std::fprintf(stderr, "sample.imb missing: build the im_sample_data target first\n");
    std::exit(1);
  }
  return std::vector<unsigned char>(blob.begin(), blob.end());
}

std::vector<unsigned char> syntheticResponse(int floors, int shopsPerFloor, uint32_t seed = 1,
                                             bool atrium = true) {
  imbgen::SyntheticOptions options;
  options.seed = seed;
  options.floors = floors;
  options.shopsPerFloor = shopsPerFloor;
  options.atrium = atrium;
  imbwriter::Bytes response;
  std::string error;
  if (!imbwriter::encodeResponse(imbgen::generateBuilding(options), imbwriter::defaultScrambleKey(),
                                 &response, &error)) {
    std::fprintf(stderr, "cannot encode the synthetic building: %s\n", error.c_str());
    std::exit(1);
  }
  return response;
}

const imbench::BenchStyle& benchStyle() {
  static imbench::BenchStyle style(IM_SOURCE_DIR);
  return style;
}

IndoorMap::IMStyleMap& styleMap() {
  static IndoorMap::IMStyleMap styles;
  static bool loaded = false;
  if (!loaded) {
    if (styles.loadStyle(benchStyle().typeMap.c_str(), benchStyle().styles.c_str()) != 0) {
      std::fprintf(stderr, "the benchmark styles do not load\n");
      std::exit(1);
    }
    loaded = true;
  }
  return styles;
}

std::string tempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "imengine-bench-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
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
  scene->addFeature(tree, &styleMap(), nullptr, nullptr, nullptr);
  return scene;
}

// ---- decode ------------------------------------------------------------------

struct DecodeRun {
  std::vector<unsigned char> payload;  // status byte removed
  unsigned char* body = nullptr;       // unscrambled, for liblzma
  size_t bodySize = 0;
  std::vector<uint8_t> out;             // liblzma's output
  std::vector<unsigned char> oursHead;  // the header and building records ours decoded
  DecodeBlocks blocks;                  // the decoded building's blocks
  std::string planError;

  explicit DecodeRun(const std::vector<unsigned char>& response)
      : payload(response.begin() + 1, response.end()) {
    int* length = nullptr;
    std::vector<unsigned char> copy = payload;
    body = indoor_parser::decryption(copy.data(), &length);
    bodySize = static_cast<size_t>(*length);
    uint64_t outSize = 0;
    for (int i = 0; i < 8; ++i) outSize |= uint64_t(body[5 + i]) << (8 * i);
    out.resize(outSize);
    indoor_parser::Building* decoded = indoor_parser::parse_data(payload.data(), payload.size());
    if (decoded == nullptr) {
      planError = "parse_data failed";
    } else if (lzma(&planError)) {
      blocks.plan(decoded, out.data(), out.size(), &planError);
    }
    indoor_parser::release_building_data(decoded);
  }
  ~DecodeRun() { free(body); }

  bool ours(std::string* error) {
    indoor_parser::Building* decoded = indoor_parser::parse_data(payload.data(), payload.size());
    if (decoded == nullptr) return *error = "parse_data failed", false;
    if (oursHead.empty()) {
      const unsigned char* h = reinterpret_cast<const unsigned char*>(decoded->header);
      const unsigned char* info = reinterpret_cast<const unsigned char*>(decoded->info);
      oursHead.assign(h, h + sizeof(indoor_parser::Data_Header));
      oursHead.insert(oursHead.end(), info, info + sizeof(indoor_parser::Building_Info));
    }
    indoor_parser::release_building_data(decoded);
    return true;
  }

  bool lzma(std::string* error) {
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&strm, UINT64_MAX) != LZMA_OK) return *error = "decoder", false;
    strm.next_in = body;
    strm.avail_in = bodySize;
    strm.next_out = out.data();
    strm.avail_out = out.size();
    lzma_ret rc = lzma_code(&strm, LZMA_FINISH);
    lzma_end(&strm);
    if (rc != LZMA_STREAM_END) return *error = "stream does not decode", false;
    return true;
  }

  bool lzmaAndBlocks(std::string* error) {
    if (!planError.empty()) return *error = planError, false;
    return lzma(error) && blocks.replay(out.data(), error);
  }

  // The records stream opens with the header, a skipped block, an end marker
  // and the building record: ours must hold exactly the bytes liblzma
  // decompressed there.
  std::string check() const {
    const size_t header = sizeof(indoor_parser::Data_Header);
    if (oursHead.size() < header || out.size() < header ||
        std::memcmp(oursHead.data(), out.data(), header) != 0) {
      return "decoded header differs from the decompressed stream";
    }
    indoor_parser::Data_Header h;
    std::memcpy(&h, oursHead.data(), header);
    size_t info = header + static_cast<size_t>(h.skipLength) + 4;
    size_t infoSize = oursHead.size() - header;
    if (out.size() < info + infoSize ||
        std::memcmp(oursHead.data() + header, out.data() + info, infoSize) != 0) {
      return "decoded building record differs from the decompressed stream";
    }
    return "";
  }
};

// ---- build -------------------------------------------------------------------

// Alternates between floors 1 and 2 so that every call builds a fresh tree;
// the retired tree is handed back as the renderer does after a swap.
struct BuildRun {
  Building* b;
  int calls = 0;
  double vertices = 0;
  int chunks = 0;

  bool operator()(std::string* error) {
    IMFeature* tree = b->manager.loadFloor(1 + (calls++ & 1));
    if (tree == nullptr) return *error = "no floor tree", false;
    std::unique_ptr<RERenderScene> scene = buildScene(tree);
    vertices = scene->mRenderData.mVertexCount;
    chunks = scene->mRenderData.chunkCount();
    scene.reset();
    if (b->manager.mCachedFeatures.size() > 0) {
      b->manager.releaseFeature(b->manager.mCachedFeatures.back());
    }
    return true;
  }
};

// ---- frame -------------------------------------------------------------------

// The floor of a building on screen through the engine, labels settled.
struct FrameRun {
  explicit FrameRun(imgl::HeadlessGL* context) : gl(context) {}

  imgl::HeadlessGL* gl;
  std::unique_ptr<imbench::EngineSession> session;
  std::vector<unsigned char> response;
  std::vector<unsigned char> oursPixels, plainPixels;
  int shownLabels = 0;

  bool create(const std::vector<unsigned char>& blob, std::string* error) {
    response = blob;
    session.reset(new imbench::EngineSession(kWidth, kHeight, benchStyle()));
    if (!session->open()) return *error = "session does not open", false;
    if (!session->decode(response) || !session->makeTree() || !session->buildScene() ||
        !session->indexFeatures()) {
      return *error = "building does not load", false;
    }
    session->fetchTexts();
    if (session->settle(50) < 0) return *error = "labels do not settle", false;
    RERenderData& d = session->engine().mRenderScene->mRenderData;
    shownLabels = d.mTextQuadCount + d.mIconQuadCount;
    return true;
  }

  bool ours(std::string* error) {
    if (session->frame(true) != 0) return *error = "a settled frame asked for texts", false;
    return true;
  }

  // One draw call per primitive type and chunk of the same buffers with the
  // same program and camera, the hollow stencil pass included, then the
  // frame's label quads (as ours placed them) in one call per texture.
  bool plain(std::string*) {
    IndoorMap::IMRenderEngine& engine = session->engine();
    RERenderScene* scene = engine.mRenderScene;
    IndoorMap::REProgram* p = engine.mShaderProgram;
    RERenderData& d = scene->mRenderData;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, kWidth, kHeight);
    scene->mTranslator.prepareDraw();
    scene->mTranslator.prepareDraw(p);
    glEnable(GL_DEPTH_TEST);
    glUniform1f(p->mTextureFlagUniform, 0.0f);
    glBindBuffer(GL_ARRAY_BUFFER, d.mGLVertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.mGLIndexBuffer);
    glEnableVertexAttribArray(p->mPositionSlot);
    glEnableVertexAttribArray(p->mColorSlot);
    if (p->mTexCoordSlot >= 0) glDisableVertexAttribArray(p->mTexCoordSlot);
    auto drawType = [&](int type, GLenum mode, int colorOffset) {
      IndoorMap::RERenderIndex* r = d.getRenderIndex(type);
      d.mChunks.forEachPiece(type, r->mStart, r->mCount, [&](int base, int first, int n) {
        intptr_t at = static_cast<intptr_t>(base) * 64;
        glVertexAttribPointer(p->mPositionSlot, 3, GL_FLOAT, GL_FALSE, 64,
                              reinterpret_cast<const void*>(at + 4));
        glVertexAttribPointer(p->mColorSlot, 4, GL_FLOAT, GL_FALSE, 64,
                              reinterpret_cast<const void*>(at + colorOffset));
        glDrawElements(mode, n, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(static_cast<intptr_t>(2 * first)));
      });
    };
    bool hollows = d.getRenderIndex(RERenderData::kHollowCaps)->mCount > 0;
    if (hollows) {
      glClear(GL_STENCIL_BUFFER_BIT);
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_NEVER, 0, 0);
      glStencilOp(GL_INCR, GL_ZERO, GL_ZERO);
      drawType(RERenderData::kHollowCaps, GL_TRIANGLES, 16);
      glStencilFunc(GL_NOTEQUAL, 1, 1);
      glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    drawType(RERenderData::kPartFills, GL_TRIANGLES, 16);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glLineWidth(3.0f);
    drawType(RERenderData::kPartLines, GL_LINES, 32);
    if (hollows) glDisable(GL_STENCIL_TEST);
    glEnable(GL_POLYGON_OFFSET_FILL);
    drawType(RERenderData::kShopTops, GL_TRIANGLES, 16);
    drawType(RERenderData::kWalls, GL_TRIANGLES, 16);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glLineWidth(1.0f);
    drawType(RERenderData::kShopLines, GL_LINES, 32);
    glDisable(GL_DEPTH_TEST);
    // The label quads of ours' last frame.
    scene->mTranslator.prepareDrawOrtho(p);
    glDisableVertexAttribArray(p->mColorSlot);
    if (p->mTexCoordSlot >= 0) glEnableVertexAttribArray(p->mTexCoordSlot);
    glUniform1f(p->mTextureFlagUniform, 1.0f);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    struct Quads {
      int unit;
      unsigned texture;
      const float* positions;
      const float* uv;
      int count;
    } quads[2] = {
        {4, d.mTextImage.textureID, d.mTextQuads.data(), d.mTextQuadUV.data(), d.mTextQuadCount},
        {RERenderData::kIconTextureUnit, d.mIconImage != nullptr ? d.mIconImage->textureID : 0u,
         d.mIconQuads.data(), d.mIconQuadUV.data(), d.mIconQuadCount}};
    for (const Quads& q : quads) {
      if (q.count == 0 || q.texture == 0) continue;
      glActiveTexture(GL_TEXTURE0 + q.unit);
      glBindTexture(GL_TEXTURE_2D, q.texture);
      glUniform1i(p->mSamplerUniform, q.unit);
      glVertexAttribPointer(p->mPositionSlot, 3, GL_FLOAT, GL_FALSE, 0, q.positions);
      if (p->mTexCoordSlot >= 0)
        glVertexAttribPointer(p->mTexCoordSlot, 2, GL_FLOAT, GL_FALSE, 0, q.uv);
      glDrawArrays(GL_TRIANGLES, 0, 6 * q.count);
    }
    glActiveTexture(GL_TEXTURE0);
    glUniform1f(p->mTextureFlagUniform, 0.0f);
    if (p->mTexCoordSlot >= 0) glDisableVertexAttribArray(p->mTexCoordSlot);
    glEnableVertexAttribArray(p->mColorSlot);
    glFinish();
    return true;
  }

  // Both frames once more, read back: no more than 0.5 % of the pixels may
  // differ by more than 16 in a channel.
  std::string check() {
    std::string error;
    ours(&error);
    oursPixels = gl->readPixels().pixels;
    plain(&error);
    plainPixels = gl->readPixels().pixels;
    if (oursPixels.size() != plainPixels.size() || oursPixels.empty()) return "no pixels";
    long differing = 0;
    for (size_t i = 0; i < oursPixels.size(); i += 4) {
      for (int c = 0; c < 4; ++c) {
        if (std::abs(int(oursPixels[i + c]) - int(plainPixels[i + c])) > 16) {
          ++differing;
          break;
        }
      }
    }
    double fraction = double(differing) / (oursPixels.size() / 4);
    if (fraction > 0.005) {
      char b[96];
      std::snprintf(b, sizeof b, "%.2f %% of the pixels differ", 100 * fraction);
      return b;
    }
    return "";
  }
};

// ---- floor switch ------------------------------------------------------------

// The first frame after a floor switch against a steady frame of the floor
// shown, on a building on screen: the switch itself (what jniSwitchFloor
// does: the data manager's floor tree, the engine's scene and feature index,
// the host's list of label texts) runs untimed before each first frame, and
// alternates between floors 1 and 2, so every first frame shows a floor the
// scene did not show before.
struct SwitchRun {
  explicit SwitchRun(imgl::HeadlessGL* context) : view(context) {}

  FrameRun view;
  int floor = 1;
  int firstRequests = 0;
  bool steadyAsked = false;

  bool switchFloor(std::string* error) {
    imbench::EngineSession& s = *view.session;
    floor = 3 - floor;
    if (s.data().loadFloor(floor) == nullptr || s.engine().loadFloor() != 0 ||
        s.engine().loadDraw() != 0 || s.engine().createFeaturesIndex() != 0) {
      return *error = "floor switch failed", false;
    }
    s.fetchTexts();
    return true;
  }

  bool first(std::string*) {
    firstRequests = view.session->frame(true);
    return true;
  }

  bool steady(std::string*) {
    if (view.session->frame(true) != 0) steadyAsked = true;
    return true;
  }

  // The first frame found the new floor's labels (and asked for their
  // texts); a steady frame asked for none.
  std::string check() const {
    if (firstRequests <= 0) return "the first frame after a switch asked for no label text";
    if (steadyAsked) return "a steady frame asked for label texts";
    return "";
  }
};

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

struct HitRun {
  Building* b;
  std::vector<IndoorMap::IMVector2X<double> > points;
  std::vector<IMFeature*> oursHits, scanHits;
  size_t i = 0, j = 0;

  explicit HitRun(Building* building) : b(building), points(taps(building->root)) {
    oursHits.assign(points.size(), nullptr);
    scanHits.assign(points.size(), nullptr);
  }
  bool ours(std::string*) {
    size_t k = i++ & 1023;
    oursHits[k] = b->manager.hitTest(points[k]);
    return true;
  }
  bool plain(std::string*) {
    size_t k = j++ & 1023;
    scanHits[k] = scan(b->root, points[k]);
    return true;
  }
  std::string check() {
    for (size_t k = 0; k < points.size(); ++k) {
      oursHits[k] = b->manager.hitTest(points[k]);
      scanHits[k] = scan(b->root, points[k]);
    }
    size_t hits = 0;
    for (size_t k = 0; k < points.size(); ++k) {
      if ((oursHits[k] == nullptr) != (scanHits[k] == nullptr)) {
        return "tap " + std::to_string(k) + ": one side hit a feature, the other none";
      }
      hits += oursHits[k] != nullptr;
    }
    if (hits == 0) return "no tap hit anything";
    return "";
  }
};

void collectIds(IMFeature* f, std::vector<std::string>& out) {
  if (f->mType == IndoorMap::kFeatureShop && f->mId.size() > 0) out.push_back(f->mId.c_str());
  for (int i = 0; i < f->mFeaturesCount; ++i) collectIds(&f->mFeatures[i], out);
}

struct IdRun {
  Building* b;
  std::vector<std::string> ids;
  std::vector<tessaryn_indoor::string> keys;
  std::unordered_map<std::string, IMFeature*> map;
  size_t i = 0, j = 0;
  IMFeature* lastOurs = nullptr;
  IMFeature* lastMap = nullptr;

  explicit IdRun(Building* building) : b(building) {
    collectIds(b->root, ids);
    for (const std::string& id : ids) keys.push_back(tessaryn_indoor::string(id.c_str()));
    std::function<void(IMFeature*)> add = [&](IMFeature* f) {
      if (f->mId.size() > 0 && map.find(f->mId.c_str()) == map.end()) map[f->mId.c_str()] = f;
      for (int k = 0; k < f->mFeaturesCount; ++k) add(&f->mFeatures[k]);
    };
    add(b->root);
  }
  bool ours(std::string*) {
    lastOurs = b->manager.getFeatureById(keys[i++ % keys.size()]);
    return true;
  }
  // The key is taken by value as getFeatureById takes it, so both pay a copy.
  bool plain(std::string*) {
    std::string key = ids[j++ % ids.size()];
    auto it = map.find(key);
    lastMap = it == map.end() ? nullptr : it->second;
    return true;
  }
  std::string check() {
    for (size_t k = 0; k < ids.size(); ++k) {
      IMFeature* a = b->manager.getFeatureById(keys[k]);
      auto it = map.find(ids[k]);
      if (a == nullptr || it == map.end() || a->mId != it->second->mId) {
        return "identifier " + ids[k] + " resolves differently";
      }
    }
    return "";
  }
};

// ---- the whole load ------------------------------------------------------------

double nowNs() { return imbench::nowNs(imbench::Clock::kWall); }

// Stage times of one load of `response` into a fresh session, in the order
// the natives run; the session stays for what the caller does next.
struct LoadStages {
  double decode = 0, cache = 0, tree = 0, scene = 0, quadtree = 0, firstFrame = 0, settled = 0,
         search = 0;
  int settleFrames = 0;
};

bool loadInto(imbench::EngineSession& s, std::vector<unsigned char>& response, LoadStages* t,
              std::string* error) {
  double a = nowNs();
  if (!s.decode(response)) return *error = "decode failed", false;
  double b = nowNs();
  s.writeCache();
  double c = nowNs();
  if (!s.makeTree()) return *error = "no floor tree", false;
  double d = nowNs();
  if (!s.buildScene()) return *error = "scene build failed", false;
  double e = nowNs();
  if (!s.indexFeatures()) return *error = "quadtree failed", false;
  s.fetchTexts();
  double f = nowNs();
  s.frame(true);
  double g = nowNs();
  t->settleFrames = s.settle(60);
  if (t->settleFrames < 0) return *error = "labels do not settle", false;
  double h = nowNs();
  s.setupSearch();
  double k = nowNs();
  t->decode = b - a;
  t->cache = c - b;
  t->tree = d - c;
  t->scene = e - d;
  t->quadtree = f - e;
  t->firstFrame = g - f;
  t->settled = h - f;
  t->search = k - h;
  return true;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// `runs` loads of the 20,000-shop building, each in a fresh context and
// session, then in the same context a second building, a floor switch and a
// surface change; medians per stage.
void measureLoads(imbench::AlternatingRounds& rounds, int runs) {
  std::vector<unsigned char> first = syntheticResponse(10, 2000, 1);
  std::vector<unsigned char> second = syntheticResponse(10, 2000, 2);
  std::string cacheDir = tempDir();
  std::vector<double> decode, cache, tree, scene, quadtree, firstFrame, settled, search, total;
  std::vector<double> secondFirst, switchFirst, surfaceFirst, compiles;
  std::vector<double> keptSetup, recompiledSetup, recompiledFirst;
  int frames = 0;
  for (int run = 0; run < runs; ++run) {
    imgl::HeadlessGL gl;
    if (!gl.create(kWidth, kHeight)) return rounds.addError("load", gl.error());
    imbench::EngineSession s(kWidth, kHeight, benchStyle());
    s.setCacheDir(cacheDir);
    if (!s.open()) return rounds.addError("load", "session does not open");
    LoadStages t;
    std::string error;
    if (!loadInto(s, first, &t, &error)) return rounds.addError("load", error);
    decode.push_back(t.decode);
    cache.push_back(t.cache);
    tree.push_back(t.tree);
    scene.push_back(t.scene);
    quadtree.push_back(t.quadtree);
    firstFrame.push_back(t.firstFrame);
    settled.push_back(t.settled);
    search.push_back(t.search);
    total.push_back(t.decode + t.cache + t.tree + t.scene + t.quadtree + t.settled + t.search);
    frames = t.settleFrames;

    LoadStages t2;
    if (!loadInto(s, second, &t2, &error)) return rounds.addError("load", error);
    secondFirst.push_back(t2.firstFrame);
    // A floor switch (jniSwitchFloor) and a surface change in the same context.
    double a = nowNs();
    if (s.data().loadFloor(2) == nullptr || s.engine().loadFloor() != 0 ||
        s.engine().loadDraw() != 0) {
      return rounds.addError("load", "floor switch failed");
    }
    s.engine().createFeaturesIndex();
    s.fetchTexts();
    double b = nowNs();
    s.frame(true);
    switchFirst.push_back(nowNs() - b);
    (void)a;
    double cs = nowNs();
    s.engine().setup();
    s.engine().loadFloor();
    s.engine().loadDraw();
    s.engine().createFeaturesIndex();
    double c = nowNs();
    s.frame(true);
    surfaceFirst.push_back(nowNs() - c);
    keptSetup.push_back(c - cs);
    compiles.push_back(s.engine().mProgramCache.compileCount());
    // The same surface change when the program must be compiled again (as
    // every surface change did before programs were kept per context).
    glUseProgram(0);
    glDeleteProgram(s.engine().mShaderProgram->mProgram);
    double r = nowNs();
    s.engine().setup();
    s.engine().loadFloor();
    s.engine().loadDraw();
    s.engine().createFeaturesIndex();
    double r2 = nowNs();
    s.frame(true);
    double r3 = nowNs();
    recompiledSetup.push_back(r2 - r);
    recompiledFirst.push_back(r3 - r2);
  }
  std::error_code ec;
  std::filesystem::remove_all(cacheDir, ec);
  const std::string w = "20,000 shops, 10 floors; wall time, median of " + std::to_string(runs);
  rounds.addMeasured("load:decode", median(decode), runs, w);
  rounds.addMeasured("load:cache-write", median(cache), runs, "");
  rounds.addMeasured("load:tree", median(tree), runs, "");
  rounds.addMeasured("load:scene-build", median(scene), runs, "");
  rounds.addMeasured("load:quadtree", median(quadtree), runs, "");
  rounds.addMeasured("load:first-frame", median(firstFrame), runs,
                     "fresh context: shader compilation included");
  rounds.addMeasured("load:settled-labels", median(settled), runs,
                     "first frame to no text request, " + std::to_string(frames) + " frames");
  rounds.addMeasured("load:search-index", median(search), runs, "");
  rounds.addMeasured("load:total", median(total), runs, "blob to settled labels and search index");
  rounds.addMeasured("first-frame:second-building", median(secondFirst), runs,
                     "same context, program kept");
  rounds.addMeasured("first-frame:floor-switch", median(switchFirst), runs, "");
  rounds.addMeasured("first-frame:surface-change", median(surfaceFirst), runs,
                     "programs compiled per session: " + std::to_string(int(median(compiles))));
  rounds.addMeasured("surface-change:setup-and-rebuild", median(keptSetup), runs, "program kept");
  rounds.addMeasured("surface-change:recompiled-setup-and-rebuild", median(recompiledSetup), runs,
                     "program compiled again, as before programs were kept");
  rounds.addMeasured("surface-change:recompiled-first-frame", median(recompiledFirst), runs,
                     "first frame with a freshly compiled program");
}

}  // namespace

int main(int argc, char** argv) {
  imbench::AlternatingRounds rounds(argc, argv);
  if (rounds.badOption()) return 2;
  std::deque<Building> buildings;
  buildings.emplace_back("sample", sampleResponse());
  buildings.emplace_back("large", syntheticResponse(10, 2000));
  Building* sample = &buildings[0];
  Building* large = &buildings[1];

  std::deque<DecodeRun> decodes;
  for (Building* b : {sample, large}) {
    const bool plain = rounds.wanted("decode:" + b->name);
    const bool withBlocks = rounds.wanted("decode-blocks:" + b->name);
    if (!plain && !withBlocks) continue;
    decodes.emplace_back(b->response);
    DecodeRun* d = &decodes.back();
    Row row;
    row.name = "decode:" + b->name;
    row.baseline = "lzma";
    row.ours = [d](std::string* e) { return d->ours(e); };
    row.base = [d](std::string* e) { return d->lzma(e); };
    row.check = [d]() { return d->check(); };
    row.counters["decompressed bytes"] = double(d->out.size());
    row.counters["blocks"] = double(d->blocks.blockCount());
    if (plain) rounds.add(row);
    if (!withBlocks) continue;
    row.name = "decode-blocks:" + b->name;
    row.baseline = "lzma+blocks";
    row.base = [d](std::string* e) { return d->lzmaAndBlocks(e); };
    row.check = [d]() {
      std::string differs = d->check();
      return differs.empty() ? d->blocks.check() : differs;
    };
    rounds.add(row);
  }

  // Floors for the growth plot: two floors of n shops each (shops only, so
  // the cost per vertex is the shops'); building a floor switches the
  // current floor, so each size has a building of its own. The last row has
  // the atrium and walkway as well, whose rings are large.
  std::deque<BuildRun> builds;
  for (int n : {100, 400, 1600, 3200, 6000, 10000, 20000, -20000}) {
    const bool atrium = n < 0;
    n = std::abs(n);
    const std::string name = (atrium ? "build-atrium:" : "build-size:") + std::to_string(n);
    if (!rounds.wanted(name)) continue;
    buildings.emplace_back("shops-" + std::to_string(n), syntheticResponse(2, n, 1, atrium));
    builds.push_back(BuildRun{&buildings.back()});
    BuildRun* run = &builds.back();
    std::string error;
    (*run)(&error);
    Row row;
    row.name = name;
    row.ours = [run](std::string* e) { return (*run)(e); };
    row.counters["vertices"] = run->vertices;
    row.note = std::to_string(run->chunks) + " vertex chunk(s)";
    row.rounds = n >= 6000 ? 7 : 0;
    rounds.add(row);
  }

  imgl::HeadlessGL gl;
  std::deque<FrameRun> frames;
  if (rounds.wanted("frame:")) {
    if (!gl.create(kWidth, kHeight)) {
      rounds.addError("frame", gl.error());
    } else {
      for (Building* b : {sample, large}) {
        frames.emplace_back(&gl);
        FrameRun* f = &frames.back();
        std::string error;
        if (!f->create(b->response, &error)) {
          rounds.addError("frame:" + b->name, error);
          continue;
        }
        Row row;
        row.name = "frame:" + b->name;
        row.baseline = "plain";
        row.clock = imbench::Clock::kThreadCpu;
        row.ours = [f](std::string* e) { return f->ours(e); };
        row.base = [f](std::string* e) { return f->plain(e); };
        row.check = [f]() { return f->check(); };
        row.note = std::to_string(f->shownLabels) + " label quads drawn";
        rounds.add(row);
      }
    }
  }

  std::deque<SwitchRun> switches;
  if (rounds.wanted("frame:floor-switch")) {
    if (!gl.isValid() && !gl.create(kWidth, kHeight)) {
      rounds.addError("frame:floor-switch", gl.error());
    } else {
      switches.emplace_back(&gl);
      SwitchRun* w = &switches.back();
      std::string error;
      if (!w->view.create(large->response, &error)) {
        rounds.addError("frame:floor-switch", error);
      } else {
        Row row;
        row.name = "frame:floor-switch";
        row.baseline = "steady frame";
        row.clock = imbench::Clock::kThreadCpu;
        row.oursPrepare = [w](std::string* e) { return w->switchFloor(e); };
        row.ours = [w](std::string* e) { return w->first(e); };
        row.base = [w](std::string* e) { return w->steady(e); };
        row.check = [w]() { return w->check(); };
        row.note = "20,000 shops, 2,000 a floor; first frame after the switch";
        rounds.add(row);
      }
    }
  }

  std::deque<HitRun> hits;
  std::deque<IdRun> idRuns;
  if (rounds.wanted("hit:large")) {
    hits.emplace_back(large);
    HitRun* h = &hits.back();
    Row row;
    row.name = "hit:large";
    row.baseline = "scan";
    row.ours = [h](std::string* e) { return h->ours(e); };
    row.base = [h](std::string* e) { return h->plain(e); };
    row.check = [h]() { return h->check(); };
    rounds.add(row);
  }
  if (rounds.wanted("id:large")) {
    idRuns.emplace_back(large);
    IdRun* r = &idRuns.back();
    Row row;
    row.name = "id:large";
    row.baseline = "unordered_map";
    row.ours = [r](std::string* e) { return r->ours(e); };
    row.base = [r](std::string* e) { return r->plain(e); };
    row.check = [r]() { return r->check(); };
    rounds.add(row);
  }
  int rc = rounds.run();
  frames.clear();
  switches.clear();
  if (rounds.wanted("load:") || rounds.wanted("first-frame:")) {
    measureLoads(rounds, 3);
    rc = rounds.run() | rc;
  }
  return rc;
}
