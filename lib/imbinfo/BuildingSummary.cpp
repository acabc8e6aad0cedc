/*
 * Renders a parsed building either as a readable report or as JSON. text() writes the building's
 * own fields and then appends what outlineLine(), sectionsLine(), floorTable() and shopLines()
 * return, while json() walks the floors and shops itself. Both take their strings from fixed-width
 * character fields through fieldText(), and both only read mBuilding. They expect its info and
 * header to be present, although several of the helpers also cope without them.
 */
#include "BuildingSummary.h"

#include <cJSON.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Utf8.h"

namespace imbinfo {

using indoor_parser::Building;
using indoor_parser::Floor;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Length of one degree along a great circle of the WGS 84 equatorial radius, about 111,319 m.
constexpr double kMetresPerDegree = 6378137.0 * kPi / 180.0;

// fieldLength() is given the field's full width as its bound, so each caller must pass the
// declared size of that field. A null field gives an empty string. The flag reaches
// printableUtf8() inverted: true for the text report, false for JSON.
std::string fieldText(const char* field, size_t width, bool forJson = false) {
  if (field == nullptr) return std::string();
  return imbjson::printableUtf8(std::string(field, indoor_parser::fieldLength(field, width)),
                                !forJson);
}

// `text` padded with blanks to `columns` terminal columns.
std::string padded(const std::string& text, size_t columns) {
  // Measured in display columns because bytes would misalign names outside ASCII: two Chinese
  // characters take 6 bytes but usually 4 columns. Text that is already too wide is returned
  // whole, which also keeps the unsigned subtraction from wrapping.
  const size_t width = imbjson::utf8DisplayWidth(text);
  return width >= columns ? text : text + std::string(columns - width, ' ');
}

// Counts bytes, which is enough here because it is only given numbers from std::to_string().
std::string rightAligned(const std::string& text, size_t columns) {
  return text.size() >= columns ? text : std::string(columns - text.size(), ' ') + text;
}

// The pattern must consume exactly two doubles. Results longer than 127 characters are cut off.
std::string format(const char* pattern, double a, double b) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, pattern, a, b);
  return buffer;
}

// A null floor or one without a header counts as having no shops, so shopLines() does not reach
// into its shop array.
int shopCount(const Floor* floor) { return floor && floor->header ? floor->header->shopCount : 0; }

}  // namespace

int BuildingSummary::floorCount() const {
  return mBuilding.header ? mBuilding.header->floorCount : 0;
}

// The index is checked against the count in info, while floorCount() comes from the header. A
// floor past the end of the name list therefore gets an empty name.
std::string BuildingSummary::floorName(int i, bool forJson) const {
  if (!mBuilding.info || i >= mBuilding.info->floorCount || !mBuilding.floorNames) return "";
  return fieldText(mBuilding.floorNames[i], indoor_parser::kFloorNameSize, forJson);
}

std::string BuildingSummary::floorShortName(int i, bool forJson) const {
  if (!mBuilding.info || i >= mBuilding.info->floorCount || !mBuilding.floorShortNames) return "";
  return fieldText(mBuilding.floorShortNames[i], indoor_parser::kFloorShortNameSize, forJson);
}

// The name of the floor with this number, as the floor list gives it.
std::string BuildingSummary::floorLabel(int number) const {
  const int names = mBuilding.info ? mBuilding.info->floorCount : 0;
  // floorNumbers runs parallel to the name list, so the matching index also selects the name. The
  // first match wins, and without info or numbers the loop does not run.
  for (int i = 0; i < names && mBuilding.floorNumbers; ++i) {
    if (mBuilding.floorNumbers[i] == number) return floorName(i);
  }
  return "not a floor of this building";
}

std::string BuildingSummary::outlineLine() const {
  const int count = mBuilding.info ? mBuilding.info->outlineCount : 0;
  if (count <= 0 || !mBuilding.outline) return "none";
  // The extent starts from the first point, not from zero, so an outline lying wholly to one side
  // of the origin is still measured correctly.
  int32_t minX = mBuilding.outline[0].dx, maxX = minX;
  int32_t minY = mBuilding.outline[0].dy, maxY = minY;
  for (int i = 1; i < count; ++i) {
    minX = std::min(minX, mBuilding.outline[i].dx);
    maxX = std::max(maxX, mBuilding.outline[i].dx);
    minY = std::min(minY, mBuilding.outline[i].dy);
    maxY = std::max(maxY, mBuilding.outline[i].dy);
  }
  // Latitude of the middle of the outline: half the sum of the extremes, in millionths of a
  // degree, added to the origin. With minY 200 and maxY 600 it lies 0.0004 degrees north of the
  // origin.
  const double lat = mBuilding.info->origin.latitude + (minY + maxY) * 0.5e-6;
  // A degree of longitude shrinks with the cosine of the latitude. A span of 1000 units is about
  // 111 m north-south anywhere, but only about 56 m east-west at latitude 60.
  const double east = (maxX - minX) * 1e-6 * kMetresPerDegree * std::cos(lat * kPi / 180.0);
  const double north = (maxY - minY) * 1e-6 * kMetresPerDegree;
  return std::to_string(count) + " points, " +
         format("about %.0f m east-west by %.0f m north-south", east, north);
}

