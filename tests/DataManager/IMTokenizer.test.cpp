/*
 * Checks how IMTokenizer cuts text, at two levels. The table cases call its sqlite3 tokenizer
 * module directly and compare each token's folded text, byte offsets and position. The database
 * cases register the same tokenizer with an in-memory SQLite connection, fill an FTS3 table that
 * names it, and count rows matched by queries, so stored names and search words pass through the
 * same cutting rules.
 */
#include "IMTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The offsets count bytes of the input, not of the folded text, with end exclusive. The Kelvin
// sign folds to the one-byte "k" yet keeps the span 0-3.
struct Token {
  std::string text;
  int start;
  int end;
  int position;
  bool operator==(const Token& o) const {
    return text == o.text && start == o.start && end == o.end && position == o.position;
  }
};

std::ostream& operator<<(std::ostream& os, const Token& t) {
  return os << "{" << t.text << " " << t.start << "-" << t.end << " #" << t.position << "}";
}

// Walks the module's life cycle by hand: create, open on the input, read until xNext stops
// returning SQLITE_OK, close, destroy. A negative nBytes means the input runs to its terminating
// NUL.
std::vector<Token> tokenize(const std::string& input, int nBytes) {
  IMData::IMTokenizer tokenizer;
  const sqlite3_tokenizer_module* m = tokenizer.module();
  sqlite3_tokenizer* t = nullptr;
  EXPECT_EQ(m->xCreate(0, nullptr, &t), SQLITE_OK);
  sqlite3_tokenizer_cursor* c = nullptr;
  EXPECT_EQ(m->xOpen(t, input.data(), nBytes, &c), SQLITE_OK);
  std::vector<Token> out;
  const char* token;
  int bytes, start, end, position;
  while (m->xNext(c, &token, &bytes, &start, &end, &position) == SQLITE_OK) {
    // The text is copied by its byte count, because a tokenizer need not end it with NUL and may
    // reuse the buffer on the next call.
    out.push_back({std::string(token, bytes), start, end, position});
    if (out.size() > 100) break;  // a reader that never ends must not hang the test
  }
  // A cursor belongs to its tokenizer, so it is closed before the tokenizer is destroyed.
  m->xClose(c);
  m->xDestroy(t);
  return out;
}

std::vector<Token> tokenize(const std::string& input) { return tokenize(input, -1); }

struct TokenCase {
  const char* name;
  std::string input;
  std::vector<Token> expected;
};

class TokenizerCases : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerCases, CutsAsExpected) {
  const TokenCase& c = GetParam();
  EXPECT_EQ(tokenize(c.input), c.expected);
}

