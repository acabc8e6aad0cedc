// Full-text search over the shops and facilities of one building. The index
// lives in a private in-memory SQLite database (FTS3 table `idpoi`, cut by
// the tessaryn_ZH tokenizer) and is rebuilt whenever another building is set.
// Queries leave their hits in one result list that the next query replaces.
//
// Threads: every operation takes the object's lock, so queries and index
// builds from several threads never run on the database at the same time.
// An index is built on a database of its own and put in place only when it
// is complete, so a query during a build finds no index (empty results), never
// a half-built one. Queries return the address of the shared result list:
// a caller on another thread than the one that will query next holds lock()
// while it reads the list. setSetupSearchStop needs no lock.
//
// The build reads only an IMSearchRows copy of the building, so a caller that
// guards the building with a lock of its own holds that lock just while the
// copy is taken (setRows), not while the index is built.
#pragma once

#include <sqlite3.h>

#include <atomic>

#include "IMArray.h"
#include "IMLock.h"
#include "IMString.h"
#include "IMVectorX.h"
#include "indoorparser.h"

namespace IMData {

class IMTokenizer;
class IMSearchRows;

// Longest search words a name search uses, in bytes: longer words are cut at
// the last whole UTF-8 character within the limit. A name holds at most 64
// bytes, so no name can need more; the cut keeps a query's cost bounded
// whatever the host passes.
enum { kMaxSearchWordsBytes = 256 };

// Words of the last name search; the rank() SQL function scores names
// against them. Process-wide, guarded by gSearchkeyLock (name searches write
// it while rank() may read it on another thread's query).
extern tessaryn_indoor::string gSearchkey;
extern IMLock gSearchkeyLock;

// SQL function rank(name): byte offset of the last search words inside the
// name (ASCII case ignored), or -1 when they do not occur or either is empty.
void rankfunc(sqlite3_context* context, int argc, sqlite3_value** argv);

// Centre (longitude x, latitude y) of the bounding box of the points, in
// degrees; 8.98845e307 for both when there are no points.
IndoorMap::IMVector2X<double> getShopCenterCoord(const indoor_parser::Offset_Point* points,
                                                 int count, const indoor_parser::Geo_Point& origin);

// True when `literal` is exactly one SQL literal: a single-quoted text (quotes
// inside doubled, no NUL byte) or a decimal number with optional sign and
// fraction. Host values placed into statements must pass this test.
bool isSingleSqlLiteral(const tessaryn_indoor::string& literal);

// The words a name search uses: at most kMaxSearchWordsBytes of them.
tessaryn_indoor::string capSearchWords(const tessaryn_indoor::string& words);

// The body of the match literal for the words: their tokens as the index cuts
// them, lower-cased and separated by one blank, up to the first NUL byte. No
// match syntax survives: quotes, '*', '-', ':', parentheses and every other
// separator are gone, and OR, AND, NOT and NEAR, being lower-cased, are plain
// words. So a user's words always mean "names holding all these words". A
// quote can only remain inside a broken multi-byte character (the tokenizer
// takes the bytes a lead byte announces as they are); it is doubled.
tessaryn_indoor::string matchLiteralBody(const tessaryn_indoor::string& words);

class IMSearch {
 public:
  // One hit, copied out of a result row.
  class SearchResultItem {
   public:
    SearchResultItem() : mFloor(0), mScore(0), mLng(0), mLat(0) {}

    tessaryn_indoor::string mSourceId;
    tessaryn_indoor::string mName;
    tessaryn_indoor::string mAddr;
    tessaryn_indoor::string mNaviId;
    tessaryn_indoor::string mBrandId;
    int mFloor;
    double mScore;  // rank of the name; the distance searches put metres here
    tessaryn_indoor::string mType;
    tessaryn_indoor::string mCategory;
    double mLng;  // filled by twelve-column statements only
    double mLat;
  };

  typedef tessaryn_indoor::vector<SearchResultItem> ResultList;

  IMSearch();
  virtual ~IMSearch();

  // Closes the database and forgets which building it indexed. Returns 0.
  int freeSearch();
  // Runs a statement without results on the open database; 0 without one.
  int executeSql(const char* sql);
  // Builds the index of `building` unless it already holds it. Returns 0 on
  // success (or when already built), 60 for a null building, 20 when the
  // database cannot be opened. Reads the building throughout the build.
  int setBuilding(indoor_parser::Building* building, const char* typeList);
  // The same from a copy of the building's rows, which must stay unchanged
  // during the call; the building itself is not needed. The index is keyed
  // on rows.key(): set up again for the same key, it is kept as it is.
  int setRows(const IMSearchRows& rows);
  // Called by the build after each stored row with the count so far, on the
  // building's thread and without the search lock (so it may wait: a caller
  // can pause a build or show its progress). Set it while no build runs.
  typedef void (*BuildObserver)(void* context, unsigned rowsStored);
  void setBuildObserver(BuildObserver observer, void* context) {
    mBuildObserver = observer;
    mBuildObserverContext = context;
  }
  // Ends a running build at its next row; callable from another thread.
  void setSetupSearchStop(bool stop) { mSetupSearchStop = stop; }

  const ResultList* searchBySql(tessaryn_indoor::string sql);
  const ResultList* searchBySqlLngLat(tessaryn_indoor::string sql);
  const ResultList* searchByName(tessaryn_indoor::string words, int floor);
  const ResultList* searchByType(tessaryn_indoor::string type, int floor);
  const ResultList* searchByID(tessaryn_indoor::string id);
  const ResultList* searchByFloorNo(int floor);
  const ResultList* searchByCategories(tessaryn_indoor::vector<tessaryn_indoor::string>& categories,
                                       int floor);
  tessaryn_indoor::vector<tessaryn_indoor::string> getAllSearchTypes();

  const ResultList* getLastResults() const { return &mLastResults; }
  tessaryn_indoor::string getLastSearchWords() const;
  // Key of the building whose index the database holds (IMSearchRows::key).
  const tessaryn_indoor::string& getBuildingId() const { return mBuildingId; }
  bool hasDatabase() const;
  // Held by every operation; recursive, so a caller may hold it across a
  // query and the reading of its results.
  IMLock* lock() const { return &mLock; }

 private:
  // Runs a statement without results on db; 0 without a statement or db.
  static int executeSqlOn(sqlite3* db, const char* sql);
  // Opens and fills a new database with the index of the rows; null when
  // the database cannot be opened.
  sqlite3* buildIndex(const IMSearchRows& rows);
  // A new database with the table, the tokenizer and rank(); null when it
  // cannot be opened.
  sqlite3* openIndexDatabase();
  const ResultList* runStatement(const tessaryn_indoor::string& sql, bool withLngLat);
  void readResults(sqlite3_stmt* stmt, bool withLngLat);

  // Key of the building the database indexes.
  tessaryn_indoor::string mBuildingId;
  sqlite3* mDatabase;
  IMTokenizer* mTokenizer;
  ResultList mLastResults;
  std::atomic<bool> mSetupSearchStop;  // written by another thread during a build
  mutable IMLock mLock;                // guards mBuildingId, mDatabase and mLastResults
  // The last build for mBuildingId was stopped or failed: its index is
  // partial or missing, and the next setup for that building builds again.
  bool mIncomplete;
  // gSearchkey case-folded, taken when a statement starts; rank() of this
  // object's database reads it (guarded by mLock, as every statement runs
  // under it).
  tessaryn_indoor::string mRankKey;
  BuildObserver mBuildObserver;
  void* mBuildObserverContext;
};

}  // namespace IMData
