// The building cache on a file system it cannot trust: links, FIFOs, devices
// and folders planted among the entries, files too large to be buildings,
// and several writers of one building at once.
#include "IMCacheFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "DataManagerTestSupport.h"
#include "IMDataManager.h"
#include "LogCapture.h"

using IMData::IMCacheFile;
using IMData::IMDataManager;
using imtest::mallBuilding;
using imtest::TempDir;

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

bool receive(IMDataManager& dm, const imbwriter::BuildingRecord& b) {
  std::vector<uint8_t> r = imtest::responseOf(b);
  return !r.empty() && dm.parseResponseData(r.data(), static_cast<int>(r.size()), false) == 0;
}

std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A cache under a temporary folder, with a file outside it that no cache
// operation may touch.
struct HostileCache {
  TempDir dir;
  IMDataManager dm;
  std::string victim;
  std::vector<uint8_t> victimBytes{'k', 'e', 'e', 'p'};

  HostileCache() {
    fs::create_directory(dir.path() + "/app");
    dm.setAppDataPath((dir.path() + "/app").c_str());
    victim = dir.path() + "/victim";
    writeFile(victim, victimBytes);
  }
  std::string cache() const { return dir.path() + "/app/cache/"; }
};

// What a load finds when the entry of a building is not a regular file.
struct PlantedEntry {
  const char* name;
  // Makes the entry `path`; `outside` is a folder outside the cache.
  void (*plant)(const std::string& path, const std::string& outside);
};

void plantDevice(const std::string& path, const std::string&) {
  fs::create_symlink("/dev/zero", path);
}
void plantFifo(const std::string& path, const std::string&) { mkfifo(path.c_str(), 0644); }
void plantFolder(const std::string& path, const std::string&) { fs::create_directory(path); }
void plantLoop(const std::string& path, const std::string&) { fs::create_symlink(path, path); }
// A link to a complete cache file of another building, outside the cache.
void plantForeignBlob(const std::string& path, const std::string& outside) {
  IMDataManager other;
  other.setAppDataPath(outside.c_str());
  std::vector<uint8_t> r = imtest::responseOf(mallBuilding("FAR"));
  other.parseResponseData(r.data(), static_cast<int>(r.size()), false);
  fs::create_symlink(outside + "/cache/FAR", path);
}

void PrintTo(const PlantedEntry& e, std::ostream* os) { *os << e.name; }

class CachePlantedEntries : public ::testing::TestWithParam<PlantedEntry> {};

// A load that blocks on a FIFO is released by opening the FIFO for writing,
// so a failing run reports instead of hanging.
TEST_P(CachePlantedEntries, AreNotCachedBuildings) {
  HostileCache c;
  std::string outside = c.dir.path() + "/outside";
  fs::create_directory(outside);
  std::string entry = c.cache() + "B001";
  GetParam().plant(entry, outside);

  std::future<int> load = std::async(std::launch::async, [&c] {
    indoor_parser::Building* b = nullptr;
    int rc = c.dm.loadFromCache("B001", b);
    bool loaded = b != nullptr;
    indoor_parser::release_building_data(b);
    return loaded ? 100 : rc;
  });
  if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    int fd = open(entry.c_str(), O_WRONLY);  // meets the reader waiting in its open
    if (fd >= 0) close(fd);
    ADD_FAILURE() << "the load blocked";
  }
  EXPECT_EQ(load.get(), 2);
  EXPECT_EQ(c.dm.getBuildingDataVersion("B001"), 0);
  EXPECT_TRUE(c.dm.getCachedBuildingIds().empty());
  EXPECT_EQ(c.dm.loadDataForRender("B001", 0), 2);
}

INSTANTIATE_TEST_SUITE_P(IMCacheFile, CachePlantedEntries,
                         ::testing::Values(PlantedEntry{"LinkToDevZero", plantDevice},
                                           PlantedEntry{"Fifo", plantFifo},
                                           PlantedEntry{"Folder", plantFolder},
                                           PlantedEntry{"LinkLoop", plantLoop},
                                           PlantedEntry{"LinkToBlobOutside", plantForeignBlob}),
                         [](const ::testing::TestParamInfo<PlantedEntry>& info) {
                           return std::string(info.param.name);
                         });

