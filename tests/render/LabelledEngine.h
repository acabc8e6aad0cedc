// The engine facade on the sample building with labels, the way an app
// drives it: the sample styles, an icon atlas, and a host that renders the
// label texts each frame asks for. Icons are flat discs of one colour per
// icon name and texts are solid bars (9 pixels per Latin character, 18 per
// Chinese one, one row of kTextRow pixels, in the text's colour), so the
// pictures show where labels go and how large they are without depending on
// fonts; the JVM tests render real glyphs.
#pragma once

#include <GLES2/gl2.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HeadlessGL.h"
#include "IMDataManager.h"
#include "IMFeature.h"
#include "IMRenderEngine.h"
#include "PngImage.h"
#include "RERenderScene.h"
#include "TestPaths.h"

namespace imtest {

class LabelledEngine {
 public:
  static constexpr int kTextRow = 24;
  static constexpr int kTextTexture = 1024;
  static constexpr int kIconSide = 28;

  // Empty on success, else what failed.
  std::string start(int width, int height) {
    if (!mGL.create(width, height)) return mGL.error();
    mWidth = width;
    mHeight = height;
    std::string blob = text(buildDataPath("sample.imb"));
    if (blob.empty()) return "no sample.imb";
    std::vector<unsigned char> bytes(blob.begin(), blob.end());
    if (mData.parseResponseData(bytes.data(), static_cast<int>(bytes.size()), true) != 0) {
      return "the sample does not decode";
    }
    mEngine.mDataManager = &mData;
    std::string typemap = text(sourcePath("data/sample/typemap.txt"));
    std::string styles = text(sourcePath("data/sample/style.json"));
    if (mEngine.loadStyle(typemap.c_str(), styles.c_str()) != 0) return "styles do not load";
    mEngine.setup();
    mEngine.setScreenWidthHeight(width, height);
    setIcons(styles);
    if (mEngine.loadBuilding() != 0 || mEngine.loadDraw() != 0) return "the building does not load";
    mEngine.createFeaturesIndex();
    textsForFloor();
    return "";
  }

  ~LabelledEngine() {
    if (mGL.isValid()) mGL.makeCurrent();
  }

  // A floor switch as the binding performs it, then the host's text set-up.
  void switchFloor(int floor) {
    mData.loadFloor(floor);
    mEngine.loadFloor();
    mEngine.loadDraw();
    mEngine.createFeaturesIndex();
    textsForFloor();
  }

  // The host's text set-up after a floor load: the floor's texts and their
  // colours, a new text texture, and the marks applied to the scene.
  void textsForFloor() {
    tessaryn_indoor::vector<tessaryn_indoor::string> names;
    mEngine.getShopNames(names);
    tessaryn_indoor::vector<float> sizes;
    tessaryn_indoor::vector<unsigned> colours;
    tessaryn_indoor::vector<int> values, counts;
    mEngine.getShopNameParams(sizes, colours, values, counts);
    mTexts.assign(names.begin(), names.end());
    mColours.assign(colours.begin(), colours.end());
    mEngine.setTexureParams(kTextRow, kTextTexture, kTextTexture);
    mEngine.restoreFeaturePopStatus();
    mEngine.restoreFeatureColor();
    mCursorX = 0;
    mCursorY = 0;
  }

  // One frame; its text requests are answered before the next.
  int frame() {
    tessaryn_indoor::vector<int> requests;
    mEngine.operationBeforeDraw();
    mEngine.drawIndoorMap(requests);
    glFinish();
    answer(requests);
    return static_cast<int>(requests.size());
  }

  // Frames until the camera rests and three frames in a row asked for no
  // text.
  void settle() {
    for (int frames = 0, quiet = 0; quiet < 3 && frames < 200; ++frames) {
      int asked = frame();
      quiet = asked == 0 && mEngine.getAnimationDistance() == 0 ? quiet + 1 : 0;
    }
  }

  imgl::Image pixels() { return mGL.readPixels(); }

  IndoorMap::RERenderScene* scene() { return mEngine.mRenderScene; }

  // The label of the feature with identifier id, or -1.
  int labelOf(const std::string& id) {
    IndoorMap::RERenderScene* s = scene();
    for (unsigned i = 0; i < s->mLabelFeatures.size(); ++i) {
      if (std::string(s->mLabelFeatures[i]->mId.text()) == id) return static_cast<int>(i);
    }
    return -1;
  }

  // The label whose text is `words`, or -1.
  int labelWithText(const std::string& words) {
    IndoorMap::RERenderScene* s = scene();
    for (unsigned i = 0; i < s->mLabelFeatures.size(); ++i) {
      if (std::string(s->mLabelFeatures[i]->mName.text()) == words) return static_cast<int>(i);
    }
    return -1;
  }

  // The facility label (lift, escalator, stairs, door before toilets and
  // the like) nearest to (x, y) in render metres within `reach`, or -1.
  int facilityNear(double x, double y, double reach) {
    IndoorMap::RERenderScene* s = scene();
    int best = -1;
    double bestScore = 0;
    for (unsigned i = 0; i < s->mLabelFeatures.size(); ++i) {
      const IndoorMap::IMFeature* f = s->mLabelFeatures[i];
      if (f->mType != IndoorMap::kFeaturePub && f->mType != IndoorMap::kFeatureCon) continue;
      double d = std::hypot(f->mCenter.x - x, f->mCenter.y - y);
      if (d > reach) continue;
      double score = d + (f->mType == IndoorMap::kFeatureCon ? 0 : reach);
      if (best < 0 || score < bestScore) {
        best = static_cast<int>(i);
        bestScore = score;
      }
    }
    return best;
  }

