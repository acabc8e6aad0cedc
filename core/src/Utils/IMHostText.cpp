#include "IMHostText.h"

#include <string.h>

namespace IndoorMap {

namespace {

bool isContinuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

}  // namespace

void correctUtfBytes(char* text) {
  if (text == nullptr) return;
  unsigned char* p = reinterpret_cast<unsigned char*>(text);
  while (*p != 0) {
    unsigned char b = *p;
    if (b < 0x80) {
      p++;
    } else if ((b >> 4) == 0xC || (b >> 4) == 0xD) {
      if (isContinuation(p[1])) {
        p += 2;
      } else {
        *p++ = '?';
      }
    } else if ((b >> 4) == 0xE) {
      // p[1] is checked before p[2] is read, so the NUL is never passed.
      if (isContinuation(p[1]) && isContinuation(p[2])) {
        p += 3;
      } else {
        *p++ = '?';
      }
    } else {
      *p++ = '?';
    }
  }
}

tessaryn_indoor::string correctUTFChar(const tessaryn_indoor::string& text) {
  tessaryn_indoor::string copy = text;
  correctUtfBytes(copy.data());
  return copy;
}

tessaryn_indoor::vector<tessaryn_indoor::string> splitHostList(const char* text) {
  tessaryn_indoor::vector<tessaryn_indoor::string> entries;
  if (text == nullptr) return entries;
  const char* start = text;
  for (const char* p = text;; p++) {
    if (*p == ';') {
      entries.push_back(tessaryn_indoor::string(start, static_cast<size_t>(p - start)));
      start = p + 1;
    } else if (*p == '\0') {
      // Only a non-empty tail is added, so "a;;b;" gives three entries, the middle one from zero
      // bytes, and "" gives none.
      if (p > start)
        entries.push_back(tessaryn_indoor::string(start, static_cast<size_t>(p - start)));
      break;
    }
  }
  return entries;
}

}  // namespace IndoorMap

namespace IndoorMap {

namespace {

// Code unit of a three-byte sequence at p, or -1 when p holds none.
long threeByteUnit(const unsigned char* p) {
  if ((p[0] >> 4) != 0xE || !isContinuation(p[1]) || !isContinuation(p[2])) return -1;
  return ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
}

}  // namespace

tessaryn_indoor::string standardUtf8FromModified(const char* text) {
  tessaryn_indoor::string out;
  if (text == nullptr) return out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    long high = threeByteUnit(p);
    if (high >= 0xD800 && high <= 0xDBFF) {
      // A matched first half holds no NUL, so p + 3 is at worst the terminator, where the helper
      // stops after one byte.
      long low = threeByteUnit(p + 3);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries ten bits: ED A0 BD ED B8 80 gives 0xD83D and 0xDE00, hence 0x1F600,
        // written as F0 9F 98 80.
        long cp = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
        char bytes[4] = {
            static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(bytes, 4);
        p += 6;
        continue;
      }
    }
    // Anything else, an unpaired surrogate included, is copied unchanged one byte at a time.
    out.append(reinterpret_cast<const char*>(p), 1);
    p++;
  }
  return out;
}

tessaryn_indoor::string modifiedUtf8FromStandard(const tessaryn_indoor::string& text) {
  tessaryn_indoor::string out;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.text());
  size_t n = text.length();
  for (size_t i = 0; i < n;) {
    bool four = s[i] >= 0xF0 && s[i] <= 0xF4 && i + 3 < n && (s[i + 1] & 0xC0) == 0x80 &&
                (s[i + 2] & 0xC0) == 0x80 && (s[i + 3] & 0xC0) == 0x80;
    unsigned long c = four ? ((s[i] & 0x07UL) << 18) | ((s[i + 1] & 0x3FUL) << 12) |
                                 ((s[i + 2] & 0x3FUL) << 6) | (s[i + 3] & 0x3FUL)
                           : 0;
    if (c < 0x10000 || c > 0x10FFFF) {
      out += static_cast<char>(s[i++]);
      continue;
    }
    unsigned long units[2] = {0xD800 + ((c - 0x10000) >> 10), 0xDC00 + ((c - 0x10000) & 0x3FF)};
    for (unsigned long u : units) {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
    i += 4;
  }
  // Lossless for what the host sent; anything else still reaches Java safely.
  return correctUTFChar(out);
}

}  // namespace IndoorMap
