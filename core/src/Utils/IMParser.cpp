/*
 * Cuts a text into words and writes text back into the same bytes, both steered by one position.
 * The getWord forms differ only in the end test they hand to readWord, which scans, borrows the
 * word and lets skipTerminator move on. Because reads and writes share the position, a write
 * continues where the last read stopped unless a position is passed.
 */
#include "IMParser.h"

#include <cstring>
#include <utility>

#include "IndoorLog.h"

namespace IndoorMap {

namespace {

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

bool endsAtSeparator(char c, const void* context) {
  return isLineBreak(c) || c == *static_cast<const char*>(context);
}

bool endsAtAnySeparator(char c, const void* context) {
  const char* separators = static_cast<const char*>(context);
  // A NUL byte in the text is not a separator, although strchr would find
  // the separators' own terminator.
  return isLineBreak(c) || (separators != nullptr && c != '\0' && strchr(separators, c) != nullptr);
}

bool endsIdentifier(char c, const void*) {
  bool wordByte =
      (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  return !wordByte;
}

}  // namespace

IMParser::IMParser() : IMBuffer(), mPosition(0) {}

IMParser::IMParser(const char* text, int length) : IMBuffer(text, length), mPosition(0) {}

// Moving from the constructor's own copy keeps borrowed bytes borrowed and
// takes over bytes that only a temporary owned.
IMParser::IMParser(IMBuffer view) : IMBuffer(std::move(view)), mPosition(0) {}

IMBuffer IMParser::readWord(int position, Terminator isTerminator, const void* context) {
  if (position != -1) mPosition = position;
  if (mPosition < 0 || mPosition >= mLength) return IMBuffer();
  int end = mPosition;
  while (end < mLength && !isTerminator(mBuffer[end], context)) ++end;
  // Borrow before skipTerminator, which changes mPosition, the start of the word. With ';' on
  // "a;\n\nb" from 0, end is 1, the word is "a" and the position goes to 4, at "b".
  IMBuffer word = IMBuffer::borrow(mBuffer + mPosition, end - mPosition);
  skipTerminator(end);
  return word;
}

void IMParser::skipTerminator(int wordEnd) {
  mPosition = wordEnd;
  if (mPosition >= mLength) return;
  ++mPosition;
  while (mPosition < mLength && isLineBreak(mBuffer[mPosition])) ++mPosition;
}

IMBuffer IMParser::getWord(char separator, int position) {
  return readWord(position, endsAtSeparator, &separator);
}

IMBuffer IMParser::getWord(const char* separators, int position) {
  return readWord(position, endsAtAnySeparator, separators);
}

IMBuffer IMParser::getWord(int position) { return readWord(position, endsIdentifier, nullptr); }

IMBuffer IMParser::getLine(int position) { return getWord('\n', position); }

int IMParser::countWord(char separator, int position) {
  if (position != -1) mPosition = position;
  if (mPosition < 0 || mPosition >= mLength) {
    IMLOG_CHECK(mPosition >= 0 && mPosition < mLength);
    return 0;
  }
  int count = 1;
  // Line breaks are not counted here although they end words for getWord: "a;b\nc;d" gives 3 for
  // ';'.
  for (int i = mPosition; i < mLength; ++i) {
    if (mBuffer[i] == separator) ++count;
  }
  return count;
}

int IMParser::setBuffer(IMBuffer data, int position) {
  if (position != -1) mPosition = position;
  if (mBuffer == nullptr || mPosition < 0 || mPosition > mLength) return mPosition;
  int room = mLength - mPosition;
  int n = data.getLength() < room ? data.getLength() : room;
  if (n > 0 && data.getBuffer() != nullptr) {
    // The source may be a view into these same bytes, so the ranges can overlap. Five bytes
    // written at position 8 of 10 are cut to two, and the position becomes 10.
    memmove(mBuffer + mPosition, data.getBuffer(), static_cast<size_t>(n));
    mPosition += n;
  }
  return mPosition;
}

int IMParser::setLine(IMBuffer data, int position) {
  setBuffer(data, position);
  // setBuffer returns early on a bad position without reporting it, so the same test is needed
  // again before the line feed is written.
  if (mBuffer == nullptr || mPosition < 0 || mPosition > mLength) return mPosition;
  if (mPosition < mLength) {
    mBuffer[mPosition++] = '\n';
  } else if (mPosition > 0) {
    mBuffer[mPosition - 1] = '\n';
  }
  return mPosition;
}

int IMParser::setLine(const char* text, int position) { return setLine(IMBuffer(text), position); }

}  // namespace IndoorMap
