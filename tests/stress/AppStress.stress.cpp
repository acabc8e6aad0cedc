// A bounded run in the shape of a phone app: the GL thread draws frames,
// switches floors and loads buildings (the sample building and two generated
// ones) while host threads pan and zoom, search, tap and select, edit custom
// shapes and markers, set and clear routes, and make downloaded buildings
// current. Every thread performs a fixed number of operations from a fixed
// seed; the GL thread keeps drawing until the host threads are done. Meant
// above all for the ThreadSanitizer build (build-tsan in scripts/test), where
// any unguarded access between these threads is reported; in the other
// builds it checks that nothing crashes and that every result stays
// well-formed.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AppSession.h"
#include "BuildingPacker.h"
#include "HeadlessGL.h"
#include "IMAutoLock.h"
#include "SyntheticBuilding.h"
#include "TempDirectory.h"
#include "imbwriter.h"

#include <android/log.h>

using IMData::IMSearchResultItem;
using imstress::AppSession;
using imstress::BuildingData;

namespace {

// Operation counts of each thread (fixed, so a run does the same work on a
// slow machine as on a fast one).
constexpr int kFrames = 300;            // GL thread: frames at least (more while hosts run)
constexpr int kFloorSwitchEvery = 9;    // frames between floor switches
constexpr int kBuildingLoadEvery = 40;  // frames between building loads
constexpr int kGestureOps = 3000;       // camera thread
constexpr int kSearchOps = 400;         // search thread
constexpr int kSelectOps = 800;         // tap and selection thread
constexpr int kCustomRounds = 300;      // custom shape thread, 8 calls a round
constexpr int kRouteOps = 400;          // route, logging switch and download thread
constexpr int kSwitchOps = 60;          // host thread making downloaded buildings current
constexpr int kSurfaceWidth = 240;
constexpr int kSurfaceHeight = 320;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string sourcePath(const std::string& relative) {
  return std::string(IM_SOURCE_DIR) + "/" + relative;
}

// Problems seen on any thread, reported by the test thread at the end.
class Findings {
 public:
  void add(const std::string& what) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mItems.size() < 20) mItems.push_back(what);
    ++mCount;
  }
  int count() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCount;
  }
  std::string text() {
    std::lock_guard<std::mutex> lock(mMutex);
    std::string out;
    for (const std::string& s : mItems) out += "  " + s + "\n";
    return out;
  }

 private:
  std::mutex mMutex;
  std::vector<std::string> mItems;
  int mCount = 0;
};

BuildingData sampleBuilding() {
  BuildingData b;
  b.id = "CBM0001";
  b.sourceId = "B100200300";
  imbjson::Diagnostics diagnostics;
  imbwriter::Bytes out;
  if (imbjson::packBuildingJson(readFile(sourcePath("data/sample/building.json")),
                                imbjson::BlobForm::kResponse, imbwriter::defaultScrambleKey(), out,
                                diagnostics)) {
    b.response.assign(out.begin(), out.end());
  }
  b.floors = {-1, 1, 2, 3};
  b.lon = 113.9368;
  b.lat = 22.5313;
  b.shopIds = {"CBM-S0001", "CBM-S0075", "CBM-P0025"};
  b.categories = {"'110'", "'101'", "'201'"};
  b.routeJson = readFile(sourcePath("data/sample/route.json"));
  return b;
}

