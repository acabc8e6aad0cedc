/*
 * Checks how a parser cuts text into words and lines, counts words, and writes text back into a
 * buffer. Table rows drive the reading and counting cases, with a fresh parser per row. The write
 * tests start from a buffer of known size and compare its bytes and the position that a call
 * returns. Position is the state that links the calls: reads and writes move it, while counting
 * from it leaves it alone. The last test feeds random unterminated text to the four readers and
 * checks bounds and progress instead of exact words.
 */
#include "IMParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "IndoorLog.h"
#include "LogCapture.h"
#include "CaseName.h"

using IndoorMap::IMBuffer;
using IndoorMap::IMParser;

namespace {

// The null check matters because building a std::string from a null pointer is undefined. Passing
// the length keeps NUL bytes inside a word and copes with views that have no terminator.
std::string text(const IMBuffer& b) {
  return b.getBuffer() ? std::string(b.getBuffer(), b.getLength()) : std::string();
}

enum Reader { kSeparator, kSeparators, kIdentifier, kLine };

namespace {

struct ReadCase {
  const char* name;
  const char* text;
  Reader reader;
  const char* separators;  // kSeparator uses the first byte
  std::vector<std::string> words;
};

}  // namespace

// The argument type picks the overload: one char is a single separator, a pointer is a set of
// separators, and no argument reads an identifier. The return after the switch covers a value
// outside the enum.
IMBuffer readNext(IMParser& p, const ReadCase& c) {
  switch (c.reader) {
    case kSeparator:
      return p.getWord(c.separators[0]);
    case kSeparators:
      return p.getWord(c.separators);
    case kIdentifier:
      return p.getWord();
    case kLine:
      return p.getLine();
  }
  return IMBuffer();
}

}  // namespace

class IMParserRead : public ::testing::TestWithParam<ReadCase> {};

// Reads until the text is used up; the result must list exactly the words the
// style, type-map and door readers expect to see.
TEST_P(IMParserRead, CutsTextIntoWords) {
  const ReadCase& c = GetParam();
  IMParser p(c.text);
  // The limit of 20 words ends the loop when a reader stops advancing, so such a case fails on the
  // comparison instead of hanging.
  std::vector<std::string> words;
  while (p.getLeft() > 0 && words.size() < 20) words.push_back(text(readNext(p, c)));
  EXPECT_EQ(words, c.words);
}

// A separator takes a directly following line break with it, so "a,\nb" gives two words and no
// empty one between them. A separator at the very end leaves nothing to read, so "a,b," gives two
// words, while ",a" does start with an empty one.
INSTANTIATE_TEST_SUITE_P(
    Cases, IMParserRead,
    ::testing::Values(
        ReadCase{"EmptyWordBetweenSeparators", "a,,c", kSeparator, ",", {"a", "", "c"}},
        ReadCase{"LineBreakRunsAreSkipped", "a,b\r\n\r\nc", kSeparator, ",", {"a", "b", "c"}},
        ReadCase{"SeparatorAtLineEndEatsTheBreak", "a,\nb", kSeparator, ",", {"a", "b"}},
        ReadCase{"TrailingSeparatorEndsTheText", "a,b,", kSeparator, ",", {"a", "b"}},
        ReadCase{"LeadingSeparatorIsAnEmptyWord", ",a", kSeparator, ",", {"", "a"}},
        ReadCase{"BlanksBelongToWords", " a , b", kSeparator, ",", {" a ", " b"}},
        ReadCase{"AnyOfSeveralSeparators", "x;y,z", kSeparators, ";,", {"x", "y", "z"}},
        ReadCase{"NoSeparatorsMeansLines", "a b\nc", kSeparators, "", {"a b", "c"}},
        ReadCase{"IdentifierEndsAtOtherBytes", "abc_1+x", kIdentifier, "", {"abc_1", "x"}},
        ReadCase{"IdentifierAtLineEnd", "id1\r\nid2", kIdentifier, "", {"id1", "id2"}},
        ReadCase{"LinesWithoutBreaks", "l1\r\nl2\n\n\nl3", kLine, "", {"l1", "l2", "l3"}},
        ReadCase{"LineKeepsSeparators", "1,a,2\n3,b,4\n", kLine, "", {"1,a,2", "3,b,4"}},
        ReadCase{"CarriageReturnEndsALine", "a\rb", kLine, "", {"a", "b"}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(IMParser, NullSeparatorsMeanLineEndsOnly) {
  IMParser p("a,b\nc");
  EXPECT_EQ(text(p.getWord(static_cast<const char*>(nullptr))), "a,b");
  // Three bytes of word plus the line feed are used up, so the next read starts at c.
  EXPECT_EQ(p.getPosition(), 4);
}

TEST(IMParser, IdentifierWordLeavesPositionAfterTheTerminator) {
  IMParser p("abc_1+x");
  EXPECT_EQ(text(p.getWord()), "abc_1");
  // The word covers offsets 0 to 4 and the plus sign at 5 is consumed as its terminator, which
  // leaves x at 6.
  EXPECT_EQ(p.getPosition(), 6);
}

TEST(IMParser, ReadingAtOrAfterTheEndGivesEmptyWordAndDoesNotMove) {
  IMParser p("ab");
  EXPECT_EQ(text(p.getWord(',')), "ab");
  EXPECT_EQ(p.getPosition(), 2);
  EXPECT_TRUE(p.getWord(',').isEmpty());
  EXPECT_TRUE(p.getLine().isEmpty());
  EXPECT_TRUE(p.getWord().isEmpty());
  EXPECT_EQ(p.getPosition(), 2);

  // An explicit position is stored even when it lies outside the two bytes of text. The read then
  // returns an empty word and leaves the position where the caller put it.
  EXPECT_TRUE(p.getWord(',', 7).isEmpty());
  EXPECT_EQ(p.getPosition(), 7);
  EXPECT_TRUE(p.getWord(',', -3).isEmpty());
  EXPECT_EQ(p.getPosition(), -3);
}

TEST(IMParser, PositionArgumentStartsTheRead) {
  IMParser p("ab,cd\nef");
  EXPECT_EQ(text(p.getWord(',', 3)), "cd");
  // The word fills offsets 3 and 4 and the line feed at 5 is consumed, giving 6.
  EXPECT_EQ(p.getPosition(), 6);
  EXPECT_EQ(text(p.getWord(",", 1)), "b");
  // An int argument is a start position, not a separator, so this reads an identifier from offset
  // 4.
  EXPECT_EQ(text(p.getWord(4)), "d");
  // getLine honours its position like the word readers.
  EXPECT_EQ(text(p.getLine(1)), "b,cd");
  EXPECT_EQ(text(p.getLine()), "ef");
}

TEST(IMParser, WordsOfALineParser) {
  // How the door and style readers split text: lines first, then words of
  // each line through a parser over the line's view.
  IMParser lines("a,b,c,d,e,f,10.5,20.5\r\nshort,1\n");
  // The second parser is bounded by the length of the line, so its words cannot run into
  // "short,1". Reading them does not move the first parser.
  IMParser words(lines.getLine());
  std::vector<std::string> got;
  while (words.getLeft() > 0) got.push_back(text(words.getWord(',')));
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "10.5", "20.5"}));
  EXPECT_EQ(text(lines.getLine()), "short,1");
  EXPECT_EQ(lines.getLeft(), 0);
}

