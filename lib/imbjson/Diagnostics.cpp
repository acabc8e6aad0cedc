/*
 * Collects errors and warnings in two lists, in the order they were found, and turns them into
 * text with one line per entry, errors before warnings.
 */
#include "Diagnostics.h"

namespace imbjson {

void Diagnostics::error(const std::string& where, const std::string& message) {
  mErrors.push_back({where, message});
}

void Diagnostics::warning(const std::string& where, const std::string& message) {
  // Strictness is applied at the moment of the call: a warning stored before setStrict(true) stays
  // in mWarnings and does not make hasErrors() true.
  if (mStrict) {
    mErrors.push_back({where, message + " (refused by --strict)"});
  } else {
    mWarnings.push_back({where, message});
  }
}

std::string Diagnostics::format() const {
  std::string out;
  for (const Diagnostic& d : mErrors) {
    out += "error: " + d.where + ": " + d.message + "\n";
  }
  for (const Diagnostic& d : mWarnings) {
    out += "warning: " + d.where + ": " + d.message + "\n";
  }
  return out;
}

std::string Diagnostics::report(const std::string& source, bool quiet) const {
  std::string out;
  for (const Diagnostic& d : mErrors) {
    out += source + ": error: " + d.where + ": " + d.message + "\n";
  }
  if (quiet) return out;
  for (const Diagnostic& d : mWarnings) {
    out += source + ": warning: " + d.where + ": " + d.message + "\n";
  }
  return out;
}

}  // namespace imbjson
