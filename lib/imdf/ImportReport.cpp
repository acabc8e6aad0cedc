/*
 * Collects entries and counters in two separate stores and turns them into text on request. The
 * five entry methods append to mLines in call order, while count() adds to the nested map mCounts.
 * Neither store updates the other, so a caller who wants a feature in both the lines and the group
 * counts makes both calls. format() joins formatLines(), which reads mLines, and summary(), which
 * reads both.
 */
#include "ImportReport.h"

#include <algorithm>

#include "Utf8.h"

namespace imdf {

namespace {

const char* kindWord(ImportReport::Kind kind) {
  switch (kind) {
    case ImportReport::Kind::kError:
      return "error";
    case ImportReport::Kind::kDropped:
      return "dropped";
    case ImportReport::Kind::kLeftOut:
      return "left out";
    case ImportReport::Kind::kChanged:
      return "changed";
    case ImportReport::Kind::kNote:
      return "note";
  }
  return "";
}

// Names come out in the map's sorted order, not in the order they were counted: unit 12 and level
// 3 give "level 3, unit 12". A name counted with 0 is still listed.
std::string countList(const std::map<std::string, int>& counts) {
  std::string out;
  for (const auto& c : counts) {
    if (!out.empty()) out += ", ";
    out += c.first + " " + std::to_string(c.second);
  }
  return out.empty() ? "none" : out;
}

}  // namespace

void ImportReport::error(const std::string& file, const std::string& featureId,
                         const std::string& message) {
  mLines.push_back({Kind::kError, file, featureId, message});
}

void ImportReport::dropped(const std::string& file, const std::string& featureId,
                           const std::string& message) {
  mLines.push_back({Kind::kDropped, file, featureId, message});
}

void ImportReport::leftOut(const std::string& file, const std::string& featureId,
                           const std::string& message) {
  mLines.push_back({Kind::kLeftOut, file, featureId, message});
}

void ImportReport::changed(const std::string& file, const std::string& featureId,
                           const std::string& message) {
  mLines.push_back({Kind::kChanged, file, featureId, message});
}

void ImportReport::note(const std::string& file, const std::string& featureId,
                        const std::string& message) {
  mLines.push_back({Kind::kNote, file, featureId, message});
}

void ImportReport::count(const std::string& group, const std::string& what, int n) {
  // operator[] creates a missing group or name at zero, so nothing has to be registered first. A
  // group that is not in kGroups is stored and found by counted(), but summary() does not print
  // it.
  mCounts[group][what] += n;
}

int ImportReport::counted(const std::string& group, const std::string& what) const {
  // Looked up with find() so that asking for a counter does not create an entry.
  auto g = mCounts.find(group);
  if (g == mCounts.end()) return 0;
  auto w = g->second.find(what);
  return w == g->second.end() ? 0 : w->second;
}

bool ImportReport::hasErrors() const { return numberOf(Kind::kError) > 0; }

int ImportReport::numberOf(Kind kind) const {
  int n = 0;
  for (const Line& line : mLines) n += line.kind == kind ? 1 : 0;
  return n;
}

std::string ImportReport::format(bool brief) const {
  return brief ? formatLines({Kind::kError}) : formatLines({}) + summary();
}

std::string ImportReport::formatLines(std::initializer_list<Kind> kinds) const {
  std::string out;
  for (const Line& line : mLines) {
    // The size test must stay: searching an empty list finds nothing, so formatLines({}) would
    // skip every line.
    if (kinds.size() != 0 && std::find(kinds.begin(), kinds.end(), line.kind) == kinds.end()) {
      continue;
    }
    // Identifiers and names come from the venue's files: control characters
    // in them must not reach the terminal as they are.
    if (!line.file.empty()) out += imbjson::printableUtf8(line.file) + ": ";
    if (!line.featureId.empty()) out += imbjson::printableUtf8(line.featureId) + ": ";
    out += std::string(kindWord(line.kind)) + ": " + imbjson::printableUtf8(line.message) + "\n";
  }
  return out;
}

std::string ImportReport::summary() const {
  static const char* const kGroups[] = {"read",     "written", "dropped",
                                        "left out", "changed", "not imported"};
  std::string out;
  for (const char* group : kGroups) {
    auto g = mCounts.find(group);
    out += std::string("summary: ") + group + ": " +
           (g == mCounts.end() ? std::string("none") : countList(g->second)) + "\n";
  }
  // These totals count entries in mLines, not mCounts, so they can differ from the group lines
  // above: one dropped() call with count("dropped", "unit", 3) prints "unit 3" there and "1
  // dropped" here.
  out += "summary: " + std::to_string(numberOf(Kind::kDropped)) + " dropped, " +
         std::to_string(numberOf(Kind::kLeftOut)) + " left out, " +
         std::to_string(numberOf(Kind::kChanged)) + " changed, " +
         std::to_string(numberOf(Kind::kError)) + " errors\n";
  return out;
}

}  // namespace imdf
