// The building cache under the application data path: layout, file format,
// every operation, refused identifiers and writes that cannot be made.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "DataManagerTestSupport.h"
#include "IMDataManager.h"
#include "LogCapture.h"

using IMData::IMDataManager;
using imtest::mallBuilding;
using imtest::TempDir;

namespace fs = std::filesystem;

namespace {

std::string text(const tessaryn_indoor::string& s) { return s.text(); }

// A file that cannot be opened gives an empty vector, the same as an empty file, so a caller that
// compares contents should first check that there is something to compare.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces a file that is already there. The folder must exist: a failed open or write is not
// reported, and the test would go on without its file.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Sends the record through the same entry as a downloaded response. True means the response was
// built and parsed with result 0. It does not mean the building reached the cache: parsing also
// returns 0 when the cache folder is gone.
bool receive(IMDataManager& dm, const imbwriter::BuildingRecord& b, bool setCurrent = false) {
  std::vector<uint8_t> r = imtest::responseOf(b);
  return !r.empty() && dm.parseResponseData(r.data(), static_cast<int>(r.size()), setCurrent) == 0;
}

// Sorted, because a folder listing has no fixed order and the tests compare whole lists.
std::vector<std::string> cachedIds(IMDataManager& dm) {
  tessaryn_indoor::vector<tessaryn_indoor::string> ids = dm.getCachedBuildingIds();
  std::vector<std::string> out;
  for (uint32_t i = 0; i < ids.size(); ++i) out.push_back(ids[i].text());
  std::sort(out.begin(), out.end());
  return out;
}

// Names of all entries, folders included, in sorted order. A folder that cannot be opened ends up
// in the error code and gives an empty list, so an empty result does not prove that the folder
// exists.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// Both spellings of the path must end in exactly one separator, since cache file names are
// appended to it as plain text. An empty or null path leaves the stored path empty, which the
// manager treats as having no cache.
TEST(IMDataManagerCache, DataPathGetsASeparatorAndACacheFolder) {
  for (bool trailing : {false, true}) {
    TempDir dir;
    IMDataManager dm;
    std::string given = dir.path() + (trailing ? "/" : "");
    dm.setAppDataPath(given.c_str());
    EXPECT_EQ(text(dm.mAppDataPath), dir.path() + "/");
    EXPECT_TRUE(fs::is_directory(dir.cache()));
  }
  IMDataManager dm;
  dm.setAppDataPath("");
  EXPECT_TRUE(dm.mAppDataPath.empty());
  dm.setAppDataPath(nullptr);
  EXPECT_TRUE(dm.mAppDataPath.empty());
}

TEST(IMDataManagerCache, FileHoldsTheVersionThenThePayload) {
  TempDir dir;
  IMDataManager dm;
  dm.setAppDataPath(dir.path().c_str());
  // Four different bytes make the byte order visible: 0x01020304 must be stored as 04 03 02 01.
  imbwriter::BuildingRecord b = mallBuilding("B001", 0x01020304);
  std::vector<uint8_t> response = imtest::responseOf(b);
  ASSERT_EQ(dm.parseResponseData(response.data(), static_cast<int>(response.size()), true), 0);
  std::vector<uint8_t> file = readFile(dir.cache() + "B001");
  // The status byte at the front of the response is dropped and four version bytes take its place,
  // so the file is three bytes longer than the response.
  ASSERT_EQ(file.size(), response.size() - 1 + 4);
  EXPECT_EQ(file[0], 0x04);  // little-endian version
  EXPECT_EQ(file[3], 0x01);
  EXPECT_TRUE(std::equal(file.begin() + 4, file.end(), response.begin() + 1));
  EXPECT_EQ(dm.getBuildingDataVersion("B001"), 0x01020304);
  EXPECT_EQ(cachedIds(dm), std::vector<std::string>{"B001"});
}

TEST(IMDataManagerCache, LatestReceivedVersionWins) {
  TempDir dir;
  IMDataManager dm;
  dm.setAppDataPath(dir.path().c_str());
  ASSERT_TRUE(receive(dm, mallBuilding("B001", 5)));
  EXPECT_EQ(dm.getBuildingDataVersion("B001"), 5);
  ASSERT_TRUE(receive(dm, mallBuilding("B001", 6)));
  EXPECT_EQ(dm.getBuildingDataVersion("B001"), 6);
  EXPECT_EQ(filesIn(dir.cache()), std::vector<std::string>{"B001"});  // no temporary left behind
}

TEST(IMDataManagerCache, VersionOfMissingOrShortFiles) {
  imtest::LogOn on;
  TempDir dir;
  IMDataManager dm;
  dm.setAppDataPath(dir.path().c_str());
  imtest::LogCapture log;
  EXPECT_EQ(dm.getBuildingDataVersion("NONE"), 0);
  EXPECT_TRUE(log.contains("fp==NULL"));
  // Two of the four version bytes. Read as a number they would give 7, so the 0 expected below
  // shows that an incomplete version counts as no version.
  writeFile(dir.cache() + "SHORT", {7, 0});
  // Drops the lines of the first query, so that the next check can only be met by the second.
  log.clear();
  EXPECT_EQ(dm.getBuildingDataVersion("SHORT"), 0);
  EXPECT_TRUE(log.contains("readSize=2"));
}

TEST(IMDataManagerCache, LoadingFromTheCache) {
  imtest::LogOn on;
  TempDir dir;
  IMDataManager dm;
  dm.setAppDataPath(dir.path().c_str());
  ASSERT_TRUE(receive(dm, mallBuilding("B001")));
  ASSERT_TRUE(receive(dm, mallBuilding("B002")));

  imtest::LogCapture log;
  indoor_parser::Building* b = nullptr;
  // Result 2 stands for a file that cannot be opened, and the building pointer stays null.
  EXPECT_EQ(dm.loadFromCache("NONE", b), 2);
  EXPECT_EQ(b, nullptr);
  EXPECT_TRUE(log.contains("fp=0x0"));
  EXPECT_TRUE(log.contains("fileFullName=" + dir.cache() + "NONE"));

  // On success the caller owns the decoded building and has to release it. The manager's current
  // building is not involved.
  EXPECT_EQ(dm.loadFromCache("B002", b), 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(indoor_parser::fieldLength(b->info->buildingId, 12), 4u);
  indoor_parser::release_building_data(b);

  // Through the host's load: another building and a floor.
  EXPECT_EQ(dm.loadDataForRender("B002", 3), 0);
  EXPECT_EQ(text(dm.getCurrentBuildingId()), "B002");
  EXPECT_EQ(dm.mCurrentFloor, 3);
  // Floor 0 names no floor of its own: the load settles on floor 1, although floor 3 was current a
  // moment ago.
  EXPECT_EQ(dm.loadDataForRender("B001", 0), 0);
  EXPECT_EQ(text(dm.getCurrentBuildingId()), "B001");
  EXPECT_EQ(dm.mCurrentFloor, 1);
  // A load that fails must leave the current building alone, so B001 is still there afterwards.
  EXPECT_EQ(dm.loadDataForRender("NONE", 0), 2);
  EXPECT_EQ(text(dm.getCurrentBuildingId()), "B001");
}

TEST(IMDataManagerCache, CorruptFilesDecodeToNoBuilding) {
  imtest::LogOn on;
  TempDir dir;
  IMDataManager dm;
  dm.setAppDataPath(dir.path().c_str());
  // Made current, so that the failed loads below have a building to keep.
  ASSERT_TRUE(receive(dm, mallBuilding("B001"), true));
  std::vector<uint8_t> good = readFile(dir.cache() + "B001");
  const std::vector<std::vector<uint8_t>> corrupt = {
      {},            // empty
      {1, 0, 0},     // shorter than the version
      {1, 0, 0, 0},  // version only
      std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2),  // torn
  };
  for (size_t i = 0; i < corrupt.size(); ++i) {
    writeFile(dir.cache() + "BAD", corrupt[i]);
    imtest::LogCapture log;
    indoor_parser::Building* b = nullptr;
    // Result 0 only says that the file was read. A null building is the sign that decoding failed,
    // so callers must test the pointer as well as the result. The host's load does so and turns
    // this case into 1, apart from the 2 it gives for a file that is not there.
    EXPECT_EQ(dm.loadFromCache("BAD", b), 0) << i;
    EXPECT_EQ(b, nullptr) << i;
    EXPECT_TRUE(log.contains("Exception occurs while parse data.")) << i;
    // The host's load reports it and keeps the building it had.
    EXPECT_EQ(dm.loadDataForRender("BAD", 0), 1) << i;
    EXPECT_EQ(text(dm.getCurrentBuildingId()), "B001") << i;
    EXPECT_TRUE(fs::exists(dir.cache() + "BAD"));  // not removed automatically
  }
}

TEST(IMDataManagerCache, ListAndClear) {
  TempDir dir;
  IMDataManager dm;
  dm.setAppDataPath(dir.path().c_str());
  EXPECT_TRUE(cachedIds(dm).empty());
  ASSERT_TRUE(receive(dm, mallBuilding("B001")));
  ASSERT_TRUE(receive(dm, mallBuilding("B002")));
  fs::create_directory(dir.cache() + "subdir");  // not a building
  EXPECT_EQ(cachedIds(dm), (std::vector<std::string>{"B001", "B002"}));

  EXPECT_EQ(dm.clearBuildingCache("B001"), 0);
  EXPECT_EQ(dm.clearBuildingCache("B001"), -1);    // already gone
  EXPECT_EQ(dm.clearBuildingCache("subdir"), -1);  // a directory is never removed
  EXPECT_TRUE(fs::is_directory(dir.cache() + "subdir"));
  // Gives the full clear a building file to delete next to B002 and the subfolder.
  ASSERT_TRUE(receive(dm, mallBuilding("B003")));
  EXPECT_EQ(dm.clearCache(), 0);
  EXPECT_TRUE(cachedIds(dm).empty());
  // Clearing empties the folder: an empty subfolder goes too.
  EXPECT_TRUE(filesIn(dir.cache()).empty());
}

TEST(IMDataManagerCache, MissingCacheFolderListsNothing) {
  TempDir dir;
  IMDataManager dm;
  dm.setAppDataPath(dir.path().c_str());
  fs::remove_all(dir.cache());
  EXPECT_TRUE(cachedIds(dm).empty());
  // Nothing to clear counts as success, unlike clearing a single building that is not there, which
  // gives -1.
  EXPECT_EQ(dm.clearCache(), 0);
}

TEST(IMDataManagerCache, NoDataPathWritesNothing) {
  IMDataManager dm;
  indoor_parser::Building* b = imtest::decode(mallBuilding());
  ASSERT_NE(b, nullptr);
  unsigned char payload[8] = {0};
  EXPECT_EQ(dm.cacheData(b, payload, sizeof(payload)), 1);
  // Here the building is null and the data path is missing too. The answer 2 instead of 1 shows
  // that the null building is decided first.
  EXPECT_EQ(dm.cacheData(nullptr, payload, sizeof(payload)), 2);
  indoor_parser::release_building_data(b);
}

TEST(IMDataManagerCache, UnsafeIdentifiersAreRefusedEverywhere) {
  TempDir dir;
  // The data path lies one level down, so that "../victim" has a target inside the temporary
  // folder whether it is resolved from the cache folder or from the data path.
  std::string inner = dir.path() + "/app";
  fs::create_directory(inner);
  IMDataManager dm;
  dm.setAppDataPath(inner.c_str());
  // Files an escaping identifier would reach.
  writeFile(dir.path() + "/app/victim", {9, 0, 0, 0});
  // The four bytes read as version 9. If an identifier got through to one of these files, the
  // version query below would return 9 instead of 0.
  writeFile(dir.path() + "/victim", {9, 0, 0, 0});

  const char* ids[] = {"", ".", "..", "../victim", "..\\victim", "a/b", "/tmp/x"};
  for (const char* id : ids) {
    indoor_parser::Building* b = nullptr;
    EXPECT_EQ(dm.loadFromCache(id, b), 2) << id;
    EXPECT_EQ(dm.getBuildingDataVersion(id), 0) << id;
    EXPECT_EQ(dm.clearBuildingCache(id), -1) << id;
    EXPECT_EQ(dm.loadDataForRender(id, 0), 2) << id;
  }
  EXPECT_TRUE(fs::exists(dir.path() + "/app/victim"));
  EXPECT_TRUE(fs::exists(dir.path() + "/victim"));
  // The explicit length of 3 keeps the zero byte inside the identifier. Taken as a C string it
  // would end after "a" and look acceptable.
  EXPECT_FALSE(IMDataManager::isCacheableBuildingId(tessaryn_indoor::string("a\0b", 3)));
  // Two leading dots are fine as part of a longer name; it is the exact names "." and ".." that
  // are refused.
  EXPECT_TRUE(IMDataManager::isCacheableBuildingId("..a"));

  // A received building whose identifier would escape is adopted but not cached.
  for (const char* id : {"..", "../victim2", "x\\y"}) {
    // Parsing succeeds even though nothing is cached: the result covers adopting the building, not
    // storing it.
    ASSERT_TRUE(receive(dm, mallBuilding(id), true)) << id;
    EXPECT_NE(dm.mCurrentBuilding, nullptr) << id;
    EXPECT_EQ(text(dm.getCurrentBuildingId()), id);
  }
  EXPECT_TRUE(filesIn(dir.cache()).empty());  // dir.cache() is not the app's cache
  EXPECT_TRUE(filesIn(inner + "/cache").empty());
  // From the cache folder "../victim2" would land in the app folder, and from the data path in the
  // folder above it, so both places are checked.
  EXPECT_FALSE(fs::exists(dir.path() + "/victim2"));
  EXPECT_FALSE(fs::exists(inner + "/victim2"));
}

TEST(IMDataManagerCache, FileThatCannotBeCreatedIsLoggedAndSkipped) {
  imtest::LogOn on;
  TempDir dir;
  IMDataManager dm;
  dm.setAppDataPath(dir.path().c_str());
  fs::remove_all(dir.cache());  // the folder vanished under us
  imtest::LogCapture log;
  // The failed write does not fail the parse. It shows up in the log, and the building is used
  // from memory.
  ASSERT_TRUE(receive(dm, mallBuilding("B001"), true));
  EXPECT_TRUE(log.contains("doCacheData failed open file: " + dir.cache() + "B001"));
  EXPECT_EQ(text(dm.getCurrentBuildingId()), "B001");  // still adopted in memory

  // The write result tells the caller.
  fs::create_directory(dir.cache());
  fs::create_directory(dir.cache() + "B001");  // a directory where the file belongs
  indoor_parser::Building* b = imtest::decode(mallBuilding("B001"));
  std::vector<uint8_t> payload = imtest::payloadOf(imtest::responseOf(mallBuilding("B001")));
  // The data itself is good, as the same call succeeds once the folder is out of the way. The -1
  // comes from the target name being taken by a directory.
  EXPECT_EQ(dm.cacheData(b, payload.data(), static_cast<int>(payload.size())), -1);
  EXPECT_EQ(filesIn(dir.cache()), std::vector<std::string>{"B001"});  // no temporary left
  // Works because the directory is empty, which also means that the failed write put nothing
  // inside it.
  fs::remove(dir.cache() + "B001");
  EXPECT_EQ(dm.cacheData(b, payload.data(), static_cast<int>(payload.size())), 0);
  indoor_parser::release_building_data(b);
}

TEST(IMDataManagerCache, FullDiskNeverTearsTheCachedFile) {
  TempDir dir;
  IMDataManager dm;
  dm.setAppDataPath(dir.path().c_str());
  ASSERT_TRUE(receive(dm, mallBuilding("B001", 5)));
  std::vector<uint8_t> before = readFile(dir.cache() + "B001");
  // The file has to be well above the 32 byte limit set below. Otherwise the next version might
  // fit and the write would not be cut off.
  ASSERT_GT(before.size(), 64u);

  // Limit the file size so the next write runs out of room part-way, as on
  // a full disk. Writes past the limit then fail with EFBIG.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process. It has to be ignored before the limit is lowered, so that
  // the write returns an error instead of killing the test run.
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  struct rlimit small = old;
  // Only the soft limit goes down. The hard limit stays as it was, so the process may raise the
  // soft one again without special rights.
  small.rlim_cur = 32;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  indoor_parser::Building* b = imtest::decode(mallBuilding("B001", 6));
  std::vector<uint8_t> payload = imtest::payloadOf(imtest::responseOf(mallBuilding("B001", 6)));
  // The result is kept and checked after the limit and the signal handler are restored. The limit
  // holds for the whole process, so a failure message going to a redirected output file could be
  // cut off as well.
  int result = dm.cacheData(b, payload.data(), static_cast<int>(payload.size()));
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &previous, nullptr);
  indoor_parser::release_building_data(b);

