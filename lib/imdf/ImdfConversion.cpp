#include "ImdfConversion.h"

#include "DecodeCheck.h"
#include "ImdfDataset.h"
#include "Utf8.h"

namespace imdf {

Conversion convertDirectory(const std::string& directory, const ImportOptions& options,
                            uint64_t key, bool strict) {
  Conversion c;
  ImdfDataset dataset;
  const ImdfDataset::LoadResult loaded = dataset.loadDirectory(directory, c.report);
  if (loaded == ImdfDataset::LoadResult::kUnreadable) {
    c.status = Conversion::Status::kUnreadable;
    return c;
  }
  if (loaded == ImdfDataset::LoadResult::kRefused) return c;
  ImdfImporter importer(dataset, c.report, options);
  if (!importer.run(c.building)) return c;
  if (strict && c.report.numberOf(ImportReport::Kind::kDropped) > 0) {
    c.report.error("", "",
                   "--strict: " + std::to_string(c.report.numberOf(ImportReport::Kind::kDropped)) +
                       " things were dropped (listed above)");
    return c;
  }
  std::string error;
  if (!imbwriter::encodeResponse(c.building, key, &c.response, &error)) {
    // The importer fits every field, so this is a fault of the importer.
    c.report.error("", "", "the records do not encode: " + error);
    return c;
  }
  if (!imbwriter::checkResponseDecodes(c.response, key, &error)) {
    c.report.error("", "", "the venue does not fit in a building the engine opens: " + error);
    c.response.clear();
    return c;
  }
  c.identifiers = importer.writtenIdentifiers();
  c.status = Conversion::Status::kOk;
  return c;
}

std::string identifierTable(const std::vector<IdentifierMap::Entry>& identifiers) {
  std::string out = "kind\tshortId\timdfId\n";
  for (const IdentifierMap::Entry& e : identifiers) {
    // A tab or line break inside an IMDF identifier would break the table.
    out += e.kind + "\t" + e.shortId + "\t" + imbjson::printableUtf8(e.imdfId) + "\n";
  }
  return out;
}

}  // namespace imdf
