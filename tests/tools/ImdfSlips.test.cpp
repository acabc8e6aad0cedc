// Slips that real exporters make and that must not refuse a whole venue: a
// repeated identifier, a broken optional file, "venue.json" for
// venue.geojson, the venue six folders deep (as macOS archives pack it),
// and stale geometry of another place thousands of kilometres away. Each is
// imported as far as it goes and reported with its file and line; --strict
// still refuses what loses data. The venues are our sample, changed here the
// way each slip changes it.
#include <cJSON.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../DataManager/DataManagerTestSupport.h"
#include "ImdfConversion.h"
#include "TestPaths.h"
#include "indoorparser.h"

namespace {

namespace fs = std::filesystem;
using Kind = imdf::ImportReport::Kind;
using Json = std::unique_ptr<cJSON, void (*)(cJSON*)>;

using imtest::TempDir;

// Used where a test needs no strict import of the unchanged venue; the table of slips starts from
// cleanVenue() instead.
std::string sampleDir() { return imtest::sourcePath("data/imdf-sample"); }
// A venue that imports without dropping anything, so that --strict refuses
// only what a slip loses.
std::string cleanVenue() { return imtest::sourcePath("tests/fixtures/imdf-campus"); }

// Binary mode leaves line ends as they are, and a file that cannot be opened reads as empty.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& text) {
  // An existing file is replaced, but missing folders are not created, so callers make them first.
  // The stream closes on return, which puts the text on disk before an import reads it. Zero bytes
  // inside the string are written too.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

Json parseFile(const std::string& path) {
  // cJSON copies what it needs, so the text may go once parsing is done. Text that does not parse
  // gives an empty pointer, for which featuresOf() returns no features.
  const std::string text = readFile(path);
  return Json(cJSON_ParseWithLength(text.data(), text.size()), cJSON_Delete);
}

// A collection written one feature a line (feature i on line i + 2), as
// many exporters write it; `trailingComma` adds the slip after the last.
void writeCollection(const std::string& path, const std::vector<cJSON*>& features,
                     bool trailingComma = false) {
  std::string text = "{\"type\": \"FeatureCollection\", \"features\": [\n";
  for (size_t i = 0; i < features.size(); ++i) {
    // Unformatted printing keeps a feature on one line, as line breaks within strings are escaped.
    // The buffer belongs to the caller and goes back through cJSON_free.
    char* one = cJSON_PrintUnformatted(features[i]);
    text += one;
    cJSON_free(one);
    text += i + 1 < features.size() || trailingComma ? ",\n" : "\n";
  }
  writeFile(path, text + "]}\n");
}

// The pointers are borrowed from the collection, which must outlive them. Adding to the vector
// does not add to the tree, so a duplicate pushed onto it still has to be deleted by the caller.
std::vector<cJSON*> featuresOf(const Json& collection) {
  std::vector<cJSON*> out;
  cJSON* list = cJSON_GetObjectItem(collection.get(), "features");
  for (cJSON* f = list != nullptr ? list->child : nullptr; f != nullptr; f = f->next) {
    out.push_back(f);
  }
  return out;
}

// File, feature id and message are searched as one string, so a test can pin all three at once. A
// line without a feature id reads "file: : message", hence the doubled colons in the expected
// texts.
bool mentions(const imdf::ImportReport& report, Kind kind, const std::string& text) {
  for (const imdf::ImportReport::Line& line : report.lines()) {
    const std::string full = line.file + ": " + line.featureId + ": " + line.message;
    if (line.kind == kind && full.find(text) != std::string::npos) return true;
  }
  return false;
}

// Every call reads the path from disk again, so the same venue can be converted leniently and then
// strictly without one run affecting the other.
imdf::Conversion convert(const std::string& path, bool strict) {
  return imdf::convertDirectory(path, {}, indoor_parser::getScrambleKey(), strict);
}

bool zipFolder(const std::string& folder, const std::string& zipPath) {
  int error = 0;
  // An archive already at this path is emptied rather than added to.
  zip_t* z = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (z == nullptr) return false;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Folders get no entries of their own; they exist just as prefixes of the file names.
    if (!entry.is_regular_file()) continue;
    // Names are relative to the folder and use forward slashes, as zip requires, so the folder
    // itself does not appear in the archive.
    const std::string name = fs::relative(entry.path(), folder).generic_string();
    zip_source_t* source = zip_source_file(z, entry.path().c_str(), 0, -1);
    // A successful add hands the source over to the archive. When it fails the source is still
    // ours and must be freed, and the archive is discarded without being written.
    if (source == nullptr || zip_file_add(z, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(source);
      zip_discard(z);
      return false;
    }
  }
  // The contents are read and written here, not when a file is added, so the files must still
  // exist and an error can still turn up.
  return zip_close(z) == 0;
}

// One row of the table: how to damage a clean venue, and what the lenient and the strict import
// must then make of it.
struct SlipCase {
  const char* what;
  // Changes the copy of the sample at `venue`; returns the path to import
  // and the text the report must hold.
  std::function<std::string(const std::string& venue, std::string& expected)> make;
  Kind kind;
  bool strictRefuses;  // it loses data, which --strict refuses
};

TEST(ImdfSlips, RecoverableSlipsAreImportedAsFarAsTheyGoAndReported) {
  const SlipCase cases[] = {
      {"a later feature repeats an identifier",
       [](const std::string& venue, std::string& expected) {
         Json units = parseFile(venue + "/unit.geojson");
         std::vector<cJSON*> features = featuresOf(units);
         cJSON* copy = cJSON_Duplicate(features[3], true);
         features.push_back(copy);
         writeCollection(venue + "/unit.geojson", features);
         // The file is written, so the copy can go. Its pointer stays in the vector, and from here
         // on just the vector's size and features[3], owned by the collection, are used.
         cJSON_Delete(copy);
         const std::string id = cJSON_GetObjectItem(features[3], "id")->valuestring;
         expected = "unit.geojson: " + id + ": line " + std::to_string(features.size() + 1) +
                    ": identifier used twice (first in unit.geojson at line 5); this later "
                    "feature is left out";
         return venue;
       },
       Kind::kDropped, true},
      {"a trailing comma in an optional file",
       [](const std::string& venue, std::string& expected) {
         Json openings = parseFile(venue + "/opening.geojson");
         const std::vector<cJSON*> features = featuresOf(openings);
         writeCollection(venue + "/opening.geojson", features, true);
         expected = "opening.geojson: : not valid JSON near line " +
                    std::to_string(features.size() + 2) +
                    ", column 1; the file is skipped (a venue can do without it)";
         return venue;
       },
       Kind::kDropped, true},
      {"venue.json for venue.geojson",
       [](const std::string& venue, std::string& expected) {
         fs::rename(venue + "/venue.geojson", venue + "/venue.json");
         expected = "venue.json: : a .json file named like a feature type: read as venue.geojson";
         return venue;
       },
       Kind::kChanged, false},
      {"the venue six folders deep, beside macOS resource forks",
       [](const std::string& venue, std::string& expected) {
         const std::string deep = "Users/ana/Desktop/Export/Venue 2026/imdf";
         // The new tree stands beside the venue, not in it, so the copy loop never walks into its
         // own output. The import gets this top folder and has to find the six levels down by
         // itself.
         const std::string top = venue + "-deep";
         fs::create_directories(top + "/" + deep);
         fs::create_directories(top + "/__MACOSX/" + deep);
         for (const auto& entry : fs::directory_iterator(venue)) {
           fs::copy(entry.path(), top + "/" + deep + "/" + entry.path().filename().string());
           // The length is given because the bytes begin with a zero, which would otherwise end
           // the string at once.
           writeFile(top + "/__MACOSX/" + deep + "/._" + entry.path().filename().string(),
                     std::string("\0\5\26\7", 4));
           // Copied by macOS onto a foreign disk: the metadata lies beside.
           writeFile(top + "/" + deep + "/._" + entry.path().filename().string(),
                     std::string("\0\5\26\7", 4));
         }
         expected = "the venue's files are in the subfolder " + deep + "/";
         return top;
       },
       Kind::kChanged, false},
      {"the same, zipped",
       [](const std::string& venue, std::string& expected) {
         const std::string deep = "Users/ana/Desktop/Export/Venue 2026/imdf";
         const std::string top = venue + "-zip";
         fs::create_directories(top + "/" + deep);
         fs::create_directories(top + "/__MACOSX/" + deep);
         for (const auto& entry : fs::directory_iterator(venue)) {
           fs::copy(entry.path(), top + "/" + deep + "/" + entry.path().filename().string());
           writeFile(top + "/__MACOSX/" + deep + "/._" + entry.path().filename().string(),
                     std::string("\0\5\26\7", 4));
         }
         // The archive holds the same deep path and the __MACOSX tree. The message differs from
         // the unzipped case: it speaks of the archive's folder, not a subfolder.
         zipFolder(top, venue + ".zip");
         expected = "the venue's files are in the archive's folder " + deep + "/";
         return venue + ".zip";
       },
       Kind::kChanged, false},
  };
  // The baseline. It has to pass strictly, or a strict refusal below could come from the venue
  // instead of the slip; its floor count is what each repaired import must reach.
  const imdf::Conversion clean = convert(cleanVenue(), true);
  ASSERT_EQ(clean.status, imdf::Conversion::Status::kOk) << clean.report.format(false);
  for (const SlipCase& c : cases) {
    // Each case gets a fresh copy, so slips do not add up.
    TempDir dir;
    const std::string venue = dir / "venue";
    fs::copy(cleanVenue(), venue);
    std::string expected;
    // This changes the files and fills in the expected text, so it has to run before either
    // import.
    const std::string path = c.make(venue, expected);
    const imdf::Conversion lenient = convert(path, false);
    ASSERT_EQ(lenient.status, imdf::Conversion::Status::kOk) << c.what << "\n"
                                                             << lenient.report.format(false);
    EXPECT_TRUE(mentions(lenient.report, c.kind, expected)) << c.what << ": " << expected << "\n"
                                                            << lenient.report.format(false);
    EXPECT_EQ(lenient.building.floors.size(), clean.building.floors.size()) << c.what;
    for (const imdf::ImportReport::Line& line : lenient.report.lines()) {
      // Metadata files must be passed over silently: a report line about one would mean it was
      // taken for part of the venue.
      EXPECT_EQ(line.file.find("._"), std::string::npos)
          << c.what << ": macOS metadata is no part of the venue: " << line.message;
    }
    const imdf::Conversion strict = convert(path, true);
    // Any status but kOk counts as a refusal. Slips that lose nothing, such as the renamed file,
    // must pass here too.
    EXPECT_EQ(strict.status != imdf::Conversion::Status::kOk, c.strictRefuses)
        << c.what << "\n"
        << strict.report.format(false);
  }
}

TEST(ImdfSlips, AMissingManifestSaysWhatTheManifestMustHold) {
  TempDir dir;
  const std::string venue = dir / "venue";
  fs::copy(sampleDir(), venue);
  fs::remove(venue + "/manifest.json");
  // The lenient import refuses as well: without a manifest there is nothing to go on with, and the
  // report has to say which fields to write.
  const imdf::Conversion c = convert(venue, false);
  EXPECT_EQ(c.status, imdf::Conversion::Status::kRefused);
  EXPECT_TRUE(mentions(c.report, Kind::kError, "\"version\" (IMDF 1.x, such as \"1.0.0\")"))
      << c.report.format(false);
  EXPECT_TRUE(mentions(c.report, Kind::kError, "\"language\" (the venue's language tag"));
}

// Metres of latitude and of longitude (at the sample's latitude) per
// millionth of a degree.
double extentMetres(const imbwriter::Ring& ring) {
  // The limits start reversed so that the first point sets all four. The ring must have at least
  // one point.
  int minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
  for (const imbwriter::Point& p : ring) {
    minX = std::min(minX, p.dx);
    maxX = std::max(maxX, p.dx);
    minY = std::min(minY, p.dy);
    maxY = std::max(maxY, p.dy);
  }
  // The longer side counts. At this latitude 1,000 millionths are about 111 m north to south but
  // 96 m east to west.
  return std::max((maxX - minX) * 0.111195 * std::cos(30.652 * M_PI / 180),
                  (maxY - minY) * 0.111195);
}

// Moves every position of a geometry by the given degrees.
void shift(cJSON* node, double dLon, double dLat) {
  // An array that begins with two numbers is a position; anything else is searched further down,
  // so points, lines and polygons all work. A third number, the altitude, stays as it is, and an
  // empty array or a null geometry changes nothing.
  if (cJSON_IsArray(node) && cJSON_IsNumber(node->child) && cJSON_IsNumber(node->child->next)) {
    cJSON_SetNumberValue(node->child, node->child->valuedouble + dLon);
    cJSON_SetNumberValue(node->child->next, node->child->next->valuedouble + dLat);
    return;
  }
  for (cJSON* c = node != nullptr ? node->child : nullptr; c != nullptr; c = c->next) {
    shift(c, dLon, dLat);
  }
}

TEST(ImdfSlips, StaleGeometryFarFromTheLevelsIsLeftOutAndReported) {
  TempDir dir;
  const std::string venue = dir / "venue";
  fs::copy(sampleDir(), venue);
  // Another venue's footprint and entrance, 26 degrees east (2,500 km).
  for (const char* type : {"footprint", "opening"}) {
    const std::string file = venue + "/" + type + ".geojson";
    Json collection = parseFile(file);
    std::vector<cJSON*> features = featuresOf(collection);
    // A duplicate is moved rather than the original, so the venue keeps its own footprint and
    // entrance for the checks on outline and doors.
    cJSON* stale = cJSON_Duplicate(features[0], true);
    cJSON_SetValuestring(cJSON_GetObjectItem(stale, "id"), (std::string("stale-") + type).c_str());
    shift(cJSON_GetObjectItem(stale, "geometry"), 26.0, 0.0);
    features.push_back(stale);
    writeCollection(file, features);
    cJSON_Delete(stale);
  }
  // An entrance without geometry whose display_point lies over there too.
  {
    const std::string file = venue + "/opening.geojson";
    // The file is read again after the loop above wrote it, so "stale-opening" stays in it. Index
    // 0 is still the sample's own entrance.
    Json collection = parseFile(file);
    std::vector<cJSON*> features = featuresOf(collection);
    cJSON* stale = cJSON_Duplicate(features[0], true);
    cJSON_SetValuestring(cJSON_GetObjectItem(stale, "id"), "stale-point");
    // The replaced item is freed and the new one then belongs to the feature, so deleting the
    // feature frees it too. Replacing works on a key that exists, so the sample's first opening
    // needs a display_point.
    cJSON_ReplaceItemInObject(stale, "geometry", cJSON_CreateNull());
    cJSON* point = cJSON_Parse(R"({"type": "Point", "coordinates": [130.066, 30.652]})");
    cJSON_ReplaceItemInObject(cJSON_GetObjectItem(stale, "properties"), "display_point", point);
    features.push_back(stale);
    writeCollection(file, features);
    cJSON_Delete(stale);
  }
  // A unit drawn 300 m north of its level: near enough to belong, outside
  // its level's outline.
  {
    const std::string file = venue + "/unit.geojson";
    Json collection = parseFile(file);
    std::vector<cJSON*> features = featuresOf(collection);
    // 300 m is about 0.0027 degree of latitude. This unit is changed in place, since it should be
    // kept and merely noted.
    shift(cJSON_GetObjectItem(features[0], "geometry"), 0.0, 300.0 / 111195.0);
    writeCollection(file, features);
  }
  const imdf::Conversion c = convert(venue, false);
  ASSERT_EQ(c.status, imdf::Conversion::Status::kOk) << c.report.format(false);
  // Had the stale footprint been joined in, the outline would stretch over thousands of
  // kilometres.
  EXPECT_LT(extentMetres(c.building.outline), 200.0) << "the outline is the venue's own";
  for (const imbwriter::FloorRecord& floor : c.building.floors) {
    for (const imbwriter::PubConRecord& con : floor.cons) {
      // The limit is 0.1 degree, under 10 km here, in millionths of a degree; the stale entrances
      // were moved by 26,000,000.
      EXPECT_LT(std::abs(con.location.dx), 100000) << "no entrance 2,500 km away";
    }
  }
  // The distance follows from the shift: 26 degrees x 111.195 km x cos 30.652° is about 2,487 km.
  EXPECT_TRUE(
      mentions(c.report, Kind::kDropped, "stale-footprint: lies 2487 km from the nearest level"))
      << c.report.format(false);
  EXPECT_TRUE(mentions(c.report, Kind::kDropped, "stale-opening: lies 2487 km"));
  EXPECT_TRUE(mentions(c.report, Kind::kDropped, "stale-point: lies 2487 km"));
  // A note, not a drop: 300 m off is reported, but the unit stays in the venue.
  EXPECT_TRUE(mentions(c.report, Kind::kNote, "lies outside its level's outline"));
  EXPECT_NE(convert(venue, true).status, imdf::Conversion::Status::kOk) << "--strict refuses";
}

}  // namespace
