// The IMDF import reads hostile archives in bounded memory: files it does not
// import are never read (a zip of twelve 1 GiB junk entries, a folder with a
// sparse 10 GB file), sizes are checked before reading, the venue has a total
// budget, a zip entry whose size field lies is read in pieces and reported,
// and running out of memory is an error with exit status 3, never an abort.
// Every large input is made here at run time (sparse files, archives written
// by libzip) and removed afterwards.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../DataManager/DataManagerTestSupport.h"
#include "ImdfConversion.h"
#include "ImdfDataset.h"
#include "TestPaths.h"
#include "indoorparser.h"

namespace {

namespace fs = std::filesystem;
using Kind = imdf::ImportReport::Kind;

constexpr uint64_t kGiB = 1ull << 30;

using imtest::TempDir;

std::string sampleDir() { return imtest::sourcePath("data/imdf-sample"); }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A file of `bytes` that takes no disk space.
bool sparseFile(const std::string& path, uint64_t bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = ftruncate(fileno(f), static_cast<off_t>(bytes)) == 0;
  return std::fclose(f) == 0 && ok;
}

bool mentions(const imdf::ImportReport& report, Kind kind, const std::string& text) {
  for (const imdf::ImportReport::Line& line : report.lines()) {
    if (line.kind == kind && (line.file + ": " + line.message).find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

imdf::Conversion convert(const std::string& path, const imdf::ReadLimits& limits = {}) {
  imdf::ImportOptions options;
  options.readLimits = limits;
  return imdf::convertDirectory(path, options, indoor_parser::getScrambleKey(), false);
}

// Adds every file of the sample venue to `z` under `folder`.
bool addSample(zip_t* z, const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(sampleDir())) {
    const std::string name = folder + entry.path().filename().string();
    zip_source_t* source = zip_source_file(z, entry.path().c_str(), 0, -1);
    if (source == nullptr || zip_file_add(z, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(source);
      return false;
    }
  }
  return true;
}

// Zeros streamed to libzip, so that a 1 GiB entry never exists in memory.
zip_int64_t zeros(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
  uint64_t& left = *static_cast<uint64_t*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_READ: {
      const zip_uint64_t n = length < left ? length : left;
      std::memset(data, ' ', n);
      left -= n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_STAT: {
      zip_stat_t* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      return 0;
    }
    case ZIP_SOURCE_ERROR:
      return 2 * sizeof(int);
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      return -1;
  }
}

struct ToolRun {
  int status = -1;
  // The child's peak memory beyond this process's own peak: a forked child
  // starts with the parent's pages and the kernel keeps that peak across the
  // exec (under the sanitizers this process alone holds hundreds of MB).
  long extraRssKiB = 0;
  std::string err;
};

// Runs imdf2imb on `venue` in a child process, with its address space
// limited to `addressSpace` bytes when that is not 0, and measures the
// child's peak memory.
ToolRun runTool(const TempDir& dir, const std::string& venue, uint64_t addressSpace = 0) {
  ToolRun run;
#ifdef IMDF2IMB_PATH
  const std::string err = dir / "stderr";
  const std::string out = dir / "out.imb";
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  const pid_t pid = fork();
  if (pid == 0) {
    if (addressSpace != 0) {
      rlimit limit{static_cast<rlim_t>(addressSpace), static_cast<rlim_t>(addressSpace)};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (std::freopen(err.c_str(), "w", stderr) == nullptr) _exit(127);
    execl(IMDF2IMB_PATH, IMDF2IMB_PATH, "--quiet", venue.c_str(), out.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.extraRssKiB = usage.ru_maxrss > self.ru_maxrss ? usage.ru_maxrss - self.ru_maxrss : 0;
  }
  run.err = readFile(err);
  std::error_code ec;
  fs::remove(out, ec);
#else
  (void)dir;
  (void)venue;
  (void)addressSpace;
#endif
  return run;
}

// Far below what reading any of the hostile inputs whole would take.
constexpr long kModestRssKiB = 300 * 1024;

#ifdef IMDF2IMB_PATH

TEST(ImdfArchiveLimits, AZipOfJunkEntriesIsImportedWithoutReadingThem) {
  TempDir dir;
  // One 1 GiB entry compressed once; the others copy its compressed bytes.
  const std::string seed = dir / "seed.zip";
  {
    int error = 0;
    zip_t* z = zip_open(seed.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    uint64_t left = kGiB;
    zip_source_t* source = zip_source_function(z, zeros, &left);
    ASSERT_NE(source, nullptr);
    const zip_int64_t index = zip_file_add(z, "junk.geojson", source, 0);
    ASSERT_GE(index, 0);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
    ASSERT_EQ(zip_close(z), 0);
  }
  const std::string archive = dir / "venue.zip";
  int error = 0;
  zip_t* from = zip_open(seed.c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(from, nullptr);
  zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  ASSERT_TRUE(addSample(z, "venue/"));
  for (int i = 0; i < 12; ++i) {
    zip_source_t* copy = zip_source_zip(z, from, 0, ZIP_FL_COMPRESSED, 0, -1);
    ASSERT_NE(copy, nullptr);
    const std::string name = "venue/junk-" + std::to_string(i) + ".geojson";
    ASSERT_GE(zip_file_add(z, name.c_str(), copy, 0), 0);
  }
  ASSERT_EQ(zip_close(z), 0);
  zip_close(from);
  EXPECT_LT(fs::file_size(archive), 64ull << 20);

  const ToolRun run = runTool(dir, archive);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_LT(run.extraRssKiB, kModestRssKiB);
  const imdf::Conversion c = convert(archive);
  ASSERT_EQ(c.status, imdf::Conversion::Status::kOk) << c.report.format(false);
  EXPECT_TRUE(mentions(c.report, Kind::kLeftOut, "venue/junk-11.geojson: not a feature type"))
      << c.report.format(false);
  EXPECT_TRUE(mentions(c.report, Kind::kLeftOut, "not read (1073741824 bytes)"));
}

TEST(ImdfArchiveLimits, AFolderWithAHugeFileIsCheckedBeforeReading) {
  TempDir dir;
  const std::string other = dir / "other";
  fs::copy(sampleDir(), other);
  ASSERT_TRUE(sparseFile(other + "/tiles.geojson", 10 * kGiB));
  const std::string huge = dir / "huge";
  fs::copy(sampleDir(), huge);
  ASSERT_TRUE(sparseFile(huge + "/unit.geojson", 10 * kGiB));

  // A file of a kind it does not import is never read.
  ToolRun run = runTool(dir, other);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_LT(run.extraRssKiB, kModestRssKiB);
  imdf::Conversion c = convert(other);
  EXPECT_TRUE(mentions(c.report, Kind::kLeftOut, "tiles.geojson: not a feature type"))
      << c.report.format(false);

  // One it imports is refused by its size, before a byte is read.
  run = runTool(dir, huge);
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("unit.geojson: is 10737418240 bytes; the import reads at most"),
            std::string::npos)
      << run.err;
  EXPECT_LT(run.extraRssKiB, kModestRssKiB);
}

TEST(ImdfArchiveLimits, AZipEntryTooLargeIsRefusedBeforeItIsRead) {
  TempDir dir;
  // 300 MiB of blanks for unit.geojson: the size field is true (deflate
  // holds it in little more than a thousandth), so it is believed and
  // refused before a byte is inflated.
  const std::string archive = dir / "large.zip";
  int error = 0;
  zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  for (const auto& entry : fs::directory_iterator(sampleDir())) {
    if (entry.path().filename() == "unit.geojson") continue;
    zip_source_t* source = zip_source_file(z, entry.path().c_str(), 0, -1);
    ASSERT_GE(zip_file_add(z, entry.path().filename().c_str(), source, 0), 0);
  }
  uint64_t left = 300ull << 20;
  zip_source_t* source = zip_source_function(z, zeros, &left);
  const zip_int64_t index = zip_file_add(z, "unit.geojson", source, 0);
  ASSERT_GE(index, 0);
  zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
  ASSERT_EQ(zip_close(z), 0);

  const ToolRun run = runTool(dir, archive);
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("unit.geojson: is 314572800 bytes; the import reads at most"),
            std::string::npos)
      << run.err;
  EXPECT_LT(run.extraRssKiB, 100 * 1024) << "nothing of it was read";
}

TEST(ImdfArchiveLimits, AZipWhoseSizeFieldLiesIsReadInPiecesAndReported) {
  TempDir dir;
  const std::string archive = dir / "liar.zip";
  int error = 0;
  zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  ASSERT_TRUE(addSample(z, ""));
  ASSERT_EQ(zip_close(z), 0);
  // Make the size fields of unit.geojson (in its local header and in the
  // central directory) claim 1 GiB.
  std::string bytes = readFile(archive);
  const std::string name = "unit.geojson";
  int patched = 0;
  for (size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1)) {
    size_t sizeField = 0;
    if (at >= 30 && bytes.compare(at - 30, 4, "PK\x03\x04") == 0) sizeField = at - 30 + 22;
    if (at >= 46 && bytes.compare(at - 46, 4, "PK\x01\x02") == 0) sizeField = at - 46 + 24;
    if (sizeField == 0) continue;
    const uint32_t claim = 1u << 30;
    for (int i = 0; i < 4; ++i) bytes[sizeField + i] = static_cast<char>((claim >> (8 * i)) & 0xff);
    ++patched;
  }
  ASSERT_EQ(patched, 2);
  writeFile(archive, bytes);

  const ToolRun run = runTool(dir, archive);
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("its size field says 1073741824 bytes but it holds"), std::string::npos)
      << run.err;
  EXPECT_LT(run.extraRssKiB, kModestRssKiB);
}

// Running out of memory is measured with an address-space limit, which the
// sanitizers' shadow memory does not survive.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(ImdfArchiveLimits, RunningOutOfMemoryIsAnErrorWithExitStatusThree) {
  // qemu-user reserves the guest's whole address space up front (scripts/cross-test).
  if (std::getenv("IM_UNDER_EMULATOR") != nullptr) {
    GTEST_SKIP() << "an emulator's reserved address space does not fit an address-space cap";
  }
  TempDir dir;
  const std::string venue = dir / "venue";
  fs::copy(sampleDir(), venue);
  // Within the size limit of one file, beyond the memory the tool may use.
  ASSERT_TRUE(sparseFile(venue + "/unit.geojson", 200ull << 20));
  const ToolRun run = runTool(dir, venue, 160ull << 20);
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("out of memory"), std::string::npos) << run.err;
}
#endif

#endif  // IMDF2IMB_PATH

TEST(ImdfArchiveLimits, TheVenueAsAWholeHasABudget) {
  TempDir dir;
  uint64_t total = 0;
  uint64_t largest = 0;
  for (const auto& entry : fs::directory_iterator(sampleDir())) {
    total += entry.file_size();
    largest = std::max<uint64_t>(largest, entry.file_size());
  }
  const std::string archive = dir / "venue.zip";
  int error = 0;
  zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  ASSERT_TRUE(addSample(z, "venue/"));
  ASSERT_EQ(zip_close(z), 0);

  struct Case {
    const char* what;
    imdf::ReadLimits limits;
    bool read;
    const char* message;
  };
  const Case cases[] = {
      {"room for all", {largest, total}, true, ""},
      {"one file too many", {largest, total - 1}, false, "in all"},
      {"one file too large", {largest - 1, total}, false, "of one file"},
  };
  for (const std::string& venue : {sampleDir(), archive}) {
    for (const Case& k : cases) {
      const imdf::Conversion c = convert(venue, k.limits);
      EXPECT_EQ(c.status == imdf::Conversion::Status::kOk, k.read)
          << venue << ": " << k.what << "\n"
          << c.report.format(false);
      if (!k.read) {
        EXPECT_EQ(c.status, imdf::Conversion::Status::kUnreadable) << k.what;
        EXPECT_TRUE(mentions(c.report, Kind::kError, k.message)) << venue << ": " << k.what << "\n"
                                                                 << c.report.format(false);
      }
    }
  }
}

}  // namespace
