// The viewer's label texts must come out as the Java host's do: one row of
// kLineHeight pixels per text, straight RGBA in the style's colour with a
// white halo, Chinese runs in the Chinese font, and blocks packed where the
// engine's text texture expects them.
#include "LabelTextRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HostFonts.h"
#include "TextRuns.h"
#include "CaseName.h"

namespace {

using imapview::LabelTextRenderer;

class LabelTextRendererTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(mFonts.open()) << mFonts.error(); }

  imapview::HostFonts mFonts;
};

const unsigned char* pixel(const LabelTextRenderer::Block& b, int x, int y) {
  return &b.rgba[(static_cast<size_t>(y) * b.width + x) * 4];
}

TEST_F(LabelTextRendererTest, BlockIsOneRowOfStraightColourWithAWhiteHalo) {
  LabelTextRenderer texts(mFonts);
  LabelTextRenderer::Block b = texts.render("Amber Bank", 0xFF336699);
  ASSERT_GT(b.width, 0);
  ASSERT_EQ(b.rgba.size(), static_cast<size_t>(b.width) * LabelTextRenderer::kLineHeight * 4);
  long fill = 0;
  long halo = 0;
  for (int y = 0; y < LabelTextRenderer::kLineHeight; y++) {
    for (int x = 0; x < b.width; x++) {
      const unsigned char* p = pixel(b, x, y);
      if (p[3] != 255) continue;
      // Opaque pixels are either the text colour or the halo, in RGBA order
      // and not premultiplied.
      if (p[0] == 0x33 && p[1] == 0x66 && p[2] == 0x99) fill++;
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) halo++;
    }
  }
  EXPECT_GT(fill, 50);
  // The halo is translucent white (235): its pixels are never fully opaque.
  EXPECT_EQ(halo, 0);
  const unsigned char* corner = pixel(b, 0, 0);
  EXPECT_EQ(corner[3], 0) << "outside the glyphs stays transparent";
}

TEST_F(LabelTextRendererTest, HaloIsTranslucentWhiteAroundTheGlyphs) {
  LabelTextRenderer texts(mFonts);
  LabelTextRenderer::Block b = texts.render("I", 0xFF000000);
  long white = 0;
  for (int y = 0; y < LabelTextRenderer::kLineHeight; y++) {
    for (int x = 0; x < b.width; x++) {
      const unsigned char* p = pixel(b, x, y);
      if (p[3] == 235 && p[0] == 255 && p[1] == 255 && p[2] == 255) white++;
    }
  }
  EXPECT_GT(white, 10);
}

// A CJK glyph of WenQuanYi Micro Hei advances one em (23 px); DejaVu has
// no such glyphs, so a width off this says the wrong font drew them.
TEST_F(LabelTextRendererTest, ChineseRunIsSetInTheChineseFont) {
  LabelTextRenderer texts(mFonts);
  EXPECT_EQ(texts.render("琥珀银行", 0xFF000000).width, 4 * 23 + 8);
}

TEST_F(LabelTextRendererTest, EmptyTextGetsTheBlockOfOneSpace) {
  LabelTextRenderer texts(mFonts);
  EXPECT_EQ(texts.render("", 0xFF000000).width, texts.render(" ", 0xFF000000).width);
}

struct RunCase {
  const char* text;
  std::vector<bool> chinese;  // per run
};

class TextRunsTest : public LabelTextRendererTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(TextRunsTest, SplitsWhereTheFontChanges) {
  const RunCase& c = GetParam();
  std::vector<imapview::TextRun> runs = imapview::splitRuns(c.text, mFonts);
  ASSERT_EQ(runs.size(), c.chinese.size()) << c.text;
  size_t covered = 0;
  for (size_t i = 0; i < runs.size(); i++) {
    EXPECT_EQ(runs[i].chinese, c.chinese[i]) << c.text << " run " << i;
    EXPECT_EQ(runs[i].start, covered);
    covered += runs[i].length;
  }
  EXPECT_EQ(covered, std::string(c.text).size());
}

