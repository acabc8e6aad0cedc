#include "ToolFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <utility>

#include <fcntl.h>
#include <sys/random.h>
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

// write() may take less than asked (a signal, a pipe): loop until done.
bool writeAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t done = ::write(fd, bytes, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    size -= static_cast<size_t>(done);
  }
  return true;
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

// A temporary with a predictable name (the process id, say) lets anyone who
// can write the destination's folder plant a link there and have the tool
// overwrite whatever the link points at. The name carries 64 random bits and
// the file is created exclusively, never through a link; the permissions are
// those of a plain new file (0666 less the umask), as before.
int ToolFiles::createTemporary(const std::string& path, std::string& temporary) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    uint64_t random = 0;
    if (getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".tmp-%016llx", static_cast<unsigned long long>(random));
    temporary = path + suffix;
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Written next to the destination, flushed to the disk and renamed over it,
// so the destination is either the old file or the whole new one, also after
// a power cut.
bool ToolFiles::writeFile(const std::string& path, const void* data, size_t size) const {
  std::string temporary;
  const int fd = createTemporary(path, temporary);
  if (fd < 0) {
    std::cerr << mToolName << ": cannot write " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  const bool written = writeAll(fd, data, size) && fsync(fd) == 0;
  int savedErrno = errno;
  const bool closed = close(fd) == 0;
  if (written && !closed) savedErrno = errno;
  const bool renamed = written && closed && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (written && closed && !renamed) savedErrno = errno;
  if (!renamed) {
    std::cerr << mToolName << ": cannot write " << path << ": " << std::strerror(savedErrno)
              << "\n";
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::string ToolFiles::displayName(const std::string& path) {
  return path == "-" ? "<stdin>" : path;
}

}  // namespace imtool
