// Cost of the search index: building it for a whole building, and the name,
// type, category and distance queries on it. Each case also runs on a plain
// FTS3 table with the same columns and rows cut by SQLite's built-in simple
// tokenizer, with the same statement text, so the ratio shows what our
// tokenizer, rank function and result handling add. One more case times a
// floor switch while the index is being built against one without a build.
//
// Both sides of a case run alternately in rounds (bench/support/
// AlternatingRounds.h); each case's median ratio and spread are printed as it
// is measured. Before a case is timed
// both sides must give the same rows; a difference or an error stops the
// program with exit code 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AlternatingRounds.h"
#include "IMCaseFold.h"
#include "IMDataManager.h"
#include "IMSearch.h"
#include "IMSearchRows.h"
#include "IMUtils.h"
#include "imbwriter.h"
#include "indoorparser.h"

using IMData::IMSearch;
using IMData::IMSearchRows;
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

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bench_search: %s\n", what.c_str());
  std::exit(1);
}

// One result row as both sides report it.
struct Row {
  std::string sourceId, name, addr, naviId, brandId, type, category;
  int floor = 0;
  double score = 0, lng = 0, lat = 0;
  bool operator==(const Row& o) const {
    return sourceId == o.sourceId && name == o.name && addr == o.addr && naviId == o.naviId &&
           brandId == o.brandId && type == o.type && category == o.category && floor == o.floor &&
           score == o.score && lng == o.lng && lat == o.lat;
  }
};

std::vector<Row> rowsOf(const IMSearch::ResultList* list) {
  std::vector<Row> out;
  for (unsigned i = 0; i < list->size(); i++) {
    const IMSearch::SearchResultItem& it = (*list)[i];
    out.push_back({it.mSourceId.text(), it.mName.text(), it.mAddr.text(), it.mNaviId.text(),
                   it.mBrandId.text(), it.mType.text(), it.mCategory.text(), it.mFloor, it.mScore,
                   it.mLng, it.mLat});
  }
  return out;
}

std::string describe(const Row& r) {
  char numbers[128];
  std::snprintf(numbers, sizeof numbers, " floor %d score %g at %.9f,%.9f", r.floor, r.score, r.lng,
                r.lat);
  return r.sourceId + " [" + r.name + "] [" + r.addr + "] " + r.naviId + " " + r.brandId + " " +
         r.type + " " + r.category + numbers;
}

void expectSameRows(const std::string& what, const std::vector<Row>& ours,
                    const std::vector<Row>& plain) {
  if (ours.empty() || plain.empty()) {
    fail(what + ": no rows (ours " + std::to_string(ours.size()) + ", plain " +
         std::to_string(plain.size()) + ")");
  }
  if (ours.size() != plain.size()) {
    fail(what + ": ours gave " + std::to_string(ours.size()) + " rows, the plain index " +
         std::to_string(plain.size()));
  }
  for (size_t i = 0; i < ours.size(); i++) {
    if (!(ours[i] == plain[i])) {
      fail(what + ": row " + std::to_string(i) + " differs:\n  ours  " + describe(ours[i]) +
           "\n  plain " + describe(plain[i]));
    }
  }
}

std::string text(sqlite3_stmt* stmt, int column) {
  const unsigned char* t = sqlite3_column_text(stmt, column);
  return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(stmt, column))
           : std::string();
}