// Separators take up bytes but no position: three Chinese characters fill bytes 0-9, the space is
// byte 9, so "coffee" is 10-16 at position 3. The stray-byte input is split into several literals
// because a following "a" or "b" would be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    IMTokenizer, TokenizerCases,
    ::testing::Values(
        TokenCase{"Empty", "", {}}, TokenCase{"OnlySeparators", " ,.-*", {}},
        TokenCase{"MixedChineseAndLatin",
                  "\xE5\x92\x96\xE5\x95\xA1\xE9\xA6\x86 Coffee-2F",
                  {{"\xE5\x92\x96", 0, 3, 0},
                   {"\xE5\x95\xA1", 3, 6, 1},
                   {"\xE9\xA6\x86", 6, 9, 2},
                   {"coffee", 10, 16, 3},
                   {"2f", 17, 19, 4}}},
        TokenCase{"LettersAndDigitsAreOneWord", "ABC123", {{"abc123", 0, 6, 0}}},
        TokenCase{"UnderscoreSeparates", "a_b", {{"a", 0, 1, 0}, {"b", 2, 3, 1}}},
        TokenCase{"AsterisksSeparate",
                  "*\xE5\x92\x96\xE5\x95\xA1*",
                  {{"\xE5\x92\x96", 1, 4, 0}, {"\xE5\x95\xA1", 4, 7, 1}}},
        TokenCase{"StrayHighBytesAreSkipped",
                  "\x80\xBF"
                  "a\xF8\xFF"
                  "b",
                  {{"a", 2, 3, 0}, {"b", 5, 6, 1}}},
        TokenCase{"TwoAndFourByteCharacters",
                  "\xC3\xA9\xF0\x9F\x98\x80",
                  {{"\xC3\xA9", 0, 2, 0}, {"\xF0\x9F\x98\x80", 2, 6, 1}}},
        TokenCase{
            "CharacterCutShortEndsWithInput", "a\xE5\x92", {{"a", 0, 1, 0}, {"\xE5\x92", 1, 3, 1}}},
        // Characters beyond ASCII fold by Unicode's simple
        // case folding; offsets stay those of the input.
        TokenCase{"CyrillicGreekAndFullWidthFold",
                  "\xD0\x9B\xCE\xA3\xEF\xBC\xA1",
                  {{"\xD0\xBB", 0, 2, 0}, {"\xCF\x83", 2, 4, 1}, {"\xEF\xBD\x81", 4, 7, 2}}},
        TokenCase{"KelvinSignFoldsShorter", "\xE2\x84\xAA", {{"k", 0, 3, 0}}}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return info.param.name; });

TEST(IMTokenizer, ReadsOnlyTheGivenLength) {
  // The input continues past nBytes; nothing beyond it may become a token.
  std::vector<Token> tokens = tokenize("shop annex", 4);
  // Must stop the test on failure, since the next line reads element 0.
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].text, "shop");
}

class TokenizerDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &mDb), SQLITE_OK);
    // SQLite leaves registration through the SQL function fts3_tokenizer() off by default; this
    // enables it for this connection only. Registration must then precede the CREATE that names
    // the tokenizer.
    ASSERT_EQ(sqlite3_db_config(mDb, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 1, nullptr), SQLITE_OK);
    ASSERT_EQ(mTokenizer.registerTokenizer(mDb, "tessaryn_ZH"), SQLITE_OK);
    exec("CREATE VIRTUAL TABLE t USING fts3(name, tokenize=tessaryn_ZH)");
    exec("INSERT INTO t VALUES('\xE8\xA1\x97\xE8\xA7\x92\xE5\x92\x96\xE5\x95\xA1 Corner Coffee')");
    exec("INSERT INTO t VALUES('Harbour Books')");
  }
  // Runs before the fixture's members are destroyed, so the connection closes while mTokenizer
  // still exists.
  void TearDown() override { sqlite3_close(mDb); }

  void exec(const char* sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(mDb, sql, nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << error;
  }

  int count(const std::string& match) {
    sqlite3_stmt* stmt = nullptr;
    std::string sql = "SELECT count(*) FROM t WHERE name MATCH ?";
    EXPECT_EQ(sqlite3_prepare_v2(mDb, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
    sqlite3_bind_text(stmt, 1, match.c_str(), -1, SQLITE_TRANSIENT);
    // Stays -1 if the query yields no row, so a failed MATCH cannot pass for zero matches.
    int n = -1;
    if (sqlite3_step(stmt) == SQLITE_ROW) n = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return n;
  }

  sqlite3* mDb = nullptr;
  IMData::IMTokenizer mTokenizer;
};

TEST_F(TokenizerDatabase, MatchesChineseByCharacterAndLatinIgnoringCase) {
  // The leading asterisk is skipped as a separator; the trailing one makes the last token a prefix
  // search. Both characters must occur in the row.
  EXPECT_EQ(count("*\xE5\x92\x96\xE5\x95\xA1*"), 1);  // 咖啡 inside 街角咖啡
  EXPECT_EQ(count("*COFFEE*"), 1);
  EXPECT_EQ(count("*books*"), 1);
  EXPECT_EQ(count("*tea*"), 0);
}

}  // namespace
