// The IMDF importer of lib/imdf inside the page: the page writes the
// dropped venue's files into a directory of the module's in-memory file
// system and gets back the blob imdf2imb would write, ready for
// jniParseBuildingData, with the report imdf2imb prints.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>

#include "ImdfConversion.h"
#include "imbwriter.h"

namespace {

using emscripten::val;

const char* statusName(imdf::Conversion::Status status) {
  switch (status) {
    case imdf::Conversion::Status::kOk:
      return "ok";
    case imdf::Conversion::Status::kRefused:
      return "refused";
    case imdf::Conversion::Status::kUnreadable:
      return "unreadable";
  }
  return "refused";
}

// {status: "ok" | "refused" | "unreadable", blob: Uint8Array (empty unless
// ok), report: the lines imdf2imb prints}. The blob is scrambled with the
// module's key, the one its decoder reads.
val importImdf(const std::string& directory) {
  imdf::ImportOptions options;
  imdf::Conversion c =
      imdf::convertDirectory(directory, options, imbwriter::defaultScrambleKey(), false);
  val out = val::object();
  out.set("status", std::string(statusName(c.status)));
  out.set("report", c.report.format(false));
  const imbwriter::Bytes& bytes = c.response;
  val blob = val::global("Uint8Array").new_(bytes.size());
  if (c.status == imdf::Conversion::Status::kOk && !bytes.empty()) {
    blob.call<void>("set", val(emscripten::typed_memory_view(bytes.size(), bytes.data())));
  }
  out.set("blob", blob);
  return out;
}

}  // namespace

EMSCRIPTEN_BINDINGS(indoormap_import) { emscripten::function("importImdf", &importImdf); }
