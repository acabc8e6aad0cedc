#include "IMCacheFile.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "IndoorLog.h"

namespace IMData {

using tessaryn_indoor::string;
using tessaryn_indoor::vector;

namespace {

// Part of every partial-write name. It is longer than any entry name, so no
// identifier can ever be taken for a partial file or name one.
const char* const kPartialMarker = ".partial-cache-write-in-progress";
// A clash of private names (another process reusing our pid and number) is
// retried under the next number; this many clashes in a row means trouble.
const int kNameAttempts = 16;

std::atomic<unsigned> gWriteNumber(0);

// Partial files this process's writes are filling, by name: the stale-file
// sweep must tell them from files an earlier process of the same pid left.
// Directories are not part of the key; a name carries our pid and a number
// no other write of ours uses, so it is unique across directories.
std::mutex& inProgressLock() {
  static std::mutex* lock = new std::mutex;  // used until the process ends
  return *lock;
}

std::set<std::string>& inProgress() {
  static std::set<std::string>* names = new std::set<std::string>;
  return *names;
}

// Registers a partial name for the lifetime of one write.
class InProgressName {
 public:
  explicit InProgressName(const char* name) : mName(name) {
    std::lock_guard<std::mutex> guard(inProgressLock());
    inProgress().insert(mName);
  }
  ~InProgressName() {
    std::lock_guard<std::mutex> guard(inProgressLock());
    inProgress().erase(mName);
  }
  InProgressName(const InProgressName&) = delete;
  InProgressName& operator=(const InProgressName&) = delete;

