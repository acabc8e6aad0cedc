// The files of an IMDF venue as they arrive: a directory, the same directory
// unpacked into one subfolder, or a .zip archive of either. Names are matched
// without regard to case ("Unit.geojson" is unit.geojson), since exporters on
// other systems write them so; each such match is reported.
#pragma once

#include <map>
#include <string>

#include "ImportReport.h"

namespace imdf {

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

  // Reads every file of the venue at `path` (a directory or a .zip archive)
  // whose name ends in ".geojson" or is manifest.json, keyed by the lower-case
  // base name ("unit.geojson").
  Result read(const std::string& path, ImportReport& report);

  const std::map<std::string, File>& files() const { return mFiles; }

 private:
  Result readDirectory(const std::string& path, ImportReport& report);
  Result readZip(const std::string& path, ImportReport& report);
  // Takes `entryName` (a path inside the venue) when it lies in `folder` and
  // is a file this tool reads; says whether it did.
  bool wanted(const std::string& entryName, const std::string& folder, std::string* key,
              ImportReport& report);

  std::map<std::string, File> mFiles;
};

}  // namespace imdf
