// The data manager's route on the sample building: the steps listed for the
// current floor across floor switches, replacing and clearing the route,
// routes of other buildings, bad texts, and the point text for the
// augmented-reality view.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "DataManagerTestSupport.h"
#include "IMAutoLock.h"
#include "IMDataManager.h"
#include "IMRoutePlanning.h"
#include "TestPaths.h"

using IMData::IMDataManager;
using IndoorMap::customVector;
using IndoorMap::IMFeature;
using IndoorMap::IMVector3X;

namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The floor parts of data/sample/route.json: steps 0 and 1 on floor 1,
// step 2 on floor 2.
const double kFloor1Start[2] = {113.936681, 22.531009};
const double kFloor2Start[2] = {113.936447, 22.531261};

class SampleRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string blob = readText(imtest::buildDataPath("sample.imb"));
    mRoute = readText(imtest::sourcePath("data/sample/route.json"));
    ASSERT_FALSE(blob.empty()) << "the build writes build/data/sample.imb";
    ASSERT_FALSE(mRoute.empty());
    mBlob.assign(blob.begin(), blob.end());
    ASSERT_EQ(adoptSample(mDm), 0);
    ASSERT_EQ(mDm.mCurrentFloor, 1);
  }

  int adoptSample(IMDataManager& dm) {
    std::vector<unsigned char> copy = mBlob;
    return dm.parseResponseData(copy.data(), static_cast<int>(copy.size()), true);
  }

  // The steps listed for the current floor, as positions in the route's path.
  std::vector<int> listedSteps() {
    customVector* list = mDm.getCurrentRouteFeature();
    std::vector<int> steps;
    IMFeature* path = &mDm.mRouteFeature->mFeatures[IndoorMap::IMRoutePlanning::kPathChild];
    for (uint32_t i = 0; i < list->mFeatures.size(); ++i) {
      steps.push_back(static_cast<int>(list->mFeatures[i] - path->mFeatures));
    }
    return steps;
  }

  void expectAt(const IMVector3X<double>& p, const double lonLat[2]) {
    IMVector3X<double> m = mDm.longLatToMeters(lonLat[0], lonLat[1], 0);
    EXPECT_NEAR(p.x, m.x, 1e-6);
    EXPECT_NEAR(p.y, m.y, 1e-6);
  }

  IMDataManager mDm;
  std::vector<unsigned char> mBlob;
  std::string mRoute;
};

}  // namespace

TEST_F(SampleRoute, EachFloorListsItsOwnSteps) {
  mDm.setRouteData(mRoute.c_str());
  EXPECT_EQ(std::string(mDm.getRouteJson().text()), mRoute);
  ASSERT_NE(mDm.mRouteFeature, nullptr);
  EXPECT_EQ(listedSteps(), (std::vector<int>{0, 1}));
  EXPECT_EQ(mDm.mCurrentRouteFeatures.changed, 1);
  expectAt(mDm.mCurrentRouteFeatures.mFeatures[0]->mGeometry.mPoints[0], kFloor1Start);

  mDm.mCurrentRouteFeatures.changed = 0;
  ASSERT_NE(mDm.loadFloor(2), nullptr);
  EXPECT_EQ(listedSteps(), (std::vector<int>{2}));
  EXPECT_EQ(mDm.mCurrentRouteFeatures.changed, 1);
  expectAt(mDm.mCurrentRouteFeatures.mFeatures[0]->mGeometry.mPoints[0], kFloor2Start);

  // Floors the route does not touch list nothing, and say so.
  for (int floor : {-1, 3}) {
    mDm.mCurrentRouteFeatures.changed = 0;
    ASSERT_NE(mDm.loadFloor(floor), nullptr);
    EXPECT_TRUE(listedSteps().empty()) << floor;
    EXPECT_EQ(mDm.mCurrentRouteFeatures.changed, 1) << floor;
  }
  ASSERT_NE(mDm.loadFloor(1), nullptr);
  EXPECT_EQ(listedSteps(), (std::vector<int>{0, 1}));
}

