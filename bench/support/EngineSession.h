// The engine driven as the host drives it, for benchmarks: the sample style
// (plus the atrium and walkway codes of the synthetic building: the atrium a
// hollow), an icon atlas with a plain square for every icon the style
// names, and label texts answered as the host answers a frame's requests
// (each text a solid block as wide as its name, packed in rows of the text
// texture as the host packs them). Each step of a building load is a method
// of its own so that a benchmark can time the stages apart; GL work runs on
// the calling thread, which must hold a current context.
#pragma once

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "IMDataManager.h"
#include "IMRenderEngine.h"
#include "SyntheticBuilding.h"
#include "indoorparser.h"

namespace imbench {

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample type map and style table with the synthetic building's atrium
// (a hollow 1 m deep) and walkway (a flat hall) added.
struct BenchStyle {
  std::string typeMap;
  std::string styles;

  explicit BenchStyle(const std::string& sourceDir) {
    typeMap = readFile(sourceDir + "/data/sample/typemap.txt");
    styles = readFile(sourceDir + "/data/sample/style.json");
    typeMap += std::string("\n") + imbgen::kAtriumCategory + ",1951,0,0\n" +
               imbgen::kWalkwayCategory + ",1952,0,0\n";
    size_t end = styles.rfind(']');
    if (end != std::string::npos) {
      styles.insert(end,
                    ",\n  {\n    \"1951\": {\"para\": {\"12\": "
                    "\"-1,FF9AA3AD,FFDDE3EA,FFC9D0D8,FFC9D0D8,FFDDE3EA\"}},\n"
                    "    \"1952\": {\"para\": {\"12\": "
                    "\"0.05,FFB9B2A6,FFF9F6F0,FFE8E2D8,FFE8E2D8,FFF9F6F0\"}}\n  }\n");
    }
  }

  bool ok() const { return !typeMap.empty() && !styles.empty(); }
};

class EngineSession {
 public:
  static constexpr int kLineHeight = 34;
  static constexpr int kTextureSide = 2048;
  static constexpr int kIconSide = 32;

  EngineSession(int width, int height, const BenchStyle& style)
      : mWidth(width), mHeight(height), mStyle(style) {}

  IndoorMap::IMRenderEngine& engine() { return mEngine; }
  // Where the cache write goes (jniSetAppDataPath).
  void setCacheDir(const std::string& dir) { mData.setAppDataPath(dir.c_str()); }
  IMData::IMDataManager& data() { return mData; }

  // Style, surface and icons, once per session (jniLoadStyle,
  // jniSurfaceChanged, jniSetIconsImage).
  bool open() {
    mEngine.mDataManager = &mData;
    if (mEngine.loadStyle(mStyle.typeMap.c_str(), mStyle.styles.c_str()) != 0) return false;
    mEngine.setup();
    mEngine.setScreenWidthHeight(mWidth, mHeight);
    return setIcons() == 0;
  }

  // The stages of receiving a building (jniParseBuildingData), apart.
  bool decode(std::vector<unsigned char>& response) {
    mResponse = &response;
    mBuilding = nullptr;
    return response.size() > 1 && response[0] == 0 &&
           mData.parseRealData(response.data() + 1, static_cast<int>(response.size() - 1),
                               mBuilding) == 0 &&
           mBuilding != nullptr;
  }
  void writeCache() {
    mData.cacheData(mBuilding, mResponse->data() + 1, static_cast<int>(mResponse->size() - 1));
  }
  bool makeTree() {
    mData.setCurrentBuilding(mBuilding, 0);
    return mData.mCurrentRenderFeature != nullptr;
  }
  // The scene of the building on screen (jniLoadBuildingData's engine part).
  bool buildScene() { return mEngine.loadBuilding() == 0 && mEngine.loadDraw() == 0; }
  bool indexFeatures() { return mEngine.createFeaturesIndex() == 0; }
  // The label texts of the new scene, as the host fetches them after a load.
  void fetchTexts() {
    tessaryn_indoor::vector<tessaryn_indoor::string> names;
    mEngine.getShopNames(names);
    mTexts.clear();
    for (unsigned i = 0; i < names.size(); ++i) {
      mTexts.push_back(names[i].c_str() != nullptr ? names[i].c_str() : "");
    }
    mEngine.setTexureParams(kLineHeight, kTextureSide, kTextureSide);
    mEngine.restoreFeaturePopStatus();
    mEngine.restoreFeatureColor();
    mCursorX = mCursorY = 0;
  }
  void setupSearch() { mData.setupSearch(""); }

