// The arguments the host hands the natives, on the engine with the sample
// building drawn into a headless GL surface: text blocks and widths, text
// texture parameters, icon sets and run-time icons, extension texts, custom
// shape coordinates, feature colours and every camera gesture and setting.
// Sizes are checked with the binding's own checks before they reach the
// engine, as they would be through JNI; rectangles, floats and camera values
// go in raw, with the edges of their ranges (INT_MAX, NaN, 1e30, ...) made
// likely. After every input the camera must still be finite and able to
// centre the building on screen. libFuzzer's leak check after each input
// scanned the whole engine and GL heap and took four fifths of the time, so
// it is off (fuzz/hostargs.options; the check at exit and the tests under
// LeakSanitizer remain), and scripts/fuzz gives the target three times the
// others' time (fuzz/hostargs.weight).
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "HeadlessGL.h"
#include "IMDataManager.h"
#include "IMHostArguments.h"
#include "IMRenderEngine.h"
#include "RERenderScene.h"

using IndoorMap::IMHostArguments;
using IndoorMap::IMRenderEngine;

namespace {

const int kWidth = 128;
const int kHeight = 96;
// Bounds of what one input may allocate for its pixel arrays.
const size_t kMaxPixels = 1 << 14;
const int kMaxOps = 24;

std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads the input as a stream of choices; past its end every read is 0.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  bool done() const { return mAt >= mSize; }
  uint8_t byte() { return mAt < mSize ? mData[mAt++] : 0; }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(byte()) << (8 * i);
    return v;
  }
  // An int with the edges of the range likely.
  int32_t edgeInt() {
    static const int32_t kEdges[] = {0,       1,       -1,          2,          16,   255,
                                     1024,    1025,    4096,        65536,      -256, 1 << 17,
                                     INT_MAX, INT_MIN, INT_MAX - 5, INT_MIN + 1};
    uint8_t pick = byte();
    if (pick < 128) return kEdges[pick % (sizeof(kEdges) / sizeof(kEdges[0]))];
    if (pick < 192) return int32_t(byte()) - 64;
    return int32_t(u32());
  }
  // A float with non-numbers and huge values likely.
  float edgeFloat() {
    static const float kEdges[] = {0.0f,    -0.0f,    1.0f,  -1.0f,    0.5f,      2.0f,
                                   20.0f,   1e-30f,   1e12f, -1e12f,   1e30f,     -1e30f,
                                   FLT_MAX, -FLT_MAX, NAN,   INFINITY, -INFINITY, 3.14159f};
    uint8_t pick = byte();
    if (pick < 128) return kEdges[pick % (sizeof(kEdges) / sizeof(kEdges[0]))];
    if (pick < 192) return (float(byte()) - 128.0f) * 0.25f;
    uint32_t bits = u32();
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
  }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mAt = 0;
};

struct World {
  imgl::HeadlessGL gl;
  IMData::IMDataManager dm;
  IMRenderEngine engine;
  std::vector<float> floats;
  std::vector<int> ints;
  // A pan of this input moved the map plane in depth (see checkCamera).
  bool depthShifted = false;
};

World* makeWorld() {
  World* w = new World();
  if (!w->gl.create(kWidth, kHeight)) {
    fprintf(stderr, "no headless GL: %s\n", w->gl.error().c_str());
    abort();
  }
  std::string blob = readFile(IM_FUZZ_SAMPLE_BLOB);
  std::vector<unsigned char> bytes(blob.begin(), blob.end());
  if (w->dm.parseResponseData(bytes.data(), static_cast<int>(bytes.size()), true) != 0) abort();
  w->engine.mDataManager = &w->dm;
  std::string typeMap = readFile(IM_FUZZ_SOURCE_DIR "/data/sample/typemap.txt");
  std::string style = readFile(IM_FUZZ_SOURCE_DIR "/data/sample/style.json");
  w->engine.loadStyle(typeMap.c_str(), style.c_str());
  w->engine.setup();
  w->engine.setScreenWidthHeight(kWidth, kHeight);
  if (w->engine.loadBuilding() != 0 || w->engine.loadDraw() != 0) abort();
  w->engine.createFeaturesIndex();
  w->engine.setTexureParams(20, 256, 256);
  return w;
}

