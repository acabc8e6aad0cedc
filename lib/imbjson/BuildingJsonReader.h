// Reads the JSON description of a building (docs/building-json.md) into the
// writer's records. Everything that cannot be stored exactly is refused with
// an error naming the JSON path of the value; things the engine would accept
// but probably not show as the author meant (a counter-clockwise ring, shops
// on a floor without regions) are warnings.
#pragma once

#include <cJSON.h>

#include <map>
#include <string>
#include <vector>

#include "Diagnostics.h"
#include "imbwriter.h"

namespace imbjson {

class BuildingJsonReader {
 public:
  explicit BuildingJsonReader(Diagnostics& diagnostics);

  // Fills `building` from the JSON `text`; true when no error was recorded.
  bool read(const std::string& text, imbwriter::BuildingRecord& building);

 private:
  bool checkRawText(const std::string& text);
  void readBuilding(const cJSON* root, imbwriter::BuildingRecord& b);
  bool readOrigin(const cJSON* node, const std::string& path, imbwriter::BuildingRecord& b);
  void readFloors(const cJSON* node, const std::string& path, imbwriter::BuildingRecord& b);
  void readFloor(const cJSON* node, const std::string& path, imbwriter::FloorRecord& floor);
  void readRegions(const cJSON* node, const std::string& path, imbwriter::FloorRecord& floor);
  void readShops(const cJSON* node, const std::string& path, imbwriter::FloorRecord& floor);
  void readShop(const cJSON* node, const std::string& path, imbwriter::ShopRecord& shop);
  void readFacilities(const cJSON* node, const std::string& path,
                      std::vector<imbwriter::PubConRecord>& out);
  void readFacility(const cJSON* node, const std::string& path, imbwriter::PubConRecord& facility);
  void readSections(const cJSON* node, const std::string& path, imbwriter::BuildingRecord& b);
  void readAux1(const cJSON* node, const std::string& path, imbwriter::Aux1Section& aux1);
  void readAux1Content(const cJSON* node, const std::string& path, imbwriter::Aux1Content& content);
  void readAuxGroup(const cJSON* node, const std::string& path, imbwriter::AuxGroupRecord& group);
  void readAux2(const cJSON* node, const std::string& path, imbwriter::Aux2Section& aux2);
  void readHexList(const cJSON* node, const std::string& path, size_t maxBytes,
                   std::vector<imbwriter::Bytes>& out);
  bool readPoint(const cJSON* node, const std::string& path, imbwriter::Point& out);
  bool readRing(const cJSON* node, const std::string& path, bool area, imbwriter::Ring& out);
  void checkWinding(const imbwriter::Ring& ring, const std::string& path);
  void noteSourceId(const std::string& id, const std::string& path);
  void checkFloors(const imbwriter::BuildingRecord& b, const std::string& path);

  Diagnostics& mDiagnostics;
  double mOriginLat = 0.0;
  double mOriginLon = 0.0;
  std::map<std::string, std::string> mSourceIds;  // identifier -> path of its first use
};

}  // namespace imbjson
