/*
 * Turns the texts of an IMDF archive into lists of features by type, with an index from identifier
 * to feature. loadDirectory reads the archive, checks the manifest and passes each GeoJSON text it
 * finds to addCollection, which parses it and hands the elements to addFeature one by one.
 * Features hold raw pointers into the parsed cJSON trees, so the trees stay in mDocuments until
 * the dataset is destroyed. What features() and find() return is good while the dataset lives and
 * no further collection is added. A refused file or feature does not end the loading, so one run
 * can report several problems.
 */
#include "ImdfDataset.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include "ImdfArchive.h"
#include "Utf8.h"

namespace imdf {

namespace {

// What features() returns for a type that has none; at namespace scope it outlives the call, so
// the returned reference stays valid.
const std::vector<ImdfFeature> kNoFeatures;

// Line and column (from 1) of byte `offset` of `text`.
std::string lineAndColumn(const std::string& text, size_t offset) {
  size_t line = 1;
  size_t column = 1;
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

// The line (from 1) where each element of the top-level "features" array
// begins in `text`, so that a report can name a feature's line. One scan of
// the raw text, since the parsed tree keeps no positions.
std::vector<size_t> featureLines(const std::string& text) {
  std::vector<size_t> lines;
  size_t line = 1;
  int depth = 0;
  // Below zero outside the array, so that it equals no depth of a balanced text; inside the array
  // it is the array's own depth, 2.
  int featuresDepth = -1;
  bool expectElement = false;
  std::string lastString;
  std::string key;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') ++line;
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    // After the opening bracket or a separating comma, the first character that is not white space
    // begins an element. A closing bracket there means an empty array, which adds no line.
    if (depth == featuresDepth && expectElement && c != ']') {
      lines.push_back(line);
      expectElement = false;
    }
    if (c == '"') {
      const size_t begin = i + 1;
      // The string is skipped whole, so that braces, commas and colons inside a name are not taken
      // for structure. A backslash skips the character after it too, so an escaped quote does not
      // end the string.
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      // Only the keys of the top-level object are wanted; strings hold no
      // line breaks (JSON escapes them).
      if (depth == 1) lastString = text.substr(begin, i - begin);
    } else if (c == ':') {
      // The string just before a colon is a key. A string value at this depth also lands in
      // lastString, but the next key replaces it before the next colon comes.
      if (depth == 1) key = lastString;
    } else if (c == '{' || c == '[') {
      ++depth;
      if (c == '[' && depth == 2 && key == "features" && featuresDepth < 0) {
        featuresDepth = depth;
        expectElement = true;
      }
    } else if (c == '}' || c == ']') {
      if (depth == featuresDepth) featuresDepth = -2;  // the array ended
      --depth;
    } else if (c == ',' && depth == featuresDepth) {
      expectElement = true;
    }
  }
  return lines;
}

}  // namespace

// A missing key and a value of another type, such as a number, both give an empty string, so a
// caller cannot tell them from a property that is empty.
std::string stringProperty(const cJSON* properties, const char* key) {
  const cJSON* value = cJSON_GetObjectItemCaseSensitive(properties, key);
  return cJSON_IsString(value) && value->valuestring != nullptr ? value->valuestring : "";
}

ImdfDataset::~ImdfDataset() {
  // Frees the trees that the features point into. mEmptyObject is in this list too, so it must not
  // be deleted separately.
  for (cJSON* document : mDocuments) cJSON_Delete(document);
}

const std::vector<std::string>& ImdfDataset::importedTypes() {
  // loadDirectory adds the files in this order, so an identifier used in two files stays with the
  // type that is listed first.
  static const std::vector<std::string> types = {"venue",  "building", "footprint", "level",
                                                 "unit",   "opening",  "amenity",   "occupant",
                                                 "anchor", "address",  "kiosk"};
  return types;
}

bool ImdfDataset::requiredType(const std::string& featureType) {
  return featureType == "venue" || featureType == "level";
}

ImdfDataset::LoadResult ImdfDataset::loadDirectory(const std::string& directory,
                                                   ImportReport& report) {
  return loadDirectory(directory, ReadLimits(), report);
}

ImdfDataset::LoadResult ImdfDataset::loadDirectory(const std::string& directory,
                                                   const ReadLimits& limits, ImportReport& report) {
  ImdfArchive archive;
  if (archive.read(directory, importedTypes(), limits, report) != ImdfArchive::Result::kRead) {
    return LoadResult::kUnreadable;
  }
  const std::map<std::string, ImdfArchive::File>& files = archive.files();
  // Errors already in the report, from reading the archive or from before the call, refuse the
  // venue even when every file below parses.
  bool refused = report.hasErrors();
  auto manifest = files.find("manifest.json");
  if (manifest == files.end()) {
    report.error("manifest.json", "",
                 "missing; every IMDF archive has one: a JSON object with \"version\" (IMDF "
                 "1.x, such as \"1.0.0\") and \"language\" (the venue's language tag, such as "
                 "\"en\" or \"ru-RU\"), beside venue.geojson");
    refused = true;
  } else if (!addManifest(manifest->second.text, report)) {
    refused = true;
  }
  // A refused file does not end the loop, so the errors of the remaining files reach the same
  // report.
  for (const std::string& type : importedTypes()) {
    auto found = files.find(type + ".geojson");
    if (found == files.end()) continue;
    if (!addCollection(type, found->second.text, report)) refused = true;
  }
  // Looks at the feature lists and so has to follow the loop: a level.geojson with an empty
  // "features" array fails here just as a missing file does.
  if (!checkComplete(report)) refused = true;
  return refused ? LoadResult::kRefused : LoadResult::kLoaded;
}

namespace {

// A language tag as IMDF writes them: a 2 or 3 letter language, then
// subtags of 1 to 8 letters and digits ("en", "ru-RU", "zh-Hant-TW").
bool plausibleLanguageTag(const std::string& tag) {
  size_t i = 0;
  while (i < tag.size() && std::isalpha(static_cast<unsigned char>(tag[i]))) ++i;
  // "en" gives 2 and "ru-RU" stops at its hyphen, also at 2; "e" and "english" are refused here.
  if (i < 2 || i > 3) return false;
  while (i < tag.size()) {
    if (tag[i] != '-') return false;
    size_t part = 0;
    // Counting starts behind the hyphen, so "en-" has a part of length 0 and is refused.
    for (++i; i < tag.size() && std::isalnum(static_cast<unsigned char>(tag[i])); ++i) ++part;
    if (part < 1 || part > 8) return false;
  }
  return true;
}

}  // namespace

bool ImdfDataset::addManifest(const std::string& text, ImportReport& report) {
  const char* file = "manifest.json";
  // The deleter frees the tree on each return below; the language is copied into a string, so
  // nothing points into this tree afterwards.
  std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_ParseWithLength(text.data(), text.size()),
                                                cJSON_Delete);
  if (!cJSON_IsObject(root.get())) {
    report.error(file, "", "not a JSON object");
    return false;
  }
  const std::string version = stringProperty(root.get(), "version");
  if (version.empty()) {
    report.error(file, "", "has no \"version\" string");
    return false;
  }
  // The dot belongs to the test: "1.0.0" passes, while "10.0" fails because its first two
  // characters are "10".
  if (version != "1" && version.compare(0, 2, "1.") != 0) {
    report.error(file, "",
                 "version \"" + imbjson::printableUtf8(version) +
                     "\": this tool reads IMDF 1.x, whose files it knows");
    return false;
  }
  const std::string language = stringProperty(root.get(), "language");
  if (!plausibleLanguageTag(language)) {
    report.error(file, "",
                 language.empty() ? std::string("has no \"language\" (the venue's language tag)")
                                  : "\"language\" \"" + imbjson::printableUtf8(language) +
                                        "\" is not a language tag such as \"en\" or \"ru-RU\"");
    return false;
  }
  mLanguage = language;
  return true;
}

