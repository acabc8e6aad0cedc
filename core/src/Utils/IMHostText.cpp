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
      if (p > start)
        entries.push_back(tessaryn_indoor::string(start, static_cast<size_t>(p - start)));
      break;
    }
  }
  return entries;
}

}  // namespace IndoorMap
