// The data manager is used from several threads at once: the host switches
// buildings on a worker thread while its UI thread asks for the current
// identifier, and the GL thread hands retired trees back while new ones are
// retired. These runs are meant for the sanitizer build, where an unguarded
// access shows up as a use after free.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DataManagerTestSupport.h"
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
