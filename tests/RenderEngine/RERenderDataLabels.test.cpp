// Label placement by priority bucket with the collision grid, the text
// texture packing of the host's rendered texts, run-time icons and taps on
// labels, on a real GL context (texts are uploaded as they are packed).
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "GLTestContext.h"
#include "IMFeature.h"
#include "RERenderData.h"
#include "RERenderScene.h"

using IndoorMap::IMFeature;
using IndoorMap::IMTextureImage;
using IndoorMap::RERenderData;
using IndoorMap::RERenderScene;

namespace {

const int kWidth = 400;
const int kHeight = 300;

_GLKVector3f at(float x, float y) {
  _GLKVector3f p;
  p.x = x;
  p.y = y;
  p.z = 0.9f;
  return p;
}

// Labels set up by hand: each with a text of a given estimated width (30
// pixels high at text size 30, so boxes are the sizes given) in a bucket.
class LabelPlacement : public ::testing::Test {
 protected:
  struct Label {
    int bucket;
    float textWidth;  // 0: no text
  };

  void SetUp() override {
    ASSERT_TRUE(mContext.create(64, 64));
    mData.setScreenWidthHeight(kWidth, kHeight);
    mData.resetCollisionGrid();
    mAtlas.isReady = true;
    mAtlas.imageWidth = 1024;
  }

  void TearDown() override {
    if (mAtlas.textureID > 1) glDeleteTextures(1, &mAtlas.textureID);
  }

  void labels(const std::vector<Label>& list) {
    tessaryn_indoor::vector<tessaryn_indoor::vector<int> > buckets;
    buckets.resize(RERenderScene::kLabelBuckets);
    int texts = 0;
    for (unsigned i = 0; i < list.size(); ++i) {
      buckets[list[i].bucket].push_back(static_cast<int>(i));
      mData.mLabelTextIndex.push_back(list[i].textWidth > 0 ? texts++ : -1);
      mData.mLabelIconIndex.push_back(-1);
    }
    mData.mLabelBuckets = buckets;
    mData.setTexIconNum(static_cast<int>(list.size()));
    mPositions.assign(2 * texts, 0.0f);
    mSizes.clear();
    for (const Label& l : list) {
      if (l.textWidth <= 0) continue;
      mSizes.push_back(l.textWidth);
      mSizes.push_back(30.0f);
      mData.mTextSizes.push_back(30.0f);
    }
    IMTextureImage text;
    text.isReady = true;
    text.imageWidth = 1024;
    text.imageHeight = 256;
    text.lineHeight = 40;
    text.imageCount = texts;
    text.imagePositions = mPositions.data();
    text.imageSizes = mSizes.data();
    mData.setTextImage(text);
    mData.setIconImage(mAtlas);
    ASSERT_EQ(mData.upLoadTexture(), 0);
    mScreen.assign(list.size(), at(0, 0));
  }

  int refresh(bool moving = false, bool translating = false) {
    mData.resetCollisionGrid();
    return mData.refreshScreenCoords(mScreen.data(), moving, translating);
  }

  // The host's answer to this frame's requests: one block per text.
  void answer(const std::vector<float>& widths) {
    std::vector<int> rects;
    std::vector<unsigned char> pixels;
    float x = mData.mTextCursorX, y = mData.mTextCursorY;
    for (float w : widths) {
      if (x + w > mData.mTextImage.imageWidth) x = 0, y += mData.mTextImage.lineHeight;
      rects.insert(rects.end(), {int(x), int(y), int(w)});
      pixels.resize(pixels.size() + size_t(w) * mData.mTextImage.lineHeight * 4, 255);
      x += w;
    }
    std::vector<float> w(widths);
    mData.setTextImagePart(pixels.data(), int(pixels.size()), w.data(), int(w.size()), rects.data(),
                           int(rects.size()));
  }

