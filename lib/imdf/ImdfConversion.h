// The whole of imdf2imb apart from the command line: an IMDF directory in,
// building records, their JSON description and the blob out. Tests run it
// in-process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "IdentifierMap.h"
#include "ImdfImporter.h"
#include "ImportReport.h"
#include "imbwriter.h"

namespace imdf {

struct Conversion {
  enum class Status {
    kOk,
    kRefused,     // the venue was refused (errors in the report); nothing to write
    kUnreadable,  // the directory or one of its files cannot be read
  };
  Status status = Status::kRefused;
  imbwriter::BuildingRecord building;
  imbwriter::Bytes response;  // status byte 0 and the payload
  std::vector<IdentifierMap::Entry> identifiers;
  ImportReport report;
};

// Imports `directory` and encodes the building as a service response
// scrambled with `key`. With `strict`, anything dropped counts as an error
// (what the mapping leaves out by design does not). Running out of memory
// is reported as kUnreadable, never thrown.
Conversion convertDirectory(const std::string& directory, const ImportOptions& options,
                            uint64_t key, bool strict);

// "kind<TAB>short identifier<TAB>IMDF identifier" lines, sorted by IMDF
// identifier: what an app needs to match engine identifiers with the venue.
// Control characters in IMDF identifiers are written as \xNN.
std::string identifierTable(const std::vector<IdentifierMap::Entry>& identifiers);

}  // namespace imdf
