// The search object used from several host threads: an index build on one
// while another searches, and name searches that rank by their own words.
// A query that reads a half-built index or ranks by another thread's words
// shows up as a wrong result in any build; the ThreadSanitizer build also
// reports the unguarded access.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DataManagerTestSupport.h"
#include "IMAutoLock.h"
#include "IMDataManager.h"
#include "IMSearch.h"
#include "IMUtils.h"
#include "SyntheticBuilding.h"

using IMData::IMSearch;

namespace {

// Copies the last results while holding the search lock, as a host thread
// that converts them must.
std::vector<IMSearch::SearchResultItem> copyOf(const IMSearch::ResultList* list) {
  std::vector<IMSearch::SearchResultItem> out;
  for (unsigned i = 0; i < list->size(); ++i) out.push_back((*list)[i]);
  return out;
}

std::string upper(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

TEST(IMSearchThreads, QueriesDuringABuildFindNoIndexOrTheWholeOne) {
  imbgen::SyntheticOptions options;
  options.seed = 3;
  options.floors = 6;
  options.shopsPerFloor = 300;
  indoor_parser::Building* building = imtest::decode(imbgen::generateBuilding(options));
  ASSERT_NE(building, nullptr);
  IMSearch search;
  std::atomic<bool> built(false), reading(false);
  std::set<size_t> seen;
  std::thread reader([&] {
    while (!built.load()) {
      IMAutoLock guard(search.lock());
      seen.insert(search.searchByID("")->size());
      reading = true;
    }
  });
  // The build starts once the reader is querying, so the two overlap.
  while (!reading.load()) std::this_thread::yield();
  EXPECT_EQ(search.setBuilding(building, ""), 0);
  built = true;
  reader.join();
  size_t whole = search.searchByID("")->size();
  ASSERT_GT(whole, 1000u);
  for (size_t n : seen) EXPECT_TRUE(n == 0 || n == whole) << n << " of " << whole << " rows";
  indoor_parser::release_building_data(building);
}

TEST(IMSearchThreads, NameSearchesOnTwoThreadsRankByTheirOwnWords) {
  indoor_parser::Building* building = imtest::decode(imtest::mallBuilding());
  ASSERT_NE(building, nullptr);
  IMSearch search;
  ASSERT_EQ(search.setBuilding(building, ""), 0);
  std::atomic<int> wrong(0), hits(0);
  auto searchFor = [&](const char* words) {
    for (int i = 0; i < 300; ++i) {
      IMAutoLock guard(search.lock());
      for (const IMSearch::SearchResultItem& item : copyOf(search.searchByName(words, 0))) {
        size_t at = upper(item.mName.text()).find(upper(words));
        double expected = at == std::string::npos ? -1.0 : static_cast<double>(at);
        if (item.mScore != expected) ++wrong;
        ++hits;
      }
    }
  };
  std::thread shops([&] { searchFor("shop"); });
  std::thread seven([&] { searchFor("7"); });
  shops.join();
  seven.join();
  EXPECT_GT(hits.load(), 300);
  EXPECT_EQ(wrong.load(), 0);
  indoor_parser::release_building_data(building);
}

namespace {

// Holds an index build after its first stored row until released, and tells
// the test when the build has got there.
struct BuildLatch {
  std::mutex mutex;
  std::condition_variable changed;
  bool paused = false;
  bool released = false;

  static void onRow(void* context, unsigned rowsStored) {
    BuildLatch* latch = static_cast<BuildLatch*>(context);
    if (rowsStored != 1) return;
    std::unique_lock<std::mutex> lock(latch->mutex);
    latch->paused = true;
    latch->changed.notify_all();
    latch->changed.wait(lock, [latch] { return latch->released; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  }
};

}  // namespace

// A floor switch while the index of the current building is being built goes
// through without waiting for the build: the build is held mid-way until the
// switch is done. A build that held the building lock would keep the switch
// waiting; the test then gives up after a minute (no timing is measured) and
// fails instead of hanging.
TEST(IMSearchThreads, FloorSwitchCompletesWhileABuildIsHeldMidWay) {
  IMData::IMDataManager manager;
  ASSERT_TRUE(imtest::adopt(manager, imtest::mallBuilding()));
  ASSERT_EQ(manager.mCurrentFloor.load(), 1);
  BuildLatch latch;
  manager.mSearch->setBuildObserver(BuildLatch::onRow, &latch);
  std::thread builder([&] { manager.setupSearch(""); });
  bool paused = false;
  {
    std::unique_lock<std::mutex> lock(latch.mutex);
    paused = latch.changed.wait_for(lock, std::chrono::minutes(1), [&] { return latch.paused; });
  }
  if (!paused) {
    latch.release();
    builder.join();
    FAIL() << "the build never stored a row";
  }

  std::promise<IMData::IMFeature*> switched;
  std::future<IMData::IMFeature*> result = switched.get_future();
  std::thread floorSwitch([&] { switched.set_value(manager.loadFloor(-1)); });
  bool done = result.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
  latch.release();
  floorSwitch.join();
  builder.join();
  EXPECT_TRUE(done) << "the floor switch waited for the index build";
  EXPECT_NE(result.get(), nullptr);
  EXPECT_EQ(manager.mCurrentFloor.load(), -1);
  // The build went on after the switch and indexed the whole building.
  manager.mSearch->setBuildObserver(nullptr, nullptr);
  EXPECT_EQ(manager.searchByName("parking", 0)->size(), 1u);
  EXPECT_EQ(manager.searchByID("")->size(), 17u);
}
