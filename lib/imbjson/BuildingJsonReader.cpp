/*
 * Turns JSON text into a BuildingRecord, collecting problems in a shared Diagnostics instead of
 * stopping at the first one. read() checks the raw bytes, parses them with cJSON and hands the
 * tree to readBuilding, which walks down through floors, shops, facilities and auxiliary sections
 * with one JsonObject per JSON object. The origin has to be read before any coordinate, because
 * readPoint stores offsets from it. Identifiers of shops and facilities gather in one map for the
 * whole building, so repeats are noticed across floors. Success means that no error was recorded;
 * warnings do not count against it.
 */
#include "BuildingJsonReader.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>

#include "JsonObject.h"

namespace imbjson {

using imbwriter::BuildingRecord;
using imbwriter::FloorRecord;
using imbwriter::Point;
using imbwriter::PubConRecord;
using imbwriter::Ring;
using imbwriter::ShopRecord;

namespace {

// Points farther than this from the origin are almost always a typing slip
// (swapped longitude and latitude, a lost digit): a building is not 5 km wide.
constexpr double kFarFromOriginDegrees = 0.05;

// Lets a unique_ptr free the whole cJSON tree on each way out of read(). The node pointers passed
// to the readers are borrowed from that tree and must not be kept after read() returns.
struct CJsonDeleter {
  void operator()(cJSON* node) const { cJSON_Delete(node); }
};

std::string lineColumn(const std::string& text, size_t offset) {
  size_t line = 1;
  size_t column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // UTF-8 continuation bytes (10xxxxxx) are not counted, so a column is a character and not a
      // byte: after "a" and a two-byte letter the column is 3, not 4.
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Indexes count from 0, so "$.floors" with index 2 gives "$.floors[2]".
std::string indexPath(const std::string& path, size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

// Twice the signed area in (dx, dy) units; positive for counter-clockwise.
// Scaling the axes differently (degrees of longitude are shorter) keeps the sign.
double signedArea2(const Ring& ring) {
  // Shoelace formula. The square (0,0), (10,0), (10,10), (0,10) adds 0 + 100 + 100 + 0 = 200,
  // twice its area of 100, and is positive because the points run counter-clockwise. The sum is
  // kept in double because products of two offsets can exceed 32 bits.
  double sum = 0.0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const Point& a = ring[i];
    // The modulo joins the last point to the first, so a ring need not repeat its first point. If
    // it does, the extra edge has no length and adds 0. An empty ring never gets here, so there is
    // no division by zero.
    const Point& b = ring[(i + 1) % ring.size()];
    sum += static_cast<double>(a.dx) * b.dy - static_cast<double>(b.dx) * a.dy;
  }
  return sum;
}

// Calls `each` for every element of the array `node` with its path.
template <typename Each>
bool forEachElement(const cJSON* node, const std::string& path, const char* what,
                    Diagnostics& diagnostics, Each each) {
  // A null node is not an array either and would be reported here, so callers return early or test
  // for null when a member may be missing.
  if (!cJSON_IsArray(node)) {
    diagnostics.error(path, std::string("must be an array of ") + what);
    return false;
  }
  size_t i = 0;
  for (const cJSON* item = node->child; item != nullptr; item = item->next, ++i) {
    each(item, indexPath(path, i));
  }
  // True says only that the node was an array. Trouble inside single elements has to be tracked by
  // the callback, as readRing does with its own flag.
  return true;
}

}  // namespace

// Only a reference is kept, so the Diagnostics object must outlive the reader.
BuildingJsonReader::BuildingJsonReader(Diagnostics& diagnostics) : mDiagnostics(diagnostics) {}

// When the raw check or the parse fails, `building` is left untouched. After that it is reset and
// filled step by step, so a false result can leave it partly filled and it should not be used
// then.
bool BuildingJsonReader::read(const std::string& text, BuildingRecord& building) {
  // Identifiers from an earlier call would otherwise be reported as duplicates in this text.
  mSourceIds.clear();
  if (!checkRawText(text)) return false;
  // A UTF-8 byte order mark is harmless; some editors add one.
  const size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  const char* end = nullptr;
  // The length includes the terminating NUL so that cJSON can insist on
  // nothing but blanks after the top-level value.
  std::unique_ptr<cJSON, CJsonDeleter> root(
      cJSON_ParseWithLengthOpts(text.c_str() + start, text.size() - start + 1, &end, 1));
  if (!root) {
    // The end pointer points into the buffer of `text`, so the difference is an offset from the
    // very start, byte order mark included, as lineColumn expects. Without a position from cJSON
    // the error is placed at the start of the JSON.
    const size_t offset = end != nullptr ? static_cast<size_t>(end - text.c_str()) : start;
    mDiagnostics.error(lineColumn(text, offset), "the text is not valid JSON here");
    return false;
  }
  building = BuildingRecord();
  readBuilding(root.get(), building);
  return !mDiagnostics.hasErrors();
}

// Looks at the bytes before cJSON sees them. A raw NUL ends the check at once, while each escaped
// NUL is reported and the scan goes on, so one run lists them all.
bool BuildingJsonReader::checkRawText(const std::string& text) {
  bool ok = true;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\0') {
      mDiagnostics.error(lineColumn(text, i), "the file contains a NUL byte");
      return false;
    }
    // cJSON would end the text at an escaped NUL and silently drop the rest
    // of it, and a record field could not hold it anyway.
    if (text[i] == '\\' && i + 5 < text.size() && text[i + 1] == 'u' &&
        text.compare(i + 2, 4, "0000") == 0) {
      mDiagnostics.error(lineColumn(text, i), "a text contains \\u0000, which no field can hold");
      ok = false;
    }
    if (text[i] == '\\') ++i;  // the escaped character cannot start another escape
  }
  return ok;
}