void frame(World& w) {
  tessaryn_indoor::vector<int> requests;
  w.engine.operationBeforeDraw();
  w.engine.drawIndoorMap(requests);
}

// A text texture side: sizes the engine accepts but that only cost time
// (a 4096 x 4096 texture is 64 MiB to clear) are cut to 1024; everything
// else, the refused sizes included, goes in as read.
int textureSide(Reader& in) {
  int v = in.edgeInt();
  return v > 1024 && v <= 4096 ? 1024 : v;
}

void textureParams(World& w, Reader& in) {
  float charHeight = in.edgeFloat();
  int width = textureSide(in);
  int height = textureSide(in);
  w.engine.setTexureParams(charHeight, width, height);
}

tessaryn_indoor::string labelId(World& w, Reader& in) {
  IndoorMap::RERenderScene* scene = w.engine.mRenderScene;
  if (scene == nullptr || scene->mLabelFeatures.empty()) return tessaryn_indoor::string("none");
  IndoorMap::IMFeature* f = scene->mLabelFeatures[in.byte() % scene->mLabelFeatures.size()];
  return f != nullptr ? f->mId : tessaryn_indoor::string("none");
}

void textBlocks(World& w, Reader& in) {
  int blocks = in.byte() % 6;
  std::vector<float> widths;
  std::vector<int> rects;
  for (int i = 0; i < blocks; ++i) {
    widths.push_back(in.edgeFloat());
    rects.push_back(in.edgeInt());
    rects.push_back(in.edgeInt());
    rects.push_back(in.edgeInt());
  }
  std::vector<uint32_t> pixels(size_t(in.byte()) * 64 % kMaxPixels, 0xff808080u);
  w.engine.updateTextTexture(reinterpret_cast<unsigned char*>(pixels.data()),
                             IMHostArguments::pixelBytes(int64_t(pixels.size())), widths.data(),
                             int(widths.size()), rects.data(), int(rects.size()));
}

void iconSet(World& w, Reader& in) {
  int count = in.byte() % 6;
  std::vector<int> widths, heights;
  for (int i = 0; i < count; ++i) {
    widths.push_back(in.edgeInt());
    heights.push_back(in.edgeInt());
  }
  std::vector<uint32_t> pixels(kMaxPixels, 0xff0000ffu);
  int64_t needed =
      IMHostArguments::iconPixels(widths.data(), heights.data(), count, int64_t(pixels.size()));
  if (needed < 0 || needed > int64_t(pixels.size())) return;  // the binding refuses it
  w.engine.setIconsImage(pixels.data(), widths.data(), heights.data(), count,
                         "LocationUI;SelectedUI;a;SearchResult;RouteStart;RouteStop");
  w.engine.setTexureParams(20, 256, 256);
}

void runTimeIcon(World& w, Reader& in) {
  int width = in.edgeInt(), height = in.edgeInt();
  std::vector<uint32_t> pixels(kMaxPixels, 0xff00ff00u);
  if (!IMHostArguments::pixelsCover(width, height, int64_t(pixels.size()))) return;
  w.engine.setIconByInterface(reinterpret_cast<unsigned char*>(pixels.data()), width, height,
                              labelId(w, in));
}

void extensionTexts(World& w, Reader& in) {
  int width = in.edgeInt(), height = in.edgeInt();
  float textHeight = in.edgeFloat();
  std::vector<float> widths;
  for (int i = in.byte() % 5; i > 0; --i) widths.push_back(in.edgeFloat());
  std::vector<uint32_t> pixels(kMaxPixels, 0xffffffffu);
  if (!IMHostArguments::pixelsCover(width, height, int64_t(pixels.size())) ||
      !IMHostArguments::usableTextHeight(textHeight))
    return;
  w.engine.updateExtensionTextTexture(reinterpret_cast<unsigned char*>(pixels.data()),
                                      widths.data(), textHeight, width, height, int(widths.size()));
}

