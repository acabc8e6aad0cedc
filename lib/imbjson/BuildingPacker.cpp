#include "BuildingPacker.h"

#include "BuildingJsonReader.h"
#include "DecodeCheck.h"
#include "indoorparser.h"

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

bool checkDecodes(const imbwriter::Bytes& blob, BlobForm form, uint64_t key, std::string* error) {
  switch (form) {
    case BlobForm::kResponse:
      return imbwriter::checkResponseDecodes(blob, key, error);
    case BlobForm::kPayload:
      return imbwriter::checkPayloadDecodes(blob, key, error);
    case BlobForm::kRecords:
      break;
  }
  // Records go to a test or a tool that compresses them itself; only their
  // size is the decoder's business here.
  if (blob.size() > indoor_parser::kMaxDecompressedSize) {
    *error = "the records are " + std::to_string(blob.size()) + " bytes, more than the " +
             std::to_string(indoor_parser::kMaxDecompressedSize) + " the engine decodes";
    return false;
  }
  return true;
}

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
    return false;
  }
  // A blob the engine refuses is not a success, whatever the writer made.
  if (!checkDecodes(out, form, key, &error)) {
    out.clear();
    diagnostics.error("$", error);
    return false;
  }
  return true;
}

}  // namespace imbjson
