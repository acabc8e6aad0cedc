/*
 * Tests three text helpers for strings exchanged with the host. One puts a question mark in place
 * of each byte it does not accept, one splits a list at semicolons, and one rewrites surrogate
 * pairs as four-byte UTF-8.
 */
#include "IMHostText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CorrectionCase {
  const char* name;
  std::string input;
  std::string expected;
};

class Correction : public ::testing::TestWithParam<CorrectionCase> {};

TEST_P(Correction, ReplacesBytesThatStartNoWellFormedSequence) {
  const CorrectionCase& c = GetParam();
  tessaryn_indoor::string in(c.input.c_str());
  tessaryn_indoor::string out = IndoorMap::correctUTFChar(in);
  EXPECT_EQ(std::string(out.text()), c.expected);
  EXPECT_EQ(std::string(in.text()), c.input) << "the argument itself stays unchanged";
}

// ThreeByteLeadCutShort, traced: E5 lacks its second continuation byte and becomes one mark, then
// 92 stands alone and becomes another, and z is kept. A four-byte sequence is not kept even when
// well formed, and each of its bytes gets a mark.
INSTANTIATE_TEST_SUITE_P(
    IMHostText, Correction,
    ::testing::Values(CorrectionCase{"Ascii", "Shop 12", "Shop 12"},
                      CorrectionCase{"TwoAndThreeByteKept", "caf\xC3\xA9 \xE5\x92\x96",
                                     "caf\xC3\xA9 \xE5\x92\x96"},
                      CorrectionCase{"FourByteBecomesFourMarks", "a\xF0\x9F\x98\x80z", "a????z"},
                      CorrectionCase{"LoneContinuation", "a\x80z", "a?z"},
                      CorrectionCase{"TwoByteLeadWithoutContinuation", "\xC3z", "?z"},
                      CorrectionCase{"ThreeByteLeadCutShort", "\xE5\x92z", "??z"},
                      CorrectionCase{"LeadAtTheEnd", "ab\xE5", "ab?"}),
    [](const ::testing::TestParamInfo<CorrectionCase>& info) { return info.param.name; });

std::vector<std::string> split(const char* text) {
  tessaryn_indoor::vector<tessaryn_indoor::string> entries = IndoorMap::splitHostList(text);
  std::vector<std::string> out;
  for (unsigned i = 0; i < entries.size(); i++) out.push_back(entries[i].text());
  return out;
}

TEST(IMHostText, SplitKeepsEmptyPiecesButNotATrailingOne) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split("a;b"), (V{"a", "b"}));
  EXPECT_EQ(split("a;b;"), (V{"a", "b"}));
  EXPECT_EQ(split("a;;b"), (V{"a", "", "b"}));
  EXPECT_EQ(split(";a"), (V{"", "a"}));
  EXPECT_EQ(split(""), V{});
  // A null pointer gives an empty list, just like empty text.
  EXPECT_EQ(split(nullptr), V{});
  EXPECT_EQ(split("only"), (V{"only"}));
}

}  // namespace

namespace {

TEST(IMHostText, SurrogatePairsBecomeFourByteSequences) {
  // U+1F600 as the JVM hands it over: ED A0 BD, ED B8 80.
  tessaryn_indoor::string s = IndoorMap::standardUtf8FromModified("a\xED\xA0\xBD\xED\xB8\x80z");
  // The halves are D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, so six bytes become
  // four.
  EXPECT_EQ(std::string(s.text()), "a\xF0\x9F\x98\x80z");
}

TEST(IMHostText, OtherModifiedUtf8PassesUnchanged) {
  // C0 80 is how modified UTF-8 writes a zero byte. It stays as two bytes, since a real zero would
  // end the text early.
  const char* kept[] = {"Shop", "\xE5\x92\x96\xE5\x95\xA1", "nul\xC0\x80inside",
                        "lone\xED\xA0\xBDhigh", "\xED\xB8\x80low first"};
  for (const char* text : kept) {
    EXPECT_EQ(std::string(IndoorMap::standardUtf8FromModified(text).text()), text);
  }
  EXPECT_FALSE(IndoorMap::standardUtf8FromModified(nullptr).has_storage());
}

}  // namespace
