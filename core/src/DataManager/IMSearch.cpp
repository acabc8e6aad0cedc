#include "IMSearch.h"

#include <string.h>

#include "IMAutoLock.h"
#include "IMTokenizer.h"
#include "IMUtils.h"
#include "IndoorLog.h"

using tessaryn_indoor::string;
using tessaryn_indoor::vector;

namespace IMData {

string gSearchkey;
IMLock gSearchkeyLock;

namespace {

const char kSelect10[] =
    "select docid,sourceid,name,floor,addr,rank(name) as score,naviid,brandid,kortype,category "
    "from idpoi ";
const char kSelect10Match[] =
    "select docid,sourceid,name,floor,addr,rank(name) as score,naviid,brandid,kortype,category "
    "from idpoi where name match '*";
const char kSelect12[] =
    "select docid,sourceid,name,floor,addr,rank(name) as score,naviid,brandid,kortype,category,"
    "lng,lat from idpoi ";
const char kSelect12Where[] =
    "select docid, sourceid,name,floor,addr,rank(name) as score,naviid,brandid,kortype,category,"
    "lng,lat from idpoi where";
const char kSelect12Floor[] =
    "select docid,sourceid,name,floor,addr,rank(name) as score,naviid,brandid,kortype,category,"
    "lng,lat from idpoi where floor=";
const char kCreateTable[] =
    "CREATE VIRTUAL TABLE idpoi USING fts3(sourceid,name,floor,addr, "
    "kortype,category,isshop,naviid,brandid,lng,lat,tokenize=tessaryn_ZH);";
const char kInsert[] =
    "INSERT INTO idpoi (sourceid,name,floor,addr,kortype,category,isshop,naviid,brandid,lng,lat) "
    "VALUES(?,?,?,?,?,?,?,?,?,?,?)";
// "层" (floor) ends every address.
const char kFloorSuffix[] = "\xE5\xB1\x82";
const double kNoCentre = 8.98845e307;

string columnText(sqlite3_stmt* stmt, int column) {
  const unsigned char* text = sqlite3_column_text(stmt, column);
  int bytes = sqlite3_column_bytes(stmt, column);
  if (text == nullptr || bytes <= 0) return string();
  return string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
}

// Fixed-width record text as a string (up to the first NUL or the width).
string fieldString(const char* field, size_t width) {
  size_t n = indoor_parser::fieldLength(field, width);
  return n == 0 ? string() : string(field, n);
}

// The search words as the body of a single-quoted SQL literal that FTS3
// reads as a match expression. Quotes are doubled so the words cannot end the
// literal. A ':' would turn a word into a filter on another column of the
// index; the tokenizer treats it as a separator anyway, so it becomes a blank.
// Words end at a NUL byte, as every text from the host does.
string matchLiteralBody(const string& words) {
  string body;
  const char* text = words.text();
  size_t length = strnlen(text, words.length());
  for (size_t i = 0; i < length; i++) {
    char c = text[i];
    if (c == '\'') {
      body += "''";
    } else if (c == ':') {
      body += ' ';
    } else {
      body += c;
    }
  }
  return body;
}

string floorCondition(int floor) {
  if (floor == 0) return string();
  return string(" and floor = ") + IndoorMap::IMToString(floor);
}

bool isNumberLiteral(const char* s, size_t n) {
  size_t i = 0;
  if (i < n && (s[i] == '-' || s[i] == '+')) i++;
  size_t digits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') i++, digits++;
  if (i < n && s[i] == '.') {
    i++;
    while (i < n && s[i] >= '0' && s[i] <= '9') i++, digits++;
  }
  return digits > 0 && i == n;
}

bool isQuotedLiteral(const char* s, size_t n) {
  if (n < 2 || s[0] != '\'' || s[n - 1] != '\'') return false;
  for (size_t i = 1; i + 1 < n; i++) {
    if (s[i] == '\0') return false;
    if (s[i] == '\'') {
      // Inside the literal a quote only stands doubled.
      if (i + 2 >= n || s[i + 1] != '\'') return false;
      i++;
    }
  }
  return true;
}

}  // namespace

bool isSingleSqlLiteral(const string& literal) {
  const char* s = literal.text();
  size_t n = literal.length();
  if (n == 0) return false;
  return isQuotedLiteral(s, n) || isNumberLiteral(s, n);
}

void rankfunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  double rank = -1;
  const unsigned char* text = argc >= 1 ? sqlite3_value_text(argv[0]) : nullptr;
  int bytes = text ? sqlite3_value_bytes(argv[0]) : 0;
  string name = bytes > 0 ? string(reinterpret_cast<const char*>(text), bytes) : string();
  string key;
  {
    IMAutoLock guard(&gSearchkeyLock);
    key = gSearchkey;
  }
  IndoorMap::IMToUpper(name);
  IndoorMap::IMToUpper(key);
  size_t n = name.length();
  size_t k = key.length();
  if (n > 0 && k > 0 && k <= n) {
    const char* haystack = name.text();
    const char* needle = key.text();
    for (size_t i = 0; i + k <= n; i++) {
      if (memcmp(haystack + i, needle, k) == 0) {
        rank = static_cast<double>(i);
        break;
      }
    }
  }
  sqlite3_result_double(context, rank);
}