BuildingData generatedBuilding(uint32_t seed, int floors, int shops) {
  imbgen::SyntheticOptions options;
  options.seed = seed;
  options.floors = floors;
  options.shopsPerFloor = shops;
  imbwriter::BuildingRecord record = imbgen::generateBuilding(options);
  BuildingData b;
  b.id = record.buildingId;
  b.sourceId = record.sourceId;
  std::string error;
  imbwriter::Bytes out;
  if (imbwriter::encodeResponse(record, imbwriter::defaultScrambleKey(), &out, &error)) {
    b.response.assign(out.begin(), out.end());
  }
  for (const imbwriter::FloorRecord& f : record.floors) b.floors.push_back(f.number);
  b.lon = record.originLongitude;
  b.lat = record.originLatitude;
  for (size_t i = 0; i < record.floors[0].shops.size() && i < 3; ++i)
    b.shopIds.push_back(record.floors[0].shops[i].sourceId);
  std::set<std::string> categories;
  for (const imbwriter::ShopRecord& s : record.floors[0].shops) categories.insert(s.category);
  for (const std::string& c : categories) {
    b.categories.push_back("'" + c + "'");
    if (b.categories.size() == 3) break;
  }
  return b;
}

// Waits until the GL thread has the first building on screen.
void waitFor(const std::atomic<bool>& flag) {
  while (!flag.load()) std::this_thread::yield();
}

class AppStress : public ::testing::Test {
 protected:
  void SetUp() override {
    mBuildings.push_back(sampleBuilding());
    mBuildings.push_back(generatedBuilding(7, 3, 40));
    mBuildings.push_back(generatedBuilding(11, 2, 25));
    for (const BuildingData& b : mBuildings) ASSERT_FALSE(b.response.empty()) << b.id;
    ASSERT_TRUE(mCacheDir.valid());
    mSession.data()->setAppDataPath(mCacheDir.path().c_str());
    // Every building is downloaded once before the app starts, so the GL
    // thread can load any of them from the cache.
    for (const BuildingData& b : mBuildings) mSession.parseBuildingData(b.response, false);
  }

  const BuildingData* buildingById(const std::string& id) const {
    for (const BuildingData& b : mBuildings)
      if (b.id == id) return &b;
    return nullptr;
  }

  bool knownFloor(int floor) const {
    for (const BuildingData& b : mBuildings)
      if (std::find(b.floors.begin(), b.floors.end(), floor) != b.floors.end()) return true;
    return false;
  }

  // Every hit names a place and lies on a floor one of the buildings has.
  void checkResults(const char* what, const std::vector<IMSearchResultItem>& items) {
    for (const IMSearchResultItem& item : items) {
      if (item.mSourceId.empty() || !knownFloor(item.mFloor)) {
        mFindings.add(std::string(what) + ": malformed hit '" + item.mSourceId.text() +
                      "' on floor " + std::to_string(item.mFloor));
        return;
      }
    }
  }

  void checkDistanceResults(const std::vector<IMSearchResultItem>& items, double distance,
                            int count) {
    checkResults("distance", items);
    if (static_cast<int>(items.size()) > count) mFindings.add("distance: more hits than asked");
    for (size_t i = 0; i < items.size(); ++i) {
      if (!(items[i].mScore < distance)) mFindings.add("distance: hit beyond the limit");
      if (i > 0 && items[i].mScore < items[i - 1].mScore) mFindings.add("distance: not sorted");
    }
  }

  void glThread();
  void gestureThread();
  void searchThread();
  void selectThread();
  void customThread();
  void routeThread();
  void switchThread();
  void checkEndState();

  imstress::TempDirectory mCacheDir;
  AppSession mSession;
  std::vector<BuildingData> mBuildings;
  Findings mFindings;
  std::atomic<bool> mReady{false};
  std::atomic<int> mHostsRunning{0};
  // Counts reported at the end.
  std::atomic<int> mFramesDrawn{0}, mFloorSwitches{0}, mBuildingLoads{0}, mTapHits{0},
      mSearchHits{0}, mShapesCreated{0};
  // Counts up when a host thread's building switch begins and when it ends.
  std::atomic<int> mHostSwitches{0};
};

