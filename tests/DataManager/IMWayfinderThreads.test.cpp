// Queries share one built graph: several threads planning at once get the
// answers one thread gets (the ThreadSanitizer build runs this too).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BuildingFixture.h"
#include "IMWayfinder.h"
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

}  // namespace