namespace {

// The expected count is the separators from position onward plus one, and line breaks do not
// count. From 0, "a,b\nc,d" holds two commas and gives 3, although reading it would yield four
// words. A position at or beyond the end, or a negative one, gives 0.
struct CountCase {
  const char* text;
  int position;
  int expected;
};

}  // namespace

class IMParserCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(IMParserCount, CountsSeparatorsToTheEndOfTheText) {
  IMParser p(GetParam().text);
  EXPECT_EQ(p.countWord(',', GetParam().position), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, IMParserCount,
                         ::testing::Values(CountCase{"a,b\nc,d", 0, 3}, CountCase{"a,b\nc,d", 2, 2},
                                           CountCase{"a,b\nc,d", 6, 1}, CountCase{"abc", 0, 1},
                                           CountCase{",,", 0, 3}, CountCase{"a,b", 3, 0},
                                           CountCase{"a,b", -2, 0}, CountCase{"", 0, 0}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return imtest::caseName("text", c.text, "from", c.position);
                         });

TEST(IMParser, CountWordUsesAndKeepsTheCurrentPosition) {
  IMParser p("a,b,c");
  p.getWord(',');
  // The position is 2 after "a,", and the remaining "b,c" holds one comma, so the count is 2.
  EXPECT_EQ(p.countWord(','), 2);
  EXPECT_EQ(p.getPosition(), 2);
  EXPECT_EQ(text(p.getWord(',')), "b");
}

// Turns debug logging on for a test and puts the earlier setting back afterwards, so that the
// switch does not leak into other tests.
class IMParserLogging : public ::testing::Test {
 protected:
  void SetUp() override {
    mWasOn = IndoorLog::getDebug();
    IndoorLog::setDebug(true);
  }
  void TearDown() override { IndoorLog::setDebug(mWasOn); }
  bool mWasOn = false;
};

TEST_F(IMParserLogging, CountWordOutsideTheTextLogsTheCheck) {
  imtest::LogCapture log;
  IMParser p("a,b");
  EXPECT_EQ(p.countWord(',', 3), 0);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].tag, "IndoorLog");
  // Calling rfind with position 0 is a prefix test; the text after the parenthesis is not compared
  // here.
  EXPECT_EQ(log.lines()[0].message.rfind("mPosition >= 0 && mPosition < mLength=0 (", 0), 0u)
      << log.lines()[0].message;
  EXPECT_TRUE(log.contains("IMParser.cpp:"));
}

TEST_F(IMParserLogging, CountWordInsideTheTextLogsNothing) {
  imtest::LogCapture log;
  IMParser p("a,b");
  EXPECT_EQ(p.countWord(',', 0), 2);
  EXPECT_TRUE(log.lines().empty());
}

