#include "IMTokenizer.h"

#include <ctype.h>
#include <string.h>

namespace IMData {

namespace {

// Length of the UTF-8 character a lead byte announces, or 0 when the byte
// cannot start a character (a continuation byte or 0xF8..0xFF).
int leadByteLength(unsigned char b) {
  if (b >= 0xC0 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF7) return 4;
  return 0;
}

bool isWordByte(unsigned char b) { return b < 0x80 && isalnum(b); }

// Finds the next token from mPosition. On success sets *start, mTokenLength,
// mKind and moves mPosition past the token.
bool readToken(ZH_tokenizer_cursor* c, int* start) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(c->mInput);
  while (c->mPosition < c->mInputLength) {
    unsigned char b = in[c->mPosition];
    if (b >= 0x80) {
      int length = leadByteLength(b);
      if (length == 0) {
        c->mPosition++;
        continue;
      }
      // A character cut short by the end of the input ends with the input:
      // never read past mInputLength.
      int left = c->mInputLength - c->mPosition;
      if (length > left) length = left;
      *start = c->mPosition;
      c->mTokenLength = length;
      c->mKind = kTokenChinese;
      c->mPosition += length;
      return true;
    }
    if (isWordByte(b)) {
      int end = c->mPosition;
      while (end < c->mInputLength && isWordByte(in[end])) end++;
      *start = c->mPosition;
      c->mTokenLength = end - c->mPosition;
      c->mKind = kTokenWord;
      c->mPosition = end;
      return true;
    }
    c->mPosition++;
  }
  return false;
}

}  // namespace

int xCreate(int, const char* const*, sqlite3_tokenizer** ppTokenizer) {
  sqlite3_tokenizer* t = static_cast<sqlite3_tokenizer*>(sqlite3_malloc(sizeof(sqlite3_tokenizer)));
  if (t == nullptr) return SQLITE_NOMEM;
  memset(t, 0, sizeof *t);
  *ppTokenizer = t;
  return SQLITE_OK;
}

int xDestroy(sqlite3_tokenizer* pTokenizer) {
  sqlite3_free(pTokenizer);
  return SQLITE_OK;
}

int xOpen(sqlite3_tokenizer*, const char* pInput, int nBytes, sqlite3_tokenizer_cursor** ppCursor) {
  ZH_tokenizer_cursor* c =
      static_cast<ZH_tokenizer_cursor*>(sqlite3_malloc(sizeof(ZH_tokenizer_cursor)));
  if (c == nullptr) return SQLITE_NOMEM;
  memset(c, 0, sizeof *c);
  c->mInput = pInput ? pInput : "";
  c->mInputLength = nBytes < 0 ? static_cast<int>(strlen(c->mInput)) : nBytes;
  *ppCursor = &c->base;
  return SQLITE_OK;
}

int xClose(sqlite3_tokenizer_cursor* pCursor) {
  ZH_tokenizer_cursor* c = reinterpret_cast<ZH_tokenizer_cursor*>(pCursor);
  if (c == nullptr) return SQLITE_OK;
  sqlite3_free(c->mToken);
  sqlite3_free(c);
  return SQLITE_OK;
}

int xNext(sqlite3_tokenizer_cursor* pCursor, const char** ppToken, int* pnBytes, int* piStartOffset,
          int* piEndOffset, int* piPosition) {
  ZH_tokenizer_cursor* c = reinterpret_cast<ZH_tokenizer_cursor*>(pCursor);
  int start = c->mPosition;
  if (!readToken(c, &start) || c->mTokenLength <= 0) return SQLITE_DONE;

  sqlite3_free(c->mToken);
  c->mToken = static_cast<char*>(sqlite3_malloc(c->mTokenLength + 1));
  if (c->mToken == nullptr) return SQLITE_NOMEM;
  memset(c->mToken, 0, c->mTokenLength + 1);
  memcpy(c->mToken, c->mInput + start, c->mTokenLength);
  for (int i = 0; i < c->mTokenLength; i++) {
    if (c->mToken[i] >= 'A' && c->mToken[i] <= 'Z') c->mToken[i] += 'a' - 'A';
  }

  *ppToken = c->mToken;
  *pnBytes = c->mTokenLength;
  *piStartOffset = start;
  *piEndOffset = c->mPosition;
  *piPosition = c->mTokenCount++;
  c->mTokenLength = 0;
  return SQLITE_OK;
}

int xLanguageid(sqlite3_tokenizer_cursor*, int) { return SQLITE_OK; }

IMTokenizer::IMTokenizer() {
  // Version 1 makes SQLite call xLanguageid, which accepts every id.
  mModule.iVersion = 1;
  mModule.xCreate = xCreate;
  mModule.xDestroy = xDestroy;
  mModule.xOpen = xOpen;
  mModule.xClose = xClose;
  mModule.xNext = xNext;
  mModule.xLanguageid = xLanguageid;
}

IMTokenizer::~IMTokenizer() {}

int IMTokenizer::registerTokenizer(sqlite3* db, const char* name) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT fts3_tokenizer(?, ?)", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  const sqlite3_tokenizer_module* address = &mModule;
  sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
  sqlite3_bind_blob(stmt, 2, &address, sizeof address, SQLITE_TRANSIENT);
  sqlite3_step(stmt);
  return sqlite3_finalize(stmt);
}

}  // namespace IMData
