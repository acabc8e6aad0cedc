// imb-pack: turns a JSON building description into a building blob.
#include <iostream>
#include <string>

#include "BuildingPacker.h"
#include "Diagnostics.h"
#include "SyntheticBuilding.h"
#include "ToolArguments.h"
#include "ToolFiles.h"
#include "imbwriter.h"

namespace {

const char kToolName[] = "imb-pack";
// Built from kToolName, so this object and kFiles must stay below it; objects at namespace scope
// in one file are initialised from top to bottom.
const imtool::ToolArguments kArguments(kToolName);
const imtool::ToolFiles kFiles(kToolName);

using imtool::ToolArguments;
// The codes for success and I/O failure come from ToolArguments, while 1 is this tool's own.
constexpr int kExitOk = ToolArguments::kExitOk;
constexpr int kExitBadInput = 1;  // the description was refused; nothing written
constexpr int kExitIo = ToolArguments::kExitIo;

const char kUsage[] =
    "usage: imb-pack [options] INPUT.json OUTPUT\n"
    "       imb-pack --check [options] INPUT.json\n"
    "       imb-pack --generate SEED [--floors N] [--shops-per-floor M] [options] OUTPUT\n"
    "\n"
    "Reads a building description (docs/building-json.md) and writes the building\n"
    "blob. INPUT may be - for standard input, OUTPUT - for standard output.\n"
    "\n"
    "With --generate it writes a large synthetic building instead, the same blob\n"
    "for the same SEED (0 to 4294967295) and sizes: N floors numbered 1 to N\n"
    "(default 10, at most 127) of M shops each (default 2000, at most 100000),\n"
    "rectangles and L-shapes in rows along corridors, with toilets, lifts,\n"
    "escalators and a service desk. The default is 20,000 shops in all.\n"
    "\n"
    "options:\n"
    "  --key 0xHEX   scramble with this 64-bit key instead of the key this build was\n"
    "                configured with (the CMake setting IM_SCRAMBLE_KEY)\n"
    "  --payload     write the payload only (i32 length + scrambled body), the form\n"
    "                the disk cache keeps; default is the service response (status\n"
    "                byte 0 followed by the payload)\n"
    "  --records     write the decompressed record stream instead (for inspection)\n"
    "  --check       check and encode the description but write nothing\n"
    "  --strict      treat warnings as errors\n"
    "  --generate SEED        write the synthetic building of this seed\n"
    "  --floors N             its number of floors (with --generate)\n"
    "  --shops-per-floor M    its shops on every floor (with --generate)\n"
    "  --quiet       do not print warnings\n"
    "  -h, --help    print this help\n"
    "\n"
    "Errors and warnings name the place in the input: a JSON path such as\n"
    "$.floors[1].shops[4].name, or a line and column for JSON syntax errors.\n"
    "\n"
    "exit status:\n"
    "  0  the blob was written (with --check: the description is sound)\n"
    "  1  the description was refused (errors printed); nothing was written\n"
    "  2  bad command line\n"
    "  3  the input could not be read or the output not written\n";

// takeOption and parseArguments fill this in; main and generate only read it.
struct Options {
  bool generate = false;
  imbgen::SyntheticOptions synthetic;
  // Set by --floors and by --shops-per-floor. The sizes have defaults of their own, so their
  // values cannot tell whether one was asked for.
  bool sizeGiven = false;
  std::string input;
  std::string output;
  // A separate flag records that --key was given, so no value of key has to stand for "none".
  bool haveKey = false;
  uint64_t key = 0;
  imbjson::BlobForm form = imbjson::BlobForm::kResponse;
  bool check = false;
  bool strict = false;
  bool quiet = false;
};

// A decimal number from min to max, nothing else.
bool parseNumber(const std::string& text, long long min, long long max, long long& value) {
  // Ten digits are enough for 4294967295 and far too few to overflow a long long. The limit counts
  // characters, so 5 padded with zeros to eleven digits is refused.
  if (text.empty() || text.size() > 10) return false;
  long long v = 0;
  for (char c : text) {
    // A sign, a space or a decimal point is refused here too, so v can never be negative.
    if (c < '0' || c > '9') return false;
    // "127" builds up as 1, then 12, then 127.
    v = v * 10 + (c - '0');
  }
  // value is written only after this check, so a refused number leaves the caller's variable as it
  // was.
  if (v < min || v > max) return false;
  value = v;
  return true;
}

// Reads the value of a numeric option at argv[i + 1]; -1 when it is sound.
int numberOption(int argc, char** argv, int& i, long long min, long long max, long long& value) {
  // Taken before i moves on: in the range message below, name is still the option while argv[i] is
  // already its value.
  const std::string name = argv[i];
  if (i + 1 >= argc) return kArguments.usageError(name + " needs a number");
  if (!parseNumber(argv[++i], min, max, value)) {
    return kArguments.usageError(name + ": '" + argv[i] + "' is not a number from " +
                                 std::to_string(min) + " to " + std::to_string(max));
  }
  // -1 cannot be mistaken for an exit code, so callers test for bad >= 0 and return anything else
  // as it is.
  return -1;
}

// Takes one option of argv (and its value); see ToolArguments::walk.
int takeOption(int argc, char** argv, const std::string& arg, int& i, bool& formGiven,
               Options& options) {
  if (arg == "--key") {
    // keyOption reports success as kTaken, not as the -1 of numberOption, hence the different
    // test.
    const int bad = kArguments.keyOption(argc, argv, i, options.key);
    if (bad != ToolArguments::kTaken) return bad;
    options.haveKey = true;
  } else if (arg == "--payload" || arg == "--records") {
    if (formGiven) return kArguments.usageError("--payload and --records exclude each other");
    formGiven = true;
    options.form = arg == "--payload" ? imbjson::BlobForm::kPayload : imbjson::BlobForm::kRecords;
  } else if (arg == "--check") {
    options.check = true;
  } else if (arg == "--generate") {
    long long seed = 0;
    // The upper bound is the largest 32-bit unsigned value, so the cast below loses nothing.
    const int bad = numberOption(argc, argv, i, 0, 4294967295LL, seed);
    if (bad >= 0) return bad;
    options.generate = true;
    options.synthetic.seed = static_cast<uint32_t>(seed);
  } else if (arg == "--floors" || arg == "--shops-per-floor") {
    // Both size options share this branch; the flag picks the upper limit and, further down, the
    // field that gets the number.
    const bool floors = arg == "--floors";
    long long n = 0;
    const int bad =
        numberOption(argc, argv, i, 1, floors ? imbgen::kMaxFloors : imbgen::kMaxShopsPerFloor, n);
    if (bad >= 0) return bad;
    (floors ? options.synthetic.floors : options.synthetic.shopsPerFloor) = static_cast<int>(n);
    options.sizeGiven = true;
  } else if (arg == "--strict") {
    options.strict = true;
  } else if (arg == "--quiet") {
    options.quiet = true;
  } else {
    return ToolArguments::kUnknown;
  }
  return ToolArguments::kTaken;
}

// Returns -1 when the options are complete, else the exit code to end with.
int parseArguments(int argc, char** argv, Options& options) {
  // Needed only while the arguments are walked, so it is kept out of Options and passed to each
  // takeOption call by reference.
  bool formGiven = false;
  std::vector<std::string> positional;
  // The callback gets i by reference, so an option that takes a value can step past it.
  const int walked = kArguments.walk(
      argc, argv, kUsage,
      [&](const std::string& arg, int& i) {
        return takeOption(argc, argv, arg, i, formGiven, options);
      },
      positional);
  if (walked != ToolArguments::kTaken) return walked;
  // Checked after the walk because options may come in any order: "--floors 3 --generate 7 OUT" is
  // valid although the size comes first.
  if (options.sizeGiven && !options.generate) {
    return kArguments.usageError("--floors and --shops-per-floor go with --generate");
  }
  if (options.generate) {
    if (options.check) return kArguments.usageError("--generate and --check exclude each other");
    if (positional.size() != 1) return kArguments.usageError("--generate expects OUTPUT only");
    options.output = positional[0];
    return -1;
  }
  // output stays empty here; main returns before it would write.
  if (options.check) {
    if (positional.size() != 1) return kArguments.usageError("--check expects INPUT.json only");
    options.input = positional[0];
    return -1;
  }
  if (positional.size() != 2) return kArguments.usageError("expected INPUT.json and OUTPUT");
  options.input = positional[0];
  options.output = positional[1];
  return -1;
}

// Encodes the synthetic building in the requested form and writes it.
int generate(const Options& options, uint64_t key) {
  const imbwriter::BuildingRecord building = imbgen::generateBuilding(options.synthetic);
  imbwriter::Bytes blob;
  std::string error;
  bool ok = false;
  // The key goes into the payload and response forms; records are encoded without one.
  switch (options.form) {
    case imbjson::BlobForm::kRecords:
      ok = imbwriter::encodeRecords(building, &blob, &error);
      break;
    case imbjson::BlobForm::kPayload:
      ok = imbwriter::encodePayload(building, key, &blob, &error);
      break;
    case imbjson::BlobForm::kResponse:
      ok = imbwriter::encodeResponse(building, key, &blob, &error);
      break;
  }
  // The decode check runs only if encoding succeeded, and it comes before the write, so a blob
  // that fails it never reaches OUTPUT. Either step leaves its reason in error.
  if (!ok || !imbjson::checkDecodes(blob, options.form, key, &error)) {
    std::cerr << "imb-pack: generated building refused: " << error << "\n";
    return kExitBadInput;
  }
  return kFiles.write(options.output, blob) ? kExitOk : kExitIo;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const int parsed = parseArguments(argc, argv, options);
  // 0 also ends the run; only the -1 of parseArguments goes on.
  if (parsed >= 0) return parsed;

  const uint64_t key = options.haveKey ? options.key : imbwriter::defaultScrambleKey();
  // Must come before the read below, since --generate leaves input empty.
  if (options.generate) return generate(options, key);

  std::string text;
  if (!kFiles.read(options.input, text)) return kExitIo;

  imbjson::Diagnostics diagnostics;
  // Set before packing, which is handed this object to report into.
  diagnostics.setStrict(options.strict);
  imbwriter::Bytes blob;
  // The blob is encoded even with --check, so that run refuses whatever a normal one would refuse
  // at this step.
  const bool ok = imbjson::packBuildingJson(text, options.form, key, blob, diagnostics);
  const std::string where = imtool::ToolFiles::displayName(options.input);
  // Printed before ok is tested, so an accepted description still shows its warnings. It goes to
  // standard error because standard output may be carrying the blob.
  std::cerr << diagnostics.report(where, options.quiet);
  if (!ok) {
    std::cerr << "imb-pack: " << where << " refused, nothing written\n";
    return kExitBadInput;
  }
  if (options.check) {
    // Silence would read as "nothing happened"; a sound file says so.
    if (!options.quiet) std::cout << "imb-pack: " << where << " is sound, nothing written\n";
    return kExitOk;
  }
  // Reached only with an accepted description, so a refused one leaves an existing OUTPUT
  // untouched.
  return kFiles.write(options.output, blob) ? kExitOk : kExitIo;
}
