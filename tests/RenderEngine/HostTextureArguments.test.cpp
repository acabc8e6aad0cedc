// Rectangles, sizes and floats of the host's texts and icons at the edges of
// their types: text blocks at INT_MAX, widths that are not numbers, text
// texture parameters of NaN or 1e30, icons of INT_MAX pixels a side. None
// may reach GL outside its texture or overflow on the way.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GLTestContext.h"
#include "IMDataManager.h"
#include "IMHostArguments.h"
#include "IMRenderEngine.h"
#include "LogCapture.h"
#include "LoggingOn.h"
#include "RERenderData.h"
#include "RERenderScene.h"
#include "TestPaths.h"

using IndoorMap::IMHostArguments;
using IndoorMap::IMRenderEngine;
using IndoorMap::IMTextureImage;
using IndoorMap::RERenderData;

namespace {

// Render data with a 256 x 64 text texture of 16-pixel lines and one label
// waiting for its text.
class TextBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mContext.create(64, 64));
    mData.mLabelTextIndex.push_back(0);
    mData.mLabelIconIndex.push_back(-1);
    mData.setTexIconNum(1);
    mPositions.assign(2, 0.0f);
    mSizes.assign(2, 0.0f);
    IMTextureImage text;
    text.isReady = true;
    text.imageWidth = 256;
    text.imageHeight = 64;
    text.lineHeight = 16;
    text.imageCount = 1;
    text.imagePositions = mPositions.data();
    text.imageSizes = mSizes.data();
    mData.setTextImage(text);
    while (glGetError() != GL_NO_ERROR) {
    }
  }

  imtest::GLTestContext mContext;
  RERenderData mData;
  std::vector<float> mPositions, mSizes;
};

struct Block {
  const char* name;
  int x, y, w;
};

class TextBlockRects : public TextBlocks, public ::testing::WithParamInterface<Block> {};

void PrintTo(const Block& b, std::ostream* os) { *os << b.name; }

// A block outside the texture is skipped without a GL call; one inside is
// uploaded. A GL error would mean the driver was handed a bad rectangle.
TEST_P(TextBlockRects, OnlyBlocksInsideTheTextureReachGL) {
  const Block& b = GetParam();
  std::vector<unsigned char> pixels(size_t(10) * 16 * 4, 0x7f);
  int rect[3] = {b.x, b.y, b.w};
  mData.setTextImagePart(pixels.data(), int(pixels.size()), nullptr, 0, rect, 3);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_NE(mData.mTextImage.textureID, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    RERenderData, TextBlockRects,
    ::testing::Values(Block{"Inside", 0, 0, 10}, Block{"LastColumns", 246, 48, 10},
                      Block{"XAtIntMax", INT_MAX - 5, 0, 10},
                      Block{"YAtIntMax", 0, INT_MAX - 5, 10}, Block{"NegativeX", -1, 0, 10},
                      Block{"PastTheRight", 250, 0, 10}, Block{"PastTheBottom", 0, 60, 10},
                      Block{"XAtIntMin", INT_MIN, 0, 10}),
    [](const ::testing::TestParamInfo<Block>& info) { return std::string(info.param.name); });

// The width the host reports for a text: one that is not a number, negative
// or infinite cannot be placed, and the label keeps waiting for it.
TEST_F(TextBlocks, WidthsThatCannotBePlacedLeaveTheLabelWaiting) {
  for (float w : {NAN, -5.0f, INFINITY, 1e30f, 257.0f}) {
    mData.mTextRequests.clear();
    mData.mTextRequests.push_back(0);
    mData.mLabelReady[0] = 0;
    float widths[1] = {w};
    mData.setTextImagePart(nullptr, 0, widths, 1, nullptr, 0);
    EXPECT_EQ(mData.mLabelReady[0], 0) << w;
    EXPECT_TRUE(std::isfinite(mData.mTextCursorX)) << w;
    EXPECT_TRUE(std::isfinite(mPositions[0]) && std::isfinite(mSizes[0])) << w;
  }
  mData.mTextRequests.push_back(0);
  float widths[1] = {40.0f};
  mData.setTextImagePart(nullptr, 0, widths, 1, nullptr, 0);
  EXPECT_EQ(mData.mLabelReady[0], 1);
  EXPECT_EQ(mSizes[0], 40.0f);
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The engine with the sample building loaded on a headless surface.
class EngineTextures : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mContext.create(320, 240));
    std::string text = readText(imtest::buildDataPath("sample.imb"));
    std::vector<unsigned char> blob(text.begin(), text.end());
    ASSERT_FALSE(blob.empty());
    ASSERT_EQ(mDm.parseResponseData(blob.data(), static_cast<int>(blob.size()), true), 0);
    mEngine.mDataManager = &mDm;
    std::string typeMap = readText(imtest::sourcePath("data/sample/typemap.txt"));
    std::string style = readText(imtest::sourcePath("data/sample/style.json"));
    mEngine.loadStyle(typeMap.c_str(), style.c_str());
    mEngine.setup();
    mEngine.setScreenWidthHeight(320, 240);
    ASSERT_EQ(mEngine.loadBuilding(), 0);
    ASSERT_EQ(mEngine.loadDraw(), 0);
    ASSERT_NE(mEngine.mRenderScene, nullptr);
  }
  void TearDown() override { mContext.gl().makeCurrent(); }

  imtest::GLTestContext mContext;
  IMData::IMDataManager mDm;
  IMRenderEngine mEngine;
};