// The same rows in a plain FTS3 table cut by the simple tokenizer, filled
// from the same copy of the building's rows as ours, with rank() registered
// the way ours is (its key taken once per statement) so statements read and
// rank alike.
class PlainIndex {
 public:
  explicit PlainIndex(const IMSearchRows& rows) {
    if (sqlite3_open_v2(":memory:", &mDb,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      fail("cannot open the plain index");
    }
    exec("PRAGMA cache_size = 4096");
    exec("PRAGMA journal_mode = OFF");
    sqlite3_create_function(mDb, "rank", 1, SQLITE_UTF8, &mRankKey, IMData::rankfunc, nullptr,
                            nullptr);
    exec(
        "CREATE VIRTUAL TABLE idpoi USING fts3(sourceid,name,floor,addr, "
        "kortype,category,isshop,naviid,brandid,lng,lat,tokenize=simple);");
    fill(rows);
  }
  ~PlainIndex() { sqlite3_close(mDb); }

  // Runs one statement and copies every row, as the engine's queries do.
  std::vector<Row> query(const std::string& sql, bool withLngLat) {
    // The key as the engine's statements take it: case-folded like the names.
    const std::string folded =
        IMData::IMCaseFold::foldText(IMData::gSearchkey.text(), IMData::gSearchkey.length());
    mRankKey = tessaryn_indoor::string(folded.data(), folded.size());
    std::vector<Row> out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(mDb, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      fail("plain index: " + std::string(sqlite3_errmsg(mDb)) + " in " + sql);
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      Row r;
      r.sourceId = text(stmt, 1);
      r.name = text(stmt, 2);
      r.floor = sqlite3_column_int(stmt, 3);
      r.addr = text(stmt, 4);
      r.score = sqlite3_column_double(stmt, 5);
      r.naviId = text(stmt, 6);
      r.brandId = text(stmt, 7);
      r.type = text(stmt, 8);
      r.category = text(stmt, 9);
      if (withLngLat) {
        r.lng = sqlite3_column_double(stmt, 10);
        r.lat = sqlite3_column_double(stmt, 11);
      }
      out.push_back(std::move(r));
    }
    sqlite3_finalize(stmt);
    return out;
  }

 private:
  void exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(mDb, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error ? error : "?";
      sqlite3_free(error);
      fail("plain index: " + message + " in " + sql);
    }
  }