TEST(IMCacheFile, WritesNeverFollowPlantedLinks) {
  HostileCache c;
  // Links at the names a write could use: the entry itself and the partial
  // name earlier versions wrote through.
  fs::create_symlink(c.victim, c.cache() + "B001.partial-cache-write-in-progress");
  fs::create_symlink(c.victim, c.cache() + "B001");
  ASSERT_TRUE(receive(c.dm, mallBuilding("B001", 7)));
  EXPECT_EQ(readFile(c.victim), c.victimBytes);
  EXPECT_FALSE(fs::is_symlink(c.cache() + "B001"));  // the link was replaced, not followed
  EXPECT_EQ(c.dm.getBuildingDataVersion("B001"), 7);
  indoor_parser::Building* b = nullptr;
  EXPECT_EQ(c.dm.loadFromCache("B001", b), 0);
  EXPECT_NE(b, nullptr);
  indoor_parser::release_building_data(b);
}

// The cache folder itself replaced by a link to a folder elsewhere: nothing
// is written there and nothing there is read.
TEST(IMCacheFile, ALinkInPlaceOfTheCacheFolderIsNotFollowed) {
  HostileCache c;
  std::string elsewhere = c.dir.path() + "/elsewhere";
  fs::create_directory(elsewhere);
  fs::remove(c.cache());
  fs::create_symlink(elsewhere, c.dir.path() + "/app/cache");
  ASSERT_TRUE(receive(c.dm, mallBuilding("B001")));
  EXPECT_TRUE(filesIn(elsewhere).empty());
  writeFile(elsewhere + "/B002", imtest::payloadOf(imtest::responseOf(mallBuilding("B002"))));
  indoor_parser::Building* b = nullptr;
  EXPECT_EQ(c.dm.loadFromCache("B002", b), 2);
  EXPECT_EQ(c.dm.getBuildingDataVersion("B002"), 0);
  EXPECT_TRUE(c.dm.getCachedBuildingIds().empty());
  EXPECT_EQ(c.dm.clearCache(), -1);  // reported, and nothing elsewhere removed
  EXPECT_EQ(filesIn(elsewhere), std::vector<std::string>{"B002"});
}

TEST(IMCacheFile, AFileTooLargeToBeABuildingIsNotRead) {
  imtest::LogOn on;
  HostileCache c;
  // Sparse: no disk space and nothing read unless the cache reads it.
  std::string path = c.cache() + "HUGE";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, IMCacheFile::kMaxFileBytes + 1), 0);
  close(fd);
  imtest::LogCapture log;
  indoor_parser::Building* b = nullptr;
  EXPECT_EQ(c.dm.loadFromCache("HUGE", b), 0);
  EXPECT_EQ(b, nullptr);
  EXPECT_TRUE(log.contains("cache file too large"));
  // And a write that large is refused before a byte of it is looked at.
  unsigned char small[4] = {0};
  bool failedOpen = false;
  EXPECT_EQ(IMCacheFile::write(c.cache().c_str(), "HUGE", 1, small,
                               static_cast<int>(IMCacheFile::kMaxFileBytes), failedOpen),
            -1);
}

// Several writers of one building, each with its own version, while readers
// load it: every load finds a whole file, and the file left is one of the
// complete writes.
TEST(IMCacheFile, ConcurrentWritersOfOneBuildingNeverTearIt) {
  TempDir dir;
  const int kWriters = 4, kRounds = 150;
  std::vector<std::vector<uint8_t>> payloads;
  for (int w = 0; w < kWriters; ++w)
    payloads.push_back(imtest::payloadOf(imtest::responseOf(mallBuilding("B001", 10 + w))));
  std::atomic<bool> writing(true);
  std::atomic<int> torn(0), loads(0);
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      IMDataManager dm;
      dm.setAppDataPath(dir.path().c_str());
      indoor_parser::Building* b = imtest::decode(mallBuilding("B001", 10 + w));
      for (int i = 0; i < kRounds; ++i)
        dm.cacheData(b, payloads[w].data(), static_cast<int>(payloads[w].size()));
      indoor_parser::release_building_data(b);
    });
  }
  threads.emplace_back([&] {
    IMDataManager dm;
    dm.setAppDataPath(dir.path().c_str());
    while (writing.load()) {
      indoor_parser::Building* b = nullptr;
      if (dm.loadFromCache("B001", b) == 2) continue;  // not written yet
      ++loads;
      if (b == nullptr) ++torn;
      indoor_parser::release_building_data(b);
    }
  });
  for (int w = 0; w < kWriters; ++w) threads[w].join();
  writing = false;
  threads.back().join();

  EXPECT_EQ(torn.load(), 0) << "of " << loads.load() << " loads";
  std::vector<uint8_t> file = readFile(dir.cache() + "B001");
  ASSERT_GE(file.size(), 4u);
  int version = file[0];
  ASSERT_GE(version, 10);
  ASSERT_LT(version, 10 + kWriters);
  EXPECT_TRUE(std::equal(file.begin() + 4, file.end(), payloads[version - 10].begin(),
                         payloads[version - 10].end()));
  EXPECT_EQ(filesIn(dir.cache()), std::vector<std::string>{"B001"});  // no partial file left
}

