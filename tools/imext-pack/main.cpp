// imext-pack: turns a JSON description of extension objects into the
// big-endian extension blob the engine reads.
#include <iostream>
#include <string>
#include <vector>

#include "Diagnostics.h"
#include "ExtensionBlob.h"
#include "ExtensionDecodeCheck.h"
#include "ExtensionJsonReader.h"
#include "ToolArguments.h"
#include "ToolFiles.h"

namespace {

const char kToolName[] = "imext-pack";
const imtool::ToolArguments kArguments(kToolName);
const imtool::ToolFiles kFiles(kToolName);

using imtool::ToolArguments;
constexpr int kExitOk = ToolArguments::kExitOk;
constexpr int kExitBadInput = 1;  // the description was refused; nothing written
constexpr int kExitIo = ToolArguments::kExitIo;

const char kUsage[] =
    "usage: imext-pack [options] INPUT.json OUTPUT\n"
    "       imext-pack --check [options] INPUT.json\n"
    "\n"
    "Reads a description of extension objects (docs/extension-blob.md) and writes\n"
    "the extension blob. INPUT may be - for standard input, OUTPUT - for standard\n"
    "output.\n"
    "\n"
    "options:\n"
    "  --check       check and encode the description but write nothing\n"
    "  --strict      treat warnings as errors\n"
    "  --quiet       do not print warnings\n"
    "  -h, --help    print this help\n"
    "\n"
    "Errors and warnings name the place in the input: a JSON path such as\n"
    "$.objects[2].points[0][1], or a line and column for JSON syntax errors.\n"
    "\n"
    "exit status:\n"
    "  0  the blob was written (with --check: the description is sound)\n"
    "  1  the description was refused (errors printed); nothing was written\n"
    "  2  bad command line\n"
    "  3  the input could not be read or the output not written\n";

// The parsed command line. With check set, output stays empty, because parseArguments returns
// before filling it.
struct Options {
  std::string input;
  std::string output;
  bool check = false;
  bool strict = false;
  bool quiet = false;
};

// Returns -1 when the options are complete, else the exit code to end with.
int parseArguments(int argc, char** argv, Options& options) {
  std::vector<std::string> positional;
  // The callback ignores the argument index, since none of these options takes a value. An option
  // that does would have to advance it.
  const int walked = kArguments.walk(
      argc, argv, kUsage,
      [&](const std::string& arg, int&) {
        if (arg == "--check") {
          options.check = true;
        } else if (arg == "--strict") {
          options.strict = true;
        } else if (arg == "--quiet") {
          options.quiet = true;
        } else {
          return ToolArguments::kUnknown;
        }
        return ToolArguments::kTaken;
      },
      positional);
  if (walked != ToolArguments::kTaken) return walked;
  // Decided after the walk, so --check may stand before or after the path. A second path is
  // refused here, not ignored.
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

}  // namespace

// Takes the input through four stages: text, ExtensionBlob, packed bytes, output. Each stage can
// end the run with its own message or exit status, and the output file is touched only in the
// last.
int main(int argc, char** argv) {
  Options options;
  const int parsed = parseArguments(argc, argv, options);
  if (parsed >= 0) return parsed;

  std::string text;
  if (!kFiles.read(options.input, text)) return kExitIo;

  imbjson::Diagnostics diagnostics;
  diagnostics.setStrict(options.strict);
  imext::ExtensionBlob blob;
  imext::ExtensionJsonReader reader(diagnostics);
  // read has to run first, as it does the work that hasErrors is asked about. Both must agree: a
  // read that returns true is still refused if errors were recorded.
  const bool ok = reader.read(text, blob) && !diagnostics.hasErrors();
  const std::string where = imtool::ToolFiles::displayName(options.input);
  // Printed before the verdict and for accepted input too, so warnings show up even when the blob
  // is written.
  std::cerr << diagnostics.report(where, options.quiet);
  if (!ok) {
    std::cerr << "imext-pack: " << where << " refused, nothing written\n";
    return kExitBadInput;
  }
  const std::vector<uint8_t> bytes = imext::pack(blob);
  std::string error;
  // Tests the packed bytes themselves, not the description, before anything is written. A failure
  // counts as refused input and gives exit status 1. Standing ahead of the check branch, it also
  // runs under --check, which thus covers reading, packing and decoding.
  if (!imext::checkExtensionDecodes(bytes, &error)) {
    std::cerr << "imext-pack: " << where << " refused, nothing written: " << error << "\n";
    return kExitBadInput;
  }
  if (options.check) {
    // May use standard output because no blob is sent there in this mode; the refusals go to
    // standard error. With --quiet, success is told by the exit status alone.
    if (!options.quiet) std::cout << "imext-pack: " << where << " is sound, nothing written\n";
    return kExitOk;
  }
  // From here on only writing can fail, which gives 3 and not the 1 of a refused description.
  return kFiles.write(options.output, bytes) ? kExitOk : kExitIo;
}
