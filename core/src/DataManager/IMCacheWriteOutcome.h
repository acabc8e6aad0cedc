// What became of the last building payload the data manager was asked to
// keep in its cache: the host downloads a blob once, and only this tells it
// whether the copy on disk is the one it just received.
#pragma once

#include "IMString.h"

namespace IMData {

struct IMCacheWriteOutcome {
  // Kept as numbers: the host class hands them to Java unchanged.
  enum Code {
    kNone = -1,        // no response received since the library was loaded
    kWritten = 0,      // the payload is the cached copy of its building
    kNoDataPath = 1,   // no application data path set: nothing is cached
    kNoBuilding = 2,   // the response held no building (error status, undecodable)
    kRefused = 3,      // identifier or path cannot name a cache file
    kWriteFailed = 4,  // the file system refused (full, read-only, ...); the previous copy stays
  };

  IMCacheWriteOutcome() : code(kNone), dataVersion(0), error(0) {}

  int code;
  tessaryn_indoor::string buildingId;  // empty when the response held no building
  int dataVersion;                     // of the payload, 0 without a building
  int error;                           // errno of a failed write, else 0
  tessaryn_indoor::string message;     // one line for logs and the host
};

}  // namespace IMData
