// Text helpers: character counts of label texts, colour texts laid out
// 0xAARRGGBB, and the floor number carried by feature identifiers.
#include <gtest/gtest.h>

#include "IndoorLog.h"
#include "LogCapture.h"
#include "REUtils.h"

using IndoorMap::REUtils;

namespace {

struct Utf8Case {
  const char* name;
  const char* text;
  int characters;
};

// Some literals are split because a hex escape takes in as many hex digits as follow: "\x97ab"
// would read the letters as part of the escape. Broken input still counts: a stray continuation
// byte, an invalid lead byte and a sequence cut off at the end are one character each, so "ab"
// plus a cut sequence gives 3.
const Utf8Case kUtf8[] = {
    {"Empty", "", 0},
    {"Ascii", "shop 12", 7},
    {"ThreeCjkAndTwoLatin",
     "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97"
     "ab",
     5},
    {"TwoAndFourByte", "\xC3\xA9\xF0\x9F\x98\x80x", 3},
    {"StrayContinuationByte",
     "a\x80"
     "b",
     3},
    {"CutOffAtTheEnd", "ab\xE4\xB8", 3},
    {"InvalidLeadBytes", "\xFE\xFF", 2},
    {"FiveAndSixByteLeads", "\xF8\x80\x80\x80\x80\xFC\x80\x80\x80\x80\x80", 2},
};

class Utf8Count : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Count, CountsCharactersByLeadByte) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(REUtils::getUTF8StringTextNum(c.text), c.characters);
}

INSTANTIATE_TEST_SUITE_P(REUtils, Utf8Count, ::testing::ValuesIn(kUtf8),
                         [](const ::testing::TestParamInfo<Utf8Case>& info) {
                           return std::string(info.param.name);
                         });

TEST(REUtilsText, NullTextHasNoCharacters) { EXPECT_EQ(REUtils::getUTF8StringTextNum(nullptr), 0); }

struct ColorCase {
  const char* name;
  const char* text;
  unsigned argb;
};

// Digits fill the value from the right, so six digits leave alpha at 0 and the colour is
// transparent, not opaque. Parsing stops at the first character that is not a hex digit:
// "0x12zz34" keeps 0x12, which ends up in blue.
const ColorCase kColors[] = {
    {"Prefixed", "0xFF102030", 0xFF102030u},  {"Bare", "80FF0000", 0x80FF0000u},
    {"LowerCase", "0x7f00ff00", 0x7F00FF00u}, {"NoAlpha", "0x336699", 0x00336699u},
    {"StopsAtJunk", "0x12zz34", 0x00000012u}, {"Empty", "", 0},
};

class ColorText : public ::testing::TestWithParam<ColorCase> {};

// Takes the channels out of the expected number by shifting: 0x80FF0000 gives alpha 128 / 255, red
// 1 and the rest 0.
TEST_P(ColorText, ChannelsFromAarrggbb) {
  const ColorCase& c = GetParam();
  _GLKVector4f col = REUtils::MakeColorFromString(tessaryn_indoor::string(c.text));
  EXPECT_FLOAT_EQ(col.a, ((c.argb >> 24) & 255) / 255.0f);
  EXPECT_FLOAT_EQ(col.r, ((c.argb >> 16) & 255) / 255.0f);
  EXPECT_FLOAT_EQ(col.g, ((c.argb >> 8) & 255) / 255.0f);
  EXPECT_FLOAT_EQ(col.b, (c.argb & 255) / 255.0f);
}

INSTANTIATE_TEST_SUITE_P(REUtils, ColorText, ::testing::ValuesIn(kColors),
                         [](const ::testing::TestParamInfo<ColorCase>& info) {
                           return std::string(info.param.name);
                         });

// A default-constructed string is a separate case from the "" in the table, which is built from a
// character pointer.
TEST(REUtilsText, ColorOfAStringWithoutStorageIsTransparentBlack) {
  _GLKVector4f c = REUtils::MakeColorFromString(tessaryn_indoor::string());
  EXPECT_EQ(c.r + c.g + c.b + c.a, 0);
}

struct FloorIdCase {
  const char* name;
  const char* id;
  int floor;
};

// The identifier is read from its end, so the prefix may have any length. In the first case, with
// 13 characters, the sign is at index 13 - 8 = 5 and the digits "03" follow it. Sign 1 means above
// ground and the other signs shown negate the number.
const FloorIdCase kFloorIds[] = {
    {"AboveGround",
     "B0001"
     "1"
     "03"
     "00001",
     3},
    {"BelowGround",
     "B0001"
     "2"
     "02"
     "00001",
     -2},
    {"AnyOtherSignIsBelow",
     "X"
     "0"
     "11"
     "12345",
     -11},
    {"ExactlyNineCharacters",
     "Q"
     "1"
     "07"
     "99999",
     7},
    {"GroundFloor",
     "shop"
     "1"
     "00"
     "77777",
     0},
};

class FloorFromId : public ::testing::TestWithParam<FloorIdCase> {};

TEST_P(FloorFromId, ReadsSignAndTwoDigitsBeforeTheLastFive) {
  const FloorIdCase& c = GetParam();
  EXPECT_EQ(REUtils::getFeaturefloorIdxFromID(tessaryn_indoor::string(c.id)), c.floor);
}

INSTANTIATE_TEST_SUITE_P(REUtils, FloorFromId, ::testing::ValuesIn(kFloorIds),
                         [](const ::testing::TestParamInfo<FloorIdCase>& info) {
                           return std::string(info.param.name);
                         });

// The reasons are checked through the log, so debug output is switched on and its former state
// restored afterwards.
class FloorFromShortId : public ::testing::Test {
 protected:
  void SetUp() override {
    mWasOn = IndoorLog::getDebug();
    IndoorLog::setDebug(true);
  }
  void TearDown() override { IndoorLog::setDebug(mWasOn); }
  bool mWasOn = false;
};

TEST_F(FloorFromShortId, EmptyAndShortIdentifiersGiveZeroAndSayWhy) {
  imtest::LogCapture log;
  EXPECT_EQ(REUtils::getFeaturefloorIdxFromID(tessaryn_indoor::string()), 0);
  EXPECT_TRUE(log.contains("!isEmpty(featureid)=0"));
  // Eight characters would hold the sign, the digits and the last five, but the length has to
  // exceed 8, so at least one character must come before the sign.
  EXPECT_EQ(REUtils::getFeaturefloorIdxFromID(tessaryn_indoor::string("11030000")), 0);
  EXPECT_TRUE(log.contains("featureid.length()>8=0"));
}

}  // namespace
