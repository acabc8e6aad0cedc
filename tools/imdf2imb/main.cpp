// imdf2imb: converts an IMDF venue (a directory of GeoJSON feature
// collections) into a building blob and, optionally, its JSON description.
#include <cctype>
#include <cstdint>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "BuildingJsonWriter.h"
#include "ImdfConversion.h"
#include "ToolArguments.h"
#include "ToolFiles.h"
#include "imbwriter.h"

namespace {

const char kToolName[] = "imdf2imb";
const imtool::ToolArguments kArguments(kToolName);
const imtool::ToolFiles kFiles(kToolName);

using imtool::ToolArguments;
constexpr int kExitOk = ToolArguments::kExitOk;
constexpr int kExitRefused = 1;  // the venue was refused (errors printed); nothing written
constexpr int kExitIo = ToolArguments::kExitIo;

// The limits and exit codes are spelled out here as plain text, so a change to the constants or
// checks below has to be repeated by hand.
const char kUsage[] =
    "usage: imdf2imb [options] DIR OUTPUT.imb\n"
    "\n"
    "Converts the IMDF venue in DIR (a directory or a .zip archive: manifest.json,\n"
    "venue.geojson, level.geojson, unit.geojson,\n"
    "opening.geojson, amenity.geojson, occupant.geojson, anchor.geojson,\n"
    "footprint.geojson, ...) into a building blob (status byte 0 and the payload).\n"
    "OUTPUT may be - for standard output. docs/imdf-import.md describes the mapping.\n"
    "\n"
    "options:\n"
    "  --json FILE          also write the building description (the JSON that\n"
    "                       imb-pack reads; docs/building-json.md)\n"
    "  --id-map FILE        also write the identifier table: kind, short identifier\n"
    "                       in the blob, IMDF identifier (tab-separated)\n"
    "  --building ID        import the levels of this IMDF building alone (a venue\n"
    "                       with several lists them, with their level counts)\n"
    "  --building-id ID     the building identifier (1 to 12 of A-Z a-z 0-9 . _ -);\n"
    "                       default: derived from the venue's identifier\n"
    "  --data-version N     the data version (default 1); raise it when the venue\n"
    "                       changes so that caches take the new data\n"
    "  --key 0xHEX          scramble with this 64-bit key instead of the build's\n"
    "  --strict             anything dropped is an error (what the mapping leaves\n"
    "                       out by design, such as corridors, is not)\n"
    "  --quiet              print errors only\n"
    "  -h, --help           print this help\n"
    "\n"
    "Standard error gets one line per feature dropped or changed, naming the file\n"
    "and the feature's identifier, then a summary of counts.\n"
    "\n"
    "exit status:\n"
    "  0  the blob (and the other files asked for) were written\n"
    "  1  the venue was refused (errors printed, or drops with --strict);\n"
    "     nothing was written\n"
    "  2  bad command line\n"
    "  3  the directory or a file in it could not be read (or is too large, or\n"
    "     memory ran out), or an output not written\n";

// What the command line asked for. An empty json or idMap means that output was not requested, and
// key counts only when haveKey is set, so a given key of 0 still differs from no key.
struct Options {
  std::string directory;
  std::string output;
  std::string json;
  std::string idMap;
  imdf::ImportOptions import;
  bool haveKey = false;
  uint64_t key = 0;
  bool strict = false;
  bool quiet = false;
};

// The identifier names the building's cache file, so only plain characters.
bool validBuildingId(const std::string& id) {
  // The two dot names need their own test, since they consist of allowed characters and would pass
  // the loop below.
  if (id.empty() || id.size() > imbwriter::kBuildingIdWidth || id == "." || id == "..")
    return false;
  for (unsigned char c : id) {
    if (!std::isalnum(c) && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

// Accepts decimal digits alone, without sign or blanks, and leaves out unchanged when it returns
// false.
bool parseVersion(const std::string& text, int32_t& out) {
  // Ten digits are enough for 2147483647 and keep the sum far inside long long: the largest value
  // the loop can reach is 9999999999. The range test after the loop can therefore be a plain
  // comparison, which turns down 2147483648. Leading zeros count towards the ten.
  if (text.empty() || text.size() > 10) return false;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > INT32_MAX) return false;
  out = static_cast<int32_t>(value);
  return true;
}

// Takes one option of argv (and its value); see ToolArguments::walk.
int takeOption(int argc, char** argv, const std::string& arg, int& i, Options& o) {
  // Moves the caller's i onto the value, so that the value is not looked at again as an argument
  // of its own. When nothing follows the option, both i and out stay as they were.
  auto value = [&](std::string& out) {
    if (i + 1 >= argc) return false;
    out = argv[++i];
    return true;
  };
  std::string v;
  if (arg == "--json") {
    if (!value(o.json)) return kArguments.usageError("--json needs a file name");
  } else if (arg == "--id-map") {
    if (!value(o.idMap)) return kArguments.usageError("--id-map needs a file name");
  } else if (arg == "--building") {
    if (!value(v) || v.empty())
      return kArguments.usageError("--building needs an IMDF building id");
    o.import.building = v;
  } else if (arg == "--building-id") {
    // The order matters: v holds the argument only once value() has succeeded. The id reaches the
    // import options only after the check.
    if (!value(v) || !validBuildingId(v)) {
      // The 12 in this message is literal, whereas validBuildingId tests against
      // imbwriter::kBuildingIdWidth; the two have to agree.
      return kArguments.usageError(
          "--building-id needs 1 to 12 of A-Z a-z 0-9 . _ - (not . or ..)");
    }
    o.import.buildingId = v;
  } else if (arg == "--data-version") {
    if (!value(v) || !parseVersion(v, o.import.dataVersion)) {
      return kArguments.usageError("--data-version needs a whole number from 0 to 2147483647");
    }
  } else if (arg == "--key") {
    // Any result other than kTaken is handed straight back as the outcome of this option, so
    // haveKey is set only for a key that was accepted.
    const int bad = kArguments.keyOption(argc, argv, i, o.key);
    if (bad != ToolArguments::kTaken) return bad;
    o.haveKey = true;
  } else if (arg == "--strict") {
    o.strict = true;
  } else if (arg == "--quiet") {
    o.quiet = true;
  } else {
    return ToolArguments::kUnknown;
  }
  return ToolArguments::kTaken;
}

// Returns -1 when the options are complete, else the exit code to end with.
int parseArguments(int argc, char** argv, Options& o) {
  std::vector<std::string> positional;
  const int walked = kArguments.walk(
      argc, argv, kUsage,
      [&](const std::string& arg, int& i) { return takeOption(argc, argv, arg, i, o); },
      positional);
  // Ends here for whatever stopped the walk; its code becomes the program's exit status.
  if (walked != ToolArguments::kTaken) return walked;
  if (positional.size() != 2) return kArguments.usageError("expected DIR and OUTPUT.imb");
  o.directory = positional[0];
  o.output = positional[1];
  if (o.output == "-" && (o.json == "-" || o.idMap == "-")) {
    return kArguments.usageError("only one output can go to standard output");
  }
  return -1;
}

// Goes from options to conversion to report to outputs and returns the exit status. No output is
// written until the conversion has come back with kOk.
int run(int argc, char** argv) {
  Options o;
  const int parsed = parseArguments(argc, argv, o);
  if (parsed >= 0) return parsed;

  const uint64_t key = o.haveKey ? o.key : imbwriter::defaultScrambleKey();
  // Strictness is passed into the conversion, and the status it returns decides whether the venue
  // is accepted. The count of drops further down only chooses what gets printed.
  imdf::Conversion c = imdf::convertDirectory(o.directory, o.import, key, o.strict);
  if (c.status == imdf::Conversion::Status::kUnreadable) {
    // Nothing was imported, so a summary of counts would only be noise.
    for (const imdf::ImportReport::Line& line : c.report.lines()) {
      // Only error lines are printed in this case, even without --quiet.
      if (line.kind == imdf::ImportReport::Kind::kError) {
        std::cerr << "imdf2imb: " << line.file << ": " << line.message << "\n";
      }
    }
    return kExitIo;
  }
  // A refusal under --strict --quiet still says what was dropped: that is
  // the reason for it.
  const bool refusedForDrops =
      o.strict && c.report.numberOf(imdf::ImportReport::Kind::kDropped) > 0;
  // Needs all three: --quiet, a failed conversion, and drops under --strict. In the remaining
  // cases the report is formatted as usual, with the quiet flag passed along.
  if (o.quiet && c.status != imdf::Conversion::Status::kOk && refusedForDrops) {
    std::cerr << c.report.formatLines(
        {imdf::ImportReport::Kind::kError, imdf::ImportReport::Kind::kDropped});
  } else {
    std::cerr << c.report.format(o.quiet);
  }
  // Comes after the report, so that the reasons stand above this closing line on standard error.
  if (c.status != imdf::Conversion::Status::kOk) {
    std::cerr << "imdf2imb: " << o.directory << " refused, nothing written\n";
    return kExitRefused;
  }
  // Every output is prepared before the first is written: a refused run
  // writes nothing.
  if (!o.json.empty() && !kFiles.write(o.json, imdf::buildingJson(c.building))) return kExitIo;
  // Reached only if the JSON was written or not asked for. The first write that fails ends the
  // run.
  if (!o.idMap.empty() && !kFiles.write(o.idMap, imdf::identifierTable(c.identifiers))) {
    return kExitIo;
  }
  // The blob goes last, so it is not written when one of the requested side files failed.
  return kFiles.write(o.output, c.response) ? kExitOk : kExitIo;
}

}  // namespace

// Running out of memory shares the exit status of read and write failures, as the usage text says.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // The library reports this itself; what is left is writing the outputs.
    std::cerr << "imdf2imb: out of memory\n";
    return kExitIo;
  }
}
