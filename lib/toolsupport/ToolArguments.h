// The command-line pieces every tool shares: the usage error and the
// scrambling key option, so a mistyped command reads the same everywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace imtool {

class ToolArguments {
 public:
  // Exit statuses every tool gives the same meaning, so a script can trust
  // them from tool to tool: success, a bad command line, a file that could
  // not be read or written. Status 1 is each tool's own refusal of its input.
  static constexpr int kExitOk = 0;
  static constexpr int kExitUsage = 2;
  static constexpr int kExitIo = 3;

  // What an option handler answers for argv[i]: kTaken when the option (and
  // any value it read with ++i) was understood, kUnknown when it is not one
  // of the tool's options, or an exit status to end the tool with.
  static constexpr int kTaken = -1;
  static constexpr int kUnknown = -2;
  using OptionHandler = std::function<int(const std::string& option, int& i)>;

  // toolName starts every message and names the help to try.
  explicit ToolArguments(std::string toolName);

  // Prints "<tool>: message" and "Try '<tool> --help'." and returns
  // kExitUsage, for "return usageError(...)" in argument parsing.
  int usageError(const std::string& message) const;

  // Walks the command line the way every tool reads it: words that do not
  // start with '-' (and "-" itself, standard input or output) are positional,
  // "--" ends the options, -h and --help print usage and end with kExitOk,
  // anything else goes to handler, and an option nobody knows is a usage
  // error. Returns kTaken when the tool should go on, else its exit status.
  int walk(int argc, char** argv, const char* usage, const OptionHandler& handler,
           std::vector<std::string>& positional) const;

  // Reads the value of --key at argv[i + 1] into key: kTaken, or the usage
  // error's status.
  int keyOption(int argc, char** argv, int& i, uint64_t& key) const;

  // Exactly "0x" and 1 to 16 hexadecimal digits: a key given in any looser
  // form is more likely a mistake than a key. key is unchanged on false.
  static bool parseKey(const std::string& text, uint64_t& key);

 private:
  std::string mToolName;
};

}  // namespace imtool
