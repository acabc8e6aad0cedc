#include "IMTokenizer.h"

#include <ctype.h>
#include <string.h>

#include "IMCaseFold.h"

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

// The range test comes first because isalnum() may accept bytes from 0x80 up in some locales.
bool isWordByte(unsigned char b) { return b < 0x80 && isalnum(b); }

}  // namespace

// Takes one multi-byte character or the longest run of ASCII letters and digits. "Ab3层" gives the
// word at 0 with length 3, then the character at 3 with length 3; a word thus ends at a lead byte
// without a blank between them.
bool readNextToken(const char* input, int inputLength, int* position, int* start, int* length,
                   int* kind) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(input);
  int p = *position;
  while (p < inputLength) {
    unsigned char b = in[p];
    if (b >= 0x80) {
      int n = leadByteLength(b);
      if (n == 0) {
        // Skips a single byte, so reading resumes at the next byte that can start a token.
        p++;
        continue;
      }
      // A character cut short by the end of the input ends with the input:
      // never read past inputLength.
      if (n > inputLength - p) n = inputLength - p;
      *start = p;
      *length = n;
      *kind = kTokenChinese;
      *position = p + n;
      return true;
    }
    if (isWordByte(b)) {
      int end = p;
      while (end < inputLength && isWordByte(in[end])) end++;
      *start = p;
      *length = end - p;
      *kind = kTokenWord;
      *position = end;
      return true;
    }
    p++;
  }
  *position = p;
  return false;
}

int xCreate(int, const char* const*, sqlite3_tokenizer** ppTokenizer) {
  ZH_tokenizer* t = static_cast<ZH_tokenizer*>(sqlite3_malloc(sizeof(ZH_tokenizer)));
  if (t == nullptr) return SQLITE_NOMEM;
  // mSpare must start as null, since xOpen and xDestroy would otherwise use a stray pointer.
  memset(t, 0, sizeof *t);
  *ppTokenizer = &t->base;
  return SQLITE_OK;
}

int xDestroy(sqlite3_tokenizer* pTokenizer) {
  ZH_tokenizer* t = reinterpret_cast<ZH_tokenizer*>(pTokenizer);
  if (t != nullptr && t->mSpare != nullptr) {
    sqlite3_free(t->mSpare->mToken);
    sqlite3_free(t->mSpare);
  }
  sqlite3_free(t);
  return SQLITE_OK;
}

int xOpen(sqlite3_tokenizer* pTokenizer, const char* pInput, int nBytes,
          sqlite3_tokenizer_cursor** ppCursor) {
  ZH_tokenizer* t = reinterpret_cast<ZH_tokenizer*>(pTokenizer);
  ZH_tokenizer_cursor* c = nullptr;
  char* token = nullptr;
  int capacity = 0;
  if (t != nullptr && t->mSpare != nullptr) {
    c = t->mSpare;
    t->mSpare = nullptr;
    token = c->mToken;
    capacity = c->mTokenCapacity;
  } else {
    c = static_cast<ZH_tokenizer_cursor*>(sqlite3_malloc(sizeof(ZH_tokenizer_cursor)));
    if (c == nullptr) return SQLITE_NOMEM;
  }
  // Resets position and token count for the new text. This would also wipe the reused buffer's
  // pointer and capacity, so they were saved above and are put back below.
  memset(c, 0, sizeof *c);
  c->base.pTokenizer = pTokenizer;
  c->mToken = token;
  c->mTokenCapacity = capacity;
  // The text is not copied and must stay in place until the cursor is closed. A negative nBytes
  // means it ends at its NUL.
  c->mInput = pInput ? pInput : "";
  c->mInputLength = nBytes < 0 ? static_cast<int>(strlen(c->mInput)) : nBytes;
  *ppCursor = &c->base;
  return SQLITE_OK;
}

int xClose(sqlite3_tokenizer_cursor* pCursor) {
  ZH_tokenizer_cursor* c = reinterpret_cast<ZH_tokenizer_cursor*>(pCursor);
  if (c == nullptr) return SQLITE_OK;
  ZH_tokenizer* t = reinterpret_cast<ZH_tokenizer*>(c->base.pTokenizer);
  // Only one cursor is parked. When several are open at once, the first one closed takes the place
  // and the others are freed while it is occupied.
  if (t != nullptr && t->mSpare == nullptr) {
    t->mSpare = c;
    return SQLITE_OK;
  }
  sqlite3_free(c->mToken);
  sqlite3_free(c);
  return SQLITE_OK;
}

int xNext(sqlite3_tokenizer_cursor* pCursor, const char** ppToken, int* pnBytes, int* piStartOffset,
          int* piEndOffset, int* piPosition) {
  ZH_tokenizer_cursor* c = reinterpret_cast<ZH_tokenizer_cursor*>(pCursor);
  int start = c->mPosition;
  if (!readNextToken(c->mInput, c->mInputLength, &c->mPosition, &start, &c->mTokenLength,
                     &c->mKind) ||
      c->mTokenLength <= 0) {
    return SQLITE_DONE;
  }

  // A character token is folded in a few bytes of its own first: folding
  // may change its length (the Kelvin sign folds to 'k'). A character cut
  // short or malformed keeps its bytes. Word tokens are ASCII.
  unsigned char folded[4];
  int foldedLength = c->mTokenLength;
  const unsigned char* token = reinterpret_cast<const unsigned char*>(c->mInput) + start;
  if (c->mKind == kTokenChinese) {
    int consumed = 0;
    const int n = IMCaseFold::foldCharacter(token, c->mTokenLength, folded, &consumed);
    if (consumed == c->mTokenLength) {
      foldedLength = n;
      token = folded;
    }
  }
  if (foldedLength + 1 > c->mTokenCapacity) {
    // Grown only for a longer token than any before, so a cursor allocates
    // once or twice over a whole text.
    int capacity = foldedLength + 1 < 64 ? 64 : foldedLength + 1;
    char* grown = static_cast<char*>(sqlite3_realloc(c->mToken, capacity));
    if (grown == nullptr) return SQLITE_NOMEM;
    c->mToken = grown;
    c->mTokenCapacity = capacity;
  }
  memcpy(c->mToken, token, foldedLength);
  c->mToken[foldedLength] = '\0';
  for (int i = 0; i < foldedLength; i++) {
    if (c->mToken[i] >= 'A' && c->mToken[i] <= 'Z') c->mToken[i] += 'a' - 'A';
  }

  *ppToken = c->mToken;
  *pnBytes = foldedLength;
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
  // The blob has to hold the pointer itself, not the record, hence the address of this local
  // variable. SQLite goes on using mModule through it after the call.
  const sqlite3_tokenizer_module* address = &mModule;
  sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
  sqlite3_bind_blob(stmt, 2, &address, sizeof address, SQLITE_TRANSIENT);
  sqlite3_step(stmt);
  // The result of sqlite3_step() can be ignored above because finalize returns the error of a
  // failed step. It also frees the statement.
  return sqlite3_finalize(stmt);
}

}  // namespace IMData