IndoorMap::IMVector2X<double> getShopCenterCoord(const indoor_parser::Offset_Point* points,
                                                 int count,
                                                 const indoor_parser::Geo_Point& origin) {
  if (points == nullptr || count < 1) return IndoorMap::IMVector2X<double>(kNoCentre, kNoCentre);
  double minLng = 0, maxLng = 0, minLat = 0, maxLat = 0;
  for (int i = 0; i < count; i++) {
    double lng = origin.longitude + points[i].dx * 1e-6;
    double lat = origin.latitude + points[i].dy * 1e-6;
    if (i == 0 || lng < minLng) minLng = lng;
    if (i == 0 || lng > maxLng) maxLng = lng;
    if (i == 0 || lat < minLat) minLat = lat;
    if (i == 0 || lat > maxLat) maxLat = lat;
  }
  return IndoorMap::IMVector2X<double>((minLng + maxLng) / 2, (minLat + maxLat) / 2);
}

IMSearch::IMSearch()
    : mDatabase(nullptr),
      mTokenizer(new IMTokenizer()),
      mSetupSearchStop(false),
      mIncomplete(false) {}

IMSearch::~IMSearch() {
  freeSearch();
  delete mTokenizer;
}

int IMSearch::freeSearch() {
  IMAutoLock guard(&mLock);
  if (mDatabase != nullptr) {
    sqlite3_close(mDatabase);
    mDatabase = nullptr;
  }
  mBuildingId = string();
  return 0;
}

bool IMSearch::hasDatabase() const {
  IMAutoLock guard(&mLock);
  return mDatabase != nullptr;
}

int IMSearch::executeSql(const char* sql) {
  IMAutoLock guard(&mLock);
  return executeSqlOn(mDatabase, sql);
}

int IMSearch::executeSqlOn(sqlite3* db, const char* sql) {
  if (sql == nullptr || db == nullptr) return 0;
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  IMLOGD("sqlite3_exec(%s)=%d", sql, rc);
  if (error != nullptr) {
    IMLOGD("sqlite3_exec(%s)=%d, %s", sql, rc, error);
    sqlite3_free(error);
  }
  return rc;
}

