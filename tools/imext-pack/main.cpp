// imext-pack: turns a JSON description of extension objects into the
// big-endian extension blob the engine reads.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Diagnostics.h"
#include "ExtensionBlob.h"
#include "ExtensionJsonReader.h"

namespace {

enum ExitCode {
  kExitOk = 0,
  kExitBadInput = 1,  // the description was refused; nothing written
  kExitUsage = 2,     // bad command line
  kExitIo = 3,        // a file could not be read or written
};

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

struct Options {
  std::string input;
  std::string output;
  bool check = false;
  bool strict = false;
  bool quiet = false;
};

int usageError(const std::string& message) {
  std::cerr << "imext-pack: " << message << "\n"
            << "Try 'imext-pack --help'.\n";
  return kExitUsage;
}

// Returns -1 when the options are complete, else the exit code to end with.
int parseArguments(int argc, char** argv, Options& options) {
  bool endOfOptions = false;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (endOfOptions || arg == "-" || arg.empty() || arg[0] != '-') {
      positional.push_back(arg);
    } else if (arg == "--") {
      endOfOptions = true;
    } else if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return kExitOk;
    } else if (arg == "--check") {
      options.check = true;
    } else if (arg == "--strict") {
      options.strict = true;
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else {
      return usageError("unknown option '" + arg + "'");
    }
  }
  if (options.check) {
    if (positional.size() != 1) return usageError("--check expects INPUT.json only");
    options.input = positional[0];
    return -1;
  }
  if (positional.size() != 2) return usageError("expected INPUT.json and OUTPUT");
  options.input = positional[0];
  options.output = positional[1];
  return -1;
}

bool readInput(const std::string& path, std::string& text) {
  std::ostringstream buffer;
  if (path == "-") {
    buffer << std::cin.rdbuf();
    text = buffer.str();
    return !std::cin.bad();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "imext-pack: cannot read " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  buffer << in.rdbuf();
  text = buffer.str();
  if (in.bad()) {
    std::cerr << "imext-pack: error while reading " << path << "\n";
    return false;
  }
  return true;
}

bool writeAll(std::FILE* file, const std::vector<uint8_t>& bytes) {
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// Writes next to the destination and renames, so that a failed run never
// leaves a truncated blob that a build would take for up to date.
bool writeOutput(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (path == "-") {
    if (!writeAll(stdout, bytes) || std::fflush(stdout) != 0) {
      std::cerr << "imext-pack: cannot write to standard output\n";
      return false;
    }
    return true;
  }
  const std::string temporary = path + ".tmp" + std::to_string(getpid());
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    std::cerr << "imext-pack: cannot write " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  const bool written = writeAll(file, bytes);
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::cerr << "imext-pack: cannot write " << path << ": " << std::strerror(errno) << "\n";
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const int parsed = parseArguments(argc, argv, options);
  if (parsed >= 0) return parsed;

  std::string text;
  if (!readInput(options.input, text)) return kExitIo;

  imbjson::Diagnostics diagnostics;
  diagnostics.setStrict(options.strict);
  imext::ExtensionBlob blob;
  imext::ExtensionJsonReader reader(diagnostics);
  const bool ok = reader.read(text, blob) && !diagnostics.hasErrors();
  const std::string where = options.input == "-" ? "<stdin>" : options.input;
  for (const imbjson::Diagnostic& d : diagnostics.errors()) {
    std::cerr << where << ": error: " << d.where << ": " << d.message << "\n";
  }
  if (!options.quiet) {
    for (const imbjson::Diagnostic& d : diagnostics.warnings()) {
      std::cerr << where << ": warning: " << d.where << ": " << d.message << "\n";
    }
  }
  if (!ok) {
    std::cerr << "imext-pack: " << where << " refused, nothing written\n";
    return kExitBadInput;
  }
  const std::vector<uint8_t> bytes = imext::pack(blob);
  if (options.check) return kExitOk;
  return writeOutput(options.output, bytes) ? kExitOk : kExitIo;
}
