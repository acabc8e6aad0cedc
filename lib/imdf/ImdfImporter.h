// Turns an IMDF venue into the building records: levels become floors, level
// areas their regions, units shops (named by their occupants), amenities the
// first facility list and openings the second. Everything the records cannot
// hold is reported (ImportReport); the mapping is described in
// docs/imdf-import.md.
#pragma once

#include <cJSON.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "IdentifierMap.h"
#include "ImdfArchive.h"
#include "ImdfDataset.h"
#include "ImdfNames.h"
#include "ImportReport.h"
#include "imbwriter.h"

namespace imdf {

struct OurCategory;

struct ImportOptions {
  std::string buildingId;   // empty: derived from the venue's identifier
  int32_t dataVersion = 1;  // the version the disk cache compares
  std::string building;     // an IMDF building identifier: import its levels alone
  ReadLimits readLimits;    // how much of the venue's files is read at most
};

class ImdfImporter {
 public:
  ImdfImporter(const ImdfDataset& dataset, ImportReport& report, const ImportOptions& options);

  // Fills `building`; false when an error was reported (then `building`
  // must not be written).
  bool run(imbwriter::BuildingRecord& building);

  // The short identifiers of the features that were written, by IMDF
  // identifier (valid after run()).
  std::vector<IdentifierMap::Entry> writtenIdentifiers() const;

  // Floor number for an IMDF ordinal: ordinal 0 (the ground level) and the
  // levels above it are floors 1, 2, ...; ordinal -1 and the levels below are
  // floors -1, -2, ...: there is no floor 0. False for ordinals whose floor
  // number would not fit the signed byte of the records (-128 to 127).
  static bool floorNumberForOrdinal(long long ordinal, int* number);

  // The building identifier derived from a venue identifier: kept when it
  // fits the 12 bytes and is safe as a cache file name, else "V-" and a hash.
  static std::string buildingIdForVenue(const std::string& venueId);

 private:
  struct Polygon {
    imbwriter::Ring outer;
    int holes = 0;
  };

  struct Place {
    size_t floor = 0;  // index into mFloors
    bool valid = false;
    bool otherBuilding = false;  // on a level of a building --building leaves out
    bool far = false;            // far from every level (left out and reported)
  };

  // The venue's language (manifest.json) first, and the second language its
  // names use most; counts the names of each language for the report.
  void chooseLanguages();
  void reportLanguages();
  // Which buildings' levels are imported (--building, else all) and the
  // list of buildings when there are several. False on an unknown --building.
  bool selectBuildings();
  bool levelWanted(const ImdfFeature& level) const;
  void readVenue(imbwriter::BuildingRecord& b);
  struct Box {
    double minLon = 1e9, minLat = 1e9, maxLon = -1e9, maxLat = -1e9;
  };
  static bool geometryBox(const cJSON* geometry, Box& box);
  static double boxDistanceMetres(const Box& a, const Box& b);
  // Marks (mFar) and reports the features far from every imported level.
  void findFarFeatures();
  bool chooseOrigin(imbwriter::BuildingRecord& b);
  void readLevels();
  void addLevelToFloor(const ImdfFeature& level, int number);
  static std::string sharedWords(const std::vector<std::string>& names);
  void readUnits();
  void readKiosks();
  // Whether no point of the polygons lies on or near the floor's regions.
  bool outsideFloor(const std::vector<Polygon>& polygons, size_t floor) const;
  // Names, categorises and records a unit or kiosk whose outline is read.
  void addShop(const ImdfFeature& feature, size_t floor, const char* kind, const char* prefix,
               imbwriter::ShopRecord& shop);
  void addShopParts(const ImdfFeature& feature, const std::vector<Polygon>& polygons, size_t floor,
                    const char* kind, const char* prefix, imbwriter::ShopRecord& shop);
  void indexOccupants();
  void readAmenities();
  std::vector<size_t> floorsOfUnits(const cJSON* unitIds) const;
  void readOpenings(const imbwriter::Ring& outline);
  // An entrance's category (an unknown one is an entrance), type code and
  // name.
  void fillEntrance(const ImdfFeature& opening, const OurCategory* category,
                    imbwriter::PubConRecord& con);
  void reportDoors(int interior, int asEntrance, const std::string& implausible);
  // Whether a point of floor lies on the outside wall: near the boundary of
  // one of the floor's regions or of the building outline.
  bool onOutsideWall(const imbwriter::Point& point, size_t floor,
                     const imbwriter::Ring& outline) const;
  void reportOpeningTagging(const std::map<std::string, int>& categories, int interiorVehicle,
                            int total);
  // The category that 80 % or more of the venue's openings carry (from 10
  // on) when it is not "pedestrian": tagged by default, not by looking.
  static std::string implausibleTagging(const std::map<std::string, int>& categories, int total);
  void countOthers();
  void buildOutline(imbwriter::BuildingRecord& b);
  bool footprintWanted(const ImdfFeature& footprint) const;
  void finishFloors(imbwriter::BuildingRecord& b);
  void applyIdentifiers(imbwriter::BuildingRecord& b);

