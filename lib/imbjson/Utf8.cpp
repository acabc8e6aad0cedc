/*
 * Decodes UTF-8 one character at a time to validate, cut, count, measure and print texts.
 * charLength() does the strict decoding for isValidUtf8(), printableUtf8() and utf8DisplayWidth(),
 * which advance by the length it returns; when it returns 0 the first stops and the other two step
 * over one byte. utf8FitLength() and utf8Length() only look for continuation bytes and so rely on
 * valid input.
 */
#include "Utf8.h"

#include <cstdint>

namespace imbjson {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the character starting at `text[i]`, or 0 when the bytes there
// are not a well-formed character; `codePoint` receives its value.
size_t charLength(const std::string& text, size_t i, uint32_t* codePoint = nullptr) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  size_t length = 0;
  uint32_t minimum = 0;
  uint32_t cp = 0;
  if (c < 0x80) {
    if (codePoint != nullptr) *codePoint = c;
    return 1;
  }
  // 0xC0 and 0xC1 could only start overlong forms of characters below 0x80, and lead bytes above
  // 0xF4 only values beyond U+10FFFF.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2, minimum = 0x80, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3, minimum = 0x800, cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4, minimum = 0x10000, cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if (!isContinuation(next)) return 0;
    // Each continuation byte adds six bits: C3 A9 starts with cp = 3 and gives 3 * 64 + 0x29 =
    // 0xE9.
    cp = (cp << 6) | (next & 0x3F);
  }
  // Catches overlong forms that the lead byte does not show: E0 80 80 decodes to 0, below the
  // minimum 0x800.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (codePoint != nullptr) *codePoint = cp;
  return length;
}

bool isWide(uint32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
         (cp >= 0x20000 && cp <= 0x3FFFD);
}

}  // namespace

bool isValidUtf8(const std::string& text, size_t* badOffset) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t length = charLength(text, i);
    if (length == 0) {
      if (badOffset != nullptr) *badOffset = i;
      return false;
    }
    i += length;
  }
  return true;
}

size_t utf8FitLength(const std::string& text, size_t width) {
  if (text.size() <= width) return text.size();
  size_t end = width;
  // Back off over continuation bytes so the cut lands before a lead byte.
  while (end > 0 && isContinuation(static_cast<unsigned char>(text[end]))) --end;
  return end;
}

size_t utf8Length(const std::string& text) {
  size_t count = 0;
  for (unsigned char c : text) {
    if (!isContinuation(c)) ++count;
  }
  return count;
}

std::string printableUtf8(const std::string& text, bool escapeControls) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    uint32_t cp = 0;
    const size_t length = charLength(text, i, &cp);
    if (length == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD REPLACEMENT CHARACTER
      // Only one byte is skipped, so a valid character right after a bad byte is kept.
      ++i;
    } else if (escapeControls && (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0))) {
      // Shows the code point, not the bytes: U+0085 is stored as C2 85 but printed as \x85. Two
      // digits are enough because this branch stays below 0xA0.
      out += "\\x";
      out += kHex[(cp >> 4) & 0xF];
      out += kHex[cp & 0xF];
      i += length;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

size_t utf8DisplayWidth(const std::string& text) {
  size_t width = 0;
  size_t i = 0;
  while (i < text.size()) {
    uint32_t cp = 0;
    const size_t length = charLength(text, i, &cp);
    if (length == 0) {
      // One column, the same as the U+FFFD that printableUtf8() puts in place of the byte.
      ++width;
      ++i;
      continue;
    }
    width += isWide(cp) ? 2 : 1;
    i += length;
  }
  return width;
}

}  // namespace imbjson
