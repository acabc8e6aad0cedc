// The icon atlas texture is made as tall as the atlas's icons (and a row
// below them) and made again, taller, from the atlas's pixel copy when icons
// added at run time go below it: it always holds every icon where the atlas
// puts it, and icon coordinates, given against the atlas's 1024 rows, land
// on the same pixel rows in the rows made.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "GLKMath.h"
#include "GLTestContext.h"
#include "IMAutoLock.h"
#include "RERenderData.h"
#include "RERenderScene.h"

using IndoorMap::IMTextureImage;
using IndoorMap::RERenderData;
using IndoorMap::RERenderScene;

namespace {

constexpr int kAtlas = RERenderData::kAtlasSize;

// Texel colour of atlas row y, column x: unique per row.
unsigned char texel(int x, int y, int channel) {
  return static_cast<unsigned char>(channel == 3 ? 255 : (channel == 0 ? 1 + y % 250 : x % 251));
}

// A scene's render data given an atlas of `rows` rows holding one icon of
// that height, and a ready text image (the atlas is uploaded only with it).
class AtlasTexture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mContext.create(64, 64));
    mTextPositions.assign(2, 0.0f);
    mTextSizes.assign(2, 0.0f);
    IMTextureImage text;
    text.isReady = true;
    text.imageWidth = 64;
    text.imageHeight = 64;
    text.lineHeight = 8;
    text.imageCount = 1;
    text.imagePositions = mTextPositions.data();
    text.imageSizes = mTextSizes.data();
    data().setTextImage(text);
  }
  void TearDown() override {
    free(mAtlas.imageData);
    free(mAtlas.imagePositions);
    free(mAtlas.imageSizes);
  }

  RERenderData& data() { return mScene.mRenderData; }

  void setAtlas(int rows) { fillAtlas(mAtlas, rows, rows); }

  // An atlas of `rows` rows whose first `content` rows hold the pattern,
  // one icon over all of it.
  void fillAtlas(IMTextureImage& atlas, int rows, int content) {
    atlas.isReady = true;
    atlas.imageWidth = kAtlas;
    atlas.imageHeight = rows;
    atlas.imageCount = 1;
    atlas.imageData = static_cast<unsigned char*>(malloc(size_t(kAtlas) * rows * 4));
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < kAtlas; ++x) {
        for (int c = 0; c < 4; ++c) {
          atlas.imageData[(size_t(y) * kAtlas + x) * 4 + c] = y < content ? texel(x, y, c) : 0;
        }
      }
    }
    atlas.imagePositions = static_cast<float*>(calloc(2, sizeof(float)));
    atlas.imageSizes = static_cast<float*>(malloc(2 * sizeof(float)));
    atlas.imageSizes[0] = static_cast<float>(kAtlas);
    atlas.imageSizes[1] = static_cast<float>(rows);
    atlas.nextX = kAtlas;
    atlas.rowY = 0;
    if (&atlas == &mAtlas) data().setIconImage(mAtlas);
  }

  // An icon added at run time, as the host's call queues it.
  void addIcon(int width, int height) {
    REIconPixels icon;
    icon.pixels = static_cast<unsigned char*>(malloc(size_t(width) * height * 4));
    memset(icon.pixels, 200, size_t(width) * height * 4);
    icon.width = width;
    icon.height = height;
    icon.labelIndex = -1;
    icon.pending = true;
    {
      IndoorMap::IMAutoLock guard(&mScene.mIconLock);
      mScene.mIconRequests.push_back(icon);
    }
    mScene.operateIconByInterface();
  }

  // The atlas texture's rows as the driver holds them.
  std::vector<unsigned char> textureRows(int rows) {
    std::vector<unsigned char> out(size_t(kAtlas) * rows * 4, 0);
    if (!imtest::readTexture(mAtlas.textureID, 0, 0, kAtlas, rows, out.data())) {
      ADD_FAILURE() << "the atlas texture cannot be read back";
    }
    return out;
  }

  void expectAtlasRows(int rows) {
    std::vector<unsigned char> t = textureRows(mAtlas.textureRows);
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < kAtlas; x += 341) {
        for (int c = 0; c < 4; ++c) {
          ASSERT_EQ(t[(size_t(y) * kAtlas + x) * 4 + c], texel(x, y, c))
              << "row " << y << " column " << x << " of " << mAtlas.textureRows;
        }
      }
    }
  }

  using REIconPixels = IndoorMap::REIconByInterface;
  imtest::GLTestContext mContext;
  RERenderScene mScene;
  IMTextureImage mAtlas;
  std::vector<float> mTextPositions, mTextSizes;
};

TEST_F(AtlasTexture, IsMadeAsTallAsItsIconsAndTheRowBelowThem) {
  const int cases[][2] = {{40, 64}, {63, 64}, {64, 128}, {1, 2}, {600, 1024}, {1024, 1024}};
  for (const auto& c : cases) {
    TearDown();
    mAtlas = IMTextureImage();
    setAtlas(c[0]);
    ASSERT_EQ(data().upLoadTexture(), 0);
    EXPECT_EQ(mAtlas.textureRows, c[1]) << c[0] << " rows of icons";
    expectAtlasRows(c[0]);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDeleteTextures(1, &mAtlas.textureID);
  }
}