 private:
  std::string mName;
};

// Whether a process of that id runs: signal 0 checks without sending. A
// process of another user answers EPERM, which still means it runs.
bool processRuns(long pid) {
  if (kill(static_cast<pid_t>(pid), 0) == 0) return true;
  return errno == EPERM;
}

// The directory every name is resolved in; -1 when it cannot be opened. Its
// last component is the cache's own folder: a link planted in its place
// would send every entry elsewhere, so it is not followed.
int openDirectory(const string& directory) {
  size_t n = directory.length();
  while (n > 1 && (directory[n - 1] == '/' || directory[n - 1] == '\\')) --n;
  string path = n > 0 ? string(directory.text(), n) : string(".");
  return open(path.text(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool writeAll(int fd, const unsigned char* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Opens a regular entry for reading without following a link and without
// blocking on a FIFO; -1 when the name is not a regular file.
int openRegular(int dir, const char* name, struct stat& st) {
  int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool IMCacheFile::isPartialName(const char* name) {
  return strstr(name, kPartialMarker) != nullptr;
}

bool IMCacheFile::isEntryName(const char* name, size_t length) {
  if (name == nullptr || length == 0 || length > kMaxNameBytes) return false;
  // An embedded NUL would silently cut the file name short.
  if (strlen(name) != length) return false;
  if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
  return strpbrk(name, "/\\;") == nullptr && !isPartialName(name);
}

int IMCacheFile::write(const string& directory, const string& id, int32_t version,
                       const unsigned char* payload, int size, bool& failedOpen) {
  failedOpen = false;
  if (!isEntryName(id.text(), id.length()) || size < 0 || (size > 0 && payload == nullptr) ||
      static_cast<int64_t>(size) + 4 > kMaxFileBytes) {
    return -1;
  }
  int dir = openDirectory(directory);
  if (dir < 0) {
    failedOpen = true;
    return -1;
  }
  // A private name per write: concurrent writers of one building never share
  // a file, and O_EXCL | O_NOFOLLOW never opens anything planted there.
  char partial[128];
  int fd = -1;
  std::unique_ptr<InProgressName> registered;
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    snprintf(partial, sizeof(partial), "%s%s.%ld.%u", id.text(), kPartialMarker,
             static_cast<long>(getpid()), gWriteNumber.fetch_add(1));
    // Registered before the file exists, so no sweep ever sees it unowned.
    registered.reset(new InProgressName(partial));
    fd = openat(dir, partial, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    failedOpen = true;
    close(dir);
    return -1;
  }
  unsigned char head[4];
  uint32_t v = static_cast<uint32_t>(version);
  for (int i = 0; i < 4; ++i) head[i] = static_cast<unsigned char>(v >> (8 * i));
  bool ok = writeAll(fd, head, 4) && writeAll(fd, payload, static_cast<size_t>(size));
  if (ok) ok = fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  // Only a complete file replaces the previous one; the last complete write
  // wins. Syncing the directory makes the rename itself survive a crash.
  if (ok) ok = renameat(dir, partial, dir, id.text()) == 0;
  if (ok) {
    fsync(dir);
  } else {
    int saved = errno;
    unlinkat(dir, partial, 0);
    errno = saved;
  }
  close(dir);
  return ok ? 0 : -1;
}

IMCacheFile::ReadResult IMCacheFile::read(const string& directory, const string& id,
                                          unsigned char*& data, size_t& size) {
  data = nullptr;
  size = 0;
  if (!isEntryName(id.text(), id.length())) return kNoEntry;
  int dir = openDirectory(directory);
  if (dir < 0) return kNoEntry;
  struct stat st;
  int fd = openRegular(dir, id.text(), st);
  close(dir);
  if (fd < 0) return kNoEntry;
  if (st.st_size > kMaxFileBytes) {
    IMLOGE("cache file too large: %s%s size=%lld", directory.text(), id.text(),
           static_cast<long long>(st.st_size));
    close(fd);
    return kUnreadable;
  }
  size_t capacity = static_cast<size_t>(st.st_size);
  data = static_cast<unsigned char*>(malloc(capacity > 0 ? capacity : 1));
  bool ok = data != nullptr;
  // The size was taken from the open file; a file cut shorter meanwhile
  // gives what it still holds.
  while (ok && size < capacity) {
    ssize_t n = ::read(fd, data + size, capacity - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    size += static_cast<size_t>(n);
  }
  close(fd);
  if (!ok) {
    free(data);
    data = nullptr;
    size = 0;
    return kUnreadable;
  }
  return kRead;
}

int IMCacheFile::readHead(const string& directory, const string& id, unsigned char* out,
                          int capacity) {
  if (!isEntryName(id.text(), id.length()) || out == nullptr || capacity < 0) return -1;
  int dir = openDirectory(directory);
  if (dir < 0) return -1;
  struct stat st;
  int fd = openRegular(dir, id.text(), st);
  close(dir);
  if (fd < 0) return -1;
  int got = 0;
  while (got < capacity) {
    ssize_t n = ::read(fd, out + got, static_cast<size_t>(capacity - got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<int>(n);
  }
  close(fd);
  return got;
}

vector<string> IMCacheFile::list(const string& directory) {
  vector<string> ids;
  int dir = openDirectory(directory);
  if (dir < 0) return ids;
  DIR* d = fdopendir(dir);
  if (d == nullptr) {
    close(dir);
    return ids;
  }
  while (struct dirent* e = readdir(d)) {
    if (!isEntryName(e->d_name, strlen(e->d_name))) continue;
    bool regular = e->d_type == DT_REG;
    if (e->d_type == DT_UNKNOWN) {
      struct stat st;
      regular = fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    }
    if (regular) ids.push_back(string(e->d_name));
  }
  closedir(d);
  return ids;
}

int IMCacheFile::remove(const string& directory, const string& id) {
  if (!isEntryName(id.text(), id.length())) return -1;
  int dir = openDirectory(directory);
  if (dir < 0) return -1;
  // unlinkat without AT_REMOVEDIR: an identifier never takes a folder with it.
  int rc = unlinkat(dir, id.text(), 0) == 0 ? 0 : -1;
  close(dir);
  return rc;
}

long IMCacheFile::partialWriterPid(const char* name) {
  const char* at = strstr(name, kPartialMarker);
  if (at == nullptr) return 0;
  at += strlen(kPartialMarker);
  if (*at != '.') return 0;
  char* end = nullptr;
  errno = 0;
  long pid = strtol(at + 1, &end, 10);
  if (errno != 0 || end == at + 1 || pid <= 0 || *end != '.') return 0;
  const char* number = end + 1;
  if (*number < '0' || *number > '9') return 0;
  strtoul(number, &end, 10);
  return *end == 0 ? pid : 0;
}

bool IMCacheFile::isOwnWriteInProgress(const char* name) {
  std::lock_guard<std::mutex> guard(inProgressLock());
  return inProgress().count(name) > 0;
}

int IMCacheFile::removeStalePartials(const string& directory) {
  int dir = openDirectory(directory);
  if (dir < 0) return 0;
  DIR* d = fdopendir(dir);
  if (d == nullptr) {
    close(dir);
    return 0;
  }
  vector<string> stale;
  const long self = static_cast<long>(getpid());
  while (struct dirent* e = readdir(d)) {
    long pid = isPartialName(e->d_name) ? partialWriterPid(e->d_name) : 0;
    if (pid == 0) continue;
    // Our own pid on a file none of our writes fills is an earlier process
    // that had the same id; another pid is stale only once it has exited.
    bool running = pid == self ? isOwnWriteInProgress(e->d_name) : processRuns(pid);
    if (!running) stale.push_back(string(e->d_name));
  }
  int removed = 0;
  for (unsigned i = 0; i < stale.size(); ++i) {
    // Checked again right before: a write of ours may have started under
    // that name since the directory was read.
    if (partialWriterPid(stale[i].text()) == self && isOwnWriteInProgress(stale[i].text())) {
      continue;
    }
    if (unlinkat(dir, stale[i].text(), 0) == 0) {
      ++removed;
      IMLOGD("removed stale partial cache file %s%s", directory.text(), stale[i].text());
    } else if (errno != ENOENT) {
      IMLOGE("could not remove stale partial cache file %s%s errno=%d", directory.text(),
             stale[i].text(), errno);
    }
  }
  closedir(d);
  return removed;
}

int IMCacheFile::clear(const string& directory) {
  int dir = openDirectory(directory);
  if (dir < 0 && errno == ENOENT) return 0;  // nothing cached yet
  if (dir < 0) {
    IMLOGE("clearCache could not open %s errno=%d", directory.text(), errno);
    return -1;
  }
  DIR* d = fdopendir(dir);
  if (d == nullptr) {
    close(dir);
    return -1;
  }
  // Names first, removal after: a directory changed while it is read may
  // skip entries.
  vector<string> names;
  vector<bool> folders;
  while (struct dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    bool folder = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN) {
      struct stat st;
      folder = fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    names.push_back(string(e->d_name));
    folders.push_back(folder);
  }
  int result = 0;
  for (unsigned i = 0; i < names.size(); ++i) {
    // Links go as links (their targets stay); only empty folders can go, so
    // nothing outside the cache is ever reached.
    if (unlinkat(dir, names[i].text(), folders[i] ? AT_REMOVEDIR : 0) != 0) {
      IMLOGE("clearCache could not remove %s%s errno=%d", directory.text(), names[i].text(), errno);
      result = -1;
    }
  }
  closedir(d);
  return result;
}

}  // namespace IMData
