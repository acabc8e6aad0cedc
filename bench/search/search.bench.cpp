// Cost of the search index: building it for a whole building, and the name,
// type, category and distance queries on it. Each case also runs on a plain
// FTS3 table with the same columns and rows cut by SQLite's built-in simple
// tokenizer, with the same statement text, so the ratio shows what our
// tokenizer, rank function and result handling add.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "IMDataManager.h"
#include "IMSearch.h"
#include "IMUtils.h"
#include "RatioReporter.h"
#include "imbwriter.h"
#include "indoorparser.h"

using IMData::IMSearch;
using tessaryn_indoor::string;
using tessaryn_indoor::vector;

namespace {

const char* const kWords[] = {"Harbour", "Coffee", "Jade",   "Tea",  "House", "Books", "Pearl",
                              "Cedar",   "Garden", "Market", "Silk", "Lotus", "Amber", "Maple"};
const char* const kHanzi[] = {"\xE6\xB5\xB7\xE6\xB8\xAF",
                              "\xE5\x92\x96\xE5\x95\xA1",
                              "\xE7\xBF\xA0",
                              "\xE8\x8C\xB6",
                              "\xE9\xA6\x86",
                              "\xE4\xB9\xA6\xE5\xBA\x97",
                              "\xE7\x8F\x8D\xE7\x8F\xA0"};

// A building of `floors` floors with `shopsPerFloor` shops in a grid and a
// few facilities per floor, deterministic for a seed.
imbwriter::BuildingRecord generateBuilding(int floors, int shopsPerFloor, unsigned seed) {
  std::mt19937 rng(seed);
  imbwriter::BuildingRecord b;
  b.buildingId = "GEN" + std::to_string(seed);
  b.sourceId = b.buildingId;
  b.name = "Generated Mall";
  b.defaultFloor = 1;
  b.originLatitude = 22.3;
  b.originLongitude = 114.1;
  b.outline = {{0, 0}, {0, 4000}, {4000, 4000}, {4000, 0}};
  for (int f = 0; f < floors; f++) {
    imbwriter::FloorRecord floor;
    floor.number = static_cast<int8_t>(f + 1);
    floor.floorId = "F" + std::to_string(f + 1);
    floor.name = std::to_string(f + 1) + "F";
    floor.shortName = std::to_string(f + 1);
    floor.regions = {b.outline};
    for (int s = 0; s < shopsPerFloor; s++) {
      imbwriter::ShopRecord shop;
      shop.name = std::string(kWords[rng() % 14]) + " " + kWords[rng() % 14] + " " +
                  kHanzi[rng() % 7] + kHanzi[rng() % 7];
      shop.sourceId = "S" + std::to_string(f) + "-" + std::to_string(s);
      shop.category = std::to_string(100 + rng() % 20);
      shop.typeCode = "T" + std::to_string(rng() % 12);
      shop.brandId = std::to_string(20000 + rng() % 500);
      int x = (s % 40) * 100, y = (s / 40) * 100;
      shop.outline = {{x, y}, {x, y + 80}, {x + 80, y + 80}, {x + 80, y}};
      floor.shops.push_back(shop);
    }
    for (int p = 0; p < 8; p++) {
      imbwriter::PubConRecord toilet;
      toilet.sourceId = "P" + std::to_string(f) + "-" + std::to_string(p);
      toilet.name = "Toilet";
      toilet.category = "601";
      toilet.typeCode = "WC";
      toilet.location = {static_cast<int32_t>(rng() % 4000), static_cast<int32_t>(rng() % 4000)};
      floor.pubs.push_back(toilet);
    }
    b.floors.push_back(floor);
  }
  return b;
}

std::vector<uint8_t> responseOf(const imbwriter::BuildingRecord& record) {
  imbwriter::Bytes response;
  std::string error;
  if (!imbwriter::encodeResponse(record, imbwriter::defaultScrambleKey(), &response, &error)) {
    std::fprintf(stderr, "cannot encode building: %s\n", error.c_str());
    std::exit(1);
  }
  return response;
}

std::vector<uint8_t> sampleResponse() {
  std::ifstream in(std::string(IM_DATA_BUILD_DIR) + "/sample.imb", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    std::fprintf(stderr, "sample.imb missing: build the im_sample_data target first\n");
    std::exit(1);
  }
  return bytes;
}

// The same rows in a plain FTS3 table cut by the simple tokenizer, with the
// rank function registered so that statements read alike.
class PlainIndex {
 public:
  explicit PlainIndex(const indoor_parser::Building* building) {
    sqlite3_open(":memory:", &mDb);
    sqlite3_exec(mDb, "PRAGMA cache_size = 4096", nullptr, nullptr, nullptr);
    sqlite3_exec(mDb, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
    sqlite3_create_function(mDb, "rank", 1, SQLITE_UTF8, nullptr, IMData::rankfunc, nullptr,
                            nullptr);
    sqlite3_exec(mDb,
                 "CREATE VIRTUAL TABLE idpoi USING fts3(sourceid,name,floor,addr, "
                 "kortype,category,isshop,naviid,brandid,lng,lat,tokenize=simple);",
                 nullptr, nullptr, nullptr);
    fill(building);
  }
  ~PlainIndex() { sqlite3_close(mDb); }

  // Runs one statement and copies every row, as the engine's queries do.
  size_t query(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    size_t rows = 0;
    if (sqlite3_prepare_v2(mDb, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::string name(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
        benchmark::DoNotOptimize(name.data());
        rows++;
      }
    }
    sqlite3_finalize(stmt);
    return rows;
  }

  // Runs one statement of kSelect12's columns and hands every row's name and
  // position (columns 2, 10 and 11) to visit.
  template <typename Visit>
  size_t queryPlaces(const std::string& sql, Visit visit) {
    sqlite3_stmt* stmt = nullptr;
    size_t rows = 0;
    if (sqlite3_prepare_v2(mDb, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        visit(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)),
              sqlite3_column_double(stmt, 10), sqlite3_column_double(stmt, 11));
        rows++;
      }
    }
    sqlite3_finalize(stmt);
    return rows;
  }

