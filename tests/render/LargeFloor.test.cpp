// Generated floors whose shops need more vertices than 16-bit vertex
// numbers address. The frame must show every shop, whole and in place: the
// geometry is split over chunks of vertices, and wrapped numbers would
// instead draw triangles between unrelated vertices across the floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../RenderEngine/FloorBuilder.h"
#include "RenderHarness.h"

namespace {

using imtest::Ring;
using imtest::ShopShape;

// A clockwise closed 64-sided ring: 130 vertices as an extruded shop.
Ring circle(double cx, double cy, double r) {
  Ring ring;
  for (int i = 0; i <= 64; ++i) {
    double a = -2 * M_PI * (i % 64) / 64;
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return ring;
}

// Builds the floor into a fresh scene fitted to it.
void buildScene(IndoorMap::RERenderScene& scene, IndoorMap::IMFeature* root, int width,
                int height) {
  scene.setWidthHeight(width, height);
  scene.mTranslator.clear();
  scene.mTranslator.translateFeature(root);
  scene.mTranslator.finishAnimation();
  // No style table: the generated features keep their own styles.
  scene.addFeature(root, nullptr, nullptr, nullptr, nullptr);
  scene.mRenderData.setGLBufferFlag();
}

TEST(LargeFloorRender, ShowsEveryShopAndNoStrayTriangles) {
  constexpr int kWidth = 480, kHeight = 360;
  // 600 shops, 78005 vertices, around the origin where the camera centres a
  // building: two chunks.
  constexpr int kColumns = 30, kRows = 20;
  std::vector<ShopShape> shops;
  for (int i = 0; i < kColumns * kRows; ++i) {
    float shade = 0.3f + 0.6f * (i % kColumns) / kColumns;
    shops.push_back(ShopShape{circle(-145 + 10 * (i % kColumns), -95 + 10 * (i / kColumns), 4),
                              3.0f, nullptr, imtest::rgba(shade, 0.5f, 1.0f - shade, 1),
                              imtest::rgba(0.4f, 0.4f, 0.4f, 1)});
  }
  imtest::FloorBuilder floor;
  IndoorMap::IMFeature* root = floor.build({imtest::rectRing(-150, -100, 150, 100)}, shops);

  imtest::SampleBuilding sample;  // for the style table's background colour only
  ASSERT_EQ(sample.load(), "");
  imtest::FrameRenderer renderer;
  ASSERT_EQ(renderer.create(kWidth, kHeight, sample.mStyles), "");

  IndoorMap::RERenderScene scene;
  buildScene(scene, root, kWidth, kHeight);
  ASSERT_EQ(scene.mRenderData.mVertexCount, 5 + 600 * 130);
  ASSERT_EQ(scene.mRenderData.chunkCount(), 2);

  imgl::Image image = renderer.drawFrame(scene, nullptr);
  EXPECT_EQ(imtest::compareWithExpected("large-floor", image), "");
}

// A clockwise closed rectangle with a point in the middle of every side:
// eight vertices, as floor plans often give shops.
Ring eightPointRect(double left, double bottom, double right, double top) {
  double mx = (left + right) / 2, my = (bottom + top) / 2;
  return {{left, bottom}, {left, my},      {left, top},  {mx, top},     {right, top},
          {right, my},    {right, bottom}, {mx, bottom}, {left, bottom}};
}

// 20,000 flat shops tile the middle of the floor without gaps (180,005
// vertices, three chunks). Where a shop were missing the grey floor would
// show through; no pixel inside the tiled area may have the floor's colour.
TEST(LargeFloorRender, ShowsATwentyThousandShopFloorComplete) {
  constexpr int kWidth = 480, kHeight = 360;
  constexpr int kColumns = 200, kRows = 100;
  constexpr double kLeft = -140, kBottom = -90, kW = 1.4, kH = 1.8;
  std::vector<ShopShape> shops;
  for (int i = 0; i < kColumns * kRows; ++i) {
    int c = i % kColumns, r = i / kColumns;
    float shade = 0.2f + 0.6f * c / kColumns;
    shops.push_back(ShopShape{eightPointRect(kLeft + kW * c, kBottom + kH * r, kLeft + kW * (c + 1),
                                             kBottom + kH * (r + 1)),
                              0.1f, nullptr, imtest::rgba(shade, 0.6f, 0.9f - shade, 1),
                              imtest::rgba(0.4f, 0.4f, 0.4f, 1)});
  }
  imtest::FloorBuilder floor;
  IndoorMap::IMFeature* root = floor.build({imtest::rectRing(-150, -100, 150, 100)}, shops);

  imtest::SampleBuilding sample;
  ASSERT_EQ(sample.load(), "");
  imtest::FrameRenderer renderer;
  ASSERT_EQ(renderer.create(kWidth, kHeight, sample.mStyles), "");
  IndoorMap::RERenderScene scene;
  buildScene(scene, root, kWidth, kHeight);
  ASSERT_EQ(scene.mRenderData.mVertexCount, 5 + kColumns * kRows * 9);  // rings are closed
  ASSERT_EQ(scene.mRenderData.chunkCount(), 3);

  imgl::Image image = renderer.drawFrame(scene, nullptr);
  // The tiled area on screen, less a border of a few pixels.
  using IndoorMap::IMVector3X;
  IMVector3X<double> low = scene.mTranslator.convertRenderToScreen(
      IMVector3X<double>(kLeft, kBottom, 0), scene.mTranslator.mModelViewMatrix);
  IMVector3X<double> high = scene.mTranslator.convertRenderToScreen(
      IMVector3X<double>(kLeft + kW * kColumns, kBottom + kH * kRows, 0),
      scene.mTranslator.mModelViewMatrix);
  int x0 = static_cast<int>(std::min(low.x, high.x)) + 4;
  int x1 = static_cast<int>(std::max(low.x, high.x)) - 4;
  int y0 = static_cast<int>(std::min(low.y, high.y)) + 4;
  int y1 = static_cast<int>(std::max(low.y, high.y)) - 4;
  ASSERT_GT(x1 - x0, kWidth / 2);
  ASSERT_GT(y1 - y0, kHeight / 3);
  long floorPixels = 0;
  for (int y = std::max(y0, 0); y <= std::min(y1, kHeight - 1); ++y) {
    for (int x = std::max(x0, 0); x <= std::min(x1, kWidth - 1); ++x) {
      const unsigned char* p = image.at(x, y);
      if (p[0] > 215 && p[1] > 215 && p[2] > 215) ++floorPixels;
    }
  }
  EXPECT_EQ(floorPixels, 0) << "floor showing where shops belong";
  EXPECT_EQ(imtest::compareWithExpected("large-floor-20000", image), "");
}

}  // namespace
