// Overlays on the sample building's ground floor: the host's custom shapes
// (a polygon, a polyline and an image marker made through the data manager)
// and the sample extension objects (roads, areas and points of
// build/data/sample-extension.bin) with their texts.
//
// The extension texts are exchanged the way the host does it: the frame
// draws the extension geometry first, and when that rebuild asks for texts a
// placeholder renderer answers with one solid block per text (as wide as
// the text has characters, in the text's colour), packed in rows the way
// the engine cuts them. The JVM test of the host renders real glyphs.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "IMFeature.h"
#include "RERenderLayer.h"
#include "RenderHarness.h"
#include "customVector.h"

namespace {

using IndoorMap::IMFeature;
using IndoorMap::IMVector3X;

constexpr int kWidth = 480;
constexpr int kHeight = 360;

// Styles for the sample extension objects, added to the sample table: roads
// grey and 6 m wide, areas green and violet blocks, texts at full size.
const char kExtensionTypemap[] =
    "910001,0,2901,3901\n"
    "920001,1911,0,3902\n"
    "920002,1912,0,3902\n"
    "930001,0,0,3903\n"
    "930002,0,0,3903\n";
const char kExtensionStyles[] =
    "1911,ext plaza,12,0.3,FF4E7D4C,FFA8D5A0,FF8FBF88,FF8FBF88,FFC8E6C0\n"
    "1912,ext event,12,0.3,FF7D4C6B,FFE0B0D0,FFC890B8,FFC890B8,FFF0D0E8\n"
    "2901,ext road,12,6,FF606060,FFB4B4B4,FFD0D0D0\n"
    "3901,ext road text,12,30,FF202020,0,0,0,0,0,\n"
    "3902,ext area text,12,30,FF1E4A1E,0,0,0,0,0,\n"
    "3903,ext point text,12,30,FF1E1E6E,0,0,0,0,0,\n";

constexpr int kTextHeight = 24;
constexpr int kTextTextureWidth = 1024;

// Placeholder text images: block i is 8 pixels per character wide, in the
// request's colour with a transparent pixel border, packed in rows.
struct PlaceholderTexts {
  std::vector<unsigned char> pixels;
  std::vector<float> widths;
  int height = 0;

  explicit PlaceholderTexts(const tessaryn_indoor::vector<IndoorMap::REExtensionTextParam>& texts) {
    std::vector<int> xs, ys;
    int x = 0, y = 0;
    for (unsigned i = 0; i < texts.size(); ++i) {
      float w = static_cast<float>(8 * texts[i].text.length());
      if (x + w > kTextTextureWidth) {
        x = 0;
        y += kTextHeight;
      }
      widths.push_back(w);
      xs.push_back(x);
      ys.push_back(y);
      x += static_cast<int>(w);
    }
    height = y + kTextHeight;
    pixels.assign(static_cast<size_t>(kTextTextureWidth) * height * 4, 0);
    for (unsigned i = 0; i < texts.size(); ++i) {
      unsigned c = texts[i].color;
      for (int py = ys[i] + 1; py < ys[i] + kTextHeight - 1; ++py) {
        for (int px = xs[i] + 1; px < xs[i] + static_cast<int>(widths[i]) - 1; ++px) {
          unsigned char* p = &pixels[(static_cast<size_t>(py) * kTextTextureWidth + px) * 4];
          p[0] = (c >> 16) & 255;
          p[1] = (c >> 8) & 255;
          p[2] = c & 255;
          p[3] = c >> 24;
        }
      }
    }
  }
};

// A 24 x 32 marker: a red body with a white rim, standing on its bottom
// centre.
std::vector<unsigned char> markerPixels() {
  std::vector<unsigned char> pixels(24 * 32 * 4);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 24; ++x) {
      bool rim = x < 2 || x >= 22 || y < 2 || y >= 30;
      unsigned char* p = &pixels[(y * 24 + x) * 4];
      p[0] = 255;
      p[1] = rim ? 255 : 30;
      p[2] = rim ? 255 : 30;
      p[3] = 255;
    }
  }
  return pixels;
}

class OverlayRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mBuilding.load(), "");
    ASSERT_EQ(mBuilding.mStyles.loadStyle(kExtensionTypemap, kExtensionStyles), 0);
    mTree = mBuilding.floor(1);
    ASSERT_NE(mTree, nullptr);
    ASSERT_EQ(mRenderer.create(kWidth, kHeight, mBuilding.mStyles), "");
  }

  void buildScene(const imtest::View& view) {
    mScene = mRenderer.buildScene(mBuilding, mTree, view, nullptr);
    // As the engine does: the layer frees retired custom shapes through it.
    mScene->mDataManager = &mBuilding.mData;
    mScene->mRenderLayers[0]->mDataManager = &mBuilding.mData;
    // Label texture descriptions and an empty icon atlas, as the host's
    // texture exchange leaves them: a frame draws past the floor only then.
    mAtlas.isReady = true;
    mAtlas.imageWidth = 1024;
    mScene->setTexureParams(20, 256, 256);
    tessaryn_indoor::vector<tessaryn_indoor::string> names;
    mScene->setIconParam(names, mAtlas);
  }

  void TearDown() override {
    mScene.reset();
    if (mAtlas.textureID > 1) glDeleteTextures(1, &mAtlas.textureID);
  }

  // The host's frame: extension geometry first (answering its text requests
  // with placeholder texts), then the scene.
  void frame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, kWidth, kHeight);
    mScene->mTranslator.prepareDraw();
    mScene->mRenderData.resetCollisionGrid();
    tessaryn_indoor::vector<IndoorMap::REExtensionTextParam> requests;
    mScene->drawExtension(mRenderer.program(), requests);
    if (!requests.empty()) {
      PlaceholderTexts texts(requests);
      mScene->updateExtensionTextTexture(texts.pixels.data(), texts.widths.data(), kTextHeight,
                                         kTextTextureWidth, texts.height,
                                         static_cast<int>(texts.widths.size()));
      mRequestCount += static_cast<int>(requests.size());
    }
    tessaryn_indoor::vector<int> labelTexts;
    mScene->draw(mRenderer.program(), labelTexts);
  }

  imgl::Image frames(int n) {
    for (int i = 0; i < n - 1; ++i) frame();
    frame();
    return mRenderer.read();
  }

  IMVector3X<double> screenOf(double lon, double lat) {
    IMVector3X<double> render = mBuilding.mData.longLatToMeters(lon, lat, 0);
    return mScene->mTranslator.convertRenderToScreen(render, mScene->mTranslator.mModelViewMatrix);
  }

  imtest::SampleBuilding mBuilding;
  imtest::FrameRenderer mRenderer;
  IMFeature* mTree = nullptr;
  IndoorMap::IMTextureImage mAtlas;
  std::unique_ptr<IndoorMap::RERenderScene> mScene;
  int mRequestCount = 0;
};

// Positions near the middle of the ground floor.
const double kLon = 113.9367;
const double kLat = 22.5313;

TEST_F(OverlayRender, CustomShapesOnTheGroundFloorAndTapsFindTheMarkerFirst) {
  double polyLons[4] = {kLon - 0.0003, kLon + 0.0001, kLon + 0.0001, kLon - 0.0003};
  double polyLats[4] = {kLat - 0.0001, kLat - 0.0001, kLat + 0.0001, kLat + 0.0001};
  ASSERT_EQ(mBuilding.mData.createCustomPolygon(polyLons, polyLats, 1, 4, "area"), 0);
  ASSERT_EQ(mBuilding.mData.modifyCustomShape("area", 0, "0xA03070E0"), 0);
  ASSERT_EQ(mBuilding.mData.modifyCustomShape("area", 1, "0xFF1040A0"), 0);
  ASSERT_EQ(mBuilding.mData.modifyCustomShape("area", 2, "3"), 0);
  double lineLons[3] = {kLon - 0.0004, kLon + 0.0002, kLon + 0.0004};
  double lineLats[3] = {kLat - 0.00025, kLat - 0.00015, kLat + 0.0002};
  ASSERT_EQ(mBuilding.mData.createCustomPolyline(lineLons, lineLats, 1, 3, "way"), 0);
  ASSERT_EQ(mBuilding.mData.modifyCustomShape("way", 1, "0xFFE07010"), 0);
  ASSERT_EQ(mBuilding.mData.modifyCustomShape("way", 2, "4"), 0);
  std::vector<unsigned char> pin = markerPixels();
  ASSERT_EQ(mBuilding.mData.createCustomPointImage("pin", pin.data(), 24, 32, 12, 32, "marker",
                                                   kLon - 0.0001, kLat, 1),
            0);

  buildScene(imtest::View{0.0f, 0.0f});
  imgl::Image image = frames(2);
  EXPECT_EQ(imtest::compareWithExpected("custom-shapes-floor-1", image), "");

  // The marker stands on its point over the polygon: a tap on it finds the
  // marker, a tap on the polygon beside it the polygon.
  IMVector3X<double> anchor = screenOf(kLon - 0.0001, kLat);
  IMFeature* onMarker =
      mScene->hitTest(static_cast<float>(anchor.x), static_cast<float>(anchor.y) - 16);
  ASSERT_NE(onMarker, nullptr);
  EXPECT_STREQ(onMarker->mId.c_str(), "marker");
  IMVector3X<double> beside = screenOf(kLon - 0.00025, kLat - 0.00005);
  IMFeature* onPolygon =
      mScene->hitTest(static_cast<float>(beside.x), static_cast<float>(beside.y));
  ASSERT_NE(onPolygon, nullptr);
  EXPECT_STREQ(onPolygon->mId.c_str(), "area");

  // Deleted shapes leave the next frame and are freed once the layer has
  // let go of them.
  ASSERT_EQ(mBuilding.mData.deleteCustomShape("marker"), 0);
  ASSERT_EQ(mBuilding.mData.deleteCustomShape("area"), 0);
  frame();
  EXPECT_TRUE(mBuilding.mData.mRetiredCustomFeatures.empty());
  EXPECT_EQ(mScene->hitTest(static_cast<float>(anchor.x), static_cast<float>(anchor.y) - 16),
            nullptr);
}

