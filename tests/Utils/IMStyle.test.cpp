/*
 * Checks a style record: what its constructors fill in, how the highlight is derived from the top
 * colour, that copies are independent, and what the debug line prints. A top colour given to a
 * constructor also reaches the wall colours and, brightened, the highlight, so one input decides
 * several expectations. Members that a constructor leaves alone are compared with those of a fresh
 * IMStyle().
 */
#include "IMStyle.h"

#include <gtest/gtest.h>

#include <string>

#include "IndoorLog.h"
#include "LogCapture.h"
#include "CaseName.h"

using IndoorMap::IMStyle;

namespace {

_GLKVector4f rgba(float r, float g, float b, float a) { return _GLKVector4f{{r, g, b, a}}; }

// Names both the member, through what, and the failing component index. EXPECT_FLOAT_EQ allows a
// few units of rounding in the last place, which the computed colours need.
void expectColour(const _GLKVector4f& got, const _GLKVector4f& want, const char* what) {
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got.v[i], want.v[i]) << what << " component " << i;
}

const float kGrey100 = 100.0f / 255.0f;
const float kGrey200 = 200.0f / 255.0f;
const float kGrey10 = 10.0f / 255.0f;

}  // namespace

TEST(IMStyle, DefaultsOfEveryMember) {
  IMStyle s;
  EXPECT_EQ(s.mHeight, 0.0f);
  expectColour(s.mLineColor, rgba(kGrey100, kGrey100, kGrey100, 0.2f), "line");
  expectColour(s.mTopColor, rgba(kGrey200, kGrey200, kGrey200, 0.2f), "top");
  expectColour(s.mSideColor, s.mTopColor, "side");
  expectColour(s.mSideColor2, s.mTopColor, "side2");
  // 200/255 brightened by a fifth: about 0.94118.
  expectColour(s.mHighlightColor, rgba(0.9411765f, 0.9411765f, 0.9411765f, 0.2f), "highlight");
  EXPECT_EQ(s.mTextSize, 0.0f);
  expectColour(s.mTextColor, rgba(kGrey10, kGrey10, kGrey10, 0.8f), "text");
  for (int p : s.mLabelParams) EXPECT_EQ(p, 0);
  EXPECT_EQ(s.mImageRect.left, 0.0f);
  EXPECT_EQ(s.mImageRect.bottom, 0.0f);
  EXPECT_EQ(s.mIconName.size(), 0u);
  EXPECT_EQ(s.mLineSize, 0.0f);
  // The default is -1, so a record without an icon index differs from one that holds index 0.
  EXPECT_EQ(s.mIconIndex, -1);
  for (int v : s.mIconRect) EXPECT_EQ(v, 0);
  EXPECT_EQ(s.mAtlasWidth, 0);
  EXPECT_EQ(s.mAtlasHeight, 0);
  EXPECT_EQ(s.mLevel, 0);
}

TEST(IMStyle, TopColourConstructorFillsWallsAndHighlight) {
  const _GLKVector4f top = rgba(0.5f, 0.25f, 0.9f, 0.7f);
  IMStyle s(top);
  expectColour(s.mTopColor, top, "top");
  expectColour(s.mSideColor, top, "side");
  expectColour(s.mSideColor2, top, "side2");
  // Colour components are multiplied by 1.2 and capped at 1: 0.5 gives 0.6, 0.25 gives 0.3, and
  // 0.9 would give 1.08 but ends at 1. Alpha 0.7 passes through.
  expectColour(s.mHighlightColor, rgba(0.6f, 0.3f, 1.0f, 0.7f), "highlight");
  expectColour(s.mLineColor, IMStyle().mLineColor, "line keeps default");
}

