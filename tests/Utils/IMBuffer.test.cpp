/*
 * Checks a byte buffer that either borrows a caller's text or owns zeroed bytes it allocated. The
 * first tests fix which constructor arguments lead to which state and how copies and moves treat
 * ownership. Parameterised tables then run the character-class checks and the number readers over
 * short texts, where the classes judge every byte but the readers stop at the first one they
 * cannot use. The closing tests cover conversion to strings and trimming, whose result depends on
 * whether the bytes are owned.
 */
#include "IMBuffer.h"
#include "CaseName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

using IndoorMap::IMBuffer;

namespace {

// Takes the length from the buffer, since a borrowed part such as the first 3 bytes of "abcdef"
// has no NUL at its end.
std::string text(const IMBuffer& b) { return std::string(b.getBuffer(), b.getLength()); }

std::string text(const tessaryn_indoor::string& s) {
  // An empty string may have a null c_str(), which must not be handed to the std::string
  // constructor.
  return s.c_str() ? std::string(s.c_str(), s.size()) : std::string();
}

}  // namespace

TEST(IMBuffer, ZeroLengthTextCoversTheWholeCString) {
  char source[] = "hello";
  IMBuffer b(source);
  EXPECT_EQ(b.getLength(), 5);
  // The same address means the text is borrowed, so source has to outlive b.
  EXPECT_EQ(b.getBuffer(), source);
  EXPECT_FALSE(b.isOwned());
}

TEST(IMBuffer, NullTextWithLengthAllocatesZeroedOwnedBytes) {
  IMBuffer b(nullptr, 6);
  ASSERT_NE(b.getBuffer(), nullptr);
  EXPECT_EQ(b.getLength(), 6);
  EXPECT_TRUE(b.isOwned());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b.getBuffer()[i], 0);
}

TEST(IMBuffer, GivenLengthBorrowsPartOfTheText) {
  const char* source = "abcdef";
  IMBuffer b(source, 3);
  EXPECT_EQ(text(b), "abc");
  EXPECT_EQ(text(b.toString()), "abc");
  EXPECT_FALSE(b.isOwned());
}

TEST(IMBuffer, NegativeLengthAndNullTextAreEmpty) {
  // Only a zero length means "measure the text"; a negative one gives an empty buffer even though
  // the text has characters.
  EXPECT_TRUE(IMBuffer("abc", -4).isEmpty());
  EXPECT_TRUE(IMBuffer(nullptr, 0).isEmpty());
  EXPECT_TRUE(IMBuffer(nullptr, -1).isEmpty());
  EXPECT_TRUE(IMBuffer("").isEmpty());
}

// A copy must never free the bytes of an owned original (the sanitizer build
// catches a double free), and a move hands the ownership over.
TEST(IMBuffer, CopiesBorrowAndMovesTakeOver) {
  IMBuffer owned(nullptr, 4);
  {
    // The copies share the owner's bytes and so are valid only while it lives; the inner scope
    // ends them first.
    IMBuffer copy(owned);
    EXPECT_FALSE(copy.isOwned());
    EXPECT_EQ(copy.getBuffer(), owned.getBuffer());
    IMBuffer assigned;
    assigned = owned;
    EXPECT_FALSE(assigned.isOwned());
  }
  // Read before the move, so that the check below can prove the same allocation changed hands
  // without being copied.
  char* bytes = owned.getBuffer();
  IMBuffer moved(std::move(owned));
  EXPECT_TRUE(moved.isOwned());
  EXPECT_FALSE(owned.isOwned());
  EXPECT_EQ(moved.getBuffer(), bytes);
}

namespace {

struct ClassCase {
  const char* text;
  bool isInt, isIdent, isHex, isDouble;
};

}  // namespace

class IMBufferClasses : public ::testing::TestWithParam<ClassCase> {};

TEST_P(IMBufferClasses, TestsEveryByte) {
  const ClassCase& c = GetParam();
  // For "" the length passed is 0, which makes the constructor measure the text, again giving 0.
  IMBuffer b(c.text, static_cast<int>(strlen(c.text)));
  EXPECT_EQ(b.isInt(), c.isInt) << c.text;
  EXPECT_EQ(b.isIdent(), c.isIdent) << c.text;
  EXPECT_EQ(b.isHex(), c.isHex) << c.text;
  EXPECT_EQ(b.isDouble(), c.isDouble) << c.text;
}

