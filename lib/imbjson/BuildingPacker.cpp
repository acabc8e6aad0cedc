#include "BuildingPacker.h"

#include "BuildingJsonReader.h"

namespace imbjson {

namespace {

// The writer names fields as "floors[0].shops[3].name: message"; the JSON
// keys are the same, so the path only needs the JSON root in front.
void reportWriterError(const std::string& error, Diagnostics& diagnostics) {
  const size_t colon = error.find(": ");
  if (colon == std::string::npos) {
    diagnostics.error("$", error);
  } else {
    diagnostics.error("$." + error.substr(0, colon), error.substr(colon + 2));
  }
}

}  // namespace

bool packBuildingJson(const std::string& jsonText, BlobForm form, uint64_t key,
                      imbwriter::Bytes& out, Diagnostics& diagnostics) {
  out.clear();
  imbwriter::BuildingRecord building;
  BuildingJsonReader reader(diagnostics);
  if (!reader.read(jsonText, building)) return false;
  std::string error;
  bool ok = false;
  switch (form) {
    case BlobForm::kResponse:
      ok = imbwriter::encodeResponse(building, key, &out, &error);
      break;
    case BlobForm::kPayload:
      ok = imbwriter::encodePayload(building, key, &out, &error);
      break;
    case BlobForm::kRecords:
      ok = imbwriter::encodeRecords(building, &out, &error);
      break;
  }
  if (!ok) {
    out.clear();
    reportWriterError(error, diagnostics);
  }
  return ok;
}

}  // namespace imbjson