  EXPECT_EQ(result, -1);
  // The new version must not be written over the old file in place: an interrupted write would
  // then leave neither version readable.
  EXPECT_EQ(readFile(dir.cache() + "B001"), before);  // the old file is whole
  EXPECT_EQ(dm.getBuildingDataVersion("B001"), 5);
  EXPECT_EQ(filesIn(dir.cache()), std::vector<std::string>{"B001"});
}

TEST(IMDataManagerCache, OverlongPathsAreSkipped) {
  TempDir dir;
  std::string deep = dir.path();
  // Builds the length out of short folder names, each well within what the file system allows for
  // one name, so that only the path as a whole is long.
  while (deep.size() < 260) {
    deep += "/dddddddddddddddddddddddddddddd";
    fs::create_directory(deep);
  }
  IMDataManager dm;
  dm.setAppDataPath(deep.c_str());
  indoor_parser::Building* b = imtest::decode(mallBuilding("B001"));
  unsigned char payload[8] = {0};
  // An overlong path has to fail with -1. Writing under a shortened path would put the data in a
  // file that no later load looks for.
  EXPECT_EQ(dm.cacheData(b, payload, sizeof(payload)), -1);
  EXPECT_TRUE(filesIn(deep + "/cache").empty());
  indoor_parser::release_building_data(b);
}

