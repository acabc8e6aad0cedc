// Errors and warnings found while reading a building description, each tied
// to the place in the input it is about, so an author can find and fix it.
#pragma once

#include <string>
#include <vector>

namespace imbjson {

struct Diagnostic {
  std::string where;    // JSON path ("$.floors[1].shops[4].name") or "line L, column C"
  std::string message;  // what is wrong, in words an author understands
};

class Diagnostics {
 public:
  void error(const std::string& where, const std::string& message);
  void warning(const std::string& where, const std::string& message);

  // With strict checking a warning counts as an error: the build of the
  // embedded sample uses it so that a questionable sample never ships.
  void setStrict(bool strict) { mStrict = strict; }
  bool strict() const { return mStrict; }

  bool hasErrors() const { return !mErrors.empty(); }
  const std::vector<Diagnostic>& errors() const { return mErrors; }
  const std::vector<Diagnostic>& warnings() const { return mWarnings; }
  // One line per diagnostic: "error: $.a.b: message".
  std::string format() const;
  // What a tool prints about its input: "SOURCE: error: $.a.b: message",
  // the errors first, then the warnings unless quiet.
  std::string report(const std::string& source, bool quiet) const;

 private:
  bool mStrict = false;
  std::vector<Diagnostic> mErrors;
  std::vector<Diagnostic> mWarnings;
};

}  // namespace imbjson
