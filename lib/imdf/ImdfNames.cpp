#include "ImdfNames.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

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

// Simplified script first: it is what most of the search index's users type.
int chineseRank(const std::string& tag) {
  if (tag == "zh-hans") return 0;
  if (tag == "zh-cn") return 1;
  if (tag == "zh-sg") return 2;
  if (tag == "zh") return 3;
  if (startsWith(tag, "zh-hans-")) return 4;
  if (startsWith(tag, "zh-")) return 5;
  return -1;
}

// The best text for `language` among `texts`, or empty.
std::string bestText(const std::vector<std::pair<std::string, std::string>>& texts,
                     const std::string& language) {
  if (language.empty()) return "";
  int best = 1000;
  std::string found;
  for (const auto& t : texts) {
    const int rank = languageRank(t.first, language);
    if (rank >= 0 && rank < best) {
      best = rank;
      found = t.second;
    }
  }
  return found;
}

}  // namespace

std::string baseLanguage(const std::string& tag) {
  const std::string lower = lowerAscii(tag);
  return lower.substr(0, lower.find('-'));
}

int languageRank(const std::string& tag, const std::string& language) {
  if (tag == language) return 0;
  const std::string base = baseLanguage(language);
  if (base == "zh") {
    const int z = chineseRank(tag);
    return z < 0 ? -1 : 1 + z;
  }
  if (startsWith(tag, language + "-")) return 1;
  if (tag == base) return 2;
  if (startsWith(tag, base + "-")) return 3;
  return -1;
}

std::vector<std::pair<std::string, std::string>> labelTexts(const cJSON* labels) {
  std::vector<std::pair<std::string, std::string>> texts;
  if (!cJSON_IsObject(labels)) return texts;
  for (const cJSON* item = labels->child; item != nullptr; item = item->next) {
    if (!cJSON_IsString(item) || item->valuestring == nullptr || item->string == nullptr) continue;
    const std::string text = trimBlanks(item->valuestring);
    if (text.empty() || !imbjson::isValidUtf8(text, nullptr)) continue;
    texts.emplace_back(lowerAscii(item->string), text);
  }
  return texts;
}

PickedNames pickNames(const std::vector<std::pair<std::string, std::string>>& texts,
                      const NameLanguages& languages) {
  PickedNames names;
  if (texts.empty()) return names;
  names.fallback = texts.front().second;
  const std::string first = bestText(texts, languages.first);
  const std::string second = bestText(texts, languages.second);
  names.first = first;
  // A name without the venue's language keeps English before the second
  // language, so that it stays readable to most visitors.
  if (names.first.empty()) names.first = bestText(texts, "en");
  if (names.first.empty()) names.first = second;
  if (second != names.first) names.second = second;
  return names;
}

PickedNames pickNames(const cJSON* labels, const NameLanguages& languages) {
  return pickNames(labelTexts(labels), languages);
}

std::string combinedName(const PickedNames& names) {
  if (!names.first.empty() && !names.second.empty()) {
    if (names.first == names.second) return names.first;
    return names.first + " " + names.second;
  }
  if (!names.first.empty()) return names.first;
  if (!names.second.empty()) return names.second;
  return names.fallback;
}

std::string singleName(const PickedNames& names) {
  if (!names.first.empty()) return names.first;
  if (!names.second.empty()) return names.second;
  return names.fallback;
}

std::string cutUtf8(const std::string& text, size_t width) {
  if (text.size() <= width) return text;
  std::string out = text.substr(0, imbjson::utf8FitLength(text, width));
  while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
  return out;
}

