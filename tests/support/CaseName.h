// Readable, stable names for parameterised test cases, made from what each
// case holds, so that ctest lists them by content and -R can select them.
#pragma once

#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>

namespace imtest {

// Letters and digits are kept; a character beyond ASCII becomes its code
// point ("U54C8"); "-" and "." read "minus" and "p" (minus0p5),
// other punctuation becomes a word ("," comma, a line feed lf), so that texts that differ only
// there keep their own names; blanks and anything else become "_". An empty text is "empty".
inline std::string caseNameOf(const std::string& text) {
  static const struct {
    char c;
    const char* word;
  } kWords[] = {{',', "comma"}, {'\n', "lf"},   {'\t', "tab"},  {';', "semi"},
                {':', "colon"}, {'*', "star"},  {'"', "quote"}, {'\'', "apos"},
                {'(', "open"},  {')', "close"}, {'/', "slash"}, {'#', "hash"},
                {'+', "plus"},  {'=', "eq"},    {'\\', "bs"},   {'\0', "nul"}};
  std::string name;
  auto append = [&](const std::string& part) {
    if (!name.empty() && name.back() != '_') name += '_';
    name += part;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      unsigned point = length == 1 ? c : c & (0x7F >> length);
      for (int k = 1; k < length && i + 1 < text.size(); ++k) {
        point = (point << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
      }
      char code[16];
      snprintf(code, sizeof code, "U%X", point);
      append(code);
      continue;
    }
    if (std::isalnum(c)) {
      name += static_cast<char>(c);
      continue;
    }
    // Signs and decimal points stay inside their number: -0.5 is minus0p5.
    if (c == '-' || c == '.') {
      name += c == '-' ? "minus" : "p";
      continue;
    }
    const char* word = nullptr;
    for (const auto& w : kWords) {
      if (w.c == static_cast<char>(c)) word = w.word;
    }
    if (word != nullptr) {
      append(word);
      name += '_';
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "empty" : name;
}

// The parts written one after another with blanks between, then named.
template <typename... Parts>
std::string caseName(const Parts&... parts) {
  std::ostringstream text;
  text << std::boolalpha;
  ((text << parts << ' '), ...);
  return caseNameOf(text.str());
}

}  // namespace imtest
