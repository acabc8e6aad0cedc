// The IMDF test venues (tests/fixtures/imdf-*) imported in-process and drawn
// by the engine with the venue style (data/imdf-venue), the way the demo and
// an app show them: the building fills the frame instead of a speck inside
// the hull of a whole campus, a room of a disjoint wing is drawn and a tap
// on it selects it, and every venue's floors draw something. The frames are
// written to <build>/data/render/imdf-venues/ for a look.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HeadlessGL.h"
#include "IMDataManager.h"
#include "IMFeature.h"
#include "IMRenderEngine.h"
#include "ImdfConversion.h"
#include "PngImage.h"
#include "TestPaths.h"
#include "indoorparser.h"

namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using IndoorMap::IMFeature;
using IndoorMap::IMVector3X;

constexpr int kWidth = 480;
constexpr int kHeight = 360;

class ImdfVenueFloor : public ::testing::Test {
 protected:
  // Empty on success, else what failed.
  std::string load(const std::string& fixture) {
    imdf::Conversion c = imdf::convertDirectory(imtest::sourcePath("tests/fixtures/" + fixture), {},
                                                indoor_parser::getScrambleKey(), false);
    if (c.status != imdf::Conversion::Status::kOk) return c.report.format(false);
    mFixture = fixture;
    if (!mGL.create(kWidth, kHeight)) return mGL.error();
    if (mDm.parseResponseData(c.response.data(), static_cast<int>(c.response.size()), true) != 0) {
      return "the blob does not decode";
    }
    mEngine.mDataManager = &mDm;
    const std::string typemap = readText(imtest::sourcePath("data/imdf-venue/typemap.txt"));
    const std::string style = readText(imtest::sourcePath("data/imdf-venue/style.json"));
    if (mEngine.loadStyle(typemap.c_str(), style.c_str()) != 0) return "the venue style is refused";
    mEngine.setup();
    mEngine.setScreenWidthHeight(kWidth, kHeight);
    if (mEngine.loadBuilding() != 0 || mEngine.loadDraw() != 0 ||
        mEngine.createFeaturesIndex() != 0) {
      return "the building does not load";
    }
    return "";
  }

  void TearDown() override { mGL.makeCurrent(); }

  imgl::Image frame(const std::string& name) {
    tessaryn_indoor::vector<int> requests;
    // A few frames, so the camera's fit has settled.
    for (int i = 0; i < 3; ++i) {
      mEngine.operationBeforeDraw();
      mEngine.drawIndoorMap(requests);
    }
    glFinish();
    imgl::Image image = mGL.readPixels();
    const std::string dir = imtest::buildDataPath("render/imdf-venues");
    std::filesystem::create_directories(dir);
    std::string error;
    imgl::writePng(dir + "/" + mFixture + "-" + name + ".png", image, &error);
    return image;
  }

  // The share of the frame that is not background: how much of it the
  // building takes.
  static double coverage(const imgl::Image& image) {
    const unsigned char* bg = image.at(0, 0);
    long covered = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const unsigned char* p = image.at(x, y);
        if (std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) > 12) {
          ++covered;
        }
      }
    }
    return static_cast<double>(covered) / (static_cast<double>(image.width) * image.height);
  }

  // The shop of the current floor with this name.
  IMFeature* shopNamed(const std::string& name) {
    IMFeature* root = mDm.mCurrentRenderFeature;
    for (int r = 0; root != nullptr && r < root->mFeaturesCount; ++r) {
      IMFeature& region = root->mFeatures[r];
      for (int i = 0; i < region.mFeaturesCount; ++i) {
        IMFeature& f = region.mFeatures[i];
        if (f.mType == IndoorMap::kFeatureShop && name == f.mName.text()) return &f;
      }
    }
    return nullptr;
  }

  IMVector3X<double> screenOf(const IMFeature* f) {
    IMVector3X<double> lonLat =
        mDm.meterToLongLat(IMVector3X<double>(f->mCenter.x, f->mCenter.y, 0));
    return mEngine.convertWorldToScreen(lonLat, false);
  }

  imgl::HeadlessGL mGL;
  IMData::IMDataManager mDm;
  IndoorMap::IMRenderEngine mEngine;
  std::string mFixture;
};

TEST_F(ImdfVenueFloor, ACampusBuildingFillsTheFrameNotTheHullOfEveryFootprint) {
  ASSERT_EQ(load("imdf-campus"), "");
  imgl::Image image = frame("floor1");
  // The two halls (60 m by 70 m, 10 m apart) fitted into the frame; inside
  // the hull of the campus's footprints they covered well under 1 %.
  EXPECT_GT(coverage(image), 0.25);
}

TEST_F(ImdfVenueFloor, ARoomInADisjointWingIsDrawnAndATapSelectsIt) {
  ASSERT_EQ(load("imdf-parts"), "");
  imgl::Image image = frame("floor1");
  IMFeature* wing = shopNamed("Wing Classroom");
  ASSERT_NE(wing, nullptr);
  IMVector3X<double> p = screenOf(wing);
  ASSERT_GT(p.x, 0);
  ASSERT_LT(p.x, kWidth);
  ASSERT_GT(p.y, 0);
  ASSERT_LT(p.y, kHeight);
  // The classroom's top is the venue style's green (E3F0C8), not the floor
  // or the background.
  const unsigned char* px = image.at(static_cast<int>(p.x), static_cast<int>(p.y));
  EXPECT_NEAR(px[0], 0xE3, 24) << "red";
  EXPECT_NEAR(px[1], 0xF0, 24) << "green";
  EXPECT_NEAR(px[2], 0xC8, 24) << "blue";
  IMFeature* hit = mEngine.hitTest(p);
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit->mId == wing->mId) << hit->mName.text();
}

TEST_F(ImdfVenueFloor, TheRussianVenueDrawsItsRooms) {
  ASSERT_EQ(load("imdf-russian"), "");
  imgl::Image image = frame("floor1");
  EXPECT_GT(coverage(image), 0.25);
  IMFeature* hall = shopNamed("Аудитория 101 Lecture Hall 101");
  ASSERT_NE(hall, nullptr);
  IMVector3X<double> p = screenOf(hall);
  EXPECT_EQ(mEngine.hitTest(p), hall);
}

}  // namespace