// The classes test which characters occur, not whether the text is a well-formed number: "1-2"
// counts as an int because a minus may stand anywhere. Empty text passes all four, having no byte
// to fail. The hex prefix is accepted only with a lower-case x, so "0x1F" passes and "0X1" does
// not.
INSTANTIATE_TEST_SUITE_P(Cases, IMBufferClasses,
                         ::testing::Values(ClassCase{"", true, true, true, true},
                                           ClassCase{"123", true, true, true, true},
                                           ClassCase{"1-2", true, true, false, true},
                                           ClassCase{"-12", true, true, false, true},
                                           ClassCase{"1.5", false, true, false, true},
                                           ClassCase{"0x1F", false, true, true, false},
                                           ClassCase{"x1", false, true, false, false},
                                           ClassCase{"0X1", false, true, false, false},
                                           ClassCase{"ab_c.d-e", false, true, false, false},
                                           ClassCase{"aBcDeF", false, true, true, false},
                                           ClassCase{"a b", false, false, false, false},
                                           ClassCase{"1,2", false, false, false, false},
                                           ClassCase{"12\n", false, false, false, false}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           // GoogleTest needs unique names of letters, digits and underscores, so
                           // texts such as "1-2" and "1.5" cannot be used as they are.
                           return imtest::caseName("text", c.text);
                         });

namespace {

struct IntCase {
  const char* text;
  long long value;
};

}  // namespace

class IMBufferToInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(IMBufferToInt, ReadsLeadingDigits) {
  IMBuffer b(GetParam().text, static_cast<int>(strlen(GetParam().text)));
  EXPECT_EQ(b.toInt(), GetParam().value) << GetParam().text;
  // The expected value is narrowed in the same way, so the check also holds where long has 32
  // bits.
  EXPECT_EQ(static_cast<long>(b), static_cast<long>(GetParam().value));
}

// One leading minus is taken, and reading ends at the first other non-digit: "3-4" gives 3 and
// "--5" gives 0. Blanks are not skipped, so " 5" gives 0. The longest entries reach the largest
// signed 64-bit value and its negative.
INSTANTIATE_TEST_SUITE_P(
    Cases, IMBufferToInt,
    ::testing::Values(IntCase{"", 0}, IntCase{"12ab", 12}, IntCase{"-7", -7}, IntCase{"3-4", 3},
                      IntCase{"1-2", 1}, IntCase{"-", 0}, IntCase{"--5", 0}, IntCase{" 5", 0},
                      IntCase{"007", 7}, IntCase{"1000000002", 1000000002},
                      IntCase{"9223372036854775807", 9223372036854775807LL},
                      IntCase{"-9223372036854775807", -9223372036854775807LL}),
    [](const auto& info) {
      const auto& c = info.param;
      return imtest::caseName("text", c.text);
    });

namespace {

struct HexCase {
  const char* text;
  unsigned long long value;
};

}  // namespace

class IMBufferToHex : public ::testing::TestWithParam<HexCase> {};

TEST_P(IMBufferToHex, ReadsLeadingHexDigits) {
  IMBuffer b(GetParam().text, static_cast<int>(strlen(GetParam().text)));
  EXPECT_EQ(b.toHex(), GetParam().value) << GetParam().text;
}

// Reading ends at the first byte that is no hex digit, so "12x4" gives 0x12 and "7fg1" gives 0x7F.
// In "0X12" the upper-case X is no prefix: the 0 is read, the X stops it, and the result is 0.
INSTANTIATE_TEST_SUITE_P(Cases, IMBufferToHex,
                         ::testing::Values(HexCase{"", 0}, HexCase{"FF00FF00", 0xFF00FF00ULL},
                                           HexCase{"0x1f", 0x1F}, HexCase{"12x4", 0x12},
                                           HexCase{"x12", 0}, HexCase{"0X12", 0},
                                           HexCase{"aBcD", 0xABCD}, HexCase{"7fg1", 0x7F},
                                           HexCase{"0xCC336699", 0xCC336699ULL}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return imtest::caseName("text", c.text);
                         });