  void fill(const IMSearchRows& rows) {
    exec("BEGIN");
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(mDb,
                           "INSERT INTO idpoi (sourceid,name,floor,addr,kortype,category,isshop,"
                           "naviid,brandid,lng,lat) VALUES(?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &insert, nullptr) != SQLITE_OK) {
      fail("plain index: cannot prepare the insert");
    }
    for (unsigned i = 0; i < rows.size(); i++) {
      const IMSearchRows::Row& r = rows[i];
      sqlite3_bind_text(insert, 1, r.mSourceId.mText, r.mSourceId.mLength, SQLITE_STATIC);
      sqlite3_bind_text(insert, 2, r.mName.mText, r.mName.mLength, SQLITE_STATIC);
      sqlite3_bind_int(insert, 3, r.mFloor);
      sqlite3_bind_text(insert, 4, r.mAddr.mText, r.mAddr.mLength, SQLITE_STATIC);
      sqlite3_bind_text(insert, 5, r.mType.mText, r.mType.mLength, SQLITE_STATIC);
      sqlite3_bind_text(insert, 6, r.mCategory.mText, r.mCategory.mLength, SQLITE_STATIC);
      sqlite3_bind_int(insert, 7, r.mIsShop);
      sqlite3_bind_text(insert, 8, r.mSourceId.mText, r.mSourceId.mLength, SQLITE_STATIC);
      sqlite3_bind_text(insert, 9, r.mBrandId.mText, r.mBrandId.mLength, SQLITE_STATIC);
      sqlite3_bind_double(insert, 10, r.mLng);
      sqlite3_bind_double(insert, 11, r.mLat);
      if (sqlite3_step(insert) != SQLITE_DONE) fail("plain index: insert failed");
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec("COMMIT");
  }

  sqlite3* mDb = nullptr;
  tessaryn_indoor::string mRankKey;
};

struct Fixture {
  std::string name;
  std::vector<uint8_t> response;
  indoor_parser::Building* building = nullptr;
  IMSearchRows rows;
  IMData::IMDataManager* manager = nullptr;
  PlainIndex* plain = nullptr;
  double nearLng = 0, nearLat = 0;  // the distance searches' point: the origin
  int floors[2] = {0, 0};           // the two floors the floor switch goes between
  // What the queries look for: words, a type and two categories (as SQL
  // literals) that the building holds, and the floor of the category and
  // distance searches.
  std::string words, type, category1, category2;
  int floor = 1;
};

const char kSelect10[] =
    "select docid,sourceid,name,floor,addr,rank(name) as score,naviid,brandid,kortype,category "
    "from idpoi ";
const char kSelect12[] =
    "select docid,sourceid,name,floor,addr,rank(name) as score,naviid,brandid,kortype,category,"
    "lng,lat from idpoi ";

// The statements the engine composes for the cases, written out.
std::string nameSql(const Fixture* f) {
  return std::string(kSelect10) + "where name match '*" + f->words + "*'  ORDER BY floor,score";
}
std::string typeSql(const Fixture* f) {
  return "select docid, sourceid,name,floor,addr,rank(name) as score,naviid,brandid,kortype,"
         "category,lng,lat from idpoi where kortype =" +
         f->type + " ORDER BY floor, score";
}
std::string categorySql(const Fixture* f) {
  return std::string(kSelect12) + "where(( category = (" + f->category1 + ")  or category = (" +
         f->category2 + ") ) and floor = " + std::to_string(f->floor) + ") ORDER BY floor,score";
}
std::string allSql() { return std::string(kSelect12) + " ORDER BY floor,score"; }

vector<string> categories(const Fixture* f) {
  vector<string> c;
  c.push_back(f->category1.c_str());
  c.push_back(f->category2.c_str());
  return c;
}

// The floor query on the plain table, the distance of every row's own
// position, and the nearest five of those within range, sorted plainly.
std::vector<Row> nearestPlain(Fixture* f) {
  std::vector<Row> rows = f->plain->query(
      std::string(kSelect12) + "where floor=" + std::to_string(f->floor) + ";", true);
  std::vector<Row> near;
  for (Row& r : rows) {
    r.score = IndoorMap::distanceBetween(f->nearLng, f->nearLat, r.lng, r.lat);
    if (r.score < 200) near.push_back(r);
  }
  size_t keep = std::min<size_t>(near.size(), 5);
  std::stable_sort(near.begin(), near.end(),
                   [](const Row& x, const Row& y) { return x.score < y.score; });
  near.resize(keep);
  return near;
}

std::vector<Row> nearestOurs(Fixture* f) {
  vector<IMData::IMSearchResultItem> out;
  f->manager->searchByDistance(out, f->floor, f->nearLng, f->nearLat, 200, 5);
  return rowsOf(&out);
}

Fixture* makeFixture(const std::string& name, std::vector<uint8_t> response,
                     const std::string& words, const std::string& type,
                     const std::string& category1, const std::string& category2) {
  Fixture* f = new Fixture();
  f->name = name;
  f->words = words;
  f->type = type;
  f->category1 = category1;
  f->category2 = category2;
  f->response = std::move(response);
  f->building = indoor_parser::parse_data(f->response.data() + 1, f->response.size() - 1);
  if (f->building == nullptr) fail(name + " does not decode");
  if (!f->rows.take(f->building)) fail(name + ": no rows");
  f->manager = new IMData::IMDataManager();
  if (f->manager->parseResponseData(f->response.data(), static_cast<int>(f->response.size()),
                                    true) != 0) {
    fail(name + ": the data manager refuses the building");
  }
  f->manager->setupSearch("");
  f->plain = new PlainIndex(f->rows);
  f->nearLng = f->building->info->origin.longitude;
  f->nearLat = f->building->info->origin.latitude;
  f->floors[0] = f->building->floorNumbers[0];
  f->floors[1] = f->building->floorNumbers[f->building->info->floorCount > 1 ? 1 : 0];
  return f;
}

// Holds the data manager's index build after a given number of rows, so a
// floor switch can be timed while the build is under way.
class HeldBuild {
 public:
  HeldBuild(IMData::IMDataManager* manager, unsigned holdAt) : mManager(manager), mHoldAt(holdAt) {}