// Checked before the float becomes an int: NaN and 1e30 have no int value.
TEST_F(EngineTextures, TextTextureParametersOutOfRangeAreRefused) {
  mEngine.setTexureParams(20, 256, 256);
  ASSERT_EQ(mEngine.mRenderScene->mTextImage.lineHeight, 20);
  struct Case {
    float charHeight;
    int width, height;
  };
  const Case cases[] = {{NAN, 256, 256},      {1e30f, 256, 256}, {-1e30f, 256, 256},
                        {INFINITY, 256, 256}, {-3, 256, 256},    {20, INT_MAX, 256},
                        {20, 256, INT_MAX},   {20, -1, 256},     {20, 256, INT_MIN}};
  for (const Case& c : cases) {
    mEngine.setTexureParams(c.charHeight, c.width, c.height);
    const IMTextureImage& text = mEngine.mRenderScene->mTextImage;
    EXPECT_EQ(text.lineHeight, 20) << c.charHeight << " " << c.width << " " << c.height;
    EXPECT_EQ(text.imageWidth, 256);
    EXPECT_EQ(text.imageHeight, 256);
  }
  mEngine.setTexureParams(24, 512, 128);
  EXPECT_EQ(mEngine.mRenderScene->mTextImage.lineHeight, 24);
}

// Icons whose sizes are near INT_MAX but hold no pixel (a zero side) are
// packed without overflow, and the icon after them lands in the atlas.
TEST_F(EngineTextures, IconSizesNearIntMaxPackWithoutOverflow) {
  int widths[] = {INT_MAX, 0, 2};
  int heights[] = {0, INT_MAX, 2};
  std::vector<uint32_t> pixels(4, 0xff3366ccu);
  ASSERT_EQ(mEngine.setIconsImage(pixels.data(), widths, heights, 3, "a;b;c"), 0);
  const IMTextureImage& atlas = mEngine.mIconImage;
  ASSERT_NE(atlas.imageData, nullptr);
  EXPECT_LE(atlas.nextX, 1025);
  EXPECT_GE(atlas.imageHeight, 2);
  const int x = int(atlas.imagePositions[4]), y = int(atlas.imagePositions[5]);
  ASSERT_GE(x, 0);
  ASSERT_LE(x + 2, 1024);
  ASSERT_GE(y, 0);
  ASSERT_LE(y + 2, 1024);
  const uint32_t* rows = reinterpret_cast<const uint32_t*>(atlas.imageData);
  EXPECT_EQ(rows[size_t(y) * 1024 + x], 0xff3366ccu);
  EXPECT_EQ(rows[size_t(y + 1) * 1024 + x + 1], 0xff3366ccu);
  // Ordinary icons still pack as before.
  int w2[] = {600, 500, 300}, h2[] = {40, 64, 32};
  std::vector<uint32_t> many(size_t(600 * 40 + 500 * 64 + 300 * 32), 1);
  ASSERT_EQ(mEngine.setIconsImage(many.data(), w2, h2, 3, "a;b;c"), 0);
  EXPECT_EQ(atlas.imageHeight, 104);
  EXPECT_EQ(atlas.nextX, 800);
  EXPECT_EQ(atlas.rowY, 40);
}