  const ImdfFeature* occupantOfUnit(const ImdfFeature& unit);
  std::string shopCategory(const ImdfFeature& unit, const ImdfFeature* occupant,
                           std::string* typeCode);
  Place placeOnLevel(const ImdfFeature& feature, const std::string& levelId);

  // Geometry, converted to offsets from the origin.
  bool readPoint(const cJSON* position, imbwriter::Point& out) const;
  bool readPolygons(const ImdfFeature& feature, std::vector<Polygon>& out, std::string& why);
  bool readRing(const cJSON* coordinates, imbwriter::Ring& out, std::string& why);
  bool readPointGeometry(const ImdfFeature& feature, imbwriter::Point& out, std::string& why);
  bool readLineCentre(const ImdfFeature& feature, imbwriter::Point& out, std::string& why);
  // The IMDF display_point of a feature (where its label belongs); false
  // when it has none.
  bool readDisplayPoint(const ImdfFeature& feature, imbwriter::Point& out) const;
  // The polygon of a feature that carries its name: the one holding its
  // display_point, else the largest.
  size_t namedPart(const ImdfFeature& feature, const std::vector<Polygon>& polygons) const;

  std::string fittedName(const ImdfFeature& feature, const cJSON* labels, size_t width,
                         const char* field);
  // The name of a facility that brings none: our category's name in the
  // venue's languages where our table has them.
  std::string defaultName(const OurCategory& category) const;

  const ImdfDataset& mData;
  ImportReport& mReport;
  ImportOptions mOptions;
  long long mOriginMicroLon = 0;
  long long mOriginMicroLat = 0;
  double mXScale = 1.0;  // cosine of the origin's latitude: metres east per metre north

  NameLanguages mLanguages;
  std::map<std::string, int> mNamesByLanguage;  // base language -> names that have it
  std::set<std::string> mBuildings;             // IMDF buildings whose levels are imported
  std::map<size_t, std::set<std::string>> mLevelNamesOfFloor;        // floor index -> level names
  std::map<size_t, std::vector<std::string>> mLevelNameListOfFloor;  // the same, in file order
  // floor index -> the building_ids of its levels, one entry per distinct set
  std::map<size_t, std::set<std::string>> mLevelBuildingsOfFloor;

  std::vector<imbwriter::FloorRecord> mFloors;  // ascending floor numbers once finished
  std::map<int, size_t> mFloorByNumber;
  std::map<std::string, size_t> mFloorByLevel;  // IMDF level id -> floor index
  std::map<std::string, size_t> mFloorOfUnit;   // units on an imported level -> floor index
  std::set<std::string> mOtherLevels;           // levels of buildings --building leaves out
  std::set<std::string> mOtherUnits;            // units on those levels
  std::map<std::string, std::vector<const ImdfFeature*>> mOccupantsByUnit;
  IdentifierMap mIds;
  std::set<std::string> mWritten;  // IMDF identifiers of written features
  std::set<std::string> mFar;      // features far from every level, left out
};

}  // namespace imdf
