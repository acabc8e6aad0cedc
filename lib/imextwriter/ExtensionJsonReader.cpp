/*
 * Parses the text with cJSON and walks the tree from the top, filling the blob on the way. read()
 * stops at a NUL byte or a syntax error; after that, problems go to the shared diagnostics and the
 * walk carries on, so one run can report several. readRoot() hands floors and objects to their own
 * readers, and checkShape() judges each object once its members are read. When read() returns
 * false the blob may therefore be partly filled.
 */
#include "ExtensionJsonReader.h"

#include <cJSON.h>

#include <climits>
#include <cmath>
#include <memory>

#include "JsonObject.h"

namespace imext {

namespace {

// The engine's projection clips latitudes beyond this.
const double kMaxLatitude = 85.0511287798;

// Lets unique_ptr free the whole tree on each way out of read().
struct CJsonDeleter {
  void operator()(cJSON* node) const { cJSON_Delete(node); }
};

std::string indexPath(const std::string& path, size_t i) {
  return path + "[" + std::to_string(i) + "]";
}

std::string lineColumn(const std::string& text, size_t offset) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

bool isArray(const cJSON* node, const std::string& path, const char* what,
             imbjson::Diagnostics& diagnostics) {
  if (cJSON_IsArray(node)) return true;
  diagnostics.error(path, std::string("must be an array of ") + what);
  return false;
}

}  // namespace

// Only a reference is kept, so the diagnostics must outlive the reader.
ExtensionJsonReader::ExtensionJsonReader(imbjson::Diagnostics& diagnostics)
    : mDiagnostics(diagnostics) {}

bool ExtensionJsonReader::read(const std::string& text, ExtensionBlob& blob) {
  // Identifiers are unique within one text; without this, a second read() would report those of
  // the first as duplicates.
  mIds.clear();
  // cJSON hands out strings as NUL-terminated text, so a NUL byte inside one would cut it short
  // unnoticed.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\0') {
      mDiagnostics.error(lineColumn(text, i), "the file contains a NUL byte");
      return false;
    }
  }
  const size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  const char* end = nullptr;
  // The length includes the NUL that c_str() guarantees, because the last argument makes cJSON
  // demand a terminator after the value. That is also what refuses extra text behind the closing
  // brace.
  std::unique_ptr<cJSON, CJsonDeleter> root(
      cJSON_ParseWithLengthOpts(text.c_str() + start, text.size() - start + 1, &end, 1));
  if (!root) {
    const size_t offset = end != nullptr ? static_cast<size_t>(end - text.c_str()) : start;
    mDiagnostics.error(lineColumn(text, offset), "the text is not valid JSON here");
    return false;
  }
  // Reset only after the parse, so a syntax error leaves the caller's blob untouched.
  blob = ExtensionBlob();
  readRoot(root.get(), blob);
  // Looks at the whole diagnostics object, so an error recorded there before this call also makes
  // the result false.
  return !mDiagnostics.hasErrors();
}

void ExtensionJsonReader::readRoot(const cJSON* root, ExtensionBlob& blob) {
  imbjson::JsonObject o(root, "$", mDiagnostics);
  if (!o.isObject()) return;
  long long header = 0;
  if (o.integer("header", INT32_MIN, INT32_MAX, false, header)) {
    blob.header = static_cast<int32_t>(header);
  }
  readFloors(o.member("floors", true), o.memberPath("floors"), blob);
  const cJSON* objects = o.member("objects", true);
  const std::string path = o.memberPath("objects");
  if (objects != nullptr && isArray(objects, path, "objects", mDiagnostics)) {
    size_t i = 0;
    // Follows the sibling links because cJSON_GetArrayItem() would search from the first element
    // each time; i serves only the path in messages.
    for (const cJSON* item = objects->child; item != nullptr; item = item->next, ++i) {
      // Appended before it is read, so a faulty object keeps its place and blob.objects has the
      // same indexes as the JSON array.
      blob.objects.emplace_back();
      readObject(item, indexPath(path, i), blob.objects.back());
    }
  }
  o.finish();
}

void ExtensionJsonReader::readFloors(const cJSON* node, const std::string& path,
                                     ExtensionBlob& blob) {
  // A missing list ends here, without the warning below. hasFloorList is not touched in this
  // class, so it keeps its default of true and pack() writes a floor list even when it is empty.
  if (node == nullptr) return;
  if (!isArray(node, path, "floor numbers", mDiagnostics)) return;
  size_t i = 0;
  for (const cJSON* item = node->child; item != nullptr; item = item->next, ++i) {
    long long v = 0;
    if (imbjson::readIntegerValue(item, indexPath(path, i), INT32_MIN, INT32_MAX, mDiagnostics,
                                  v)) {
      blob.floors.push_back(static_cast<int32_t>(v));
    }
  }
  // Also true when the list had entries but none of them was accepted.
  if (blob.floors.empty()) {
    mDiagnostics.warning(path, "no floors: the objects are never shown");
  }
}

