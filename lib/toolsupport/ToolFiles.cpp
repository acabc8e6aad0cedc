#include "ToolFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <utility>

#include <unistd.h>

namespace imtool {

namespace {

// Appends the rest of file to bytes; false on a read error. stdio rather
// than a stream buffer: a stream buffer copy ends quietly at a read error
// (a directory given as the input read as an empty file), ferror does not.
template <typename Bytes>
bool readAll(std::FILE* file, Bytes& bytes) {
  char chunk[1 << 16];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return std::ferror(file) == 0;
}

bool writeAll(std::FILE* file, const void* data, size_t size) {
  return size == 0 || std::fwrite(data, 1, size, file) == size;
}

}  // namespace

ToolFiles::ToolFiles(std::string toolName) : mToolName(std::move(toolName)) {}

bool ToolFiles::read(const std::string& path, std::string& text) const {
  return readInto(path, text);
}

bool ToolFiles::read(const std::string& path, std::vector<uint8_t>& bytes) const {
  return readInto(path, bytes);
}

template <typename Bytes>
bool ToolFiles::readInto(const std::string& path, Bytes& bytes) const {
  bytes.clear();
  if (path == "-") {
    if (readAll(stdin, bytes)) return true;
    std::cerr << mToolName << ": error while reading " << displayName(path) << "\n";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    std::cerr << mToolName << ": cannot read " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  const bool ok = readAll(file, bytes);
  std::fclose(file);
  if (!ok) std::cerr << mToolName << ": error while reading " << path << "\n";
  return ok;
}

bool ToolFiles::write(const std::string& path, const std::string& bytes) const {
  return writeBytes(path, bytes.data(), bytes.size());
}

bool ToolFiles::write(const std::string& path, const std::vector<uint8_t>& bytes) const {
  return writeBytes(path, bytes.data(), bytes.size());
}

bool ToolFiles::writeBytes(const std::string& path, const void* data, size_t size) const {
  if (path != "-") return writeFile(path, data, size);
  if (!writeAll(stdout, data, size) || std::fflush(stdout) != 0) {
    std::cerr << mToolName << ": cannot write to standard output\n";
    return false;
  }
  return true;
}

// The process id in the temporary's name keeps two runs writing the same
// destination from sharing one temporary.
bool ToolFiles::writeFile(const std::string& path, const void* data, size_t size) const {
  const std::string temporary = path + ".tmp" + std::to_string(getpid());
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    std::cerr << mToolName << ": cannot write " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  const bool written = writeAll(file, data, size);
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::cerr << mToolName << ": cannot write " << path << ": " << std::strerror(errno) << "\n";
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

std::string ToolFiles::displayName(const std::string& path) {
  return path == "-" ? "<stdin>" : path;
}

}  // namespace imtool