TEST_F(AtlasTexture, RunTimeIconsBelowItMakeItTallerWithEveryIconKept) {
  setAtlas(40);
  ASSERT_EQ(data().upLoadTexture(), 0);
  ASSERT_EQ(mAtlas.textureRows, 64);
  addIcon(32, 30);  // rows 40 to 70: past the 64 rows
  EXPECT_EQ(mAtlas.textureRows, 128);
  expectAtlasRows(40);
  std::vector<unsigned char> t = textureRows(mAtlas.textureRows);
  EXPECT_EQ(t[(size_t(69) * kAtlas + 5) * 4], 200) << "the new icon's last row";
  EXPECT_EQ(t[(size_t(71) * kAtlas + 5) * 4], 0) << "nothing below it";
  addIcon(32, 20);  // beside it, within the rows made
  EXPECT_EQ(mAtlas.textureRows, 128);
  EXPECT_EQ(mAtlas.imageCount, 3);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(AtlasTexture, IconCoordinatesLandOnTheIconsRowsInTheRowsMade) {
  setAtlas(40);
  ASSERT_EQ(data().upLoadTexture(), 0);
  addIcon(16, 24);  // at (0, 40)
  ASSERT_EQ(mAtlas.textureRows, 128);
  data().mLabelTextIndex.push_back(-1);
  data().mLabelIconIndex.push_back(1);
  data().setTexIconNum(1);
  data().setIconImage(mAtlas);
  int texts = 0, icons = 0;
  _GLKVector3f at;
  at.x = at.y = at.z = 0.0f;
  data().setCoords(at, texts, icons, 0);
  ASSERT_EQ(icons, 1);
  // Six (s, t) pairs: top-left, top-right, bottom-left, top-right,
  // bottom-left, bottom-right.
  const float* uv = data().mIconQuadUV.data();
  EXPECT_EQ(uv[1] * mAtlas.textureRows, 40.0f);
  EXPECT_EQ(uv[5] * mAtlas.textureRows, 64.0f);
  EXPECT_EQ(uv[2] * kAtlas, 16.0f);
  EXPECT_EQ(data().atlasRowScale(), 8.0f);
}

// Icons and the location marker drawn from an atlas texture made as tall
// as its icons are, pixel for pixel, those drawn from a 1024-row texture of
// the same icons.
TEST_F(AtlasTexture, DrawsTheSamePixelsAsAnAtlasOfTheFullHeight) {
  IMTextureImage whole;
  fillAtlas(whole, kAtlas, 64);
  setAtlas(64);
  RERenderData full;
  full.mTextImage = data().mTextImage;
  full.mTextImage.textureID = 0;
  full.setIconImage(whole);
  auto draw = [&](RERenderData& d, IMTextureImage& atlas) {
    // One icon, the atlas's 64 rows and 48 columns, on one label; its
    // bottom edge lies 0.3 pixels below a pixel centre, so the filter reads
    // the row under the icons there.
    atlas.imageSizes[0] = 48.0f;
    atlas.imageSizes[1] = 64.0f;
    d.mLabelTextIndex.clear();
    d.mLabelIconIndex.clear();
    d.mLabelTextIndex.push_back(-1);
    d.mLabelIconIndex.push_back(0);
    d.setTexIconNum(1);
    d.setIconImage(atlas);
    EXPECT_EQ(d.upLoadTexture(), 0);
    mContext.clear(0, 0, 0);
    glDisable(GL_DEPTH_TEST);
    mContext.setMatrices(IndoorMap::GLKMatrix4MakeOrtho(-32, 32, -32, 32, -10, 10),
                         IndoorMap::GLKMatrix4Identity());
    int texts = 0, icons = 0;
    _GLKVector3f at;
    at.x = -6.3f;
    at.y = 1.2f;
    at.z = 0.0f;
    d.setCoords(at, texts, icons, 0);
    d.mTextQuadCount = 0;
    d.mIconQuadCount = icons;
    d.drawText(mContext.program());
    // The marker: a 30 x 33 piece of the atlas drawn 1.37 times its size.
    d.setLocPtTextureParam(3, 5, 30, 33);
    d.setLocPtLocParam(IndoorMap::IMVector3X<double>(4.2, -12.1, 0), 0.3f, 0);
    d.drawLocationPoint(mContext.program(), 1.37f);
    return mContext.read();
  };
  imgl::Image small = draw(data(), mAtlas);
  ASSERT_LT(mAtlas.textureRows, kAtlas);
  imgl::Image large = draw(full, whole);
  ASSERT_EQ(whole.textureRows, kAtlas);
  int lit = 0;
  for (size_t i = 0; i < large.pixels.size(); i += 4) {
    if (large.pixels[i] != 0) ++lit;
  }
  EXPECT_GT(lit, 1500) << "the icon and the marker are drawn";
  EXPECT_TRUE(small.pixels == large.pixels);
  glDeleteTextures(1, &whole.textureID);
  free(whole.imageData);
  free(whole.imagePositions);
  free(whole.imageSizes);
}

}  // namespace
