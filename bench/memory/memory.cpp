// bench_memory BLOB: loads a building response through the natives' order on
// a headless GL surface (decode, cache write, tree, scene with its
// tessellation, quadtree, first frame with its GL buffers and textures,
// settled labels, search index) and prints one JSON object: the blob and
// decompressed sizes, the resident memory before the load, after it and its
// peak during the whole load, and per stage the peak above the resident
// memory at the stage's start and what the stage left resident. After the
// load, in rows of their own ("after_load"), a 250,000-point route is drawn
// and cleared, measured the same way: what a cleared route leaves resident
// is what it failed to give back. Peaks are
// read from VmHWM after resetting the high-water mark (writing 5 to
// /proc/self/clear_refs) at the start of the load and of every stage, so an
// earlier peak (reading the blob, creating the GL context) never counts.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "EngineSession.h"
#include "HeadlessGL.h"
#include "indoorparser.h"

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

// A "Name:   1234 kB" line of /proc/self/status, in bytes; -1 when absent.
long long statusBytes(const char* name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(name);
  while (std::getline(in, line)) {
    if (line.compare(0, n, name) == 0 && line.size() > n && line[n] == ':') {
      return std::atoll(line.c_str() + n + 1) * 1024;
    }
  }
  return -1;
}

bool resetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.close();
  return !out.fail();
}

// The u64 size that follows the 5 property bytes of the unscrambled stream.
long long decompressedSize(std::vector<unsigned char> payload) {
  int* length = nullptr;
  unsigned char* body = indoor_parser::decryption(payload.data(), &length);
  if (body == nullptr || *length < 13) {
    free(body);
    return -1;
  }
  unsigned long long size = 0;
  for (int i = 0; i < 8; ++i) size |= static_cast<unsigned long long>(body[5 + i]) << (8 * i);
  free(body);
  return static_cast<long long>(size);
}

// A route of `points` points on the floor shown, winding back and forth
// over 200 by 200 metres around the building's centre: rows of points 1.5 m
// apart that zigzag by a metre, so that every point is a turn with a
// rounded join, as a long walk planned through corridors is.
std::string windingRouteJson(IMData::IMDataManager& data, int points) {
  tessaryn_indoor::string id = data.getCurrentBuildingId();
  std::string building = id.c_str() != nullptr ? id.c_str() : "";
  std::string floor = std::to_string(data.mCurrentFloor);
  std::string json = "{\"route\": [{\"status\": \"0\", \"buildingId\": \"" + building +
                     "\", \"path\": {\"naviInfoList\": [{\"buildingId\": \"" + building +
                     "\", \"floor\": \"" + floor + "\", \"geometry\": [";
  const int perRow = 130;
  char point[96];
  for (int i = 0; i < points; ++i) {
    int row = i / perRow, along = i % perRow;
    double x = -100.0 + 1.5 * (row % 2 == 0 ? along : perRow - 1 - along);
    double y = -100.0 + 200.0 * (row % 133) / 133.0 + (along % 2 == 0 ? 0.0 : 1.0);
    IndoorMap::IMVector3X<double> lonLat =
        data.meterToLongLat(IndoorMap::IMVector3X<double>(x, y, 0));
    std::snprintf(point, sizeof point, "%s{\"x\": %.9f, \"y\": %.9f}", i ? ", " : "", lonLat.x,
                  lonLat.y);
    json += point;
  }
  json += "]}]}}]}";
  return json;
}