bool ImdfDataset::checkComplete(ImportReport& report) const {
  bool ok = true;
  for (const char* type : {"venue", "level"}) {
    if (features(type).empty()) {
      report.error(std::string(type) + ".geojson", "",
                   std::string("missing or empty; an IMDF venue needs at least one ") + type);
      ok = false;
    }
  }
  return ok;
}

bool ImdfDataset::addCollection(const std::string& featureType, const std::string& text,
                                ImportReport& report) {
  const std::string file = featureType + ".geojson";
  // A file the venue can do without is skipped when it is broken (with
  // --strict, which refuses anything dropped, the venue is refused).
  auto broken = [&](const std::string& why) {
    // The lambda's result becomes that of addCollection: false refuses the venue, true lets
    // loading go on without this file's features.
    if (requiredType(featureType)) {
      report.error(file, "", why);
      return false;
    }
    report.dropped(file, "", why + "; the file is skipped (a venue can do without it)");
    report.count("dropped", "broken file");
    return true;
  };
  const char* end = nullptr;
  // With false as the last argument, text after the top-level value is accepted. When parsing
  // fails, cJSON leaves the place where it gave up in end, which the message turns into a line and
  // a column.
  cJSON* root = cJSON_ParseWithLengthOpts(text.data(), text.size(), &end, false);
  if (root == nullptr) {
    const size_t offset = end != nullptr ? static_cast<size_t>(end - text.data()) : 0;
    return broken("not valid JSON near " + lineAndColumn(text, offset));
  }
  // Handed over before the checks, so a tree that is refused or skipped below is still freed by
  // the destructor.
  mDocuments.push_back(root);
  const cJSON* type = cJSON_GetObjectItemCaseSensitive(root, "type");
  const cJSON* list = cJSON_GetObjectItemCaseSensitive(root, "features");
  if (!cJSON_IsObject(root) || !cJSON_IsString(type) ||
      std::strcmp(type->valuestring, "FeatureCollection") != 0 || !cJSON_IsArray(list)) {
    return broken(
        "not a GeoJSON FeatureCollection (needs \"type\": \"FeatureCollection\" and a "
        "\"features\" array)");
  }
  const std::vector<size_t> lines = featureLines(text);
  bool ok = true;
  int index = 0;
  for (const cJSON* node = list->child; node != nullptr; node = node->next, ++index) {
    const size_t i = static_cast<size_t>(index);
    const size_t line = i < lines.size() ? lines[i] : 0;
    if (!addFeature(featureType, file, node, index, line, report)) ok = false;
  }
  // After the loop index is the number of elements in the array, including those that were refused
  // or left out.
  report.count("read", featureType, index);
  return ok;
}

