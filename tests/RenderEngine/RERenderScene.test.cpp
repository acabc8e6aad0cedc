/*
 * Checks a scene in three ways: its geometry helpers on plain numbers, the label tables filled
 * when a floor is added, and whole frames drawn with a style table. The label tests need no GL
 * surface, because addFeature fills parallel tables in the render data, indexed by label number,
 * which they read directly. The frame tests create a surface and load the styles before the floor
 * is added, then call draw. Still frames let label styles follow the scale, and text requests come
 * back once the text and icon textures have been described.
 */
#include "RERenderScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FloorBuilder.h"
#include "GLTestContext.h"
#include "IMStyleMap.h"
#include "LogCapture.h"
#include "LoggingOn.h"
#include "RERenderLayer.h"

namespace {

using imtest::FloorBuilder;
using imtest::rectRing;
using imtest::rgba;
using imtest::ShopShape;
using IndoorMap::IMFeature;
using IndoorMap::RERenderScene;

_GLKVector3f point(float x, float y) { return IndoorMap::GLKVector3Make(x, y, 0); }

// The points a and b end the first segment, c and d the second.
struct SegmentCase {
  const char* name;
  float a[2], b[2], c[2], d[2];
  bool meet;
};

class Intersect3 : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(Intersect3, TellsWhetherTwoSegmentsMeet) {
  const SegmentCase& s = GetParam();
  EXPECT_EQ(IndoorMap::intersect3(point(s.a[0], s.a[1]), point(s.b[0], s.b[1]),
                                  point(s.c[0], s.c[1]), point(s.d[0], s.d[1])),
            s.meet);
}

// A shared end point counts as meeting, while separate segments on one line do not. In the last
// case the lines y = x and x + y = 3 cross at (1.5, 1.5), beyond the ends of both segments, so
// testing the endless lines would give the wrong answer.
INSTANTIATE_TEST_SUITE_P(
    Segments, Intersect3,
    ::testing::Values(SegmentCase{"Crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
                      SegmentCase{"SharingAnEndPoint", {0, 0}, {1, 1}, {1, 1}, {2, 0}, true},
                      SegmentCase{"Parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, false},
                      SegmentCase{"OnOneLine", {0, 0}, {1, 0}, {2, 0}, {3, 0}, false},
                      SegmentCase{"ShortOfEachOther", {0, 0}, {1, 1}, {3, 0}, {2, 1}, false}),
    [](const ::testing::TestParamInfo<SegmentCase>& info) { return std::string(info.param.name); });

TEST(RERenderScene, DeterminantIsADMinusBC) {
  // 2 * 7 - 3 * 5 is 14 - 15, so swapped arguments or a wrong sign would show.
  EXPECT_FLOAT_EQ(IndoorMap::determinant(2, 3, 5, 7), -1.0f);
}

// Labels of a floor whose shops carry their label styles (no style table).
class SceneLabels : public ::testing::Test {
 protected:
  // A null name or icon leaves the feature's string unset. The last three values go into
  // mLabelParams at 2, 3 and 4.
  struct Label {
    const char* name;
    float textSize;
    const char* icon;
    int iconIndex;
    int placement, mode, priority;
  };

  void build(const std::vector<Label>& labels) {
    std::vector<ShopShape> shops;
    for (size_t i = 0; i < labels.size(); ++i) {
      // Shops are 8 wide and 10 apart, so shop i has its centre at (10 * i + 4, 4) and touches no
      // neighbour.
      double x = 10.0 * i;
      shops.push_back(
          ShopShape{rectRing(x, 0, x + 8, 8), 3.0f, nullptr, rgba(1, 1, 1, 1), rgba(1, 1, 1, 1)});
    }
    IMFeature* root = mFloor.build({rectRing(-10, -10, 200, 20)}, shops);
    for (size_t i = 0; i < labels.size(); ++i) {
      // The style is written into the feature after the floor is built but before addFeature,
      // which creates the labels from it. The scene gets no style table, so these values stand.
      IMFeature& f = root->mFeatures[0].mFeatures[i];
      if (labels[i].name != nullptr) f.mName = labels[i].name;
      f.mStyle.mTextSize = labels[i].textSize;
      if (labels[i].icon != nullptr) f.mStyle.mIconName = labels[i].icon;
      f.mStyle.mIconIndex = labels[i].iconIndex;
      f.mStyle.mLabelParams[2] = labels[i].placement;
      f.mStyle.mLabelParams[3] = labels[i].mode;
      f.mStyle.mLabelParams[4] = labels[i].priority;
    }
    mScene.setWidthHeight(400, 300);
    mScene.addFeature(root, nullptr, nullptr, nullptr, nullptr);
  }

  IMFeature* shop(int i) { return &mFloor.root()->mFeatures[0].mFeatures[i]; }
  // Copies the label numbers of one bucket into a plain vector for comparison. b is used as an
  // index unchecked and must be below the bucket count.
  std::vector<int> bucket(int b) {
    const auto& list = mScene.mRenderData.mLabelBuckets[b];
    return std::vector<int>(list.begin(), list.end());
  }

  FloorBuilder mFloor;
  RERenderScene mScene;
};

TEST_F(SceneLabels, TextNumbersCountTextLabelsAndIconsNeedAnAtlasIndex) {
  build({{"Text only", 20, nullptr, -1, 0, 1, 50},
         {"Icon missing from the atlas", 20, "ic_gone", -1, 1, 1, 50},
         {nullptr, 20, "ic_lift", 3, 0, 0, 0},  // an icon and no name
         {"", 0, nullptr, -1, 0, 0, 0},         // nothing to show: no label
         {"Icon and text", 20, "ic_shop", 5, 2, 1, 50},
         {"Too small", 0.0005f, nullptr, -1, 0, 1, 50}});
  // Six shops give four labels. The fourth shop has neither name nor icon, and the last one's text
  // size is next to nothing. Label numbers therefore drift from shop numbers: label 3 is shop 4.
  ASSERT_EQ(mScene.mLabelFeatures.size(), 4u);
  EXPECT_EQ(mScene.mLabelFeatures[0], shop(0));
  EXPECT_EQ(mScene.mLabelFeatures[1], shop(1));
  EXPECT_EQ(mScene.mLabelFeatures[2], shop(2));
  EXPECT_EQ(mScene.mLabelFeatures[3], shop(4));

  // Texts are numbered on their own, with -1 for a label without one. The icon-only label takes no
  // number, so the last label has text 2 although it is label 3.
  const int texts[4] = {0, 1, -1, 2};
  const int icons[4] = {-1, -1, 3, 5};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(mScene.mRenderData.mLabelTextIndex[i], texts[i]) << i;
    EXPECT_EQ(mScene.mRenderData.mLabelIconIndex[i], icons[i]) << i;
  }
  EXPECT_EQ(mScene.mRenderData.mTextPlacement.size(), 2u) << "text and icon labels only";
  // The placements are keyed by text number, not label number: key 2 finds the last label, whose
  // placement is 2.
  EXPECT_EQ(*mScene.mRenderData.mTextPlacement.find_value(1), 1);
  EXPECT_EQ(*mScene.mRenderData.mTextPlacement.find_value(2), 2);

  ASSERT_EQ(mScene.mLabelPositions.size(), 4u);
  // Shop 4 spans x from 40 to 48 and y from 0 to 8, so its label sits in the middle at (44, 4).
  EXPECT_DOUBLE_EQ(mScene.mLabelPositions[3].x, 44.0);
  EXPECT_DOUBLE_EQ(mScene.mLabelPositions[3].y, 4.0);
  EXPECT_DOUBLE_EQ(mScene.mLabelPositions[3].z, 1.0);
  EXPECT_EQ(mScene.mRenderData.mTexIconNum, 4);
}

TEST_F(SceneLabels, PrioritiesSortLabelsIntoBucketsAndOutOfRangeOnesIntoNone) {
  build({{"p50", 20, nullptr, -1, 0, 1, 50},
         {"always", 20, nullptr, -1, 0, 0, 7},
         {"p100", 20, nullptr, -1, 0, 1, 100},
         {"p0", 20, nullptr, -1, 0, 1, 0},
         {"p99", 20, nullptr, -1, 0, 1, 99},
         {"p1", 20, nullptr, -1, 0, 1, 1},
         {"mode2", 20, nullptr, -1, 0, 2, 50}});
  ASSERT_EQ(mScene.mRenderData.mLabelBuckets.size(), 100u);
  // Mode 0 goes to bucket 0 whatever its priority, here 7. In mode 1 the bucket is 100 minus the
  // priority, so 99 lands in bucket 1 and 1 in bucket 99; a lower bucket means a higher priority.
  EXPECT_EQ(bucket(0), std::vector<int>({1}));
  EXPECT_EQ(bucket(1), std::vector<int>({4}));
  EXPECT_EQ(bucket(50), std::vector<int>({0}));
  EXPECT_EQ(bucket(99), std::vector<int>({5}));
  size_t placed = 0;
  for (int b = 0; b < 100; ++b) placed += bucket(b).size();
  EXPECT_EQ(placed, 4u) << "priorities 100 and 0 and mode 2 are in no bucket";
  // ...but they still carry their text numbers.
  EXPECT_EQ(mScene.mRenderData.mLabelTextIndex[2], 2);
  EXPECT_EQ(mScene.mRenderData.mLabelTextIndex[3], 3);
  EXPECT_EQ(mScene.mRenderData.mLabelTextIndex[6], 6);
}

TEST_F(SceneLabels, ATapOnAShownLabelAnswersItsFeature) {
  build({{"A", 20, nullptr, -1, 0, 1, 50}, {"B", 20, nullptr, -1, 0, 1, 50}});
  ASSERT_EQ(mScene.mRenderLayers.size(), 1u);
  EXPECT_EQ(mScene.mRenderLayers[0]->mWidth, 400) << "the layer takes the scene's size";
  // The boxes take four floats per label, left, top, right and bottom, so label 1 starts at offset
  // 4. The box is written by hand because no frame is drawn here.
  float* box = mScene.mRenderData.mIconBoxes + 4;
  box[0] = 100, box[1] = 100, box[2] = 140, box[3] = 120;
  EXPECT_EQ(mScene.hitTest(120, 110), nullptr) << "label 1 is not shown yet";
  // A state of 0 marks the label as shown. The same tap found nothing before, so a filled box
  // alone does not make a label answer.
  mScene.mRenderData.mLabelState[1] = 0;
  EXPECT_EQ(mScene.hitTest(120, 110), shop(1));
  EXPECT_EQ(mScene.hitTest(10, 10), nullptr);
}

TEST(RERenderScene, MissingFloorAndLayersAreLogged) {
  // Both helpers stay alive to the end of the test, so messages from all the calls below can be
  // looked up in the log.
  imtest::LoggingOn logging;
  imtest::LogCapture log;
  RERenderScene scene;
  EXPECT_EQ(scene.hitTest(1, 1), nullptr);
  EXPECT_TRUE(log.contains("mRenderLayers.size()=0"));
  tessaryn_indoor::vector<IMFeature*> out;
  scene.getShopFeatures(nullptr, out);
  EXPECT_TRUE(log.contains("rootfeature==NULL"));
  EXPECT_TRUE(out.empty());
}

// Frames of a scene with one labelled white shop, styled by a table that
// sizes its text by scale level.
class SceneFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mContext.create(64, 64));
    // Category 101 leads to shop style 1101 and label style 3101. The label style has one line for
    // level 12 with text size 10 and one for level 16 with size 30, so the size found later tells
    // which level was applied.
    const char* typemap = "101,1101,0,3101\n";
    const char* styles =
        "1101,shop,12,3,FF000000,FFFFFFFF,FFFFFFFF,FFFFFFFF,FFFFFFFF\n"
        "3101,label,12,10,FF000000,0,0,0,1,50,\n"
        "3101,label,16,30,FF000000,0,0,0,1,50,\n";
    ASSERT_EQ(mStyles.loadStyle(typemap, styles), 0);
    IMFeature* root = mFloor.build(
        {rectRing(-10, -10, 10, 10)},
        {ShopShape{rectRing(-5, -5, 5, 5), 3.0f, "S", rgba(1, 1, 1, 1), rgba(1, 1, 1, 1)}});
    mShop = &root->mFeatures[0].mFeatures[0];
    // The category is set before addFeature, since the style table finds the shop's styles through
    // it.
    mShop->mCategory = 101;
    mShop->mName = "Shop";
    mScene.setWidthHeight(64, 64);
    mScene.mTranslator.translateFeature(root);
    mScene.mTranslator.finishAnimation();
    mScene.addFeature(root, &mStyles, nullptr, nullptr, nullptr);
    ASSERT_EQ(mScene.mLabelFeatures.size(), 1u);
    mScene.mRenderData.mTextSizes.push_back(0.0f);  // sized with the label texts
    mScene.mRenderData.setGLBufferFlag();           // as the engine does once a floor is built
  }

  // Draws one frame with the camera marked as still or moving. The requests are cleared first, so
  // the list holds those of this frame alone.
  void frame(bool still) {
    mScene.mTranslator.mStill = still ? 1 : 0;
    mRequests.clear();
    mScene.draw(mContext.program(), mRequests);
  }

  imtest::GLTestContext mContext;
  IndoorMap::IMStyleMap mStyles;
  FloorBuilder mFloor;
  IMFeature* mShop = nullptr;
  RERenderScene mScene;
  tessaryn_indoor::vector<int> mRequests;
};