void BuildingJsonReader::readBuilding(const cJSON* root, BuildingRecord& b) {
  JsonObject o(root, "$", mDiagnostics);
  if (!o.isObject()) return;
  o.text("buildingId", imbwriter::kBuildingIdWidth, true, b.buildingId);
  // The sourceId starts out as the buildingId, for descriptions that do not give one. This must
  // stay between the two reads: earlier the buildingId is not known yet, later it would overwrite
  // a given sourceId.
  b.sourceId = b.buildingId;
  o.text("sourceId", imbwriter::kBuildingSourceIdWidth, false, b.sourceId);
  o.text("name", imbwriter::kBuildingNameWidth, true, b.name);
  o.text("altName", imbwriter::kBuildingNameWidth, false, b.altName);
  long long v = b.dataVersion;
  if (o.integer("dataVersion", INT32_MIN, INT32_MAX, false, v)) {
    b.dataVersion = static_cast<int32_t>(v);
  }
  v = b.formatVariant;
  if (o.integer("formatVariant", INT32_MIN, INT32_MAX, false, v)) {
    b.formatVariant = static_cast<int32_t>(v);
  }
  imbwriter::Bytes reserved;
  // The limit passed is the size of the fixed array, and the copy below relies on it to stay
  // inside. Fewer bytes fill only the front and leave the rest of the array as the fresh record
  // had it.
  if (o.hexBytes("reserved", b.reserved.size(), false, reserved)) {
    std::copy(reserved.begin(), reserved.end(), b.reserved.begin());
  }
  o.hexBytes("headerSkip", SIZE_MAX, false, b.headerSkip);
  o.hexBytes("trailing", SIZE_MAX, false, b.trailing);
  // readOrigin also sets the members that readPoint subtracts, so the outline, floors and sections
  // may be read only after it has succeeded.
  if (readOrigin(o.member("origin", true), o.memberPath("origin"), b)) {
    const cJSON* outline = o.member("outline", false);
    if (outline == nullptr) {
      mDiagnostics.warning(o.memberPath("outline"),
                           "is missing: the building has no outline, so no centre to show");
    } else if (readRing(outline, o.memberPath("outline"), true, b.outline) && b.outline.empty()) {
      // Reached only for a well-formed empty array. An outline with a bad point makes readRing
      // return false and has its own error already.
      mDiagnostics.warning(o.memberPath("outline"),
                           "is empty: the building has no outline, so no centre to show");
    }
    readFloors(o.member("floors", true), o.memberPath("floors"), b);
    readSections(o.member("sections", false), o.memberPath("sections"), b);
  } else {
    // Without an origin no coordinate can be converted; that is said once
    // rather than once per point.
    o.member("outline", false);
    o.member("floors", false);
    o.member("sections", false);
  }
  // Handled after the floors because the fallback is the number of the first floor in the list:
  // floors 2, 1, 0 without a defaultFloor give 2. A value that is present but unusable does not
  // fall back to it; the record then keeps its initial value.
  const cJSON* defaultFloor = o.member("defaultFloor", false);
  if (defaultFloor != nullptr) {
    if (readIntegerValue(defaultFloor, o.memberPath("defaultFloor"), -128, 127, mDiagnostics, v)) {
      b.defaultFloor = static_cast<int8_t>(v);
    }
  } else if (!b.floors.empty()) {
    b.defaultFloor = b.floors.front().number;
  }
  // If the origin failed, no floors were read and this check stays silent, so that one error does
  // not bring on further messages about floors.
  checkFloors(b, "$");
  o.finish();
}