// Icons taller than the atlas are refused, so rows of zero-width icons of
// INT_MAX pixels cannot add up past INT_MAX: the popup image after them
// stays inside the atlas (once it was packed at y = 2^31, which does not
// convert back to int), and so does every style rectangle.
TEST_F(EngineTextures, IconsTallerThanTheAtlasAreRefusedAndKeepLaterIconsInside) {
  imtest::LoggingOn logging;
  imtest::LogCapture log;
  int widths[] = {0, INT_MAX, 2, 40};
  int heights[] = {INT_MAX, 0, 1025, 30};
  // The refused 2 x 1025 icon is red, the popup image green.
  std::vector<uint32_t> pixels(size_t(2 * 1025), 0xff0000ffu);
  pixels.resize(pixels.size() + 40 * 30, 0xff00ff00u);
  ASSERT_EQ(mEngine.setIconsImage(pixels.data(), widths, heights, 4, "tall;wide;taller;SelectedUI"),
            0);
  EXPECT_TRUE(log.contains("refused icon 0")) << "INT_MAX rows";
  EXPECT_TRUE(log.contains("refused icon 2")) << "1025 rows";
  const IMTextureImage& atlas = mEngine.mIconImage;
  ASSERT_EQ(atlas.imageCount, 4);
  EXPECT_EQ(atlas.imageSizes[1], 0.0f) << "a refused icon has no size";
  EXPECT_EQ(atlas.imageSizes[5], 0.0f);
  EXPECT_LE(atlas.imageHeight, 1024);
  mEngine.setTexureParams(20, 256, 256);
  const IndoorMap::IMPopUpData& selected = mEngine.mRenderScene->mPopups[2];
  EXPECT_GE(selected.atlasY, 0);
  EXPECT_LE(selected.atlasY + selected.height, 1024);
  EXPECT_EQ(selected.width, 40);
  EXPECT_EQ(selected.height, 30);
  // Its pixels are where its rectangle says, not those of the refused icon.
  const uint32_t* rows = reinterpret_cast<const uint32_t*>(atlas.imageData);
  EXPECT_EQ(rows[size_t(selected.atlasY) * 1024 + size_t(selected.atlasX)], 0xff00ff00u);
  // A run-time icon taller than the atlas is refused like one of the set.
  tessaryn_indoor::string id = mEngine.mRenderScene->mLabelFeatures[0]->mId;
  std::vector<unsigned char> column(size_t(1025) * 4, 255);
  EXPECT_EQ(mEngine.setIconByInterface(column.data(), 1, 1025, id), -1);
  EXPECT_EQ(mEngine.setIconByInterface(column.data(), 1, 1024, id), 0);
}

// The texel at (x, y) of a texture, read through a framebuffer.
uint32_t texelOf(GLuint texture, int x, int y) {
  uint32_t texel = 0;
  imtest::readTexture(texture, x, y, 1, 1, &texel);
  return texel;
}

// Texture names alive in the context among the first few hundred.
int liveTextures() {
  int live = 0;
  for (GLuint name = 1; name < 512; ++name) live += glIsTexture(name) ? 1 : 0;
  return live;
}