TEST_F(SceneFrames, LabelStylesFollowTheScaleLevelOnlyOnStillFrames) {
  frame(true);
  EXPECT_EQ(mScene.mLastScaleLevel, 12);
  EXPECT_FLOAT_EQ(mScene.mRenderData.mTextSizes[0], 10.0f);

  // The scale changes while the camera is marked as moving, so the frame must keep level 12. The
  // still frame after it uses the same scale, which leaves stillness as the one difference.
  mScene.setScaleUnit(1.0f / 128 * 100);  // level 16
  frame(false);
  EXPECT_EQ(mScene.mLastScaleLevel, 12) << "zooming while the camera moves";
  EXPECT_FLOAT_EQ(mScene.mRenderData.mTextSizes[0], 10.0f);

  frame(true);
  EXPECT_EQ(mScene.mLastScaleLevel, 16);
  EXPECT_FLOAT_EQ(mScene.mRenderData.mTextSizes[0], 30.0f);
  // The new size has to reach both places, the feature's style and the size table in the render
  // data.
  EXPECT_FLOAT_EQ(mShop->mStyle.mTextSize, 30.0f);
}

TEST_F(SceneFrames, TextRequestsAreTheTextNumbersOfTheRequestedLabels) {
  frame(true);
  EXPECT_TRUE(mRequests.empty()) << "no label is placed before its textures exist";
  // Once the text texture and the icon atlas are described, the placed
  // label asks for its text.
  IndoorMap::IMTextureImage atlas;
  atlas.isReady = true;
  atlas.imageWidth = 1024;
  // Placing a label needs both descriptions, text texture and icon atlas, even though this label
  // has no icon. The list of icon names may be empty.
  mScene.setTexureParams(20, 256, 256);
  tessaryn_indoor::vector<tessaryn_indoor::string> names;
  mScene.setIconParam(names, atlas);
  mScene.mRenderData.resetCollisionGrid();  // as the engine does before each frame
  frame(true);
  ASSERT_EQ(mRequests.size(), 1u);
  // The single label is also the first text, so its number is 0. The request is an index into the
  // texts, not a feature id.
  EXPECT_EQ(mRequests[0], 0);
  if (atlas.textureID > 1) glDeleteTextures(1, &atlas.textureID);
}

TEST_F(SceneFrames, TheFloorIsDrawnThroughTheSceneCamera) {
  mContext.clear(0, 0, 0);
  frame(true);
  imgl::Image image = mContext.read();
  // The shop is centred on the origin and the camera has been moved to the floor, so pixel (32,
  // 32), the middle of the 64 x 64 surface, shows the shop. The corner pixel guards against a
  // frame that is white all over.
  EXPECT_EQ(imtest::pixelAt(image, 32, 32), (imtest::Rgb{255, 255, 255})) << "the shop's top";
  EXPECT_NE(imtest::pixelAt(image, 2, 2), (imtest::Rgb{255, 255, 255})) << "the floor around it";
}

}  // namespace
