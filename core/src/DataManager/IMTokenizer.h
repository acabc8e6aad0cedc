// FTS3 tokenizer of the search index: Chinese text is cut into single
// characters, Latin text into lower-cased words of letters and digits, and
// everything else (blanks, punctuation, '*', stray UTF-8 bytes) separates
// tokens. It cuts both the indexed names and every MATCH query text.
#pragma once

#include <sqlite3.h>

// SQLite ships the FTS3 tokenizer interface only in its source tree, not in
// Debian's headers, so the published records are declared here. Their layout
// is fixed by SQLite; do not reorder.
extern "C" {
struct sqlite3_tokenizer_module;
struct sqlite3_tokenizer {
  const sqlite3_tokenizer_module* pModule;
};
struct sqlite3_tokenizer_cursor {
  sqlite3_tokenizer* pTokenizer;
};
struct sqlite3_tokenizer_module {
  int iVersion;
  int (*xCreate)(int argc, const char* const* argv, sqlite3_tokenizer** ppTokenizer);
  int (*xDestroy)(sqlite3_tokenizer* pTokenizer);
  int (*xOpen)(sqlite3_tokenizer* pTokenizer, const char* pInput, int nBytes,
               sqlite3_tokenizer_cursor** ppCursor);
  int (*xClose)(sqlite3_tokenizer_cursor* pCursor);
  int (*xNext)(sqlite3_tokenizer_cursor* pCursor, const char** ppToken, int* pnBytes,
               int* piStartOffset, int* piEndOffset, int* piPosition);
  int (*xLanguageid)(sqlite3_tokenizer_cursor* pCursor, int iLangid);
};
}

namespace IMData {

// Kinds of token the reader can deliver (ZH_tokenizer_cursor::mKind).
enum { kTokenNone = 0, kTokenChinese = 1, kTokenWord = 5 };

// Cursor over one input text. Allocated and freed by SQLite through the module.
struct ZH_tokenizer_cursor {
  sqlite3_tokenizer_cursor base;
  char* mToken;        // lower-cased copy of the current token (sqlite3_malloc), or null
  int mTokenLength;    // bytes of the token being read
  const char* mInput;  // text being cut, not owned
  int mPosition;       // byte offset where reading continues
  int mTokenCount;     // tokens delivered so far: the FTS3 token position
  int mKind;           // kind of the token just read
  int mInputLength;    // bytes of input
  int mTokenCapacity;  // bytes mToken can hold; it is reused while tokens fit
};

// Tokenizer instance. It keeps one closed cursor for the next xOpen: FTS3
// opens a cursor for every column of every row it stores and for every term
// of a query, and a connection uses its tokenizer from one thread at a time.
struct ZH_tokenizer {
  sqlite3_tokenizer base;
  ZH_tokenizer_cursor* mSpare;  // a closed cursor with its token buffer, or null
};

// The token reader the cursor uses, over any text: from *position, skips
// separators and finds the next token. On success sets *start and *length
// and moves *position past the token; false (position at the end) when
// there is none. Callers that must cut text as the index does use this.
bool readNextToken(const char* input, int inputLength, int* position, int* start, int* length,
                   int* kind);

int xCreate(int argc, const char* const* argv, sqlite3_tokenizer** ppTokenizer);
int xDestroy(sqlite3_tokenizer* pTokenizer);
int xOpen(sqlite3_tokenizer* pTokenizer, const char* pInput, int nBytes,
          sqlite3_tokenizer_cursor** ppCursor);
int xClose(sqlite3_tokenizer_cursor* pCursor);
int xNext(sqlite3_tokenizer_cursor* pCursor, const char** ppToken, int* pnBytes, int* piStartOffset,
          int* piEndOffset, int* piPosition);
int xLanguageid(sqlite3_tokenizer_cursor* pCursor, int iLangid);

class IMTokenizer {
 public:
  IMTokenizer();
  virtual ~IMTokenizer();

  // Registers the module under `name` on `db` through the two-argument
  // fts3_tokenizer(). The caller must have enabled that form on the
  // connection. Returns the SQLite code of prepare or finalize.
  int registerTokenizer(sqlite3* db, const char* name);

  // The module record handed to SQLite; must outlive every database that
  // registered it.
  const sqlite3_tokenizer_module* module() const { return &mModule; }

 private:
  sqlite3_tokenizer_module mModule;
};

}  // namespace IMData
