#include "ImdfDataset.h"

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

}  // namespace

std::string stringProperty(const cJSON* properties, const char* key) {
  const cJSON* value = cJSON_GetObjectItemCaseSensitive(properties, key);
  return cJSON_IsString(value) && value->valuestring != nullptr ? value->valuestring : "";
}

ImdfDataset::~ImdfDataset() {
  for (cJSON* document : mDocuments) cJSON_Delete(document);
}

const std::vector<std::string>& ImdfDataset::importedTypes() {
  static const std::vector<std::string> types = {"venue",  "building", "footprint", "level",
                                                 "unit",   "opening",  "amenity",   "occupant",
                                                 "anchor", "address",  "kiosk"};
  return types;
}

const std::vector<std::string>& ImdfDataset::otherTypes() {
  static const std::vector<std::string> types = {"section", "fixture", "geofence", "detail",
                                                 "relationship"};
  return types;
}

ImdfDataset::LoadResult ImdfDataset::loadDirectory(const std::string& directory,
                                                   ImportReport& report) {
  ImdfArchive archive;
  if (archive.read(directory, report) != ImdfArchive::Result::kRead) {
    return LoadResult::kUnreadable;
  }
  const std::map<std::string, ImdfArchive::File>& files = archive.files();
  bool refused = false;
  auto manifest = files.find("manifest.json");
  if (manifest == files.end()) {
    report.error("manifest.json", "",
                 "missing; every IMDF archive has one, and it gives the venue's language");
    refused = true;
  } else if (!addManifest(manifest->second.text, report)) {
    refused = true;
  }
  std::set<std::string> known = {"manifest.json"};
  std::vector<std::string> types = importedTypes();
  types.insert(types.end(), otherTypes().begin(), otherTypes().end());
  for (const std::string& type : types) {
    const std::string file = type + ".geojson";
    known.insert(file);
    auto found = files.find(file);
    if (found == files.end()) continue;
    if (!addCollection(type, found->second.text, report)) refused = true;
  }
  for (const auto& entry : files) {
    if (known.count(entry.first) == 0) {
      report.leftOut(entry.second.name, "",
                     "not an IMDF feature type this tool knows; file ignored");
      report.count("not imported", entry.first);
    }
  }
  if (!checkComplete(report)) refused = true;
  return refused ? LoadResult::kRefused : LoadResult::kLoaded;
}

namespace {

// A language tag as IMDF writes them: a 2 or 3 letter language, then
// subtags of 1 to 8 letters and digits ("en", "ru-RU", "zh-Hant-TW").
bool plausibleLanguageTag(const std::string& tag) {
  size_t i = 0;
  while (i < tag.size() && std::isalpha(static_cast<unsigned char>(tag[i]))) ++i;
  if (i < 2 || i > 3) return false;
  while (i < tag.size()) {
    if (tag[i] != '-') return false;
    size_t part = 0;
    for (++i; i < tag.size() && std::isalnum(static_cast<unsigned char>(tag[i])); ++i) ++part;
    if (part < 1 || part > 8) return false;
  }
  return true;
}

}  // namespace

bool ImdfDataset::addManifest(const std::string& text, ImportReport& report) {
  const char* file = "manifest.json";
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
  const char* end = nullptr;
  cJSON* root = cJSON_ParseWithLengthOpts(text.data(), text.size(), &end, false);
  if (root == nullptr) {
    const size_t offset = end != nullptr ? static_cast<size_t>(end - text.data()) : 0;
    report.error(file, "", "not valid JSON near " + lineAndColumn(text, offset));
    return false;
  }
  mDocuments.push_back(root);
  const cJSON* type = cJSON_GetObjectItemCaseSensitive(root, "type");
  const cJSON* list = cJSON_GetObjectItemCaseSensitive(root, "features");
  if (!cJSON_IsObject(root) || !cJSON_IsString(type) ||
      std::strcmp(type->valuestring, "FeatureCollection") != 0 || !cJSON_IsArray(list)) {
    report.error(file, "",
                 "not a GeoJSON FeatureCollection (needs \"type\": \"FeatureCollection\" and a "
                 "\"features\" array)");
    return false;
  }
  bool ok = true;
  int index = 0;
  for (const cJSON* node = list->child; node != nullptr; node = node->next, ++index) {
    if (!addFeature(featureType, file, node, index, report)) ok = false;
  }
  report.count("read", featureType, index);
  return ok;
}

bool ImdfDataset::addFeature(const std::string& featureType, const std::string& file,
                             const cJSON* node, int index, ImportReport& report) {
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
  const cJSON* declared = cJSON_GetObjectItemCaseSensitive(node, "feature_type");
  if (cJSON_IsString(declared) && featureType != declared->valuestring) {
    report.error(file, feature.id,
                 std::string("has \"feature_type\": \"") + declared->valuestring + "\" in " + file);
    return false;
  }
  auto previous = mById.find(feature.id);
  if (previous != mById.end()) {
    report.error(file, feature.id,
                 "identifier used twice (also in " + previous->second.first + ".geojson)");
    return false;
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
  return &mFeatures.at(it->second.first)[it->second.second];
}

}  // namespace imdf
