// Cost of the IMDF import: a generated venue's collections (levels, rooms in
// a grid with names in two languages, a door in every room's wall) parsed,
// checked and turned into building records by ImdfDataset and ImdfImporter,
// against parsing the same texts with cJSON alone. The ratio is what the
// import adds to reading the files; it stays flat from 1,000 to 20,000 rooms
// unless a step grows faster than the venue (counting the lines up to every
// feature once did).
//
// Both sides alternate in rounds (bench/support/AlternatingRounds.h). Before
// a row is timed both sides must have seen every feature and the import must
// have written every room; otherwise the program exits with status 1.
#include <cJSON.h>

#include <cstdio>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "AlternatingRounds.h"
#include "ImdfDataset.h"
#include "ImdfImporter.h"
#include "imbwriter.h"

namespace {

const char kManifest[] = R"({"version": "1.0.0", "language": "ru"})";

// [lon, lat] of a point x metres east and y metres north of the corner.
std::string at(double x, double y) {
  char text[64];
  std::snprintf(text, sizeof text, "[%.7f, %.7f]", 37.6 + x / 62600.0, 55.75 + y / 111195.0);
  return text;
}

std::string box(double x0, double y0, double x1, double y1) {
  return R"({"type": "Polygon", "coordinates": [[)" + at(x0, y0) + "," + at(x1, y0) + "," +
         at(x1, y1) + "," + at(x0, y1) + "," + at(x0, y0) + "]]}";
}

std::string collection(const std::vector<std::string>& features) {
  std::string text = "{\"type\": \"FeatureCollection\", \"features\": [\n";
  for (size_t i = 0; i < features.size(); ++i) {
    text += features[i] + (i + 1 < features.size() ? ",\n" : "\n");
  }
  return text + "]}\n";
}

std::string feature(const std::string& id, const std::string& type, const std::string& geometry,
                    const std::string& properties) {
  return R"({"id": ")" + id + R"(", "type": "Feature", "feature_type": ")" + type +
         R"(", "geometry": )" + geometry + R"(, "properties": )" + properties + "}";
}

// A venue of `floors` levels with `rooms` rooms each (6 m by 5 m, in rows
// along corridors), every room with a door in its north wall.
std::vector<std::pair<std::string, std::string>> venue(int floors, int rooms) {
  const int perRow = 50;
  const double width = perRow * 6.0;
  const double depth = ((rooms + perRow - 1) / perRow) * 8.0;
  std::vector<std::string> levels, units, openings;
  for (int f = 0; f < floors; ++f) {
    const std::string level = "level-" + std::to_string(f);
    levels.push_back(feature(
        level, "level", box(0, 0, width, depth),
        R"({"ordinal": )" + std::to_string(f) + R"(, "name": {"ru": "Этаж", "en": "Floor"}})"));
    for (int r = 0; r < rooms; ++r) {
      const double x = (r % perRow) * 6.0;
      const double y = (r / perRow) * 8.0;
      const std::string id = "room-" + std::to_string(f) + "-" + std::to_string(r);
      units.push_back(feature(id, "unit", box(x, y, x + 6, y + 5),
                              R"({"category": "office", "level_id": ")" + level +
                                  R"(", "name": {"ru": "Кабинет )" + std::to_string(r) +
                                  R"(", "en": "Office )" + std::to_string(r) + R"("}})"));
      openings.push_back(feature("door-" + id, "opening",
                                 R"({"type": "LineString", "coordinates": [)" + at(x + 2, y + 5) +
                                     "," + at(x + 3.5, y + 5) + "]}",
                                 R"({"category": "pedestrian", "level_id": ")" + level + R"("})"));
    }
  }
  return {{"venue", collection({feature("venue", "venue", "null",
                                        R"({"name": {"ru": "Корпус", "en": "Building"}})")})},
          {"level", collection(levels)},
          {"unit", collection(units)},
          {"opening", collection(openings)}};
}

struct Case {
  std::vector<std::pair<std::string, std::string>> files;
  size_t features = 0;  // in all the files
  size_t rooms = 0;
  size_t shops = 0;   // what the import wrote
  size_t parsed = 0;  // what cJSON alone read
};

}  // namespace

int main(int argc, char** argv) {
  imbench::AlternatingRounds rounds(argc, argv);
  if (rounds.badOption()) return 2;
  std::deque<Case> cases;
  for (int rooms : {1000, 20000}) {
    cases.push_back({});
    Case* c = &cases.back();
    c->files = venue(2, rooms / 2);
    c->rooms = static_cast<size_t>(rooms);
    c->features = 1 + 2 + 2 * c->rooms;
    imbench::Row row;
    row.name = "imdf:rooms-" + std::to_string(rooms);
    row.baseline = "cjson";
    row.clock = imbench::Clock::kThreadCpu;
    row.ours = [c](std::string* error) {
      imdf::ImdfDataset dataset;
      imdf::ImportReport report;
      dataset.addManifest(kManifest, report);
      for (const auto& f : c->files) dataset.addCollection(f.first, f.second, report);
      imbwriter::BuildingRecord building;
      if (!imdf::ImdfImporter(dataset, report, {}).run(building)) {
        *error = report.format(true);
        return false;
      }
      c->shops = 0;
      for (const imbwriter::FloorRecord& floor : building.floors) c->shops += floor.shops.size();
      return true;
    };
    row.base = [c](std::string* error) {
      c->parsed = 0;
      for (const auto& f : c->files) {
        cJSON* root = cJSON_ParseWithLength(f.second.data(), f.second.size());
        if (root == nullptr) {
          *error = f.first + ".geojson does not parse";
          return false;
        }
        c->parsed += static_cast<size_t>(cJSON_GetArraySize(cJSON_GetObjectItem(root, "features")));
        cJSON_Delete(root);
      }
      return true;
    };
    row.check = [c]() -> std::string {
      if (c->shops == c->rooms && c->parsed == c->features) return "";
      return "the import wrote " + std::to_string(c->shops) + " of " + std::to_string(c->rooms) +
             " rooms; cJSON read " + std::to_string(c->parsed) + " of " +
             std::to_string(c->features) + " features";
    };
    size_t bytes = 0;
    for (const auto& f : c->files) bytes += f.second.size();
    row.counters["rooms"] = static_cast<double>(rooms);
    row.counters["bytes"] = static_cast<double>(bytes);
    if (rooms >= 20000) row.rounds = 9;
    rounds.add(row);
  }
  return rounds.run();
}
