/*
 * Checks a text class that keeps its bytes in a block with a length and a capacity: when a block
 * exists, when it is reused, how it grows and what misuse does. Besides the text, the tests
 * compare capacities and the address from c_str(), which shows whether the block stayed in place.
 * An empty string can have no block or a block of capacity 0, and the two compare equal. Misuse
 * such as a bad index is not fatal: it sends a message, which ContainerReports collects.
 */
#include "IMString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ContainerReports.h"
#include "CaseName.h"

using tessaryn_indoor::string;

namespace {

const char kLenZero[] = "Quillondecoder m_string len == 0 !!!";

// A string without storage has a null c_str(), which must not be handed to std::string.
std::string text(const string& s) { return s.c_str() ? std::string(s.c_str(), s.length()) : ""; }

}  // namespace

TEST(IMString, DefaultHasNoStorageAndReadsEmpty) {
  string s;
  EXPECT_FALSE(s.has_storage());
  EXPECT_EQ(s.c_str(), nullptr);
  EXPECT_STREQ(s.text(), "");
  EXPECT_EQ(s.length(), 0u);
}

TEST(IMString, ConstructFromTextHasExactCapacity) {
  string s("hello");
  EXPECT_EQ(s.length(), 5u);
  EXPECT_EQ(s.capacity(), 5u);
  EXPECT_STREQ(s.c_str(), "hello");
  // Constructing from "" keeps a block of capacity 0, whereas assigning "" to an existing string
  // gives its block up.
  string empty("");
  EXPECT_TRUE(empty.has_storage());
  EXPECT_EQ(empty.capacity(), 0u);
}

TEST(IMString, AssigningEmptyReleasesStorageAndReports) {
  imtest::ContainerReports reports;
  string s("abc");
  s = "";
  EXPECT_FALSE(s.has_storage());
  ASSERT_EQ(reports.messages().size(), 1u);
  EXPECT_EQ(reports.messages()[0], kLenZero);
  // Still equal to every other empty string, with or without storage.
  string none;
  string copyOfEmpty(none);
  EXPECT_TRUE(copyOfEmpty.has_storage());
  EXPECT_TRUE(s == string());
  EXPECT_TRUE(s == copyOfEmpty);
  EXPECT_TRUE(copyOfEmpty == string());
}

TEST(IMString, AssigningNullReportsAndReleases) {
  imtest::ContainerReports reports;
  string s("abc");
  // The null pointer decides the outcome; the length of 3 beside it is not used for reading.
  s.assign(nullptr, 3);
  EXPECT_FALSE(s.has_storage());
  EXPECT_EQ(reports.messages().size(), 1u);
}

TEST(IMString, CopyOfStringWithoutStorageHasEmptyBlock) {
  string none;
  string copy(none);
  EXPECT_TRUE(copy.has_storage());
  EXPECT_EQ(copy.capacity(), 0u);
  EXPECT_EQ(copy.length(), 0u);
  EXPECT_STREQ(copy.c_str(), "");
}

TEST(IMString, CopyHasCapacityOfSourceLength) {
  string s("abc");
  s += "de";  // capacity now larger than the length
  string copy(s);
  // The source has a capacity of 8 by now, but the copy gets only the 5 bytes it needs.
  EXPECT_EQ(copy.capacity(), 5u);
  EXPECT_EQ(text(copy), "abcde");
}

TEST(IMString, AppendGrowsByNeededPlusOldCapacityThenInPlace) {
  string s("abc");
  s += "de";
  // Five bytes are needed and the old capacity was 3, which makes 8. The next append needs 6 and
  // therefore stays in the same block.
  EXPECT_EQ(s.capacity(), 8u);
  EXPECT_EQ(text(s), "abcde");
  const char* block = s.c_str();
  s += 'f';
  EXPECT_EQ(s.c_str(), block);
  EXPECT_EQ(s.capacity(), 8u);
  EXPECT_EQ(text(s), "abcdef");
}

TEST(IMString, AppendToStringWithoutStorage) {
  string s;
  // Appending nothing to nothing must not create a block.
  s += string();
  EXPECT_FALSE(s.has_storage());
  s += "xy";
  EXPECT_EQ(s.capacity(), 2u);
  EXPECT_EQ(text(s), "xy");
}

TEST(IMString, AppendOfItselfKeepsBothCopies) {
  string s("abc");
  s += s;
  EXPECT_EQ(text(s), "abcabc");
  string t("ab");
  t += "cdefgh";  // capacity 8 + 2
  // Sixteen bytes are needed and 10 are there. The old block is also the source, so it has to stay
  // alive until its bytes are copied.
  t += t;         // needs to grow while reading its own block
  EXPECT_EQ(text(t), "abcdefghabcdefgh");
}

// Whether assigning a text of `assigned` bytes into a block of `capacity`
// bytes keeps the block: only while capacity <= 3 * length + 24.
struct ReuseCase {
  size_t capacity;
  size_t assigned;
  bool reused;
};

class IMStringReuse : public ::testing::TestWithParam<ReuseCase> {};

