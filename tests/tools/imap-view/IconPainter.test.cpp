// The viewer's icon atlas must be what the engine's setIconsImage reads: the
// sample names in order, one bitmap per name of its size, straight RGBA.
#include "IconPainter.h"

#include <gtest/gtest.h>

#include "HostFonts.h"

namespace {

class IconPainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mFonts.open()) << mFonts.error();
    mAtlas = imapview::IconPainter(mFonts).sampleAtlas();
  }

  // Pixel (x, y) of icon i.
  const unsigned char* at(int icon, int x, int y) const {
    size_t offset = 0;
    for (int k = 0; k < icon; k++)
      offset += static_cast<size_t>(mAtlas.widths[k]) * mAtlas.heights[k];
    return &mAtlas.rgba[(offset + static_cast<size_t>(y) * mAtlas.widths[icon] + x) * 4];
  }

  int index(const std::string& name) const {
    const std::vector<std::string>& names = imapview::IconPainter::sampleNames();
    for (size_t i = 0; i < names.size(); i++) {
      if (names[i] == name) return static_cast<int>(i);
    }
    return -1;
  }

  imapview::HostFonts mFonts;
  imapview::IconAtlas mAtlas;
};

TEST_F(IconPainterTest, NamesSizesAndPixelsAgree) {
  const std::vector<std::string>& names = imapview::IconPainter::sampleNames();
  ASSERT_EQ(mAtlas.count(), static_cast<int>(names.size()));
  std::string joined;
  size_t pixels = 0;
  for (int i = 0; i < mAtlas.count(); i++) {
    joined += (i ? ";" : "") + names[i];
    pixels += static_cast<size_t>(mAtlas.widths[i]) * mAtlas.heights[i];
  }
  EXPECT_EQ(mAtlas.names, joined);
  EXPECT_EQ(mAtlas.rgba.size(), pixels * 4);
}

struct MarkerCase {
  const char* name;
  int width;
  int height;
  int x;
  int y;
  unsigned rgb;  // the colour at (x, y)
};

class IconPainterMarkers : public IconPainterTest,
                           public ::testing::WithParamInterface<MarkerCase> {};

// The engine shows these for the location, the selection, search results
// and route ends; their colours are how a user tells them apart.
TEST_P(IconPainterMarkers, HaveTheirSizeAndColour) {
  const MarkerCase& c = GetParam();
  int i = index(c.name);
  ASSERT_GE(i, 0);
  EXPECT_EQ(mAtlas.widths[i], c.width);
  EXPECT_EQ(mAtlas.heights[i], c.height);
  const unsigned char* p = at(i, c.x, c.y);
  EXPECT_EQ(p[0], (c.rgb >> 16) & 0xFF) << c.name;
  EXPECT_EQ(p[1], (c.rgb >> 8) & 0xFF) << c.name;
  EXPECT_EQ(p[2], c.rgb & 0xFF) << c.name;
  EXPECT_EQ(p[3], 255) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Markers, IconPainterMarkers,
                         ::testing::Values(MarkerCase{"SelectedUI", 36, 48, 18, 30, 0xE53935},
                                           MarkerCase{"SearchResult", 36, 48, 18, 30, 0x1E88E5},
                                           MarkerCase{"RouteStart", 36, 48, 18, 30, 0x43A047},
                                           MarkerCase{"RouteStop", 36, 48, 28, 24, 0xF4511E},
                                           MarkerCase{"LocationUI", 28, 28, 14, 14, 0x1E88E5},
                                           // A white pictogram on its disc.
                                           MarkerCase{"ic_info", 32, 32, 4, 16, 0x00838F}),
                         [](const ::testing::TestParamInfo<MarkerCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(IconPainterTest, DiscCornersStayTransparent) {
  int i = index("ic_cafe");
  ASSERT_GE(i, 0);
  EXPECT_EQ(at(i, 0, 0)[3], 0);
  EXPECT_EQ(at(i, 31, 31)[3], 0);
}

}  // namespace
