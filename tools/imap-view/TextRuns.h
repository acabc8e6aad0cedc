// Splits a label text into runs that one font draws: Chinese characters
// (Han, CJK punctuation, full-width forms) go to the Chinese font; any other
// run goes to the Latin font unless that font lacks one of its characters,
// in which case the whole run falls back to the Chinese font, as the Java
// host's font choice does.
#pragma once

#include <string>
#include <vector>

#include "HostFonts.h"

namespace imapview {

struct TextRun {
  size_t start = 0;   // byte offset into the UTF-8 text
  size_t length = 0;  // bytes
  bool chinese = false;
};

// Code points of the UTF-8 text; a malformed byte reads as U+FFFD.
std::vector<unsigned> decodeUtf8(const std::string& text, std::vector<size_t>* offsets);
bool isChinese(unsigned codePoint);
std::vector<TextRun> splitRuns(const std::string& text, const HostFonts& fonts);

}  // namespace imapview
