/*
 * Checks how style records are filed into four facets by their code and merged into one style for
 * a requested scale. Records enter through addStyle, which picks the facet from the code's
 * thousands digit; getStyle turns the scale into a level, takes from each facet the record with
 * the highest level not above it, and copies that facet's own members into a default style. The
 * full facet is merged last and so overrides the others. Most tests build records with marked(),
 * whose members differ from the defaults, so a member copied from the wrong facet is noticed.
 */
#include "IMStyleLevel.h"
#include "CaseName.h"

#include <gtest/gtest.h>

#include <climits>

#include <string>

using IndoorMap::IMStyle;
using IndoorMap::IMStyleLevel;

namespace {

_GLKVector4f rgba(float r, float g, float b, float a) { return _GLKVector4f{{r, g, b, a}}; }

// A record of `level` whose members are all set away from their defaults,
// with `mark` in the members a test looks at.
IMStyle marked(int level, float mark) {
  // The first colour ends up in mTopColor, so mark can be read back there as well: mark 30 gives a
  // red of 0.3, mark 40 gives 0.4. The last argument becomes mHeight.
  IMStyle s(rgba(mark / 100, 0.1f, 0.2f, 1.0f), rgba(0.3f, 0.4f, 0.5f, 1.0f),
            rgba(0.6f, 0.7f, 0.8f, 1.0f), mark);
  s.mLevel = level;
  s.mLineSize = mark;
  s.mTextSize = mark;
  s.mTextColor = rgba(0.9f, 0.9f, 0.9f, 0.9f);
  s.mLabelParams[0] = static_cast<int>(mark);
  s.mLabelParams[4] = 3;
  s.mIconName = tessaryn_indoor::string("icon");
  s.mIconIndex = 5;
  s.mIconRect[2] = 64;
  s.mAtlasWidth = 1024;
  s.mAtlasHeight = 1024;
  s.mImageRect = IndoorMap::IMVector4X<float>(1, 2, 3, 4);
  return s;
}

// Building a std::string from a null pointer is undefined, so a null c_str() is turned into an
// empty name first.
std::string name(const IMStyle& s) { return s.mIconName.c_str() ? s.mIconName.c_str() : ""; }

}  // namespace

namespace {

struct FacetCase {
  long code;
  int facet;
};

// A code far beyond the thousands: as large as long holds on 64-bit targets,
// and within its 32 bits on 32-bit ARM.
#if LONG_MAX > 2147483647L
const long kLargeCode = 190100000000L;
#else
// Both values have 0 as their thousands digit, so the same expected facet, 3, holds on either kind
// of target.
const long kLargeCode = 1901000000L;
#endif

}  // namespace

class IMStyleLevelFacet : public ::testing::TestWithParam<FacetCase> {};

TEST_P(IMStyleLevelFacet, ThousandsDigitChoosesFacet) {
  EXPECT_EQ(IMStyleLevel::facetOfCode(GetParam().code), GetParam().facet) << GetParam().code;
}

// The expected facets are the thousands digit less one, modulo 4: 8000 gives 7 mod 4 = 3, 999
// gives -1 and so 3, and 11000 keeps only the digit 1 and gives 0. For -5000 the sum is -6, whose
// plain remainder -2 would index in front of the facet array; it has to become 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, IMStyleLevelFacet,
    ::testing::Values(FacetCase{1000, 0}, FacetCase{1999, 0}, FacetCase{1901, 0},
                      FacetCase{2000, 1}, FacetCase{2999, 1}, FacetCase{3500, 2},
                      FacetCase{4000, 3}, FacetCase{4999, 3}, FacetCase{999, 3}, FacetCase{0, 3},
                      FacetCase{5000, 0}, FacetCase{8000, 3}, FacetCase{11000, 0},
                      FacetCase{kLargeCode, 3}, FacetCase{-1500, 2}, FacetCase{-3500, 0},
                      // Would be -2 with a plain remainder.
                      FacetCase{-5000, 2}, FacetCase{-9999, 2}),
    [](const auto& info) {
      const auto& c = info.param;
      return imtest::caseName("code", c.code);
    });