int IMSearch::setBuilding(indoor_parser::Building* building, const char* typeList) {
  static IndoorLogStat stat = {};
  IndoorLog trace(IndoorLog::filename(__FILE__), __LINE__, "setBuilding", "SQLITE", &stat);
  (void)typeList;  // the data manager passes no extra types; nothing to add for them
  if (building == nullptr || building->info == nullptr) return 60;

  string id = fieldString(building->info->sourceId, sizeof building->info->sourceId);
  {
    IMAutoLock guard(&mLock);
    if (id == mBuildingId && !mIncomplete) return 0;
    freeSearch();
    mBuildingId = id;
    mIncomplete = false;
    mSetupSearchStop = false;
  }
  sqlite3* db = buildIndex(building);
  // A build that was stopped or could not open its database leaves the
  // building marked incomplete, so that the host's next setup for the same
  // building builds the whole index instead of keeping the partial one.
  bool stopped = mSetupSearchStop;
  IMAutoLock guard(&mLock);
  if (id == mBuildingId && (db == nullptr || stopped)) mIncomplete = true;
  if (db == nullptr) return 20;
  // Only the build of the building asked for last is kept; the index goes
  // in place whole (or as far as a stop let it come), so no query ever reads
  // one that is still being filled.
  if (mDatabase == nullptr && id == mBuildingId) {
    mDatabase = db;
  } else {
    sqlite3_close(db);
  }
  return 0;
}

sqlite3* IMSearch::buildIndex(indoor_parser::Building* building) {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
    IMLOG_MSG("open sqlite error!");
    sqlite3_close(db);
    return nullptr;
  }
  executeSqlOn(db, "PRAGMA cache_size = 4096");
  executeSqlOn(db, "PRAGMA journal_mode = OFF");
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 1, nullptr);
  mTokenizer->registerTokenizer(db, "tessaryn_ZH");
  sqlite3_create_function(db, "rank", 1, SQLITE_UTF8, nullptr, rankfunc, nullptr, nullptr);

  char* error = nullptr;
  if (sqlite3_exec(db, kCreateTable, nullptr, nullptr, &error) != SQLITE_OK) {
    IMLOGD("create table err:%s", error ? error : "");
  }
  sqlite3_free(error);
  error = nullptr;
  if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, &error) != SQLITE_OK) {
    IMLOGE("SQL error: %s %s", error ? error : "", IndoorLog::compileTime());
  }
  sqlite3_free(error);
  error = nullptr;

  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr) != SQLITE_OK) {
    IMLOGD("sqlite3_prepare_v2 err:%s", kInsert);
  }
  int floorCount = building->info->floorCount;
  if (building->header == nullptr || building->header->floorCount < floorCount) {
    // Floor blocks and floor names go together; never index past either list.
    floorCount = building->header ? building->header->floorCount : 0;
  }
  for (int i = 0; i < floorCount && !mSetupSearchStop; i++) {
    if (insert != nullptr) insertFloorRows(insert, building, i);
  }
  if (insert != nullptr && sqlite3_finalize(insert) != SQLITE_OK) {
    IMLOG_MSG("sqlite3_finalize err");
  }
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, &error) != SQLITE_OK) {
    IMLOGE("SQL error: %s %s", error ? error : "", IndoorLog::compileTime());
  }
  sqlite3_free(error);
  return db;
}

void IMSearch::insertFloorRows(sqlite3_stmt* insert, const indoor_parser::Building* building,
                               int index) {
  const indoor_parser::Building_Info* info = building->info;
  const indoor_parser::Floor* floor = building->floors ? building->floors[index] : nullptr;
  if (floor == nullptr || floor->header == nullptr) return;
  const indoor_parser::Floor_Header* header = floor->header;

  string addr = fieldString(info->name, sizeof info->name);
  if (building->floorNames && building->floorNames[index]) {
    addr += fieldString(building->floorNames[index], indoor_parser::kFloorNameSize);
  }
  addr += kFloorSuffix;
  const indoor_parser::Geo_Point& origin = info->origin;
  int number = header->floorNumber;

  for (int s = 0; s < header->shopCount && !mSetupSearchStop; s++) {
    const indoor_parser::Shop_Item* item = floor->shops ? floor->shops[s] : nullptr;
    if (item == nullptr || item->shop == nullptr) continue;
    const indoor_parser::Shop* shop = item->shop;
    if (indoor_parser::fieldLength(shop->name, sizeof shop->name) == 0) continue;
    insertRow(insert, shop->sourceId, sizeof shop->sourceId, shop->name, sizeof shop->name, number,
              addr, shop->typeCode, shop->category, 1, shop->brandId, sizeof shop->brandId,
              getShopCenterCoord(item->points, shop->pointCount, origin));
  }
  const indoor_parser::Pub_Con* lists[2] = {floor->pubs, floor->cons};
  int counts[2] = {header->pubCount, header->conCount};
  for (int l = 0; l < 2; l++) {
    for (int p = 0; p < counts[l] && lists[l] != nullptr && !mSetupSearchStop; p++) {
      const indoor_parser::Pub_Con& pc = lists[l][p];
      insertRow(insert, pc.sourceId, sizeof pc.sourceId, pc.name, sizeof pc.name, number, addr,
                pc.typeCode, pc.category, 0, "", 0, getShopCenterCoord(&pc.location, 1, origin));
    }
  }
}