namespace {

struct CodePoint {
  uint32_t value;
  size_t begin;  // byte offset
  size_t end;
};

// The code points of valid UTF-8 text.
std::vector<CodePoint> codePoints(const std::string& text) {
  std::vector<CodePoint> out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n && i + k < text.size(); ++k) {
      v = (v << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out.push_back({v, i, std::min(i + n, text.size())});
    i += n;
  }
  return out;
}

bool inRange(uint32_t v, uint32_t low, uint32_t high) { return v >= low && v <= high; }

// Code points that belong to the character before them: combining marks,
// joiners, variation selectors, skin-tone modifiers, Hangul vowel and final
// jamo, and the signs of Indic scripts. A cut never goes before one.
bool extendsPrevious(uint32_t v) {
  return inRange(v, 0x0300, 0x036F) || inRange(v, 0x0483, 0x0489) || inRange(v, 0x0591, 0x05BD) ||
         inRange(v, 0x0610, 0x061A) || inRange(v, 0x064B, 0x065F) || v == 0x0670 ||
         inRange(v, 0x0900, 0x0903) || inRange(v, 0x093A, 0x094F) || inRange(v, 0x0951, 0x0957) ||
         inRange(v, 0x0962, 0x0963) || inRange(v, 0x0981, 0x0983) || inRange(v, 0x09BC, 0x09D7) ||
         inRange(v, 0x0E31, 0x0E31) || inRange(v, 0x0E34, 0x0E3A) || inRange(v, 0x0E47, 0x0E4E) ||
         inRange(v, 0x1160, 0x11FF) || inRange(v, 0x1AB0, 0x1AFF) || inRange(v, 0x1DC0, 0x1DFF) ||
         v == 0x200C || v == 0x200D || inRange(v, 0x20D0, 0x20FF) || inRange(v, 0x302A, 0x302F) ||
         inRange(v, 0x3099, 0x309A) || inRange(v, 0xD7B0, 0xD7FF) || inRange(v, 0xFE00, 0xFE0F) ||
         inRange(v, 0xFE20, 0xFE2F) || inRange(v, 0x1F3FB, 0x1F3FF) ||
         inRange(v, 0xE0020, 0xE007F) || inRange(v, 0xE0100, 0xE01EF);
}

bool isRegionalIndicator(uint32_t v) { return inRange(v, 0x1F1E6, 0x1F1FF); }

// Scripts written without blanks between words: every character boundary
// between two of them may end a line, so a name may be cut there.
bool writtenWithoutBlanks(uint32_t v) {
  return inRange(v, 0x2E80, 0x2FFF) || inRange(v, 0x3040, 0x30FF) || inRange(v, 0x3400, 0x4DBF) ||
         inRange(v, 0x4E00, 0x9FFF) || inRange(v, 0xF900, 0xFAFF) || inRange(v, 0xFF66, 0xFF9F) ||
         inRange(v, 0x20000, 0x3FFFF);
}

bool isBlank(uint32_t v) { return v == ' ' || v == '\t' || v == 0xA0 || v == 0x3000; }

// Marks that end a part of a name ("Level 1 - North", "Hall A/B"): a cut
// may follow them, and they are not left dangling at its end.
bool isSeparator(uint32_t v) {
  return v == '-' || v == '/' || v == ',' || v == ';' || v == ':' || v == '|' || v == 0xB7 ||
         v == 0x2013 || v == 0x2014 || v == 0x3001 || v == 0x30FB;
}

// Drops trailing blanks and separators ("Lift -" becomes "Lift").
std::string trimEnd(const std::string& text) {
  std::vector<CodePoint> points = codePoints(text);
  size_t end = text.size();
  while (!points.empty() && (isBlank(points.back().value) || isSeparator(points.back().value))) {
    end = points.back().begin;
    points.pop_back();
  }
  return text.substr(0, end);
}

// Whether the boundary before code point `i` lies inside one character as a
// reader sees it (a letter and its accents, an emoji sequence, a flag).
bool insideCharacter(const std::vector<CodePoint>& points, size_t i) {
  if (i == 0 || i >= points.size()) return false;
  if (extendsPrevious(points[i].value) || points[i - 1].value == 0x200D) return true;
  if (isRegionalIndicator(points[i].value) && isRegionalIndicator(points[i - 1].value)) {
    // Flags are pairs: a boundary after an odd run of indicators splits one.
    size_t run = 0;
    for (size_t k = i; k > 0 && isRegionalIndicator(points[k - 1].value); --k) ++run;
    return run % 2 == 1;
  }
  return false;
}

}  // namespace

std::string cutAtWord(const std::string& text, size_t width) {
  if (text.size() <= width) return text;
  const std::vector<CodePoint> points = codePoints(text);
  size_t wordCut = 0;
  size_t characterCut = 0;
  for (size_t i = 1; i < points.size() && points[i].begin <= width; ++i) {
    if (insideCharacter(points, i)) continue;
    characterCut = points[i].begin;
    const uint32_t before = points[i - 1].value;
    const uint32_t after = points[i].value;
    if (isBlank(after) || isBlank(before) || isSeparator(before) || isSeparator(after) ||
        (writtenWithoutBlanks(before) && !extendsPrevious(after)) || writtenWithoutBlanks(after)) {
      if (!trimEnd(text.substr(0, points[i].begin)).empty()) wordCut = points[i].begin;
    }
  }
  // One word longer than the field is all a cut inside a word is left for.
  const size_t cut = wordCut > 0 ? wordCut : characterCut;
  return trimEnd(text.substr(0, cut));
}

std::string fitName(const PickedNames& names, size_t width, bool* cut,
                    const std::string& shortName) {
  const std::string full = combinedName(names);
  if (cut != nullptr) *cut = full.size() > width;
  if (full.size() <= width) return full;
  // The venue's own language alone reads whole; a name cut short reads
  // wrong in both.
  const std::string own = singleName(names);
  if (own.size() <= width) return own;
  if (!shortName.empty() && shortName.size() <= width) return shortName;
  return cutAtWord(own, width);
}

}  // namespace imdf
