/*
 * Gives parsing code a length-bounded window on bytes, which it can test, convert to numbers or
 * text, and trim without copying. Most buffers only view memory held elsewhere; just the zeroed
 * block that the constructor allocates is owned, and one flag decides who frees it. Copies are
 * views, while moves hand the ownership on. The is-tests check characters only and accept an empty
 * buffer, and the number conversions stop at the first character they cannot use.
 */
#include "IMBuffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace IndoorMap {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Value of a hexadecimal digit, or -1.
int hexDigit(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

IMBuffer::IMBuffer() : mLength(0), mBuffer(nullptr), mOwned(0) {}

// A zero length with text means "measure it", so the text must then be NUL-terminated. Null text
// with a positive length asks for an owned, zeroed block; if that allocation fails, the buffer
// stays empty. A negative length also leaves it empty.
IMBuffer::IMBuffer(const char* text, int length) : mLength(0), mBuffer(nullptr), mOwned(0) {
  if (text != nullptr && length == 0) {
    size_t n = strlen(text);
    // Texts beyond the int range cannot be addressed by positions; view the
    // part that can.
    mLength = n > 0x7fffffff ? 0x7fffffff : static_cast<int>(n);
    mBuffer = const_cast<char*>(text);
  } else if (text == nullptr && length > 0) {
    mBuffer = static_cast<char*>(calloc(static_cast<size_t>(length), 1));
    if (mBuffer != nullptr) {
      mLength = length;
      mOwned = 1;
    }
  } else if (length > 0) {
    mLength = length;
    mBuffer = const_cast<char*>(text);
  }
}

// Not owning keeps the block from being freed twice, but the copy must not outlive the buffer that
// owns the bytes.
IMBuffer::IMBuffer(const IMBuffer& other)
    : mLength(other.mLength), mBuffer(other.mBuffer), mOwned(0) {}

IMBuffer& IMBuffer::operator=(const IMBuffer& other) {
  if (this != &other) {
    freeOwned();
    mLength = other.mLength;
    mBuffer = other.mBuffer;
    mOwned = 0;
  }
  return *this;
}

IMBuffer::IMBuffer(IMBuffer&& other) noexcept
    : mLength(other.mLength), mBuffer(other.mBuffer), mOwned(other.mOwned) {
  // The source keeps its pointer and length, so it remains usable as a view while the new owner
  // lives.
  other.mOwned = 0;
}

IMBuffer& IMBuffer::operator=(IMBuffer&& other) noexcept {
  if (this != &other) {
    freeOwned();
    mLength = other.mLength;
    mBuffer = other.mBuffer;
    mOwned = other.mOwned;
    other.mOwned = 0;
  }
  return *this;
}

IMBuffer::~IMBuffer() { freeOwned(); }

IMBuffer IMBuffer::borrow(const char* bytes, int length) {
  IMBuffer view;
  // An empty word keeps its place, so it still points into the text.
  view.mBuffer = const_cast<char*>(bytes);
  view.mLength = length > 0 ? length : 0;
  return view;
}

void IMBuffer::freeOwned() {
  if (mOwned) free(mBuffer);
  mOwned = 0;
}

// From here on, whoever took the pointer must release the block with free(), as it came from
// calloc.
void IMBuffer::release() { mOwned = 0; }

bool IMBuffer::isInt() const {
  for (int i = 0; i < mLength; ++i) {
    if (!isDigit(mBuffer[i]) && mBuffer[i] != '-') return false;
  }
  return true;
}

bool IMBuffer::isIdent() const {
  for (int i = 0; i < mLength; ++i) {
    char c = mBuffer[i];
    if (!isDigit(c) && !isLetter(c) && c != '_' && c != '-' && c != '.') return false;
  }
  return true;
}

// An 'x' passes only at index 1, which admits "0x1F" as well as "1F".
bool IMBuffer::isHex() const {
  for (int i = 0; i < mLength; ++i) {
    if (hexDigit(mBuffer[i]) < 0 && !(i == 1 && mBuffer[i] == 'x')) return false;
  }
  return true;
}

bool IMBuffer::isDouble() const {
  for (int i = 0; i < mLength; ++i) {
    char c = mBuffer[i];
    if (!isDigit(c) && c != '-' && c != '.') return false;
  }
  return true;
}

long long IMBuffer::toInt() const {
  bool negative = false;
  // Unsigned, so that an overlong digit run wraps instead of overflowing.
  unsigned long long value = 0;
  for (int i = 0; i < mLength; ++i) {
    char c = mBuffer[i];
    if (i == 0 && c == '-') {
      negative = true;
    } else if (isDigit(c)) {
      value = value * 10 + static_cast<unsigned>(c - '0');
    } else {
      break;
    }
  }
  return static_cast<long long>(negative ? 0 - value : value);
}

// For "0x1F" the leading 0 adds nothing, the x is skipped, then 1 and F give 1 * 16 + 15 = 31.
// Beyond 16 digits the highest ones are shifted out.
unsigned long long IMBuffer::toHex() const {
  unsigned long long value = 0;
  for (int i = 0; i < mLength; ++i) {
    int digit = hexDigit(mBuffer[i]);
    if (digit >= 0) {
      value = (value << 4) | static_cast<unsigned>(digit);
    } else if (!(i == 1 && mBuffer[i] == 'x')) {
      break;
    }
  }
  return value;
}

double IMBuffer::toDouble() const {
  bool negative = false;
  bool inFraction = false;
  double value = 0.0;
  double divisor = 1.0;
  for (int i = 0; i < mLength; ++i) {
    char c = mBuffer[i];
    if (i == 0 && c == '-') {
      negative = true;
    } else if (c == '.') {
      inFraction = true;
      divisor = 1.0;
    } else if (isDigit(c)) {
      // "-1.25" gives 1, then adds 2 / 10 and 5 / 100, and the sign is applied at the end.
      if (inFraction) {
        divisor *= 10.0;
        value += (c - '0') / divisor;
      } else {
        value = value * 10.0 + (c - '0');
      }
    } else {
      break;
    }
  }
  return negative ? -value : value;
}

tessaryn_indoor::string IMBuffer::toString() const {
  tessaryn_indoor::string text;
  if (isEmpty()) return text;
  // The text ends at the first NUL, so an owned block filled only in part yields just its filled
  // start.
  const void* nul = memchr(mBuffer, '\0', static_cast<size_t>(mLength));
  size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - mBuffer)
                 : static_cast<size_t>(mLength);
  // Assigning nothing would be reported as a broken precondition.
  if (n > 0) text.assign(mBuffer, n);
  return text;
}