 private:
  void fill(const indoor_parser::Building* building) {
    sqlite3_exec(mDb, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(mDb,
                       "INSERT INTO idpoi (sourceid,name,floor,addr,kortype,category,isshop,"
                       "naviid,brandid,lng,lat) VALUES(?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &insert, nullptr);
    const indoor_parser::Geo_Point origin = building->info->origin;
    for (int f = 0; f < building->header->floorCount; f++) {
      const indoor_parser::Floor* floor = building->floors[f];
      for (int s = 0; s < floor->header->shopCount; s++) {
        const indoor_parser::Shop_Item* item = floor->shops[s];
        IndoorMap::IMVector2X<double> c =
            IMData::getShopCenterCoord(item->points, item->shop->pointCount, origin);
        bindRow(insert, item->shop->sourceId, item->shop->name, floor->header->floorNumber,
                item->shop->typeCode, item->shop->category, c);
      }
      for (int p = 0; p < floor->header->pubCount; p++) {
        const indoor_parser::Pub_Con& pc = floor->pubs[p];
        IndoorMap::IMVector2X<double> c = IMData::getShopCenterCoord(&pc.location, 1, origin);
        bindRow(insert, pc.sourceId, pc.name, floor->header->floorNumber, pc.typeCode, pc.category,
                c);
      }
    }
    sqlite3_finalize(insert);
    sqlite3_exec(mDb, "COMMIT", nullptr, nullptr, nullptr);
  }

  template <size_t A, size_t B, size_t C, size_t D>
  void bindRow(sqlite3_stmt* insert, const char (&id)[A], const char (&name)[B], int floor,
               const char (&type)[C], const char (&category)[D], IndoorMap::IMVector2X<double> c) {
    int idLength = static_cast<int>(indoor_parser::fieldLength(id, A));
    sqlite3_bind_text(insert, 1, id, idLength, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, name, static_cast<int>(indoor_parser::fieldLength(name, B)),
                      SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 3, floor);
    sqlite3_bind_text(insert, 4, "addr", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 5, type, static_cast<int>(indoor_parser::fieldLength(type, C)),
                      SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 6, category,
                      static_cast<int>(indoor_parser::fieldLength(category, D)), SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 7, 1);
    sqlite3_bind_text(insert, 8, id, idLength, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 9, "", 0, SQLITE_STATIC);
    sqlite3_bind_double(insert, 10, c.x);
    sqlite3_bind_double(insert, 11, c.y);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }

  sqlite3* mDb = nullptr;
};

struct Fixture {
  std::string name;
  std::vector<uint8_t> response;
  indoor_parser::Building* building = nullptr;
  IMData::IMDataManager* manager = nullptr;
  PlainIndex* plain = nullptr;
  double nearLng = 0, nearLat = 0;  // the distance searches' point: the origin
};

std::vector<Fixture*> gFixtures;

const char kSelect12[] =
    "select docid,sourceid,name,floor,addr,rank(name) as score,naviid,brandid,kortype,category,"
    "lng,lat from idpoi ";

void buildOurs(benchmark::State& state, Fixture* f) {
  for (auto _ : state) {
    IMSearch search;
    search.setBuilding(f->building, "");
  }
}

void buildPlain(benchmark::State& state, Fixture* f) {
  for (auto _ : state) {
    PlainIndex plain(f->building);
    benchmark::DoNotOptimize(&plain);
  }
}

void nameOurs(benchmark::State& state, Fixture* f) {
  for (auto _ : state) benchmark::DoNotOptimize(f->manager->searchByName("coffee", 0)->size());
}

void namePlain(benchmark::State& state, Fixture* f) {
  IMData::gSearchkey = "coffee";
  for (auto _ : state) {
    benchmark::DoNotOptimize(f->plain->query(
        "select docid,sourceid,name,floor,addr,rank(name) as score,naviid,brandid,kortype,"
        "category from idpoi where name match '*coffee*'  ORDER BY floor,score"));
  }
}

void typeOurs(benchmark::State& state, Fixture* f) {
  for (auto _ : state) benchmark::DoNotOptimize(f->manager->searchByType("'T3'", 0)->size());
}

void typePlain(benchmark::State& state, Fixture* f) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        f->plain->query(std::string(kSelect12) + "where kortype ='T3' ORDER BY floor, score"));
  }
}