void AppStress::glThread() {
  imgl::HeadlessGL gl;
  if (!gl.create(kSurfaceWidth, kSurfaceHeight)) {
    mFindings.add("no GL context: " + gl.error());
    mReady = true;
    return;
  }
  mSession.loadStyle(readFile(sourcePath("data/sample/typemap.txt")),
                     readFile(sourcePath("data/sample/style.json")));
  mSession.surfaceChanged(kSurfaceWidth, kSurfaceHeight);
  // The first building arrives from the service and is made current.
  mSession.parseBuildingData(mBuildings[0].response, true);
  if (mSession.loadBuildingData(mBuildings[0].id, 0) != 0) mFindings.add("first load failed");
  mSession.setTextureParas(24, 1024, 1024);
  mReady = true;

  std::mt19937 random(1);
  std::vector<int> requests;
  size_t building = 0;
  for (int frame = 0; frame < kFrames || mHostsRunning.load() > 0; ++frame) {
    mSession.operateBeforeDraw();
    mSession.drawFrame(requests);
    mSession.drawExtension();
    ++mFramesDrawn;
    if (frame % kBuildingLoadEvery == kBuildingLoadEvery - 1) {
      building = (building + 1) % mBuildings.size();
      const BuildingData& next = mBuildings[building];
      // Every other load comes fresh from the service, the others from the cache.
      if (frame % (2 * kBuildingLoadEvery) == kBuildingLoadEvery - 1)
        mSession.parseBuildingData(next.response, true);
      if (mSession.loadBuildingData(next.id, 0) != 0) mFindings.add("load of " + next.id);
      mSession.setTextureParas(24, 1024, 1024);
      ++mBuildingLoads;
    } else if (frame % kFloorSwitchEvery == kFloorSwitchEvery - 1) {
      const BuildingData& current = mBuildings[building];
      int floor = current.floors[random() % current.floors.size()];
      // A host thread that makes another building current during the switch
      // takes the floor away before the scene is built: -1 then.
      int switchesBefore = mHostSwitches.load();
      if (mSession.switchFloor(floor) != 0 && mHostSwitches.load() == switchesBefore)
        mFindings.add("switch to floor " + std::to_string(floor));
      mSession.setTextureParas(24, 1024, 1024);
      ++mFloorSwitches;
    }
  }
  // The hosts are done. A host may have made another building current: the
  // app shows it, and a few more frames apply what the hosts queued last.
  if (mSession.loadBuildingData(mSession.getCurrentBuildingId(), 0) != 0)
    mFindings.add("load of the current building " + mSession.getCurrentBuildingId());
  for (int i = 0; i < 3; ++i) {
    mSession.operateBeforeDraw();
    mSession.drawFrame(requests);
    mSession.drawExtension();
  }
  GLenum error = glGetError();
  if (error != GL_NO_ERROR) mFindings.add("GL error " + std::to_string(error));
  checkEndState();
  // The engine's GL objects go while the context is still current.
  mSession.deleteEngine();
  gl.destroy();
}

// Gestures, camera queries, conversions and icon sets, as a UI thread sends
// them.
void AppStress::gestureThread() {
  waitFor(mReady);
  std::mt19937 random(2);
  std::uniform_real_distribution<float> x(0, kSurfaceWidth), y(0, kSurfaceHeight);
  for (int i = 0; i < kGestureOps; ++i) {
    switch (random() % 11) {
      case 0:
        mSession.mapTranslate(x(random) - kSurfaceWidth / 2, y(random) - kSurfaceHeight / 2);
        break;
      case 1:
        mSession.mapRotate(x(random), y(random), 0.05f);
        break;
      case 2:
        mSession.mapScale(x(random), y(random), (random() % 2) ? 1.1f : 0.9f);
        break;
      case 3:
        mSession.mapIncline(x(random), y(random), -0.02f);
        break;
      case 4:
        mSession.setMapScale(mSession.getMapScale() * 1.05f);
        break;
      case 5:
        mSession.resetMap();
        break;
      case 6:
        mSession.convertScreenToWorld(x(random), y(random));
        break;
      case 7:
        if (!(mSession.getScaleUnit() >= 0)) mFindings.add("negative scale unit");
        break;
      case 8: {
        const BuildingData* b = buildingById(mSession.getCurrentBuildingId());
        if (b != nullptr) mSession.setLocatingPosition(b->lon, b->lat, b->floors[0], 90);
        break;
      }
      case 9:
        // A new icon set while frames draw from the old one.
        mSession.setIconsImage(1 + static_cast<int>(random() % 4), 8 + 8 * (i % 3),
                               "shop;toilet;lift;exit");
        break;
      default:
        mSession.mapTranslate(1, -1);
        break;
    }
  }
  --mHostsRunning;
}