  void start() {
    mHeld = mReleased = false;
    mManager->mSearch->freeSearch();  // so that the setup builds again
    mManager->mSearch->setBuildObserver(onRow, this);
    mThread = std::thread([this] { mManager->setupSearch(""); });
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return mHeld; });
  }

  void finish() {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mReleased = true;
      mChanged.notify_all();
    }
    mThread.join();
    mManager->mSearch->setBuildObserver(nullptr, nullptr);
  }

 private:
  static void onRow(void* context, unsigned rowsStored) {
    HeldBuild* self = static_cast<HeldBuild*>(context);
    if (rowsStored != self->mHoldAt) return;
    std::unique_lock<std::mutex> lock(self->mMutex);
    self->mHeld = true;
    self->mChanged.notify_all();
    self->mChanged.wait(lock, [self] { return self->mReleased; });
  }

  IMData::IMDataManager* mManager;
  unsigned mHoldAt;
  std::thread mThread;
  std::mutex mMutex;
  std::condition_variable mChanged;
  bool mHeld = false, mReleased = false;
};

// Switches to the other of the fixture's two floors and lets the old tree go
// as a renderer would. Returns the number of features of the new floor.
int switchFloor(Fixture* f, int& next) {
  IMData::IMDataManager* m = f->manager;
  IMData::IMFeature* old = m->mCurrentRenderFeature;
  IMData::IMFeature* root = m->loadFloor(f->floors[next]);
  next = 1 - next;
  if (root == nullptr) fail(f->name + ": floor switch failed");
  if (old != nullptr && old != root) m->releaseFeature(old);
  return root->mFeaturesCount;
}

// A query on the large building takes about 20 ms: rounds of a single call
// spread its ratio over 0.7 to 1.5, so each side gets at least 0.1 s a round.
constexpr double kRoundSeconds = 0.1;

// Times one case now, ours against base (so that what the calls capture is
// still alive); oursBefore and oursAfter run untimed around each batch of
// ours. Sets *errors when the case errored.
void timeCase(imbench::AlternatingRounds& rounds, int* errors, const std::string& name,
              const std::string& baseline, const std::function<void()>& ours,
              const std::function<void()>& base, const std::function<void()>& oursBefore = nullptr,
              const std::function<void()>& oursAfter = nullptr) {
  if (!rounds.wanted(name)) return;
  imbench::Row row;
  row.name = name;
  row.baseline = baseline;
  row.ours = [ours](std::string*) {
    ours();
    return true;
  };
  row.base = [base](std::string*) {
    base();
    return true;
  };
  row.oursBefore = oursBefore;
  row.oursAfter = oursAfter;
  row.minRoundSeconds = kRoundSeconds;
  rounds.add(row);
  if (rounds.run() != 0) *errors = 1;
}

