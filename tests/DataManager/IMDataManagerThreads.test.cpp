// The data manager is used from several threads at once: the host switches
// buildings on a worker thread while its UI thread asks for the current
// identifier, and the GL thread hands retired trees back while new ones are
// retired. These runs are meant for the sanitizer build, where an unguarded
// access shows up as a use after free.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DataManagerTestSupport.h"
#include "IMAutoLock.h"
#include "IMDataManager.h"

using IMData::IMDataManager;
using IndoorMap::IMFeature;

TEST(IMDataManagerThreads, IdentifierReadsDuringBuildingSwitches) {
  IMDataManager dm;
  std::vector<uint8_t> a = imtest::responseOf(imtest::mallBuilding("B001"));
  std::vector<uint8_t> b = imtest::responseOf(imtest::mallBuilding("B002"));
  std::atomic<bool> done(false);
  std::atomic<int> unexpected(0);
  std::thread reader([&] {
    while (!done.load()) {
      std::string id = dm.getCurrentBuildingId().text();
      if (id != "" && id != "B001" && id != "B002") ++unexpected;
    }
  });
  for (int i = 0; i < 40; ++i) {
    std::vector<uint8_t>& r = (i % 2) ? b : a;
    dm.parseResponseData(r.data(), static_cast<int>(r.size()), true);
  }
  done = true;
  reader.join();
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_EQ(std::string(dm.getCurrentBuildingId().text()), "B002");
}

TEST(IMDataManagerThreads, TreesHandedBackWhileNewOnesAreRetired) {
  IMDataManager dm;
  std::mutex handMutex;
  std::deque<IMFeature*> handedOut;  // trees the "renderer" has drawn
  std::atomic<bool> done(false);
  std::thread renderer([&] {
    for (;;) {
      IMFeature* t = nullptr;
      {
        std::lock_guard<std::mutex> lock(handMutex);
        if (!handedOut.empty()) {
          t = handedOut.front();
          handedOut.pop_front();
        }
      }
      if (t != nullptr) {
        dm.releaseFeature(t);  // -1 when an earlier release already took it
      } else if (done.load()) {
        break;
      }
    }
  });
  for (int i = 0; i < 3000; ++i) {
    IMFeature* t = new IMFeature;
    t->setFeaturesCount(1 + i % 3);
    ASSERT_EQ(dm.waitforReleaseFeature(t), 0);
    if (i % 2 == 0) {  // the renderer sees only some of the trees
      std::lock_guard<std::mutex> lock(handMutex);
      handedOut.push_back(t);
    }
  }
  done = true;
  renderer.join();
  // Whatever the renderer did not release is freed by the destructor.
}

// The index is read from the current building while it is built; a building
// switch on another thread must not release that building meanwhile (a use
// after free in the sanitizer builds).
TEST(IMDataManagerThreads, SearchSetupDuringBuildingSwitches) {
  IMDataManager dm;
  std::vector<uint8_t> a = imtest::responseOf(imtest::mallBuilding("B001"));
  std::vector<uint8_t> b = imtest::responseOf(imtest::mallBuilding("B002"));
  std::atomic<bool> done(false);
  std::thread searcher([&] {
    while (!done.load()) {
      dm.setupSearch("");
      IMAutoLock guard(dm.searchLock());
      const tessaryn_indoor::vector<IMData::IMSearchResultItem>* hits = dm.searchByID("'S1'");
      for (unsigned i = 0; i < hits->size(); ++i) EXPECT_STREQ((*hits)[i].mSourceId.text(), "S1");
    }
  });
  for (int i = 0; i < 40; ++i) {
    std::vector<uint8_t>& r = (i % 2) ? b : a;
    dm.parseResponseData(r.data(), static_cast<int>(r.size()), true);
  }
  done = true;
  searcher.join();
  dm.setupSearch("");
  EXPECT_EQ(dm.searchByID("'S1'")->size(), 1u);
}

