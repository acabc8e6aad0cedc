// The native side of the browser tests and the browser benchmark: what the
// natives give for the same building, through the same engine calls as
// core/src/Render3DJni.cpp, so the page can be checked against it.
//
//   im_web_reference search BLOB WORDS...      hits of jniSearchByName(WORDS, 0) as JSON
//   im_web_reference frame BLOB STYLE_DIR W H OUT.png [FLOOR]
//                                              the default floor (or FLOOR) drawn until
//                                              the camera rests, without icons or label
//                                              texts
//   im_web_reference time BLOB STYLE_DIR W H   milliseconds from reading the blob to the
//                                              first frame and to settled labels (JSON)
//   im_web_reference compare ACTUAL.png EXPECTED.png [DIFF.png]
//                                              the render tests' comparison (exit 1 when
//                                              more than 0.2 % of the pixels differ),
//                                              differing pixels red in DIFF.png
//
// Label texts are answered with one solid block per text (LINE_HEIGHT rows,
// 12 pixels per character), so the timing counts the engine's work and not a
// font rasteriser.
#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HeadlessGL.h"
#include "IMDataManager.h"
#include "IMRenderEngine.h"
#include "IMSearch.h"
#include "PngImage.h"
#include "customVector.h"

// WebGL draws lines one pixel wide whatever the width asked for (its
// implementations report a line width range of 1 to 1), while Mesa draws the
// engine's 3-pixel floor outlines 3 pixels wide. With IM_WEB_MAX_LINE_WIDTH
// set, this program's frames clamp line widths the same way, so a page's
// frame can be held to the render tests' tolerance. The definition here
// takes the place of the GL library's for the whole program.
extern "C" void glLineWidth(GLfloat width) {
  using LineWidth = void (*)(GLfloat);
  static LineWidth real = reinterpret_cast<LineWidth>(dlsym(RTLD_NEXT, "glLineWidth"));
  static const char* limit = getenv("IM_WEB_MAX_LINE_WIDTH");
  if (limit != nullptr && width > static_cast<GLfloat>(atof(limit))) {
    width = static_cast<GLfloat>(atof(limit));
  }
  if (real != nullptr) real(width);
}

namespace {

using Clock = std::chrono::steady_clock;
using tessaryn_indoor::string;
using tessaryn_indoor::vector;

constexpr int kLineHeight = 34;
constexpr int kTextureSize = 2048;
constexpr int kChannelThreshold = 16;
constexpr double kAllowedFraction = 0.002;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// JSON string with the characters JSON needs escaped.
std::string quoted(const char* text) {
  std::string out = "\"";
  for (const char* p = text; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += *p;
    } else if (c < 0x20) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += *p;
    }
  }
  return out + "\"";
}

int search(const std::string& blobPath, int count, char** words) {
  std::string blob = readFile(blobPath);
  IMData::IMDataManager data;
  if (blob.empty() || data.parseResponseData(reinterpret_cast<unsigned char*>(&blob[0]),
                                             static_cast<int>(blob.size()), true) != 0) {
    fprintf(stderr, "im_web_reference: %s is no building blob\n", blobPath.c_str());
    return 1;
  }
  data.setupSearch("");
  printf("{");
  for (int i = 0; i < count; i++) {
    const vector<IMData::IMSearchResultItem>* hits = data.searchByName(string(words[i]), 0);
    printf("%s%s: [", i > 0 ? ", " : "", quoted(words[i]).c_str());
    for (unsigned k = 0; hits != nullptr && k < hits->size(); k++) {
      const IMData::IMSearchResultItem& hit = (*hits)[k];
      printf("%s{\"sourceId\": %s, \"name\": %s, \"floor\": %d}", k > 0 ? ", " : "",
             quoted(hit.mSourceId.text()).c_str(), quoted(hit.mName.text()).c_str(),
             static_cast<int>(hit.mFloor));
    }
    printf("]");
  }
  printf("}\n");
  return 0;
}

// The engine on a headless surface, driven as the page's host drives it.
struct NativeMap {
  imgl::HeadlessGL gl;
  IndoorMap::IMRenderEngine engine;
  IMData::IMDataManager data;
  vector<string> texts;

  // Empty on success, else why the building did not open.
  std::string open(const std::string& blob, const std::string& styleDir, int w, int h,
                   int wanted = 0) {
    std::vector<unsigned char> bytes(blob.begin(), blob.end());
    if (bytes.empty() ||
        data.parseResponseData(bytes.data(), static_cast<int>(bytes.size()), true) != 0) {
      return "the blob does not decode";
    }
    std::string typemap = readFile(styleDir + "/typemap.txt");
    std::string style = readFile(styleDir + "/style.json");
    engine.mDataManager = &data;
    engine.loadStyle(typemap.c_str(), style.c_str());
    if (!gl.create(w, h)) return gl.error();
    engine.setup();
    engine.setScreenWidthHeight(w, h);
    string id = data.getCurrentBuildingId();
    vector<int> floors = data.getBuildingFloorIndexes(id);
    int floor = floors.size() > 0 ? floors[0] : 1;
    for (unsigned i = 0; i < floors.size(); i++) {
      if (floors[i] == 1) floor = 1;
    }
    // Another floor is loaded the way jniSwitchFloor loads it, after the
    // default one.
    if (data.loadDataForRender(id, floor) != 0) return "the floor does not load";
    engine.loadBuilding();
    engine.loadDraw();
    engine.createFeaturesIndex();
    if (wanted != 0 && wanted != floor) {
      if (data.loadFloor(wanted) == nullptr) return "no such floor";
      engine.loadFloor();
      engine.loadDraw();
      engine.createFeaturesIndex();
    }
    texts.clear();
    engine.getShopNames(texts);
    engine.setTexureParams(kLineHeight, kTextureSize, kTextureSize);
    engine.restoreFeaturePopStatus();
    engine.restoreFeatureColor();
    return "";
  }