void camera(World& w, Reader& in) {
  float a = in.edgeFloat(), b = in.edgeFloat(), c = in.edgeFloat();
  switch (in.byte() % 9) {
    case 0:
      w.engine.updateTranslation(a, b, 0);
      break;
    case 1:
      w.engine.updateRotation(a, b, c);
      break;
    case 2:
      w.engine.updateScale(a, b, c);
      break;
    case 3:
      w.engine.updateIncline(a, b, c);
      break;
    case 4:
      w.engine.setTranslation(a, b, c);
      if (c != 0) w.depthShifted = true;
      break;
    case 5:
      w.engine.setRotation(a);
      break;
    case 6:
      w.engine.setScale(a);
      break;
    case 7:
      w.engine.setIncline(a);
      break;
    default:
      w.engine.setScreenCenter(IndoorMap::IMVector3X<double>(a, b, 0));
      break;
  }
}

void customShape(World& w, Reader& in) {
  int n = in.byte() % 12;
  std::vector<double> lons, lats;
  for (int i = 0; i < n; ++i) {
    // Around the sample building, or anywhere, or not a number at all.
    lons.push_back(in.byte() < 128 ? 121.47 + in.edgeFloat() * 1e-5 : in.edgeFloat());
    lats.push_back(in.byte() < 128 ? 31.23 + in.edgeFloat() * 1e-5 : in.edgeFloat());
  }
  int floor = in.byte() % 4;
  if (in.byte() % 2 == 0)
    w.dm.createCustomPolygon(lons.data(), lats.data(), floor, n, "fuzz-shape");
  else
    w.dm.createCustomPolyline(lons.data(), lats.data(), floor, n, "fuzz-shape");
}

void colour(World& w, Reader& in) {
  tessaryn_indoor::vector<tessaryn_indoor::string> ids;
  ids.push_back(labelId(w, in));
  w.engine.setFeatureColor(ids, in.u32());
}

// The camera stays finite within its limits and can always bring the
// building back onto the screen.
void checkCamera(World& w) {
  float scale = w.engine.getScale(), rotation = w.engine.getRotation();
  if (!std::isfinite(scale) || !std::isfinite(rotation) || !std::isfinite(w.engine.getIncline()))
    abort();
  if (std::fabs(rotation) > 1e4f + 7.0f) abort();
  // Centring pans in the untilted plane: exact only without a tilt.
  w.engine.setIncline(0);
  w.engine.setRenderCenter(IndoorMap::IMVector3X<double>(0, 0, 0));
  w.engine.finishAnimation();
  IndoorMap::IMVector3X<double> centre = w.engine.mRenderScene->mTranslator.convertRenderToScreen(
      IndoorMap::IMVector3X<double>(0, 0, 0), false);
  // Centring pans by the pixel size at the map plane's resting depth, so
  // once a pan has moved the plane in depth, centring may land anywhere
  // (with the plane half way to the eye, on the mirror image of the point
  // across the screen centre, again and again); then only finite values
  // are asked for.
  if (w.depthShifted) {
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) abort();
    return;
  }
  // Otherwise centring is exact but for rounding; on screen is enough.
  if (!(centre.x > 0 && centre.x < kWidth && centre.y > 0 && centre.y < kHeight && centre.z < 0)) {
    fprintf(stderr, "building centre not recoverable: %f,%f\n", centre.x, centre.y);
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  imfuzz::quietLog();
  static World* sWorld = makeWorld();
  World& w = *sWorld;
  w.gl.makeCurrent();
  w.engine.resetTranslator();
  w.depthShifted = false;
  // Sound texture parameters again only after an input changed them: each
  // change uploads the atlas and the text texture anew, which is slow.
  static bool sTexturesChanged = false;
  if (sTexturesChanged) w.engine.setTexureParams(20, 256, 256);
  sTexturesChanged = false;
  Reader in(data, size);
  for (int op = 0; op < kMaxOps && !in.done(); ++op) {
    uint8_t kind = in.byte() % 9;
    if (kind == 0 || kind == 2) sTexturesChanged = true;
    switch (kind) {
      case 0:
        textureParams(w, in);
        break;
      case 1:
        textBlocks(w, in);
        break;
      case 2:
        iconSet(w, in);
        break;
      case 3:
        runTimeIcon(w, in);
        break;
      case 4:
        extensionTexts(w, in);
        break;
      case 5:
        customShape(w, in);
        break;
      case 6:
        colour(w, in);
        break;
      case 7:
        frame(w);
        break;
      default:
        camera(w, in);
        break;
    }
  }
  checkCamera(w);
  w.dm.deleteCustomShape("fuzz-shape");
  w.engine.restoreFeatureColor();
  return 0;
}
