// Search words and literals from the host against the index of a building
// with a few hand-made rows and about 1,200 generated ones. The first input
// byte picks the query (its high bit repeats the text to about 256 KB, so
// long texts are tried from short inputs too), the second the floor, the rest
// is the text. Inputs up to 1 MB are taken.
//
// The fuzzer stops when:
//  - a text the one-literal check lets through does not read as exactly one
//    SQL literal;
//  - a query changes the index;
//  - a name search returns a row whose name lacks one of the words (the
//    last one as a prefix): operators in the words must stay words.
#include <sqlite3.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "IMSearch.h"
#include "IMTokenizer.h"
#include "imbwriter.h"
#include "indoorparser.h"

namespace {

using tessaryn_indoor::string;
using tessaryn_indoor::vector;

imbwriter::ShopRecord shop(const char* name, const char* id, const char* category, const char* type,
                           int x) {
  imbwriter::ShopRecord s;
  s.name = name;
  s.sourceId = id;
  s.cmsId = std::string("c") + id;
  s.category = category;
  s.typeCode = type;
  s.brandId = "7";
  s.outline = {{x, 0}, {x, 10}, {x + 20, 10}, {x + 20, 0}};
  return s;
}

indoor_parser::Building* fixtureBuilding() {
  imbwriter::BuildingRecord b;
  b.buildingId = "B100";
  b.sourceId = "SRC100";
  b.name = "Mall";
  b.defaultFloor = 1;
  b.originLatitude = 40.0;
  b.originLongitude = 116.0;
  b.outline = {{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}};
  imbwriter::FloorRecord f1;
  f1.floorId = "FF1";
  f1.number = 1;
  f1.name = "F1";
  f1.shortName = "F1";
  f1.regions = {b.outline};
  f1.shops = {shop("Corner Coffee", "S1", "101", "A1", 0),
              shop("\xE8\xA1\x97\xE8\xA7\x92\xE5\x92\x96\xE5\x95\xA1", "S2", "101", "A1", 100),
              shop("O'Brien Books", "S3", "102", "A2", 200)};
  imbwriter::PubConRecord toilet;
  toilet.name = "Toilet";
  toilet.sourceId = "P1";
  toilet.category = "201";
  toilet.typeCode = "T1";
  toilet.location = {300, 300};
  f1.pubs = {toilet};
  imbwriter::FloorRecord b1 = f1;
  b1.floorId = "FB1";
  b1.number = -1;
  b1.name = "B1";
  b1.shortName = "B1";
  b1.shops = {shop("Parking", "S4", "103", "A3", 0)};
  // Many rows, with names that spell match operators too.
  static const char* const kWords[] = {"Or",
                                       "Not",
                                       "Near",
                                       "And",
                                       "Coffee",
                                       "Books",
                                       "Tea",
                                       "Jade",
                                       "Harbour",
                                       "Silk",
                                       "\xE5\x92\x96\xE5\x95\xA1",
                                       "\xE8\x8C\xB6"};
  const int kWordCount = sizeof kWords / sizeof kWords[0];
  for (int i = 0; i < 1200; i++) {
    std::string name = std::string(kWords[i % kWordCount]) + " " +
                       kWords[(i / kWordCount) % kWordCount] + " " + std::to_string(i % 97);
    std::string id = "G" + std::to_string(i);
    imbwriter::FloorRecord& floor = i % 2 ? f1 : b1;
    floor.shops.push_back(shop(name.c_str(), id.c_str(), i % 3 ? "101" : "104", "A9", 1000 + i));
  }
  b.floors = {b1, f1};
  imbwriter::Bytes payload;
  std::string error;
  if (!imbwriter::encodePayload(b, imbwriter::defaultScrambleKey(), &payload, &error)) abort();
  return indoor_parser::parse_data(payload.data(), payload.size());
}

// Rows of the index, counted by SQLite (the count arrives as the first text
// column of the one result row).
unsigned rowCount(IMData::IMSearch& search) {
  const IMData::IMSearch::ResultList* r = search.searchBySql("select 0, count(*) from idpoi");
  return r->size() == 1 ? static_cast<unsigned>(atoi((*r)[0].mSourceId.text())) : 0;
}

struct Fixture {
  Fixture() : building(fixtureBuilding()) {
    if (building == nullptr || search.setBuilding(building, "") != 0) abort();
    rows = rowCount(search);
    if (rows < 1000) abort();  // the many generated rows must be there
    if (sqlite3_open(":memory:", &check) != SQLITE_OK) abort();
  }
  indoor_parser::Building* building;
  IMData::IMSearch search;
  unsigned rows = 0;
  sqlite3* check = nullptr;
};

// Opcodes a statement "SELECT <literal>, 12345" may compile to.
bool isLiteralOpcode(const char* op) {
  static const char* const kAllowed[] = {"Init",    "Goto",  "Halt", "ResultRow",
                                         "Integer", "Int64", "Real", "String8",
                                         "String",  "Blob",  "Null", "Transaction"};
  for (const char* allowed : kAllowed) {
    if (strcmp(op, allowed) == 0) return true;
  }
  return false;
}

void fail(const char* what, const std::string& literal) {
  fprintf(stderr, "accepted literal %s: [%s]\n", what, literal.c_str());
  abort();
}

// A text the check accepts goes into statements between fixed pieces; it must
// be one complete literal there: two columns, the sentinel intact, no
// trailing statement, no operator, call or subquery.
void checkAcceptedLiteral(sqlite3* db, const std::string& literal) {
  std::string sql = "SELECT " + literal + ", 12345";
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, &tail) != SQLITE_OK || stmt == nullptr)
    fail("does not prepare", literal);
  if (*tail != '\0') fail("leaves a second statement", literal);
  if (sqlite3_column_count(stmt) != 2) fail("changes the column list", literal);
  if (sqlite3_step(stmt) != SQLITE_ROW || sqlite3_column_int(stmt, 1) != 12345)
    fail("hides the sentinel", literal);
  sqlite3_finalize(stmt);

  std::string explain = "EXPLAIN " + sql;
  if (sqlite3_prepare_v2(db, explain.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const char* op = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    if (op == nullptr || !isLiteralOpcode(op)) {
      sqlite3_finalize(stmt);
      fail((std::string("compiles to ") + (op ? op : "?")).c_str(), literal);
    }
  }
  sqlite3_finalize(stmt);
}