TEST(IMStyleLevel, AddStyleAppendsToTheFacetOfTheCode) {
  IMStyleLevel level;
  level.addStyle(2001, marked(15, 1));
  level.addStyle(2002, marked(16, 2));
  level.addStyle(3001, marked(15, 3));
  EXPECT_EQ(level.mFacets[IMStyleLevel::kLine].size(), 2u);
  EXPECT_EQ(level.mFacets[IMStyleLevel::kLabel].size(), 1u);
  EXPECT_TRUE(level.mFacets[IMStyleLevel::kArea].empty());
  EXPECT_TRUE(level.mFacets[IMStyleLevel::kFull].empty());
  EXPECT_EQ(level.mFacets[IMStyleLevel::kLine][1].mLineSize, 2.0f);
}

namespace {

struct ScaleCase {
  float scale;
  int level;
  float lineSize;  // of the record that must apply; 0 for the defaults
};

}  // namespace

class IMStyleLevelScale : public ::testing::TestWithParam<ScaleCase> {};

// Line records at levels 15 and 18 (added out of order).
TEST_P(IMStyleLevelScale, HighestLevelNotAboveTheScaleApplies) {
  IMStyleLevel level;
  // The higher level goes in first, so a search that stops at the first or the last fitting record
  // fails for some of the scales.
  level.addStyle(2001, marked(18, 18));
  level.addStyle(2001, marked(15, 15));
  IMStyle got = level.getStyle(GetParam().scale);
  EXPECT_EQ(got.mLevel, GetParam().level);
  EXPECT_EQ(got.mLineSize, GetParam().lineSize);
}

INSTANTIATE_TEST_SUITE_P(Cases, IMStyleLevelScale,
                         ::testing::Values(ScaleCase{1.0f, 16, 15}, ScaleCase{0.1f, 19, 18},
                                           ScaleCase{20.0f, 20, 18}, ScaleCase{15.0f, 15, 15},
                                           ScaleCase{18.0f, 18, 18}, ScaleCase{10001.0f, 12, 0},
                                           ScaleCase{0.004f, 23, 18}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return imtest::caseName("scale", c.scale);
                         });

TEST(IMStyleLevel, FacetWithoutFittingRecordKeepsDefaults) {
  IMStyleLevel level;
  level.addStyle(2001, marked(20, 7));
  IMStyle got = level.getStyle(1.0f);  // level 16
  IMStyle defaults;
  EXPECT_EQ(got.mLevel, 16);
  EXPECT_EQ(got.mLineSize, 0.0f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(got.mLineColor.v[i], defaults.mLineColor.v[i]);
    EXPECT_FLOAT_EQ(got.mTopColor.v[i], defaults.mTopColor.v[i]);
    EXPECT_FLOAT_EQ(got.mHighlightColor.v[i], defaults.mHighlightColor.v[i]);
  }
}

TEST(IMStyleLevel, LaterRecordOfTheSameLevelWins) {
  IMStyleLevel level;
  level.addStyle(1001, marked(15, 1));
  level.addStyle(1001, marked(15, 2));
  // Added last but with a lower level, this record must lose: order of adding only decides between
  // equal levels, so the height is 2 and not 3.
  level.addStyle(1001, marked(14, 3));
  EXPECT_EQ(level.getStyle(16.0f).mHeight, 2.0f);
}

TEST(IMStyleLevel, NegativeLevelNeverApplies) {
  IMStyleLevel level;
  level.addStyle(2001, marked(-1, 9));
  // These two scales stand for levels 12 and 23, the lowest and highest the scale table above
  // expects. A record at level 0 applies at the lowest one, so 0 is the smallest usable level.
  EXPECT_EQ(level.getStyle(10001.0f).mLineSize, 0.0f);
  EXPECT_EQ(level.getStyle(0.004f).mLineSize, 0.0f);
  level.addStyle(2001, marked(0, 4));
  EXPECT_EQ(level.getStyle(10001.0f).mLineSize, 4.0f);
}