TEST(IMDataManagerCache, LeftoverPartialWritesAreNotBuildings) {
  TempDir dir;
  IMDataManager dm;
  dm.setAppDataPath(dir.path().c_str());
  ASSERT_TRUE(receive(dm, mallBuilding("B001")));
  // What a crash during a write leaves behind.
  writeFile(dir.cache() + "B002.partial-cache-write-in-progress", {1, 2, 3});
  // The partial file is left out of the list, yet the full clear below still deletes it.
  EXPECT_EQ(cachedIds(dm), std::vector<std::string>{"B001"});
  EXPECT_EQ(dm.clearCache(), 0);
  EXPECT_TRUE(filesIn(dir.cache()).empty());
}

// The building on screen is version 11; version 12 arrives without being
// shown. Every way the host asks for that building again gets version 12:
// the load, the floor and info queries (which make it current, on the floor
// shown) and the floor numbers (which only read it).
struct ReloadCase {
  const char* name;
  // Makes one request and checks its direct answer. The lambdas capture nothing, so they convert
  // to this plain function pointer.
  void (*ask)(IMDataManager& dm);
  // Whether version 12 replaces version 11 as the manager's current building after the request.
  bool becomesCurrent;
  // The test goes to floor -1 before it asks, so -1 here means that the floor stays as it was,
  // while 1 and 3 are floors chosen by the load.
  int floorAfter;
};

