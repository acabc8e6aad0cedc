/*
 * Decodes a UTF-8 label into code points and groups neighbours of the same kind into runs. The
 * decoder also records where each code point starts, which lets splitRuns scan code points yet
 * report byte ranges. The runs cover the text in order without gaps, and empty text gives none.
 */
#include "TextRuns.h"

namespace imapview {

std::vector<unsigned> decodeUtf8(const std::string& text, std::vector<size_t>* offsets) {
  std::vector<unsigned> points;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    unsigned cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = extra >= 0 && i + extra < text.size();
    for (int k = 1; ok && k <= extra; k++) {
      unsigned char c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (offsets != nullptr) offsets->push_back(i);
    if (!ok) {
      points.push_back(0xFFFD);
      // Stepping one byte lets decoding resume at the next valid lead byte; a cut-off E4 B8 gives
      // two U+FFFD.
      i += 1;
    } else {
      points.push_back(cp);
      i += 1 + extra;
    }
  }
  // This closing entry keeps offsets[end] valid when a run reaches the end of the text.
  if (offsets != nullptr) offsets->push_back(text.size());
  return points;
}

bool isChinese(unsigned cp) {
  return (cp >= 0x2E80 && cp <= 0x2FDF) ||  // radicals
         (cp >= 0x3000 && cp <= 0x303F) ||  // CJK symbols and punctuation
         (cp >= 0x3400 && cp <= 0x4DBF) ||  // extension A
         (cp >= 0x4E00 && cp <= 0x9FFF) ||  // unified ideographs
         (cp >= 0xF900 && cp <= 0xFAFF) ||  // compatibility ideographs
         (cp >= 0xFF00 && cp <= 0xFFEF) ||  // half-width and full-width forms
         (cp >= 0x20000 && cp <= 0x3134F);  // supplementary ideographs
}

std::vector<TextRun> splitRuns(const std::string& text, const HostFonts& fonts) {
  std::vector<size_t> offsets;
  std::vector<unsigned> points = decodeUtf8(text, &offsets);
  std::vector<TextRun> runs;
  size_t i = 0;
  while (i < points.size()) {
    bool chinese = isChinese(points[i]);
    size_t end = i;
    bool latinShowsAll = true;
    while (end < points.size() && isChinese(points[end]) == chinese) {
      if (!fonts.latinCovers(points[end])) latinShowsAll = false;
      end++;
    }
    TextRun run;
    run.start = offsets[i];
    // For "A中b" the offsets are 0, 1, 4, 5, so the middle run has start 1 and length 3.
    run.length = offsets[end] - offsets[i];
    run.chinese = chinese || !latinShowsAll;
    runs.push_back(run);
    i = end;
  }
  return runs;
}

}  // namespace imapview
