// Reads the JSON description of extension objects (docs/extension-blob.md)
// into an ExtensionBlob. Values that cannot be stored as written are errors
// naming their JSON path; things the engine would accept but not show as the
// author meant (an area of two points, a road text anchor without a road
// name) are warnings.
#pragma once

#include <map>
#include <string>

#include "Diagnostics.h"
#include "ExtensionBlob.h"

struct cJSON;

namespace imext {

class ExtensionJsonReader {
 public:
  explicit ExtensionJsonReader(imbjson::Diagnostics& diagnostics);

  // Fills `blob` from the JSON `text`; true when no error was recorded.
  bool read(const std::string& text, ExtensionBlob& blob);

 private:
  void readRoot(const cJSON* root, ExtensionBlob& blob);
  void readFloors(const cJSON* node, const std::string& path, ExtensionBlob& blob);
  void readObject(const cJSON* node, const std::string& path, ExtensionObject& o);
  void readPoints(const cJSON* node, const std::string& path, ExtensionObject& o);
  void readAnchors(const cJSON* node, const std::string& path, ExtensionObject& o);
  bool readNumbers(const cJSON* node, const std::string& path, size_t count, double* out);
  void checkShape(const ExtensionObject& o, const std::string& path);

  imbjson::Diagnostics& mDiagnostics;
  std::map<std::string, std::string> mIds;  // identifier -> path of its first use
};

}  // namespace imext
