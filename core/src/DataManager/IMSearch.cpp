#include "IMSearch.h"

#include <string.h>

#include <algorithm>
#include <string>

#include "IMAutoLock.h"
#include "IMCaseFold.h"
#include "IMSearchRows.h"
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
const double kNoCentre = 8.98845e307;

string columnText(sqlite3_stmt* stmt, int column) {
  const unsigned char* text = sqlite3_column_text(stmt, column);
  int bytes = sqlite3_column_bytes(stmt, column);
  if (text == nullptr || bytes <= 0) return string();
  return string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
}

// The folded key found in the name, each character of the name compared
// after case folding (the key is folded already): the byte offset of the
// first occurrence in the name, or -1. A key that ends inside a folded
// character matches that character's first bytes, as raw bytes would.
double findFolded(const unsigned char* name, size_t n, const char* key, size_t k) {
  if (n == 0 || k == 0) return -1;
  const unsigned char* folded = reinterpret_cast<const unsigned char*>(key);
  for (size_t i = 0; i < n; i++) {
    size_t j = 0, p = i;
    while (j < k && p < n) {
      unsigned char c[4];
      int consumed = 1, length = 1;
      if (name[p] < 0x80) {
        c[0] =
            name[p] >= 'A' && name[p] <= 'Z' ? static_cast<unsigned char>(name[p] + 32) : name[p];
      } else {
        length = IMCaseFold::foldCharacter(name + p, static_cast<int>(std::min<size_t>(n - p, 4)),
                                           c, &consumed);
      }
      const size_t compared = std::min<size_t>(static_cast<size_t>(length), k - j);
      if (memcmp(c, folded + j, compared) != 0) break;
      j += compared;
      p += static_cast<size_t>(consumed);
    }
    if (j == k) return static_cast<double>(i);
  }
  return -1;
}

string foldedSearchKey() {
  string key;
  {
    IMAutoLock guard(&gSearchkeyLock);
    key = gSearchkey;
  }
  const std::string folded = IMCaseFold::foldText(key.text(), key.length());
  return string(folded.data(), folded.size());
}

// Result texts of one statement, gathered row by row into one growing area
// and turned into items once the row count is known: every item string is
// then allocated exactly once, and no item is ever copied.
struct RawRow {
  enum { kTexts = 7 };
  size_t mOffset[kTexts];
  size_t mLength[kTexts];
  int mFloor;
  double mScore;
  double mLng;
  double mLat;
};

// Columns read as texts, in the order of RawRow's texts: sourceid, name,
// addr, naviid, brandid, kortype, category.
const int kTextColumns[RawRow::kTexts] = {1, 2, 4, 6, 7, 8, 9};

}  // namespace

string capSearchWords(const string& words) {
  size_t n = words.length();
  if (n <= kMaxSearchWordsBytes) return words;
  const unsigned char* text = reinterpret_cast<const unsigned char*>(words.text());
  n = kMaxSearchWordsBytes;
  // Never end inside a character: back up over continuation bytes to the
  // lead byte, which is cut off with them.
  while (n > 0 && (text[n] & 0xC0) == 0x80) n--;
  return string(words.text(), n);
}

string matchLiteralBody(const string& words) {
  const char* text = words.text();
  int length = static_cast<int>(strnlen(text, words.length()));
  string body;
  int position = 0, start = 0, tokenLength = 0, kind = 0;
  while (readNextToken(text, length, &position, &start, &tokenLength, &kind)) {
    if (!body.empty()) body += ' ';
    // Folded as the tokenizer folds the indexed names.
    const std::string token = IMCaseFold::foldText(text + start, static_cast<size_t>(tokenLength));
    for (char c : token) {
      body += c;
      // A lead byte takes the bytes after it whatever they are, so a token
      // may hold a quote: doubled, it cannot end the literal.
      if (c == '\'') body += c;
    }
  }
  return body;
}

namespace {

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

// With user data (the search object's folded key, taken when its
// statement started) the key is not copied per row; without (a database of
// someone else's) the key is read from gSearchkey at each call.
void rankfunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  const unsigned char* text = argc >= 1 ? sqlite3_value_text(argv[0]) : nullptr;
  int bytes = text ? sqlite3_value_bytes(argv[0]) : 0;
  double rank = -1;
  if (bytes > 0) {
    const string* shared = static_cast<const string*>(sqlite3_user_data(context));
    if (shared != nullptr) {
      rank = findFolded(text, static_cast<size_t>(bytes), shared->text(), shared->length());
    } else {
      string key = foldedSearchKey();
      rank = findFolded(text, static_cast<size_t>(bytes), key.text(), key.length());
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
      mIncomplete(false),
      mBuildObserver(nullptr),
      mBuildObserverContext(nullptr) {}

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
  (void)typeList;  // the data manager passes no extra types; nothing to add for them
  if (building == nullptr || building->info == nullptr) return 60;
  IMSearchRows rows;
  if (!rows.take(building)) return 20;
  return setRows(rows);
}

int IMSearch::setRows(const IMSearchRows& rows) {
  static IndoorLogStat stat = {};
  IndoorLog trace(IndoorLog::filename(__FILE__), __LINE__, "setBuilding", "SQLITE", &stat);
  string key = rows.key();
  {
    IMAutoLock guard(&mLock);
    if (key == mBuildingId && !mIncomplete) return 0;
    freeSearch();
    mBuildingId = key;
    mIncomplete = false;
    mSetupSearchStop = false;
  }
  sqlite3* db = buildIndex(rows);
  // A build that was stopped or could not open its database leaves the
  // building marked incomplete, so that the host's next setup for the same
  // building builds the whole index instead of keeping the partial one.
  bool stopped = mSetupSearchStop;
  IMAutoLock guard(&mLock);
  if (key == mBuildingId && (db == nullptr || stopped)) mIncomplete = true;
  if (db == nullptr) return 20;
  // Only the build of the building asked for last is kept; the index goes
  // in place whole (or as far as a stop let it come), so no query ever reads
  // one that is still being filled.
  if (mDatabase == nullptr && key == mBuildingId) {
    mDatabase = db;
  } else {
    sqlite3_close(db);
  }
  return 0;
}

sqlite3* IMSearch::openIndexDatabase() {
  sqlite3* db = nullptr;
  // No mutexes inside SQLite: the build owns its database alone, and once
  // the database is in place every use of it holds mLock.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(":memory:", &db, flags, nullptr) != SQLITE_OK) {
    IMLOG_MSG("open sqlite error!");
    sqlite3_close(db);
    return nullptr;
  }
  executeSqlOn(db, "PRAGMA cache_size = 4096");
  executeSqlOn(db, "PRAGMA journal_mode = OFF");
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 1, nullptr);
  mTokenizer->registerTokenizer(db, "tessaryn_ZH");
  sqlite3_create_function(db, "rank", 1, SQLITE_UTF8, &mRankKey, rankfunc, nullptr, nullptr);