  bool shown(int label) {
    IndoorMap::RERenderData& d = scene()->mRenderData;
    return label >= 0 && label < d.mTexIconNum && d.mLabelState[label] == 0;
  }

  // Left, top, right, bottom on screen (pixels, origin top left) of a shown
  // label as drawn in the last frame.
  std::vector<float> boxOf(int label) {
    const float* b = scene()->mRenderData.mIconBoxes + 4 * label;
    return std::vector<float>(b, b + 4);
  }

  // Screen pixel (origin top left) of a point in render metres at height z.
  IndoorMap::IMVector3X<double> screenOf(double x, double y, double z = 1.0) {
    IndoorMap::IMVector3X<double> p(x, y, z);
    IndoorMap::IMVector3X<double> s = scene()->mTranslator.convertTextPosToScreen(p);
    return IndoorMap::IMVector3X<double>(s.x + mWidth / 2.0, mHeight / 2.0 - s.y, s.z);
  }

  imgl::HeadlessGL mGL;
  IMData::IMDataManager mData;
  IndoorMap::IMRenderEngine mEngine;
  int mWidth = 0;
  int mHeight = 0;

 private:
  static std::string text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Every icon the styles name and the popup images, as flat discs and pins.
  void setIcons(const std::string& styles) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    // Names of the form ic_[a-z_]+, scanned by hand: GCC's -O1 sanitizer build
    // warns inside libstdc++'s std::regex.
    for (size_t at = styles.find("ic_"); at != std::string::npos; at = styles.find("ic_", at)) {
      size_t end = at + 3;
      while (end < styles.size() &&
             (std::islower(static_cast<unsigned char>(styles[end])) || styles[end] == '_')) {
        ++end;
      }
      if (end > at + 3) {
        std::string name = styles.substr(at, end - at);
        if (seen.insert(name).second) names.push_back(name);
      }
      at = end;
    }
    const char* popups[] = {"SelectedUI", "SearchResult", "RouteStart", "RouteStop"};
    for (const char* p : popups) names.push_back(p);
    std::vector<unsigned char> pixels;
    std::vector<int> widths, heights;
    std::string list;
    for (unsigned i = 0; i < names.size(); ++i) {
      bool pin = i + 4 >= names.size();
      int w = pin ? 20 : kIconSide, h = pin ? 36 : kIconSide;
      // The colour follows the name, so a style that names more icons
      // leaves the others as they were.
      unsigned hash = 2166136261u;
      for (char ch : names[i]) hash = (hash ^ static_cast<unsigned char>(ch)) * 16777619u;
      unsigned char r = static_cast<unsigned char>(pin ? 230 : 40 + hash % 180);
      unsigned char g =
          static_cast<unsigned char>(pin ? 60 + 40 * (i % 4) : 60 + (hash >> 8) % 160);
      unsigned char b = static_cast<unsigned char>(pin ? 40 : 90 + (hash >> 16) % 160);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          double dx = x - w / 2.0 + 0.5, dy = y - w / 2.0 + 0.5;
          bool inside =
              pin ? (y < w ? dx * dx + dy * dy < w * w / 4.0 : std::fabs(dx) < (h - y) / 3.0)
                  : dx * dx + dy * dy < w * w / 4.0;
          pixels.push_back(inside ? r : 0);
          pixels.push_back(inside ? g : 0);
          pixels.push_back(inside ? b : 0);
          pixels.push_back(inside ? 255 : 0);
        }
      }
      widths.push_back(w);
      heights.push_back(h);
      list += names[i] + ";";
    }
    mEngine.setIconsImage(pixels.data(), widths.data(), heights.data(),
                          static_cast<int>(names.size()), list.c_str());
  }

  static int barWidth(const std::string& s) {
    int w = 8;
    for (size_t i = 0; i < s.size();) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      w += n >= 3 ? 18 : 9;
      i += n;
    }
    return w;
  }

  // The texts asked for, as bars packed where the engine packs them.
  void answer(const tessaryn_indoor::vector<int>& requests) {
    if (requests.empty()) return;
    std::vector<float> widths;
    std::vector<int> rects;
    std::vector<unsigned char> pixels;
    for (unsigned i = 0; i < requests.size(); ++i) {
      int t = requests[i];
      std::string words = t >= 0 && t < static_cast<int>(mTexts.size()) ? mTexts[t].text() : "";
      unsigned colour = t >= 0 && t < static_cast<int>(mColours.size()) ? mColours[t] : 0xFF333333;
      int w = barWidth(words);
      if (mCursorX + w > kTextTexture) {
        mCursorX = 0;
        mCursorY += kTextRow;
      }
      widths.push_back(static_cast<float>(w));
      rects.push_back(mCursorX);
      rects.push_back(mCursorY);
      rects.push_back(w);
      mCursorX += w;
      for (int y = 0; y < kTextRow; ++y) {
        for (int x = 0; x < w; ++x) {
          bool bar = y >= 5 && y < kTextRow - 5 && x >= 4 && x < w - 4;
          pixels.push_back(bar ? (colour >> 16) & 255 : 255);
          pixels.push_back(bar ? (colour >> 8) & 255 : 255);
          pixels.push_back(bar ? colour & 255 : 255);
          pixels.push_back(bar ? 255 : (y >= 2 && y < kTextRow - 2 ? 200 : 0));
        }
      }
    }
    mEngine.updateTextTexture(pixels.data(), static_cast<int>(pixels.size()), widths.data(),
                              static_cast<int>(widths.size()), rects.data(),
                              static_cast<int>(rects.size()));
  }

  std::vector<tessaryn_indoor::string> mTexts;
  std::vector<unsigned> mColours;
  int mCursorX = 0;
  int mCursorY = 0;
};

}  // namespace imtest