namespace {

struct DoubleCase {
  const char* text;
  double value;
};

}  // namespace

class IMBufferToDouble : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(IMBufferToDouble, ReadsLeadingFraction) {
  IMBuffer b(GetParam().text, static_cast<int>(strlen(GetParam().text)));
  EXPECT_DOUBLE_EQ(b.toDouble(), GetParam().value) << GetParam().text;
  EXPECT_DOUBLE_EQ(static_cast<double>(b), GetParam().value);
}

// Exponents are not read, so "2e3" stops at the e with 2.0. A second point does not end the
// number: "1.5.5" expects 2.0, which is 1 + 0.5 + 0.5, and not 1.5.
INSTANTIATE_TEST_SUITE_P(Cases, IMBufferToDouble,
                         ::testing::Values(DoubleCase{"", 0.0}, DoubleCase{"-3.25", -3.25},
                                           DoubleCase{".5", 0.5}, DoubleCase{"2e3", 2.0},
                                           DoubleCase{"1.5.5", 2.0}, DoubleCase{"-.5", -0.5},
                                           DoubleCase{"3-1", 3.0}, DoubleCase{"12", 12.0},
                                           DoubleCase{"0.125x", 0.125}, DoubleCase{"-", 0.0}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return imtest::caseName("text", c.text);
                         });

TEST(IMBuffer, ToStringStopsAtNulAndEmptyHasNoStorage) {
  const char bytes[] = {'a', 'b', '\0', 'c'};
  // The buffer holds 4 bytes, but the conversion ends at the embedded NUL and drops the c.
  EXPECT_EQ(text(IMBuffer(bytes, 4).toString()), "ab");
  EXPECT_EQ(IMBuffer().toString().c_str(), nullptr);
  tessaryn_indoor::string converted = IMBuffer("xyz");
  EXPECT_EQ(text(converted), "xyz");
}

TEST(IMBuffer, ToHexStringWritesTwoUpperCaseDigitsPerByte) {
  // The zero byte checks both the padding to two digits and that, unlike toString(), this
  // conversion does not stop at NUL. 0xAB is negative where char is signed, so it must be read as
  // unsigned to give just AB.
  const char bytes[] = {'\x00', '\xAB', '\x7f'};
  EXPECT_EQ(text(IMBuffer(bytes, 3).toHexString()), "00AB7F");
  EXPECT_EQ(IMBuffer().toHexString().c_str(), nullptr);
}

TEST(IMBuffer, TrimOfBorrowedBytesDropsBothEnds) {
  const char* source = "  ab \n";
  IMBuffer b(source);
  EXPECT_EQ(text(b.trim()), "ab");
  EXPECT_EQ(text(b), "  ab \n");  // trim() leaves the original alone
  // On borrowed bytes this can simply move the start forward and shorten the length, as nothing
  // has to be freed from the old start.
  b.trimSelf();
  EXPECT_EQ(text(b), "ab");
}

TEST(IMBuffer, TrimSelfOfOwnedBytesKeepsTheStart) {
  IMBuffer owned(nullptr, 6);
  // Copies exactly the 6 bytes allocated, without the literal's NUL.
  memcpy(owned.getBuffer(), "  ab \n", 6);
  EXPECT_EQ(text(owned.trim()), "ab");
  owned.trimSelf();
  // Only the tail is cut here, because an owning buffer keeps its start; the two leading blanks
  // remain, although trim() above dropped them.
  EXPECT_EQ(text(owned), "  ab");
  EXPECT_TRUE(owned.isOwned());
}

TEST(IMBuffer, TrimOfBlanksOnlyIsEmpty) {
  // With no other byte to stop at, the scans from both ends must not run past each other.
  EXPECT_TRUE(IMBuffer(" \t\r\n ").trim().isEmpty());
  EXPECT_TRUE(IMBuffer().trim().isEmpty());
}