TEST(IMCacheFile, ClearRemovesWhatItMayAndReportsTheRest) {
  imtest::LogOn on;
  HostileCache c;
  ASSERT_TRUE(receive(c.dm, mallBuilding("B001")));
  fs::create_symlink(c.victim, c.cache() + "LINK");
  ASSERT_EQ(mkfifo((c.cache() + "FIFO").c_str(), 0644), 0);
  fs::create_directory(c.cache() + "EMPTY");
  writeFile(c.cache() + "B002.partial-cache-write-in-progress.1.2", {1, 2, 3});
  fs::create_directory(c.cache() + "FULL");
  writeFile(c.cache() + "FULL/inner", {1});

  imtest::LogCapture log;
  EXPECT_EQ(c.dm.clearCache(), -1);  // the folder with a file in it remains
  EXPECT_TRUE(log.contains("clearCache could not remove " + c.cache() + "FULL"));
  EXPECT_EQ(filesIn(c.cache()), std::vector<std::string>{"FULL"});
  EXPECT_EQ(filesIn(c.cache() + "FULL"), std::vector<std::string>{"inner"});  // not entered
  EXPECT_EQ(readFile(c.victim), c.victimBytes);  // the link went, not its target

  fs::remove_all(c.cache() + "FULL");
  ASSERT_TRUE(receive(c.dm, mallBuilding("B003")));
  EXPECT_EQ(c.dm.clearCache(), 0);
  EXPECT_TRUE(filesIn(c.cache()).empty());
}

TEST(IMCacheFile, IdentifiersThatCannotNameAnEntry) {
  struct Case {
    std::string id;
    bool entry;
  };
  const Case cases[] = {
      {"B001", true},
      {"..a", true},
      {std::string(31, 'x'), true},
      {std::string(32, 'x'), false},  // longer than a write job holds
      {"a;b", false},                 // the cached-id list is joined with ';'
      {"", false},
      {".", false},
      {"..", false},
      {"a/b", false},
      {"a\\b", false},
      {std::string("a\0b", 3), false},
      {"B.partial-cache-write-in-progress", false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(IMCacheFile::isEntryName(k.id.c_str(), k.id.size()), k.entry) << k.id;
    EXPECT_EQ(
        IMDataManager::isCacheableBuildingId(tessaryn_indoor::string(k.id.data(), k.id.size())),
        k.entry)
        << k.id;
  }
}

TEST(IMCacheFile, PartialFilesAndSeparatorIdsStayOutOfTheCache) {
  HostileCache c;
  ASSERT_TRUE(receive(c.dm, mallBuilding("B001", 5)));
  // A partial file of a write in progress is never read by name.
  std::string partial = "B001.partial-cache-write-in-progress";
  writeFile(c.cache() + partial, {9, 0, 0, 0});
  EXPECT_EQ(c.dm.getBuildingDataVersion(partial.c_str()), 0);
  indoor_parser::Building* b = nullptr;
  EXPECT_EQ(c.dm.loadFromCache(partial.c_str(), b), 2);

  // A building whose identifier holds the list separator is adopted, not cached.
  ASSERT_TRUE(receive(c.dm, mallBuilding("a;b")));
  EXPECT_FALSE(fs::exists(c.cache() + "a;b"));
  tessaryn_indoor::vector<tessaryn_indoor::string> ids = c.dm.getCachedBuildingIds();
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_STREQ(ids[0].text(), "B001");
}

}  // namespace
