// The text texture is made as tall as the texts delivered so far and grows
// as more come: after every delivery the texture holds every block where the
// host put it, and the labels' texture coordinates, scaled to the rows made,
// land on the same pixel rows as in a texture of the full height.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <vector>

#include "GLKMath.h"
#include "GLTestContext.h"
#include "RERenderData.h"

using IndoorMap::IMTextureImage;
using IndoorMap::RERenderData;

namespace {

constexpr int kTextureWidth = 64;
constexpr int kTextureHeight = 512;
constexpr int kLine = 8;
constexpr int kTexts = 48;
constexpr int kBlockWidth = 32;  // two texts a row

unsigned char red(int text) { return static_cast<unsigned char>(20 + 4 * text); }
unsigned char green(int text) { return static_cast<unsigned char>(250 - 5 * text); }

// One label per text, each waiting for its text.
void describeTexts(RERenderData& data, std::vector<float>& positions, std::vector<float>& sizes) {
  for (int t = 0; t < kTexts; ++t) {
    data.mLabelTextIndex.push_back(t);
    data.mLabelIconIndex.push_back(-1);
  }
  data.setTexIconNum(kTexts);
  positions.assign(2 * kTexts, 0.0f);
  sizes.assign(2 * kTexts, 0.0f);
  IMTextureImage text;
  text.isReady = true;
  text.imageWidth = kTextureWidth;
  text.imageHeight = kTextureHeight;
  text.lineHeight = kLine;
  text.imageCount = kTexts;
  text.imagePositions = positions.data();
  text.imageSizes = sizes.data();
  data.setTextImage(text);
}

// Texts [0, count) as blocks whose texels change along both axes, so that
// sampling a row or a column off shows; with `lastLine`, one more block in
// the texture's last line, which makes the texture its full height.
void deliverPattern(RERenderData& data, int count, bool lastLine) {
  std::vector<float> widths;
  std::vector<int> rects;
  std::vector<unsigned char> pixels;
  data.mTextRequests.clear();
  for (int t = 0; t < count; ++t) {
    data.mTextRequests.push_back(static_cast<unsigned>(t));
    widths.push_back(static_cast<float>(kBlockWidth));
    rects.insert(rects.end(), {(t % 2) * kBlockWidth, (t / 2) * kLine, kBlockWidth});
    for (int y = 0; y < kLine; ++y) {
      for (int x = 0; x < kBlockWidth; ++x) {
        pixels.insert(pixels.end(), {static_cast<unsigned char>(30 * y + t),
                                     static_cast<unsigned char>(7 * x), 128, 255});
      }
    }
  }
  if (lastLine) {
    rects.insert(rects.end(), {0, kTextureHeight - kLine, kBlockWidth});
    pixels.insert(pixels.end(), size_t(kBlockWidth) * kLine * 4, 255);
  }
  data.setTextImagePart(pixels.data(), static_cast<int>(pixels.size()), widths.data(), count,
                        rects.data(), static_cast<int>(rects.size()));
}

// The labels [0, count) drawn 1.37 times their texture size (so the filter
// mixes texels) at fixed points of a 64 x 64 pixel view.
imgl::Image drawLabels(imtest::GLTestContext& context, RERenderData& data, int count) {
  context.clear(0, 0, 0);
  glDisable(GL_DEPTH_TEST);
  context.setMatrices(IndoorMap::GLKMatrix4MakeOrtho(-32, 32, -32, 32, -10, 10),
                      IndoorMap::GLKMatrix4Identity());
  data.mTextSizes.resize(kTexts);
  for (int t = 0; t < kTexts; ++t) data.mTextSizes[t] = 30.0f * 1.37f;
  int quads = 0, icons = 0;
  for (int t = 0; t < count; ++t) {
    _GLKVector3f at;
    at.x = -0.3f;
    at.y = -22.6f + 15.1f * t;
    at.z = 0.0f;
    data.setCoords(at, quads, icons, t);
  }
  data.mTextQuadCount = quads;
  data.mIconQuadCount = 0;
  data.drawText(context.program());
  return context.read();
}

// Render data with one label per text, each waiting for its text.
class TextTexture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mContext.create(64, 64));
    describeTexts(mData, mPositions, mSizes);
  }

  // The host's answer to requests for texts [first, first + count): each a
  // block of its own colour, packed two a row as the engine packs them.
  void deliver(int first, int count) {
    std::vector<float> widths;
    std::vector<int> rects;
    std::vector<unsigned char> pixels;
    mData.mTextRequests.clear();
    for (int t = first; t < first + count; ++t) {
      mData.mTextRequests.push_back(static_cast<unsigned>(t));
      widths.push_back(static_cast<float>(kBlockWidth));
      rects.insert(rects.end(), {(t % 2) * kBlockWidth, (t / 2) * kLine, kBlockWidth});
      for (int p = 0; p < kBlockWidth * kLine; ++p) {
        pixels.insert(pixels.end(), {red(t), green(t), 90, 255});
      }
    }
    mData.setTextImagePart(pixels.data(), static_cast<int>(pixels.size()), widths.data(), count,
                           rects.data(), static_cast<int>(rects.size()));
  }

  // The rows of the text texture as the driver holds them, read back
  // through a framebuffer.
  std::vector<unsigned char> textureRows(int rows) {
    std::vector<unsigned char> out(size_t(kTextureWidth) * rows * 4, 0);
    if (!imtest::readTexture(mData.mTextImage.textureID, 0, 0, kTextureWidth, rows, out.data())) {
      ADD_FAILURE() << "the text texture cannot be read back";
    }
    return out;
  }

  imtest::GLTestContext mContext;
  RERenderData mData;
  std::vector<float> mPositions, mSizes;
};