TEST(IMStyle, TopAndSideConstructorsKeepHighlightOfTop) {
  const _GLKVector4f top = rgba(0.5f, 0.5f, 0.5f, 1.0f);
  const _GLKVector4f side = rgba(0.1f, 0.2f, 0.3f, 0.4f);
  const _GLKVector4f line = rgba(0.0f, 0.0f, 1.0f, 1.0f);
  IMStyle two(top, side);
  IMStyle four(top, side, line, 3.5f);
  for (const IMStyle* s : {&two, &four}) {
    expectColour(s->mTopColor, top, "top");
    expectColour(s->mSideColor, side, "side");
    expectColour(s->mSideColor2, side, "side2");
    // The highlight follows the top colour even when a side colour is given: 0.5 * 1.2 = 0.6,
    // where side red 0.1 would have led to 0.12.
    expectColour(s->mHighlightColor, rgba(0.6f, 0.6f, 0.6f, 1.0f), "highlight");
  }
  expectColour(two.mLineColor, IMStyle().mLineColor, "line keeps default");
  EXPECT_EQ(two.mHeight, 0.0f);
  expectColour(four.mLineColor, line, "line");
  EXPECT_EQ(four.mHeight, 3.5f);
}

TEST(IMStyle, IconNameConstructorKeepsOtherDefaults) {
  IMStyle s(tessaryn_indoor::string("toilet"));
  EXPECT_EQ(std::string(s.mIconName.c_str()), "toilet");
  EXPECT_EQ(s.mIconIndex, -1);
  expectColour(s.mTopColor, IMStyle().mTopColor, "top");
}

TEST(IMStyle, CopiesOwnTheirIconName) {
  IMStyle original(tessaryn_indoor::string("atm"));
  original.mLabelParams[4] = 9;
  IMStyle copy(original);
  // The name is replaced after the copy is made, so a shared buffer would show up as a changed
  // name in the other record. The same is done for assignment below.
  copy.mIconName = tessaryn_indoor::string("bank");
  EXPECT_EQ(std::string(original.mIconName.c_str()), "atm");
  EXPECT_EQ(copy.mLabelParams[4], 9);
  IMStyle assigned;
  assigned = copy;
  copy.mIconName = tessaryn_indoor::string("x");
  EXPECT_EQ(std::string(assigned.mIconName.c_str()), "bank");
}

namespace {

struct HighlightCase {
  _GLKVector4f in;
  _GLKVector4f out;
};

}  // namespace

class IMStyleHighlight : public ::testing::TestWithParam<HighlightCase> {};

TEST_P(IMStyleHighlight, BrightensAndCapsColourKeepsAlpha) {
  expectColour(IMStyle::makeHighlight(GetParam().in), GetParam().out, "highlight");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IMStyleHighlight,
    ::testing::Values(HighlightCase{rgba(0.9f, 0.5f, 0.1f, 0.4f), rgba(1.0f, 0.6f, 0.12f, 0.4f)},
                      HighlightCase{rgba(1.0f, 1.0f, 1.0f, 1.0f), rgba(1.0f, 1.0f, 1.0f, 1.0f)},
                      HighlightCase{rgba(0.0f, 0.0f, 0.0f, 0.0f), rgba(0.0f, 0.0f, 0.0f, 0.0f)},
                      // Only capped, never raised: an alpha above 1 stays.
                      HighlightCase{rgba(0.8f, 0.85f, 0.0f, 1.5f), rgba(0.96f, 1.0f, 0.0f, 1.5f)}),
    [](const auto& info) {
      const auto& c = info.param;
      return imtest::caseName("red", c.in.x, "green", c.in.y, "blue", c.in.z);
    });

TEST(IMStyle, DebugWritesOneLineWithTheMainMembers) {
  // The debug flag is global to the process, so its old value is kept and put back for the tests
  // that run later.
  bool wasOn = IndoorLog::getDebug();
  IndoorLog::setDebug(true);
  {
    imtest::LogCapture log;
    IMStyle s(tessaryn_indoor::string("gate"));
    s.mLevel = 17;
    s.mHeight = 2.5f;
    s.mTextSize = 12.0f;
    s.mLineSize = 1.5f;
    s.debug();
    ASSERT_EQ(log.lines().size(), 1u);
    // rfind with position 0 can match only at the start, so a result of 0 means the message begins
    // with this text. What follows the opening parenthesis is left open. 0.392157 is 100/255 and
    // 0.784314 is 200/255.
    EXPECT_EQ(log.lines()[0].message.rfind("17: 2.500000, 0.392157,0.392157,0.392157,0.200000, "
                                           "0.784314,0.784314,0.784314,0.200000, 12.000000, "
                                           "1.500000, gate (",
                                           0),
              0u)
        << log.lines()[0].message;
  }
  IndoorLog::setDebug(wasOn);
}
