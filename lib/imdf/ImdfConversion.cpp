#include "ImdfConversion.h"

#include <new>

#include "DecodeCheck.h"
#include "ImdfDataset.h"
#include "Utf8.h"

namespace imdf {

namespace {

void convertInto(Conversion& c, const std::string& directory, const ImportOptions& options,
                 uint64_t key, bool strict) {
  ImdfDataset dataset;
  const ImdfDataset::LoadResult loaded =
      dataset.loadDirectory(directory, options.readLimits, c.report);
  if (loaded == ImdfDataset::LoadResult::kUnreadable) {
    c.status = Conversion::Status::kUnreadable;
    return;
  }
  if (loaded == ImdfDataset::LoadResult::kRefused) return;
  ImdfImporter importer(dataset, c.report, options);
  if (!importer.run(c.building)) return;
  if (strict && c.report.numberOf(ImportReport::Kind::kDropped) > 0) {
    c.report.error("", "",
                   "--strict: " + std::to_string(c.report.numberOf(ImportReport::Kind::kDropped)) +
                       " things were dropped (listed above)");
    return;
  }
  std::string error;
  if (!imbwriter::encodeResponse(c.building, key, &c.response, &error)) {
    // The importer fits every field, so this is a fault of the importer.
    c.report.error("", "", "the records do not encode: " + error);
    return;
  }
  if (!imbwriter::checkResponseDecodes(c.response, key, &error)) {
    c.report.error("", "", "the venue does not fit in a building the engine opens: " + error);
    c.response.clear();
    return;
  }
  c.identifiers = importer.writtenIdentifiers();
  c.status = Conversion::Status::kOk;
}

}  // namespace

Conversion convertDirectory(const std::string& directory, const ImportOptions& options,
                            uint64_t key, bool strict) {
  Conversion c;
  try {
    convertInto(c, directory, options, key, strict);
  } catch (const std::bad_alloc&) {
    // A venue too large for the memory at hand is an input the import
    // cannot read, not a reason to abort the program (or the web page).
    c = Conversion();
    c.status = Conversion::Status::kUnreadable;
    c.report.error(directory, "",
                   "out of memory while importing the venue (its files are too large for the "
                   "memory available)");
  }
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