// False tells readBuilding to skip everything that holds coordinates.
bool BuildingJsonReader::readOrigin(const cJSON* node, const std::string& path, BuildingRecord& b) {
  if (node == nullptr) return false;
  JsonObject o(node, path, mDiagnostics);
  if (!o.isObject()) return false;
  // Both values are read before the results are combined, so a wrong latitude does not hide a
  // wrong longitude.
  const bool lat = o.number("lat", -90.0, 90.0, true, b.originLatitude);
  const bool lon = o.number("lon", -180.0, 180.0, true, b.originLongitude);
  o.finish();
  mOriginLat = b.originLatitude;
  mOriginLon = b.originLongitude;
  return lat && lon;
}

void BuildingJsonReader::readFloors(const cJSON* node, const std::string& path, BuildingRecord& b) {
  if (node == nullptr) return;
  forEachElement(node, path, "floors", mDiagnostics, [&](const cJSON* item, const std::string& p) {
    // The record is added before its element is read, even if that element turns out to be bad.
    // Positions in b.floors therefore match positions in the JSON array, which checkFloors needs
    // for its paths.
    b.floors.emplace_back();
    readFloor(item, p, b.floors.back());
  });
  // The array test keeps a value of the wrong type, already reported as an error, from being
  // called empty as well.
  if (cJSON_IsArray(node) && b.floors.empty()) {
    mDiagnostics.warning(path, "is empty: the building has no floor to show");
  }
}

void BuildingJsonReader::readFloor(const cJSON* node, const std::string& path, FloorRecord& floor) {
  JsonObject o(node, path, mDiagnostics);
  if (!o.isObject()) return;
  long long number = 0;
  // The range is that of int8_t, so the cast cannot change the number.
  if (o.integer("number", -128, 127, true, number)) floor.number = static_cast<int8_t>(number);
  o.text("name", imbwriter::kFloorNameWidth, true, floor.name);
  o.text("shortName", imbwriter::kFloorShortNameWidth, false, floor.shortName);
  o.text("floorId", imbwriter::kFloorIdWidth, true, floor.floorId);
  readRegions(o.member("regions", false), o.memberPath("regions"), floor);
  readShops(o.member("shops", false), o.memberPath("shops"), floor);
  readFacilities(o.member("pubs", false), o.memberPath("pubs"), floor.pubs);
  readFacilities(o.member("cons", false), o.memberPath("cons"), floor.cons);
  // Can be worked out only after all the lists of the floor have been read.
  const bool hasPois = !floor.shops.empty() || !floor.pubs.empty() || !floor.cons.empty();
  if (floor.regions.empty() && hasPois) {
    mDiagnostics.warning(o.memberPath("regions"),
                         "is empty: the engine shows a floor's shops and facilities only "
                         "inside its first region");
  }
  o.finish();
}

void BuildingJsonReader::readRegions(const cJSON* node, const std::string& path,
                                     FloorRecord& floor) {
  if (node == nullptr) return;
  forEachElement(node, path, "rings", mDiagnostics, [&](const cJSON* item, const std::string& p) {
    floor.regions.emplace_back();
    readRing(item, p, true, floor.regions.back());
  });
}

void BuildingJsonReader::readShops(const cJSON* node, const std::string& path, FloorRecord& floor) {
  if (node == nullptr) return;
  forEachElement(node, path, "shops", mDiagnostics, [&](const cJSON* item, const std::string& p) {
    floor.shops.emplace_back();
    readShop(item, p, floor.shops.back());
  });
}

