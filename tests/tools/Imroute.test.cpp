// The imroute tool as scripts run it: what it prints for a route, the exit
// status and the reason for each kind of failure.
#ifdef IMROUTE_PATH

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "TestPaths.h"

namespace {

// Filled by position in runImroute, so the order of the fields matters. The status is -1 when the
// shell did not exit normally.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// A missing file and an empty one both give an empty string.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The arguments go to the shell unquoted so that it splits them; a path containing spaces must
// therefore arrive already quoted, as sample() supplies it. Both output streams are caught in
// separate files, so a test can tell which one a message went to.
ToolRun runImroute(const std::string& arguments) {
  // The process id keeps test processes running at the same time from overwriting each other's
  // files.
  const std::string stem = ::testing::TempDir() + "imroute-" + std::to_string(getpid());
  const std::string command = std::string("'") + IMROUTE_PATH + "' " + arguments + " >'" + stem +
                              ".out' 2>'" + stem + ".err'";
  const int status = std::system(command.c_str());
  // Both files are read here, before they are removed below.
  ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readAll(stem + ".out"),
              readAll(stem + ".err")};
  std::remove((stem + ".out").c_str());
  std::remove((stem + ".err").c_str());
  return run;
}

std::string sample() { return "'" + imtest::buildDataPath("sample.imb") + "'"; }

TEST(ImrouteTool, PrintsTheRouteJsonThenItsLengthTimeAndFloors) {
  const ToolRun run = runImroute(sample() + " CBM-P0025 CBM-S0075");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string firstLine = run.out.substr(0, run.out.find('\n'));
  // The JSON must start at the very first character, so a script can take line one and parse it
  // alone.
  EXPECT_EQ(firstLine.rfind("{\"route\":[{\"status\":\"0\"", 0), 0u) << firstLine;
  // The leading newline in these patterns requires each label to begin a line, which also places
  // it after the JSON line.
  EXPECT_NE(run.out.find("\nlength: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\ntime: "), std::string::npos);
  EXPECT_NE(run.out.find("\nfloor 1: "), std::string::npos);
  EXPECT_NE(run.out.find("\nfloor 2: "), std::string::npos);
  EXPECT_NE(run.err.find("corners"), std::string::npos);
}

// Uses the same two places as the test above, so the option is the only difference. The word
// escalator must be absent from the whole of standard output, the JSON line included.
TEST(ImrouteTool, StepFreeTakesALift) {
  const ToolRun run = runImroute("--step-free " + sample() + " CBM-P0025 CBM-S0075");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("take the lift"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("escalator"), std::string::npos);
}

struct FailureCase {
  const char* name;
  const char* arguments;  // after the tool; SAMPLE stands for the sample blob
  int status;
  const char* says;  // on standard error
};

class ImrouteFailures : public ::testing::TestWithParam<FailureCase> {};

// Checks the status and a fragment of the reason on standard error, so the rest of the wording may
// change freely.
TEST_P(ImrouteFailures, ExitWithTheirStatusAndReason) {
  const FailureCase& c = GetParam();
  std::string arguments = c.arguments;
  // The path comes from a function call, so it is put in at run time. Only the first SAMPLE is
  // replaced, 6 being the length of that word; a case without it, such as MissingFile, runs as
  // written.
  const size_t at = arguments.find("SAMPLE");
  if (at != std::string::npos) arguments.replace(at, 6, sample());
  const ToolRun run = runImroute(arguments);
  EXPECT_EQ(run.status, c.status) << run.out << run.err;
  EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
}

// Status 1 means the request was understood but gave no route, 2 that the command line was wrong,
// and 3 that the blob could not be read. Avoiding 701, 702 and 703 together leaves nothing joining
// floors 1 and 2, the two floors the route between these places uses.
const FailureCase kFailures[] = {
    {"UnknownPlace", "SAMPLE NOPE CBM-S0075", 1, "no shop or facility has the identifier 'NOPE'"},
    {"PointOffTheBuilding", "SAMPLE 113.93,22.53,1 CBM-S0075", 1, "outside every region"},
    {"AvoidingEveryConnector", "--avoid 701,702,703 SAMPLE CBM-P0025 CBM-S0075", 1,
     "links floor 1 with floor 2"},
    {"MissingPlace", "SAMPLE CBM-P0025", 2, "expected BLOB FROM TO"},
    {"BadAvoidList", "--avoid lifts SAMPLE CBM-P0025 CBM-S0075", 2, "--avoid needs"},
    {"UnknownOption", "--fast SAMPLE CBM-P0025 CBM-S0075", 2, "unknown option"},
    {"MissingFile", "/nonexistent/blob.imb A B", 3, "cannot read"},
};

INSTANTIATE_TEST_SUITE_P(ImrouteTool, ImrouteFailures, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

// Help that was asked for is a success, so its text is expected on standard output with status 0.
TEST(ImrouteTool, HelpListsTheExitStatuses) {
  const ToolRun run = runImroute("--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("exit status"), std::string::npos);
}

}  // namespace

#endif  // IMROUTE_PATH
