// Loading, switching floors and releasing many buildings one after the other
// must leave the heap where it was: every decoded building, feature tree,
// index and search table the data manager builds is released by the time the
// next building replaces it. The sanitizer build also reports leaks at exit.
#include <gtest/gtest.h>
#include <malloc.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DataManagerTestSupport.h"
#include "IMDataManager.h"
#include "TestPaths.h"

#if defined(__SANITIZE_ADDRESS__)
#define IM_HEAP_FROM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IM_HEAP_FROM_ASAN 1
#endif
#endif
#ifdef IM_HEAP_FROM_ASAN
// From the sanitizer runtime (gcc ships no header declaring it).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace {

using IMData::IMDataManager;

#ifdef IM_HEAP_FROM_ASAN
constexpr bool kHeapCountIsExact = true;
#else
constexpr bool kHeapCountIsExact = false;
#endif

// Bytes the program holds on the heap right now.
size_t heapInUse() {
#ifdef IM_HEAP_FROM_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Variant {
  std::string id;  // empty when the response holds no building
  std::vector<uint8_t> response;
};

// The sample mall, fixture buildings of other identifiers and versions, one
// with the optional sections, a truncated one and a service error.
std::vector<Variant> variants() {
  std::vector<Variant> out;
  out.push_back({"", readFile(imtest::buildDataPath("sample.imb"))});
  for (int i = 0; i < 4; ++i) {
    std::string id = "L00" + std::to_string(i);
    imbwriter::BuildingRecord b = imtest::mallBuilding(id, 1 + i);
    if (i == 1) b.defaultFloor = -1;
    if (i == 2) {
      b.sections.follow = true;
      b.sections.aux1.present = true;
      b.sections.aux1.content.values = {imbwriter::Bytes(8, 1)};
      b.sections.aux2.present = true;
      b.sections.aux2.content.first = {imbwriter::Bytes(24, 2)};
    }
    out.push_back({id, imtest::responseOf(b)});
  }
  std::vector<uint8_t> truncated = imtest::responseOf(imtest::mallBuilding("L009"));
  truncated.resize(truncated.size() - 40);
  out.push_back({"", truncated});
  out.push_back({"", {2}});
  return out;
}

// One building's life as the host and the engine drive it: download, every
// floor built and indexed, search set up and queried, trees handed back,
// another building from the cache, and the building dropped.
void cycle(IMDataManager& dm, const Variant& v, const std::string& cachedId) {
  std::vector<uint8_t> response = v.response;
  dm.parseResponseData(response.data(), static_cast<int>(response.size()), true);
  if (dm.mCurrentBuilding != nullptr) {
    indoor_parser::Building* b = dm.mCurrentBuilding;
    for (int i = 0; i < b->info->floorCount; ++i) {
      dm.loadFloor(b->floorNumbers[i]);
      dm.createFeaturesIndex(dm.mCurrentRenderFeature);
      dm.hitTest(IndoorMap::IMVector2X<double>(0, 0));
    }
    dm.setupSearch("");
    dm.searchByName("Shop", 0);
    dm.getBuildingFloors(dm.getCurrentBuildingId());
    dm.getCurrentFloorOutline();
  }
  if (!cachedId.empty()) {
    dm.loadDataForRender(cachedId.c_str(), 3);
    dm.createFeaturesIndex(dm.mCurrentRenderFeature);
  }
  dm.releaseCurrentBuilding();
  if (dm.mCachedFeatures.size() > 0)
    dm.releaseFeature(dm.mCachedFeatures[dm.mCachedFeatures.size() - 1]);
}

TEST(IMDataManagerLeakLoop, HundredBuildingsLeaveTheHeapWhereItWas) {
  std::vector<Variant> list = variants();
  ASSERT_FALSE(list[0].response.empty()) << "the build writes the sample building";
  imtest::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  IMDataManager dm;
  dm.setAppDataPath(dir.path().c_str());

  // Warm-up: the cache files exist, every container has had its largest size
  // and the allocator its pools.
  for (size_t i = 0; i < 2 * list.size(); ++i) cycle(dm, list[i % list.size()], "L000");
  ASSERT_EQ(dm.mCachedFeatures.size(), 0u);
  size_t before = heapInUse();
  for (int i = 0; i < 100; ++i) {
    const Variant& v = list[i % list.size()];
    cycle(dm, v, i % 2 ? "L001" : "L002");
  }
  size_t after = heapInUse();
  EXPECT_EQ(dm.mCurrentBuilding, nullptr);
  EXPECT_EQ(dm.mCachedFeatures.size(), 0u);
  // One decoded mall with its trees is tens of kilobytes; losing even a
  // small part of each of a hundred buildings exceeds these margins. The
  // sanitizer's count is exact; glibc counts the chunks parked in its
  // per-thread caches (at most 7 of each small size, about 240 KB) as in use.
  const size_t kTolerance = kHeapCountIsExact ? 16 * 1024 : 256 * 1024;
  EXPECT_LE(after, before + kTolerance) << "heap grew from " << before << " to " << after;
}

}  // namespace
