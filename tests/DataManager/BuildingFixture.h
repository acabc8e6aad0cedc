// Small buildings for data manager tests, written with the imbwriter library
// so each test states the records it needs instead of hand-made bytes.
#pragma once

#include <imbwriter.h>

#include <cstdint>
#include <string>
#include <vector>

namespace imtest {

// The corners run around the rectangle from (x0, y0), and the first one is not repeated at the
// end.
inline imbwriter::Ring square(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The identifier decides the derived fields: "S3" gets the cmsId "cms-S3". Brand, category and
// type code are the same for every shop made here.
inline imbwriter::ShopRecord shop(const std::string& id, const std::string& name,
                                  imbwriter::Ring outline) {
  imbwriter::ShopRecord s;
  s.sourceId = id;
  s.name = name;
  s.cmsId = "cms-" + id;
  s.brandId = "42";
  s.category = "3001";
  s.typeCode = "T1";
  s.outline = std::move(outline);
  return s;
}

// Serves both pubs and cons; the list it is put into makes the difference. "P0" gets the name
// "name-P0" and the cmsId "pc-P0".
inline imbwriter::PubConRecord facility(const std::string& id, const std::string& category,
                                        imbwriter::Point at) {
  imbwriter::PubConRecord p;
  p.sourceId = id;
  p.name = "name-" + id;
  p.cmsId = "pc-" + id;
  p.category = category;
  p.typeCode = "P";
  p.location = at;
  return p;
}

// Floor 1 (the default): 3 regions, 10 shops, 2 + 4 facilities.
// Floor -1: 1 region and 1 shop. Floor 3: 1 region, nothing on it.
inline imbwriter::BuildingRecord mallBuilding(const std::string& buildingId = "B001",
                                              int32_t version = 1) {
  imbwriter::BuildingRecord b;
  b.dataVersion = version;
  b.buildingId = buildingId;
  // Takes at most eight characters of the identifier: "B001" gives "SRC-B001".
  b.sourceId = "SRC-" + buildingId.substr(0, 8);
  b.name = "Mall";
  b.altName = "Mall West";
  b.defaultFloor = 1;
  // The custom shape tests pick their degrees relative to this origin, so a change here needs
  // matching values of kLon and kLat there.
  b.originLatitude = 39.9;
  b.originLongitude = 116.4;
  b.outline = square(0, 0, 2000, 1000);

  imbwriter::FloorRecord f1;
  f1.floorId = "FLOOR-1";
  f1.number = 1;
  f1.name = "First";
  f1.shortName = "F1";
  // The first region covers the whole floor and the other two overlap it in opposite corners.
  f1.regions = {square(0, 0, 2000, 1000), square(0, 0, 500, 500), square(1500, 500, 2000, 1000)};
  // Shops are 80 wide with gaps of 20: S0 spans x 0 to 80 and S9 spans 900 to 980, all between y
  // 100 and 180.
  for (int i = 0; i < 10; ++i) {
    f1.shops.push_back(shop("S" + std::to_string(i), "Shop " + std::to_string(i),
                            square(100 * i, 100, 100 * i + 80, 180)));
  }
  f1.pubs = {facility("P0", "7001", {0, 0}), facility("P1", "7002", {300, 300})};
  // C0 to C3 stand at x 0, 50, 100 and 150 on y 900, clear of the shops.
  for (int i = 0; i < 4; ++i)
    f1.cons.push_back(facility("C" + std::to_string(i), "8001", {50 * i, 900}));

  imbwriter::FloorRecord b1;
  b1.floorId = "FLOOR-B1";
  b1.number = -1;
  b1.name = "Basement";
  b1.shortName = "B1";
  b1.regions = {square(0, 0, 2000, 1000)};
  b1.shops = {shop("SB", "Parking", square(10, 10, 90, 90))};

  imbwriter::FloorRecord f3;
  f3.floorId = "FLOOR-3";
  f3.number = 3;
  f3.name = "Third";
  f3.shortName = "F3";
  f3.regions = {square(0, 0, 1000, 1000)};

  // The numbers run 1, -1, 3, so a floor's place in the list is not its number, and floor 2 does
  // not exist, which the marker tests rely on.
  b.floors = {f1, b1, f3};
  return b;
}

// The response the service would send for the building.
inline std::vector<uint8_t> responseOf(const imbwriter::BuildingRecord& b) {
  // A failed encoding yields an empty vector and drops the error text, so a caller should check
  // for an empty response.
  std::vector<uint8_t> out;
  std::string error;
  if (!imbwriter::encodeResponse(b, imbwriter::defaultScrambleKey(), &out, &error)) out.clear();
  return out;
}

}  // namespace imtest