  imtest::GLTestContext mContext;
  RERenderData mData;
  IMTextureImage mAtlas;
  std::vector<float> mPositions, mSizes;
  std::vector<_GLKVector3f> mScreen;
};

TEST(CollisionGrid, CellsOfTwentyFivePixelsCoverTheScreen) {
  RERenderData data;
  data.setScreenWidthHeight(1080, 1920);
  EXPECT_EQ(data.mGridColumns, 44);
  EXPECT_EQ(data.mGridRows, 77);
}

// The eight floats of a collision box (corners from the top left, clockwise)
// of the screen rectangle left, top, right, bottom.
std::vector<float> collisionBox(float left, float top, float right, float bottom) {
  return {left, top, right, top, right, bottom, left, bottom};
}

bool everyCellFree(const RERenderData& data) {
  for (size_t i = 0; i < size_t(data.mGridColumns) * size_t(data.mGridRows); ++i) {
    if (data.mCollisionGrid[i] != 0) return false;
  }
  return true;
}

// A surface as wide as an int allows (a hostile or broken host) keeps a grid
// of bounded size whose rows still work to the bottom of the screen: cells
// of the last rows are marked and found again, and cells beyond the widest
// screen the grid covers count as free.
TEST(CollisionGrid, AnIntMaxWideSurfaceKeepsABoundedGridThatWorksToTheBottom) {
  RERenderData data;
  data.setScreenWidthHeight(INT_MAX, 1300);
  ASSERT_NE(data.mCollisionGrid, nullptr);
  EXPECT_LE(data.mGridColumns, RERenderData::kMaxGridPixels / RERenderData::kGridCell + 1);
  EXPECT_EQ(data.mGridRows, 1300 / RERenderData::kGridCell + 1);
  data.resetCollisionGrid();
  std::vector<float> bottomRight = collisionBox(30000, 1260, 30100, 1299);
  EXPECT_EQ(data.Iscollission(bottomRight.data(), false, false), 0);
  EXPECT_EQ(data.Iscollission(bottomRight.data(), false, true), 1);
  std::vector<float> farRight = collisionBox(2e9f, 1260, 2.0001e9f, 1299);
  EXPECT_EQ(data.Iscollission(farRight.data(), false, false), 0);
  EXPECT_EQ(data.Iscollission(farRight.data(), false, true), 0);
}

// The grid is kept between frames and a reset clears only the rows labels
// took since the last one: whatever was marked, every cell is free after it,
// also after a rotation that keeps the number of cells (and the allocation).
TEST(CollisionGrid, AResetFreesEveryCellMarkedSinceTheLastOne) {
  struct Marks {
    const char* what;
    std::vector<std::vector<float> > boxes;
  };
  const Marks cases[] = {
      {"top row", {collisionBox(0, 0, 50, 10)}},
      {"bottom row", {collisionBox(1000, 1900, 1080, 1920)}},
      {"rows apart", {collisionBox(100, 300, 200, 330), collisionBox(500, 1500, 600, 1540)}},
      {"lower first", {collisionBox(0, 1800, 30, 1810), collisionBox(0, 20, 30, 60)}},
      {"whole screen", {collisionBox(0, 0, 1080, 1920)}},
  };
  for (const Marks& marks : cases) {
    RERenderData data;
    data.setScreenWidthHeight(1080, 1920);
    EXPECT_TRUE(everyCellFree(data)) << marks.what << ": a new grid";
    for (int frame = 0; frame < 2; ++frame) {
      for (const std::vector<float>& box : marks.boxes) {
        std::vector<float> b(box);
        data.setNoAvoidCollission(b.data());
        EXPECT_EQ(data.Iscollission(b.data(), false, true), 1) << marks.what;
      }
      data.resetCollisionGrid();
      EXPECT_TRUE(everyCellFree(data)) << marks.what << ", frame " << frame;
    }
    for (const std::vector<float>& box : marks.boxes) {
      std::vector<float> b(box);
      data.setNoAvoidCollission(b.data());
    }
    unsigned char* grid = data.mCollisionGrid;
    data.setScreenWidthHeight(1920, 1080);
    EXPECT_EQ(data.mCollisionGrid, grid) << marks.what << ": the same cells, the same grid";
    EXPECT_TRUE(everyCellFree(data)) << marks.what << ": after a rotation";
  }
}

TEST_F(LabelPlacement, TheFirstOfTwoOverlappingLabelsOfABucketWins) {
  labels({{50, 60}, {50, 60}});
  EXPECT_EQ(refresh(), 1);
  EXPECT_EQ(mData.mLabelState[0], 0);
  EXPECT_EQ(mData.mLabelState[1], 2);
  // A higher bucket claims the screen first whatever the label order.
  mData.setTexIconNum(2);
  mData.mLabelBuckets[50].clear();
  mData.mLabelBuckets[50].push_back(1);
  mData.mLabelBuckets[60].push_back(0);
  refresh();
  EXPECT_EQ(mData.mLabelState[1], 0);
  EXPECT_EQ(mData.mLabelState[0], 2);
}

TEST_F(LabelPlacement, BucketZeroIsPlacedOverOthersAndStillMarksItsCells) {
  labels({{0, 60}});
  float earlier[8] = {150, 130, 250, 130, 250, 170, 150, 170};
  mData.resetCollisionGrid();
  mData.setNoAvoidCollission(earlier);
  EXPECT_EQ(mData.refreshScreenCoords(mScreen.data(), false, false), 0) << "bucket 0 is untested";
  EXPECT_EQ(mData.mLabelState[0], 0);
  float box[8] = {195, 145, 205, 145, 205, 155, 195, 155};
  mData.resetCollisionGrid();
  mData.refreshScreenCoords(mScreen.data(), false, false);
  EXPECT_EQ(mData.Iscollission(box, false, true), 1) << "its cells are taken";
}

TEST_F(LabelPlacement, APureTranslationKeepsOverlappingLabelsAZoomDoesNot) {
  labels({{50, 60}, {50, 60}});
  mScreen[1] = at(120, 0);
  EXPECT_EQ(refresh(), 2);
  mScreen[1] = at(10, 0);
  refresh(false, true);
  EXPECT_EQ(mData.mLabelState[1], 0) << "translating";
  refresh(false, false);
  EXPECT_EQ(mData.mLabelState[1], 2) << "after a zoom";
  // While the camera moves the shown set is frozen and nothing is tested.
  mScreen[1] = at(120, 0);
  EXPECT_EQ(refresh(true, false), 0);
  EXPECT_EQ(mData.mLabelState[1], 2);
}

// A label hidden by a collision stays hidden through a pan even where it
// would now fit (a pan moves all labels alike, so labels do not pop in and
// out under the finger), frames that move and still frames of the pan
// alike; the first frame after the pan tries it again.
TEST_F(LabelPlacement, ACollidedLabelThatWouldFitStaysHiddenUntilThePanEnds) {
  labels({{50, 60}, {50, 60}});
  mScreen[1] = at(10, 0);
  refresh();
  ASSERT_EQ(mData.mLabelState[0], 0);
  ASSERT_EQ(mData.mLabelState[1], 2) << "it collides with the first";
  // The pan carries it to free space: 120 pixels right of the first label.
  mScreen[1] = at(120, 0);
  struct Frame {
    bool moving, translating;
  };
  const Frame pan[] = {{true, true}, {false, true}, {true, true}, {false, true}};
  for (const Frame& f : pan) {
    refresh(f.moving, f.translating);
    EXPECT_EQ(mData.mLabelState[1], 2) << "moving " << f.moving;
    for (unsigned i = 0; i < mData.mTextRequests.size(); ++i) {
      EXPECT_NE(mData.mTextRequests[i], 1u) << "a hidden label asks for no text";
    }
  }
  EXPECT_EQ(refresh(false, false), 2) << "the pan has ended";
  EXPECT_EQ(mData.mLabelState[1], 0);
  bool asked = false;
  for (unsigned i = 0; i < mData.mTextRequests.size(); ++i) asked |= mData.mTextRequests[i] == 1u;
  EXPECT_TRUE(asked) << "placed, its text is asked for";
}

TEST_F(LabelPlacement, ARequestedTextIsDrawnOnlyOnceTheHostAnswered) {
  labels({{50, 60}});
  refresh();
  ASSERT_EQ(mData.mTextRequests.size(), 1u);
  EXPECT_EQ(mData.mTextQuadCount, 0);
  answer({80});
  EXPECT_EQ(mData.mLabelReady[0], 1);
  refresh();
  EXPECT_TRUE(mData.mTextRequests.empty());
  EXPECT_EQ(mData.mTextQuadCount, 1);
  // The quad has the delivered width, centred on the label.
  EXPECT_FLOAT_EQ(mData.mTextQuads[0], -40.0f);
  EXPECT_FLOAT_EQ(mData.mTextQuads[3], 40.0f);
}

// The second label's estimate (400 pixels, one square per character) runs
// into the first label; its real text (100 pixels) does not. Its text is
// asked for although it is hidden, so the next frame tests its real size.
TEST_F(LabelPlacement, ALabelHiddenByItsEstimateIsShownOnceItsRealTextFits) {
  labels({{50, 60}, {60, 400}});
  mScreen = {at(-100, 0), at(100, 0)};
  refresh();
  EXPECT_EQ(mData.mLabelState[1], 2) << "the estimate collides";
  ASSERT_EQ(mData.mTextRequests.size(), 2u) << "both texts are asked for";
  EXPECT_EQ(mData.mTextRequests[1], 1u);
  answer({60, 100});
  refresh();
  EXPECT_EQ(mData.mLabelState[0], 0);
  EXPECT_EQ(mData.mLabelState[1], 0) << "the real text fits beside the first label";
  EXPECT_EQ(mData.mTextQuadCount, 2);
  // A real text that still collides stays hidden and is not asked for again.
  mScreen[1] = at(-40, 0);
  refresh();
  EXPECT_EQ(mData.mLabelState[1], 2);
  EXPECT_TRUE(mData.mTextRequests.empty());
}

// What the host is told a frame drew: labels whose quads the frame built,
// not those waiting for their text, hidden or out of view.
TEST_F(LabelPlacement, TheDrawnCountIsTheLabelsTheFrameDrew) {
  labels({{50, 60}, {50, 60}, {50, 60}, {0, 60}});
  mScreen = {at(-100, 0), at(-100, 0), at(1000, 0), at(100, 0)};
  refresh();
  EXPECT_EQ(mData.mLabelsDrawn, 0) << "placed, but their texts are not there yet";
  answer({60, 60, 60});
  refresh();
  EXPECT_EQ(mData.mLabelsDrawn, 2) << "one of the overlapping pair, and bucket 0";
  EXPECT_EQ(mData.mLabelState[1], 2);
  EXPECT_EQ(mData.mLabelState[2], 1);
  // While the camera moves the shown labels are drawn untested.
  EXPECT_EQ(refresh(true, false), 0);
  EXPECT_EQ(mData.mLabelsDrawn, 2);
}

TEST_F(LabelPlacement, TextsArePackedInRowsOfTheLineHeight) {
  labels({{52, 10}, {51, 10}, {50, 10}});
  mScreen = {at(-150, 0), at(0, 0), at(150, 0)};
  refresh();
  ASSERT_EQ(mData.mTextRequests.size(), 3u);
  // Requests follow the buckets: label 2 (bucket 50) first.
  EXPECT_EQ(mData.mTextRequests[0], 2u);
  answer({300, 300, 500});
  const float* p = mData.mTextImage.imagePositions;
  EXPECT_EQ((std::vector<float>{p[4], p[5], p[2], p[3], p[0], p[1]}),
            (std::vector<float>{0, 0, 300, 0, 0, 40}));
  EXPECT_FLOAT_EQ(mData.mTextImage.imageSizes[1], 40.0f);
}

TEST_F(LabelPlacement, ATapFindsShownLabelsOnly) {
  labels({{50, 60}, {50, 60}});
  refresh();
  answer({60});
  refresh();
  // Label 0 is shown at the centre: 60 x 40 pixels around (200, 150).
  EXPECT_EQ(mData.hitTest(200, 150), 0);
  EXPECT_EQ(mData.hitTest(235, 150), -1);
  float* box = mData.mIconBoxes + 4;
  box[0] = 0, box[1] = 0, box[2] = 50, box[3] = 50;
  EXPECT_EQ(mData.mLabelState[1], 2);
  EXPECT_EQ(mData.hitTest(25, 25), -1) << "inside the box of a hidden label";
}

TEST_F(LabelPlacement, LabelsOutOfViewOrUnprojectableStayHidden) {
  labels({{50, 60}, {50, 60}});
  mScreen[0] = at(1000, 0);
  mScreen[1].z = 3.40282347e38f;
  EXPECT_EQ(refresh(), 0);
  EXPECT_EQ(mData.mLabelState[0], 1);
  EXPECT_EQ(mData.mLabelState[1], 1);
}

TEST(RunTimeIcons, ContinueTheAtlasRowByRow) {
  imtest::GLTestContext context;
  ASSERT_TRUE(context.create(16, 16));
  RERenderScene scene;
  IMFeature shops[2];
  shops[0].mId = "S1";
  shops[1].mId = "S2";
  scene.mLabelFeatures.push_back(&shops[0]);
  scene.mLabelFeatures.push_back(&shops[1]);
  scene.mRenderData.mLabelTextIndex.resize(2);
  scene.mRenderData.mLabelIconIndex.resize(2);
  scene.mRenderData.setTexIconNum(2);
  IMTextureImage atlas;
  atlas.isReady = true;
  atlas.imageWidth = 1024;
  atlas.imageHeight = 1000;
  atlas.rowY = 1000;
  tessaryn_indoor::vector<tessaryn_indoor::string> names;
  scene.setIconParam(names, atlas);

  std::vector<unsigned char> wide(600 * 20 * 4, 7), narrow(500 * 30 * 4, 9);
  EXPECT_EQ(scene.setIconByInterface(wide.data(), 600, 20, "S1"), 0);
  EXPECT_EQ(scene.setIconByInterface(narrow.data(), 500, 30, "S2"), 0);
  EXPECT_EQ(scene.setIconByInterface(narrow.data(), 500, 30, "nobody"), -1);
  scene.operateIconByInterface();
  ASSERT_EQ(atlas.imageCount, 2);
  EXPECT_EQ((std::vector<float>(atlas.imagePositions, atlas.imagePositions + 4)),
            (std::vector<float>{0, 1000, 0, 1020}));
  EXPECT_EQ(atlas.imageHeight, 1050);
  EXPECT_EQ(atlas.nextX, 500);
  EXPECT_EQ(scene.mRenderData.mLabelIconIndex[0], 0);
  EXPECT_EQ(scene.mRenderData.mLabelIconIndex[1], 1);
  free(atlas.imagePositions);
  free(atlas.imageSizes);
  free(atlas.imageData);
}

TEST(RunTimeIcons, AreKeptInTheAtlasPixelsForAnAtlasMadeAgain) {
  RERenderScene scene;
  IMFeature shop;
  shop.mId = "S1";
  scene.mLabelFeatures.push_back(&shop);
  scene.mRenderData.mLabelTextIndex.resize(1);
  scene.mRenderData.mLabelIconIndex.resize(1);
  scene.mRenderData.setTexIconNum(1);
  IMTextureImage atlas;
  atlas.isReady = true;
  atlas.imageWidth = 1024;
  tessaryn_indoor::vector<tessaryn_indoor::string> names;
  scene.setIconParam(names, atlas);
  std::vector<unsigned char> icon(4 * 2 * 4, 200);
  ASSERT_EQ(scene.setIconByInterface(icon.data(), 4, 2, "S1"), 0);
  scene.operateIconByInterface();
  ASSERT_EQ(atlas.imageHeight, 2);
  ASSERT_NE(atlas.imageData, nullptr);
  EXPECT_EQ(atlas.imageData[(1024 * 1 + 3) * 4], 200) << "row 1, pixel 3";
  EXPECT_EQ(atlas.imageData[(1024 * 1 + 4) * 4], 0);
  free(atlas.imagePositions);
  free(atlas.imageSizes);
  free(atlas.imageData);
}

}  // namespace