TEST(IMParser, SetLineAppendsLineFeedAndClipsAtTheEnd) {
  IMParser p(IMBuffer(nullptr, 8));
  ASSERT_TRUE(p.isOwned());
  // Three letters and the line feed make 4, the offset at which the next line is written.
  EXPECT_EQ(p.setLine("abc"), 4);
  // Only four bytes are left: "defg" fits, and the line feed replaces its last byte.
  EXPECT_EQ(p.setLine("defgh"), 8);
  EXPECT_EQ(text(p), "abc\ndef\n");
  // A full text still ends its line; nothing is written beyond it.
  EXPECT_EQ(p.setLine("x"), 8);
  EXPECT_EQ(text(p), "abc\ndef\n");
}

TEST(IMParser, SetBufferWritesAtThePositionWithoutLineFeed) {
  IMParser p(IMBuffer(nullptr, 6));
  // The dots give the bytes a known value, so the comparisons show which ones a write left
  // untouched.
  memset(p.getBuffer(), '.', 6);
  EXPECT_EQ(p.setBuffer(IMBuffer("ab"), 2), 4);
  EXPECT_EQ(text(p), "..ab..");
  EXPECT_EQ(p.setLine(IMBuffer("z"), 0), 2);
  EXPECT_EQ(text(p), "z\nab..");
}

TEST(IMParser, WritingOutsideTheTextChangesNothing) {
  IMParser p(IMBuffer(nullptr, 4));
  memset(p.getBuffer(), '.', 4);
  // The requested position comes back unchanged, both before the start and past the end, while the
  // dots stay as they were.
  EXPECT_EQ(p.setBuffer(IMBuffer("ab"), -2), -2);
  EXPECT_EQ(p.setLine("ab", 9), 9);
  EXPECT_EQ(text(p), "....");
}

TEST(IMParser, ParserOverAnOwnedBufferWritesIntoIt) {
  IMBuffer out(nullptr, 4);
  // A named buffer is wrapped without taking ownership, so both objects share the same bytes and
  // out has to outlive the writer.
  IMParser writer(out);
  EXPECT_FALSE(writer.isOwned());
  writer.setLine("ab");
  // Only three bytes are compared because the fourth was not written here.
  EXPECT_EQ(text(out).substr(0, 3), "ab\n");
}

TEST(IMParser, MovedParserKeepsItsOwnBytes) {
  IMParser first(IMBuffer(nullptr, 4));
  first.setLine("ab");
  // The move hands over both the ownership and the position, which is 3 after "ab" and its line
  // feed. A copy, by contrast, is a view on the same bytes and must not outlive the owner.
  IMParser second(std::move(first));
  EXPECT_TRUE(second.isOwned());
  EXPECT_FALSE(first.isOwned());
  EXPECT_EQ(second.getPosition(), 3);
  second.setPosition(0);
  EXPECT_EQ(text(second.getLine()), "ab");
  IMParser copy(second);
  EXPECT_FALSE(copy.isOwned());
  EXPECT_EQ(copy.getBuffer(), second.getBuffer());
}

// Texts without a final NUL, made of the bytes the readers treat specially:
// every reader must stay inside the text, return words free of their
// terminators and make progress on every read until the text is used up.
TEST(IMParser, ReadersStayInsideUnterminatedTexts) {
  // A list of elements has no hidden terminator, so sizeof gives exactly the ten bytes. The NUL is
  // one of them, so zero bytes inside the text are tried too.
  const char alphabet[] = {'a', '_', '1', ',', ';', '\n', '\r', ' ', '+', '\0'};
  // The fixed seed produces the same texts on each run, so a failure can be repeated.
  std::mt19937 random(5);
  for (int round = 0; round < 400; ++round) {
    int length = 1 + static_cast<int>(random() % 24);
    std::unique_ptr<char[]> bytes(new char[length]);  // exact size: no NUL after the text
    for (int i = 0; i < length; ++i) bytes[i] = alphabet[random() % sizeof(alphabet)];
    for (int reader = 0; reader < 4; ++reader) {
      IMParser p(bytes.get(), length);
      int reads = 0;
      while (p.getLeft() > 0) {
        int before = p.getPosition();
        IMBuffer w = reader == 0   ? p.getWord(',')
                     : reader == 1 ? p.getWord(",;")
                     : reader == 2 ? p.getWord()
                                   : p.getLine();
        // Strict growth is what guarantees that the loop ends.
        ASSERT_GT(p.getPosition(), before);
        ASSERT_LE(p.getPosition(), length);
        // The word is a view that starts exactly where the read began: no bytes are skipped in
        // front and nothing is copied.
        ASSERT_EQ(w.getBuffer(), bytes.get() + before);
        ASSERT_LE(before + w.getLength(), length);
        for (int i = 0; i < w.getLength(); ++i) {
          ASSERT_NE(w.getBuffer()[i], '\n');
          ASSERT_NE(w.getBuffer()[i], '\r');
        }
        // A read uses up at least one byte, so there cannot be more reads than bytes.
        ASSERT_LE(++reads, length);
      }
    }
  }
}
