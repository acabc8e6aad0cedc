// Frames of floor features the sample floors do not exercise: a route drawn
// as a textured ribbon with direction arrows along the corridor of the
// ground floor, and a floor with an area cut out of it (an atrium) whose
// walls go down into the hole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../RenderEngine/FloorBuilder.h"
#include "RenderHarness.h"
#include "customVector.h"

namespace {

using IndoorMap::IMVector3X;

constexpr int kWidth = 480;
constexpr int kHeight = 360;

TEST(RouteRender, RibbonWithArrowsFollowsTheCorridor) {
  imtest::SampleBuilding building;
  ASSERT_EQ(building.load(), "");
  imtest::FrameRenderer renderer;
  ASSERT_EQ(renderer.create(kWidth, kHeight, building.mStyles), "");
  IndoorMap::IMFeature* tree = building.floor(1);
  ASSERT_NE(tree, nullptr);

  // The route goes down the west wing's corridor and along the south one;
  // its corners are where the flat view of the floor shows them.
  IndoorMap::IMFeature route;
  route.mType = IndoorMap::kFeatureRoute;
  IndoorMap::customVector routes;
  routes.mFeatures.push_back(&route);
  routes.changed = 1;
  auto scene = renderer.buildScene(building, tree, imtest::View{0.0f, 0.0f}, &routes);
  const double corners[3][2] = {{110, 90}, {110, 215}, {345, 215}};
  route.mGeometry.setPointsCount(3);
  for (int i = 0; i < 3; ++i) {
    route.mGeometry.mPoints[i] = scene->mTranslator.convertScreenToRender(
        IMVector3X<double>(corners[i][0], corners[i][1], 0));
  }

  imgl::Image image = renderer.drawFrame(*scene, nullptr);
  EXPECT_EQ(routes.changed, 0) << "the layer took the route list over";
  ASSERT_EQ(scene->mRenderData.mRouteData.size(), 1u);
  EXPECT_FALSE(scene->mRenderData.mRouteData[0].mArrowVertices.empty());
  EXPECT_EQ(imtest::compareWithExpected("route-floor-1", image), "");
}

// A square floor with an atrium cut out of its middle and a ring of shops
// around it, tilted so that the atrium's walls show.
TEST(HollowRender, FloorIsCutOutWhereTheAtriumIs) {
  using imtest::rectRing;
  using imtest::rgba;
  const _GLKVector4f wall = rgba(0.55f, 0.55f, 0.6f, 1);
  std::vector<imtest::ShopShape> shops = {
      {rectRing(-15, -15, 15, 15), -6.0f, "ATRIUM", rgba(0.3f, 0.3f, 0.3f, 1), wall},
      {rectRing(-45, 25, -25, 45), 3.0f, "A", rgba(0.97f, 0.79f, 0.84f, 1),
       rgba(0.87f, 0.71f, 0.75f, 1)},
      {rectRing(25, 25, 45, 45), 3.0f, "B", rgba(0.78f, 0.86f, 0.96f, 1),
       rgba(0.70f, 0.78f, 0.86f, 1)},
      {rectRing(-45, -45, -25, -25), 3.0f, "C", rgba(0.80f, 0.92f, 0.77f, 1),
       rgba(0.72f, 0.83f, 0.69f, 1)},
      {rectRing(25, -45, 45, -25), 0.1f, "D", rgba(0.96f, 0.91f, 0.69f, 1),
       rgba(0.87f, 0.82f, 0.62f, 1)},
  };
  imtest::FloorBuilder floor;
  IndoorMap::IMFeature* root = floor.build({rectRing(-50, -50, 50, 50)}, shops);

  imtest::SampleBuilding sample;  // for the style table's background colour only
  ASSERT_EQ(sample.load(), "");
  imtest::FrameRenderer renderer;
  ASSERT_EQ(renderer.create(kWidth, kHeight, sample.mStyles), "");
  IndoorMap::RERenderScene scene;
  scene.setWidthHeight(kWidth, kHeight);
  scene.mTranslator.clear();
  scene.mTranslator.translateFeature(root);
  scene.addFeature(root, nullptr, nullptr, nullptr, nullptr);
  scene.mTranslator.setRotation(0.3f);
  scene.mTranslator.setIncline(-0.8f);
  scene.mTranslator.finishAnimation();
  scene.mRenderData.setGLBufferFlag();
  ASSERT_EQ(scene.mRenderData.mHollowRanges.size(), 1u);

  imgl::Image image = renderer.drawFrame(scene, nullptr);
  EXPECT_EQ(imtest::compareWithExpected("hollow-floor", image), "");
}

}  // namespace
