// The input and output files of a command-line tool, with the tool's name in
// every message, so that each tool reports a file it cannot read or write in
// the same words and a script sees the same failures from all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace imtool {

class ToolFiles {
 public:
  // toolName starts every message ("imb-pack: cannot read ...").
  explicit ToolFiles(std::string toolName);

  // Reads the whole of path, or of standard input for "-". On failure prints
  // "<tool>: cannot read PATH: <reason>" or "<tool>: error while reading PATH"
  // and returns false; a read error is never taken for the end of the file.
  bool read(const std::string& path, std::string& text) const;
  bool read(const std::string& path, std::vector<uint8_t>& bytes) const;

  // Writes bytes to path, or to standard output for "-". A file is written
  // next to its destination under an unpredictable name (created exclusively,
  // never through a link), flushed and renamed over it, so a failed run never
  // leaves a truncated file that a build would take for up to date, and a
  // link planted beside the destination is never followed. On failure
  // prints "<tool>: cannot write PATH: <reason>" and returns false.
  bool write(const std::string& path, const std::string& bytes) const;
  bool write(const std::string& path, const std::vector<uint8_t>& bytes) const;

  // The name messages about the input use: "<stdin>" for "-".
  static std::string displayName(const std::string& path);

 private:
  template <typename Bytes>
  bool readInto(const std::string& path, Bytes& bytes) const;
  bool writeBytes(const std::string& path, const void* data, size_t size) const;
  bool writeFile(const std::string& path, const void* data, size_t size) const;
  // Opens a new temporary beside path under an unpredictable name; the
  // descriptor, or -1 with errno set.
  static int createTemporary(const std::string& path, std::string& temporary);

  std::string mToolName;
};

}  // namespace imtool