void ExtensionJsonReader::readObject(const cJSON* node, const std::string& path,
                                     ExtensionObject& o) {
  imbjson::JsonObject j(node, path, mDiagnostics);
  if (!j.isObject()) return;
  std::string geometry;
  if (j.text("geometry", 16, true, geometry)) {
    if (geometry == "point") {
      o.geometryKind = kPoint;
    } else if (geometry == "line") {
      o.geometryKind = kLine;
    } else if (geometry == "polygon") {
      o.geometryKind = kPolygon;
    } else if (!geometry.empty()) {
      mDiagnostics.error(j.memberPath("geometry"),
                         "must be \"point\", \"line\" or \"polygon\", not \"" + geometry + "\"");
    }
  }
  // The limits given for id and name are the widths of their fields in the record, the same ones
  // putObject() pads to.
  if (j.text("id", kObjectIdWidth, true, o.id)) {
    // emplace() keeps the first entry when the key exists. If objects 0, 2 and 5 share an
    // identifier, the errors for 2 and 5 both name the path in object 0.
    auto inserted = mIds.emplace(o.id, j.memberPath("id"));
    if (!inserted.second) {
      mDiagnostics.error(j.memberPath("id"), "identifier \"" + o.id + "\" is already used at " +
                                                 inserted.first->second);
    }
  }
  j.text("name", kNameWidth, false, o.name);
  long long category = 0;
  if (j.integer("category", INT32_MIN, INT32_MAX, false, category)) {
    o.category = static_cast<int32_t>(category);
  }
  std::string text;
  // The presence test keeps o.text unset for a missing key, and putObject() then writes no text
  // attribute. symbolType works the same way.
  if (j.member("text", false) != nullptr && j.text("text", 65535, false, text)) o.text = text;
  std::string symbolType;
  if (j.member("symbolType", false) != nullptr && j.text("symbolType", 255, false, symbolType)) {
    o.symbolType = symbolType;
  }
  readPoints(j.member("points", true), j.memberPath("points"), o);
  const cJSON* anchors = j.member("anchors", false);
  if (anchors != nullptr) readAnchors(anchors, j.memberPath("anchors"), o);
  j.finish();
  // Has to come last, as it needs the geometry, name, points and anchors together.
  checkShape(o, path);
}

// The count must be 2 or 3: the limits table has three rows, and out needs room for count values.
bool ExtensionJsonReader::readNumbers(const cJSON* node, const std::string& path, size_t count,
                                      double* out) {
  if (!cJSON_IsArray(node) || static_cast<size_t>(cJSON_GetArraySize(node)) != count) {
    mDiagnostics.error(path, count == 2 ? "must be [longitude, latitude]"
                                        : "must be [longitude, latitude, direction in degrees]");
    return false;
  }
  const double limits[3][2] = {{-180, 180}, {-kMaxLatitude, kMaxLatitude}, {-1e9, 1e9}};
  bool ok = true;
  size_t i = 0;
  for (const cJSON* item = node->child; item != nullptr; item = item->next, ++i) {
    // The call stands left of && so that it runs even after an earlier failure. For [200, 95] both
    // numbers are out of range and both are checked; with ok first, the second would be skipped.
    ok = imbjson::readNumberValue(item, indexPath(path, i), limits[i][0], limits[i][1],
                                  mDiagnostics, out[i]) &&
         ok;
  }
  return ok;
}

void ExtensionJsonReader::readPoints(const cJSON* node, const std::string& path,
                                     ExtensionObject& o) {
  if (node == nullptr || !isArray(node, path, "[longitude, latitude] pairs", mDiagnostics)) return;
  size_t i = 0;
  for (const cJSON* item = node->child; item != nullptr; item = item->next, ++i) {
    double v[2] = {0, 0};
    // A refused pair is left out, so checkShape() sees only accepted points: a polygon of three
    // pairs with one bad also gets the warning about fewer than three.
    if (readNumbers(item, indexPath(path, i), 2, v)) o.points.push_back({v[0], v[1]});
  }
}

void ExtensionJsonReader::readAnchors(const cJSON* node, const std::string& path,
                                      ExtensionObject& o) {
  if (!isArray(node, path, "[longitude, latitude, direction] triples", mDiagnostics)) return;
  size_t i = 0;
  for (const cJSON* item = node->child; item != nullptr; item = item->next, ++i) {
    double v[3] = {0, 0, 0};
    // The direction is stored as read, without being wrapped to 0 to 360.
    if (readNumbers(item, indexPath(path, i), 3, v)) o.anchors.push_back({v[0], v[1], v[2]});
  }
}

void ExtensionJsonReader::checkShape(const ExtensionObject& o, const std::string& path) {
  const std::string points = path + ".points";
  // Only an empty list is an error; the other cases can be stored, so they just warn. The chain
  // gives at most one message about the number of points.
  if (o.points.empty()) {
    mDiagnostics.error(points, "an object needs at least one point");
  } else if (o.geometryKind == kPolygon && o.points.size() < 3) {
    mDiagnostics.warning(points, "an area of fewer than three points is not drawn");
  } else if (o.geometryKind == kLine && o.points.size() < 2) {
    mDiagnostics.warning(points, "a road of fewer than two points is not drawn");
  } else if (o.geometryKind == kPoint && o.points.size() > 1) {
    mDiagnostics.warning(points, "a point object is shown at the centre of its points");
  }
  // Tested apart from the chain above: an unnamed road with one point and an anchor gets both
  // warnings.
  if (!o.anchors.empty() && o.geometryKind == kLine && o.name.empty()) {
    mDiagnostics.warning(path + ".anchors", "a road without a name shows no text at its anchors");
  }
}

}  // namespace imext