// The host may call jniSetIconsImage again at any time (a new theme, icons
// that arrived later). The next frame draws the new pixels (once, the old
// texture name was kept and the GPU never saw them), keeps no texture of
// the old set, and points the labels at the new rectangles.
TEST_F(EngineTextures, ANewIconSetAfterTheUploadIsDrawnWithoutLeakingATexture) {
  const int side = 16;
  auto iconSet = [&](uint32_t rgba, int width) {
    std::vector<uint32_t> pixels(size_t(width) * side, rgba);
    int widths[] = {width}, heights[] = {side};
    return mEngine.setIconsImage(pixels.data(), widths, heights, 1, "SelectedUI");
  };
  auto frame = [&]() {
    tessaryn_indoor::vector<int> requests;
    mEngine.operationBeforeDraw();
    mEngine.drawIndoorMap(requests);
    glFinish();
  };
  const uint32_t red = 0xff0000ffu, blue = 0xffff0000u;
  ASSERT_EQ(iconSet(red, side), 0);
  mEngine.setTexureParams(20, 256, 256);
  frame();
  ASSERT_NE(mEngine.mIconImage.textureID, 0u);
  ASSERT_EQ(texelOf(mEngine.mIconImage.textureID, 3, 3), red);
  const int live = liveTextures();
  // A wider image: its popup rectangle changes too.
  ASSERT_EQ(iconSet(blue, 2 * side), 0);
  frame();
  frame();
  EXPECT_EQ(texelOf(mEngine.mIconImage.textureID, 3, 3), blue);
  EXPECT_EQ(texelOf(mEngine.mIconImage.textureID, 2 * side - 2, 3), blue);
  EXPECT_EQ(liveTextures(), live) << "the old atlas texture is deleted";
  EXPECT_EQ(mEngine.mRenderScene->mPopups[2].width, 2 * side);
  // Again before any frame: only the last set reaches the GPU.
  ASSERT_EQ(iconSet(red, side), 0);
  ASSERT_EQ(iconSet(blue, side), 0);
  frame();
  EXPECT_EQ(texelOf(mEngine.mIconImage.textureID, 3, 3), blue);
  EXPECT_EQ(liveTextures(), live);
}

// A label whose style names an icon takes that icon's place in the new set.
TEST_F(EngineTextures, LabelsFollowTheirIconIntoANewSet) {
  IndoorMap::RERenderScene* scene = mEngine.mRenderScene;
  std::string iconName;
  int label = -1;
  for (unsigned i = 0; i < scene->mLabelFeatures.size() && label < 0; ++i) {
    IndoorMap::IMStyle style;
    scene->getContentType(scene->mLabelFeatures[i], style);
    if (!style.mIconName.empty()) {
      iconName = style.mIconName.c_str();
      label = static_cast<int>(i);
    }
  }
  ASSERT_GE(label, 0) << "the sample floor has a label with an icon";
  std::vector<uint32_t> pixels(2 * 8 * 8, 0xff00ff00u);
  int widths[] = {8, 8}, heights[] = {8, 8};
  auto frame = [&]() {
    tessaryn_indoor::vector<int> requests;
    mEngine.operationBeforeDraw();
    mEngine.drawIndoorMap(requests);
  };
  std::string second = "SelectedUI;" + iconName, first = iconName + ";SelectedUI";
  ASSERT_EQ(mEngine.setIconsImage(pixels.data(), widths, heights, 2, second.c_str()), 0);
  mEngine.setTexureParams(20, 256, 256);
  frame();
  ASSERT_EQ(scene->mRenderData.mLabelIconIndex[label], 1);
  ASSERT_EQ(mEngine.setIconsImage(pixels.data(), widths, heights, 2, first.c_str()), 0);
  frame();
  EXPECT_EQ(scene->mRenderData.mLabelIconIndex[label], 0);
  ASSERT_EQ(mEngine.setIconsImage(pixels.data(), widths, heights, 1, "SelectedUI"), 0);
  frame();
  EXPECT_EQ(scene->mRenderData.mLabelIconIndex[label], -1) << "its icon is gone";
}