const ReloadCase kReloadCases[] = {
    {"Load", [](IMDataManager& dm) { EXPECT_EQ(dm.loadDataForRender("HB0042", 1), 0); }, true, 1},
    {"LoadDefaultFloor", [](IMDataManager& dm) { EXPECT_EQ(dm.loadDataForRender("HB0042", 0), 0); },
     true, 1},
    {"LoadOtherFloor", [](IMDataManager& dm) { EXPECT_EQ(dm.loadDataForRender("HB0042", 3), 0); },
     true, 3},
    {"Info",
     [](IMDataManager& dm) { EXPECT_EQ(text(dm.getBuildingInfo("HB0042").name), "Mall 12"); }, true,
     -1},
    {"Floors",
     [](IMDataManager& dm) {
       tessaryn_indoor::vector<IMData::IMFloorInfo> floors = dm.getBuildingFloors("HB0042");
       // A failed ASSERT leaves only this lambda. It keeps the access to the first floor from
       // running on an empty list, but the test that called it goes on.
       ASSERT_GT(floors.size(), 0u);
       EXPECT_EQ(text(floors[0].longName), "First 12");
     },
     true, -1},
    {"FloorIndexes",
     [](IMDataManager& dm) { EXPECT_EQ(dm.getBuildingFloorIndexes("HB0042").size(), 4u); }, false,
     -1},
};