tessaryn_indoor::string IMBuffer::toHexString() const {
  tessaryn_indoor::string text;
  if (isEmpty()) return text;
  size_t n = static_cast<size_t>(mLength) * 2;
  char* digits = static_cast<char*>(malloc(n + 1));
  if (digits == nullptr) return text;
  for (int i = 0; i < mLength; ++i) {
    // The unsigned cast keeps bytes from 0x80 up at two digits. Each terminator is overwritten by
    // the next pair; the last one needs the extra byte.
    snprintf(digits + 2 * i, 3, "%02X", static_cast<unsigned char>(mBuffer[i]));
  }
  text.assign(digits, n);
  free(digits);
  return text;
}

void IMBuffer::trimSelf() {
  if (isEmpty()) return;
  while (mLength > 0 && isBlank(mBuffer[mLength - 1])) --mLength;
  // An owned block must keep its start address for free(), so its leading blanks stay.
  if (mOwned) return;
  while (mLength > 0 && isBlank(mBuffer[0])) {
    ++mBuffer;
    --mLength;
  }
}

IMBuffer IMBuffer::trim() const {
  // The copy is a view, so both ends get trimmed even when this buffer owns its block.
  IMBuffer view(*this);
  view.trimSelf();
  return view;
}

}  // namespace IndoorMap
