// Names from IMDF labels. An IMDF name is an object of language-tagged texts
// ({"en": "Harbour Coffee", "zh-Hans": "海港咖啡"}); the building records hold
// one text per name field. A name is written in the venue's own language
// first and, where the field has room, a second language after it
// ("Harbour Coffee 海港咖啡", "Аудитория 101 Lecture hall 101"), so that a
// search in either language finds it.
#pragma once

#include <cJSON.h>

#include <string>
#include <utility>
#include <vector>

namespace imdf {

// The two languages a venue's names are written in: lower-case tags ("ru",
// "en", "zh-hans"); `second` is empty when the venue has only one.
struct NameLanguages {
  std::string first = "en";
  std::string second = "zh";
};

// How well `tag` stands for `language` (both lower case): 0 is the language
// itself, higher numbers are looser matches (a region or script of it);
// -1 when it is another language. Chinese prefers the simplified script:
// zh-Hans, zh-CN, zh-SG, zh, zh-Hans-*, then other zh-* tags.
int languageRank(const std::string& tag, const std::string& language);

// The base language of a tag: "zh" for "zh-Hant-TW".
std::string baseLanguage(const std::string& tag);

// The texts picked from one labels object.
struct PickedNames {
  std::string first;     // the first language's text, else English, else the second's, else any
  std::string second;    // the second language's text when it differs from `first`
  std::string fallback;  // the first text of any language

  bool empty() const { return first.empty() && second.empty() && fallback.empty(); }
};

// Reads a labels object. Tags compare without regard to case; texts that
// are not strings, not valid UTF-8 or only blanks are skipped; surrounding
// blanks are trimmed. Among equally good tags the first in the file wins.
PickedNames pickNames(const cJSON* labels, const NameLanguages& languages = NameLanguages());

// The same from (tag, text) pairs, for names this tool supplies itself.
PickedNames pickNames(const std::vector<std::pair<std::string, std::string>>& texts,
                      const NameLanguages& languages);

// The valid (lower-case tag, trimmed text) pairs of a labels object.
std::vector<std::pair<std::string, std::string>> labelTexts(const cJSON* labels);

// "first second" when both exist and differ, else whichever exists, else the
// fallback.
std::string combinedName(const PickedNames& names);

// The first language's text, else the second's, else the fallback: for
// fields where one language reads better (floor and building names).
std::string singleName(const PickedNames& names);

// The combined name fitted into `width` bytes, deterministically:
//  1. the combined name when it fits;
//  2. else the first language's text alone (singleName) when it fits;
//  3. else `shortName` (the feature's short name in the venue's language)
//     when there is one and it fits;
//  4. else the first language's text cut at a word boundary (cutAtWord).
// A name cut inside a word or a character reads wrong in every language,
// so the second language goes first. `cut` (optional) says whether the
// combined name had to be shortened.
std::string fitName(const PickedNames& names, size_t width, bool* cut,
                    const std::string& shortName = std::string());

// The longest beginning of `text` that fits in `width` bytes without cutting
// a UTF-8 character, with trailing blanks dropped. `text` must be valid UTF-8.
std::string cutUtf8(const std::string& text, size_t width);

// The longest beginning of `text` that fits in `width` bytes and ends at a
// word boundary: before or after a blank, after a separator ("-", "/", ","),
// or between characters of scripts written without blanks (Chinese,
// Japanese); trailing blanks and separators are dropped. Only a first word
// longer than the field is cut inside, and then never inside a character as
// a reader sees it (a letter with its combining marks, a Hangul syllable of
// conjoining jamo, an emoji sequence, a flag). `text` must be valid UTF-8.
std::string cutAtWord(const std::string& text, size_t width);

}  // namespace imdf