  // One frame (jniOperateBeforDraw, jniDrawFrame) and the host's answer to
  // its text requests; returns the number of requests.
  int frame(bool finish = true) {
    mEngine.operationBeforeDraw();
    tessaryn_indoor::vector<int> requests;
    mEngine.drawIndoorMap(requests);
    if (finish) glFinish();
    if (requests.size() > 0) deliver(requests);
    return static_cast<int>(requests.size());
  }

  // Frames until a frame asks for no text; the number of frames drawn, or
  // -1 when `limit` frames were not enough.
  int settle(int limit) {
    for (int i = 1; i <= limit; ++i) {
      if (frame() == 0) return i;
    }
    return -1;
  }

  int textsDelivered() const { return mDelivered; }

 private:
  // A square of one colour per icon name the style uses.
  int setIcons() {
    std::set<std::string> names;
    std::regex icon("ic_[A-Za-z0-9_]+");
    for (std::sregex_iterator it(mStyle.styles.begin(), mStyle.styles.end(), icon), end; it != end;
         ++it) {
      names.insert(it->str());
    }
    std::vector<unsigned char> pixels;
    std::vector<int> widths, heights;
    std::string joined;
    int k = 0;
    for (const std::string& name : names) {
      for (int p = 0; p < kIconSide * kIconSide; ++p) {
        pixels.insert(pixels.end(), {static_cast<unsigned char>(40 + 13 * k % 200),
                                     static_cast<unsigned char>(90 + 29 * k % 160), 200, 255});
      }
      widths.push_back(kIconSide);
      heights.push_back(kIconSide);
      joined += (joined.empty() ? "" : ";") + name;
      ++k;
    }
    mIconCount = k;
    return mEngine.setIconsImage(pixels.data(), widths.data(), heights.data(), k, joined.c_str());
  }

  // The host's answer to a frame's text requests, as a host gives it: each
  // text a solid block packed into rows of its texture-sized bitmap, and
  // pixels only for the blocks that fit there (the engine shows nothing of
  // a block beyond the texture; it still takes every width). Pixels for
  // every block, rows far below the texture included, made 47 MB an answer
  // to the 2,071 requests of a floor of the 20,000-shop building, 20 to
  // 65 ms of the stand-in host's own work inside a first frame and a third
  // of a whole load's peak memory.
  void deliver(const tessaryn_indoor::vector<int>& requests) {
    std::vector<float> widths;
    std::vector<int> rects;
    size_t bytes = 0;
    for (unsigned i = 0; i < requests.size(); ++i) {
      int text = requests[i];
      size_t length =
          text >= 0 && static_cast<size_t>(text) < mTexts.size() ? mTexts[text].size() : 1;
      int width = std::min(kTextureSide, 4 + 9 * static_cast<int>(std::max<size_t>(length, 1)));
      if (mCursorX + width > kTextureSide) {
        mCursorX = 0;
        mCursorY += kLineHeight;
      }
      widths.push_back(static_cast<float>(width));
      rects.insert(rects.end(), {mCursorX, mCursorY, width});
      mCursorX += width;
      if (mCursorY + kLineHeight <= kTextureSide) {
        bytes += static_cast<size_t>(width) * kLineHeight * 4;
      }
    }
    std::vector<unsigned char> rgba(bytes, 160);
    mEngine.updateTextTexture(rgba.data(), static_cast<int>(rgba.size()), widths.data(),
                              static_cast<int>(widths.size()), rects.data(),
                              static_cast<int>(rects.size()));
    mDelivered += static_cast<int>(requests.size());
  }

  int mWidth, mHeight;
  const BenchStyle& mStyle;
  // The engine goes before the data manager, as the binding deletes them.
  IMData::IMDataManager mData;
  IndoorMap::IMRenderEngine mEngine;
  std::vector<unsigned char>* mResponse = nullptr;
  indoor_parser::Building* mBuilding = nullptr;
  std::vector<std::string> mTexts;
  int mCursorX = 0, mCursorY = 0;
  int mDelivered = 0;
  int mIconCount = 0;
};

}  // namespace imbench