struct Stage {
  const char* name;
  std::function<bool()> run;
  std::function<void()> prepare = nullptr;  // what the host does before the stage
  long long peak = 0;                       // peak above the resident memory at the start
  long long resident = 0;                   // resident growth over the stage
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fprintf(argc == 2 ? stdout : stderr, "usage: bench_memory BLOB\n");
    return argc == 2 ? 0 : 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<unsigned char> blob((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (blob.size() < 5) {
    std::fprintf(stderr, "bench_memory: %s is not a building response\n", argv[1]);
    return 1;
  }
  const long long decompressed =
      decompressedSize(std::vector<unsigned char>(blob.begin() + 1, blob.end()));
  char pattern[] = "/tmp/imb-memory-XXXXXX";
  const char* cacheDir = mkdtemp(pattern);

  imgl::HeadlessGL gl;
  if (!gl.create(kWidth, kHeight)) {
    std::fprintf(stderr, "bench_memory: %s\n", gl.error().c_str());
    return 1;
  }
  imbench::BenchStyle style(IM_SOURCE_DIR);
  imbench::EngineSession* session = new imbench::EngineSession(kWidth, kHeight, style);
  if (cacheDir != nullptr) session->setCacheDir(cacheDir);
  if (!session->open()) {
    std::fprintf(stderr, "bench_memory: the engine session does not open\n");
    return 1;
  }
  imbench::EngineSession& s = *session;
  std::string route;
  std::vector<Stage> stages = {
      {"decode", [&]() { return s.decode(blob); }},
      {"cache write", [&]() { return s.writeCache(), true; }},
      {"tree", [&]() { return s.makeTree(); }},
      {"scene and tessellation", [&]() { return s.buildScene(); }},
      {"quadtree", [&]() { return s.indexFeatures(); }},
      {"first frame: GL buffers and textures", [&]() { return s.fetchTexts(), s.frame(), true; }},
      {"placed labels", [&]() { return s.settle(60) > 0; }},
      {"search index", [&]() { return s.setupSearch(), true; }},
  };
  // After the load, apart from its figures: a long route, its ribbon and
  // arrows (engine and GL buffers) drawn in two frames, then cleared, which
  // must give back what the route took.
  std::vector<Stage> afterLoad = {
      {"route of 250,000 points, drawn",
       [&]() {
         s.data().setRouteData(route.c_str());
         return s.data().getCurrentRouteFeature()->mFeatures.size() > 0 && s.frame() >= 0 &&
                s.frame() >= 0;
       },
       // The host's text of the route is made before the stage's mark.
       [&]() { route = windingRouteJson(s.data(), 250000); }},
      {"route cleared", [&]() { return s.data().clearRouteData(), s.frame(), s.frame(), true; },
       // The host drops its text of the route.
       [&]() { route = std::string(); }},
  };

  if (!resetPeak()) {
    std::fprintf(stderr, "bench_memory: cannot reset the peak (/proc/self/clear_refs)\n");
    return 1;
  }
  auto measure = [](Stage& stage) {
    if (stage.prepare) stage.prepare();
    // The whole load's peak is the largest stage peak: each stage starts
    // from a reset mark, so the maximum over stages covers the load.
    resetPeak();
    long long start = statusBytes("VmRSS");
    if (!stage.run()) {
      std::fprintf(stderr, "bench_memory: stage %s failed\n", stage.name);
      return false;
    }
    // VmHWM and VmRSS lag by a few pages; a peak is never below zero.
    stage.peak = std::max(0LL, statusBytes("VmHWM") - start);
    stage.resident = statusBytes("VmRSS") - start;
    return true;
  };
  const long long rssBefore = statusBytes("VmRSS");
  for (Stage& stage : stages) {
    if (!measure(stage)) return 1;
  }
  const long long rssLoaded = statusBytes("VmRSS");
  for (Stage& stage : afterLoad) {
    if (!measure(stage)) return 1;
  }
  long long peak = 0;
  long long base = rssBefore;
  for (const Stage& stage : stages) {
    peak = std::max(peak, base + stage.peak - rssBefore);
    base += stage.resident;
  }
  std::printf(
      "{\"blob_bytes\": %zu, \"decompressed_bytes\": %lld, \"rss_before\": %lld, "
      "\"rss_loaded\": %lld, \"peak_growth\": %lld, \"stages\": [",
      blob.size(), decompressed, rssBefore, rssLoaded, peak);
  auto printStages = [](const std::vector<Stage>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
      std::printf("%s{\"stage\": \"%s\", \"peak\": %lld, \"resident\": %lld}", i ? ", " : "",
                  list[i].name, list[i].peak, list[i].resident);
    }
  };
  printStages(stages);
  std::printf("], \"after_load\": [");
  printStages(afterLoad);
  std::printf("]}\n");
  delete session;
  if (cacheDir != nullptr) {
    std::error_code ec;
    std::filesystem::remove_all(cacheDir, ec);
  }
  return 0;
}
