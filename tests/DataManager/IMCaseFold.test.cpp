#include "IMCaseFold.h"

#include <gtest/gtest.h>

#include <string>

#include "CaseName.h"

namespace {

struct FoldCase {
  const char* script;
  std::string text;
  std::string folded;
};

class CaseFoldCases : public ::testing::TestWithParam<FoldCase> {};

TEST_P(CaseFoldCases, FoldsEveryCharacter) {
  const FoldCase& c = GetParam();
  EXPECT_EQ(IMData::IMCaseFold::foldText(c.text.data(), c.text.size()), c.folded);
  // Folding is idempotent: folded text folds to itself.
  EXPECT_EQ(IMData::IMCaseFold::foldText(c.folded.data(), c.folded.size()), c.folded);
}

INSTANTIATE_TEST_SUITE_P(
    IMCaseFold, CaseFoldCases,
    ::testing::Values(FoldCase{"ascii", "Corner COFFEE 2F", "corner coffee 2f"},
                      FoldCase{"russian", "ЛЕКТОРИЙ Лекторий Ёлка", "лекторий лекторий ёлка"},
                      // Both sigmas fold to the medial one; tonos letters keep their accent.
                      FoldCase{"greek", "ΑΊΘΟΥΣΑ αίθουσας", "αίθουσα αίθουσασ"},
                      // Simple folding keeps one character for one: capital sharp s folds
                      // to ß, not to "ss".
                      FoldCase{"german", "ÄRZTE Übung ẞ", "ärzte übung ß"},
                      FoldCase{"fullwidth", "ＡＢＣ　Ｒｏｏｍ１", "ａｂｃ　ｒｏｏｍ１"},
                      FoldCase{"accented", "CAFÉ ÑANDÚ ŁÓDŹ", "café ñandú łódź"},
                      // Folding may change the length in bytes.
                      FoldCase{"kelvin", "\xE2\x84\xAA", "k"},
                      FoldCase{"beyond the BMP", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},
                      FoldCase{"cjk", "咖啡馆 一层", "咖啡馆 一层"},
                      // Bytes that are no character pass unchanged, one by one.
                      FoldCase{"broken", std::string("\xD0\xC0\x80\xFF\xE0\x80", 6),
                               std::string("\xD0\xC0\x80\xFF\xE0\x80", 6)},
                      FoldCase{"cut short", std::string("A\xD0", 2), std::string("a\xD0", 2)}),
    [](const auto& info) { return imtest::caseNameOf(info.param.script); });

TEST(IMCaseFold, CodePointsWithoutFoldingStay) {
  for (unsigned c : {0x30u, 0x61u, 0x3C3u, 0x4E00u, 0xFF41u, 0xD800u, 0x10FFFFu}) {
    EXPECT_EQ(IMData::IMCaseFold::foldCodePoint(c), c) << std::hex << c;
  }
  EXPECT_EQ(IMData::IMCaseFold::foldCodePoint(0x3A3), 0x3C3u);
  EXPECT_EQ(IMData::IMCaseFold::foldCodePoint(0x3C2), 0x3C3u);
  EXPECT_EQ(IMData::IMCaseFold::foldCodePoint(0x41B), 0x43Bu);
  EXPECT_EQ(IMData::IMCaseFold::foldCodePoint(0xFF21), 0xFF41u);
}

}  // namespace
