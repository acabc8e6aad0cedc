// bench_memory BLOB: loads a building response through the natives' order on
// a headless GL surface (decode, cache write, tree, scene with its
// tessellation, quadtree, first frame with its GL buffers and textures,
// settled labels, search index) and prints one JSON object: the blob and
// decompressed sizes, the resident memory before the load, after it and its
// peak during the whole load, and per stage the peak above the resident
// memory at the stage's start and what the stage left resident. Peaks are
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

struct Stage {
  const char* name;
  std::function<bool()> run;
  long long peak = 0;      // peak above the resident memory at the start
  long long resident = 0;  // resident growth over the stage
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

  if (!resetPeak()) {
    std::fprintf(stderr, "bench_memory: cannot reset the peak (/proc/self/clear_refs)\n");
    return 1;
  }
  const long long rssBefore = statusBytes("VmRSS");
  for (Stage& stage : stages) {
    // The whole load's peak is the largest stage peak: each stage starts
    // from a reset mark, so the maximum over stages covers the load.
    resetPeak();
    long long start = statusBytes("VmRSS");
    if (!stage.run()) {
      std::fprintf(stderr, "bench_memory: stage %s failed\n", stage.name);
      return 1;
    }
    // VmHWM and VmRSS lag by a few pages; a peak is never below zero.
    stage.peak = std::max(0LL, statusBytes("VmHWM") - start);
    stage.resident = statusBytes("VmRSS") - start;
  }
  const long long rssLoaded = statusBytes("VmRSS");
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
  for (size_t i = 0; i < stages.size(); ++i) {
    std::printf("%s{\"stage\": \"%s\", \"peak\": %lld, \"resident\": %lld}", i ? ", " : "",
                stages[i].name, stages[i].peak, stages[i].resident);
  }
  std::printf("]}\n");
  delete session;
  if (cacheDir != nullptr) {
    std::error_code ec;
    std::filesystem::remove_all(cacheDir, ec);
  }
  return 0;
}