class CurrentBuildingReload : public ::testing::TestWithParam<ReloadCase> {};

// Puts version 11 on screen and version 12 in the cache only, then makes one request from the
// table. Names changed in version 12 tell which copy answered, and the header version tells which
// copy is current.
TEST_P(CurrentBuildingReload, AnotherCachedVersionOfTheShownBuildingIsRead) {
  const ReloadCase& c = GetParam();
  TempDir dir;
  IMDataManager dm;
  dm.setAppDataPath(dir.path().c_str());
  ASSERT_TRUE(receive(dm, mallBuilding("HB0042", 11), true));
  // Any floor other than 1 would do: it lets the test tell a floor that was kept from one that was
  // reset to the default.
  ASSERT_EQ(dm.loadFloor(-1) != nullptr, true);  // the user went to the basement

  imbwriter::BuildingRecord v12 = mallBuilding("HB0042", 12);
  v12.name = "Mall 12";
  v12.floors[0].name = "First 12";
  v12.floors[0].shops[0].name = "Renamed Twelve";
  imbwriter::FloorRecord f5 = v12.floors[2];
  f5.number = 5;
  f5.floorId = "FLOOR-5";
  // The fourth floor of version 12, which the FloorIndexes case counts to see that the list comes
  // from the cached copy.
  v12.floors.push_back(f5);
  ASSERT_TRUE(receive(dm, v12, false));
  // These two checks secure the starting point: 12 in the cache and 11 in memory. If they agreed,
  // there would be nothing to reload.
  ASSERT_EQ(dm.getBuildingDataVersion("HB0042"), 12);
  ASSERT_EQ(dm.mCurrentBuilding->header->dataVersion, 11);  // not shown yet

  c.ask(dm);
  ASSERT_NE(dm.mCurrentBuilding, nullptr);
  EXPECT_EQ(dm.mCurrentBuilding->header->dataVersion, c.becomesCurrent ? 12 : 11);
  EXPECT_EQ(dm.mCurrentFloor.load(), c.floorAfter);
  // The floor numbers leave version 11 current, and the shop name searched for below was given to
  // version 12.
  if (!c.becomesCurrent) return;
  dm.setupSearch("");
  const tessaryn_indoor::vector<IMData::IMSearchResultItem>* hits =
      dm.searchByName("Renamed Twelve", 0);
  // The name was set on a single shop of version 12, so one hit shows that the search works on the
  // reloaded building and not on data kept from version 11.
  ASSERT_EQ(hits->size(), 1u);
  EXPECT_EQ(text((*hits)[0].mName), "Renamed Twelve");
  // Asked again, the building is not read a third time: the tree stays.
  IMData::IMFeature* tree = dm.mCurrentRenderFeature;
  // Asks for the floor already shown, so neither the version nor the floor gives a reason to build
  // the tree anew.
  EXPECT_EQ(dm.loadDataForRender("HB0042", dm.mCurrentFloor.load()), 0);
  EXPECT_EQ(dm.mCurrentRenderFeature, tree);
}

