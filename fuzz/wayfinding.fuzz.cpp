// The route planner's inputs. The first byte chooses what the rest is:
//   even: places and options for the sample building, "FROM\nTO\nFLAGS";
//   odd:  a small building of two floors whose regions, shops and
//         facilities are drawn from the bytes, then routes between points
//         the bytes name.
// Whatever the input, the planner answers with a status; a route it calls
// found has points on every leg and is JSON the route natives take.
#include <stddef.h>
#include <stdint.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <imbwriter.h>

#include "FuzzSupport.h"
#include "IMRoutePlanning.h"
#include "IMWayfinder.h"
#include "indoorparser.h"

namespace {

void check(const IMData::IMRouteResult& r) {
  if (r.status != IMData::IMWayfinder::kOk) {
    if (r.message.empty()) __builtin_trap();
    return;
  }
  if (r.legs.empty()) __builtin_trap();
  for (const IMData::IMRouteLeg& leg : r.legs) {
    if (leg.points.size() < 2) __builtin_trap();
  }
  std::unique_ptr<IndoorMap::IMFeature> tree(
      IndoorMap::IMRoutePlanning::parseRoutePlanning(nullptr, r.json.c_str()));
  if (!tree) __builtin_trap();
}

const IMData::IMWayfinder* samplePlanner() {
  static IMData::IMWayfinder* planner = [] {
    std::ifstream in(IM_FUZZ_SAMPLE_BLOB, std::ios::binary);
    std::vector<unsigned char> blob((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    IMData::IMWayfinder* w = new IMData::IMWayfinder;
    if (blob.size() > 5) {
      indoor_parser::Building* b = indoor_parser::parse_data(blob.data() + 1, blob.size() - 1);
      std::string error;
      w->build(b, &error);
      indoor_parser::release_building_data(b);
    }
    return w;
  }();
  return planner;
}

void placesOnTheSample(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  size_t start = 0;
  for (int i = 0; i < 2; ++i) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    parts.push_back(text.substr(start, end - start));
    start = end < text.size() ? end + 1 : end;
  }
  IMData::IMRouteOptions options;
  for (size_t i = start; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (i == start)
      options.stepFree = c & 1;
    else
      options.avoidCategories.push_back(700 + c % 8);
  }
  check(samplePlanner()->plan(parts[0], parts[1], options));
}

// Reads bytes as small numbers; zeros once they run out.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  int next() { return at < size ? data[at++] : 0; }
  // A position on a 64 x 64 m floor, in millionths of a degree at the equator.
  imbwriter::Point point() { return imbwriter::Point{next() * 2250, next() * 2250}; }
};

void builtFromBytes(const uint8_t* data, size_t size) {
  Reader r{data, size};
  imbwriter::BuildingRecord b;
  b.buildingId = "FUZZ";
  b.sourceId = "FUZZ";
  b.defaultFloor = 1;
  b.outline = {{0, 0}, {576000, 0}, {576000, 576000}, {0, 576000}};
  static const int categories[] = {701, 702, 703, 704, 601};
  for (int f = 1; f <= 2; ++f) {
    imbwriter::FloorRecord floor;
    floor.number = static_cast<int8_t>(f);
    floor.floorId = "F" + std::to_string(f);
    floor.name = floor.floorId;
    const int regions = 1 + r.next() % 2;
    for (int i = 0; i < regions; ++i) {
      imbwriter::Ring ring;
      for (int k = 3 + r.next() % 6; k > 0; --k) ring.push_back(r.point());
      floor.regions.push_back(ring);
    }
    for (int s = r.next() % 8; s > 0; --s) {
      imbwriter::ShopRecord shop;
      shop.sourceId = "S" + std::to_string(f) + std::to_string(s);
      for (int k = 3 + r.next() % 5; k > 0; --k) shop.outline.push_back(r.point());
      floor.shops.push_back(shop);
    }
    for (int c = r.next() % 6; c > 0; --c) {
      imbwriter::PubConRecord con;
      con.sourceId = "C" + std::to_string(f) + std::to_string(c);
      con.category = std::to_string(categories[r.next() % 5]);
      con.location = r.point();
      floor.cons.push_back(con);
    }
    b.floors.push_back(floor);
  }
  imbwriter::Bytes payload;
  std::string error;
  if (!imbwriter::encodePayload(b, imbwriter::defaultScrambleKey(), &payload, &error)) return;
  indoor_parser::Building* building = indoor_parser::parse_data(payload.data(), payload.size());
  if (building == nullptr) return;
  IMData::IMWayfinder w;
  const int built = w.build(building, &error);
  indoor_parser::release_building_data(building);
  if (built != 0) return;
  for (int q = 0; q < 3; ++q) {
    auto place = [&](int floor) {
      double lon = 0, lat = 0;
      w.toLonLat(IMData::IMWayPoint{r.next() * 0.25, r.next() * 0.25}, lon, lat);
      return std::to_string(lon) + "," + std::to_string(lat) + "," + std::to_string(floor);
    };
    IMData::IMRouteOptions options;
    options.stepFree = r.next() & 1;
    const std::string from = r.next() & 1 ? "S1" + std::to_string(1 + r.next() % 7) : place(1);
    check(w.plan(from, place(1 + r.next() % 2), options));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  imfuzz::quietLog();
  if (size == 0) return 0;
  if ((data[0] & 1) == 0) {
    placesOnTheSample(data + 1, size - 1);
  } else {
    builtFromBytes(data + 1, size - 1);
  }
  return 0;
}
