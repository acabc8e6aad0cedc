/*
 * Picks an English, a Chinese and a first-seen text from a labels object and turns them into one
 * name. pickNames walks the object once, ranks each tag and fills a PickedNames; the other
 * functions only read that result. fitName starts from combinedName and falls back on cutUtf8 when
 * the name is over the width. Widths count bytes, not characters.
 */
#include "ImdfNames.h"

#include <cctype>

#include "Utf8.h"

namespace imdf {

namespace {

std::string lowerAscii(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::string trimBlanks(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// Lower is better; -1 for tags that are not English.
int englishRank(const std::string& tag) {
  if (tag == "en") return 0;
  if (startsWith(tag, "en-")) return 1;
  return -1;
}

// Simplified script first: it is what the search index's users type.
int chineseRank(const std::string& tag) {
  if (tag == "zh-hans") return 0;
  if (tag == "zh-cn") return 1;
  if (tag == "zh-sg") return 2;
  if (tag == "zh") return 3;
  // Has to stand before the plain zh- test, which matches the same tags: zh-hans-cn gets 4 here
  // and would get 5 there, level with zh-hant.
  if (startsWith(tag, "zh-hans-")) return 4;
  if (startsWith(tag, "zh-")) return 5;
  return -1;
}

}  // namespace

PickedNames pickNames(const cJSON* labels) {
  PickedNames names;
  if (!cJSON_IsObject(labels)) return names;
  // 100 lies above every rank, so the first match is taken; after that only a strictly lower rank
  // replaces it. Given en-GB, en-US and en in that order, en-GB stays ahead of en-US and then
  // gives way to en.
  int bestEnglish = 100;
  int bestChinese = 100;
  for (const cJSON* item = labels->child; item != nullptr; item = item->next) {
    if (!cJSON_IsString(item) || item->valuestring == nullptr || item->string == nullptr) continue;
    const std::string text = trimBlanks(item->valuestring);
    if (text.empty() || !imbjson::isValidUtf8(text, nullptr)) continue;
    const std::string tag = lowerAscii(item->string);
    if (names.fallback.empty()) names.fallback = text;
    const int e = englishRank(tag);
    if (e >= 0 && e < bestEnglish) {
      bestEnglish = e;
      names.english = text;
    }
    const int z = chineseRank(tag);
    if (z >= 0 && z < bestChinese) {
      bestChinese = z;
      names.chinese = text;
    }
  }
  return names;
}

std::string combinedName(const PickedNames& names) {
  if (!names.english.empty() && !names.chinese.empty()) {
    if (names.english == names.chinese) return names.english;
    return names.english + " " + names.chinese;
  }
  if (!names.english.empty()) return names.english;
  if (!names.chinese.empty()) return names.chinese;
  return names.fallback;
}

std::string singleName(const PickedNames& names) {
  if (!names.english.empty()) return names.english;
  if (!names.chinese.empty()) return names.chinese;
  return names.fallback;
}

std::string cutUtf8(const std::string& text, size_t width) {
  if (text.size() <= width) return text;
  std::string out = text.substr(0, imbjson::utf8FitLength(text, width));
  while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
  return out;
}

std::string fitName(const PickedNames& names, size_t width, bool* cut) {
  const std::string full = combinedName(names);
  if (cut != nullptr) *cut = full.size() > width;
  if (full.size() <= width) return full;
  const bool both =
      !names.english.empty() && !names.chinese.empty() && names.english != names.chinese;
  // With Harbour Coffee (14 bytes) and 海港咖啡 (12), the combined name takes 27 bytes. At width 24
  // the English part gets 24 - 12 - 1 = 11 bytes, and "Harbour Cof 海港咖啡" fills the field exactly.
  // The subtraction cannot drop below zero, because the Chinese text is at least one byte and at
  // most half the width.
  if (both && names.chinese.size() * 2 <= width) {
    const std::string english = cutUtf8(names.english, width - names.chinese.size() - 1);
    // Empty when not even the first English character fits; the combined name is then cut as a
    // whole.
    if (!english.empty()) return english + " " + names.chinese;
  }
  return cutUtf8(full, width);
}

}  // namespace imdf