std::string BuildingSummary::sectionsLine() const {
  std::string line;
  if (const indoor_parser::Aux_Section1* aux1 = mBuilding.auxSection1) {
    line += "aux1 with " + std::to_string(aux1->counts->first) + " values and " +
            std::to_string(aux1->counts->second) + " groups";
  }
  if (const indoor_parser::Aux_Section2* aux2 = mBuilding.auxSection2) {
    if (!line.empty()) line += "; ";
    line += "aux2 with " + std::to_string(aux2->counts->first) + " + " +
            std::to_string(aux2->counts->second) + " records";
  }
  // text() compares against this exact word to leave the line out, so the two must change
  // together.
  return line.empty() ? "none" : line;
}

std::string BuildingSummary::floorTable() const {
  const int floors = floorCount();
  // The starting widths are the lengths of the headings "name", "short" and "id", so a column is
  // never narrower than its heading. The first loop widens them to the longest value, which has to
  // be known before any row is written.
  size_t nameWidth = 4;
  size_t shortWidth = 5;
  size_t idWidth = 2;
  for (int i = 0; i < floors; ++i) {
    nameWidth = std::max(nameWidth, imbjson::utf8DisplayWidth(floorName(i)));
    shortWidth = std::max(shortWidth, imbjson::utf8DisplayWidth(floorShortName(i)));
    const Floor* floor = mBuilding.floors[i];
    idWidth = std::max(idWidth, imbjson::utf8DisplayWidth(fieldText(floor->header->floorId, 40)));
  }
  std::string out = "  floor  " + padded("name", nameWidth) + "  " + padded("short", shortWidth) +
                    "  " + padded("id", idWidth) + "  regions  shops  facilities  connectors\n";
  for (int i = 0; i < floors; ++i) {
    const indoor_parser::Floor_Header* h = mBuilding.floors[i]->header;
    // The fixed widths 5, 7, 5, 10 and 10 are the lengths of the headings "floor", "regions",
    // "shops", "facilities" and "connectors"; changing a heading means changing its width here.
    std::string row = "  " + rightAligned(std::to_string(h->floorNumber), 5) + "  " +
                      padded(floorName(i), nameWidth) + "  " +
                      padded(floorShortName(i), shortWidth) + "  " +
                      padded(fieldText(h->floorId, 40), idWidth) + "  " +
                      rightAligned(std::to_string(h->regionCount), 7) + "  " +
                      rightAligned(std::to_string(h->shopCount), 5) + "  " +
                      rightAligned(std::to_string(h->pubCount), 10) + "  " +
                      rightAligned(std::to_string(h->conCount), 10);
    // The default floor is matched by floor number, not by its position in the list.
    if (mBuilding.info && h->floorNumber == mBuilding.info->defaultFloor) row += "  (shown first)";
    out += row + "\n";
  }
  return out;
}

std::string BuildingSummary::shopLines(int shopsPerFloor) const {
  const int floors = floorCount();
  size_t nameWidth = 0;
  size_t labelWidth = 0;
  for (int i = 0; i < floors; ++i) {
    labelWidth = std::max(labelWidth, imbjson::utf8DisplayWidth(floorName(i)));
    const Floor* floor = mBuilding.floors[i];
    // A negative limit means every shop. Only the rows that will be printed are measured, so a
    // long name beyond the limit does not widen the column.
    const int shown =
        shopsPerFloor < 0 ? shopCount(floor) : std::min(shopsPerFloor, shopCount(floor));
    for (int k = 0; k < shown; ++k) {
      nameWidth = std::max(nameWidth,
                           imbjson::utf8DisplayWidth(fieldText(floor->shops[k]->shop->name, 64)));
    }
  }
  std::string out;
  for (int i = 0; i < floors; ++i) {
    const Floor* floor = mBuilding.floors[i];
    const int total = shopCount(floor);
    const int shown = shopsPerFloor < 0 ? total : std::min(shopsPerFloor, total);
    std::string label = padded(floorName(i), labelWidth);
    // Tests the total and not the number shown, so a limit of 0 does not make a floor with shops
    // read as empty.
    if (total == 0) {
      out += "  " + label + "  no shops\n";
      continue;
    }
    for (int k = 0; k < shown; ++k) {
      const indoor_parser::Shop* shop = floor->shops[k]->shop;
      const std::string category = fieldText(shop->category, 8);
      out += "  " + label + "  " + padded(fieldText(shop->name, 64), nameWidth) + "  " +
             padded(fieldText(shop->sourceId, 24), 10) + "  " +
             (category.empty() ? std::string("no category") : "category " + category) + "\n";
      // Only the first line of a floor carries its name; blanks of the same width keep the later
      // lines aligned.
      label = std::string(labelWidth, ' ');
    }
    // With 12 shops and a limit of 5 this line says "... and 7 more".
    if (shown < total) {
      out += "  " + label + "  ... and " + std::to_string(total - shown) + " more\n";
    }
  }
  return out;
}