void BuildingJsonReader::readShop(const cJSON* node, const std::string& path, ShopRecord& shop) {
  JsonObject o(node, path, mDiagnostics);
  if (!o.isObject()) return;
  o.text("name", imbwriter::kShopNameWidth, false, shop.name);
  o.text("cmsId", imbwriter::kShopCmsIdWidth, false, shop.cmsId);
  // Empty identifiers are not noted, otherwise every second shop or facility without one would be
  // reported as a duplicate.
  if (o.text("sourceId", imbwriter::kShopSourceIdWidth, true, shop.sourceId) &&
      !shop.sourceId.empty()) {
    noteSourceId(shop.sourceId, o.memberPath("sourceId"));
  }
  o.decimalText("brandId", imbwriter::kShopBrandIdWidth, false, shop.brandId);
  o.decimalText("category", imbwriter::kCategoryWidth, false, shop.category);
  o.text("typeCode", imbwriter::kTypeCodeWidth, false, shop.typeCode);
  imbwriter::Bytes reserved;
  if (o.hexBytes("reserved", shop.reserved.size(), false, reserved)) {
    std::copy(reserved.begin(), reserved.end(), shop.reserved.begin());
  }
  const cJSON* outline = o.member("outline", true);
  if (outline != nullptr) readRing(outline, o.memberPath("outline"), true, shop.outline);
  o.finish();
}

// Serves both pubs and cons, which share one record type; only the path in the messages tells them
// apart.
void BuildingJsonReader::readFacilities(const cJSON* node, const std::string& path,
                                        std::vector<PubConRecord>& out) {
  if (node == nullptr) return;
  forEachElement(node, path, "facilities", mDiagnostics,
                 [&](const cJSON* item, const std::string& p) {
                   out.emplace_back();
                   readFacility(item, p, out.back());
                 });
}

void BuildingJsonReader::readFacility(const cJSON* node, const std::string& path,
                                      PubConRecord& facility) {
  JsonObject o(node, path, mDiagnostics);
  if (!o.isObject()) return;
  if (o.text("sourceId", imbwriter::kPubConSourceIdWidth, true, facility.sourceId) &&
      !facility.sourceId.empty()) {
    noteSourceId(facility.sourceId, o.memberPath("sourceId"));
  }
  o.text("name", imbwriter::kPubConNameWidth, false, facility.name);
  o.text("cmsId", imbwriter::kPubConCmsIdWidth, false, facility.cmsId);
  o.decimalText("category", imbwriter::kCategoryWidth, false, facility.category);
  o.text("typeCode", imbwriter::kTypeCodeWidth, false, facility.typeCode);
  const cJSON* location = o.member("location", true);
  if (location != nullptr) readPoint(location, o.memberPath("location"), facility.location);
  o.finish();
}

void BuildingJsonReader::readSections(const cJSON* node, const std::string& path,
                                      BuildingRecord& b) {
  if (node == nullptr) return;
  JsonObject o(node, path, mDiagnostics);
  if (!o.isObject()) return;
  // The mere presence of the object switches the sections on, even when it is empty. A missing
  // member or a value that is not an object returns earlier and leaves the flag alone.
  b.sections.follow = true;
  long long marker = b.sectionsEndMarker;
  if (o.integer("endMarker", INT32_MIN, INT32_MAX, false, marker)) {
    b.sectionsEndMarker = static_cast<int32_t>(marker);
  }
  const cJSON* aux1 = o.member("aux1", false);
  if (aux1 != nullptr) readAux1(aux1, o.memberPath("aux1"), b.sections.aux1);
  const cJSON* aux2 = o.member("aux2", false);
  if (aux2 != nullptr) readAux2(aux2, o.memberPath("aux2"), b.sections.aux2);
  o.finish();
}

void BuildingJsonReader::readAux1(const cJSON* node, const std::string& path,
                                  imbwriter::Aux1Section& aux1) {
  JsonObject o(node, path, mDiagnostics);
  if (!o.isObject()) return;
  o.boolean("present", true, aux1.present);
  o.hexBytes("skip", SIZE_MAX, false, aux1.skip);
  const cJSON* content = o.member("content", false);
  if (content != nullptr) readAux1Content(content, o.memberPath("content"), aux1.content);
  o.finish();
}

