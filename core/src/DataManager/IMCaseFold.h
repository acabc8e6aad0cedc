// Case folding for search: names and query words are compared after Unicode's
// simple case folding, so "Лекторий" finds "лекторий", "ΑΊΘΟΥΣΑ" finds
// "αίθουσα" and "ＡＢＣ" finds "ａｂｃ". Simple folding maps one character to
// one character; ASCII letters fold to lower case as before.
#pragma once

#include <cstddef>
#include <string>

namespace IMData {

class IMCaseFold {
 public:
  // The code point c folds to (c itself when it has no folding).
  static unsigned foldCodePoint(unsigned c);
  // Folds the UTF-8 character at in[0..available) into out (at most 4
  // bytes) and returns its length; *consumed is the input bytes read. A
  // byte that does not start a well-formed character is copied as it is,
  // alone, so folding never loses or invents bytes of broken text.
  static int foldCharacter(const unsigned char* in, int available, unsigned char out[4],
                           int* consumed);
  // Every character of text folded.
  static std::string foldText(const char* text, size_t length);
};

}  // namespace IMData
