// Extension descriptions in JSON: faults are reported at their JSON path,
// what the writer packs decodes in the engine to the objects described, and
// the imext-pack program gives scripts exit codes they can trust.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../DataManager/DataManagerTestSupport.h"
#include "Diagnostics.h"
#include "ExtensionBlob.h"
#include "ExtensionJsonReader.h"
#include "IMDataManager.h"
#include "TestPaths.h"

namespace {

// Left open inside the objects array: the test appends a case's objects and then "]}" to complete
// the document, so the first object of a case is always $.objects[0]. Anything here that drew a
// report of its own could come first in the list and displace the one a case expects.
const char kPrefix[] = "{\"floors\": [1], \"objects\": [";
// Accepted when it stands alone, so joining it to itself leaves the repeated id as the only fault,
// reported at the second copy, $.objects[1].id.
const char kPoint[] =
    "{\"geometry\": \"point\", \"id\": \"P1\", \"points\": [[116.4005, 39.9005]]}";

struct FaultCase {
  const char* name;
  std::string objects;  // the objects array's content
  bool error;           // false: a warning only
  const char* where;    // the JSON path (or position) the report names
};

class ExtensionJsonFaults : public testing::TestWithParam<FaultCase> {};

// Reads one faulty document and checks two things: whether the reader accepts it, and where the
// first report of the expected severity points. A case that only warns must still be accepted, so
// ok is the opposite of error.
TEST_P(ExtensionJsonFaults, AreReportedWhereTheyAre) {
  const FaultCase& c = GetParam();
  imbjson::Diagnostics diagnostics;
  imext::ExtensionJsonReader reader(diagnostics);
  imext::ExtensionBlob blob;
  bool ok = reader.read(std::string(kPrefix) + c.objects + "]}", blob);
  EXPECT_EQ(ok, !c.error) << diagnostics.format();
  const std::vector<imbjson::Diagnostic>& found =
      c.error ? diagnostics.errors() : diagnostics.warnings();
  // An assertion rather than an expectation, because found[0] below is undefined on an empty list.
  ASSERT_FALSE(found.empty()) << diagnostics.format();
  EXPECT_EQ(found[0].where.rfind(c.where, 0), 0u) << found[0].where << ": " << found[0].message;
}

// Paths count from 0 and points are longitude, latitude: the bad 86.0 is the second number of the
// second point, hence points[1][1]. The overlong identifier has 25 characters. A syntax error
// leaves no JSON value to name, so that case expects a text position instead. The lambda turns
// name into the test's suffix, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtensionJsonFaults,
    testing::Values(
        FaultCase{"UnknownGeometry",
                  "{\"geometry\": \"area\", \"id\": \"A\", \"points\": [[116.4, 39.9]]}", true,
                  "$.objects[0].geometry"},
        FaultCase{"LatitudeBeyondTheProjection",
                  "{\"geometry\": \"line\", \"id\": \"R\", \"points\": [[116.4, 39.9], [116.4, "
                  "86.0]]}",
                  true, "$.objects[0].points[1][1]"},
        FaultCase{"MissingIdentifier", "{\"geometry\": \"point\", \"points\": [[116.4, 39.9]]}",
                  true, "$.objects[0].id"},
        FaultCase{"IdentifierLongerThanItsField",
                  "{\"geometry\": \"point\", \"id\": \"0123456789012345678901234\", \"points\": "
                  "[[116.4, 39.9]]}",
                  true, "$.objects[0].id"},
        FaultCase{"IdentifierUsedTwice", std::string(kPoint) + ", " + kPoint, true,
                  "$.objects[1].id"},
        FaultCase{"AnchorWithoutDirection",
                  "{\"geometry\": \"line\", \"id\": \"R\", \"name\": \"Road\", \"points\": "
                  "[[116.4, 39.9], [116.5, 39.9]], \"anchors\": [[116.45, 39.9]]}",
                  true, "$.objects[0].anchors[0]"},
        FaultCase{"MisspeltMember",
                  "{\"geometry\": \"point\", \"id\": \"P\", \"nmae\": \"x\", \"points\": [[116.4, "
                  "39.9]]}",
                  false, "$.objects[0].nmae"},
        FaultCase{"ObjectWithoutPoints", "{\"geometry\": \"point\", \"id\": \"P\", \"points\": []}",
                  true, "$.objects[0].points"},
        FaultCase{"SyntaxError", "{\"geometry\": }", true, "line 1, column"},
        FaultCase{"AreaOfTwoPoints",
                  "{\"geometry\": \"polygon\", \"id\": \"A\", \"points\": [[116.4, 39.9], [116.5, "
                  "39.9]]}",
                  false, "$.objects[0].points"},
        FaultCase{"AnchorsOnARoadWithoutName",
                  "{\"geometry\": \"line\", \"id\": \"R\", \"points\": [[116.4, 39.9], [116.5, "
                  "39.9]], \"anchors\": [[116.45, 39.9, 90]]}",
                  false, "$.objects[0].anchors"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not a failure, so a caller comparing two files must also check that one of them has
// content.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Follows one description through the whole chain: the reader fills a blob, pack turns it into
// bytes, and the data manager decodes those bytes into features whose fields are compared with the
// JSON.
TEST(ExtensionJsonRoundTrip, TheEngineDecodesWhatWasDescribed) {
  const std::string json =
      "{\"header\": 7, \"floors\": [-1, 1], \"objects\": ["
      "{\"geometry\": \"line\", \"id\": \"R1\", \"name\": \"Ring Road\", \"category\": 12,"
      " \"symbolType\": \"road\", \"points\": [[116.4001, 39.9001], [116.4009, 39.9001]],"
      " \"anchors\": [[116.4005, 39.9001, 90], [116.4008, 39.9001, 270]], \"text\": \"路\"},"
      "{\"geometry\": \"polygon\", \"id\": \"A1\", \"name\": \"Plaza\", \"points\":"
      " [[116.4001, 39.9002], [116.4003, 39.9002], [116.4003, 39.9004]]}]}";
  imbjson::Diagnostics diagnostics;
  imext::ExtensionJsonReader reader(diagnostics);
  imext::ExtensionBlob blob;
  ASSERT_TRUE(reader.read(json, blob)) << diagnostics.format();
  // Declared before dm and so destroyed after it: the buffer stays valid for every check below,
  // whether or not the manager keeps its own copy.
  std::vector<uint8_t> bytes = imext::pack(blob);

  IMData::IMDataManager dm;
  ASSERT_TRUE(imtest::adopt(dm, imtest::mallBuilding()));
  ASSERT_EQ(dm.setExtensionData(bytes.data(), static_cast<int>(bytes.size())), 0);
  ASSERT_EQ(dm.mCurrentExtensionFeatures.mFeatures.size(), 2u);
  // Features keep the order of the objects array, so index 0 is the road and index 1 the plaza.
  const IndoorMap::IMFeature* road = dm.mExtensionFeatures[0];
  EXPECT_EQ(road->mType, IndoorMap::kFeatureExtensionLine);
  EXPECT_STREQ(road->mName.text(), "Ring Road");
  EXPECT_STREQ(road->mId.text(), "R1");
  EXPECT_EQ(road->mCategory, 12);
  EXPECT_STREQ(road->mExtensionInfo.symbolType.text(), "road");
  EXPECT_STREQ(road->mExtensionInfo.text.text(), "路");
  // The third number of each anchor ends up here, one value per anchor in order: 90, then 270.
  ASSERT_EQ(road->mExtensionInfo.values.size(), 2u);
  EXPECT_FLOAT_EQ(road->mExtensionInfo.values[1], 270.0f);
  // The floors are given once for the whole description, yet are found on the feature itself. The
  // -1 checks that the sign of a floor survives packing.
  ASSERT_EQ(road->mExtensionInfo.floorIndexes.size(), 2u);
  EXPECT_EQ(road->mExtensionInfo.floorIndexes[0], -1);
  // The outline is described by three corners and decodes to three points, with no closing copy of
  // the first one added.
  EXPECT_EQ(dm.mExtensionFeatures[1]->mGeometry.mPointsCount, 3);
}

#ifdef IMEXT_PACK_PATH

// Gives each test a new directory of its own and runs the program through the shell, so that what
// is checked is the exit code a script would see.
class ImextPackTool : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the XXXXXX in place, so this must be a writable array and not a pointer
    // to a literal.
    char pattern[] = "/tmp/imext-pack-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mDir = pattern;
  }
  void TearDown() override {
    // rmdir removes only an empty directory, so a file that a new test writes must be added to
    // this list or the directory stays behind. Removing a name that was never created just fails,
    // and the result is ignored.
    for (const char* name : {"out.bin", "bad.json", "warn.json", "piped.bin"}) {
      std::remove(file(name).c_str());
    }
    rmdir(mDir.c_str());
  }
  std::string file(const char* name) const { return mDir + "/" + name; }
  // Returns the exit code, or -1 if the shell did not end normally, a value no expected code can
  // equal. The redirections are appended last, so they override an earlier output redirection in
  // the command.
  static int run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string mDir;
};

TEST_F(ImextPackTool, ExitCodesScriptsCanTrust) {
  const std::string pack = IMEXT_PACK_PATH;
  const std::string sample = imtest::sourcePath("data/sample/extension.json");
  std::ofstream(file("bad.json")) << "{\"floors\": [1], \"objects\": [{\"geometry\": 3}]}";
  // Draws a warning but no error: the same file passes --check and fails once --strict is added.
  std::ofstream(file("warn.json")) << "{\"floors\": [], \"objects\": []}";

  EXPECT_EQ(run(pack + " --help"), 0);
  EXPECT_EQ(run(pack), 2);
  EXPECT_EQ(run(pack + " --frobnicate " + sample + " " + file("out.bin")), 2);
  EXPECT_EQ(run(pack + " " + file("missing.json") + " " + file("out.bin")), 3);
  EXPECT_EQ(run(pack + " " + file("bad.json") + " " + file("out.bin")), 1);
  EXPECT_NE(access(file("out.bin").c_str(), F_OK), 0) << "a refused input writes nothing";
  EXPECT_EQ(run(pack + " " + sample + " " + mDir + "/no-such-dir/out.bin"), 3);
  EXPECT_EQ(run(pack + " --check " + file("warn.json")), 0);
  EXPECT_EQ(run(pack + " --check --strict " + file("warn.json")), 1);
  EXPECT_EQ(run(pack + " --check --strict " + sample), 0);
  EXPECT_NE(access(file("out.bin").c_str(), F_OK), 0) << "--check writes nothing";

  // The program writes what the build packed, to a file or through a pipe.
  ASSERT_EQ(run(pack + " --strict " + sample + " " + file("out.bin")), 0);
  const std::string built = readFile(imtest::buildDataPath("sample-extension.bin"));
  // Without this, two unreadable files would both read as empty and compare equal.
  EXPECT_FALSE(built.empty());
  EXPECT_EQ(readFile(file("out.bin")), built);
  // Calls the shell directly because run() would discard the output wanted here. Standard error is
  // kept out of the file, which must match byte for byte. A pipeline's status is that of its last
  // command, so the code tested is the packer's and not cat's.
  const int piped = std::system(
      ("cat " + sample + " | " + pack + " - - 2>/dev/null >" + file("piped.bin")).c_str());
  ASSERT_TRUE(WIFEXITED(piped) && WEXITSTATUS(piped) == 0);
  EXPECT_EQ(readFile(file("piped.bin")), built);
}

#endif

}  // namespace
