// The sample route (data/sample/route.json) drawn through the data manager
// the way the engine draws it: the route is set, a floor is made current,
// and the scene takes the data manager's route list for that floor. Each
// floor shows only its own part of the route.
#include <gtest/gtest.h>

#include <string>

#include "RenderHarness.h"
#include "customVector.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 360;

struct RouteCase {
  const char* name;
  int floor;
  size_t steps;  // route steps listed on the floor
  imtest::View view;
};

class SampleRouteRender : public ::testing::TestWithParam<RouteCase> {};

TEST_P(SampleRouteRender, FloorShowsItsPartOfTheRoute) {
  const RouteCase& c = GetParam();
  imtest::SampleBuilding building;
  ASSERT_EQ(building.load(), "");
  std::string route = imtest::readText(imtest::sourcePath("data/sample/route.json"));
  ASSERT_FALSE(route.empty());
  building.mData.setRouteData(route.c_str());
  IndoorMap::IMFeature* tree = building.floor(c.floor);
  ASSERT_NE(tree, nullptr);
  IndoorMap::customVector* routes = building.mData.getCurrentRouteFeature();
  ASSERT_EQ(routes->mFeatures.size(), c.steps);

  imtest::FrameRenderer renderer;
  ASSERT_EQ(renderer.create(kWidth, kHeight, building.mStyles), "");
  auto scene = renderer.buildScene(building, tree, c.view, routes);
  imgl::Image image = renderer.drawFrame(*scene, nullptr);
  ASSERT_EQ(scene->mRenderData.mRouteData.size(), c.steps);
  EXPECT_EQ(imtest::compareWithExpected(c.name, image), "");
}

// Floor 1: from the south entrance north into the corridor and west to the
// escalator (the escalator step is a single point and draws nothing).
// Floor 2: from the escalator east along the corridor to Red Kite Audio.
INSTANTIATE_TEST_SUITE_P(
    Floors, SampleRouteRender,
    ::testing::Values(RouteCase{"sample-route-floor-1", 1, 2, imtest::View{0.0f, 0.0f}},
                      RouteCase{"sample-route-floor-2", 2, 1, imtest::View{0.0f, 0.0f}},
                      RouteCase{"sample-route-floor-2-tilted", 2, 1, imtest::View{-0.4f, -0.75f}}),
    [](const ::testing::TestParamInfo<RouteCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

}  // namespace
