// bench_memory BLOB: loads a building response (status byte and payload) the
// way the host hands one over, makes its default floor current and indexes
// it, and prints one JSON object: the decompressed size of the record stream
// (from the LZMA header), the resident memory before the load and the peak
// during it (VmRSS and VmHWM of /proc/self/status, in bytes). The blob is
// read before the first reading, so only the engine's own work counts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "IMDataManager.h"
#include "indoorparser.h"

namespace {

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
  const long long rssBefore = statusBytes("VmRSS");
  const long long hwmBefore = statusBytes("VmHWM");

  IMData::IMDataManager* manager = new IMData::IMDataManager();
  int rc = manager->parseResponseData(blob.data(), static_cast<int>(blob.size()), true);
  IndoorMap::IMFeature* root = rc == 0 ? manager->loadFloor(0) : nullptr;
  if (root == nullptr) {
    std::fprintf(stderr, "bench_memory: %s does not load (status %d)\n", argv[1], rc);
    return 1;
  }
  manager->createFeaturesIndex(root);
  const long long rssLoaded = statusBytes("VmRSS");
  const long long hwmAfter = statusBytes("VmHWM");
  std::printf(
      "{\"blob_bytes\": %zu, \"decompressed_bytes\": %lld, \"rss_before\": %lld, "
      "\"hwm_before\": %lld, \"rss_loaded\": %lld, \"hwm_after\": %lld}\n",
      blob.size(), decompressed, rssBefore, hwmBefore, rssLoaded, hwmAfter);
  delete manager;
  return 0;
}
