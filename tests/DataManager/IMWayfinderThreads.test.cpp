// Queries share one built graph: several threads planning at once get the
// answers one thread gets, and none waits for another thread's rebuild of
// the graph (the ThreadSanitizer build runs these too).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BuildingFixture.h"
#include "DataManagerTestSupport.h"
#include "IMDataManager.h"
#include "IMWayfinder.h"
#include "IMWayfinderCache.h"
#include "indoorparser.h"

namespace {

// Decodes a two-floor building with six shops per floor, builds one planner from it, plans a few
// queries serially and keeps their route JSON as the expected answers. Four threads then repeat
// those queries on the same planner and count the answers that differ. The serial pass must come
// first, because its results are what the threads compare against.
TEST(IMWayfinderThreads, ConcurrentQueriesAgreeWithOneThread) {
  imbwriter::BuildingRecord b;
  b.buildingId = "T";
  b.sourceId = "T";
  b.defaultFloor = 1;
  b.outline = imtest::square(0, 0, 400, 200);
  for (int n = 1; n <= 2; ++n) {
    imbwriter::FloorRecord f;
    f.number = static_cast<int8_t>(n);
    f.floorId = "F" + std::to_string(n);
    f.regions = {imtest::square(0, 0, 400, 200)};
    for (int i = 0; i < 6; ++i) {
      // The identifier is floor then index, so S24 is the fifth shop of floor 2.
      f.shops.push_back(imtest::shop("S" + std::to_string(n) + std::to_string(i), "Shop",
                                     imtest::square(20 + 60 * i, 40, 60 + 60 * i, 160)));
    }
    f.cons.push_back(imtest::facility("L" + std::to_string(n), "701", {10, 10}));
    b.floors.push_back(f);
  }
  imbwriter::Bytes payload;
  std::string error;
  ASSERT_TRUE(imbwriter::encodePayload(b, imbwriter::defaultScrambleKey(), &payload, &error));
  indoor_parser::Building* building = indoor_parser::parse_data(payload.data(), payload.size());
  ASSERT_NE(building, nullptr);
  IMData::IMWayfinder planner;
  ASSERT_EQ(planner.build(building, &error), 0) << error;
  // Released before the first plan call, so the planner has to answer from what build stored.
  indoor_parser::release_building_data(building);

  const std::vector<std::pair<std::string, std::string> > queries = {
      {"S10", "S15"}, {"S11", "S24"}, {"S22", "S13"}, {"L1", "S25"}};
  std::vector<std::string> expected;
  for (const auto& q : queries) {
    expected.push_back(planner.plan(q.first, q.second, IMData::IMRouteOptions()).json);
    // Without this check, identical failures would count as agreement.
    ASSERT_NE(expected.back().find("\"status\":\"0\""), std::string::npos) << expected.back();
  }
  std::vector<std::thread> threads;
  // One slot per thread, sized beforehand, so the counters need no lock.
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        for (size_t i = 0; i < queries.size(); ++i) {
          // Each thread starts one query further on, so different queries overlap.
          const size_t k = (i + t) % queries.size();
          const IMData::IMRouteResult r =
              planner.plan(queries[k].first, queries[k].second, IMData::IMRouteOptions());
          if (r.json != expected[k]) ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

// The graph cache: a query that meets another thread's rebuild answers at
// once with "preparing" instead of waiting for it, a query holding the old
// graph still plans on it, and once the build is done queries plan on the
// new building's graph.

imbwriter::BuildingRecord twoShopHall(const std::string& id) {
  imbwriter::BuildingRecord b;
  b.buildingId = id;
  b.sourceId = id;
  b.defaultFloor = 1;
  b.outline = imtest::square(0, 0, 400, 200);
  imbwriter::FloorRecord f;
  f.number = 1;
  f.floorId = id + "-F1";
  f.regions = {imtest::square(0, 0, 400, 200)};
  f.shops.push_back(imtest::shop(id + "-A", "A", imtest::square(20, 40, 80, 160)));
  f.shops.push_back(imtest::shop(id + "-B", "B", imtest::square(300, 40, 360, 160)));
  b.floors.push_back(f);
  return b;
}

// A gate the build waits at until the test opens it.
class Gate {
 public:
  void arriveAndWait() {
    std::unique_lock<std::mutex> lock(mLock);
    mArrived = true;
    mChanged.notify_all();
    mChanged.wait(lock, [this] { return mOpen; });
  }
  bool waitForArrival() {
    std::unique_lock<std::mutex> lock(mLock);
    return mChanged.wait_for(lock, std::chrono::seconds(30), [this] { return mArrived; });
  }
  void open() {
    std::lock_guard<std::mutex> lock(mLock);
    mOpen = true;
    mChanged.notify_all();
  }

 private:
  std::mutex mLock;
  std::condition_variable mChanged;
  bool mArrived = false, mOpen = false;
};

TEST(IMWayfinderThreads, QueriesNeverWaitForAnotherThreadsRebuild) {
  IMData::IMDataManager manager;
  ASSERT_TRUE(imtest::adopt(manager, twoShopHall("OLD")));
  IMData::IMWayfinderCache cache(&manager);
  IMData::IMWayfinderCache::Readiness readiness;
  std::string why;
  std::shared_ptr<const IMData::IMWayfinder> old = cache.prepare(readiness, why);
  ASSERT_TRUE(old) << why;

  ASSERT_TRUE(imtest::adopt(manager, twoShopHall("NEW")));
  Gate gate;
  bool held = false;
  cache.setBeforeLink([&] {
    if (held) return;
    held = true;
    gate.arriveAndWait();
  });
  std::future<bool> builder = std::async(std::launch::async, [&] {
    IMData::IMWayfinderCache::Readiness r;
    std::string w;
    return cache.prepare(r, w) != nullptr;
  });
  ASSERT_TRUE(gate.waitForArrival());

  // The rebuild is held; a query must still answer, and say why it cannot
  // plan yet. (Waiting for the answer is bounded so that a query that waits
  // for the rebuild fails here instead of hanging.)
  std::future<IMData::IMRouteResult> query = std::async(std::launch::async, [&] {
    IMData::IMWayfinderCache::Readiness r;
    std::string w, preparing;
    std::shared_ptr<const IMData::IMWayfinder> planner = cache.forQuery(r, w, &preparing);
    if (planner) return planner->plan("NEW-A", "NEW-B", IMData::IMRouteOptions());
    EXPECT_EQ(r, IMData::IMWayfinderCache::kPreparing);
    return IMData::IMWayfinderCache::preparingResult(preparing);
  });
  bool answered = query.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  gate.open();
  ASSERT_TRUE(answered) << "the query waited for the rebuild";
  IMData::IMRouteResult r = query.get();
  EXPECT_EQ(r.status, IMData::IMWayfinder::kPreparing);
  EXPECT_NE(r.json.find("\"status\":\"9\""), std::string::npos) << r.json;
  EXPECT_NE(r.json.find("\"buildingId\":\"NEW\""), std::string::npos) << r.json;
  // The graph a query was handed stays usable while another replaces it.
  EXPECT_EQ(old->plan("OLD-A", "OLD-B", IMData::IMRouteOptions()).status, IMData::IMWayfinder::kOk);

  ASSERT_TRUE(builder.get());
  std::shared_ptr<const IMData::IMWayfinder> fresh = cache.forQuery(readiness, why);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(readiness, IMData::IMWayfinderCache::kReady);
  EXPECT_EQ(fresh->buildingId(), "NEW");
  EXPECT_EQ(fresh->plan("NEW-A", "NEW-B", IMData::IMRouteOptions()).status,
            IMData::IMWayfinder::kOk);
  // Nothing changed since: the same graph again, not a rebuild.
  EXPECT_EQ(cache.forQuery(readiness, why), fresh);
}

TEST(IMWayfinderThreads, WithoutABuildingThereIsNoGraphAndNoWait) {
  IMData::IMDataManager manager;
  IMData::IMWayfinderCache cache(&manager);
  IMData::IMWayfinderCache::Readiness readiness;
  std::string why;
  EXPECT_FALSE(cache.forQuery(readiness, why));
  EXPECT_EQ(readiness, IMData::IMWayfinderCache::kNoGraph);
  EXPECT_FALSE(cache.prepare(readiness, why));
  EXPECT_EQ(readiness, IMData::IMWayfinderCache::kNoGraph);
}

}  // namespace
