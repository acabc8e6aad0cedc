// A text buffer with a read position that cuts the text into lines and
// words. Words and lines are borrowed views into the parser's bytes, valid as
// long as those bytes are.
//
// Every reader follows the same rules: a word runs from the position up to
// its first terminator (line feed and carriage return always end a word) or
// to the end of the text. The position then moves past the word and, when
// bytes remain, past the one terminator and past every line feed or carriage
// return right after it. So a separator at the end of a line also consumes
// the line break, and runs of empty lines are skipped. A position outside the
// text gives an empty word and no move (beyond setting the position when one
// was passed).
//
// The optional `position` argument of the readers sets the position first;
// -1 reads from the current position. getLine honours it like the word
// readers do, so all readers can be used the same way.
#pragma once

#include "IMBuffer.h"

namespace IndoorMap {

class IMParser : public IMBuffer {
 public:
  IMParser();
  explicit IMParser(const char* text, int length = 0);
  // A parser over the bytes of `view`. Bytes the view borrows stay borrowed;
  // a view that owns its bytes (a temporary buffer moved in) hands them over,
  // so `IMParser(IMBuffer(nullptr, n))` is a parser over its own n bytes.
  explicit IMParser(IMBuffer view);
  // Copies are borrowed views with their own position; moves hand owned
  // bytes over, so a parser over its own bytes can be returned by value.
  IMParser(const IMParser&) = default;
  IMParser& operator=(const IMParser&) = default;
  IMParser(IMParser&&) = default;
  IMParser& operator=(IMParser&&) = default;
  ~IMParser() override = default;

  int getPosition() const { return mPosition; }
  void setPosition(int position) { mPosition = position; }
  int getLeft() const { return mLength - mPosition; }

  // Ends at `separator` or a line break.
  IMBuffer getWord(char separator, int position = -1);
  // Ends at any byte of `separators` or a line break; null or "" means line
  // breaks only.
  IMBuffer getWord(const char* separators, int position = -1);
  // An identifier word: ends at the first byte that is not an ASCII letter,
  // digit or '_' ("abc_1+x" gives "abc_1" and continues after the '+').
  IMBuffer getWord(int position = -1);
  // The rest of the current line, without its line break.
  IMBuffer getLine(int position = -1);

  // 1 plus the number of `separator` bytes from the position to the end of the
  // whole text (not only of the current line). Moves the position to
  // `position` unless that is -1, but does not read. A position outside the
  // text is logged and gives 0.
  int countWord(char separator, int position = -1);

  // Copy the bytes of `data` into the parser's own bytes at the position,
  // clipped to the room that is left, and return the new position. Only for
  // parsers over writable bytes; outside the text nothing is written.
  int setBuffer(IMBuffer data, int position = -1);
  // As setBuffer, then a line feed: after the text when there is room, else
  // in place of the last byte written (so a full buffer still ends its line).
  int setLine(IMBuffer data, int position = -1);
  int setLine(const char* text, int position = -1);

 private:
  typedef bool (*Terminator)(char c, const void* context);

  // The word at the position and the position after it (see the rules above).
  IMBuffer readWord(int position, Terminator isTerminator, const void* context);
  void skipTerminator(int wordEnd);

  int mPosition;
};

}  // namespace IndoorMap