void categoryOurs(benchmark::State& state, Fixture* f) {
  vector<string> categories;
  categories.push_back("'101'");
  categories.push_back("'601'");
  for (auto _ : state) {
    benchmark::DoNotOptimize(f->manager->searchByCategories(categories, 1)->size());
  }
}

void categoryPlain(benchmark::State& state, Fixture* f) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(f->plain->query(
        std::string(kSelect12) +
        "where(( category = ('101')  or category = ('601') ) and floor = 1) ORDER BY floor,score"));
  }
}

void distanceOurs(benchmark::State& state, Fixture* f) {
  vector<IMData::IMSearchResultItem> out;
  for (auto _ : state) {
    f->manager->searchByDistance(out, 1, f->nearLng, f->nearLat, 200, 5);
    benchmark::DoNotOptimize(out.size());
  }
}

// The floor query on the plain table, the distance of every row's own
// position, and the nearest five of those within range, sorted plainly.
void nearestPlain(Fixture* f, std::vector<std::pair<double, std::string>>& near) {
  near.clear();
  f->plain->queryPlaces(std::string(kSelect12) + "where floor=1;",
                        [&near, f](const char* name, double lng, double lat) {
                          double d = IndoorMap::distanceBetween(f->nearLng, f->nearLat, lng, lat);
                          if (d < 200) near.emplace_back(d, name);
                        });
  size_t keep = std::min<size_t>(near.size(), 5);
  std::partial_sort(near.begin(), near.begin() + keep, near.end(),
                    [](const std::pair<double, std::string>& x,
                       const std::pair<double, std::string>& y) { return x.first < y.first; });
  near.resize(keep);
}

void distancePlain(benchmark::State& state, Fixture* f) {
  std::vector<std::pair<double, std::string>> near;
  for (auto _ : state) {
    nearestPlain(f, near);
    benchmark::DoNotOptimize(near.data());
  }
}

// Both sides of the distance pair must find the same places, or the ratio
// compares different work.
void checkDistancePair(Fixture* f) {
  vector<IMData::IMSearchResultItem> ours;
  f->manager->searchByDistance(ours, 1, f->nearLng, f->nearLat, 200, 5);
  std::vector<std::pair<double, std::string>> plain;
  nearestPlain(f, plain);
  if (ours.size() != plain.size() || plain.empty()) {
    std::fprintf(stderr, "%s: distance search found %u places, the plain one %zu\n",
                 f->name.c_str(), ours.size(), plain.size());
    std::exit(1);
  }
}

Fixture* makeFixture(const std::string& name, std::vector<uint8_t> response) {
  Fixture* f = new Fixture();
  f->name = name;
  f->response = std::move(response);
  f->building = indoor_parser::parse_data(f->response.data() + 1, f->response.size() - 1);
  if (f->building == nullptr) {
    std::fprintf(stderr, "%s does not decode\n", name.c_str());
    std::exit(1);
  }
  f->manager = new IMData::IMDataManager();
  f->manager->parseResponseData(f->response.data(), static_cast<int>(f->response.size()), true);
  f->manager->setupSearch("");
  f->plain = new PlainIndex(f->building);
  f->nearLng = f->building->info->origin.longitude;
  f->nearLat = f->building->info->origin.latitude;
  checkDistancePair(f);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  gFixtures.push_back(makeFixture("sample", sampleResponse()));
  gFixtures.push_back(makeFixture("20000 shops", responseOf(generateBuilding(10, 2000, 1))));

  struct Pair {
    const char* what;
    void (*ours)(benchmark::State&, Fixture*);
    void (*plain)(benchmark::State&, Fixture*);
  };
  const Pair pairs[] = {{"build", buildOurs, buildPlain},
                        {"name", nameOurs, namePlain},
                        {"type", typeOurs, typePlain},
                        {"category", categoryOurs, categoryPlain},
                        {"distance", distanceOurs, distancePlain}};
  std::vector<std::string> cases;
  for (Fixture* f : gFixtures) {
    for (const Pair& p : pairs) {
      std::string c = std::string(p.what) + ":" + f->name;
      cases.push_back(c);
      benchmark::RegisterBenchmark(("ours/" + c).c_str(), p.ours, f)->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("simple/" + c).c_str(), p.plain, f)
          ->Unit(benchmark::kMicrosecond);
    }
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  imbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios(cases, "ours", "simple", "us");
  benchmark::Shutdown();
  for (Fixture* f : gFixtures) {
    delete f->plain;
    delete f->manager;
    indoor_parser::release_building_data(f->building);
    delete f;
  }
  return 0;
}
