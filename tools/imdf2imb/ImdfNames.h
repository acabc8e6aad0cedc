// Names from IMDF labels. An IMDF name is an object of language-tagged texts
// ({"en": "Harbour Coffee", "zh-Hans": "海港咖啡"}); the building records hold
// one text per name field, and the sample data's convention is "English 中文"
// so that a search in either language finds the shop.
#pragma once

#include <cJSON.h>

#include <string>

namespace imdf {

// The texts picked from one labels object.
struct PickedNames {
  std::string english;   // "en", else the first "en-*" tag
  std::string chinese;   // by preference zh-Hans, zh-CN, zh-SG, zh, zh-Hans-*, other zh-*
  std::string fallback;  // the first text of any language, used when neither exists

  bool empty() const { return english.empty() && chinese.empty() && fallback.empty(); }
};

// Reads a labels object. Tags compare without regard to case; texts that
// are not strings, not valid UTF-8 or only blanks are skipped; surrounding
// blanks are trimmed. Among equally good tags the first in the file wins.
PickedNames pickNames(const cJSON* labels);

// "English 中文" when both exist and differ, else whichever exists, else the
// fallback.
std::string combinedName(const PickedNames& names);

// English, else Chinese, else the fallback: for fields where one language
// reads better (floor names, which the engine appends "层" to).
std::string singleName(const PickedNames& names);

// The combined name fitted into `width` bytes, deterministically:
//  1. the combined name when it fits;
//  2. else, when both languages exist and the Chinese text takes at most
//     half the field, the English part is shortened so that it, a blank and
//     the whole Chinese text fit (the Chinese text is what Chinese users
//     search for, and half the field leaves the English readable);
//  3. else the combined name shortened.
// Shortening cuts at a character boundary and drops trailing blanks; no
// ellipsis is added (it would take 3 of the few bytes). `cut` (optional)
// says whether the text had to be shortened.
std::string fitName(const PickedNames& names, size_t width, bool* cut);

// The longest beginning of `text` that fits in `width` bytes without cutting
// a UTF-8 character, with trailing blanks dropped. `text` must be valid UTF-8.
std::string cutUtf8(const std::string& text, size_t width);

}  // namespace imdf