INSTANTIATE_TEST_SUITE_P(Texts, TextRunsTest,
                         ::testing::Values(RunCase{"Amber Bank", {false}},
                                           RunCase{"Amber Bank 琥珀银行", {false, true}},
                                           RunCase{"琥珀 Bank", {true, false}},
                                           RunCase{"咖啡（二楼）", {true}},
                                           // Hiragana is not Han, and DejaVu lacks it.
                                           RunCase{"Cafe ひらがな", {true}}, RunCase{"", {}}),
    [](const auto& info) {
      const auto& c = info.param;
      return imtest::caseName("runs", c.chinese.size(), "text", c.text);
    });

// Three texts whose widths overflow a row: the third starts row two, as the
// engine's own packing places it.
TEST_F(LabelTextRendererTest, AnswerPacksRowsLikeTheEngine) {
  LabelTextRenderer texts(mFonts);
  std::string wide(60, 'W');
  texts.setFloorTexts({wide, wide, "Lift"}, {0xFF000000, 0xFF000000, 0xFF000000});
  int w = texts.render(wide, 0).width;
  ASSERT_GT(2 * w, LabelTextRenderer::kTextureWidth / 2);
  ASSERT_LT(w, LabelTextRenderer::kTextureWidth);
  const int requests[] = {0, 1, 2};
  LabelTextRenderer::Delivery d = texts.answer(requests, 3);
  ASSERT_EQ(d.widths.size(), 3u);
  ASSERT_EQ(d.rects.size(), 9u);
  bool secondFits = 2 * w <= LabelTextRenderer::kTextureWidth;
  std::vector<int> expected = {0, 0, w};
  expected.insert(expected.end(), {secondFits ? w : 0, secondFits ? 0 : 34, w});
  int thirdX = secondFits ? 2 * w : w;
  int thirdY = secondFits ? 0 : 34;
  int third = static_cast<int>(d.widths[2]);
  if (thirdX + third > LabelTextRenderer::kTextureWidth) {
    thirdX = 0;
    thirdY += 34;
  }
  expected.insert(expected.end(), {thirdX, thirdY, third});
  EXPECT_EQ(d.rects, expected);
  size_t pixels = 0;
  for (float width : d.widths) pixels += static_cast<size_t>(width) * 34;
  EXPECT_EQ(d.rgba.size(), pixels * 4);
  EXPECT_EQ(texts.delivered(), 3);
}

TEST_F(LabelTextRendererTest, RowWrapsWhenTheNextTextDoesNotFit) {
  LabelTextRenderer texts(mFonts);
  std::string wide(70, 'M');
  int w = texts.render(wide, 0).width;
  ASSERT_GT(2 * w, LabelTextRenderer::kTextureWidth) << "the case needs two texts over a row";
  texts.setFloorTexts({wide}, {0xFF000000});
  const int twice[] = {0, 0};
  LabelTextRenderer::Delivery d = texts.answer(twice, 2);
  EXPECT_EQ(d.rects, (std::vector<int>{0, 0, w, 0, LabelTextRenderer::kLineHeight, w}));
  // The cursor carries over to the next frame's texts.
  const int once[] = {0};
  LabelTextRenderer::Delivery next = texts.answer(once, 1);
  EXPECT_EQ(next.rects, (std::vector<int>{0, 2 * LabelTextRenderer::kLineHeight, w}));
  // A new floor starts the texture over.
  texts.setFloorTexts({wide}, {0xFF000000});
  EXPECT_EQ(texts.answer(once, 1).rects, (std::vector<int>{0, 0, w}));
}

TEST_F(LabelTextRendererTest, UnknownTextNumberRendersAnEmptyText) {
  LabelTextRenderer texts(mFonts);
  texts.setFloorTexts({"Lift"}, {0xFF000000});
  const int requests[] = {7, -1};
  LabelTextRenderer::Delivery d = texts.answer(requests, 2);
  int space = texts.render(" ", 0).width;
  EXPECT_EQ(d.widths, (std::vector<float>{static_cast<float>(space), static_cast<float>(space)}));
}

}  // namespace
