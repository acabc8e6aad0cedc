// The popup quad on real GL: a marker image of the icon atlas stands on its
// anchor, its bottom edge centred there, at the image's size in pixels, and
// shows exactly its own rectangle of the atlas.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <vector>

#include "FloorBuilder.h"
#include "HeadlessGL.h"
#include "IMPopUpData.h"
#include "IMTextureImage.h"
#include "REProgram.h"
#include "RERenderData.h"
#include "RERenderTranslator.h"

using IndoorMap::IMPopUpData;
using IndoorMap::IMTextureImage;
using IndoorMap::IMVector3X;
using IndoorMap::RERenderData;
using IndoorMap::RERenderTranslator;

namespace {

const int kWidth = 320;
const int kHeight = 240;
const int kAtlas = RERenderData::kAtlasSize;

// Pixel bounds (columns and rows from the top, inclusive) of a colour.
struct Box {
  int left = kWidth, top = kHeight, right = -1, bottom = -1;
  int count = 0;
};

struct PopupCase {
  const char* name;
  int width, height;   // image size
  int atlasX, atlasY;  // its place in the atlas
  double dx, dy;       // anchor, metres from the floor's centre
};

class PopupQuad : public ::testing::TestWithParam<PopupCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mGL.create(kWidth, kHeight)) << mGL.error();
    mProgram.reset(new IndoorMap::REProgram());
    mFloor.build({imtest::rectRing(-50, -40, 50, 40)}, {});
    mCamera.setWidthHeight(kWidth, kHeight);
    mCamera.translateFeature(mFloor.root());
    mCamera.finishAnimation();
    mCamera.prepareDraw();
    mData.setScreenWidthHeight(kWidth, kHeight);
  }

  void TearDown() override {
    if (mAtlas.textureID != 0) glDeleteTextures(1, &mAtlas.textureID);
  }

  // An atlas that is green everywhere except the image's rectangle (red).
  void makeAtlas(const PopupCase& c) {
    std::vector<unsigned char> pixels(size_t(kAtlas) * kAtlas * 4);
    for (int y = 0; y < kAtlas; ++y) {
      for (int x = 0; x < kAtlas; ++x) {
        bool inside =
            x >= c.atlasX && x < c.atlasX + c.width && y >= c.atlasY && y < c.atlasY + c.height;
        unsigned char* p = &pixels[(size_t(y) * kAtlas + x) * 4];
        p[0] = inside ? 255 : 0;
        p[1] = inside ? 0 : 255;
        p[2] = 0;
        p[3] = 255;
      }
    }
    glGenTextures(1, &mAtlas.textureID);
    glActiveTexture(GL_TEXTURE0 + RERenderData::kIconTextureUnit);
    glBindTexture(GL_TEXTURE_2D, mAtlas.textureID);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kAtlas, kAtlas, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    glActiveTexture(GL_TEXTURE0);
    mAtlas.isReady = true;
    mData.mIconImage = &mAtlas;
  }

  imgl::HeadlessGL mGL;
  std::unique_ptr<IndoorMap::REProgram> mProgram;
  imtest::FloorBuilder mFloor;
  RERenderTranslator mCamera;
  RERenderData mData;
  IMTextureImage mAtlas;
};

TEST_P(PopupQuad, StandsOnItsAnchorAtItsSizeShowingItsImage) {
  const PopupCase& c = GetParam();
  makeAtlas(c);
  IMPopUpData popup;
  popup.kind = 2;
  popup.position =
      IMVector3X<double>(mFloor.root()->mCenter.x + c.dx, mFloor.root()->mCenter.y + c.dy, 1.0);
  popup.width = c.width;
  popup.height = c.height;
  popup.atlasX = c.atlasX;
  popup.atlasY = c.atlasY;
  tessaryn_indoor::vector<IMPopUpData> popups;
  popups.push_back(popup);
  mData.setPopupData(popups);

  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  mCamera.prepareDrawOrtho(mProgram.get());
  mData.drawPopUP(mProgram.get(), &mCamera);
  glFinish();
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  imgl::Image image = mGL.readPixels();

  Box red;
  int green = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const unsigned char* p = image.at(x, y);
      if (p[1] > 128) ++green;
      if (p[0] < 128 || p[1] > 128) continue;
      ++red.count;
      red.left = std::min(red.left, x);
      red.right = std::max(red.right, x);
      red.top = std::min(red.top, y);
      red.bottom = std::max(red.bottom, y);
    }
  }
  EXPECT_EQ(green, 0) << "only the image's own rectangle of the atlas is shown";
  ASSERT_GT(red.count, 0);
  EXPECT_EQ(red.count, c.width * c.height) << "a solid quad of the image's size";
  EXPECT_EQ(red.right - red.left + 1, c.width);
  EXPECT_EQ(red.bottom - red.top + 1, c.height);

  // The anchor in label space (origin at the centre, y up) as the frame
  // refreshed it: the bottom edge is centred on it.
  const IMPopUpData& drawn = mData.mPopUpdata[0];
  double anchorColumn = kWidth / 2.0 + drawn.screenX;
  double anchorRowFromTop = kHeight / 2.0 - drawn.screenY;
  EXPECT_NEAR((red.left + red.right + 1) / 2.0, anchorColumn, 1.0);
  EXPECT_NEAR(red.bottom + 1.0, anchorRowFromTop, 1.0);
  // And that anchor is where the camera shows the popup's position.
  IMVector3X<double> expected = mCamera.convertTextPosToScreen(popup.position);
  EXPECT_NEAR(drawn.screenX, expected.x, 1e-3);
  EXPECT_NEAR(drawn.screenY, expected.y, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PopupQuad,
    ::testing::Values(PopupCase{"CentredSquare", 32, 32, 0, 0, 0, 0},
                      PopupCase{"TallImageOffCentre", 20, 48, 300, 500, 15, -10},
                      PopupCase{"WideImageFarInTheAtlas", 64, 24, 900, 990, -20, 12}),
    [](const ::testing::TestParamInfo<PopupCase>& info) { return std::string(info.param.name); });

}  // namespace