// The GL thread draws while a host thread creates, moves and deletes shapes
// and another one taps: no custom feature is used after it is freed (the
// sanitizer build runs this too), and what is left at the end is drawn.
TEST_F(OverlayRender, ShapesChangedAndTappedWhileFramesAreDrawn) {
  buildScene(imtest::View{0.0f, 0.0f});
  std::vector<unsigned char> pin = markerPixels();
  std::atomic<bool> done(false);
  std::atomic<int> frameCount(0);
  std::thread editor([&] {
    for (int i = 0; i < 400; ++i) {
      // Changes spread over many frames, so rebuilds and edits interleave.
      while (frameCount < i / 4) std::this_thread::yield();
      std::string marker = "m" + std::to_string(i % 7);
      std::string area = "a" + std::to_string(i % 5);
      double dx = 0.00002 * (i % 11);
      mBuilding.mData.createCustomPointImage(i % 2 ? "pin" : "pin2", pin.data(), 24, 32, 12, 32,
                                             marker.c_str(), kLon + dx, kLat, 1);
      mBuilding.mData.modifyMarkerPosition(marker.c_str(), kLon - dx, kLat + dx, i % 3 ? 1 : 2);
      double lons[4] = {kLon - dx, kLon + 0.0001, kLon + 0.0001, kLon - dx};
      double lats[4] = {kLat - 0.0001, kLat - 0.0001, kLat + 0.0001, kLat + 0.0001};
      mBuilding.mData.createCustomPolygon(lons, lats, 1, 4, area.c_str());
      mBuilding.mData.createCustomPolyline(lons, lats, 1, 4, ("l" + area).c_str());
      if (i % 3 == 0) mBuilding.mData.deleteCustomShape(marker.c_str());
      if (i % 4 == 0) mBuilding.mData.deleteCustomShape(area.c_str());
      if (i % 5 == 0) mBuilding.mData.deleteCustomShape(("l" + area).c_str());
    }
    done = true;
  });
  std::atomic<int> hits(0);
  std::thread tapper([&] {
    IMVector3X<double> at = screenOf(kLon, kLat);
    while (!done) {
      IMFeature* f = mScene->hitTest(static_cast<float>(at.x), static_cast<float>(at.y) - 10);
      if (f != nullptr) ++hits;
    }
  });
  while (!done) {
    frame();
    ++frameCount;
  }
  editor.join();
  tapper.join();
  frame();
  EXPECT_GE(frameCount, 99);
  EXPECT_TRUE(mBuilding.mData.mRetiredCustomFeatures.empty())
      << "retired shapes are freed after the next rebuild";
  // What is listed now is what the layer draws.
  IndoorMap::RERenderLayer* layer = mScene->mRenderLayers[0];
  size_t listed = mBuilding.mData.getCurrentCustomFeature()->mFeatures.size();
  EXPECT_EQ(layer->mCustomPolygons.size() + layer->mCustomPolylines.size() +
                layer->mCustomPointImages.size(),
            listed);
}

struct ExtensionCase {
  const char* name;
  imtest::View view;
};

class ExtensionRender : public OverlayRender,
                        public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(ExtensionRender, SampleExtensionObjectsWithTheirTexts) {
  std::string blob = imtest::readText(imtest::buildDataPath("sample-extension.bin"));
  ASSERT_FALSE(blob.empty()) << "no sample-extension.bin";
  std::vector<unsigned char> bytes(blob.begin(), blob.end());
  ASSERT_EQ(mBuilding.mData.setExtensionData(bytes.data(), static_cast<int>(bytes.size())), 0);
  ASSERT_EQ(mBuilding.mData.getCurrentExtensionFeature()->mFeatures.size(), 6u);

  buildScene(GetParam().view);
  imgl::Image image = frames(2);
  EXPECT_EQ(mRequestCount, 6) << "one text request per object, once";
  EXPECT_EQ(imtest::compareWithExpected(GetParam().name, image), "");

  IndoorMap::RERenderLayer* layer = mScene->mRenderLayers[0];
  // The areas and points show their texts; a tap on one finds it.
  int shown = 0;
  for (unsigned i = 0; i < layer->mExtShown.size(); ++i) shown += layer->mExtShown[i];
  EXPECT_GE(shown, 3);
  tessaryn_indoor::vector<IMFeature*>& objects =
      mBuilding.mData.getCurrentExtensionFeature()->mFeatures;
  for (unsigned i = 0; i < objects.size(); ++i) {
    if (!layer->mExtShown[i]) continue;
    const float* box = &layer->mExtScreenBoxes[4 * i];
    IMFeature* hit = mScene->hitTest((box[0] + box[2]) / 2, (box[1] + box[3]) / 2);
    EXPECT_EQ(hit, objects[i]) << objects[i]->mId.c_str();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Floor1, ExtensionRender,
    ::testing::Values(ExtensionCase{"extension-floor-1", imtest::View{0.0f, 0.0f}},
                      ExtensionCase{"extension-floor-1-tilted", imtest::View{-0.4f, -0.75f}}),
    [](const ::testing::TestParamInfo<ExtensionCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

}  // namespace
