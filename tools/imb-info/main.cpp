// imb-info: decodes a building blob with the engine's decoder and prints
// what it holds.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "BlobKind.h"
#include "BuildingSummary.h"
#include "ToolArguments.h"
#include "ToolFiles.h"
#include "indoorparser.h"

namespace {

const char kToolName[] = "imb-info";
const imtool::ToolArguments kArguments(kToolName);
const imtool::ToolFiles kFiles(kToolName);

using imtool::ToolArguments;
// The usage text below spells these statuses out as numbers, so a change here has to be made there
// too.
constexpr int kExitOk = ToolArguments::kExitOk;
constexpr int kExitBadBlob = 1;  // not a building blob, or the decoder refused it
constexpr int kExitIo = ToolArguments::kExitIo;
constexpr int kExitServiceError = 4;  // a response carrying a service error code

// Also quoted in the usage text as "default 3".
constexpr int kDefaultShopsPerFloor = 3;

const char kUsage[] =
    "usage: imb-info [options] BLOB\n"
    "\n"
    "Decodes a building blob with the engine's decoder and prints the building,\n"
    "its floors and what each floor holds. BLOB is the service response (status\n"
    "byte, then payload) or a bare payload (i32 length, then the scrambled body);\n"
    "the two are told apart by their lengths. BLOB may be - for standard input.\n"
    "\n"
    "options:\n"
    "  --json        print the summary as JSON, with every shop of every floor\n"
    "  --shops N     list the first N shops of each floor (default 3; 'all' for\n"
    "                every shop, 0 for none)\n"
    "  --key 0xHEX   unscramble with this 64-bit key instead of the key this build\n"
    "                was configured with (the CMake setting IM_SCRAMBLE_KEY)\n"
    "  -h, --help    print this help\n"
    "\n"
    "exit status:\n"
    "  0  decoded and printed\n"
    "  1  not a building blob, or the decoder refused it\n"
    "  2  bad command line\n"
    "  3  the file could not be read\n"
    "  4  the blob is a service error response (status 1, 2, 3 or another value)\n";

// haveKey is separate because no value of `key` is set aside to mean that none was given.
struct Options {
  std::string input;
  bool json = false;
  int shopsPerFloor = kDefaultShopsPerFloor;
  bool haveKey = false;
  uint64_t key = 0;
};

// At most six digits are accepted, so the largest count is 999999 and std::stoi can neither
// overflow nor throw. A minus sign is refused, which leaves "all" as the only way to get the
// negative kAllShops. On failure `count` is unchanged.
bool parseCount(const std::string& text, int& count) {
  if (text == "all") {
    count = imbinfo::BuildingSummary::kAllShops;
    return true;
  }
  if (text.empty() || text.size() > 6 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  count = std::stoi(text);
  return true;
}

// Returns -1 when the program should go on, otherwise the exit status to end with. The lambda
// handles this tool's own options and answers kUnknown for the rest, leaving those to walk().
int parseArguments(int argc, char** argv, Options& options) {
  std::vector<std::string> positional;
  const int walked = kArguments.walk(
      argc, argv, kUsage,
      [&](const std::string& arg, int& i) {
        if (arg == "--json") {
          options.json = true;
        } else if (arg == "--shops") {
          if (i + 1 >= argc || !parseCount(argv[i + 1], options.shopsPerFloor)) {
            return kArguments.usageError("--shops needs a count or 'all'");
          }
          // `i` is a reference to the walker's index, so this steps over the value and keeps it
          // from being read as the BLOB.
          ++i;
        } else if (arg == "--key") {
          const int bad = kArguments.keyOption(argc, argv, i, options.key);
          if (bad != ToolArguments::kTaken) return bad;
          options.haveKey = true;
        } else {
          return ToolArguments::kUnknown;
        }
        return ToolArguments::kTaken;
      },
      positional);
  if (walked != ToolArguments::kTaken) return walked;
  if (positional.size() != 1) return kArguments.usageError("expected one BLOB");
  options.input = positional[0];
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const int parsed = parseArguments(argc, argv, options);
  // Anything from 0 up is a finished run, including a successful one, so the test is not for
  // non-zero.
  if (parsed >= 0) return parsed;

  std::vector<uint8_t> bytes;
  if (!kFiles.read(options.input, bytes)) return kExitIo;
  const std::string where = imtool::ToolFiles::displayName(options.input);

  // Sorting out the form first gives an error response its own exit status instead of a decoder
  // failure.
  const imbinfo::BlobKind kind = imbinfo::BlobKind::classify(bytes.data(), bytes.size());
  if (kind.kind == imbinfo::BlobKind::kUnknown) {
    std::cerr << "imb-info: " << where << " is not a building blob: " << kind.reason << "\n";
    return kExitBadBlob;
  }
  // A file holding the single byte 7 prints status 7 with the note that the engine reports 3;
  // statuses 1 to 3 get no note.
  if (kind.kind == imbinfo::BlobKind::kServiceError) {
    // The engine hands 1 to 3 back unchanged and reports any other status as 3.
    const int reported = kind.status <= 3 ? kind.status : 3;
    std::cerr << "imb-info: " << where << " is a service error response: status " << kind.status;
    if (reported != kind.status) std::cerr << " (the engine reports it as 3)";
    std::cerr << "\n";
    return kExitServiceError;
  }

  // parse_data takes no key argument, so a key from the command line has to be set before the
  // call.
  if (options.haveKey) indoor_parser::setScrambleKey(options.key);
  // The offset skips the status byte of a response and is 0 for a bare payload, so the decoder
  // sees the length prefix first either way.
  indoor_parser::Building* building =
      indoor_parser::parse_data(bytes.data() + kind.payloadOffset, kind.payloadSize);
  if (building == nullptr) {
    std::cerr << "imb-info: " << where << ": the decoder refused the "
              << (kind.kind == imbinfo::BlobKind::kResponse ? "response" : "payload")
              << " (scrambled with another key, truncated or corrupt)\n";
    return kExitBadBlob;
  }
  // The summary refers to *building and copies nothing, so the building may be released only after
  // the output has been made.
  const imbinfo::BuildingSummary summary(*building);
  std::cout << (options.json ? summary.json() : summary.text(options.shopsPerFloor));
  indoor_parser::release_building_data(building);
  // Flushing before the stream is tested brings out write errors still held in the buffer, such as
  // a full disk, so they end in kExitIo rather than success.
  std::cout.flush();
  return std::cout ? kExitOk : kExitIo;
}