// The binding makes sure the array covers the sizes; sizes that large cannot
// come with a real array and are refused before anything is copied.
TEST_F(EngineTextures, RunTimeIconsLargerThanAnyAtlasAreRefused) {
  ASSERT_FALSE(mEngine.mRenderScene->mLabelFeatures.empty());
  tessaryn_indoor::string id = mEngine.mRenderScene->mLabelFeatures[0]->mId;
  std::vector<unsigned char> pixel(4, 0);
  // The sizes are never trusted to describe a copy of INT_MAX pixels.
  EXPECT_EQ(mEngine.setIconByInterface(pixel.data(), INT_MAX, 1, id), -1);
  EXPECT_EQ(mEngine.setIconByInterface(pixel.data(), 1, INT_MAX, id), -1);
  EXPECT_EQ(mEngine.setIconByInterface(pixel.data(), 1, 1, id), 0);
}

// The binding's checks of what a pixel array covers.
TEST(HostArguments, SizesAndCountsAreCheckedIn64Bits) {
  EXPECT_TRUE(IMHostArguments::pixelsCover(2, 2, 4));
  EXPECT_FALSE(IMHostArguments::pixelsCover(2, 2, 3));
  EXPECT_FALSE(IMHostArguments::pixelsCover(INT_MAX, INT_MAX, INT_MAX));
  EXPECT_FALSE(IMHostArguments::pixelsCover(65536, 65536, 0));  // 2^32 wraps to 0 in 32 bits
  EXPECT_FALSE(IMHostArguments::pixelsCover(0, 5, 5));
  EXPECT_FALSE(IMHostArguments::pixelsCover(-1, -1, 5));

  int big[] = {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX};
  EXPECT_GT(IMHostArguments::iconPixels(big, big, 5, INT_MAX), int64_t(INT_MAX));
  int w[] = {2, 3}, h[] = {2, 1}, negative[] = {2, -1};
  EXPECT_EQ(IMHostArguments::iconPixels(w, h, 2, 100), 7);
  EXPECT_EQ(IMHostArguments::iconPixels(w, negative, 2, 100), -1);

  EXPECT_EQ(IMHostArguments::pixelBytes(3), 12);
  EXPECT_EQ(IMHostArguments::pixelBytes(int64_t(INT_MAX)), INT_MAX / 4 * 4);
  EXPECT_EQ(IMHostArguments::pixelBytes(-4), 0);

  EXPECT_TRUE(IMHostArguments::usableTextHeight(24));
  EXPECT_FALSE(IMHostArguments::usableTextHeight(NAN));
  EXPECT_FALSE(IMHostArguments::usableTextHeight(INFINITY));
  EXPECT_FALSE(IMHostArguments::usableTextHeight(-1));
}

}  // namespace

namespace {

// Label space reserved around extension texts or labels whose boxes lie
// astronomically far off the screen, or are not numbers: the grid cells are
// computed without an int conversion that overflows.
TEST(CollisionGridEdges, HugeAndNonNumberBoxesMarkWhatTheyCover) {
  imtest::GLTestContext context;
  ASSERT_TRUE(context.create(16, 16));
  RERenderData data;
  data.setScreenWidthHeight(400, 300);
  data.resetCollisionGrid();
  float middle[8] = {190, 140, 210, 140, 210, 160, 190, 160};
  data.setNoCollissionRect(_GLKVector4f{{NAN, 0, 10, 10}});
  data.setNoCollissionRect(_GLKVector4f{{1e30f, 1e30f, 2e30f, 2e30f}});
  EXPECT_EQ(data.Iscollission(middle, false, true), 0);
  // A box covering far more than the screen takes every cell of it.
  data.setNoCollissionRect(_GLKVector4f{{-1e12f, -1e12f, 1e12f, 1e12f}});
  EXPECT_NE(data.Iscollission(middle, false, true), 0);
  float corner[8] = {0, 0, 5, 0, 5, 5, 0, 5};
  EXPECT_NE(data.Iscollission(corner, false, true), 0);
}

}  // namespace