  char* error = nullptr;
  if (sqlite3_exec(db, kCreateTable, nullptr, nullptr, &error) != SQLITE_OK) {
    IMLOGD("create table err:%s", error ? error : "");
  }
  sqlite3_free(error);
  return db;
}

namespace {

// Binds one row; the texts stay in the rows' copy until the step is done.
void bindRow(sqlite3_stmt* insert, const IMSearchRows::Row& r) {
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
}

}  // namespace

sqlite3* IMSearch::buildIndex(const IMSearchRows& rows) {
  sqlite3* db = openIndexDatabase();
  if (db == nullptr) return nullptr;
  char* error = nullptr;
  if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, &error) != SQLITE_OK) {
    IMLOGE("SQL error: %s %s", error ? error : "", IndoorLog::compileTime());
  }
  sqlite3_free(error);
  error = nullptr;

  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr) != SQLITE_OK) {
    IMLOGD("sqlite3_prepare_v2 err:%s", kInsert);
  }
  for (unsigned i = 0; i < rows.size() && insert != nullptr && !mSetupSearchStop; i++) {
    bindRow(insert, rows[i]);
    int rc = sqlite3_step(insert);
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) IMLOG_MSG("sqlite3_step err");
    sqlite3_reset(insert);
    if (mBuildObserver != nullptr) mBuildObserver(mBuildObserverContext, i + 1);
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
  mRankKey = foldedSearchKey();
  readResults(stmt, withLngLat);
  sqlite3_finalize(stmt);
  return &mLastResults;
}

void IMSearch::readResults(sqlite3_stmt* stmt, bool withLngLat) {
  vector<RawRow> rows;
  string area;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    RawRow raw;
    for (int t = 0; t < RawRow::kTexts; t++) {
      const unsigned char* text = sqlite3_column_text(stmt, kTextColumns[t]);
      int bytes = sqlite3_column_bytes(stmt, kTextColumns[t]);
      raw.mOffset[t] = area.length();
      raw.mLength[t] = text != nullptr && bytes > 0 ? static_cast<size_t>(bytes) : 0;
      if (raw.mLength[t] > 0) area.append(reinterpret_cast<const char*>(text), raw.mLength[t]);
    }
    raw.mFloor = sqlite3_column_int(stmt, 3);
    raw.mScore = sqlite3_column_double(stmt, 5);
    raw.mLng = withLngLat ? sqlite3_column_double(stmt, 10) : 0;
    raw.mLat = withLngLat ? sqlite3_column_double(stmt, 11) : 0;
    rows.push_back(raw);
  }
  mLastResults.set_capacity(rows.size());
  mLastResults.resize(rows.size());
  const char* base = area.text();
  for (unsigned i = 0; i < rows.size(); i++) {
    const RawRow& raw = rows[i];
    SearchResultItem& item = mLastResults[i];
    string* texts[RawRow::kTexts] = {&item.mSourceId, &item.mName, &item.mAddr,    &item.mNaviId,
                                     &item.mBrandId,  &item.mType, &item.mCategory};
    for (int t = 0; t < RawRow::kTexts; t++) {
      if (raw.mLength[t] > 0) texts[t]->assign(base + raw.mOffset[t], raw.mLength[t]);
    }
    item.mFloor = raw.mFloor;
    item.mScore = raw.mScore;
    item.mLng = raw.mLng;
    item.mLat = raw.mLat;
  }
}

const IMSearch::ResultList* IMSearch::searchBySql(string sql) { return runStatement(sql, false); }

const IMSearch::ResultList* IMSearch::searchBySqlLngLat(string sql) {
  return runStatement(sql, true);
}

const IMSearch::ResultList* IMSearch::searchByName(string words, int floor) {
  // The words and the query that ranks by them go together.
  IMAutoLock guard(&mLock);
  // Words past the limit are cut off, for the match and the rank alike.
  words = capSearchWords(words);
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