TEST_F(SampleRoute, EmptyOrNullTextClearsTheRoute) {
  for (const char* empty : {"", static_cast<const char*>(nullptr)}) {
    mDm.setRouteData(mRoute.c_str());
    ASSERT_FALSE(mDm.mCurrentRouteFeatures.mFeatures.empty());
    mDm.mCurrentRouteFeatures.changed = 0;
    mDm.setRouteData(empty);
    EXPECT_EQ(mDm.mRouteFeature, nullptr);
    EXPECT_TRUE(mDm.getRouteJson().empty());
    EXPECT_TRUE(mDm.mCurrentRouteFeatures.mFeatures.empty());
    EXPECT_EQ(mDm.mCurrentRouteFeatures.changed, 1);
  }
}

TEST_F(SampleRoute, RouteOfAnotherBuildingIsKeptButNotListed) {
  mDm.setRouteData(mRoute.c_str());
  std::string other = mRoute;
  other.replace(other.find("\"CBM0001\""), 9, "\"ELSEWHERE\"");
  mDm.mCurrentRouteFeatures.changed = 0;
  mDm.setRouteData(other.c_str());
  EXPECT_EQ(std::string(mDm.getRouteJson().text()), other);
  ASSERT_NE(mDm.mRouteFeature, nullptr);
  // The previous route's steps are gone from the list, and the renderer hears of it.
  EXPECT_TRUE(mDm.mCurrentRouteFeatures.mFeatures.empty());
  EXPECT_EQ(mDm.mCurrentRouteFeatures.changed, 1);
  for (int floor : {-1, 1, 2, 3}) {
    ASSERT_NE(mDm.loadFloor(floor), nullptr);
    EXPECT_TRUE(mDm.getCurrentRouteFeature()->mFeatures.empty()) << floor;
  }
}

TEST_F(SampleRoute, TextThatIsNoRouteDropsThePreviousRoute) {
  const char* bad[] = {"{\"route\":[", "{\"route\":[{\"status\":\"1\",\"path\":{}}]}", "null"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    mDm.setRouteData(mRoute.c_str());
    ASSERT_FALSE(mDm.mCurrentRouteFeatures.mFeatures.empty());
    mDm.mCurrentRouteFeatures.changed = 0;
    mDm.setRouteData(text);
    EXPECT_EQ(mDm.mRouteFeature, nullptr);
    EXPECT_EQ(std::string(mDm.getRouteJson().text()), text);  // what the host set
    EXPECT_TRUE(mDm.mCurrentRouteFeatures.mFeatures.empty());
    EXPECT_EQ(mDm.mCurrentRouteFeatures.changed, 1);
    ASSERT_NE(mDm.loadFloor(2), nullptr);
    EXPECT_TRUE(mDm.getCurrentRouteFeature()->mFeatures.empty());
    ASSERT_NE(mDm.loadFloor(1), nullptr);
  }
}

TEST_F(SampleRoute, LoadingABuildingClearsItsRoute) {
  mDm.setRouteData(mRoute.c_str());
  EXPECT_EQ(mDm.loadDataForRender("CBM0001", 2), 0);
  EXPECT_EQ(mDm.mRouteFeature, nullptr);
  EXPECT_TRUE(mDm.getRouteJson().empty());
  EXPECT_TRUE(mDm.getCurrentRouteFeature()->mFeatures.empty());
}

// A route set before its building arrived was converted with no building's
// offset; once the building is current its points must lie where a route set
// afterwards would put them.
TEST_F(SampleRoute, RouteSetBeforeItsBuildingMovesOntoIt) {
  IMDataManager early;
  early.setRouteData(mRoute.c_str());
  EXPECT_TRUE(early.getCurrentRouteFeature()->mFeatures.empty());
  ASSERT_EQ(adoptSample(early), 0);
  ASSERT_EQ(early.mCurrentFloor, 1);
  customVector* list = early.getCurrentRouteFeature();
  ASSERT_EQ(list->mFeatures.size(), 2u);
  EXPECT_EQ(list->changed, 1);

  mDm.setRouteData(mRoute.c_str());
  const IMFeature* expected = mDm.mCurrentRouteFeatures.mFeatures[0];
  const IMFeature* moved = list->mFeatures[0];
  ASSERT_EQ(moved->mGeometry.mPointsCount, expected->mGeometry.mPointsCount);
  for (int i = 0; i < moved->mGeometry.mPointsCount; ++i) {
    EXPECT_NEAR(moved->mGeometry.mPoints[i].x, expected->mGeometry.mPoints[i].x, 1e-6);
    EXPECT_NEAR(moved->mGeometry.mPoints[i].y, expected->mGeometry.mPoints[i].y, 1e-6);
  }
  // Listing again does not move the points a second time.
  double x = moved->mGeometry.mPoints[0].x;
  early.getCurrentRouteFeature();
  EXPECT_EQ(list->mFeatures[0]->mGeometry.mPoints[0].x, x);
}

