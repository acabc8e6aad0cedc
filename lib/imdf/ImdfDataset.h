// The GeoJSON feature collections of one IMDF directory, parsed and checked
// for the structure every later step relies on: a FeatureCollection per
// file, features with an identifier unique in the whole venue, properties
// that are objects. Features keep their file order.
#pragma once

#include <cJSON.h>

#include <map>
#include <string>
#include <vector>

#include "ImdfArchive.h"
#include "ImportReport.h"

namespace imdf {

struct ImdfFeature {
  std::string id;
  std::string file;                   // "unit.geojson"
  const cJSON* properties = nullptr;  // an object (empty when the feature had null)
  const cJSON* geometry = nullptr;    // null when the feature has none
  size_t line = 0;                    // where it begins in its file (from 1); 0 unknown
};

class ImdfDataset {
 public:
  enum class LoadResult {
    kLoaded,
    kRefused,     // a file is not an IMDF feature collection (errors reported)
    kUnreadable,  // the directory or a file cannot be read (errors reported)
  };

  ImdfDataset() = default;
  ~ImdfDataset();
  ImdfDataset(const ImdfDataset&) = delete;
  ImdfDataset& operator=(const ImdfDataset&) = delete;

  // The feature types read from "<type>.geojson"; files of other types are
  // reported and never read.
  static const std::vector<std::string>& importedTypes();
  // venue and level: a venue without them is refused; a broken file of any
  // other type is skipped and reported.
  static bool requiredType(const std::string& featureType);

  // Reads every known file of the venue at `directory` (a directory, one
  // with the venue in subfolders, or a .zip archive of either) within
  // `limits` (default: ReadLimits()). manifest.json, level.geojson and
  // venue.geojson are required.
  LoadResult loadDirectory(const std::string& directory, ImportReport& report);
  LoadResult loadDirectory(const std::string& directory, const ReadLimits& limits,
                           ImportReport& report);

  // Adds the collection `text` of `featureType` ("unit"); used by
  // loadDirectory and by tests that build a venue in memory. False when the
  // text was refused. A later feature with an identifier already used is
  // left out (reported with its line), and a broken file of a type the
  // venue can do without is skipped (reported as dropped).
  bool addCollection(const std::string& featureType, const std::string& text, ImportReport& report);

  // Reads and checks manifest.json: an IMDF 1.x version and the venue's
  // language tag. False when it was refused.
  bool addManifest(const std::string& text, ImportReport& report);

  // The manifest's language tag as written ("ru-RU"); empty before a
  // manifest was read.
  const std::string& language() const { return mLanguage; }

  // Checks what must exist once every file is in; false on errors.
  bool checkComplete(ImportReport& report) const;

  const std::vector<ImdfFeature>& features(const std::string& featureType) const;
  const ImdfFeature* find(const std::string& id) const;

 private:
  bool addFeature(const std::string& featureType, const std::string& file, const cJSON* node,
                  int index, size_t line, ImportReport& report);

  std::string mLanguage;
  std::vector<cJSON*> mDocuments;
  cJSON* mEmptyObject = nullptr;  // stands in for null properties; owned in mDocuments
  std::map<std::string, std::vector<ImdfFeature>> mFeatures;
  std::map<std::string, std::pair<std::string, size_t>> mById;  // id -> (type, index)
};

// Text of a string property, or empty.
std::string stringProperty(const cJSON* properties, const char* key);

}  // namespace imdf
