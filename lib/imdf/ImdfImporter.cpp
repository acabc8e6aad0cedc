/*
 * Maps a parsed IMDF venue onto one building record: floors with their regions, shops, amenities
 * and openings, plus names, an origin and an outline. run() drives the steps in a fixed order,
 * since each leaves behind what later ones read: languages, wanted buildings, far features,
 * origin, floors, the floor of each unit, the outline. Floors gather in mFloors and are addressed
 * by index until finishFloors sorts them and copies them into the record. Records carry full IMDF
 * identifiers until applyIdentifiers puts in the short ones. Losses and changes on the way are
 * told to the report.
 */
#include "ImdfImporter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ImdfCategories.h"
#include "ImdfNames.h"
#include "Rings.h"

namespace imdf {

namespace {

// Widths of the identifier fields, passed to mIds.add along with each identifier so that the table
// knows how much room its short form has.
constexpr size_t kShopIdWidth = imbwriter::kShopSourceIdWidth;
constexpr size_t kFacilityIdWidth = imbwriter::kPubConSourceIdWidth;
constexpr size_t kFloorIdWidth = imbwriter::kFloorIdWidth;
// How far from the outside wall an entrance may be drawn: walls are drawn
// as lines along their middle or their outer face, doors across them.
constexpr double kWallToleranceMetres = 1.5;
// One unit of a record offset, a millionth of a degree, measured along a meridian. The wall
// tolerance becomes 1.5 / 0.111195, about 13.5 units, before it is compared with a distance to a
// boundary.
constexpr double kMetresPerMicroDegree = 0.111195;
// Our numbers of the categories openings are sorted into; the planner takes
// facilities of category 704 as doors (docs/wayfinding.md).
constexpr int kDoor = 704;
// Openings that map to this category are doubted: inside the building they are counted for a note,
// and in the outside wall they become plain doors when implausibleTagging returns their category.
constexpr int kCarPark = 705;
// The type code of an interior door: a door of category 704 that is no
// entrance, so an app reading the facilities can tell the two apart.
const char kInteriorDoorType[] = "DOOR";
// Farther than this from every level, a feature belongs to another place: a
// campus spans a few kilometres at most.
constexpr double kFarMetres = 10000.0;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string lowerAscii(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Appends a bare "s", so the last word has to be a noun that takes one: 1 and "floor" give "1
// floor", 3 and "more polygon" give "3 more polygons", and 0 takes the "s" as well.
std::string plural(int n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Gives an empty string and not null when there is no geometry or its type is no string, so that
// callers can pass the result straight to strcmp. The text belongs to the dataset's tree.
const char* geometryType(const cJSON* geometry) {
  const cJSON* type = cJSON_GetObjectItemCaseSensitive(geometry, "type");
  return cJSON_IsString(type) ? type->valuestring : "";
}

const cJSON* coordinatesOf(const cJSON* geometry) {
  return cJSON_GetObjectItemCaseSensitive(geometry, "coordinates");
}

// Calls f(lon, lat) for every position below a GeoJSON coordinates value.
template <typename F>
void visitPositions(const cJSON* coordinates, F&& f) {
  // The nesting depth is found from the data, not from the geometry type: an array whose first
  // element is a number is a position, any other array is entered. [[30.1, 59.9], [30.2, 59.8]]
  // gives two calls. Numbers after the second, such as an altitude, are ignored, and an empty
  // array gives no call.
  if (!cJSON_IsArray(coordinates)) return;
  const cJSON* first = coordinates->child;
  if (cJSON_IsNumber(first)) {
    const cJSON* second = first->next;
    if (cJSON_IsNumber(second)) f(first->valuedouble, second->valuedouble);
    return;
  }
  for (const cJSON* item = first; item != nullptr; item = item->next) visitPositions(item, f);
}

// Tested before a coordinate is scaled and rounded to an integer, which for an infinite or huge
// value would have no defined result. The limits themselves, 180 and 90 degrees, are allowed.
bool validPosition(double lon, double lat) {
  return std::isfinite(lon) && std::isfinite(lat) && lon >= -180.0 && lon <= 180.0 &&
         lat >= -90.0 && lat <= 90.0;
}

// Expects a number from floorNumberForOrdinal, which yields no 0: -1 becomes "B1" and 1 becomes
// "1F".
std::string derivedShortName(int number) {
  return number < 0 ? "B" + std::to_string(-number) : std::to_string(number) + "F";
}

// Letters, digits, hyphen, underscore and dot pass; a slash or a space does not, and neither do
// the two directory names made of dots. A venue identifier that fails is hashed by
// buildingIdForVenue.
bool safeFileName(const std::string& id) {
  if (id == "." || id == "..") return false;
  for (unsigned char c : id) {
    if (!std::isalnum(c) && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

}  // namespace

ImdfImporter::ImdfImporter(const ImdfDataset& dataset, ImportReport& report,
                           const ImportOptions& options)
    : mData(dataset), mReport(report), mOptions(options) {}

// IMDF counts the ground floor as 0, while floor numbers here skip 0: ordinal 0 gives 1, 126 gives
// 127, -1 stays -1 and -128 stays -128. The limits are those of a signed byte after this shift, so
// 127 is refused because it would become 128. On false, *number is left as it was.
bool ImdfImporter::floorNumberForOrdinal(long long ordinal, int* number) {
  if (ordinal < -128 || ordinal > 126) return false;
  *number = static_cast<int>(ordinal >= 0 ? ordinal + 1 : ordinal);
  return true;
}

// An identifier that fits the field and passes safeFileName is kept as it is. Otherwise the result
// is "V-" followed by the leading hex digits of its hash, filling the field exactly. The field may
// therefore be at most 18 wide, as snprintf writes 16 digits.
std::string ImdfImporter::buildingIdForVenue(const std::string& venueId) {
  if (fitsAsIdentifier(venueId, imbwriter::kBuildingIdWidth) && safeFileName(venueId)) {
    return venueId;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(stableHash64(venueId)));
  return "V-" + std::string(hex, imbwriter::kBuildingIdWidth - 2);
}

// The record is reset here, but the members that collect floors, counts and identifiers are not,
// so an importer serves a single run. False means an error is in the report, possibly one from
// before this call, and the record may then be partly filled.
bool ImdfImporter::run(imbwriter::BuildingRecord& building) {
  building = imbwriter::BuildingRecord();
  building.dataVersion = mOptions.dataVersion;
  if (mData.features("venue").empty() || mData.features("level").empty()) {
    mData.checkComplete(mReport);
    return false;
  }
  // Comes first because selectBuildings already picks building names by the chosen languages.
  chooseLanguages();
  if (!selectBuildings()) return false;
  readVenue(building);
  // Has to precede chooseOrigin, which skips the features marked here. A stale footprint in
  // another country would otherwise pull the south-west corner there and make the offsets of the
  // real floors huge.
  findFarFeatures();
  if (!chooseOrigin(building)) return false;
  // Needs the origin, since readPoint turns degrees into offsets from it.
  readLevels();
  if (mFloors.empty()) {
    mReport.error("level.geojson", "", "no level could be imported, so there is no floor");
    return false;
  }
  // addShop asks for a shop's occupant while making the shop, so the occupants are tied to their
  // places before units and kiosks are read. readUnits in turn records the floor of each unit,
  // from which readAmenities takes its floors.
  indexOccupants();
  readUnits();
  readKiosks();
  readAmenities();
  countOthers();
  // Follows readLevels because the regions of the floors stand in when no footprint is usable.
  buildOutline(building);
  if (building.outline.empty()) {
    mReport.error("footprint.geojson", "",
                  "no footprint and no level has a usable area, so there is nothing to draw");
    return false;
  }
  // Openings are sorted into entrances and interior doors by the outline.
  readOpenings(building.outline);
  // Sorts mFloors, after which the floor indexes kept in mFloorOfUnit, mFloorByLevel and the other
  // maps no longer fit. Any step that adds to a floor by index belongs above this call.
  finishFloors(building);
  reportLanguages();
  // Works on the finished record, with every identifier entered in the table; the reports written
  // above still name features by their IMDF identifiers.
  applyIdentifiers(building);
  return !mReport.hasErrors();
}

// Keeps the table entries whose IMDF identifier is in mWritten, the set filled next to each
// mIds.add. Meant to be called after run(), since the short forms are assigned in its last step.
std::vector<IdentifierMap::Entry> ImdfImporter::writtenIdentifiers() const {
  std::vector<IdentifierMap::Entry> out;
  for (const IdentifierMap::Entry& e : mIds.entries()) {
    if (mWritten.count(e.imdfId) != 0) out.push_back(e);
  }
  return out;
}

// --- Languages and buildings ----------------------------------------------

void ImdfImporter::chooseLanguages() {
  static const char* const kNamed[] = {"venue", "building", "level",   "unit",
                                       "kiosk", "occupant", "amenity", "opening"};
  for (const char* type : kNamed) {
    for (const ImdfFeature& f : mData.features(type)) {
      for (const char* key : {"name", "alt_name"}) {
        // The set makes a label count once per base language: texts for "en" and "en-US" in one
        // name add 1 to "en", not 2. A name and an alt_name of the same feature count separately.
        std::set<std::string> bases;
        for (const auto& t : labelTexts(cJSON_GetObjectItemCaseSensitive(f.properties, key))) {
          bases.insert(baseLanguage(t.first));
        }
        for (const std::string& base : bases) ++mNamesByLanguage[base];
      }
    }
  }
  std::string first;
  for (char c : mData.language())
    first += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The whole tag in lower case is kept, not just its base: "ru-RU" becomes "ru-ru". Without a
  // manifest language, as when a dataset is built in memory, English is taken.
  mLanguages.first = first.empty() ? "en" : first;
  mLanguages.second.clear();
  const std::string base = baseLanguage(mLanguages.first);
  // English second for every other language, since most visitors read it;
  // else the language the venue's names use most after its own.
  if (base != "en" && mNamesByLanguage.count("en") != 0) {
    mLanguages.second = "en";
    return;
  }
  int most = 0;
  // The map is sorted by language and the comparison is strict, so the alphabetically first wins a
  // tie: in an English venue with 3 names in "de" and 3 in "fr", "de" becomes the second language.
  // If the venue's own language is the only one, second stays empty.
  for (const auto& l : mNamesByLanguage) {
    if (l.first != base && l.second > most) {
      most = l.second;
      mLanguages.second = l.first;
    }
  }
}

void ImdfImporter::reportLanguages() {
  const std::string first = baseLanguage(mLanguages.first);
  const std::string second = baseLanguage(mLanguages.second);
  std::string kept;
  std::string dropped;
  int droppedNames = 0;
  // Sums up the counts that chooseLanguages took. A label with texts in two languages that are not
  // kept adds 2 to droppedNames, once for each language.
  for (const auto& l : mNamesByLanguage) {
    const std::string entry = l.first + " (" + plural(l.second, "name") + ")";
    if (l.first == first || l.first == second) {
      kept += (kept.empty() ? "" : ", ") + entry;
    } else {
      dropped += (dropped.empty() ? "" : ", ") + entry;
      droppedNames += l.second;
    }
  }
  mReport.note("manifest.json", "",
               "the venue's language is " +
                   quoted(mData.language().empty() ? mLanguages.first : mData.language()) +
                   "; names are written in " + mLanguages.first +
                   (mLanguages.second.empty() ? "" : " then " + mLanguages.second) +
                   "; languages kept: " + (kept.empty() ? "none" : kept));
  if (!dropped.empty()) {
    mReport.dropped("", "",
                    "texts in " + dropped +
                        " are not written: a name field holds the venue's language and one more");
    mReport.count("dropped", "name in a third language", droppedNames);
  }
}

bool ImdfImporter::selectBuildings() {
  // Counts levels by the building identifiers they name, whether or not building.geojson has such
  // a feature. A level that names two buildings counts for both.
  std::map<std::string, int> levelsOf;
  for (const ImdfFeature& level : mData.features("level")) {
    const cJSON* ids = cJSON_GetObjectItemCaseSensitive(level.properties, "building_ids");
    for (const cJSON* id = cJSON_IsArray(ids) ? ids->child : nullptr; id != nullptr;
         id = id->next) {
      if (cJSON_IsString(id)) ++levelsOf[id->valuestring];
    }
  }
  std::string list;
  for (const auto& b : levelsOf) {
    const ImdfFeature* building = mData.find(b.first);
    std::string name;
    // A building known only from "building_ids" is still listed, by its identifier without a name.
    if (building != nullptr) {
      name = singleName(
          pickNames(cJSON_GetObjectItemCaseSensitive(building->properties, "name"), mLanguages));
    }
    list += (list.empty() ? "" : "; ") + b.first + (name.empty() ? "" : " " + quoted(name)) + " (" +
            plural(b.second, "level") + ")";
  }
  if (!mOptions.building.empty()) {
    // The option is checked against the buildings that have levels and not against
    // building.geojson, so a building without levels is refused here, with the possible choices in
    // the message.
    if (levelsOf.count(mOptions.building) == 0) {
      mReport.error("building.geojson", mOptions.building,
                    "--building: no level of this venue belongs to it; the buildings with levels "
                    "are: " +
                        (list.empty() ? std::string("none") : list));
      return false;
    }
    mBuildings.insert(mOptions.building);
  } else {
    // Stays empty when no level names a building; footprintWanted takes that as a sign to accept
    // every footprint.
    for (const auto& b : levelsOf) mBuildings.insert(b.first);
  }
  if (levelsOf.size() > 1) {
    mReport.note(
        "building.geojson", "",
        "the venue has " + plural(static_cast<int>(levelsOf.size()), "building") +
            " with levels: " + list +
            (mOptions.building.empty() ? "; all are imported (--building ID imports one alone)"
                                       : "; " + mOptions.building + " is imported alone"));
  }
  return true;
}

bool ImdfImporter::levelWanted(const ImdfFeature& level) const {
  // Without the option a level counts even if it names no building. With it, the level has to list
  // that building, though it may list others too.
  if (mOptions.building.empty()) return true;
  const cJSON* ids = cJSON_GetObjectItemCaseSensitive(level.properties, "building_ids");
  for (const cJSON* id = cJSON_IsArray(ids) ? ids->child : nullptr; id != nullptr; id = id->next) {
    if (cJSON_IsString(id) && mOptions.building == id->valuestring) return true;
  }
  return false;
}

// --- Venue and origin -------------------------------------------------------

void ImdfImporter::readVenue(imbwriter::BuildingRecord& b) {
  const std::vector<ImdfFeature>& venues = mData.features("venue");
  const ImdfFeature& venue = venues.front();
  for (size_t i = 1; i < venues.size(); ++i) {
    mReport.dropped(venues[i].file, venues[i].id,
                    "a blob holds one building; the first venue (" + venue.id + ") is imported");
    mReport.count("dropped", "venue");
  }
  // An identifier given in the options is taken as it is, without the checks and the hashing of
  // buildingIdForVenue.
  b.buildingId = mOptions.buildingId.empty() ? buildingIdForVenue(venue.id) : mOptions.buildingId;
  b.sourceId = b.buildingId;
  if (b.buildingId != venue.id) {
    mReport.changed(venue.file, venue.id, "building identifier is " + quoted(b.buildingId));
  }

  const PickedNames names =
      pickNames(cJSON_GetObjectItemCaseSensitive(venue.properties, "name"), mLanguages);
  const PickedNames alt =
      pickNames(cJSON_GetObjectItemCaseSensitive(venue.properties, "alt_name"), mLanguages);
  std::string name = singleName(names);
  std::string altName;
  // A name in both chosen languages fills the two fields by itself, and alt_name is then not used:
  // "Галерея" and "Gallery" become name and altName. With a name in one language only, altName
  // comes from alt_name and may stay empty.
  if (!names.first.empty() && !names.second.empty()) {
    altName = names.second;
  } else {
    altName = singleName(alt);
  }
  // One building of a campus is called by its own name, the venue's second.
  const ImdfFeature* building = mOptions.building.empty() ? nullptr : mData.find(mOptions.building);
  // The venue's name moves into altName and replaces what was chosen above. If the building has no
  // feature or no name, the venue's names stay as they are.
  if (building != nullptr) {
    const std::string own = singleName(
        pickNames(cJSON_GetObjectItemCaseSensitive(building->properties, "name"), mLanguages));
    if (!own.empty()) {
      altName = name;
      name = own;
    }
  }
  // Falls back on the identifier, so that the name field is not left empty.
  if (name.empty()) {
    name = b.buildingId;
    mReport.changed(venue.file, venue.id,
                    "venue has no name; the building is called " + quoted(name));
  }
  // The widths are in bytes, and in UTF-8 a Cyrillic letter takes two. Comparing with the uncut
  // text afterwards is how a cut is noticed and reported.
  b.name = cutAtWord(name, imbwriter::kBuildingNameWidth);
  b.altName = cutAtWord(altName, imbwriter::kBuildingNameWidth);
  if (b.name != name) {
    mReport.changed(venue.file, venue.id,
                    "name " + quoted(name) + " shortened to " + quoted(b.name));
  }
  if (b.altName != altName) {
    mReport.changed(venue.file, venue.id,
                    "second name " + quoted(altName) + " shortened to " + quoted(b.altName));
  }
  mReport.count("written", "building");
}

// The box of every position of a geometry, in degrees; false when it has
// no valid position.
bool ImdfImporter::geometryBox(const cJSON* geometry, Box& box) {
  // Relies on a new Box starting out turned inside out, with minima above and maxima below any
  // coordinate, so that the first valid position sets all four sides. Invalid positions are
  // skipped here and do not spoil the box.
  box = Box();
  bool any = false;
  visitPositions(coordinatesOf(geometry), [&](double lon, double lat) {
    if (!validPosition(lon, lat)) return;
    box.minLon = std::min(box.minLon, lon);
    box.maxLon = std::max(box.maxLon, lon);
    box.minLat = std::min(box.minLat, lat);
    box.maxLat = std::max(box.maxLat, lat);
    any = true;
  });
  return any;
}

// Metres between two boxes (0 when they overlap), flat-earth: only used
// to tell a few kilometres from thousands.
double ImdfImporter::boxDistanceMetres(const Box& a, const Box& b) {
  // For each axis at most one of the two differences is positive, namely the gap between the
  // boxes; where they overlap both are at most 0 and the 0.0 wins.
  const double dLat = std::max({0.0, a.minLat - b.maxLat, b.minLat - a.maxLat});
  double dLon = std::max({0.0, a.minLon - b.maxLon, b.minLon - a.maxLon});
  // Goes the short way round the globe: boxes at 179.9 and -179.9 degrees are 359.8 apart by
  // subtraction but 0.2 across the 180th meridian.
  dLon = std::min(dLon, 360.0 - dLon);
  // The middle of the gap between the boxes, or of their overlap. Its cosine shortens the degrees
  // of longitude, which are half as long at 60 degrees as at the equator.
  const double latitude = (std::max(a.minLat, b.minLat) + std::min(a.maxLat, b.maxLat)) / 2;
  const double metresPerDegree = 111195.0;
  return std::hypot(dLon * metresPerDegree * std::cos(latitude * M_PI / 180.0),
                    dLat * metresPerDegree);
}

// Archives edited from another venue's keep its footprints and openings
// now and then: the outline would reach thousands of kilometres and the
// floors be drawn at kilometres per pixel. The levels say where the venue
// is; whatever lies farther than kFarMetres from all of them is left out.
void ImdfImporter::findFarFeatures() {
  std::vector<Box> levels;
  for (const ImdfFeature& level : mData.features("level")) {
    Box box;
    // With --building, only the levels of that building say where the venue is.
    if (levelWanted(level) && level.geometry != nullptr && geometryBox(level.geometry, box)) {
      levels.push_back(box);
    }
  }
  // With no usable level geometry there is nothing to measure against, so no feature is taken for
  // stale.
  if (levels.empty()) return;
  for (const char* type : {"venue", "footprint", "unit", "kiosk", "opening", "amenity"}) {
    int far = 0;
    for (const ImdfFeature& f : mData.features(type)) {
      Box box;
      // A feature drawn without geometry is placed at its display_point.
      const cJSON* where = f.geometry != nullptr
                               ? f.geometry
                               : cJSON_GetObjectItemCaseSensitive(f.properties, "display_point");
      // A feature without any valid position cannot be judged here; it is left to the step that
      // reads its geometry.
      if (!cJSON_IsObject(where) || !geometryBox(where, box)) continue;
      double nearest = 1e12;
      for (const Box& level : levels) nearest = std::min(nearest, boxDistanceMetres(box, level));
      if (nearest <= kFarMetres) continue;
      // Later steps look the identifier up in this set and pass over the feature without a second
      // message. For a venue only its geometry is ignored, by chooseOrigin; readVenue has already
      // taken its names.
      mFar.insert(f.id);
      ++far;
      char text[64];
      std::snprintf(text, sizeof text, "%.0f km", nearest / 1000.0);
      mReport.dropped(f.file, f.id,
                      std::string("lies ") + text + " from the nearest level (more than " +
                          std::to_string(static_cast<int>(kFarMetres / 1000)) +
                          " km): stale geometry of another place; left out");
    }
    if (far > 0) mReport.count("dropped", std::string(type) + " far from the levels", far);
  }
}

// The south-west corner of everything drawn, in whole millionths of a degree,
// so that the JSON description can state it exactly.
bool ImdfImporter::chooseOrigin(imbwriter::BuildingRecord& b) {
  double minLon = 1e9;
  double minLat = 1e9;
  // Levels count here without a look at levelWanted, so with --building the levels of the other
  // buildings still take part in the corner.
  for (const char* type : {"level", "footprint", "venue"}) {
    for (const ImdfFeature& f : mData.features(type)) {
      if (f.geometry == nullptr || mFar.count(f.id) != 0) continue;
      visitPositions(coordinatesOf(f.geometry), [&](double lon, double lat) {
        if (!validPosition(lon, lat)) return;
        minLon = std::min(minLon, lon);
        minLat = std::min(minLat, lat);
      });
    }
  }
  // The start value of 1e9 is still there when no valid position was visited, since a real
  // longitude is at most 180.
  if (minLon > 180.0) {
    mReport.error("level.geojson", "",
                  "no level, footprint or venue has a valid coordinate to place the building");
    return false;
  }
  // Rounding down, not to nearest, keeps the origin at or beyond the corner on both sides of zero:
  // -0.1234567 degrees is -123456.7 millionths and gives -123457. Levels, footprints and venues
  // that took part therefore get no negative offsets. A unit or opening drawn outside them still
  // can.
  mOriginMicroLon = static_cast<long long>(std::floor(minLon * 1e6));
  mOriginMicroLat = static_cast<long long>(std::floor(minLat * 1e6));
  b.originLongitude = static_cast<double>(mOriginMicroLon) / 1e6;
  b.originLatitude = static_cast<double>(mOriginMicroLat) / 1e6;
  // Shrinks longitude differences to the scale of latitude wherever distances are measured. One
  // value serves the whole building, which is small enough for the cosine hardly to change across
  // it.
  mXScale = std::cos(b.originLatitude * M_PI / 180.0);
  return true;
}

// --- Geometry ---------------------------------------------------------------

bool ImdfImporter::readPoint(const cJSON* position, imbwriter::Point& out) const {
  // Accepts an array that starts with two numbers and ignores whatever follows them. The second
  // test reads child->next only after the first has shown that there is a child.
  if (!cJSON_IsArray(position) || !cJSON_IsNumber(position->child) ||
      !cJSON_IsNumber(position->child->next)) {
    return false;
  }
  const double lon = position->child->valuedouble;
  const double lat = position->child->next->valuedouble;
  if (!validPosition(lon, lat)) return false;
  // Each coordinate is rounded to a millionth of a degree, about 0.11 m of latitude, and the
  // origin is subtracted as an integer, so no floating-point error creeps in. With the origin at
  // 37617300, longitude 37.617423 becomes 37617423 and then 123.
  const long long dx = std::llround(lon * 1e6) - mOriginMicroLon;
  const long long dy = std::llround(lat * 1e6) - mOriginMicroLat;
  if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX) return false;
  out = {static_cast<int32_t>(dx), static_cast<int32_t>(dy)};
  return true;
}

// One bad position refuses the whole ring, since leaving it out would silently change the shape.
// On false, why holds the reason and out may hold a partial ring, which callers must not use.
bool ImdfImporter::readRing(const cJSON* coordinates, imbwriter::Ring& out, std::string& why) {
  out.clear();
  if (!cJSON_IsArray(coordinates)) {
    why = "a ring is not an array of positions";
    return false;
  }
  int index = 0;
  for (const cJSON* p = coordinates->child; p != nullptr; p = p->next, ++index) {
    imbwriter::Point point;
    if (!readPoint(p, point)) {
      why = "position " + std::to_string(index) +
            " is not [longitude, latitude] in degrees within range";
      return false;
    }
    out.push_back(point);
  }
  bool reversed = false;
  // Callers can count on a ring with an area, at least 3 distinct points and one direction. A ring
  // that had to be turned is only counted, not reported one by one.
  switch (normaliseRing(out, &reversed)) {
    case RingCheck::kOk:
      if (reversed) mReport.count("changed", "ring turned clockwise");
      return true;
    case RingCheck::kTooFewPoints:
      why = "a ring has fewer than 3 distinct points";
      return false;
    case RingCheck::kNoArea:
      why = "a ring has no area (all points on one line)";
      return false;
  }
  return false;
}

bool ImdfImporter::readPolygons(const ImdfFeature& feature, std::vector<Polygon>& out,
                                std::string& why) {
  // On true, out holds at least one polygon, which namedPart and addShopParts depend on. An
  // unusable part of a MultiPolygon is reported and passed over, while in a geometry of one part
  // the same problem refuses the feature and leaves the report to the caller.
  out.clear();
  if (feature.geometry == nullptr) {
    why = "has no geometry";
    return false;
  }
  const std::string type = geometryType(feature.geometry);
  const cJSON* coordinates = coordinatesOf(feature.geometry);
  std::vector<const cJSON*> parts;
  if (type == "Polygon" && cJSON_IsArray(coordinates)) {
    parts.push_back(coordinates);
  } else if (type == "MultiPolygon" && cJSON_IsArray(coordinates)) {
    for (const cJSON* p = coordinates->child; p != nullptr; p = p->next) parts.push_back(p);
  } else {
    why = "geometry is " + (type.empty() ? std::string("not GeoJSON") : "a " + type) +
          ", not a Polygon or MultiPolygon";
    return false;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    Polygon polygon;
    std::string partWhy;
    const cJSON* rings = parts[i];
    // An empty array of rings has no child; readRing is then given null and refuses it with a
    // reason. Past this test rings->child exists, so the loop over the later rings can start from
    // its next.
    if (!cJSON_IsArray(rings) || !readRing(rings->child, polygon.outer, partWhy)) {
      if (partWhy.empty()) partWhy = "a polygon is not an array of rings";
      if (parts.size() == 1) {
        why = partWhy;
        return false;
      }
      mReport.dropped(feature.file, feature.id,
                      "polygon " + std::to_string(i) + " of the MultiPolygon lost: " + partWhy);
      continue;
    }
    // Later rings are holes only when they lie inside the outer ring:
    // exporters also write disjoint parts of one floor or room that way.
    std::vector<Polygon> parts;
    int ringIndex = 1;
    for (const cJSON* r = rings->child->next; r != nullptr; r = r->next, ++ringIndex) {
      Polygon extra;
      std::string ringWhy;
      if (!readRing(r, extra.outer, ringWhy)) {
        mReport.dropped(feature.file, feature.id,
                        "ring " + std::to_string(ringIndex) + " of polygon " + std::to_string(i) +
                            " lost: " + ringWhy);
        mReport.count("dropped", "ring");
      } else if (ringInsideRing(extra.outer, polygon.outer)) {
        // Holes are counted and then lost. A courtyard inside a floor ends up as part of the
        // floor's area, which is why it is reported as dropped.
        ++polygon.holes;
      } else {
        parts.push_back(extra);
      }
    }
    if (polygon.holes > 0) {
      mReport.dropped(feature.file, feature.id,
                      plural(polygon.holes, "hole") + " lost: the records hold no holes");
      mReport.count("dropped", "hole", polygon.holes);
    }
    // Inside the loop body parts means the rings found outside this polygon, and hides the list of
    // GeoJSON polygons that the loop runs over. A Polygon with two disjoint rings thus puts two
    // entries into out.
    if (!parts.empty()) {
      mReport.changed(feature.file, feature.id,
                      plural(static_cast<int>(parts.size()), "ring") +
                          " after the first outside it: read as parts of their own, not holes");
      mReport.count("changed", "outside ring read as a part", static_cast<int>(parts.size()));
    }
    out.push_back(polygon);
    out.insert(out.end(), parts.begin(), parts.end());
  }
  if (out.empty()) {
    why = "no polygon of the MultiPolygon is usable";
    return false;
  }
  return true;
}

size_t ImdfImporter::namedPart(const ImdfFeature& feature,
                               const std::vector<Polygon>& polygons) const {
  // Picks the polygon holding the feature's display_point, since the label is drawn there; without
  // such a point, or when it lies in none of them, the largest wins. Polygons must not be empty,
  // as index 0 is the answer when nothing else decides.
  imbwriter::Point label;
  if (readDisplayPoint(feature, label)) {
    for (size_t i = 0; i < polygons.size(); ++i) {
      if (pointInRing(label, polygons[i].outer)) return i;
    }
  }
  size_t best = 0;
  for (size_t i = 1; i < polygons.size(); ++i) {
    // Only the comparison matters here, so the areas can stay in squared offset units; the strict
    // test keeps the earlier of two equal polygons.
    if (std::fabs(signedArea2(polygons[i].outer)) > std::fabs(signedArea2(polygons[best].outer))) {
      best = i;
    }
  }
  return best;
}

bool ImdfImporter::readDisplayPoint(const ImdfFeature& feature, imbwriter::Point& out) const {
  // An optional hint: a missing, malformed or out-of-range point gives a plain false without a
  // report, and each caller has its own fallback.
  const cJSON* point = cJSON_GetObjectItemCaseSensitive(feature.properties, "display_point");
  if (!cJSON_IsObject(point) || std::strcmp(geometryType(point), "Point") != 0) return false;
  return readPoint(coordinatesOf(point), out);
}

bool ImdfImporter::readPointGeometry(const ImdfFeature& feature, imbwriter::Point& out,
                                     std::string& why) {
  // Unlike readLineCentre this does not look at display_point; readAmenities tries that itself
  // when this fails, and then discards the reason given in why.
  if (feature.geometry == nullptr || std::strcmp(geometryType(feature.geometry), "Point") != 0) {
    why = feature.geometry == nullptr ? "has no geometry" : "geometry is not a Point";
    return false;
  }
  if (!readPoint(coordinatesOf(feature.geometry), out)) {
    why = "the Point is not [longitude, latitude] in degrees within range";
    return false;
  }
  return true;
}

bool ImdfImporter::readLineCentre(const ImdfFeature& feature, imbwriter::Point& out,
                                  std::string& why) {
  // Some openings are drawn as a single point, which then is the centre. A plain LineString goes
  // by its own middle further down, even if the opening has a display_point.
  if (feature.geometry != nullptr && std::strcmp(geometryType(feature.geometry), "Point") == 0) {
    return readPointGeometry(feature, out, why);
  }
  const char* type = feature.geometry != nullptr ? geometryType(feature.geometry) : "";
  const bool multi = std::strcmp(type, "MultiLineString") == 0;
  // A door drawn as several lines (or not drawn) is where its label is.
  if ((feature.geometry == nullptr || multi) && readDisplayPoint(feature, out)) return true;
  if (!multi && std::strcmp(type, "LineString") != 0) {
    why = feature.geometry == nullptr
              ? "has no geometry and no display_point"
              : "geometry is not a LineString or MultiLineString, and there is no display_point";
    return false;
  }
  std::vector<const cJSON*> parts;
  const cJSON* coordinates = coordinatesOf(feature.geometry);
  if (!multi) {
    parts.push_back(coordinates);
  } else {
    for (const cJSON* l = cJSON_IsArray(coordinates) ? coordinates->child : nullptr; l != nullptr;
         l = l->next) {
      parts.push_back(l);
    }
  }
  // Without a display_point, the middle of the longest line.
  std::vector<imbwriter::Point> best;
  // Starts below zero so that a line of one position, whose length is 0, can still be chosen. An
  // empty line is passed over.
  double bestLength = -1;
  for (const cJSON* part : parts) {
    std::vector<imbwriter::Point> line;
    for (const cJSON* p = cJSON_IsArray(part) ? part->child : nullptr; p != nullptr; p = p->next) {
      imbwriter::Point point;
      // A bad position in any of the lines refuses the whole opening, even when another line would
      // have been the longest.
      if (!readPoint(p, point)) {
        why = "a position is not [longitude, latitude] in degrees within range";
        return false;
      }
      line.push_back(point);
    }
    double length = 0;
    for (size_t i = 1; i < line.size(); ++i) {
      // Longitude is scaled before the two differences are combined; otherwise, away from the
      // equator, a line running east to west would seem longer than it is.
      length += std::hypot((line[i].dx - line[i - 1].dx) * mXScale, line[i].dy - line[i - 1].dy);
    }
    if (!line.empty() && length > bestLength) {
      bestLength = length;
      best = line;
    }
  }
  if (best.empty()) {
    why = multi ? "the MultiLineString has no positions" : "the LineString has no positions";
    return false;
  }
  out = pointHalfwayAlong(best, mXScale);
  return true;
}

// --- Names ------------------------------------------------------------------

std::string ImdfImporter::fittedName(const ImdfFeature& feature, const cJSON* labels, size_t width,
                                     const char* field) {
  // Works with bytes, as the record fields do: 20 Cyrillic letters take 40. The result is empty
  // when labels holds no text, and callers then try another source or a default name.
  bool cut = false;
  const PickedNames names = pickNames(labels, mLanguages);
  // The feature's own short form, where IMDF has one, before a cut.
  std::string shortName;
  for (const char* key : {"short_name", "alt_name"}) {
    if (shortName.empty()) {
      shortName = singleName(
          pickNames(cJSON_GetObjectItemCaseSensitive(feature.properties, key), mLanguages));
    }
  }
  const std::string name = fitName(names, width, &cut, shortName);
  if (cut) {
    // fitName tells that it shortened the name but not in which way, so the way is found by
    // comparing the result with the candidates. The language test comes first and decides the
    // wording when both would match.
    const char* how = name == singleName(names) ? "the venue's language alone"
                      : name == shortName       ? "its short name"
                                                : "cut at a word";
    mReport.changed(feature.file, feature.id,
                    std::string(field) + " " + quoted(combinedName(names)) + " is " +
                        std::to_string(combinedName(names).size()) + " bytes, the field holds " +
                        std::to_string(width) + ": shortened to " + quoted(name) + " (" + how +
                        ")");
    mReport.count("changed", "name shortened");
  }
  return name;
}

std::string ImdfImporter::defaultName(const OurCategory& category) const {
  const PickedNames names = pickNames(defaultNameTexts(category), mLanguages);
  // Our own texts: the second language only where it fits whole.
  const std::string both = combinedName(names);
  // Size is the length in bytes. A default name that is cut is not reported, since no text of the
  // venue is lost.
  if (both.size() <= imbwriter::kPubConNameWidth) return both;
  return cutAtWord(singleName(names), imbwriter::kPubConNameWidth);
}

// --- Levels -----------------------------------------------------------------

void ImdfImporter::readLevels() {
  for (const ImdfFeature& level : mData.features("level")) {
    if (!levelWanted(level)) {
      // Remembered so that placeOnLevel can tell a feature of a building left out on purpose from
      // one whose "level_id" is wrong.
      mOtherLevels.insert(level.id);
      mReport.count("left out", "level of another building");
      continue;
    }
    const cJSON* ordinal = cJSON_GetObjectItemCaseSensitive(level.properties, "ordinal");
    int number = 0;
    // An ordinal such as 0.5 is refused here rather than rounded, because rounding could merge a
    // mezzanine into the floor next to it.
    if (!cJSON_IsNumber(ordinal) || ordinal->valuedouble != std::floor(ordinal->valuedouble)) {
      mReport.dropped(level.file, level.id,
                      "has no integer \"ordinal\", so it has no place among the floors; its "
                      "units, amenities and openings go with it");
      mReport.count("dropped", "level");
      continue;
    }
    // Range first: casting a huge double to an integer is undefined.
    const double value = ordinal->valuedouble;
    if (value < -1e9 || value > 1e9 ||
        !floorNumberForOrdinal(static_cast<long long>(value), &number)) {
      char text[32];
      std::snprintf(text, sizeof text, "%.0f", value);
      mReport.dropped(level.file, level.id,
                      std::string("ordinal ") + text +
                          " is outside -128 to 126 (floor numbers are one signed byte)");
      mReport.count("dropped", "level");
      continue;
    }
    addLevelToFloor(level, number);
  }
  // Levels of several buildings on one floor: no level's name is right for
  // all of them. Parts of one building's storey ("Ground floor West", "Ground
  // floor East") keep what their names share, else the first one's name.
  for (const auto& merged : mLevelNamesOfFloor) {
    // Runs once all levels are in, while the keys are still valid indexes into mFloors. Levels
    // that share one and the same name leave a single entry in the set, and their floor keeps that
    // name.
    if (merged.second.size() < 2) continue;
    imbwriter::FloorRecord& floor = mFloors[merged.first];
    std::string names;
    for (const std::string& n : merged.second) names += (names.empty() ? "" : ", ") + quoted(n);
    const std::set<std::string>& buildings = mLevelBuildingsOfFloor[merged.first];
    // An entry is the joined list of building identifiers of a level. One entry that is not empty
    // means all merged levels belong to the same building or buildings; an empty one means that
    // they name none, and such a floor is named from its ordinal like a mixed one.
    if (buildings.size() == 1 && !buildings.begin()->empty()) {
      const std::string shared = sharedWords(mLevelNameListOfFloor[merged.first]);
      if (!shared.empty()) floor.name = cutAtWord(shared, imbwriter::kFloorNameWidth);
      mReport.changed(
          "level.geojson", floor.floorId,
          "floor " + std::to_string(floor.number) + " merges levels of one building named " +
              names + ": named " + quoted(floor.name) +
              (shared.empty() ? " (the first level's name)" : " (the words they share)"));
      mReport.count("changed", "merged floor named from its levels");
      continue;
    }
    // The short name goes too, since it came from the first level alone; floor 1 becomes "1F" in
    // both fields.
    floor.name = derivedShortName(floor.number);
    floor.shortName = floor.name;
    mReport.changed("level.geojson", floor.floorId,
                    "floor " + std::to_string(floor.number) + " merges levels named " + names +
                        ": named " + quoted(floor.name) +
                        " from its ordinal (--building ID imports one building with its names)");
    mReport.count("changed", "merged floor named from its ordinal");
  }
}

// The words all names begin with ("Ground floor" of "Ground floor West" and
// "Ground floor East"), or empty.
std::string ImdfImporter::sharedWords(const std::vector<std::string>& names) {
  // Shortens shared by one name after another. The first name is compared with itself, which
  // changes nothing, and once shared is empty it stays so.
  if (names.empty()) return "";
  std::string shared = names.front();
  for (const std::string& name : names) {
    size_t n = 0;
    while (n < shared.size() && n < name.size() && shared[n] == name[n]) ++n;
    // Back to the end of a whole word of both.
    const bool whole =
        (n == shared.size() || shared[n] == ' ') && (n == name.size() || name[n] == ' ');
    // "Ground floor West" and "Ground floor East" agree for 13 bytes, up to and including the
    // second space, so nothing is taken back here. "Level 1" and "Level 10" agree for 7, but the
    // second name goes on with a digit, so n goes back to 6, behind the space. Stopping only at
    // spaces also keeps UTF-8 characters whole.
    if (!whole) {
      while (n > 0 && shared[n - 1] != ' ') --n;
    }
    // The loop after this removes the separator left at the end, so "Level " becomes "Level" and
    // "Tower - " becomes "Tower".
    shared.resize(n);
    while (!shared.empty() && (shared.back() == ' ' || shared.back() == '-')) shared.pop_back();
  }
  return shared;
}

// Either opens a floor for this number or joins the one that has it, then records the level's
// name, buildings and area. The first level in the file gives the floor its identifier and names.
// A level merged later gets no entry in the identifier table, but its features still find the
// floor through mFloorByLevel.
void ImdfImporter::addLevelToFloor(const ImdfFeature& level, int number) {
  auto existing = mFloorByNumber.find(number);
  if (existing != mFloorByNumber.end()) {
    imbwriter::FloorRecord& floor = mFloors[existing->second];
    mReport.changed(level.file, level.id,
                    "has the same ordinal as level " + floor.floorId + ": merged into floor " +
                        std::to_string(number) + " (its areas become more regions of that floor)");
    mReport.count("changed", "level merged");
    mFloorByLevel[level.id] = existing->second;
  } else {
    imbwriter::FloorRecord floor;
    floor.number = static_cast<int8_t>(number);
    floor.floorId = level.id;  // replaced by its short form once all are known
    const PickedNames names =
        pickNames(cJSON_GetObjectItemCaseSensitive(level.properties, "name"), mLanguages);
    std::string name = singleName(names);
    if (name.empty()) name = derivedShortName(number);
    floor.name = cutAtWord(name, imbwriter::kFloorNameWidth);
    if (floor.name != name) {
      mReport.changed(level.file, level.id,
                      "name " + quoted(name) + " shortened to " + quoted(floor.name));
    }
    const PickedNames shortNames =
        pickNames(cJSON_GetObjectItemCaseSensitive(level.properties, "short_name"), mLanguages);
    floor.shortName = singleName(shortNames);
    // A short name that is too long is replaced and not cut, as the first bytes of a longer word
    // would say little on a floor button.
    if (floor.shortName.size() > imbwriter::kFloorShortNameWidth || floor.shortName.empty()) {
      if (!floor.shortName.empty()) {
        mReport.changed(level.file, level.id,
                        "short name " + quoted(floor.shortName) + " is longer than 8 bytes; " +
                            quoted(derivedShortName(number)) + " instead");
      }
      floor.shortName = derivedShortName(number);
    }
    mIds.add(level.id, "level", "L", kFloorIdWidth);
    mWritten.insert(level.id);
    // Both maps take the size before push_back, which is the index the new floor is about to get.
    mFloorByNumber[number] = mFloors.size();
    mFloorByLevel[level.id] = mFloors.size();
    mFloors.push_back(floor);
  }
  const size_t index = mFloorByLevel[level.id];
  // Valid to the end of the method because nothing is added to mFloors below.
  imbwriter::FloorRecord& floor = mFloors[index];
  const std::string levelName =
      singleName(pickNames(cJSON_GetObjectItemCaseSensitive(level.properties, "name"), mLanguages));
  const std::string shownName = levelName.empty() ? derivedShortName(number) : levelName;
  // The set refuses names already seen, and only new ones join the list, which keeps file order
  // for sharedWords. A level without a name is entered as "1F", "B1" and so on, so it also counts
  // as a differing name.
  if (mLevelNamesOfFloor[index].insert(shownName).second) {
    mLevelNameListOfFloor[index].push_back(shownName);
  }
  std::set<std::string> buildingIds;
  const cJSON* ids = cJSON_GetObjectItemCaseSensitive(level.properties, "building_ids");
  for (const cJSON* id = cJSON_IsArray(ids) ? ids->child : nullptr; id != nullptr; id = id->next) {
    if (cJSON_IsString(id)) buildingIds.insert(id->valuestring);
  }
  std::string buildings;
  // The set has sorted the identifiers, so levels that list the same buildings in a different
  // order give the same text: "b", "a" and "a", "b" both become "a" and "b", each followed by a
  // line break.
  for (const std::string& id : buildingIds) buildings += id + "\n";
  mLevelBuildingsOfFloor[index].insert(buildings);
  std::vector<Polygon> polygons;
  std::string why;
  // The floor stays even when its area is unusable, so its units are not lost; finishFloors gives
  // a floor without regions the building outline.
  if (!readPolygons(level, polygons, why)) {
    mReport.dropped(level.file, level.id, "area left out: " + why);
    mReport.count("dropped", "level area");
    return;
  }
  for (const Polygon& p : polygons) floor.regions.push_back(p.outer);
}

ImdfImporter::Place ImdfImporter::placeOnLevel(const ImdfFeature& feature,
                                               const std::string& levelId) {
  // Far is tested first and returns without a message, because findFarFeatures has already
  // reported the feature. A place with none of its flags set is the failure case: it is reported
  // here, and the caller only adds its own count.
  Place place;
  if (mFar.count(feature.id) != 0) {
    place.far = true;
    return place;
  }
  auto it = mFloorByLevel.find(levelId);
  if (it != mFloorByLevel.end()) {
    place.floor = it->second;
    place.valid = true;
    return place;
  }
  if (mOtherLevels.count(levelId) != 0) {
    place.otherBuilding = true;
    mReport.count("left out", "feature of another building");
    return place;
  }
  const ImdfFeature* level = mData.find(levelId);
  const bool isLevel = level != nullptr && level->file == "level.geojson";
  mReport.dropped(feature.file, feature.id,
                  levelId.empty() ? std::string("has no \"level_id\"")
                  : isLevel       ? "its level " + levelId + " was not imported"
                                  : "\"level_id\" " + levelId + " is not a level of this venue");
  return place;
}

// --- Units and their occupants -------------------------------------------------

// An occupant's place is the kiosk whose anchor it names, else the unit of
// its anchor. Both are keys of mOccupantsByUnit.
void ImdfImporter::indexOccupants() {
  // Kiosks are entered first and the anchor loop skips what they claimed, so an anchor shared by a
  // kiosk and a unit leads to the kiosk.
  std::map<std::string, std::string> placeOfAnchor;
  for (const ImdfFeature& kiosk : mData.features("kiosk")) {
    const std::string anchorId = stringProperty(kiosk.properties, "anchor_id");
    if (!anchorId.empty()) placeOfAnchor[anchorId] = kiosk.id;
  }
  for (const ImdfFeature& anchor : mData.features("anchor")) {
    if (placeOfAnchor.count(anchor.id) != 0) continue;
    const std::string unitId = stringProperty(anchor.properties, "unit_id");
    const ImdfFeature* unit = mData.find(unitId);
    // Identifiers are looked up across all types, so a "unit_id" may lead to a level or an
    // amenity; the file name shows whether it is a unit.
    if (unit == nullptr || unit->file != "unit.geojson") {
      mReport.dropped(anchor.file, anchor.id,
                      "\"unit_id\" " + quoted(unitId) + " is not a unit of this venue");
      mReport.count("dropped", "anchor");
      continue;
    }
    placeOfAnchor[anchor.id] = unitId;
  }
  for (const ImdfFeature& occupant : mData.features("occupant")) {
    const std::string anchorId = stringProperty(occupant.properties, "anchor_id");
    // An occupant without an "anchor_id" searches for the empty text, which is not in the map, and
    // so is dropped here like one with a wrong anchor.
    auto place = placeOfAnchor.find(anchorId);
    if (place == placeOfAnchor.end()) {
      mReport.dropped(occupant.file, occupant.id,
                      "\"anchor_id\" " + quoted(anchorId) +
                          " is not an anchor in a unit or kiosk of this venue, so the occupant "
                          "has no place");
      mReport.count("dropped", "occupant");
      continue;
    }
    // The pointers lead into the dataset's vectors, so the dataset must not take in more features
    // while the importer is in use. Occupants of one place keep their file order, which decides
    // who names the shop.
    mOccupantsByUnit[place->second].push_back(&occupant);
  }
}

// Reports the occupants it passes over each time it is called, so it should be called once per
// unit or kiosk, as addShop does. A second call would report and count the same losses again.
const ImdfFeature* ImdfImporter::occupantOfUnit(const ImdfFeature& unit) {
  auto it = mOccupantsByUnit.find(unit.id);
  if (it == mOccupantsByUnit.end() || it->second.empty()) return nullptr;
  const ImdfFeature* first = it->second.front();
  for (size_t i = 1; i < it->second.size(); ++i) {
    const ImdfFeature* other = it->second[i];
    mReport.dropped(other->file, other->id,
                    "its unit " + unit.id + " already takes its name from occupant " + first->id +
                        " (the first in occupant.geojson): one shop per unit");
    mReport.count("dropped", "occupant");
  }
  return first;
}

std::string ImdfImporter::shopCategory(const ImdfFeature& unit, const ImdfFeature* occupant,
                                       std::string* typeCode) {
  // Tries the occupant's category first and then that of the unit or kiosk, as the occupant says
  // more about the shop. An empty result means neither has a number. The type code is written in
  // every case, so typeCode must not be null.
  const OurCategory* category = nullptr;
  if (occupant != nullptr) {
    const std::string imdf = stringProperty(occupant->properties, "category");
    category = occupantCategory(imdf);
    // An occupant that only repeats its unit's category adds nothing to
    // tell the reader.
    const std::string unitImdf = stringProperty(unit.properties, "category");
    const bool same = lowerAscii(imdf) == lowerAscii(unitImdf);
    if (category == nullptr && !imdf.empty() && !same) {
      mReport.changed(occupant->file, occupant->id,
                      "occupant category " + quoted(imdf) +
                          " has no category number; the unit's category is used");
      mReport.count("changed", "category unmapped");
    }
  }
  if (category == nullptr) {
    category = unitCategory(stringProperty(unit.properties, "category")).category;
  }
  *typeCode = category != nullptr ? category->typeCode : "";
  return category != nullptr ? std::to_string(category->number) : "";
}

void ImdfImporter::readUnits() {
  for (const ImdfFeature& unit : mData.features("unit")) {
    const std::string category = stringProperty(unit.properties, "category");
    const UnitMapping mapping = unitCategory(category);
    // Used wherever a unit is given up below, because its occupants would otherwise disappear
    // without a line in the report.
    auto dropOccupants = [&](const std::string& why) {
      auto occupants = mOccupantsByUnit.find(unit.id);
      if (occupants == mOccupantsByUnit.end()) return;
      for (const ImdfFeature* o : occupants->second) {
        mReport.dropped(o->file, o->id, "its unit " + unit.id + " is not imported (" + why + ")");
        mReport.count("dropped", "occupant");
      }
    };
    const Place place = placeOnLevel(unit, stringProperty(unit.properties, "level_id"));
    if (place.otherBuilding) {
      // readAmenities looks here to tell amenities of a building left out on purpose from those
      // with broken "unit_ids".
      mOtherUnits.insert(unit.id);
      continue;
    }
    if (place.far) {
      dropOccupants("far from every level");
      continue;
    }
    if (!place.valid) {
      mReport.count("dropped", "unit");
      dropOccupants("no level");
      continue;
    }
    // Recorded before the unit is judged as a shop: corridors and lift shafts make no shop, yet
    // amenities name them in "unit_ids" and get their floor from this map. Moving this below the
    // category test would lose those amenities.
    mFloorOfUnit[unit.id] = place.floor;
    if (!mapping.isShop) {
      mReport.leftOut(unit.file, unit.id,
                      "category " + quoted(category) + ": " + mapping.dropReason);
      mReport.count("left out", "unit");
      dropOccupants("category " + category);
      continue;
    }
    if (!mapping.known) {
      mReport.changed(
          unit.file, unit.id,
          "unknown unit category " + quoted(category) + ": kept as a shop without category number");
      mReport.count("changed", "category unmapped");
    }
    std::vector<Polygon> polygons;
    std::string why;
    imbwriter::ShopRecord shop;
    if (!readPolygons(unit, polygons, why)) {
      mReport.dropped(unit.file, unit.id, why);
      mReport.count("dropped", "unit");
      dropOccupants("no usable outline");
      continue;
    }
    // Only noted and not dropped, since either the unit or the level may be the one drawn wrongly.
    if (outsideFloor(polygons, place.floor)) {
      mReport.note(unit.file, unit.id,
                   "lies outside its level's outline (no point of it within 1.5 m of the level's "
                   "area): kept, but check the level and the unit");
    }
    addShopParts(unit, polygons, place.floor, "unit", "S", shop);
  }
}

bool ImdfImporter::outsideFloor(const std::vector<Polygon>& polygons, size_t floor) const {
  // The tolerance in offset units, about 13.5. One outline point within it, or inside any region
  // of the floor, is enough to settle that the unit belongs there.
  const double tolerance = kWallToleranceMetres / kMetresPerMicroDegree;
  const std::vector<imbwriter::Ring>& regions = mFloors[floor].regions;
  // A floor without an area offers nothing to compare with, so no unit on it is called misplaced.
  if (regions.empty()) return false;
  for (const Polygon& polygon : polygons) {
    for (const imbwriter::Point& p : polygon.outer) {
      for (const imbwriter::Ring& region : regions) {
        if (pointInRing(p, region) || distanceToBoundary(p, region, mXScale) <= tolerance) {
          return false;
        }
      }
    }
  }
  return true;
}

// Kiosks are small stands, usually in a corridor: shops of their own, named
// by the occupant anchored to them or by their own name.
void ImdfImporter::readKiosks() {
  for (const ImdfFeature& kiosk : mData.features("kiosk")) {
    const Place place = placeOnLevel(kiosk, stringProperty(kiosk.properties, "level_id"));
    if (place.otherBuilding || place.far) continue;
    std::vector<Polygon> polygons;
    std::string why;
    imbwriter::ShopRecord shop;
    if (!place.valid || !readPolygons(kiosk, polygons, why)) {
      // An invalid place leaves why empty, because placeOnLevel has reported it already; only a
      // geometry problem needs its message here.
      if (!why.empty()) mReport.dropped(kiosk.file, kiosk.id, why);
      mReport.count("dropped", "kiosk");
      continue;
    }
    addShopParts(kiosk, polygons, place.floor, "kiosk", "K", shop);
  }
}

// A shop has one outline: the part that carries the name becomes the shop,
// and every other part a shop of its own with the same category and no name
// (drawn and selectable, but listed once in the search).
void ImdfImporter::addShopParts(const ImdfFeature& feature, const std::vector<Polygon>& polygons,
                                size_t floor, const char* kind, const char* prefix,
                                imbwriter::ShopRecord& shop) {
  // The named part goes through addShop first, which fills in the category and type code that the
  // other parts copy from shop below.
  const size_t named = namedPart(feature, polygons);
  shop.outline = polygons[named].outer;
  addShop(feature, floor, kind, prefix, shop);
  if (polygons.size() < 2) return;
  int number = 1;
  for (size_t i = 0; i < polygons.size(); ++i) {
    if (i == named) continue;
    imbwriter::ShopRecord part;
    part.category = shop.category;
    part.typeCode = shop.typeCode;
    part.outline = polygons[i].outer;
    // Numbers start at 2, as the named part keeps the plain identifier. With three polygons of
    // which the second is named, the first becomes "#2" and the third "#3". These made-up
    // identifiers enter the table like real ones, so each part can be told apart.
    part.sourceId = feature.id + "#" + std::to_string(++number);
    mIds.add(part.sourceId, kind, prefix, kShopIdWidth);
    mWritten.insert(part.sourceId);
    mFloors[floor].shops.push_back(part);
  }
  const int extra = static_cast<int>(polygons.size()) - 1;
  mReport.changed(feature.file, feature.id,
                  plural(extra, "more polygon") + " of the " + kind +
                      ": each a shop of its own (same category, no name, identifiers " +
                      feature.id + "#2...), since a shop has one outline");
  mReport.count("changed", "polygon part as a shop", extra);
}

// A unit or kiosk with its outline read becomes a shop of floor: named by
// the occupant anchored to it, else by its own name, and its identifier
// entered in the table under kind with the given hash prefix.
void ImdfImporter::addShop(const ImdfFeature& feature, size_t floor, const char* kind,
                           const char* prefix, imbwriter::ShopRecord& shop) {
  // Asked once for the whole feature; the further parts made by addShopParts have no occupant of
  // their own.
  const ImdfFeature* occupant = occupantOfUnit(feature);
  if (occupant != nullptr) {
    shop.name =
        fittedName(*occupant, cJSON_GetObjectItemCaseSensitive(occupant->properties, "name"),
                   imbwriter::kShopNameWidth, "name");
  }
  // Also reached when the occupant exists but has no name. If the unit or kiosk has none either,
  // the shop stays unnamed.
  if (shop.name.empty()) {
    shop.name = fittedName(feature, cJSON_GetObjectItemCaseSensitive(feature.properties, "name"),
                           imbwriter::kShopNameWidth, "name");
  }
  shop.category = shopCategory(feature, occupant, &shop.typeCode);
  shop.sourceId = feature.id;
  mIds.add(feature.id, kind, prefix, kShopIdWidth);
  mWritten.insert(feature.id);
  // Pushes a copy, so changes to shop after this call do not reach the floor. The outline has to
  // be set before it.
  mFloors[floor].shops.push_back(shop);
}

// --- Amenities and openings -------------------------------------------------------

// Amenities have no level of their own: they are on the floors of their
// units. One that serves several floors (a lift whose unit_ids name the lift
// shaft on every level) is put on each of them, under identifiers of its own.
std::vector<size_t> ImdfImporter::floorsOfUnits(const cJSON* unitIds) const {
  // Keeps the order of "unit_ids" and names each floor once, even if several of the units are on
  // it. Units that were not placed are passed over, so one wrong identifier does not cost the
  // amenity its other floors.
  std::vector<size_t> floors;
  for (const cJSON* u = cJSON_IsArray(unitIds) ? unitIds->child : nullptr; u != nullptr;
       u = u->next) {
    if (!cJSON_IsString(u)) continue;
    auto it = mFloorOfUnit.find(u->valuestring);
    if (it != mFloorOfUnit.end() &&
        std::find(floors.begin(), floors.end(), it->second) == floors.end()) {
      floors.push_back(it->second);
    }
  }
  return floors;
}

void ImdfImporter::readAmenities() {
  for (const ImdfFeature& amenity : mData.features("amenity")) {
    if (mFar.count(amenity.id) != 0) continue;
    const std::vector<size_t> floors =
        floorsOfUnits(cJSON_GetObjectItemCaseSensitive(amenity.properties, "unit_ids"));
    std::string why;
    imbwriter::PubConRecord pub;
    // Only the first of the "unit_ids" is checked, and only if no unit was placed. An amenity with
    // at least one unit on an imported floor is kept.
    if (floors.empty() && !mOtherUnits.empty()) {
      const cJSON* ids = cJSON_GetObjectItemCaseSensitive(amenity.properties, "unit_ids");
      const cJSON* first = cJSON_IsArray(ids) ? ids->child : nullptr;
      if (cJSON_IsString(first) && mOtherUnits.count(first->valuestring) != 0) {
        mReport.count("left out", "feature of another building");
        continue;
      }
    }
    // Leaves why empty exactly when the amenity has both a floor and a location; the next test
    // relies on that.
    if (floors.empty()) {
      why = "none of its \"unit_ids\" is a unit on an imported level, so it has no floor";
    } else if (!readPointGeometry(amenity, pub.location, why) &&
               readDisplayPoint(amenity, pub.location)) {
      why.clear();  // its display_point stands in for a geometry that is not a Point
    }
    if (!why.empty()) {
      mReport.dropped(amenity.file, amenity.id, why);
      mReport.count("dropped", "amenity");
      continue;
    }
    const std::string category = stringProperty(amenity.properties, "category");
    const OurCategory* ours = amenityCategory(category);
    if (ours == nullptr) {
      // Searchable but invisible otherwise: the style draws what it knows.
      ours = genericPointCategory();
      mReport.changed(amenity.file, amenity.id,
                      "amenity category " + quoted(category) +
                          " has no number of its own: drawn as a point of interest (" +
                          std::to_string(ours->number) + ")");
      mReport.count("changed", "amenity as a point of interest");
    }
    pub.category = std::to_string(ours->number);
    pub.typeCode = ours->typeCode;
    pub.name = fittedName(amenity, cJSON_GetObjectItemCaseSensitive(amenity.properties, "name"),
                          imbwriter::kPubConNameWidth, "name");
    // The generic category has replaced a missing one by now, so an amenity without a name gets
    // the default text of whatever category it ended up in.
    if (pub.name.empty() && ours != nullptr) pub.name = defaultName(*ours);
    std::string copies;
    for (size_t k = 0; k < floors.size(); ++k) {
      // The first floor keeps the amenity's identifier; the others get
      // "<identifier>@<floor number>", hashed like any other.
      const std::string number = std::to_string(mFloors[floors[k]].number);
      // The first floor is that of the first placed unit, not the lowest. For floors 1, 2 and -1
      // the identifiers are the plain one, then it with "@2" and with "@-1". Without the suffix,
      // records on different floors would share one identifier.
      pub.sourceId = k == 0 ? amenity.id : amenity.id + "@" + number;
      copies += (k == 0 ? "" : ", ") + number;
      mIds.add(pub.sourceId, "amenity", "A", kFacilityIdWidth);
      mWritten.insert(pub.sourceId);
      mFloors[floors[k]].pubs.push_back(pub);
    }
    if (floors.size() > 1) {
      mReport.changed(amenity.file, amenity.id,
                      "its units are on " + plural(static_cast<int>(floors.size()), "floor") +
                          ": one facility on each of floors " + copies);
      mReport.count("changed", "amenity on several floors");
    }
  }
}

// Openings in the outside wall are entrances; the others are interior doors,
// kept as doors without a name (the planner walks through them into rooms
// entered from another room) but not labelled, since a label on every door
// would hide the names of the rooms behind them.
void ImdfImporter::readOpenings(const imbwriter::Ring& outline) {
  // The work takes two passes: whether a category is implausible depends on the counts over all
  // placed openings, so each one is held here until the counting is done.
  struct Placed {
    const ImdfFeature* opening;
    size_t floor;
    imbwriter::PubConRecord con;
    const OurCategory* category;
    bool outside;
  };
  std::vector<Placed> placed;
  std::map<std::string, int> categories;
  int interiorVehicle = 0;
  for (const ImdfFeature& opening : mData.features("opening")) {
    const Place place = placeOnLevel(opening, stringProperty(opening.properties, "level_id"));
    if (place.otherBuilding || place.far) continue;
    std::string why;
    imbwriter::PubConRecord con;
    if (!place.valid || !readLineCentre(opening, con.location, why)) {
      if (!why.empty()) mReport.dropped(opening.file, opening.id, why);
      mReport.count("dropped", "opening");
      continue;
    }
    const std::string category = stringProperty(opening.properties, "category");
    const OurCategory* ours = openingCategory(category);
    // Counts interior doors as well as entrances, since the question is how the venue was tagged
    // as a whole.
    ++categories[category];
    const bool outside = onOutsideWall(con.location, place.floor, outline);
    if (!outside && ours != nullptr && ours->number == kCarPark) ++interiorVehicle;
    placed.push_back({&opening, place.floor, con, ours, outside});
  }
  const std::string implausible = implausibleTagging(categories, static_cast<int>(placed.size()));
  reportOpeningTagging(categories, interiorVehicle, static_cast<int>(placed.size()));
  // Dereferenced below without a test, so the category table has to contain number 704.
  const OurCategory* door = findOurCategory(kDoor);
  int interior = 0;
  int asEntrance = 0;
  for (Placed& p : placed) {
    const ImdfFeature& opening = *p.opening;
    imbwriter::PubConRecord& con = p.con;
    con.sourceId = opening.id;
    if (!p.outside) {
      con.category = std::to_string(door->number);
      con.typeCode = kInteriorDoorType;
      ++interior;
    } else {
      // A venue tagged by default (nearly every door "automobile") would
      // show car parks all over its upper floors: those are entrances.
      const bool byDefault = p.category != nullptr && p.category->number == kCarPark &&
                             !implausible.empty() &&
                             stringProperty(opening.properties, "category") == implausible;
      // Suppose 17 of 20 openings carry one category that maps to car parks: 17 * 5 = 85 is at
      // least 20 * 4 = 80, so those in the outside wall are drawn as doors. With 15 of 20 the sum
      // is 75, the tag is believed and they stay car park entrances.
      asEntrance += byDefault ? 1 : 0;
      fillEntrance(opening, byDefault ? door : p.category, con);
    }
    mIds.add(opening.id, "opening", "O", kFacilityIdWidth);
    mWritten.insert(opening.id);
    mFloors[p.floor].cons.push_back(con);
  }
  reportDoors(interior, asEntrance, implausible);
}

void ImdfImporter::fillEntrance(const ImdfFeature& opening, const OurCategory* category,
                                imbwriter::PubConRecord& con) {
  // An opening without a usable category is still a way in, so it becomes a plain door instead of
  // being dropped.
  if (category == nullptr) {
    mReport.changed(opening.file, opening.id,
                    "opening category " + quoted(stringProperty(opening.properties, "category")) +
                        " has no category number; drawn as an entrance");
    mReport.count("changed", "category unmapped");
    category = findOurCategory(kDoor);
  }
  con.category = std::to_string(category->number);
  con.typeCode = category->typeCode;
  con.name = fittedName(opening, cJSON_GetObjectItemCaseSensitive(opening.properties, "name"),
                        imbwriter::kPubConNameWidth, "name");
  // Entrances are labelled, in contrast to interior doors, so one without a name gets the default
  // text of its category.
  if (con.name.empty()) con.name = defaultName(*category);
}

void ImdfImporter::reportDoors(int interior, int asEntrance, const std::string& implausible) {
  // One line stands for all doors of a kind, since a large venue may have hundreds and each would
  // say the same.
  if (interior > 0) {
    mReport.changed("opening.geojson", "",
                    plural(interior, "opening") +
                        " farther than 1.5 m from the outside wall: interior doors, kept as "
                        "doors without a name (category 704, type code " +
                        kInteriorDoorType + ") for routes into the rooms; not entrances");
    mReport.count("changed", "interior opening as an unnamed door", interior);
  }
  if (asEntrance > 0) {
    mReport.changed("opening.geojson", "",
                    plural(asEntrance, "opening") + " in the outside wall tagged " +
                        quoted(implausible) +
                        " (implausible for the venue, see the note) drawn as plain entrances");
    mReport.count("changed", "implausible car park opening as an entrance", asEntrance);
  }
}

std::string ImdfImporter::implausibleTagging(const std::map<std::string, int>& categories,
                                             int total) {
  // Whole numbers stand in for a share of 80 percent: 8 of 10 gives 40 >= 40 and counts, 7 of 10
  // gives 35 and does not. No two categories can both reach that share, so the order of the map
  // does not matter. Below 10 openings a single category is no surprise.
  for (const auto& c : categories) {
    if (total >= 10 && c.first != "pedestrian" && c.second * 5 >= total * 4) return c.first;
  }
  return "";
}

bool ImdfImporter::onOutsideWall(const imbwriter::Point& point, size_t floor,
                                 const imbwriter::Ring& outline) const {
  // Offsets are millionths of a degree: 0.111 m of latitude each.
  const double tolerance = kWallToleranceMetres / kMetresPerMicroDegree;
  // The regions of the levels themselves; finishFloors has not yet lent the outline to floors
  // without an area, so this list may be empty.
  const std::vector<imbwriter::Ring>& regions = mFloors[floor].regions;
  bool inside = false;
  for (const imbwriter::Ring& region : regions) {
    // Near the edge of any region counts as outside, whichever side the door is drawn on. The
    // building outline is tried next, which helps where footprint and level walls differ.
    if (distanceToBoundary(point, region, mXScale) <= tolerance) return true;
    inside = inside || pointInRing(point, region);
  }
  if (!outline.empty() && distanceToBoundary(point, outline, mXScale) <= tolerance) return true;
  // A door drawn beyond the floor's walls still leads outside.
  return !inside && (outline.empty() || !pointInRing(point, outline));
}

void ImdfImporter::reportOpeningTagging(const std::map<std::string, int>& categories,
                                        int interiorVehicle, int total) {
  if (interiorVehicle > 0) {
    mReport.note("opening.geojson", "",
                 plural(interiorVehicle, "opening") +
                     " inside the building tagged \"automobile\": vehicles do not drive "
                     "through interior doors, so the tagging is implausible; they are treated as "
                     "interior doors");
  }
  // A venue whose doors are nearly all of one category was tagged by
  // default, not by looking: say so, since the entrances depend on it.
  const std::string implausible = implausibleTagging(categories, total);
  // An empty text means nothing stood out. Any other result is a key of categories, so at() below
  // finds it.
  if (!implausible.empty()) {
    mReport.note("opening.geojson", "",
                 std::to_string(categories.at(implausible)) + " of " + std::to_string(total) +
                     " openings are tagged " + quoted(implausible) +
                     ": implausible for a whole venue; check the exporter's tagging");
  }
}

void ImdfImporter::countOthers() {
  struct Other {
    const char* type;
    const char* why;
  };
  // Types that were loaded but give no record of their own. Anchors are not listed, since
  // indexOccupants uses them up.
  static const Other kOthers[] = {
      {"address", "postal addresses have no place in a building blob"},
      {"building", "buildings give their names to --building and its list, nothing drawn"},
  };
  for (const Other& other : kOthers) {
    const int n = static_cast<int>(mData.features(other.type).size());
    if (n == 0) continue;
    mReport.count("not imported", other.type, n);
    mReport.leftOut(std::string(other.type) + ".geojson", "",
                    plural(n, "feature") + " not imported: " + other.why);
  }
}

// --- Building outline and floors --------------------------------------------------

// A campus holds footprints of every building on it; the outline (which the
// camera fits) is the footprints of the buildings whose levels are imported.
// Footprints without building_ids, or a venue whose levels name no
// building, keep the older rule: every footprint.
bool ImdfImporter::footprintWanted(const ImdfFeature& footprint) const {
  // Three cases: no level names a building, so all footprints count; the footprint names none, so
  // it counts unless --building asked for one; otherwise one shared building is enough.
  if (mBuildings.empty()) return true;
  const cJSON* ids = cJSON_GetObjectItemCaseSensitive(footprint.properties, "building_ids");
  if (!cJSON_IsArray(ids) || cJSON_GetArraySize(ids) == 0) return mOptions.building.empty();
  for (const cJSON* id = ids->child; id != nullptr; id = id->next) {
    if (cJSON_IsString(id) && mBuildings.count(id->valuestring) != 0) return true;
  }
  return false;
}

void ImdfImporter::buildOutline(imbwriter::BuildingRecord& b) {
  std::vector<imbwriter::Ring> rings;
  int others = 0;
  for (const ImdfFeature& footprint : mData.features("footprint")) {
    // Far footprints are not counted among the others, as findFarFeatures has already reported
    // them.
    if (!footprintWanted(footprint) && mFar.count(footprint.id) == 0) ++others;
  }
  if (others > 0) {
    mReport.changed("footprint.geojson", "",
                    plural(others, "footprint") +
                        " of buildings without imported levels left out of the building outline");
  }
  // The first pass takes only footprints of category "ground". The second takes every category and
  // runs only if the first found no usable ring, so an aerial or underground footprint does not
  // widen the outline of a building that has a ground one.
  for (bool groundOnly : {true, false}) {
    for (const ImdfFeature& footprint : mData.features("footprint")) {
      const std::string category = stringProperty(footprint.properties, "category");
      if (groundOnly && category != "ground") continue;
      if (mFar.count(footprint.id) != 0) continue;
      if (!footprintWanted(footprint)) continue;
      std::vector<Polygon> polygons;
      std::string why;
      if (!readPolygons(footprint, polygons, why)) {
        mReport.dropped(footprint.file, footprint.id, why);
        continue;
      }
      for (const Polygon& p : polygons) rings.push_back(p.outer);
    }
    if (!rings.empty()) break;  // ground footprints win; others serve when there is none
  }
  // A lone ring is used as drawn and keeps its inner corners, so an L-shaped building stays
  // L-shaped. Two or more rings cannot fit in one outline and go through the convex hull instead.
  if (rings.size() == 1) {
    b.outline = rings.front();
    return;
  }
  const char* from = "footprints";
  // The test for a single ring has already passed, so a venue without footprints gets a hull even
  // if it has just one floor region.
  if (rings.empty()) {
    from = "floor regions (there is no usable footprint)";
    for (const imbwriter::FloorRecord& f : mFloors)
      rings.insert(rings.end(), f.regions.begin(), f.regions.end());
  }
  std::vector<imbwriter::Point> points;
  for (const imbwriter::Ring& r : rings) points.insert(points.end(), r.begin(), r.end());
  // The hull fills the gaps between separate buildings too, so the outline may cover ground that
  // belongs to none. run() refuses the venue if it comes back empty.
  b.outline = convexHull(points);
  mReport.changed("footprint.geojson", "",
                  std::string("the building outline is the convex hull of ") +
                      plural(static_cast<int>(rings.size()), "polygon") + " of the " + from);
}

void ImdfImporter::finishFloors(imbwriter::BuildingRecord& b) {
  for (imbwriter::FloorRecord& floor : mFloors) {
    if (floor.regions.empty()) {
      // Shops and facilities hang below region 0: without one they would
      // vanish, so the building outline stands in.
      floor.regions.push_back(b.outline);
      mReport.changed("level.geojson", floor.floorId,
                      "floor " + std::to_string(floor.number) +
                          " has no area; the building outline is its region");
    }
    // Region 0 is the floor outline: the largest area of the merged levels.
    auto largest = std::max_element(floor.regions.begin(), floor.regions.end(),
                                    [](const imbwriter::Ring& a, const imbwriter::Ring& c) {
                                      return std::fabs(signedArea2(a)) < std::fabs(signedArea2(c));
                                    });
    // Moves the largest region to the front and shifts those before it back by one, keeping their
    // order: areas 2, 5, 3 become 5, 2, 3. Among equal areas the earliest is taken.
    std::rotate(floor.regions.begin(), largest, largest + 1);
    mReport.count("written", "floor");
    mReport.count("written", "region", static_cast<int>(floor.regions.size()));
    mReport.count("written", "shop", static_cast<int>(floor.shops.size()));
    mReport.count("written", "pub (amenity)", static_cast<int>(floor.pubs.size()));
    mReport.count("written", "con (opening)", static_cast<int>(floor.cons.size()));
  }
  // From bottom to top. Levels with the same number were merged earlier, so no two floors compare
  // equal.
  std::stable_sort(mFloors.begin(), mFloors.end(),
                   [](const imbwriter::FloorRecord& a, const imbwriter::FloorRecord& c) {
                     return a.number < c.number;
                   });
  // The ground floor first when there is one, else the floor nearest to it.
  int best = mFloors.front().number;
  // A floor above ground beats one below, and within each side the one nearer to the ground wins.
  // For -2, -1, 3 and 5 best goes from -2 to -1, then to 3, and 5 does not replace it. With -3 and
  // -1 alone it ends at -1.
  for (const imbwriter::FloorRecord& floor : mFloors) {
    const int n = floor.number;
    const bool better = (n > 0) != (best > 0) ? n > 0 : (n > 0 ? n < best : n > best);
    if (better) best = n;
  }
  b.defaultFloor = static_cast<int8_t>(best);
  // A copy: from here on the record's floors are the ones that count, and changes to mFloors no
  // longer reach the result.
  b.floors = mFloors;
}

void ImdfImporter::applyIdentifiers(imbwriter::BuildingRecord& b) {
  // Has to come before the first shortId, since it settles the short forms for all the identifiers
  // added so far.
  mIds.assign();
  // Counts only identifiers that really changed; those that come back the same are written in
  // full.
  auto shortForm = [&](const std::string& id) {
    const std::string s = mIds.shortId(id);
    if (s != id) mReport.count("changed", "identifier shortened");
    return s;
  };
  // Floors, shops, amenities and openings are all rewritten from the same table that
  // writtenIdentifiers lists, so the record and that list agree. The building's own identifier was
  // settled in readVenue and is not touched.
  for (imbwriter::FloorRecord& floor : b.floors) {
    floor.floorId = shortForm(floor.floorId);
    for (imbwriter::ShopRecord& s : floor.shops) s.sourceId = shortForm(s.sourceId);
    for (imbwriter::PubConRecord& p : floor.pubs) p.sourceId = shortForm(p.sourceId);
    for (imbwriter::PubConRecord& c : floor.cons) c.sourceId = shortForm(c.sourceId);
  }
}

}  // namespace imdf
