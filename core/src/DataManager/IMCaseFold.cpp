/*
 * Folds UTF-8 text one character at a time so that strings can be compared without regard to case.
 * foldText walks the input and hands foldCharacter a short window; that decodes one character,
 * maps its code point through foldCodePoint and encodes the result again. Bytes that do not decode
 * pass through singly, so the walk still advances on broken text. Nothing is kept between calls.
 */
#include "IMCaseFold.h"

#include <algorithm>
#include <iterator>

#include "IMCaseFoldTable.h"

namespace IMData {

namespace {

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes one well-formed UTF-8 character in its shortest form; 0 when the
// bytes are not one. The surrogate halves that the JVM's modified UTF-8
// writes for characters beyond the BMP decode too, and fold to themselves.
int decode(const unsigned char* in, int available, unsigned* c) {
  const unsigned char b = in[0];
  int n = 0;
  unsigned value = 0, least = 0;
  if (b < 0x80) {
    *c = b;
    return 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    n = 2, value = b & 0x1F, least = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, value = b & 0x0F, least = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, value = b & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  // Must precede the loop, which would otherwise read past the window when a character is cut
  // short.
  if (n > available) return 0;
  for (int i = 1; i < n; i++) {
    if (!isContinuation(in[i])) return 0;
    value = (value << 6) | (in[i] & 0x3F);
  }
  // Rejects overlong forms and values beyond Unicode: E0 80 AF gives 0x2F, below 0x800, and F4 90
  // 80 80 gives 0x110000.
  if (value < least || value > 0x10FFFF) return 0;
  *c = value;
  return n;
}

int encode(unsigned c, unsigned char out[4]) {
  if (c < 0x80) {
    out[0] = static_cast<unsigned char>(c);
    return 1;
  }
  if (c < 0x800) {
    // For example, 0x43B becomes D0 BB.
    out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
  out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace

unsigned IMCaseFold::foldCodePoint(unsigned c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
  const IMCaseFoldPair* begin = std::begin(kCaseFoldPairs);
  const IMCaseFoldPair* end = std::end(kCaseFoldPairs);
  // The search relies on the pairs being sorted by ascending `from`. It stops at the first pair
  // not below c, so only an equal `from` means a folding exists.
  const IMCaseFoldPair* it = std::lower_bound(
      begin, end, c, [](const IMCaseFoldPair& p, unsigned value) { return p.from < value; });
  return it != end && it->from == c ? it->to : c;
}

int IMCaseFold::foldCharacter(const unsigned char* in, int available, unsigned char out[4],
                              int* consumed) {
  unsigned c = 0;
  const int n = available > 0 ? decode(in, available, &c) : 0;
  if (n == 0) {
    *consumed = available > 0 ? 1 : 0;
    if (available > 0) out[0] = in[0];
    return *consumed;
  }
  *consumed = n;
  const unsigned folded = foldCodePoint(c);
  if (folded == c) {
    std::copy(in, in + n, out);
    return n;
  }
  // The folded form may differ in length from the input, hence the separate *consumed.
  return encode(folded, out);
}

std::string IMCaseFold::foldText(const char* text, size_t length) {
  std::string out;
  out.reserve(length);
  const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    unsigned char folded[4];
    int consumed = 0;
    // Capping at four, the longest character, before the cast keeps a huge remaining length from
    // overflowing int.
    const int n =
        foldCharacter(in + i, static_cast<int>(std::min<size_t>(length - i, 4)), folded, &consumed);
    out.append(reinterpret_cast<const char*>(folded), static_cast<size_t>(n));
    i += static_cast<size_t>(consumed);
  }
  return out;
}

}  // namespace IMData