vector<string> splitCategories(const char* text, size_t size) {
  vector<string> out;
  size_t start = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || text[i] == ',') {
      out.push_back(string(text + start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// Tokens of a text as the index cuts them, lower-cased.
std::vector<std::string> tokensOf(const char* text, size_t length) {
  std::vector<std::string> out;
  int position = 0, start = 0, n = 0, kind = 0;
  while (IMData::readNextToken(text, static_cast<int>(length), &position, &start, &n, &kind)) {
    std::string t(text + start, n);
    for (char& c : t)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out.push_back(t);
  }
  return out;
}

// Every hit of a name search holds every word of the search; the last word
// may be the start of a longer one.
void checkNameHits(const string& words, const IMData::IMSearch::ResultList* hits) {
  string used = IMData::capSearchWords(words);
  std::vector<std::string> wanted = tokensOf(used.text(), strnlen(used.text(), used.length()));
  if (wanted.empty()) return;
  for (unsigned i = 0; i < hits->size(); i++) {
    const string& name = (*hits)[i].mName;
    std::vector<std::string> have = tokensOf(name.text(), name.length());
    for (size_t w = 0; w < wanted.size(); w++) {
      bool found = false;
      for (const std::string& h : have) {
        found =
            w + 1 < wanted.size() ? h == wanted[w] : h.compare(0, wanted[w].size(), wanted[w]) == 0;
        if (found) break;
      }
      if (!found) {
        fprintf(stderr, "name search hit [%s] lacks the word [%s]\n", name.text(),
                wanted[w].c_str());
        abort();
      }
    }
  }
}

}  // namespace

// Long texts are the point of some inputs: allow up to 1 MB unless the run
// sets its own limit.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; i++) {
    if (strncmp((*argv)[i], "-max_len=", 9) == 0) return 0;
  }
  static std::vector<char*> args;
  static char maxLen[] = "-max_len=1048576";
  args.assign(*argv, *argv + *argc);
  args.push_back(maxLen);
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  imfuzz::quietLog();
  static Fixture* sFixture = new Fixture();
  if (size < 2) return 0;
  int query = (data[0] & 0x7F) % 5;
  int floor = static_cast<int8_t>(data[1]) % 3;  // -2 to 2; 0 is every floor
  std::string repeated;
  const char* text = reinterpret_cast<const char*>(data + 2);
  size_t length = size - 2;
  if ((data[0] & 0x80) && length > 0) {
    while (repeated.size() < 256 * 1024) repeated.append(text, length);
    text = repeated.data();
    length = repeated.size();
  }
  string words(text, length);
  IMData::IMSearch& search = sFixture->search;

  switch (query) {
    case 0:
      checkNameHits(words, search.searchByName(words, floor));
      break;
    case 1:
      search.searchByType(words, floor);
      break;
    case 2: {
      vector<string> categories = splitCategories(text, length);
      search.searchByCategories(categories, floor);
      break;
    }
    case 3:
      search.searchByID(words);
      break;
    default:
      break;
  }
  if (IMData::isSingleSqlLiteral(words))
    checkAcceptedLiteral(sFixture->check, std::string(text, length));
  if (rowCount(search) != sFixture->rows) abort();
  return 0;
}