void IMSearch::insertRow(sqlite3_stmt* insert, const char* sourceId, size_t sourceIdWidth,
                         const char* name, size_t nameWidth, int floorNumber, const string& addr,
                         const char* typeCode, const char* category, int isShop,
                         const char* brandId, size_t brandIdWidth,
                         IndoorMap::IMVector2X<double> centre) {
  int idLength = static_cast<int>(indoor_parser::fieldLength(sourceId, sourceIdWidth));
  sqlite3_bind_text(insert, 1, sourceId, idLength, SQLITE_TRANSIENT);
  sqlite3_bind_text(insert, 2, name, static_cast<int>(indoor_parser::fieldLength(name, nameWidth)),
                    SQLITE_TRANSIENT);
  sqlite3_bind_int(insert, 3, floorNumber);
  sqlite3_bind_text(insert, 4, addr.text(), static_cast<int>(addr.length()), SQLITE_TRANSIENT);
  sqlite3_bind_text(insert, 5, typeCode, static_cast<int>(indoor_parser::fieldLength(typeCode, 8)),
                    SQLITE_TRANSIENT);
  sqlite3_bind_text(insert, 6, category, static_cast<int>(indoor_parser::fieldLength(category, 8)),
                    SQLITE_TRANSIENT);
  sqlite3_bind_int(insert, 7, isShop);
  sqlite3_bind_text(insert, 8, sourceId, idLength, SQLITE_TRANSIENT);
  sqlite3_bind_text(insert, 9, brandId,
                    static_cast<int>(indoor_parser::fieldLength(brandId, brandIdWidth)),
                    SQLITE_TRANSIENT);
  sqlite3_bind_double(insert, 10, centre.x);
  sqlite3_bind_double(insert, 11, centre.y);
  int rc = sqlite3_step(insert);
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) IMLOG_MSG("sqlite3_step err");
  sqlite3_reset(insert);
}

const IMSearch::ResultList* IMSearch::runStatement(const string& sql, bool withLngLat) {
  IMAutoLock guard(&mLock);
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = SQLITE_ERROR;
  if (mDatabase != nullptr) {
    rc = sqlite3_prepare_v2(mDatabase, sql.text(), static_cast<int>(sql.length()), &stmt, &tail);
  }
  mLastResults.clear();
  if (rc != SQLITE_OK || stmt == nullptr) {
    sqlite3_finalize(stmt);
    return &mLastResults;
  }
  // Exactly one statement runs: anything but blanks after it means the text
  // was not the statement this code composed.
  const char* end = sql.text() + sql.length();
  while (tail != nullptr && tail < end && (*tail == ' ' || *tail == '\n' || *tail == '\t')) tail++;
  if (tail != nullptr && tail < end && *tail != '\0') {
    sqlite3_finalize(stmt);
    return &mLastResults;
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    // Filled in place: copying a finished item would copy its seven texts.
    mLastResults.push_back(SearchResultItem());
    SearchResultItem& item = mLastResults.back();
    item.mSourceId = columnText(stmt, 1);
    item.mName = columnText(stmt, 2);
    item.mFloor = sqlite3_column_int(stmt, 3);
    item.mAddr = columnText(stmt, 4);
    item.mScore = sqlite3_column_double(stmt, 5);
    item.mNaviId = columnText(stmt, 6);
    item.mBrandId = columnText(stmt, 7);
    item.mType = columnText(stmt, 8);
    item.mCategory = columnText(stmt, 9);
    if (withLngLat) {
      item.mLng = sqlite3_column_double(stmt, 10);
      item.mLat = sqlite3_column_double(stmt, 11);
    }
  }
  sqlite3_finalize(stmt);
  return &mLastResults;
}