  // Solid blocks for the requested texts, packed as the page packs them.
  void answer(const vector<int>& requests, int& cursorX, int& cursorY) {
    std::vector<unsigned char> pixels;
    std::vector<float> widths;
    std::vector<int> rects;
    for (unsigned i = 0; i < requests.size(); i++) {
      int t = requests[i];
      size_t chars = t >= 0 && static_cast<unsigned>(t) < texts.size() ? texts[t].length() : 1;
      int w = static_cast<int>(chars) * 12 / 2 + 8;
      if (cursorX + w > kTextureSize) {
        cursorX = 0;
        cursorY += kLineHeight;
      }
      widths.push_back(static_cast<float>(w));
      rects.insert(rects.end(), {cursorX, cursorY, w});
      cursorX += w;
      pixels.resize(pixels.size() + static_cast<size_t>(w) * kLineHeight * 4, 0x80);
    }
    engine.updateTextTexture(pixels.data(), static_cast<int>(pixels.size()), widths.data(),
                             static_cast<int>(widths.size()), rects.data(),
                             static_cast<int>(rects.size()));
  }

  // Frames until three in a row ask for no text and the camera rests; the
  // time of the first frame goes to *first.
  int settle(bool withTexts, Clock::time_point* first) {
    vector<int> requests;
    int frames = 0, quiet = 0, cursorX = 0, cursorY = 0;
    while (quiet < 3 && frames < 200) {
      engine.operationBeforeDraw();
      engine.drawIndoorMap(requests);
      if (frames == 0 && first != nullptr) {
        gl.readPixels();  // the frame is finished once its pixels can be read
        *first = Clock::now();
      }
      if (withTexts && requests.size() > 0) answer(requests, cursorX, cursorY);
      bool still = requests.size() == 0 && engine.getAnimationDistance() == 0;
      quiet = still ? quiet + 1 : 0;
      frames++;
      if (!withTexts) requests.clear();
    }
    gl.readPixels();
    return frames;
  }
};

int frame(const std::string& blobPath, const std::string& styleDir, int w, int h,
          const std::string& out, int floor) {
  NativeMap map;
  std::string error = map.open(readFile(blobPath), styleDir, w, h, floor);
  if (!error.empty()) {
    fprintf(stderr, "im_web_reference: %s\n", error.c_str());
    return 1;
  }
  map.settle(false, nullptr);
  return map.gl.writePng(out) ? 0 : 1;
}

double millis(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

int time(const std::string& blobPath, const std::string& styleDir, int w, int h) {
  std::string blob = readFile(blobPath);
  Clock::time_point start = Clock::now(), first;
  NativeMap map;
  std::string error = map.open(blob, styleDir, w, h);
  if (!error.empty()) {
    fprintf(stderr, "im_web_reference: %s\n", error.c_str());
    return 1;
  }
  int frames = map.settle(true, &first);
  Clock::time_point settled = Clock::now();
  printf("{\"firstFrameMs\": %.1f, \"settledMs\": %.1f, \"frames\": %d, \"texts\": %u}\n",
         millis(start, first), millis(start, settled), frames, map.texts.size());
  return 0;
}

int compare(const std::string& actualPath, const std::string& expectedPath, const char* diffPath) {
  imgl::Image actual, expected;
  std::string error;
  if (!imgl::readPng(actualPath, &actual, &error) ||
      !imgl::readPng(expectedPath, &expected, &error)) {
    fprintf(stderr, "im_web_reference: %s\n", error.c_str());
    return 2;
  }
  imgl::Image picture;
  imgl::ImageDiff diff = imgl::compareImages(actual, expected, kChannelThreshold, &picture);
  if (diffPath != nullptr && diff.sameSize) imgl::writePng(diffPath, picture, &error);
  printf("{\"sameSize\": %s, \"differing\": %ld, \"fraction\": %.6f, \"maxChannelDelta\": %d}\n",
         diff.sameSize ? "true" : "false", diff.differing, diff.fraction, diff.maxChannelDelta);
  return diff.sameSize && diff.fraction <= kAllowedFraction ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "search" && argc >= 4) return search(argv[2], argc - 3, argv + 3);
  if (mode == "frame" && (argc == 7 || argc == 8)) {
    return frame(argv[2], argv[3], atoi(argv[4]), atoi(argv[5]), argv[6],
                 argc == 8 ? atoi(argv[7]) : 0);
  }
  if (mode == "time" && argc == 6) return time(argv[2], argv[3], atoi(argv[4]), atoi(argv[5]));
  if (mode == "compare" && (argc == 4 || argc == 5)) {
    return compare(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  }
  fprintf(
      stderr,
      "usage: im_web_reference search BLOB WORDS... | frame BLOB STYLE_DIR W H OUT.png [FLOOR] |\n"
      "       time BLOB STYLE_DIR W H | compare ACTUAL.png EXPECTED.png [DIFF.png]\n");
  return 2;
}