TEST_P(IMStringReuse, ReusesBlockOnlyWhenNotTooLarge) {
  const ReuseCase& c = GetParam();
  string s(std::string(c.capacity, 'x').c_str());
  // The row's capacity holds only because construction from text allocates exactly its length.
  ASSERT_EQ(s.capacity(), c.capacity);
  const char* block = s.c_str();
  std::string fresh(c.assigned, 'y');
  s = fresh.c_str();
  EXPECT_EQ(s.c_str() == block, c.reused);
  EXPECT_EQ(s.capacity(), c.reused ? c.capacity : c.assigned);
  EXPECT_EQ(text(s), fresh);
}

// For 10 assigned bytes the limit is 3 * 10 + 24 = 54, so 54 is kept and 55 is replaced. A
// capacity of 9 is replaced because the text does not fit.
INSTANTIATE_TEST_SUITE_P(Capacities, IMStringReuse,
                         ::testing::Values(ReuseCase{60, 10, false}, ReuseCase{54, 10, true},
                                           ReuseCase{55, 10, false}, ReuseCase{10, 10, true},
                                           ReuseCase{9, 10, false}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return imtest::caseName("capacity", c.capacity, "assigned", c.assigned);
                         });

TEST(IMString, AssignFromInsideOwnBlock) {
  string s("hello world");
  // The source lies in the block being written. Its capacity of 11 is below 3 * 5 + 24 = 39, so
  // the block is kept and the word moves to its front.
  s.assign(s.c_str() + 6, 5);
  EXPECT_EQ(text(s), "world");
}

TEST(IMString, ConcatenationAllocatesExactTotal) {
  string a("abc");
  string b("de");
  string ab = a + b;
  EXPECT_EQ(text(ab), "abcde");
  EXPECT_EQ(ab.capacity(), 5u);
  EXPECT_EQ(text(a + "xy"), "abcxy");
  EXPECT_EQ(text("xy" + a), "xyabc");
  // Two empty operands give a result without a block.
  string none = string() + "";
  EXPECT_FALSE(none.has_storage());
}

TEST(IMString, EqualityComparesLengthAndText) {
  EXPECT_TRUE(string("abc") == string("abc"));
  EXPECT_FALSE(string("abc") == string("abd"));
  EXPECT_FALSE(string("abc") == string("ab"));
  EXPECT_TRUE(string("abc") == "abc");
  EXPECT_TRUE(string() == "");
  EXPECT_TRUE(string("abc") != "ab");
}

TEST(IMString, OutOfRangeAccessReportsAndReadsZero) {
  imtest::ContainerReports reports;
  const string s("ab");
  EXPECT_EQ(s.at(1), 'b');
  EXPECT_EQ(s[0], 'a');
  EXPECT_TRUE(reports.messages().empty());
  // Index 2 equals the length, so it already counts as out of range and is reported, although the
  // result is a zero byte.
  EXPECT_EQ(s.at(2), '\0');
  EXPECT_EQ(s[5], '\0');
  const string none;
  EXPECT_EQ(none[0], '\0');
  ASSERT_EQ(reports.messages().size(), 3u);
  EXPECT_EQ(reports.messages()[0], "Quillondecoder m_string at() : index < length() || rep_ !!!");
  EXPECT_EQ(reports.messages()[1],
            "Quillondecoder m_string operator []() : index < length() || rep_ !!!");
}

TEST(IMString, WritableAccessOutOfRangeDoesNotTouchText) {
  imtest::ContainerReports reports;
  string s("ab");
  s[0] = 'x';
  // Writable access has to return a reference even for a bad index, so that reference must not
  // point into the text.
  s[2] = 'z';
  s.at(9) = 'z';
  EXPECT_EQ(text(s), "xb");
  EXPECT_EQ(reports.messages().size(), 2u);
}

TEST(IMString, SetSizeWithoutStorageReports) {
  imtest::ContainerReports reports;
  string s;
  s.set_size(3);
  ASSERT_EQ(reports.messages().size(), 1u);
  EXPECT_EQ(reports.messages()[0], "Quillondecoder m_string set_size() : rep_ == NULL !!!");
  string t("abcdef");
  t.set_size(2);
  EXPECT_EQ(text(t), "ab");
  // Shortening to 2 kept the capacity of 6, which is the bound that applies here.
  t.set_size(100);  // clamped to the capacity
  EXPECT_EQ(t.length(), 6u);
}

// The size is 24 bytes plus the capacity rounded up to a multiple of four, so 5 gives 24 + 8 = 32.
// Near SIZE_MAX the sum would wrap to a tiny number, so the result stays at the maximum.
TEST(IMString, BlockSizeRoundsUpAndSaturates) {
  EXPECT_EQ(string::block_bytes(0), 24u);
  EXPECT_EQ(string::block_bytes(1), 28u);
  EXPECT_EQ(string::block_bytes(4), 28u);
  EXPECT_EQ(string::block_bytes(5), 32u);
  EXPECT_EQ(string::block_bytes(SIZE_MAX - 20), SIZE_MAX);
}

TEST(IMString, Utf8PassesThrough) {
  string s("\xE5\xAE\xA4\xE5\x86\x85");
  // The length counts bytes, not characters: these are two characters of three bytes.
  EXPECT_EQ(s.length(), 6u);
  // Plain char may be signed, in which case 0xE5 would compare as a negative number without the
  // cast.
  EXPECT_EQ(static_cast<unsigned char>(s[0]), 0xE5);
}