void BuildingJsonReader::readAux1Content(const cJSON* node, const std::string& path,
                                         imbwriter::Aux1Content& content) {
  JsonObject o(node, path, mDiagnostics);
  if (!o.isObject()) return;
  const cJSON* values = o.member("values", false);
  if (values != nullptr) {
    readHexList(values, o.memberPath("values"), imbwriter::kAuxValueWidth, content.values);
  }
  const cJSON* groups = o.member("groups", false);
  if (groups != nullptr) {
    forEachElement(groups, o.memberPath("groups"), "groups", mDiagnostics,
                   [&](const cJSON* item, const std::string& p) {
                     content.groups.emplace_back();
                     readAuxGroup(item, p, content.groups.back());
                   });
  }
  o.finish();
}

// Reads a flag and three independent lists, each of which may be missing. The aRecords and
// cRecords are plain byte records with their own width limits, while each of the bItems pairs a
// byte record with a list of points.
void BuildingJsonReader::readAuxGroup(const cJSON* node, const std::string& path,
                                      imbwriter::AuxGroupRecord& group) {
  JsonObject o(node, path, mDiagnostics);
  if (!o.isObject()) return;
  long long flag = 0;
  if (o.integer("flag", 0, 255, false, flag)) group.flag = static_cast<uint8_t>(flag);
  const cJSON* a = o.member("aRecords", false);
  if (a != nullptr) {
    readHexList(a, o.memberPath("aRecords"), imbwriter::kAuxARecordWidth, group.aRecords);
  }
  const cJSON* items = o.member("bItems", false);
  if (items != nullptr) {
    forEachElement(items, o.memberPath("bItems"), "items", mDiagnostics,
                   [&](const cJSON* item, const std::string& p) {
                     group.bItems.emplace_back();
                     imbwriter::AuxItemRecord& record = group.bItems.back();
                     JsonObject io(item, p, mDiagnostics);
                     // Leaves only the callback: the record just added stays empty and the walk
                     // goes on with the next item.
                     if (!io.isObject()) return;
                     io.hexBytes("record", imbwriter::kAuxBRecordWidth, false, record.record);
                     const cJSON* points = io.member("points", false);
                     if (points != nullptr) {
                       // These points are converted relative to the origin like all others, but
                       // `area` is false, so their number and direction are not checked.
                       readRing(points, io.memberPath("points"), false, record.points);
                     }
                     io.finish();
                   });
  }
  const cJSON* c = o.member("cRecords", false);
  if (c != nullptr) {
    readHexList(c, o.memberPath("cRecords"), imbwriter::kAuxCRecordWidth, group.cRecords);
  }
  o.finish();
}

void BuildingJsonReader::readAux2(const cJSON* node, const std::string& path,
                                  imbwriter::Aux2Section& aux2) {
  JsonObject o(node, path, mDiagnostics);
  if (!o.isObject()) return;
  o.boolean("present", true, aux2.present);
  o.hexBytes("skip", SIZE_MAX, false, aux2.skip);
  const cJSON* content = o.member("content", false);
  if (content != nullptr) {
    // The nested object gets its own JsonObject and its own finish(), separate from those of the
    // section around it.
    JsonObject co(content, o.memberPath("content"), mDiagnostics);
    if (co.isObject()) {
      const cJSON* first = co.member("first", false);
      if (first != nullptr) {
        readHexList(first, co.memberPath("first"), imbwriter::kAux2RecordWidth, aux2.content.first);
      }
      const cJSON* second = co.member("second", false);
      if (second != nullptr) {
        readHexList(second, co.memberPath("second"), imbwriter::kAux2RecordWidth,
                    aux2.content.second);
      }
      co.finish();
    }
  }
  o.finish();
}

// The limit applies to each record, not to the list as a whole. A record is added for every
// element, so the order and number of entries follow the JSON array.
void BuildingJsonReader::readHexList(const cJSON* node, const std::string& path, size_t maxBytes,
                                     std::vector<imbwriter::Bytes>& out) {
  forEachElement(node, path, "hexadecimal records", mDiagnostics,
                 [&](const cJSON* item, const std::string& p) {
                   out.emplace_back();
                   readHexValue(item, p, maxBytes, mDiagnostics, out.back());
                 });
}

