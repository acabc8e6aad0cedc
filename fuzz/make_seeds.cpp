// Writes the generated seed corpora of the blob fuzz targets: the sample
// building and small writer fixtures (with and without optional sections) in
// the forms the targets read (response, payload, records, cache file), and
// small extension blobs; the renderer's target gets the records and a
// building with a very long floor outline.
//   make_seeds <out-dir> <sample.imb> <building.json>
// Binary seeds are generated at build time rather than committed.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BuildingPacker.h"
#include "Diagnostics.h"
#include "imbwriter.h"

namespace {

namespace fs = std::filesystem;
using imbwriter::Bytes;

bool writeFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool readFile(const fs::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

imbwriter::Ring square(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

imbwriter::BuildingRecord smallBuilding() {
  imbwriter::BuildingRecord b;
  b.buildingId = "F100";
  b.sourceId = "SRC-F100";
  b.name = "Fuzz Mall";
  b.altName = "West";
  b.defaultFloor = 1;
  b.originLatitude = 39.9;
  b.originLongitude = 116.4;
  b.outline = square(0, 0, 2000, 1000);
  imbwriter::FloorRecord f1;
  f1.floorId = "FLOOR-1";
  f1.number = 1;
  f1.name = "First";
  f1.shortName = "F1";
  f1.regions = {square(0, 0, 2000, 1000), square(0, 0, 500, 500)};
  for (int i = 0; i < 3; ++i) {
    imbwriter::ShopRecord s;
    s.sourceId = "S" + std::to_string(i);
    s.name = "Shop " + std::to_string(i);
    s.cmsId = "c" + std::to_string(i);
    s.brandId = "42";
    s.category = "3001";
    s.typeCode = "T1";
    s.outline = square(100 * i, 100, 100 * i + 80, 180);
    f1.shops.push_back(s);
  }
  imbwriter::PubConRecord p;
  p.sourceId = "P0";
  p.name = "Toilet";
  p.cmsId = "p0";
  p.category = "7001";
  p.typeCode = "P";
  p.location = {300, 300};
  f1.pubs = {p};
  p.sourceId = "C0";
  p.location = {50, 900};
  f1.cons = {p};
  imbwriter::FloorRecord b1;
  b1.floorId = "FLOOR-B1";
  b1.number = -1;
  b1.name = "Basement";
  b1.shortName = "B1";
  b1.regions = {square(0, 0, 2000, 1000), {}};
  imbwriter::FloorRecord empty;
  empty.floorId = "FLOOR-3";
  empty.number = 3;
  b.floors = {f1, b1, empty};
  return b;
}

// One floor whose only region is a ring of 32,000 points (a wavy circle a
// few kilometres across), with two shops: a blob of about 20 KB that a load
// whose cost grows faster than n log n in the ring holds for a long time.
imbwriter::BuildingRecord longOutlineBuilding() {
  imbwriter::BuildingRecord b = smallBuilding();
  b.buildingId = "F200";
  b.floors.resize(1);
  imbwriter::Ring ring;
  const int kPoints = 32000;
  for (int i = 0; i < kPoints; ++i) {
    // Clockwise, as the engine fills rings.
    double t = -2 * M_PI * i / kPoints, r = 20000 + 300 * sin(40 * t);
    ring.push_back({static_cast<int32_t>(r * cos(t)), static_cast<int32_t>(r * sin(t))});
  }
  b.outline = ring;
  b.floors[0].regions = {ring};
  b.floors[0].shops.resize(2);
  return b;
}

// The same building followed by both optional sections (format 1), by an
// absent first section (format 2) and by two absent sections (format 3).
std::vector<imbwriter::BuildingRecord> fixtures() {
  std::vector<imbwriter::BuildingRecord> out;
  imbwriter::BuildingRecord plain = smallBuilding();
  out.push_back(plain);

  imbwriter::BuildingRecord sections = plain;
  sections.buildingId = "F101";
  sections.defaultFloor = -1;
  sections.headerSkip = {1, 2, 3};
  sections.sections.follow = true;
  sections.sections.aux1.present = true;
  sections.sections.aux1.skip = {9, 9};
  sections.sections.aux1.content.values = {Bytes(8, 0x11), Bytes(8, 0x22)};
  imbwriter::AuxGroupRecord group;
  group.flag = 1;
  group.aRecords = {Bytes(158, 0xA1)};
  group.bItems = {{Bytes(168, 0xB1), square(0, 0, 10, 10)}};
  group.cRecords = {Bytes(162, 0xC1)};
  sections.sections.aux1.content.groups = {group};
  sections.sections.aux2.present = true;
  sections.sections.aux2.content.first = {Bytes(24, 0x31)};
  sections.sections.aux2.content.second = {Bytes(24, 0x32), Bytes(24, 0x33)};
  out.push_back(sections);

  imbwriter::BuildingRecord variant2 = plain;
  variant2.buildingId = "F102";
  variant2.formatVariant = 2;
  variant2.sections.follow = true;
  out.push_back(variant2);

  imbwriter::BuildingRecord variant3 = plain;
  variant3.buildingId = "F103";
  variant3.formatVariant = 3;
  variant3.sections.follow = true;
  variant3.trailing = {0xEE, 0xEE};
  out.push_back(variant3);
  return out;
}

bool writeForms(const fs::path& out, const std::string& name,
                const imbwriter::BuildingRecord& building) {
  uint64_t key = imbwriter::defaultScrambleKey();
  Bytes records, payload, response;
  std::string error;
  if (!imbwriter::encodeRecords(building, &records, &error) ||
      !imbwriter::encodePayload(building, key, &payload, &error) ||
      !imbwriter::encodeResponse(building, key, &response, &error)) {
    fprintf(stderr, "make_seeds: %s: %s\n", name.c_str(), error.c_str());
    return false;
  }
  // A cache file: the data version, then the payload.
  Bytes cached(4);
  for (int i = 0; i < 4; ++i)
    cached[i] = static_cast<uint8_t>(uint32_t(building.dataVersion) >> (8 * i));
  cached.insert(cached.end(), payload.begin(), payload.end());
  return writeFile(out / "records" / name, records) && writeFile(out / "render" / name, records) &&
         writeFile(out / "payload" / name, payload) &&
         writeFile(out / "response" / name, response) && writeFile(out / "cache" / name, cached);
}

// Big-endian writer of extension blobs: an i32 header, the floor list, then
// objects (geometry kind, length, points, name, identifier, category and
// attributes).
class ExtensionWriter {
 public:
  void i32(int32_t v) {
    for (int i = 3; i >= 0; --i) mBytes.push_back(static_cast<uint8_t>(uint32_t(v) >> (8 * i)));
  }
  void f64(double v) {
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    for (int i = 7; i >= 0; --i) mBytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }
  void text(const std::string& s, size_t width) {
    for (size_t i = 0; i < width; ++i) mBytes.push_back(i < s.size() ? s[i] : 0);
  }
  void floors(const std::vector<int32_t>& list) {
    i32(6);
    i32(static_cast<int32_t>(4 * list.size()));
    for (int32_t f : list) i32(f);
  }
  // One object of kind with the points (longitude, latitude) and, as
  // attributes, anchors with values, a detail text, a symbol type and one
  // attribute of an unknown kind.
  void object(int32_t kind, const std::vector<std::pair<double, double>>& points,
              const std::string& id) {
    size_t start = mBytes.size();
    i32(kind);
    i32(0);  // length, patched below
    i32(static_cast<int32_t>(points.size()));
    for (const auto& p : points) f64(p.first);
    for (const auto& p : points) f64(p.second);
    text("Object " + id, 64);
    text(id, 24);
    i32(910001);
    i32(4);
    i32(24);
    f64(points.empty() ? 0 : points[0].first);
    f64(points.empty() ? 0 : points[0].second);
    f64(90.0);
    std::string detail = "Detail of " + id;
    i32(5);
    i32(static_cast<int32_t>(detail.size()));
    text(detail, detail.size());
    i32(7);
    i32(4);
    text("A001", 4);
    i32(9);
    uint32_t length = static_cast<uint32_t>(mBytes.size() - start);
    for (int i = 0; i < 4; ++i)
      mBytes[start + 4 + i] = static_cast<uint8_t>(length >> (8 * (3 - i)));
  }
  const Bytes& bytes() const { return mBytes; }

 private:
  Bytes mBytes;
};

bool writeExtensionSeeds(const fs::path& dir) {
  ExtensionWriter empty;
  empty.i32(1);
  empty.floors({1, 2});
  ExtensionWriter objects;
  objects.i32(1);
  objects.floors({1});
  objects.object(3, {{113.9367, 22.5311}}, "X-P1");
  objects.object(1,
                 {{113.9357, 22.5308}, {113.9368, 22.5308}, {113.9379, 22.5308}, {113.938, 22.531}},
                 "X-L1");
  objects.object(2, {{113.9378, 22.5310}, {113.9381, 22.5310}, {113.9381, 22.5314}}, "X-A1");
  ExtensionWriter noFloors;
  noFloors.i32(1);
  noFloors.i32(0);
  noFloors.object(7, {}, "X-Q1");
  return writeFile(dir / "empty", empty.bytes()) && writeFile(dir / "objects", objects.bytes()) &&
         writeFile(dir / "no-floors", noFloors.bytes());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: make_seeds <out-dir> <sample.imb> <building.json>\n");
    return 2;
  }
  fs::path out = argv[1];
  for (const char* form : {"records", "render", "payload", "response", "cache", "extension"})
    fs::create_directories(out / form);

  std::vector<imbwriter::BuildingRecord> list = fixtures();
  for (size_t i = 0; i < list.size(); ++i) {
    if (!writeForms(out, "fixture-" + std::to_string(i), list[i])) return 1;
  }

  // The sample building as packed by the build, and its decompressed records.
  std::string sample, json;
  if (!readFile(argv[2], sample) || !readFile(argv[3], json)) {
    fprintf(stderr, "make_seeds: cannot read %s or %s\n", argv[2], argv[3]);
    return 1;
  }
  Bytes sampleResponse(sample.begin(), sample.end());
  if (!writeFile(out / "response" / "sample", sampleResponse)) return 1;
  if (sampleResponse.size() > 1 && sampleResponse[0] == 0)
    writeFile(out / "payload" / "sample", Bytes(sampleResponse.begin() + 1, sampleResponse.end()));
  Bytes sampleRecords;
  imbjson::Diagnostics diagnostics;
  if (!imbjson::packBuildingJson(json, imbjson::BlobForm::kRecords, imbwriter::defaultScrambleKey(),
                                 sampleRecords, diagnostics)) {
    fprintf(stderr, "make_seeds: the sample description does not pack\n");
    return 1;
  }
  writeFile(out / "records" / "sample", sampleRecords);
  writeFile(out / "render" / "sample", sampleRecords);
  Bytes longRecords;
  std::string error;
  if (!imbwriter::encodeRecords(longOutlineBuilding(), &longRecords, &error)) {
    fprintf(stderr, "make_seeds: long outline: %s\n", error.c_str());
    return 1;
  }
  writeFile(out / "render" / "long-outline", longRecords);

  if (!writeExtensionSeeds(out / "extension")) return 1;

  // Service error statuses: the envelope alone.
  writeFile(out / "response" / "status-2", Bytes{2});
  writeFile(out / "response" / "status-9", Bytes{9});
  return 0;
}
