// A generated floor whose shops need more vertices than 16-bit vertex
// numbers address. The frame must show the shops that fit, whole and in
// place, and nothing of the others: wrapped numbers would instead draw
// triangles between unrelated vertices across the floor.
#include <gtest/gtest.h>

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

TEST(LargeFloorRender, ShowsTheShopsThatFitAndNoStrayTriangles) {
  constexpr int kWidth = 480, kHeight = 360;
  // 600 shops, 78005 vertices wanted, around the origin where the camera
  // centres a building. Rows fill from the bottom, so the top rows go.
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
  scene.setWidthHeight(kWidth, kHeight);
  scene.mTranslator.clear();
  scene.mTranslator.translateFeature(root);
  scene.mTranslator.finishAnimation();
  // No style table: the generated features keep their own styles.
  scene.addFeature(root, nullptr, nullptr, nullptr, nullptr);
  scene.mRenderData.setGLBufferFlag();
  ASSERT_LE(scene.mRenderData.mVertexCount, IndoorMap::RERenderData::kMaxVertices);

  imgl::Image image = renderer.drawFrame(scene, nullptr);
  EXPECT_EQ(imtest::compareWithExpected("large-floor", image), "");
}

}  // namespace
