// The command-line pieces every tool shares: the usage error and the
// scrambling key option, so a mistyped command reads the same everywhere.
#pragma once

#include <cstdint>
#include <string>

namespace imtool {

class ToolArguments {
 public:
  // The exit status of a bad command line, the same in every tool.
  static constexpr int kExitUsage = 2;

  // toolName starts every message and names the help to try.
  explicit ToolArguments(std::string toolName);

  // Prints "<tool>: message" and "Try '<tool> --help'." and returns
  // kExitUsage, for "return usageError(...)" in argument parsing.
  int usageError(const std::string& message) const;

  // Exactly "0x" and 1 to 16 hexadecimal digits: a key given in any looser
  // form is more likely a mistake than a key. key is unchanged on false.
  static bool parseKey(const std::string& text, uint64_t& key);

 private:
  std::string mToolName;
};

}  // namespace imtool