// Longitude comes first, as in GeoJSON. `out` is written only when both values are usable; a point
// far from the origin is still stored and only causes a warning.
bool BuildingJsonReader::readPoint(const cJSON* node, const std::string& path, Point& out) {
  // The size test guarantees that the first child and its successor exist, which the reads below
  // depend on.
  if (!cJSON_IsArray(node) || cJSON_GetArraySize(node) != 2) {
    mDiagnostics.error(path, "must be a point [longitude, latitude]");
    return false;
  }
  double lon = 0.0;
  double lat = 0.0;
  if (!readNumberValue(node->child, path + "[0]", -180.0, 180.0, mDiagnostics, lon) ||
      !readNumberValue(node->child->next, path + "[1]", -90.0, 90.0, mDiagnostics, lat)) {
    return false;
  }
  const double dLon = lon - mOriginLon;
  const double dLat = lat - mOriginLat;
  if (std::fabs(dLon) > kFarFromOriginDegrees || std::fabs(dLat) > kFarFromOriginDegrees) {
    mDiagnostics.warning(path,
                         "lies more than 0.05 degrees from the origin (longitude and "
                         "latitude swapped?)");
  }
  // Nearest millionth of a degree, halves away from zero. The difference of
  // two positions is at most 360 degrees, so it always fits 32 bits.
  out.dx = static_cast<int32_t>(std::llround(dLon * 1e6));
  out.dy = static_cast<int32_t>(std::llround(dLat * 1e6));
  return true;
}

// Appends the points to `out` without clearing it, so callers pass a ring that is still empty.
// `area` asks for the checks that make sense only for a filled shape.
bool BuildingJsonReader::readRing(const cJSON* node, const std::string& path, bool area,
                                  Ring& out) {
  bool ok = true;
  const bool isArray = forEachElement(node, path, "points [longitude, latitude]", mDiagnostics,
                                      [&](const cJSON* item, const std::string& p) {
                                        Point point;
                                        if (readPoint(item, p, point)) {
                                          out.push_back(point);
                                        } else {
                                          // The walk continues after a bad point, so all bad
                                          // points of a ring are reported in one run.
                                          ok = false;
                                        }
                                      });
  if (!isArray) return false;
  // A ring with a point left out could have another direction or no area, so the check runs only
  // when every point was read.
  if (ok && area) checkWinding(out, path);
  return ok;
}

void BuildingJsonReader::checkWinding(const Ring& ring, const std::string& path) {
  // An empty ring gets no message here; for the building outline readBuilding gives its own.
  if (ring.empty()) return;
  if (ring.size() < 3) {
    mDiagnostics.warning(path, "has fewer than 3 points and is not drawn as an area");
    return;
  }
  const double area2 = signedArea2(ring);
  // The ring (0,0), (0,10), (10,10) gives -100, which is clockwise, and passes without a message.
  if (area2 > 0.0) {
    mDiagnostics.warning(path,
                         "is counter-clockwise; the engine fills clockwise rings only "
                         "(list the points in the opposite order)");
  } else if (area2 == 0.0) {
    mDiagnostics.warning(path, "encloses no area");
  }
}

void BuildingJsonReader::noteSourceId(const std::string& id, const std::string& path) {
  // emplace does not replace an existing entry, so a third use of an identifier is also reported
  // against the path of the first.
  const auto inserted = mSourceIds.emplace(id, path);
  if (!inserted.second) {
    mDiagnostics.warning(path, "\"" + id + "\" is already the identifier at " +
                                   inserted.first->second +
                                   "; selection and search by identifier find only one");
  }
}

// Works on the finished records instead of the JSON tree, since it compares the floors with each
// other and with the default floor, whether that was given or filled in.
void BuildingJsonReader::checkFloors(const BuildingRecord& b, const std::string& path) {
  std::set<int> numbers;
  bool defaultFound = false;
  for (size_t i = 0; i < b.floors.size(); ++i) {
    const int number = b.floors[i].number;
    // Floors numbered 1, 2, 1 give an error at $.floors[2].number, the later of the two. This is
    // an error and not a warning because a lookup by number could not tell the floors apart.
    if (!numbers.insert(number).second) {
      mDiagnostics.error(
          indexPath(path + ".floors", i) + ".number",
          "floor " + std::to_string(number) + " appears twice; floors are looked up by number");
    }
    if (number == b.defaultFloor) defaultFound = true;
  }
  if (!b.floors.empty() && !defaultFound) {
    mDiagnostics.warning(path + ".defaultFloor", "floor " + std::to_string(b.defaultFloor) +
                                                     " is not one of the building's floors");
  }
}

}  // namespace imbjson
