// Texts crossing the host interface: bytes corrected before the VM turns
// them into Java strings, Java strings' modified UTF-8 turned into standard
// UTF-8, and ';' lists cut into entries. The corrected bytes must be what the
// VM accepts (one- to three-byte sequences only), and the cut list must join
// back to the text.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "FuzzSupport.h"
#include "IMHostText.h"

namespace {

// Structure the VM's string creation checks: every byte starts a one-, two-
// or three-byte sequence whose continuation bytes follow.
bool isVmUtf(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    int more = *p < 0x80 ? 0 : (*p & 0xE0) == 0xC0 ? 1 : (*p & 0xF0) == 0xE0 ? 2 : -1;
    if (more < 0) return false;
    ++p;
    for (int i = 0; i < more; ++i, ++p) {
      if ((*p & 0xC0) != 0x80) return false;
    }
  }
  return true;
}

void fail(const char* what) {
  fprintf(stderr, "%s\n", what);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  imfuzz::quietLog();
  std::string text(reinterpret_cast<const char*>(data), size);
  const char* c = text.c_str();  // up to the first NUL, as the host's texts
  size_t length = strlen(c);

  std::string bytes(c);
  IndoorMap::correctUtfBytes(&bytes[0]);
  if (bytes.size() != length || strlen(bytes.c_str()) != length)
    fail("correction changed the length");
  if (!isVmUtf(bytes.c_str())) fail("corrected bytes are not what the VM accepts");
  tessaryn_indoor::string corrected = IndoorMap::correctUTFChar(tessaryn_indoor::string(c));
  if (strcmp(corrected.text(), bytes.c_str()) != 0) fail("the copy differs from the in-place form");

  IndoorMap::standardUtf8FromModified(c);

  tessaryn_indoor::vector<tessaryn_indoor::string> list = IndoorMap::splitHostList(c);
  std::string joined;
  for (unsigned i = 0; i < list.size(); ++i) {
    joined += list[i].text();
    joined += ';';
  }
  // Every entry was followed by ';' except, possibly, the last piece.
  if (length > 0 && c[length - 1] != ';' && !joined.empty()) joined.pop_back();
  if (joined != c) fail("the list does not join back to the text");
  return 0;
}
