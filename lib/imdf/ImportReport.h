// What an import did with the venue: errors that stop it, features it left
// out, values it had to change (shortened names, hashed identifiers, turned
// rings), and counts per kind, so that whoever runs it can see at a glance
// whether the blob holds what the venue holds.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace imdf {

class ImportReport {
 public:
  enum class Kind {
    kError,    // the import stops; nothing is written
    kDropped,  // a feature (or part of one) is lost: it cannot be placed or held
    kLeftOut,  // left out by the mapping itself (corridors, addresses, ...)
    kChanged,  // a value was changed to fit the records
    kNote,     // what the reader should know about the venue (its buildings, languages)
  };

  struct Line {
    Kind kind;
    std::string file;       // "unit.geojson"; empty for the venue as a whole
    std::string featureId;  // the IMDF identifier, or "features[3]" when it has none
    std::string message;
  };

  void error(const std::string& file, const std::string& featureId, const std::string& message);
  void dropped(const std::string& file, const std::string& featureId, const std::string& message);
  void leftOut(const std::string& file, const std::string& featureId, const std::string& message);
  void changed(const std::string& file, const std::string& featureId, const std::string& message);
  void note(const std::string& file, const std::string& featureId, const std::string& message);

  // Counters of the summary, e.g. count("read", "unit") or
  // count("dropped", "unit"); groups are "read", "written", "dropped",
  // "left out", "changed" and "not imported".
  void count(const std::string& group, const std::string& what, int n = 1);
  int counted(const std::string& group, const std::string& what) const;

  bool hasErrors() const;
  int numberOf(Kind kind) const;
  const std::vector<Line>& lines() const { return mLines; }

  // One line per entry ("unit.geojson: <id>: dropped: ..."), then the
  // summary of counts; `brief` keeps the errors only. Texts from the venue
  // are made printable (control characters as \xNN, bad UTF-8 as U+FFFD).
  std::string format(bool brief) const;
  std::string summary() const;
  // The lines of the given kinds (all lines when `kinds` is empty), without
  // the summary: what --strict --quiet prints when it refuses a venue.
  std::string formatLines(std::initializer_list<Kind> kinds) const;

 private:
  std::vector<Line> mLines;
  std::map<std::string, std::map<std::string, int>> mCounts;
};

}  // namespace imdf