TEST_F(SampleRoute, ArTextListsTheFloorsPointsThenTheEnd) {
  struct Case {
    int floor;
    const char* text;
  } cases[] = {
      {1,
       "113.936681;22.531009;113.936681;22.531261;113.936447;22.531261;"
       "113.936447;22.531261;113.937210;22.531290"},
      {2,
       "113.936447;22.531261;113.937210;22.531261;113.937210;22.531290;"
       "113.937210;22.531290"},
      {3, "113.937210;22.531290"},  // no step: just the end point
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(mDm.getRoutedataOnFloorForAR(mRoute.c_str(), c.floor).text()), c.text)
        << c.floor;
  }
}

TEST_F(SampleRoute, ArTextOfNoRouteIsEmptyAndLeavesTheRouteAlone) {
  mDm.setRouteData(mRoute.c_str());
  IMFeature* route = mDm.mRouteFeature;
  for (const char* text : {"", "{", "{\"route\":[{\"status\":\"2\",\"path\":{}}]}"}) {
    EXPECT_TRUE(mDm.getRoutedataOnFloorForAR(text, 1).empty()) << text;
  }
  EXPECT_TRUE(mDm.getRoutedataOnFloorForAR(tessaryn_indoor::string(), 1).empty());
  EXPECT_EQ(mDm.mRouteFeature, route);
  EXPECT_EQ(std::string(mDm.getRouteJson().text()), mRoute);
  EXPECT_EQ(mDm.mCurrentRouteFeatures.mFeatures.size(), 2u);
}

// The renderer reads the listed steps' points under the list's lock while a
// host thread replaces the route; under the sanitizers a tree deleted while
// still listed shows up here.
TEST_F(SampleRoute, RouteReplacedWhileTheRendererReadsIt) {
  std::string other = mRoute;
  other.replace(other.find("\"floor\": \"1\""), 12, "\"floor\": \"2\"");
  std::atomic<bool> done(false);
  std::thread renderer([&] {
    std::vector<const IMFeature*> drawn;
    volatile double sum = 0;
    while (!done.load()) {
      customVector* list = mDm.getCurrentRouteFeature();
      IndoorMap::IMAutoLock guard(&list->mLock);
      if (list->changed) {
        list->changed = 0;
        drawn.assign(list->mFeatures.begin(), list->mFeatures.end());
      }
      for (const IMFeature* f : drawn) {
        for (int i = 0; i < f->mGeometry.mPointsCount; ++i) sum += f->mGeometry.mPoints[i].x;
      }
    }
  });
  for (int i = 0; i < 300; ++i) {
    mDm.setRouteData(i % 3 == 2 ? "" : (i % 3 ? other : mRoute).c_str());
  }
  done = true;
  renderer.join();
}

// A route of 200,000 points (a walk that winds across the floor) is kept and
// listed whole, not dropped as beyond the bounds.
TEST_F(SampleRoute, LongRouteIsListedWhole) {
  const int kPoints = 200000;
  std::string json = R"({"status":"0","route":[{"buildingId":"CBM0001","path":{"naviInfoList":[)"
                     R"({"buildingId":"CBM0001","floor":"1","geometry":[)";
  char point[96];
  for (int i = 0; i < kPoints; ++i) {
    snprintf(point, sizeof point, "%s{\"x\":%.7f,\"y\":%.7f}", i ? "," : "", 113.9360 + 1e-8 * i,
             22.5310 + (i % 2 ? 1e-5 : 0));
    json += point;
  }
  json += "]}]}}]}";
  mDm.setRouteData(json.c_str());
  ASSERT_NE(mDm.mRouteFeature, nullptr) << "the route was refused";
  customVector* list = mDm.getCurrentRouteFeature();
  IMAutoLock guard(&list->mLock);
  ASSERT_EQ(list->mFeatures.size(), 1u);
  EXPECT_EQ(list->mFeatures[0]->mGeometry.mPointsCount, kPoints);
}