TEST_F(TextTexture, GrowsWithItsTextsAndKeepsEveryBlockWhereTheHostPutIt) {
  GLint hostFramebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &hostFramebuffer);
  // Deliveries that end in the first row, within a smaller texture, exactly
  // at a power of two of rows, and past several of them at once.
  const int rounds[][2] = {{0, 2}, {2, 4}, {6, 2}, {8, 24}, {32, 16}};
  int delivered = 0;
  for (const auto& round : rounds) {
    deliver(round[0], round[1]);
    delivered = round[0] + round[1];
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, hostFramebuffer) << "the host's framebuffer is bound again";

    int bottom = ((delivered + 1) / 2) * kLine;
    int rows = mData.mTextTextureRows;
    // Sized to its texts, with the row below them that filtering reads, and
    // the full height divided by a power of two.
    EXPECT_GT(rows, bottom) << delivered << " texts";
    EXPECT_TRUE(rows == kTextureHeight || rows <= 2 * bottom) << rows << " rows for " << bottom;
    EXPECT_EQ(kTextureHeight % rows, 0);
    EXPECT_EQ((kTextureHeight / rows) & (kTextureHeight / rows - 1), 0);

    std::vector<unsigned char> texels = textureRows(rows);
    for (int t = 0; t < delivered; ++t) {
      int x0 = (t % 2) * kBlockWidth, y0 = (t / 2) * kLine;
      for (int y = y0; y < y0 + kLine; y += kLine - 1) {
        for (int x = x0; x < x0 + kBlockWidth; x += kBlockWidth - 1) {
          const unsigned char* p = &texels[(size_t(y) * kTextureWidth + x) * 4];
          ASSERT_EQ(p[0], red(t)) << "text " << t << " at " << x << "," << y << " after "
                                  << delivered;
          ASSERT_EQ(p[1], green(t)) << "text " << t << " at " << x << "," << y;
        }
      }
      EXPECT_TRUE(mData.mLabelReady[t]) << t;
    }
  }
  EXPECT_LT(mData.mTextTextureRows, kTextureHeight) << "48 texts take 192 of 512 rows";
}

TEST_F(TextTexture, LabelCoordinatesLandOnTheirTextsRowsInTheRowsMade) {
  deliver(0, 6);
  const int rows = mData.mTextTextureRows;
  ASSERT_LT(rows, kTextureHeight);
  for (int t = 0; t < 6; ++t) {
    int quads = 0, icons = 0;
    _GLKVector3f at;
    at.x = at.y = at.z = 0.0f;
    mData.setCoords(at, quads, icons, t);
    ASSERT_EQ(quads, 1);
    // Vertex order top-left, top-right, bottom-left, top-right,
    // bottom-left, bottom-right: s, t pairs.
    const float* uv = mData.mTextQuadUV.data();
    EXPECT_EQ(uv[1] * rows, static_cast<float>((t / 2) * kLine)) << t;
    EXPECT_EQ(uv[5] * rows, static_cast<float>((t / 2 + 1) * kLine)) << t;
    EXPECT_EQ(uv[0] * kTextureWidth, static_cast<float>((t % 2) * kBlockWidth)) << t;
    EXPECT_EQ(uv[2] * kTextureWidth, static_cast<float>((t % 2 + 1) * kBlockWidth)) << t;
  }
}

// The labels of a texture made as tall as their texts are the same pixels as
// those of the same texts in a texture of the full height.
TEST_F(TextTexture, DrawsTheSamePixelsAsATextureOfTheFullHeight) {
  RERenderData full;
  std::vector<float> fullPositions, fullSizes;
  describeTexts(full, fullPositions, fullSizes);
  deliverPattern(mData, 4, false);
  deliverPattern(full, 4, true);
  ASSERT_LT(mData.mTextTextureRows, kTextureHeight);
  ASSERT_EQ(full.mTextTextureRows, kTextureHeight);
  imgl::Image small = drawLabels(mContext, mData, 4);
  imgl::Image whole = drawLabels(mContext, full, 4);
  ASSERT_EQ(small.pixels.size(), whole.pixels.size());
  int lit = 0;
  for (size_t i = 0; i < small.pixels.size(); i += 4) {
    if (whole.pixels[i + 2] != 0) ++lit;
  }
  EXPECT_GT(lit, 500) << "the labels are drawn";
  EXPECT_TRUE(small.pixels == whole.pixels);
}

// A new description starts a new texture at the rows its texts will take.
TEST_F(TextTexture, ANewDescriptionStartsSmallAgain) {
  deliver(0, 40);
  ASSERT_GT(mData.mTextTextureRows, 64);
  IMTextureImage text = mData.mTextImage;
  glDeleteTextures(1, &mData.mTextImage.textureID);
  text.textureID = 0;
  mData.setTextImage(text);
  EXPECT_EQ(mData.mTextTextureRows, 0);
  deliver(0, 2);
  EXPECT_EQ(mData.mTextTextureRows, 16);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