void runCases(imbench::AlternatingRounds& rounds, int* errors, Fixture* f) {
  const std::string at = ":" + f->name;

  // Build: the whole setup from the building (copy, digest, index) against
  // the plain build of the copied rows.
  {
    IMSearch search;
    search.setBuilding(f->building, "");
    PlainIndex plain(f->rows);
    expectSameRows("build" + at, rowsOf(search.searchBySqlLngLat(allSql().c_str())),
                   plain.query(allSql(), true));
  }
  timeCase(
      rounds, errors, "build" + at, "simple",
      [f] {
        IMSearch search;
        if (search.setBuilding(f->building, "") != 0) fail("build failed");
      },
      [f] {
        PlainIndex plain(f->rows);
        benchmark::DoNotOptimize(&plain);
      });

  // What setupSearch does under the building mutex (the copy of the rows)
  // against the whole setup: the ratio is the share of a build during which
  // a floor or building switch on another thread would wait.
  timeCase(
      rounds, errors, "building-lock-share-of-setup" + at, "setup",
      [f] {
        IMSearchRows rows;
        if (!rows.take(f->building)) fail("no rows");
      },
      [f] {
        IMSearch search;
        if (search.setBuilding(f->building, "") != 0) fail("build failed");
      });

  IMData::IMDataManager* m = f->manager;
  // Every other query ranks against the words of the last name search.
  string words = f->words.c_str(), type = f->type.c_str();
  const std::string byName = nameSql(f), byType = typeSql(f), byCategory = categorySql(f);
  std::vector<Row> ours = rowsOf(m->searchByName(words, 0));
  expectSameRows("name" + at, ours, f->plain->query(byName, false));
  timeCase(
      rounds, errors, "name" + at, "simple",
      [m, words] { benchmark::DoNotOptimize(m->searchByName(words, 0)->size()); },
      [f, byName, words] {
        IMData::gSearchkey = words;
        benchmark::DoNotOptimize(f->plain->query(byName, false).size());
      });

  ours = rowsOf(m->searchByType(type, 0));
  expectSameRows("type" + at, ours, f->plain->query(byType, true));
  timeCase(
      rounds, errors, "type" + at, "simple",
      [m, type] { benchmark::DoNotOptimize(m->searchByType(type, 0)->size()); },
      [f, byType] { benchmark::DoNotOptimize(f->plain->query(byType, true).size()); });

  vector<string> c = categories(f);
  int floor = f->floor;
  ours = rowsOf(m->searchByCategories(c, floor));
  expectSameRows("category" + at, ours, f->plain->query(byCategory, true));
  timeCase(
      rounds, errors, "category" + at, "simple",
      [m, c, floor]() mutable {
        benchmark::DoNotOptimize(m->searchByCategories(c, floor)->size());
      },
      [f, byCategory] { benchmark::DoNotOptimize(f->plain->query(byCategory, true).size()); });

  ours = nearestOurs(f);
  expectSameRows("distance" + at, ours, nearestPlain(f));
  timeCase(
      rounds, errors, "distance" + at, "simple",
      [f] { benchmark::DoNotOptimize(nearestOurs(f).size()); },
      [f] { benchmark::DoNotOptimize(nearestPlain(f).size()); });

  // A floor switch while the index is being built (held after a tenth of
  // its rows) against the same switch with no build running.
  if (f->floors[0] != f->floors[1] && f->rows.size() >= 10) {
    HeldBuild* held = new HeldBuild(m, f->rows.size() / 10);
    int next = 0, idle = 0, during = 0;
    held->start();
    during = switchFloor(f, next);
    switchFloor(f, next);
    held->finish();
    idle = switchFloor(f, next);
    switchFloor(f, next);
    if (idle != during) fail("floor switch during a build built another floor");
    timeCase(
        rounds, errors, "floor-switch-during-build" + at, "idle",
        [f, &next] { switchFloor(f, next); }, [f, &next] { switchFloor(f, next); },
        [held] { held->start(); }, [held] { held->finish(); });
    if (m->searchByID("")->size() != f->rows.size()) fail("the held build did not complete");
    delete held;
  }
  IMData::gSearchkey = string();
}

}  // namespace

int main(int argc, char** argv) {
  // The options of every benchmark program of bench/support, among them
  // --benchmark_filter=TEXT to run just the cases whose name holds TEXT (for
  // profiling one case, e.g. under callgrind).
  imbench::AlternatingRounds rounds(argc, argv);
  if (rounds.badOption()) return 2;
  std::vector<Fixture*> fixtures;
  fixtures.push_back(makeFixture("sample", sampleResponse(), "tea", "'DINING'", "'203'", "'401'"));
  fixtures.push_back(makeFixture("20000 shops", responseOf(generateBuilding(10, 2000, 1)), "coffee",
                                 "'T3'", "'101'", "'601'"));

  int errors = 0;
  for (Fixture* f : fixtures) runCases(rounds, &errors, f);
  for (Fixture* f : fixtures) {
    delete f->plain;
    delete f->manager;
    indoor_parser::release_building_data(f->building);
    delete f;
  }
  return errors;
}
