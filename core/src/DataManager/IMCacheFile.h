// The file-system side of the building cache: one regular file per building
// inside one directory, written under a private name and renamed into place,
// read only when it is a regular file of a sane size. Every name is resolved
// relative to the opened cache directory and no symbolic link is followed, so
// nothing planted in the directory can make the cache read or write a file
// elsewhere. Stateless: the data manager passes the directory on every call.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "IMArray.h"
#include "IMString.h"

namespace IMData {

class IMCacheFile {
 public:
  // Largest cache file read or written: a version word and a payload. Real
  // buildings are a few megabytes compressed; a quarter of a gigabyte leaves
  // room for any of them while a stray device file or a blown-up entry cannot
  // make a load allocate gigabytes.
  static const int64_t kMaxFileBytes = 256LL * 1024 * 1024;
  // Longest building identifier, so that an identifier always fits a write
  // job and never reaches the length of a partial-write name.
  static const size_t kMaxNameBytes = 31;

  // Results of read.
  enum ReadResult { kRead = 0, kNoEntry = 2, kUnreadable = 1 };

  // True when `name` can be a cache entry: not empty, at most kMaxNameBytes,
  // no NUL, '/', '\\' or ';' (the list of cached identifiers is joined with
  // ';'), not "." or "..", and not a partial-write name.
  static bool isEntryName(const char* name, size_t length);
  // Writes version and payload as the entry `id` of `directory` (ending in a
  // separator): a new file under a name no other write uses, synced, renamed
  // over the entry and the directory synced. 0 on success; -1 otherwise, with
  // no partial file left behind. `failedOpen` tells the caller that the
  // directory or the new file could not be opened.
  static int write(const tessaryn_indoor::string& directory, const tessaryn_indoor::string& id,
                   int32_t version, const unsigned char* payload, int size, bool& failedOpen);
  // Reads the whole entry into a malloc'ed buffer the caller frees. kNoEntry
  // when there is no regular file of that name (a link, FIFO, device or
  // folder counts as none), kUnreadable when it is larger than kMaxFileBytes
  // or a read fails.
  static ReadResult read(const tessaryn_indoor::string& directory,
                         const tessaryn_indoor::string& id, unsigned char*& data, size_t& size);
  // Reads up to `capacity` leading bytes of a regular entry; -1 when there is
  // none, else the number of bytes read.
  static int readHead(const tessaryn_indoor::string& directory, const tessaryn_indoor::string& id,
                      unsigned char* out, int capacity);
  // Names of the regular files that are entries, in directory order.
  static tessaryn_indoor::vector<tessaryn_indoor::string> list(
      const tessaryn_indoor::string& directory);
  // Removes the entry `id` (whatever kind of file it is, but never a folder).
  // 0 on success, -1 otherwise.
  static int remove(const tessaryn_indoor::string& directory, const tessaryn_indoor::string& id);
  // Removes the partial files of writers that are no longer running: those
  // of a process that has exited, and those of this process that none of
  // its writes is filling. A writer of another live process keeps its file;
  // names of any other shape are left alone. Returns how many were removed;
  // a removal that fails is logged at error level.
  static int removeStalePartials(const tessaryn_indoor::string& directory);
  // Removes everything in the directory: entries, partial writes, links,
  // FIFOs and empty folders. 0 when the directory is empty afterwards (or
  // missing); -1 when something remains, each one logged with its errno.
  static int clear(const tessaryn_indoor::string& directory);

 private:
  // True when the name belongs to a write in progress or one that died.
  static bool isPartialName(const char* name);
  // The writer's process id in a partial-write name; 0 when the name does
  // not end in ".<pid>.<number>" right after the marker.
  static long partialWriterPid(const char* name);
  // Whether a write of this process is filling the partial file `name`.
  static bool isOwnWriteInProgress(const char* name);
};

}  // namespace IMData