// Index setup and every kind of query, as a search screen sends them.
void AppStress::searchThread() {
  waitFor(mReady);
  std::mt19937 random(3);
  const char* words[] = {"Fresh", "Shop", "Mall", "鲜", "a'b", ""};
  for (int i = 0; i < kSearchOps; ++i) {
    const BuildingData* b = buildingById(mSession.getCurrentBuildingId());
    if (b == nullptr) b = &mBuildings[0];
    int floor = (random() % 3 == 0) ? 0 : b->floors[random() % b->floors.size()];
    std::vector<IMSearchResultItem> hits;
    switch (random() % 8) {
      case 0:
        mSession.setupBuildingSearch();
        break;
      case 1:
        hits = mSession.searchByName(words[random() % 6], floor);
        checkResults("name", hits);
        break;
      case 2:
        hits = mSession.searchByType("'GROCERY'", floor);
        checkResults("type", hits);
        break;
      case 3: {
        const std::string& id = b->shopIds[random() % b->shopIds.size()];
        hits = mSession.searchByID("'" + id + "'");
        checkResults("id", hits);
        for (const IMSearchResultItem& item : hits)
          if (id != item.mSourceId.text()) mFindings.add("id search found " + id + " as another");
        break;
      }
      case 4:
        hits = mSession.searchByCategories(b->categories, floor);
        checkResults("categories", hits);
        break;
      case 5:
        hits = mSession.searchByDistance(b->lon, b->lat, b->floors[0], 500, 5);
        checkDistanceResults(hits, 500, 5);
        break;
      case 6:
        hits = mSession.searchByDistanceAndCat(b->lon, b->lat, b->floors[0], 300, b->categories, 3);
        checkDistanceResults(hits, 300, 3);
        break;
      default:
        for (const std::string& type : mSession.getAllSearchType())
          if (type.empty()) mFindings.add("empty search type");
        break;
    }
    mSearchHits += static_cast<int>(hits.size());
  }
  --mHostsRunning;
}

// Taps, selections, colour overrides and centring.
void AppStress::selectThread() {
  waitFor(mReady);
  std::mt19937 random(4);
  std::uniform_real_distribution<float> x(0, kSurfaceWidth), y(0, kSurfaceHeight);
  for (int i = 0; i < kSelectOps; ++i) {
    const BuildingData* b = buildingById(mSession.getCurrentBuildingId());
    if (b == nullptr) b = &mBuildings[0];
    const std::string& id = b->shopIds[random() % b->shopIds.size()];
    switch (random() % 7) {
      case 0:
      case 1:
        if (!mSession.selectXY(x(random), y(random)).empty()) ++mTapHits;
        break;
      case 2:
        mSession.selectFeature(id);
        break;
      case 3:
        mSession.selectSearch(b->shopIds);
        break;
      case 4:
        mSession.setFeatureColor({id}, "0xFF3366CC");
        break;
      case 5:
        mSession.clearFeatureColor(id);
        break;
      default:
        if (random() % 2) {
          mSession.setFeatureCenter(id);
        } else {
          mSession.allFeatureNamesOnFloor();
        }
        break;
    }
  }
  --mHostsRunning;
}