bool ImdfDataset::addFeature(const std::string& featureType, const std::string& file,
                             const cJSON* node, int index, size_t line, ImportReport& report) {
  const std::string where = "features[" + std::to_string(index) + "]";
  const cJSON* id = cJSON_GetObjectItemCaseSensitive(node, "id");
  const cJSON* type = cJSON_GetObjectItemCaseSensitive(node, "type");
  if (!cJSON_IsObject(node) || !cJSON_IsString(type) ||
      std::strcmp(type->valuestring, "Feature") != 0) {
    report.error(file, where, "not a GeoJSON Feature (needs \"type\": \"Feature\")");
    return false;
  }
  if (!cJSON_IsString(id) || id->valuestring[0] == '\0' ||
      !imbjson::isValidUtf8(id->valuestring, nullptr)) {
    report.error(file, where, "has no \"id\" (IMDF identifies every feature by a UUID string)");
    return false;
  }
  ImdfFeature feature;
  feature.id = id->valuestring;
  feature.file = file;
  feature.line = line;
  // A missing "feature_type" is accepted; only a string that contradicts the file's type is
  // refused.
  const cJSON* declared = cJSON_GetObjectItemCaseSensitive(node, "feature_type");
  if (cJSON_IsString(declared) && featureType != declared->valuestring) {
    report.error(file, feature.id,
                 std::string("has \"feature_type\": \"") + declared->valuestring + "\" in " + file);
    return false;
  }
  // The index spans all types, so a unit that repeats the identifier of a level is caught as well
  // as two units sharing one.
  auto previous = mById.find(feature.id);
  if (previous != mById.end()) {
    // Exporters that merge venues repeat a feature now and then; the first
    // is the one the other features were written against.
    const ImdfFeature& first = mFeatures.at(previous->second.first)[previous->second.second];
    report.dropped(file, feature.id,
                   (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) +
                       "identifier used twice (first in " + first.file +
                       (first.line > 0 ? " at line " + std::to_string(first.line) : "") +
                       "); this later feature is left out");
    report.count("dropped", "feature with a used identifier");
    return true;
  }
  const cJSON* properties = cJSON_GetObjectItemCaseSensitive(node, "properties");
  if (cJSON_IsNull(properties) || properties == nullptr) {
    // Later steps read properties without asking whether there are any.
    if (mEmptyObject == nullptr) {
      mEmptyObject = cJSON_CreateObject();
      mDocuments.push_back(mEmptyObject);
    }
    properties = mEmptyObject;
  } else if (!cJSON_IsObject(properties)) {
    report.error(file, feature.id, "\"properties\" must be an object");
    return false;
  }
  feature.properties = properties;
  const cJSON* geometry = cJSON_GetObjectItemCaseSensitive(node, "geometry");
  feature.geometry = cJSON_IsObject(geometry) ? geometry : nullptr;
  // The size is read before push_back and is therefore the index the feature is about to get. An
  // index is kept and not a pointer, because a growing vector moves its elements.
  mById[feature.id] = {featureType, mFeatures[featureType].size()};
  mFeatures[featureType].push_back(feature);
  return true;
}

const std::vector<ImdfFeature>& ImdfDataset::features(const std::string& featureType) const {
  auto it = mFeatures.find(featureType);
  return it == mFeatures.end() ? kNoFeatures : it->second;
}

const ImdfFeature* ImdfDataset::find(const std::string& id) const {
  auto it = mById.find(id);
  if (it == mById.end()) return nullptr;
  // The lookup cannot miss, since addFeature enters a feature in both containers together.
  return &mFeatures.at(it->second.first)[it->second.second];
}

}  // namespace imdf