const IMSearch::ResultList* IMSearch::searchBySql(string sql) { return runStatement(sql, false); }

const IMSearch::ResultList* IMSearch::searchBySqlLngLat(string sql) {
  return runStatement(sql, true);
}

const IMSearch::ResultList* IMSearch::searchByName(string words, int floor) {
  // The words and the query that ranks by them go together.
  IMAutoLock guard(&mLock);
  {
    IMAutoLock keyGuard(&gSearchkeyLock);
    gSearchkey = words;
  }
  string sql;
  if (words.empty()) {
    sql = kSelect10;
    if (floor != 0) sql += string("where floor = ") + IndoorMap::IMToString(floor);
  } else {
    sql = string(kSelect10Match) + matchLiteralBody(words) + "*' " + floorCondition(floor);
  }
  sql += " ORDER BY floor,score";
  return searchBySql(sql);
}

const IMSearch::ResultList* IMSearch::searchByType(string type, int floor) {
  IMAutoLock guard(&mLock);
  if (!isSingleSqlLiteral(type)) {
    mLastResults.clear();
    return &mLastResults;
  }
  string sql = string(kSelect12Where) + " kortype =" + type + floorCondition(floor) +
               " ORDER BY floor, score";
  const ResultList* results = searchBySqlLngLat(sql);
  string line = string("sadcsdcdc") + sql;
  IMLOGD("(\"sadcsdcdc\"+searchSQL).c_str()=%s", line.text());
  return results;
}

const IMSearch::ResultList* IMSearch::searchByFloorNo(int floor) {
  string sql = string(kSelect12Floor) + IndoorMap::IMToString(floor) + ";";
  string line = sql + "asdsff3";
  IMLOGD("(searchSQL+\"asdsff3\").c_str()=%s", line.text());
  return searchBySqlLngLat(sql);
}

const IMSearch::ResultList* IMSearch::searchByID(string id) {
  IMAutoLock guard(&mLock);
  string sql = kSelect12;
  if (!id.empty()) {
    if (!isSingleSqlLiteral(id)) {
      mLastResults.clear();
      return &mLastResults;
    }
    sql += string(" where sourceid = (") + id + ")";
  }
  sql += " ORDER BY floor,score";
  return searchBySqlLngLat(sql);
}

const IMSearch::ResultList* IMSearch::searchByCategories(vector<string>& categories, int floor) {
  IMAutoLock guard(&mLock);
  bool valid = categories.size() > 0;
  for (unsigned i = 0; i < categories.size() && valid; i++) {
    valid = isSingleSqlLiteral(categories[i]);
  }
  if (!valid) {
    mLastResults.clear();
    return &mLastResults;
  }
  string sql = string(kSelect12) + "where((";
  for (unsigned i = 0; i < categories.size(); i++) {
    if (i > 0) sql += " or";
    sql += string(" category = (") + categories[i] + ") ";
  }
  sql += string(")") + floorCondition(floor) + ")" + " ORDER BY floor,score";
  return searchBySqlLngLat(sql);
}

vector<string> IMSearch::getAllSearchTypes() {
  IMAutoLock guard(&mLock);
  vector<string> types;
  if (mDatabase == nullptr) return types;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(mDatabase, "select kortype from idpoi group by kortype", -1, &stmt,
                         nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return types;
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    string type = columnText(stmt, 0);
    if (!type.empty()) types.push_back(type);
  }
  sqlite3_finalize(stmt);
  return types;
}

string IMSearch::getLastSearchWords() const {
  IMAutoLock guard(&gSearchkeyLock);
  return gSearchkey;
}

}  // namespace IMData
