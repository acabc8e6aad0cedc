// Data-side costs per operation. Receiving a building decodes it and builds
// the default floor's tree; a floor switch builds one tree; the cache write
// includes the flush to disk that keeps a crash from tearing the file.
#include <benchmark/benchmark.h>
#include <imbwriter.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "IMDataManager.h"
#include "indoorparser.h"

namespace {

using IMData::IMDataManager;

std::vector<uint8_t> sampleResponse() {
  // Stream-buffer iterators copy the raw bytes. Formatted extraction would skip bytes that look
  // like whitespace, even in binary mode.
  std::ifstream in(std::string(IM_DATA_BUILD_DIR) + "/sample.imb", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Four corners starting at (x, y), then along x, along y and back. The first corner is not
// repeated at the end.
imbwriter::Ring box(int32_t x, int32_t y, int32_t w, int32_t h) {
  return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

// Four floors of 2,000 shops and 200 facilities each.
std::vector<uint8_t> largeResponse() {
  imbwriter::BuildingRecord b;
  b.buildingId = "LARGE";
  b.sourceId = "LARGE-SRC";
  b.name = "Large";
  b.defaultFloor = 1;
  b.originLatitude = 31.2;
  b.originLongitude = 121.5;
  b.outline = box(0, 0, 20000, 20000);
  // Floors are numbered from 1, so defaultFloor names the first one and BM_SwitchFloor finds both
  // 1 and 2.
  for (int f = 1; f <= 4; ++f) {
    imbwriter::FloorRecord floor;
    floor.floorId = "L-" + std::to_string(f);
    floor.number = static_cast<int8_t>(f);
    floor.name = "Floor " + std::to_string(f);
    floor.shortName = std::to_string(f);
    floor.regions = {box(0, 0, 20000, 20000)};
    for (int s = 0; s < 2000; ++s) {
      imbwriter::ShopRecord shop;
      shop.sourceId = "S" + std::to_string(f) + "-" + std::to_string(s);
      shop.name = "Shop " + std::to_string(s);
      shop.cmsId = "C" + std::to_string(s);
      // Brand ids repeat every 97 shops, while the source ids carry the floor number and stay
      // distinct across the building.
      shop.brandId = std::to_string(s % 97);
      shop.category = "3001";
      // A grid of 45 shops per row at a pitch of 440, which leaves gaps of 40. Shop 1999 lands in
      // column 19, row 44, at (8360, 19360), and ends at y = 19760, inside the 20000 region.
      shop.outline = box((s % 45) * 440, (s / 45) * 440, 400, 400);
      floor.shops.push_back(shop);
    }
    for (int p = 0; p < 200; ++p) {
      imbwriter::PubConRecord pub;
      pub.sourceId = "P" + std::to_string(f) + "-" + std::to_string(p);
      pub.name = "Facility";
      pub.category = "7001";
      // One row above the last shops: y = 19900 clears their edge at 19760, and the largest x is
      // 199 * 90 = 17910.
      pub.location = {p * 90, 19900};
      (p % 2 ? floor.cons : floor.pubs).push_back(pub);
    }
    b.floors.push_back(floor);
  }
  std::vector<uint8_t> out;
  std::string error;
  imbwriter::encodeResponse(b, imbwriter::defaultScrambleKey(), &out, &error);
  return out;
}

// Both responses are built on the first call, whichever is asked for, and kept for later ones.
// Callers fetch theirs before the timed loop, so generation is not measured.
const std::vector<uint8_t>& response(int which) {
  static const std::vector<uint8_t> sample = sampleResponse();
  static const std::vector<uint8_t> large = largeResponse();
  return which == 0 ? sample : large;
}

std::string tempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "imdm-bench-XXXXXX").string();
  // mkdtemp writes the chosen name over the trailing X characters, so it needs a writable,
  // null-terminated buffer.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

void BM_ReceiveBuilding(benchmark::State& state) {
  std::vector<uint8_t> r = response(static_cast<int>(state.range(0)));
  IMDataManager dm;
  for (auto _ : state) {
    // No renderer holds the retired trees, so the manager frees all but the
    // newest few itself.
    dm.parseResponseData(r.data(), static_cast<int>(r.size()), true);
  }
  // Throughput counts encoded bytes as received, status byte included, not the decoded size.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(r.size()));
}
// Argument 0 selects the sample building and 1 the large one, as in response().
BENCHMARK(BM_ReceiveBuilding)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SwitchFloor(benchmark::State& state) {
  std::vector<uint8_t> r = response(static_cast<int>(state.range(0)));
  IMDataManager dm;
  dm.parseResponseData(r.data(), static_cast<int>(r.size()), true);
  int floors[2] = {1, 2};
  int i = 0;
  // Alternating the floors makes each call ask for a different one than the call before.
  for (auto _ : state) benchmark::DoNotOptimize(dm.loadFloor(floors[i++ & 1]));
}
BENCHMARK(BM_SwitchFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CacheWrite(benchmark::State& state) {
  std::vector<uint8_t> r = response(static_cast<int>(state.range(0)));
  std::string dir = tempDir();
  IMDataManager dm;
  dm.setAppDataPath(dir.c_str());
  // The first byte is the response status, which parse_data does not expect. Parsing once out here
  // keeps decoding out of the timing.
  indoor_parser::Building* b = indoor_parser::parse_data(r.data() + 1, r.size() - 1);
  for (auto _ : state) {
    dm.cacheData(b, r.data() + 1, static_cast<int>(r.size() - 1));
  }
  indoor_parser::release_building_data(b);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_CacheWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LoadFromCache(benchmark::State& state) {
  std::vector<uint8_t> r = response(static_cast<int>(state.range(0)));
  std::string dir = tempDir();
  IMDataManager dm;
  dm.setAppDataPath(dir.c_str());
  // Fills the cache directory set just above; ids[0] below depends on it.
  dm.parseResponseData(r.data(), static_cast<int>(r.size()), false);
  tessaryn_indoor::vector<tessaryn_indoor::string> ids = dm.getCachedBuildingIds();
  for (auto _ : state) {
    indoor_parser::Building* b = nullptr;
    dm.loadFromCache(ids[0], b);
    // Each load hands over a new building, so it is released per iteration and the timing includes
    // that release.
    indoor_parser::release_building_data(b);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_LoadFromCache)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
