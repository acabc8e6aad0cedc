// A readable summary of a decoded building: who it is, its floors and what
// each floor holds, as aligned text for people or as JSON for scripts. Texts
// from the blob are made printable first (see printableUtf8), since the blob
// may come from anywhere.
#pragma once

#include <string>

#include "indoorparser.h"

namespace imbinfo {

class BuildingSummary {
 public:
  // Every shop on every floor.
  static constexpr int kAllShops = -1;

  explicit BuildingSummary(const indoor_parser::Building& building) : mBuilding(building) {}

  // The summary with up to `shopsPerFloor` shop names per floor.
  std::string text(int shopsPerFloor) const;
  // buildingId, sourceId, name, altName, defaultFloor, dataVersion,
  // formatVariant and the floors with their counts and every shop.
  std::string json() const;

 private:
  int floorCount() const;
  // `forJson` keeps control characters (JSON escapes them) instead of
  // writing them as \xNN.
  std::string floorName(int i, bool forJson = false) const;
  std::string floorShortName(int i, bool forJson = false) const;
  std::string floorLabel(int number) const;
  std::string outlineLine() const;
  std::string sectionsLine() const;
  std::string floorTable() const;
  std::string shopLines(int shopsPerFloor) const;

  const indoor_parser::Building& mBuilding;
};

}  // namespace imbinfo
