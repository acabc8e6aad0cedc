// A view of a run of bytes with typed readings (integer, hexadecimal,
// decimal fraction), character-class tests, trimming and copies into a
// string. The bytes are either borrowed from the caller or allocated and
// owned by the buffer; they need not end with a NUL.
#pragma once

#include "IMString.h"

namespace IndoorMap {

class IMBuffer {
 public:
  // An empty view.
  IMBuffer();
  // With text and length 0 the view covers strlen(text) bytes; with null text
  // and a positive length the buffer allocates that many zero bytes and owns
  // them; otherwise it borrows `length` bytes of `text`. A negative length
  // gives an empty view. Writing through a view is only sound when the bytes
  // are writable (owned, or a mutable array of the caller).
  explicit IMBuffer(const char* text, int length = 0);
  // A copy is a borrowed view of the same bytes, also of an owned buffer: words
  // and lines are handed around as such views and must not free anything.
  IMBuffer(const IMBuffer& other);
  IMBuffer& operator=(const IMBuffer& other);
  // Moving hands the ownership of owned bytes over.
  IMBuffer(IMBuffer&& other) noexcept;
  IMBuffer& operator=(IMBuffer&& other) noexcept;
  virtual ~IMBuffer();

  // A borrowed view of exactly `length` bytes at `bytes`; unlike the
  // constructor, length 0 means an empty view (words of zero length).
  static IMBuffer borrow(const char* bytes, int length);

  int getLength() const { return mLength; }
  char* getBuffer() const { return mBuffer; }
  bool isEmpty() const { return mBuffer == nullptr || mLength <= 0; }
  bool isOwned() const { return mOwned != 0; }

  operator char*() const { return getBuffer(); }
  operator long() const { return static_cast<long>(toInt()); }
  operator double() const { return toDouble(); }
  operator tessaryn_indoor::string() const { return toString(); }

  // Character-class tests over every byte; each is true for an empty view.
  // Digits and '-' anywhere.
  bool isInt() const;
  // Digits, ASCII letters, '_', '-', '.'.
  bool isIdent() const;
  // Hexadecimal digits, and 'x' at position 1.
  bool isHex() const;
  // Digits, '-', '.'.
  bool isDouble() const;

  // Leading decimal number, '-' allowed at position 0 only; stops at the
  // first other byte ("12ab" is 12, "3-4" is 3). Empty gives 0.
  long long toInt() const;
  // Leading hexadecimal number; an 'x' at position 1 is skipped, so "0x1F"
  // reads as 0x1F. Stops at the first other byte ("12x4" is 0x12).
  unsigned long long toHex() const;
  // Leading decimal fraction: digits, '.', '-' at position 0. No exponent
  // ("2e3" is 2); a second '.' restarts the fraction at the tenths.
  double toDouble() const;
  // The bytes up to the length or the first NUL; empty gives a string
  // without storage.
  tessaryn_indoor::string toString() const;
  // Every byte as two upper-case hexadecimal digits, no separator.
  tessaryn_indoor::string toHexString() const;

  // Drops trailing blanks (tab, line feed, carriage return, space) and, for
  // borrowed bytes, leading ones too. Owned bytes keep their leading blanks,
  // because their start must stay where they were allocated.
  void trimSelf();
  // A borrowed view of the same bytes without leading and trailing blanks.
  IMBuffer trim() const;

 protected:
  // Gives up owned bytes without freeing them; the caller takes them over.
  void release();
  void freeOwned();

  int mLength;
  char* mBuffer;
  int mOwned;
};

}  // namespace IndoorMap
