// The files of an IMDF venue as they arrive: a directory, the same directory
// unpacked into subfolders (however deep, as archivers leave it), or a .zip
// archive of either. Names are matched without regard to case
// ("Unit.geojson" is unit.geojson) and "venue.json" is read as
// venue.geojson, since exporters on other systems write them so; each such
// match is reported.
//
// Memory stays bounded whatever the input claims: files the import does not
// use are never read, sizes are checked before reading (an archive's size
// fields where the compressed sizes make them possible), a venue as a whole
// has a budget, and archive entries are read in pieces, so a size field
// that lies costs what the entry really holds and is reported.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ImportReport.h"

namespace imdf {

// How much of a venue is read at most.
struct ReadLimits {
  uint64_t fileBytes = 256ull << 20;   // one file (a real unit.geojson is tens of MB)
  uint64_t totalBytes = 512ull << 20;  // every file read, together
};

class ImdfArchive {
 public:
  enum class Result {
    kRead,
    kUnreadable,  // the path, the archive or a file in it cannot be read (errors reported)
  };

  struct File {
    std::string name;  // as the venue wrote it, with the folder it was found in
    std::string text;
  };

  // The files read: manifest.json and "<type>.geojson" for each type in
  // `types` (also found as "<type>.json"). Other files are listed in the
  // report and never read.
  Result read(const std::string& path, const std::vector<std::string>& types,
              const ReadLimits& limits, ImportReport& report);

  // Keyed by the lower-case base name ("unit.geojson").
  const std::map<std::string, File>& files() const { return mFiles; }

 private:
  struct Entry {
    std::string path;     // relative, '/' between folders
    uint64_t size = 0;    // as the file system or the archive says
    bool regular = true;  // a directory tree's entry that is a regular file
    // An archive's size field that its compressed size makes possible.
    bool sizeBelievable = true;
  };

  Result listDirectory(const std::string& root, std::vector<Entry>& entries,
                       ImportReport& report) const;
  Result readDirectory(const std::string& path, ImportReport& report);
  Result readZip(const std::string& path, ImportReport& report);
  // The key ("unit.geojson") under which `entry` is read when it lies in
  // `folder` and is a file the import uses, else empty (and reports files
  // of the venue's folder that are not read).
  std::string wanted(const Entry& entry, const std::string& folder, ImportReport& report);
  // The entry to read for each key: one per key, a .geojson before a .json
  // of the same type; the others are reported.
  std::map<std::string, size_t> choose(const std::vector<Entry>& entries, const std::string& folder,
                                       ImportReport& report);
  // Checks the sizes of the chosen entries before anything is read.
  bool sizesFit(const std::vector<Entry>& entries, const std::map<std::string, size_t>& chosen,
                const std::string& where, ImportReport& report) const;

  std::vector<std::string> mTypes;
  ReadLimits mLimits;
  uint64_t mBytesRead = 0;
  std::map<std::string, File> mFiles;
};

}  // namespace imdf
