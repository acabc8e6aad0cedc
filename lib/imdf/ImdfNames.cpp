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

std::string fitName(const PickedNames& names, size_t width, bool* cut) {
  const std::string full = combinedName(names);
  if (cut != nullptr) *cut = full.size() > width;
  if (full.size() <= width) return full;
  const bool both = !names.first.empty() && !names.second.empty() && names.first != names.second;
  if (both && names.second.size() * 2 <= width) {
    const std::string first = cutUtf8(names.first, width - names.second.size() - 1);
    if (!first.empty()) return first + " " + names.second;
  }
  return cutUtf8(full, width);
}

}  // namespace imdf