TEST(IMStyleLevel, EachFacetCopiesOnlyItsOwnMembers) {
  IMStyleLevel area, line, label;
  area.addStyle(1001, marked(12, 30));
  line.addStyle(2001, marked(12, 40));
  label.addStyle(3001, marked(12, 50));
  IMStyle defaults;

  IMStyle a = area.getStyle(16.0f);
  EXPECT_EQ(a.mHeight, 30.0f);
  // 0.3 is mark / 100 for mark 30.
  EXPECT_FLOAT_EQ(a.mTopColor.r, 0.3f);
  EXPECT_FLOAT_EQ(a.mSideColor2.g, 0.4f);
  EXPECT_EQ(a.mLineSize, 0.0f);
  EXPECT_EQ(a.mTextSize, 0.0f);
  EXPECT_EQ(name(a), "");

  IMStyle l = line.getStyle(16.0f);
  EXPECT_EQ(l.mLineSize, 40.0f);
  EXPECT_FLOAT_EQ(l.mLineColor.b, 0.8f);
  // The line facet writes mTopColor too (40 / 100 = 0.4), so where a style has both an area and a
  // line record, the line's top colour is the one left.
  EXPECT_FLOAT_EQ(l.mTopColor.r, 0.4f);
  EXPECT_EQ(l.mHeight, 0.0f);
  EXPECT_FLOAT_EQ(l.mSideColor.r, defaults.mSideColor.r);
  EXPECT_EQ(l.mTextSize, 0.0f);

  IMStyle t = label.getStyle(16.0f);
  EXPECT_EQ(t.mTextSize, 50.0f);
  EXPECT_FLOAT_EQ(t.mTextColor.a, 0.9f);
  EXPECT_EQ(t.mLabelParams[0], 50);
  EXPECT_EQ(t.mLabelParams[4], 3);
  EXPECT_EQ(name(t), "icon");
  EXPECT_EQ(t.mIconIndex, 5);
  EXPECT_EQ(t.mIconRect[2], 64);
  EXPECT_EQ(t.mAtlasWidth, 1024);
  EXPECT_EQ(t.mAtlasHeight, 1024);
  EXPECT_EQ(t.mImageRect.bottom, 4.0f);
  EXPECT_EQ(t.mHeight, 0.0f);
  EXPECT_EQ(t.mLineSize, 0.0f);
  EXPECT_FLOAT_EQ(t.mTopColor.r, defaults.mTopColor.r);
}

TEST(IMStyleLevel, FullRecordOverridesTheOtherFacets) {
  IMStyleLevel level;
  // The full record has the lower level, 14 against 16, and still wins: levels are compared within
  // a facet, not between facets.
  level.addStyle(4001, marked(14, 60));
  level.addStyle(1001, marked(16, 30));
  level.addStyle(3001, marked(16, 50));
  IMStyle got = level.getStyle(16.0f);
  EXPECT_EQ(got.mHeight, 60.0f);
  EXPECT_FLOAT_EQ(got.mTopColor.r, 0.6f);
  EXPECT_EQ(got.mTextSize, 60.0f);
  EXPECT_EQ(got.mLineSize, 60.0f);
  // The result carries the requested level, not the 14 of the record that supplied the members.
  EXPECT_EQ(got.mLevel, 16);
}

// A full facet that has records, none fitting the level, still merges last:
// its defaults replace what the area record set.
TEST(IMStyleLevel, UnfittingFullFacetFallsBackToDefaults) {
  IMStyleLevel level;
  level.addStyle(1001, marked(14, 30));
  level.addStyle(4001, marked(20, 60));
  IMStyle got = level.getStyle(16.0f);
  EXPECT_EQ(got.mHeight, 0.0f);
  EXPECT_FLOAT_EQ(got.mTopColor.r, IMStyle().mTopColor.r);
}

TEST(IMStyleLevel, ResultLevelIsTheRequestedOne) {
  IMStyleLevel level;
  level.addStyle(1001, marked(12, 1));
  EXPECT_EQ(level.getStyle(0.1f).mLevel, 19);
  EXPECT_EQ(IMStyleLevel().getStyle(22.0f).mLevel, 22);
  // Asking does not change the stored records.
  EXPECT_EQ(level.mFacets[IMStyleLevel::kArea][0].mLevel, 12);
}