// Custom polygons, polylines and markers: created, restyled, moved and
// deleted again a few rounds later.
void AppStress::customThread() {
  waitFor(mReady);
  std::mt19937 random(5);
  for (int round = 0; round < kCustomRounds; ++round) {
    const BuildingData* b = buildingById(mSession.getCurrentBuildingId());
    if (b == nullptr) b = &mBuildings[0];
    int floor = b->floors[random() % b->floors.size()];
    double d = 0.0001 * (random() % 5);
    std::vector<double> lons = {b->lon + d, b->lon + d + 0.0002, b->lon + d + 0.0002, b->lon + d};
    std::vector<double> lats = {b->lat, b->lat, b->lat + 0.0002, b->lat + 0.0002};
    std::string n = std::to_string(round);
    int results[6] = {
        mSession.createCustomPolygon(lons, lats, floor, "poly-" + n),
        mSession.createCustomPolyline(lons, lats, floor, "line-" + n),
        mSession.createCustomPointImage(round % 2 ? "pin" : "flag", b->lon + d, b->lat + d, floor,
                                        "pin-" + n),
        mSession.modifyCustomShape("poly-" + n, round % 3, round % 3 == 2 ? "3.5" : "0xFF00FF00"),
        mSession.modifyMarkerPosition("pin-" + n, b->lon, b->lat,
                                      b->floors[random() % b->floors.size()]),
        round >= 2 ? mSession.deleteCustomShape("poly-" + std::to_string(round - 2)) : 0,
    };
    // A building load between two calls drops every shape: -1 then, never
    // anything else.
    for (int rc : results)
      if (rc != 0 && rc != -1) mFindings.add("custom shape call returned " + std::to_string(rc));
    if (results[0] == 0) ++mShapesCreated;
    if (round >= 2) {
      mSession.deleteCustomShape("line-" + std::to_string(round - 2));
      mSession.deleteCustomShape("pin-" + std::to_string(round - 2));
    }
  }
  --mHostsRunning;
}

// Routes set and cleared, the AR point list, route marks, and a download
// thread's caching of a building it fetched again.
void AppStress::routeThread() {
  waitFor(mReady);
  std::mt19937 random(6);
  const std::string& route = mBuildings[0].routeJson;
  for (int i = 0; i < kRouteOps; ++i) {
    switch (random() % 6) {
      case 0:
        mSession.setRouteData(route);
        break;
      case 1:
        mSession.clearRouteData();
        break;
      case 2: {
        std::string text = mSession.getRouteData();
        if (!text.empty() && text != route) mFindings.add("route text changed");
        break;
      }
      case 3: {
        std::string ar = mSession.getRouteDataForAR(route, 1 + random() % 2);
        if (!ar.empty() && ar.back() == ';') mFindings.add("AR list ends in ';'");
        break;
      }
      case 4:
        mSession.setRouteStart("CBM-P0025");
        mSession.setRouteStop("CBM-S0075");
        // The host switches logging on and off while the other threads log.
        mSession.setLogOpen(i % 3 == 0);
        break;
      default: {
        const BuildingData& b = mBuildings[random() % mBuildings.size()];
        mSession.parseBuildingData(b.response, false);
        // A running index build is stopped now and then.
        if (i % 4 == 0) mSession.setupSearchStop(true);
        break;
      }
    }
  }
  mSession.setLogOpen(false);
  --mHostsRunning;
}

// A host thread that makes each building it downloads current at once
// (jniParseBuildingData with makeCurrent), back to back: the switch frees
// the building that was current while the GL thread may be building one of
// its floors.
void AppStress::switchThread() {
  waitFor(mReady);
  std::mt19937 random(7);
  for (int i = 0; i < kSwitchOps; ++i) {
    const BuildingData& b = mBuildings[random() % mBuildings.size()];
    ++mHostSwitches;
    mSession.parseBuildingData(b.response, true);
    ++mHostSwitches;
    if (mSession.getCurrentBuildingId().empty()) mFindings.add("no building after a switch");
  }
  --mHostsRunning;
}

