// A campus of two halls 100 m apart and a pavilion (tests/fixtures/
// buildings/campus-halls.json): its ground floor has all three parts, floors
// 2 to 4 belong to the second hall only. Every floor draws, the view can be
// centred and zoomed anywhere in the building's outline on every floor, and
// the floor outline the host reads covers every part of the floor.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BuildingPacker.h"
#include "HeadlessGL.h"
#include "IMDataManager.h"
#include "IMFeature.h"
#include "IMProjection.h"
#include "IMRenderEngine.h"
#include "PngImage.h"
#include "RenderHarness.h"
#include "TestPaths.h"
#include "indoorparser.h"

namespace {

using IndoorMap::IMVector3X;

constexpr int kWidth = 480;
constexpr int kHeight = 360;
// Hall B's middle and a point near its far corner, in degrees (the fixture
// places hall B at 160 to 200 m east, 0 to 30 m north of its origin).
constexpr double kLat0 = 59.93, kLon0 = 30.30;
double lonOf(double x) { return kLon0 + x / (111320.0 * std::cos(kLat0 * M_PI / 180)); }
double latOf(double y) { return kLat0 + y / 111320.0; }

class CampusFloors : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string json =
        imtest::readText(imtest::sourcePath("tests/fixtures/buildings/campus-halls.json"));
    imbjson::Diagnostics diagnostics;
    imbwriter::Bytes blob;
    ASSERT_TRUE(imbjson::packBuildingJson(json, imbjson::BlobForm::kResponse,
                                          indoor_parser::getScrambleKey(), blob, diagnostics));
    ASSERT_TRUE(mGL.create(kWidth, kHeight)) << mGL.error();
    ASSERT_EQ(mDm.parseResponseData(blob.data(), static_cast<int>(blob.size()), true), 0);
    mEngine.mDataManager = &mDm;
    const std::string typemap = imtest::readText(imtest::sourcePath("data/imdf-venue/typemap.txt"));
    const std::string style = imtest::readText(imtest::sourcePath("data/imdf-venue/style.json"));
    ASSERT_EQ(mEngine.loadStyle(typemap.c_str(), style.c_str()), 0);
    mEngine.setup();
    mEngine.setScreenWidthHeight(kWidth, kHeight);
    ASSERT_EQ(mEngine.loadBuilding(), 0);
    ASSERT_EQ(mEngine.loadDraw(), 0);
    ASSERT_EQ(mEngine.createFeaturesIndex(), 0);
  }
  void TearDown() override { mGL.makeCurrent(); }

  void open(int floor, bool fresh) {
    ASSERT_NE(mDm.loadFloor(floor), nullptr);
    ASSERT_EQ(fresh ? mEngine.loadBuilding() : mEngine.loadFloor(), 0);
    ASSERT_EQ(mEngine.loadDraw(), 0);
    ASSERT_EQ(mEngine.createFeaturesIndex(), 0);
  }

  imgl::Image frame(const std::string& name) {
    tessaryn_indoor::vector<int> requests;
    for (int i = 0; i < 3; ++i) {
      mEngine.operationBeforeDraw();
      mEngine.drawIndoorMap(requests);
    }
    glFinish();
    imgl::Image image = mGL.readPixels();
    const std::string dir = imtest::buildDataPath("render/campus");
    std::filesystem::create_directories(dir);
    std::string error;
    imgl::writePng(dir + "/" + name + ".png", image, &error);
    return image;
  }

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

  imgl::HeadlessGL mGL;
  IMData::IMDataManager mDm;
  IndoorMap::IMRenderEngine mEngine;
};

// The host loads the building at a floor (a fresh fit) or switches to it
// (the view is kept).
TEST_F(CampusFloors, EveryFloorDrawsFittedOrSwitchedTo) {
  for (bool fresh : {true, false}) {
    for (int floor : {1, 2, 3, 4}) {
      SCOPED_TRACE(testing::Message() << "floor " << floor << (fresh ? " fitted" : " switched"));
      open(floor, fresh);
      EXPECT_GT(coverage(frame((fresh ? "fitted" : "switched") + std::to_string(floor))), 0.02);
    }
  }
}

// Centred on either hall, the pavilion or the lawn between them, the view
// zooms in on every floor, whether the floor was fitted or switched to.
TEST_F(CampusFloors, TheViewZoomsAnywhereInTheOutlineOnEveryFloor) {
  for (bool fresh : {true, false}) {
    for (int floor : {1, 2, 3, 4}) {
      SCOPED_TRACE(testing::Message() << "floor " << floor << (fresh ? " fitted" : " switched"));
      open(floor, fresh);
      for (double x : {5.0, 30.0, 95.0, 130.0, 180.0, 198.0}) {
        SCOPED_TRACE(x);
        mEngine.setScale(1);
        ASSERT_EQ(mEngine.setWorldCenter(IMVector3X<double>(lonOf(x), latOf(15), floor)), 0);
        mEngine.setScale(4);
        EXPECT_FLOAT_EQ(mEngine.getScale(), 4);
      }
    }
  }
}

// Zoomed in on the first hall, a switch to a floor of the second hall only
// keeps the zoom and brings that floor into view instead of drawing nothing.
TEST_F(CampusFloors, ASwitchToAFloorOutOfViewBringsItIntoView) {
  ASSERT_EQ(mEngine.setWorldCenter(IMVector3X<double>(lonOf(30), latOf(20), 1)), 0);
  mEngine.setScale(4);
  ASSERT_FLOAT_EQ(mEngine.getScale(), 4);
  open(3, false);
  EXPECT_FLOAT_EQ(mEngine.getScale(), 4);
  EXPECT_GT(coverage(frame("zoomed-switch3")), 0.02);
}

// The outline of the ground floor holds its three parts, each a closed ring,
// in the flat "x;y;" list of Mercator metres.
TEST_F(CampusFloors, TheFloorOutlineCoversEveryPart) {
  const std::string text = mDm.getCurrentFloorOutline().text();
  std::vector<double> numbers;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(';', at);
    ASSERT_NE(end, std::string::npos) << text;
    numbers.push_back(std::strtod(text.substr(at, end - at).c_str(), nullptr));
    at = end + 1;
  }
  ASSERT_EQ(numbers.size() % 2, 0u);
  std::vector<std::vector<std::pair<double, double> > > rings(1);
  for (size_t i = 0; i < numbers.size(); i += 2) {
    double lon = 0, lat = 0;
    IMData::IMProjection::meterToLongLat(numbers[i], numbers[i + 1], lon, lat);
    rings.back().push_back({lon, lat});
    const auto& first = rings.back().front();
    if (rings.back().size() > 1 && first.first == lon && first.second == lat) rings.emplace_back();
  }
  ASSERT_TRUE(rings.back().empty()) << "the last part is not closed";
  rings.pop_back();
  ASSERT_EQ(rings.size(), 3u);
  double west = 1e9, east = -1e9, north = -1e9;
  for (const auto& ring : rings) {
    for (const auto& p : ring) {
      west = std::min(west, p.first);
      east = std::max(east, p.first);
      north = std::max(north, p.second);
    }
  }
  EXPECT_NEAR(west, lonOf(0), 2e-6);    // hall A's west wall
  EXPECT_NEAR(east, lonOf(200), 2e-6);  // hall B's east wall
  EXPECT_NEAR(north, latOf(60), 2e-6);  // the pavilion's north wall
}

}  // namespace
