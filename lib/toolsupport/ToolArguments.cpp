/*
 * Sorts a tool's command line into positional words and options, passing options other than help
 * to the tool's handler. Results share one int: the go-on and unknown answers are negative, so
 * they can't collide with the exit statuses.
 */
#include "ToolArguments.h"

#include <iostream>
#include <utility>

namespace imtool {

namespace {

// The value of one hexadecimal digit, or -1.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

ToolArguments::ToolArguments(std::string toolName) : mToolName(std::move(toolName)) {}

int ToolArguments::usageError(const std::string& message) const {
  std::cerr << mToolName << ": " << message << "\n"
            << "Try '" << mToolName << " --help'.\n";
  return kExitUsage;
}

int ToolArguments::walk(int argc, char** argv, const char* usage, const OptionHandler& handler,
                        std::vector<std::string>& positional) const {
  bool endOfOptions = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Once "--" was seen, even "-h" or a second "--" lands here as a positional word.
    if (endOfOptions || arg == "-" || arg.empty() || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      endOfOptions = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      std::cout << usage;
      return kExitOk;
    }
    // i goes by reference: a handler that reads a value advances it, so the loop resumes after
    // that value.
    const int answer = handler(arg, i);
    if (answer == kUnknown) return usageError("unknown option '" + arg + "'");
    // A handler's kExitOk also stops the walk, since 0 is not kTaken.
    if (answer != kTaken) return answer;
  }
  return kTaken;
}

int ToolArguments::keyOption(int argc, char** argv, int& i, uint64_t& key) const {
  if (i + 1 >= argc) return usageError("--key needs a value such as 0x0123456789ABCDEF");
  // The increment comes first, so argv[i] in the message below is the rejected value.
  if (!parseKey(argv[++i], key)) {
    return usageError(std::string("--key: '") + argv[i] +
                      "' is not 0x followed by 1 to 16 hexadecimal digits");
  }
  return kTaken;
}

bool ToolArguments::parseKey(const std::string& text, uint64_t& key) {
  // Two prefix characters plus at most 16 digits of 4 bits fill 64 bits exactly, so the shift
  // below loses nothing.
  if (text.size() < 3 || text.size() > 18 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
    return false;
  }
  uint64_t value = 0;
  for (size_t i = 2; i < text.size(); ++i) {
    const int digit = hexDigit(text[i]);
    if (digit < 0) return false;
    // For "0x1F": 1, then 1 * 16 + 15 = 31.
    value = (value << 4) | static_cast<uint64_t>(digit);
  }
  key = value;
  return true;
}

}  // namespace imtool