// After all hosts have stopped (GL thread, before the engine goes).
void AppStress::checkEndState() {
  IMData::IMDataManager* dm = mSession.data();
  IndoorMap::IMRenderEngine* engine = mSession.engine();
  const BuildingData* b = buildingById(mSession.getCurrentBuildingId());
  if (b == nullptr) {
    mFindings.add("unknown current building " + mSession.getCurrentBuildingId());
    return;
  }
  int floor = engine->getFloorNo();
  if (std::find(b->floors.begin(), b->floors.end(), floor) == b->floors.end())
    mFindings.add("current floor " + std::to_string(floor) + " not in " + b->id);
  if (engine->mRenderScene == nullptr) mFindings.add("no scene on screen");
  if (!mSession.buildingLoaded()) mFindings.add("building not marked loaded");

  // Route steps listed are those of the current floor. (The route list is
  // refreshed first: it reads the building identifier, which is taken
  // before any list lock.)
  IndoorMap::customVector* routes = dm->getCurrentRouteFeature();
  {
    IMAutoLock routeGuard(&routes->mLock);
    for (unsigned i = 0; i < routes->mFeatures.size(); ++i)
      if (routes->mFeatures[i]->mFloor != floor) mFindings.add("route step of another floor");
  }

  // The custom list holds exactly the custom shapes of the current floor.
  IndoorMap::customVector* custom = dm->getCurrentCustomFeature();
  IMAutoLock guard(&custom->mLock);
  std::set<std::string> ids;
  size_t onFloor = 0;
  for (unsigned i = 0; i < dm->mCustomFeatures.size(); ++i) {
    IndoorMap::IMFeature* f = dm->mCustomFeatures[i];
    if (!ids.insert(f->mId.text()).second)
      mFindings.add(std::string("custom id twice: ") + f->mId.text());
    if (f->mFloor == floor) ++onFloor;
  }
  for (unsigned i = 0; i < custom->mFeatures.size(); ++i) {
    IndoorMap::IMFeature* f = custom->mFeatures[i];
    if (f->mFloor != floor || ids.count(f->mId.text()) == 0)
      mFindings.add(std::string("stray custom shape ") + f->mId.text());
  }
  if (custom->mFeatures.size() != onFloor) mFindings.add("custom list misses shapes");
}

// Counts the lines logged while a host thread has logging switched on; set
// before the threads start, so the sink itself is not shared state.
std::atomic<long> sLinesLogged(0);
void countLine(int, const char*, const char*, void*) { ++sLinesLogged; }

TEST_F(AppStress, HostThreadsAgainstTheGLThread) {
  im_log_set_sink(countLine, nullptr);
  mHostsRunning = 6;
  std::thread gl([this] { glThread(); });
  std::thread hosts[] = {
      std::thread([this] { gestureThread(); }), std::thread([this] { searchThread(); }),
      std::thread([this] { selectThread(); }),  std::thread([this] { customThread(); }),
      std::thread([this] { routeThread(); }),   std::thread([this] { switchThread(); }),
  };
  for (std::thread& t : hosts) t.join();
  gl.join();
  im_log_set_sink(nullptr, nullptr);

  EXPECT_EQ(mFindings.count(), 0) << mFindings.text();
  EXPECT_GE(mFramesDrawn.load(), kFrames);
  EXPECT_GT(mFloorSwitches.load(), 0);
  EXPECT_GT(mBuildingLoads.load(), 0);
  EXPECT_GT(mHostSwitches.load(), 0);
  printf(
      "frames %d, floor switches %d, building loads %d; gestures %d, searches %d (%d hits), "
      "taps and selections %d (%d taps hit), custom rounds %d (%d polygons created), route "
      "calls %d, buildings made current by a host %d, %ld lines logged\n",
      mFramesDrawn.load(), mFloorSwitches.load(), mBuildingLoads.load(), kGestureOps, kSearchOps,
      mSearchHits.load(), kSelectOps, mTapHits.load(), kCustomRounds, mShapesCreated.load(),
      kRouteOps, mHostSwitches.load() / 2, sLinesLogged.load());
}

}  // namespace