std::string BuildingSummary::text(int shopsPerFloor) const {
  const indoor_parser::Building_Info* info = mBuilding.info;
  const indoor_parser::Data_Header* header = mBuilding.header;
  std::string out;
  std::string title = fieldText(info->name, 64);
  const std::string altName = fieldText(info->altName, 64);
  if (!altName.empty()) title += "  " + altName;
  out += title + "\n";
  out += "  building   " + fieldText(info->buildingId, 12) + " (feature id " +
         fieldText(info->sourceId, 12) + ")\n";
  out += "  data       version " + std::to_string(header->dataVersion) + ", format variant " +
         std::to_string(header->formatVariant) + "\n";
  out += "  origin     " +
         format("latitude %.6f, longitude %.6f", info->origin.latitude, info->origin.longitude) +
         "\n";
  out += "  outline    " + outlineLine() + "\n";
  out += "  floors     " + std::to_string(floorCount()) +
         ", shown first: " + std::to_string(info->defaultFloor) + " (" +
         floorLabel(info->defaultFloor) + ")\n";
  // Most buildings have no extra sections; a line saying so tells nothing.
  const std::string sections = sectionsLine();
  if (sections != "none") out += "  sections   " + sections + "\n";
  out += "\n";
  out += floorTable();
  // Zero leaves the shop section out, a negative value lists every shop, and a positive one is the
  // limit for each floor.
  if (shopsPerFloor != 0) {
    out += "\n";
    out += shopsPerFloor < 0
               ? std::string("Shops\n")
               : "Shops (the first " + std::to_string(shopsPerFloor) + " of each floor)\n";
    out += shopLines(shopsPerFloor);
  }
  return out;
}

// Unlike text(), this lists the shops of each floor without a limit, and it passes forJson for
// every field.
std::string BuildingSummary::json() const {
  const indoor_parser::Building_Info* info = mBuilding.info;
  cJSON* root = cJSON_CreateObject();
  cJSON_AddStringToObject(root, "buildingId", fieldText(info->buildingId, 12, true).c_str());
  cJSON_AddStringToObject(root, "sourceId", fieldText(info->sourceId, 12, true).c_str());
  cJSON_AddStringToObject(root, "name", fieldText(info->name, 64, true).c_str());
  cJSON_AddStringToObject(root, "altName", fieldText(info->altName, 64, true).c_str());
  cJSON_AddNumberToObject(root, "defaultFloor", info->defaultFloor);
  cJSON_AddNumberToObject(root, "dataVersion", mBuilding.header->dataVersion);
  cJSON_AddNumberToObject(root, "formatVariant", mBuilding.header->formatVariant);
  // This call attaches the array to root at once, whereas the floor and shop objects below are
  // created detached and join the tree only through cJSON_AddItemToArray().
  cJSON* floors = cJSON_AddArrayToObject(root, "floors");
  for (int i = 0; i < floorCount(); ++i) {
    const Floor* floor = mBuilding.floors[i];
    const indoor_parser::Floor_Header* h = floor->header;
    cJSON* f = cJSON_CreateObject();
    cJSON_AddNumberToObject(f, "number", h->floorNumber);
    cJSON_AddStringToObject(f, "name", floorName(i, true).c_str());
    cJSON_AddStringToObject(f, "shortName", floorShortName(i, true).c_str());
    cJSON_AddStringToObject(f, "floorId", fieldText(h->floorId, 40, true).c_str());
    cJSON_AddNumberToObject(f, "regionCount", h->regionCount);
    cJSON_AddNumberToObject(f, "shopCount", h->shopCount);
    cJSON_AddNumberToObject(f, "pubCount", h->pubCount);
    cJSON_AddNumberToObject(f, "conCount", h->conCount);
    cJSON* shops = cJSON_AddArrayToObject(f, "shops");
    for (int k = 0; k < h->shopCount; ++k) {
      const indoor_parser::Shop* shop = floor->shops[k]->shop;
      cJSON* s = cJSON_CreateObject();
      cJSON_AddStringToObject(s, "sourceId", fieldText(shop->sourceId, 24, true).c_str());
      cJSON_AddStringToObject(s, "name", fieldText(shop->name, 64, true).c_str());
      cJSON_AddItemToArray(shops, s);
    }
    cJSON_AddItemToArray(floors, f);
  }
  // cJSON_Print() returns a separately allocated string, or null on failure. It is copied into out
  // before being freed, and a failure leaves just the final newline as the result.
  char* printed = cJSON_Print(root);
  std::string out = printed != nullptr ? printed : "";
  cJSON_free(printed);
  // Deleting root frees the whole tree, so the attached floors and shops must not be deleted on
  // their own.
  cJSON_Delete(root);
  return out + "\n";
}

}  // namespace imbinfo