INSTANTIATE_TEST_SUITE_P(IMDataManagerCache, CurrentBuildingReload,
                         ::testing::ValuesIn(kReloadCases),
                         [](const ::testing::TestParamInfo<ReloadCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(IMDataManagerCache, ACachedCopyThatDoesNotDecodeKeepsTheShownBuilding) {
  TempDir dir;
  IMDataManager dm;
  dm.setAppDataPath(dir.path().c_str());
  ASSERT_TRUE(receive(dm, mallBuilding("HB0042", 11), true));
  // Version word 12, then bytes that are no payload.
  writeFile(dir.cache() + "HB0042", {12, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9});
  // The result is 0 because the building asked for is already in memory and can still be shown. In
  // the corrupt file test a different building is current, and the same kind of file gives 1
  // there.
  EXPECT_EQ(dm.loadDataForRender("HB0042", 1), 0);
  ASSERT_NE(dm.mCurrentBuilding, nullptr);
  EXPECT_EQ(dm.mCurrentBuilding->header->dataVersion, 11);
  EXPECT_EQ(text(dm.getBuildingInfo("HB0042").name), "Mall");
}

namespace {

// Builds a name as a writer would: id "HB0043", pid 123 and number "47" give
// "HB0043.partial-cache-write-in-progress.123.47". The number is text so that a test can also pass
// one that is not a number.
std::string partialName(const std::string& id, long pid, const std::string& number) {
  return id + ".partial-cache-write-in-progress." + std::to_string(pid) + "." + number;
}

// A child process that waits until its pipe closes: a writer of another
// process that is still running.
class LiveProcess {
 public:
  LiveProcess() {
    // If the pipe or the fork fails, the pid is not positive, and the test has to check for that
    // before using it.
    if (pipe(mPipe) != 0) return;
    mPid = fork();
    if (mPid == 0) {
      // The child must give up its own copy of the write end. A pipe reports its end only when no
      // write end is open, so with this copy the child would wait for itself forever.
      close(mPipe[1]);
      char c;
      // Nothing is ever written, so the read blocks until the parent closes its end and then
      // returns 0.
      while (read(mPipe[0], &c, 1) > 0) {
      }
      // Leaves without running the exit handlers or flushing the output buffers that the child
      // copied from the test program.
      _exit(0);
    }
    close(mPipe[0]);
  }
  ~LiveProcess() {
    // Has to come before the wait: the child ends when this end closes, so waiting first would
    // never return.
    close(mPipe[1]);
    // The check matters after a failed fork, because waitpid with -1 would wait for any child of
    // the process.
    if (mPid > 0) waitpid(mPid, nullptr, 0);
  }
  pid_t pid() const { return mPid; }

 private:
  int mPipe[2] = {-1, -1};
  pid_t mPid = -1;
};

// The id of a process that has exited and been reaped.
pid_t finishedProcess() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  // A child that has exited but was not waited for keeps its pid and can still be found as a
  // process. Reaping it makes the id one of a writer that is gone.
  if (pid > 0) waitpid(pid, nullptr, 0);
  return pid;
}

}  // namespace

TEST(IMDataManagerCache, SettingTheDataPathRemovesPartialFilesOfWritersThatAreGone) {
  TempDir dir;
  // The partial files must be in place before a manager is given the path, since setting the path
  // is what triggers the sweep.
  fs::create_directories(dir.cache());
  LiveProcess live;
  ASSERT_GT(live.pid(), 0);
  pid_t gone = finishedProcess();
  ASSERT_GT(gone, 0);
  const std::string killed = partialName("HB0043", gone, "47");
  const std::string running = partialName("HB0043", live.pid(), "3");
  // Our pid, but no write of ours fills it: an earlier process had the pid.
  const std::string earlierSelf = partialName("HB0044", getpid(), "999999");
  // Shapes no writer of ours makes are not ours to judge.
  const std::string noPid = "HB0045.partial-cache-write-in-progress";
  // The pid belongs to a finished process, yet the file stays, because "x" is not a number and the
  // name therefore does not match a writer's.
  const std::string oddNumber = partialName("HB0046", gone, "x");
  for (const std::string& name : {killed, running, earlierSelf, noPid, oddNumber}) {
    writeFile(dir.cache() + name, std::vector<uint8_t>(189, 7));
  }
  {
    IMDataManager first;
    // The first sweep happens here. This manager then stores a real building, which the sweep of
    // the second manager must leave alone.
    first.setAppDataPath(dir.path().c_str());
    ASSERT_TRUE(receive(first, mallBuilding("HB0047")));
  }

  IMDataManager dm;
  dm.setAppDataPath(dir.path().c_str());
  // Of the five partial files, the one of the finished process and the one with our own pid are
  // gone. The other three stay on disk but do not appear among the cached buildings.
  std::vector<std::string> expected = {"HB0047", noPid, running, oddNumber};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(filesIn(dir.cache()), expected);
  EXPECT_EQ(cachedIds(dm), std::vector<std::string>{"HB0047"});
}

TEST(IMDataManagerCache, ASweepNeverTakesTheFileOfAWriteInProgress) {
  TempDir dir;
  IMDataManager writer;
  writer.setAppDataPath(dir.path().c_str());
  indoor_parser::Building* b = imtest::decode(mallBuilding("HB0048"));
  ASSERT_NE(b, nullptr);
  // Large enough that a write is still filling its file while the other
  // thread sweeps the folder again and again.
  std::vector<uint8_t> payload(4 << 20, 0x5A);
  std::atomic<bool> done(false);
  // Each pass creates a manager and sets the path, which sweeps the folder. Writer and sweeper
  // share one pid, and a file with our pid that nobody is writing gets removed, so the pid alone
  // cannot protect this file: the managers of a process have to know of each other's writes.
  std::thread sweeper([&] {
    while (!done.load()) {
      IMDataManager other;
      other.setAppDataPath(dir.path().c_str());
    }
  });
  // Failures are counted and checked after the join. An ASSERT inside the loop would return while
  // the thread is still joinable, and destroying such a thread ends the program.
  int failures = 0;
  for (int i = 0; i < 12; ++i) {
    if (writer.cacheData(b, payload.data(), static_cast<int>(payload.size())) != 0) ++failures;
  }
  // Must be set before the join, as the sweeper loops until it sees it.
  done = true;
  sweeper.join();
  indoor_parser::release_building_data(b);
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(filesIn(dir.cache()), std::vector<std::string>{"HB0048"});
}

// Every response leaves an outcome the host can read back, and a write the
// file system refused is logged at error level.
struct OutcomeCase {
  const char* name;
  // Prepares the folder (data path set or not) and returns the response.
  std::vector<uint8_t> (*prepare)(IMDataManager& dm, const TempDir& dir);
  int code;
  // Empty when the response yields no building to name.
  const char* buildingId;
  int version;
  const char* messagePart;
  // Whether an error level log line that contains the building id is expected.
  bool errorLine;
};

const OutcomeCase kOutcomeCases[] = {
    {"Written",
     [](IMDataManager& dm, const TempDir& dir) {
       dm.setAppDataPath(dir.path().c_str());
       return imtest::responseOf(mallBuilding("HB0042", 12));
     },
     IMData::IMCacheWriteOutcome::kWritten, "HB0042", 12, "HB0042 version 12 cached", false},
    {"NoDataPath",
     [](IMDataManager&, const TempDir&) { return imtest::responseOf(mallBuilding("HB0042", 12)); },
     IMData::IMCacheWriteOutcome::kNoDataPath, "HB0042", 12, "no application data path", false},
    {"ErrorStatus",
     [](IMDataManager& dm, const TempDir& dir) {
       dm.setAppDataPath(dir.path().c_str());
       // The first byte is a status other than 0, so the response is turned away for its status,
       // which the message repeats.
       return std::vector<uint8_t>{2, 0, 0, 0};
     },
     IMData::IMCacheWriteOutcome::kNoBuilding, "", 0, "status 2", false},
    {"Undecodable",
     [](IMDataManager& dm, const TempDir& dir) {
       dm.setAppDataPath(dir.path().c_str());
       // The leading 0 passes as a good status, so what stops this response is the decoding of the
       // bytes after it.
       return std::vector<uint8_t>{0, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
     },
     IMData::IMCacheWriteOutcome::kNoBuilding, "", 0, "does not decode", false},
    {"UnsafeIdentifier",
     [](IMDataManager& dm, const TempDir& dir) {
       dm.setAppDataPath(dir.path().c_str());
       // A semicolon does not separate path parts, so this shows that more is refused than
       // identifiers that lead out of the folder.
       return imtest::responseOf(mallBuilding("HB;42", 12));
     },
     IMData::IMCacheWriteOutcome::kRefused, "HB;42", 12, "cannot name a cache file", true},
    {"FolderInTheWay",
     [](IMDataManager& dm, const TempDir& dir) {
       dm.setAppDataPath(dir.path().c_str());
       fs::create_directory(dir.cache() + "HB0042");
       return imtest::responseOf(mallBuilding("HB0042", 12));
     },
     IMData::IMCacheWriteOutcome::kWriteFailed, "HB0042", 12, "not cached: could not write", true},
    {"FolderGone",
     [](IMDataManager& dm, const TempDir& dir) {
       dm.setAppDataPath(dir.path().c_str());
       fs::remove_all(dir.cache());
       return imtest::responseOf(mallBuilding("HB0042", 12));
     },
     IMData::IMCacheWriteOutcome::kWriteFailed, "HB0042", 12, "No such file or directory", true},
};

class CacheWriteOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(CacheWriteOutcome, TheHostCanReadWhatBecameOfItsDownload) {
  const OutcomeCase& c = GetParam();
  imtest::LogOn on;
  TempDir dir;
  IMDataManager dm;
  EXPECT_EQ(dm.lastCacheWrite().code, IMData::IMCacheWriteOutcome::kNone);
  // A previous success must not shine through a later failure.
  TempDir other;
  // Each failing case first gets a success for another building and version in another folder. If
  // the outcome were not replaced as a whole, HB0001 or version 3 would show up in the checks.
  if (c.code != IMData::IMCacheWriteOutcome::kWritten) {
    dm.setAppDataPath(other.path().c_str());
    ASSERT_TRUE(receive(dm, mallBuilding("HB0001", 3)));
    ASSERT_EQ(dm.lastCacheWrite().code, IMData::IMCacheWriteOutcome::kWritten);
    // Takes the path away again, so that the NoDataPath case really starts without one. The other
    // cases set their own path in prepare.
    dm.setAppDataPath("");
  }
  std::vector<uint8_t> response = c.prepare(dm, dir);
  ASSERT_FALSE(response.empty());
  // Starts after prepare, so that log lines from setting up the folder do not count.
  imtest::LogCapture log;
  // The return value is left unchecked, because it tells about the parse and not about the cache.
  // What became of the write is read from the outcome.
  dm.parseResponseData(response.data(), static_cast<int>(response.size()), false);
  IMData::IMCacheWriteOutcome outcome = dm.lastCacheWrite();
  EXPECT_EQ(outcome.code, c.code);
  EXPECT_EQ(text(outcome.buildingId), c.buildingId);
  EXPECT_EQ(outcome.dataVersion, c.version);
  EXPECT_NE(std::string(outcome.message.text()).find(c.messagePart), std::string::npos)
      << outcome.message.text();
  // The error number is set for a write that failed in the file system. A refused identifier or a
  // missing data path leaves it at 0.
  EXPECT_EQ(outcome.error != 0, c.code == IMData::IMCacheWriteOutcome::kWriteFailed);
  bool errorLine = false;
  for (const imtest::LogLine& line : log.lines()) {
    // An empty id is found in any text, so for the cases without a building a single error line of
    // any content would fail the test.
    errorLine = errorLine || (line.priority == ANDROID_LOG_ERROR &&
                              line.message.find(c.buildingId) != std::string::npos);
  }
  EXPECT_EQ(errorLine, c.errorLine);
}

INSTANTIATE_TEST_SUITE_P(IMDataManagerCache, CacheWriteOutcome, ::testing::ValuesIn(kOutcomeCases),
                         [](const ::testing::TestParamInfo<OutcomeCase>& info) {
                           return std::string(info.param.name);
                         });