// Positions converted on a host thread while buildings switch use the whole
// offset of one building, never half of each.
TEST(IMDataManagerThreads, ConversionsDuringBuildingSwitchesUseOneOffset) {
  imbwriter::BuildingRecord east = imtest::mallBuilding("B001");
  imbwriter::BuildingRecord west = imtest::mallBuilding("B002");
  west.originLongitude = 100.0;
  west.originLatitude = 20.0;
  std::vector<uint8_t> a = imtest::responseOf(east);
  std::vector<uint8_t> b = imtest::responseOf(west);
  IMDataManager dm;
  std::vector<IndoorMap::IMVector3X<double>> centres;
  for (std::vector<uint8_t>* r : {&a, &b}) {
    ASSERT_EQ(dm.parseResponseData(r->data(), static_cast<int>(r->size()), true), 0);
    centres.push_back(dm.meterToLongLat(IndoorMap::IMVector3X<double>(0, 0, 0)));
  }
  std::atomic<bool> done(false);
  std::atomic<int> mixed(0);
  std::thread converter([&] {
    while (!done.load()) {
      IndoorMap::IMVector3X<double> p = dm.meterToLongLat(IndoorMap::IMVector3X<double>(0, 0, 0));
      bool known = false;
      for (const IndoorMap::IMVector3X<double>& c : centres) known |= p.x == c.x && p.y == c.y;
      if (!known) ++mixed;
    }
  });
  for (int i = 0; i < 40; ++i) {
    std::vector<uint8_t>& r = (i % 2) ? a : b;
    dm.parseResponseData(r.data(), static_cast<int>(r.size()), true);
  }
  done = true;
  converter.join();
  EXPECT_EQ(mixed.load(), 0);
}

// A host thread lists the features of the current floor while the GL thread
// switches floors and frees the trees it has let go of; under the release
// lock the listed features stay alive until their texts are copied.
TEST(IMDataManagerThreads, FeatureListDuringFloorSwitches) {
  IMDataManager dm;
  ASSERT_TRUE(imtest::adopt(dm, imtest::mallBuilding("B001")));
  std::set<std::string> names = {"", "Parking", "name-P0", "name-P1"};
  for (int i = 0; i < 10; ++i) names.insert("Shop " + std::to_string(i));
  for (int i = 0; i < 4; ++i) names.insert("name-C" + std::to_string(i));
  std::atomic<bool> done(false);
  std::atomic<int> unknown(0), listed(0), passes(0);
  std::thread host([&] {
    while (!done.load()) {
      {
        IMAutoLock guard(&dm.mReleaseLock);
        tessaryn_indoor::vector<IMFeature*> features = dm.getAllFeaturesOnCurrentFloor();
        for (unsigned i = 0; i < features.size(); ++i) {
          if (names.count(features[i]->mName.text()) == 0) ++unknown;
          ++listed;
        }
      }
      ++passes;
    }
  });
  // On a loaded machine the switches could all be over before the host
  // thread lists once; every tenth switch waits for a listing begun after it.
  auto awaitListing = [&passes] {
    int start = passes.load();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (passes.load() < start + 2 && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
  };
  const int floors[] = {1, -1, 3};
  IMFeature* shown = dm.mCurrentRenderFeature;
  for (int i = 0; i < 300; ++i) {
    if (i % 10 == 0) awaitListing();
    IMFeature* next = dm.loadFloor(floors[i % 3]);
    // The renderer swaps to the new tree and hands the old one back.
    if (next != shown) dm.releaseFeature(shown);
    shown = next;
  }
  done = true;
  host.join();
  EXPECT_EQ(unknown.load(), 0);
  EXPECT_GT(listed.load(), 0);
}

// A host thread makes another building current (as jniParseBuildingData with
// makeCurrent does) while the GL thread builds floors of the current one:
// the floor build must never read a building the switch has freed, and
// every tree it installs belongs to the building that is current.
TEST(IMDataManagerThreads, FloorBuildsDuringBuildingSwitchesOnAnotherThread) {
  IMDataManager dm;
  std::vector<uint8_t> a = imtest::responseOf(imtest::mallBuilding("B001"));
  std::vector<uint8_t> b = imtest::responseOf(imtest::mallBuilding("B002"));
  ASSERT_EQ(dm.parseResponseData(a.data(), static_cast<int>(a.size()), true), 0);
  std::atomic<bool> done(false);
  std::thread host([&] {
    for (int i = 0; i < 60; ++i) {
      std::vector<uint8_t>& r = (i % 2) ? a : b;
      dm.parseResponseData(r.data(), static_cast<int>(r.size()), true);
    }
    done = true;
  });
  const int floors[] = {1, -1, 3};
  int builds = 0;
  while (!done.load() || builds < 30) {
    dm.loadFloor(floors[builds % 3]);
    dm.loadDataForRender();
    ++builds;
  }
  host.join();
  EXPECT_TRUE(dm.hasCurrentBuilding());
  tessaryn_indoor::string current = dm.getCurrentBuildingId();
  IMAutoLock guard(&dm.mReleaseLock);
  ASSERT_NE(dm.mCurrentRenderFeature, nullptr);
  // The tree on screen is the current building's (its cmsid is the building identifier).
  EXPECT_STREQ(dm.mCurrentRenderFeature->mProperties["cmsid"].text(), current.text());
}
