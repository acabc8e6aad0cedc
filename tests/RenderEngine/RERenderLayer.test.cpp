#include "RERenderLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "CaseName.h"
#include "FloorBuilder.h"
#include "GLKMath.h"
#include "GLTestContext.h"
#include "LogCapture.h"
#include "LoggingOn.h"
#include "RERenderData.h"
#include "RERenderTranslator.h"
#include "REUtils.h"
#include "customVector.h"

namespace {

using imtest::FloorBuilder;
using imtest::rectRing;
using imtest::rgba;
using imtest::Ring;
using imtest::ShopShape;
using IndoorMap::IMFeature;
using IndoorMap::IMVector3X;
using IndoorMap::RERenderData;
using IndoorMap::RERenderLayer;

const _GLKVector4f kTop = rgba(0.8f, 0.6f, 0.4f, 1);
const _GLKVector4f kSide = rgba(0.5f, 0.4f, 0.3f, 1);

ShopShape shop(const Ring& ring, float height, const char* id = nullptr) {
  return ShopShape{ring, height, id, kTop, kSide};
}

// A layer built from a floor tree into its own render data, without a style
// table (the features carry their styles).
class LayerTest : public ::testing::Test {
 protected:
  void build(const std::vector<Ring>& parts, const std::vector<ShopShape>& shops) {
    mLayer.mRenderData = &mData;
    mLayer.mTranslator = &mCamera;
    mLayer.setFeature(mFloor.build(parts, shops), nullptr, &mCustom, &mRoutes, &mExtensions);
  }

  int groupWithTops() const {
    int found = -1;
    for (unsigned g = 0; g < mLayer.mShopRanges.size(); ++g) {
      if (mLayer.mShopRanges[g].mTopCount > 0) {
        EXPECT_EQ(found, -1) << "a second group has tops: " << g;
        found = static_cast<int>(g);
      }
    }
    return found;
  }

  FloorBuilder mFloor;
  RERenderData mData;
  IndoorMap::RERenderTranslator mCamera;
  IndoorMap::customVector mCustom, mRoutes, mExtensions;
  RERenderLayer mLayer;
};

TEST_F(LayerTest, OnePartWithoutShopsHasOneFillAndOutlineAndThreeEmptyGroups) {
  build({rectRing(0, 0, 100, 50)}, {});
  ASSERT_EQ(mLayer.mLayerRanges.size(), 1u);
  // A closed ring of five points: its repeated corner adds no triangle.
  EXPECT_EQ(mLayer.mLayerRanges[0].mFillCount, 6);
  EXPECT_EQ(mLayer.mLayerRanges[0].mLineCount, 10);
  ASSERT_EQ(mLayer.mShopRanges.size(), 3u);
  for (unsigned g = 0; g < 3; ++g) {
    EXPECT_EQ(mLayer.mShopRanges[g].mGroupIndex, static_cast<int>(g));
    EXPECT_EQ(mLayer.mShopRanges[g].mTopCount + mLayer.mShopRanges[g].mSideCount +
                  mLayer.mShopRanges[g].mLineCount,
              0);
  }
  EXPECT_EQ(mLayer.mPartBoxes.size(), 4u);
  EXPECT_EQ(mLayer.mSplitRects.size(), 8u);
  EXPECT_EQ(mData.mVertexCount, 5);
  EXPECT_EQ(mData.mLayerRanges.size(), 1u) << "the lists are copied into the render data";
  EXPECT_EQ(mData.mShopRanges.size(), 3u);
  EXPECT_EQ(mCustom.changed, 1);
  EXPECT_EQ(mExtensions.changed, 1);
}

// Where a shop goes on a floor of two square parts side by side.
struct GroupCase {
  const char* name;
  Ring ring;
  int group;  // -1: one of the halves of part 0
};

class LayerGroups : public LayerTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(LayerGroups, ShopJoinsTheGroupOfWhereItsPointsLie) {
  build({rectRing(0, 0, 100, 100), rectRing(200, 0, 300, 100)}, {shop(GetParam().ring, 0.0f)});
  int group = groupWithTops();
  if (GetParam().group < 0) {
    EXPECT_TRUE(group == 0 || group == 1) << group;
  } else {
    EXPECT_EQ(group, GetParam().group);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shops, LayerGroups,
    ::testing::Values(GroupCase{"InACorner", rectRing(5, 5, 15, 15), -1},
                      // Across the split line of part 0, whichever way it runs.
                      GroupCase{"AcrossTheMiddle", rectRing(40, 40, 60, 60), 4},
                      // Partly in part 1, lying across its split line too.
                      GroupCase{"InPartOneAcrossItsMiddle", rectRing(240, 40, 260, 60), 5},
                      // In no part: the straddle group of part 0, group 2P.
                      GroupCase{"OutsideEveryPart", rectRing(500, 500, 510, 510), 4}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

TEST_F(LayerTest, ShopsInOppositeCornersFallIntoTheTwoHalves) {
  build({rectRing(0, 0, 100, 100)},
        {shop(rectRing(5, 5, 15, 15), 0.0f), shop(rectRing(85, 85, 95, 95), 0.0f)});
  EXPECT_EQ(mLayer.mShopRanges[0].mTopCount, 6);
  EXPECT_EQ(mLayer.mShopRanges[1].mTopCount, 6);
  EXPECT_EQ(mLayer.mShopRanges[2].mTopCount, 0);
}

// How a shop is drawn by its style height (a closed square ring, n = 5).
struct HeightCase {
  float height;
  int vertices, tops, walls, lines, hollowCaps;
};

class LayerHeights : public LayerTest, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(LayerHeights, HeightChoosesFlatExtrudedOrHollow) {
  const HeightCase& c = GetParam();
  build({rectRing(0, 0, 100, 100)}, {shop(rectRing(10, 10, 20, 20), c.height, "S1")});
  int tops = 0, walls = 0, lines = 0;
  for (const auto& group : mLayer.mShopRanges) {
    tops += group.mTopCount;
    walls += group.mSideCount;
    lines += group.mLineCount;
  }
  EXPECT_EQ(mData.mVertexCount - 5, c.vertices);
  EXPECT_EQ(tops, c.tops);
  EXPECT_EQ(walls, c.walls);
  EXPECT_EQ(lines, c.lines);
  if (c.hollowCaps > 0) {
    ASSERT_EQ(mLayer.mHollowRanges.size(), 1u);
    EXPECT_EQ(mLayer.mHollowRanges[0].mCount, c.hollowCaps);
    EXPECT_EQ(mLayer.mHollowRanges[0].mPartIndex, 0);
    EXPECT_EQ(mLayer.mHollowBoxes.size(), 4u);
    EXPECT_FALSE(mLayer.mHighlightMap.contains("S1")) << "hollows are not highlighted";
  } else {
    EXPECT_TRUE(mLayer.mHollowRanges.empty());
    const IndoorMap::REHilightVertetRange* entry = mLayer.mHighlightMap.find_value("S1");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->vertexStart, 5);
    EXPECT_EQ(entry->vertexCount, c.vertices);
  }
}

INSTANTIATE_TEST_SUITE_P(Heights, LayerHeights,
                         ::testing::Values(HeightCase{0.2f, 10, 6, 30, 20, 0},
                                           HeightCase{0.19f, 5, 6, 0, 10, 0},
                                           HeightCase{0.0f, 5, 6, 0, 10, 0},
                                           HeightCase{-0.01f, 10, 0, 30, 10, 6}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return imtest::caseName("height", c.height);
                         });

TEST_F(LayerTest, LabelOfAnLShapedShopSitsInsideIt) {
  // Clockwise L whose envelope centre (5, 5) lies in the notch.
  Ring l = {{0, 0}, {0, 10}, {4, 10}, {4, 4}, {10, 4}, {10, 0}, {0, 0}};
  Ring square = rectRing(30, 30, 40, 40);
  build({rectRing(-50, -50, 50, 50)}, {shop(l, 3.0f), shop(square, 3.0f)});
  const IMFeature& lShop = mFloor.root()->mFeatures[0].mFeatures[0];
  const IMFeature& squareShop = mFloor.root()->mFeatures[0].mFeatures[1];
  EXPECT_TRUE(
      IndoorMap::REUtils::pointInPoly(lShop.mGeometry.mPoints, 7, lShop.mCenter.x, lShop.mCenter.y))
      << lShop.mCenter.x << "," << lShop.mCenter.y;
  EXPECT_FLOAT_EQ(squareShop.mCenter.x, 35.0f) << "a convex shop keeps its envelope centre";
  EXPECT_FLOAT_EQ(squareShop.mCenter.y, 35.0f);
}

// Twice the area of the triangles in mIndices[start, start + count), each
// checked to have its centroid inside the outline.
double coveredArea(const RERenderData& data, int start, int count, const IMFeature& outline) {
  double sum = 0;
  for (int t = start; t + 2 < start + count; t += 3) {
    const _GLKVector3f& a = data.mVertices[data.mIndices[t]].position;
    const _GLKVector3f& b = data.mVertices[data.mIndices[t + 1]].position;
    const _GLKVector3f& c = data.mVertices[data.mIndices[t + 2]].position;
    sum += std::fabs((double(b.x) - a.x) * (double(c.y) - a.y) -
                     (double(c.x) - a.x) * (double(b.y) - a.y));
    float cx = (a.x + b.x + c.x) / 3, cy = (a.y + b.y + c.y) / 3;
    EXPECT_TRUE(IndoorMap::REUtils::pointInPoly(outline.mGeometry.mPoints,
                                                outline.mGeometry.mPointsCount, cx, cy))
        << "a triangle at (" << cx << ", " << cy << ") lies outside its outline";
  }
  return sum / 2;
}

// Floor plans draw outlines either way round: a counter-clockwise U as the
// floor region and counter-clockwise L-shaped shops, flat, extruded and
// hollow, are filled inside their outlines only, and wholly.
TEST_F(LayerTest, CounterClockwiseOutlinesAreFilledInsideOnly) {
  Ring u = {{0, 0}, {90, 0}, {90, 90}, {60, 90}, {60, 30}, {30, 30}, {30, 90}, {0, 90}, {0, 0}};
  auto l = [](double x, double y) {
    return Ring{{x, y},          {x + 10, y}, {x + 10, y + 4}, {x + 4, y + 4},
                {x + 4, y + 10}, {x, y + 10}, {x, y}};
  };
  build({u}, {shop(l(5, 5), 0.0f), shop(l(40, 5), 3.0f), shop(l(70, 5), -0.01f)});
  const IMFeature& part = mFloor.root()->mFeatures[0];
  EXPECT_NEAR(coveredArea(mData, mLayer.mLayerRanges[0].mFillStart,
                          mLayer.mLayerRanges[0].mFillCount, part),
              90 * 90 - 30 * 60, 1e-3);
  // The flat and the extruded shop's tops: an L of 10 x 10 less 6 x 6 each.
  double tops = 0;
  for (const auto& group : mLayer.mShopRanges) {
    for (int t = group.mTopStart; t + 2 < group.mTopStart + group.mTopCount; t += 3) {
      const _GLKVector3f& a = mData.mVertices[mData.mIndices[t]].position;
      tops += coveredArea(mData, t, 3, part.mFeatures[a.x < 30 ? 0 : 1]);
    }
  }
  EXPECT_NEAR(tops, 2 * 64.0, 1e-3);
  ASSERT_EQ(mLayer.mHollowRanges.size(), 1u);
  EXPECT_NEAR(coveredArea(mData, mLayer.mHollowRanges[0].mStart, mLayer.mHollowRanges[0].mCount,
                          part.mFeatures[2]),
              64.0, 1e-3);
}

TEST_F(LayerTest, ChildrenOfLaterPartsAreNotDrawn) {
  build({rectRing(0, 0, 100, 100), rectRing(200, 0, 300, 100)}, {});
  IMFeature& part1 = mFloor.root()->mFeatures[1];
  part1.setFeaturesCount(1);
  imtest::setRing(&part1.mFeatures[0], rectRing(210, 10, 220, 20));
  part1.mFeatures[0].mType = IndoorMap::kFeatureShop;
  mLayer.setFeature(mFloor.root(), nullptr, nullptr, nullptr, nullptr);
  for (const auto& group : mLayer.mShopRanges) EXPECT_EQ(group.mTopCount, 0);
  EXPECT_EQ(mData.mVertexCount, 10) << "the two parts only";
}

TEST_F(LayerTest, ARootThatIsNotABuildingLeavesTheListsEmpty) {
  build({rectRing(0, 0, 100, 100)}, {shop(rectRing(10, 10, 20, 20), 0.0f)});
  IMFeature& part0 = mFloor.root()->mFeatures[0];
  mLayer.setFeature(&part0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(mLayer.mLayerRanges.empty());
  EXPECT_TRUE(mLayer.mShopRanges.empty());
  EXPECT_EQ(mData.mVertexCount, 0);
}

// ---- Culling -------------------------------------------------------------------

// Boxes seen by a camera at the origin looking down -z (model-view identity)
// on a 200 x 100 screen.
struct CullCase {
  const char* name;
  double corners[4][3];
  bool visible;
};

class LayerCulling : public LayerTest, public ::testing::WithParamInterface<CullCase> {
 protected:
  void SetUp() override {
    mCamera.setWidthHeight(200, 100);
    mCamera.mModelViewMatrix = IndoorMap::GLKMatrix4Identity();
    mLayer.mTranslator = &mCamera;
    mLayer.setWidthHeight(200, 100);
  }
};

TEST_P(LayerCulling, BoxIsDrawnWhenAnyPartOfItCanBeOnScreen) {
  IMVector3X<double> corners[4];
  for (int i = 0; i < 4; ++i) {
    corners[i] = IMVector3X<double>(GetParam().corners[i][0], GetParam().corners[i][1],
                                    GetParam().corners[i][2]);
  }
  int out[1] = {-1};
  int visible = mLayer.getPartinScreen(out, corners, 1);
  EXPECT_EQ(visible, GetParam().visible ? 1 : 0);
  if (GetParam().visible) {
    EXPECT_EQ(out[0], 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, LayerCulling,
    ::testing::Values(
        CullCase{
            "OnScreen", {{-0.1, -0.1, -1}, {0.1, -0.1, -1}, {0.1, 0.1, -1}, {-0.1, 0.1, -1}}, true},
        CullCase{"AllBehindTheEye", {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}, false},
        CullCase{"OneCornerBehind", {{-1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}, true},
        CullCase{"LargerThanTheScreen",
                 {{-50, -50, -1}, {50, -50, -1}, {50, 50, -1}, {-50, 50, -1}},
                 true},
        CullCase{
            "BesideTheScreen", {{10, 10, -1}, {12, 10, -1}, {12, 12, -1}, {10, 12, -1}}, false}),
    [](const ::testing::TestParamInfo<CullCase>& info) { return std::string(info.param.name); });

TEST_F(LayerCulling, OnlyVisibleBoxesAreListedInInputOrder) {
  IMVector3X<double> boxes[12] = {
      {10, 10, -1},     {12, 10, -1},    {12, 12, -1},   {10, 12, -1},     // beside the screen
      {-0.1, -0.1, -1}, {0.1, -0.1, -1}, {0.1, 0.1, -1}, {-0.1, 0.1, -1},  // on screen
      {-0.2, -0.2, -1}, {0, -0.2, -1},   {0, 0, -1},     {-0.2, 0, -1}};   // on screen
  int out[3] = {-1, -1, -1};
  EXPECT_EQ(mLayer.getPartinScreen(out, boxes, 3), 2);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(mLayer.getPartinScreen(nullptr, boxes, 3), 0) << "nothing is counted without a list";
}

// ---- 16-bit vertex numbers ---------------------------------------------------------

// A floor of many round extruded shops (64-sided closed rings, 130 vertices
// each) whose geometry needs more vertices than 16-bit numbers can address.
class LargeFloor : public LayerTest {
 protected:
  static Ring circle(double cx, double cy, double r) {
    Ring ring;
    for (int i = 0; i <= 64; ++i) {
      double a = -2 * M_PI * (i % 64) / 64;  // clockwise
      ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return ring;
  }

  void SetUp() override {
    std::vector<ShopShape> shops;
    mIds.reserve(kShops);  // the specs point into these texts
    for (int i = 0; i < kShops; ++i) {
      mIds.push_back("S" + std::to_string(i));
      shops.push_back(
          shop(circle(5 + 10 * (i % 30), 5 + 10 * (i / 30), 4), 3.0f, mIds.back().c_str()));
    }
    build({rectRing(0, 0, 300, 210)}, shops);
  }

  static const int kShops = 600;  // 5 + 600 * 130 = 78005 vertices wanted
  std::vector<std::string> mIds;
  imtest::LoggingOn mLogging;
  imtest::LogCapture mLog;
};

TEST_F(LargeFloor, SplitsTheVerticesOverChunksAndKeepsEveryFeature) {
  EXPECT_EQ(mData.mVertexCount, 5 + kShops * 130);
  EXPECT_EQ(mLayer.mOverBudgetCount, 0);
  EXPECT_FALSE(mLog.contains("vertexLimit=")) << "nothing dropped";
  // The part and the first 504 shops fill the first chunk; a shop never
  // straddles two chunks.
  ASSERT_EQ(mData.chunkCount(), 2);

  // Every index of every type's range refers, counted from the first vertex
  // of its piece's chunk, to a vertex of that chunk whose own number it is.
  int checked = 0, written = 0;
  IndoorMap::RERenderData::IndexMap::iterator it(&mData.mIndexMap);
  while (it.next()) {
    const IndoorMap::RERenderIndex& range = it.value();
    written += range.mCount;
    mData.mChunks.forEachPiece(range.mType, range.mStart, range.mCount,
                               [&](int base, int first, int n) {
                                 for (int i = first; i < first + n; ++i) {
                                   int v = base + mData.mIndices[i];
                                   ASSERT_LT(v, mData.mVertexCount);
                                   ASSERT_EQ(mData.mVertices[v].index, mData.mIndices[i]);
                                   ++checked;
                                 }
                               });
  }
  EXPECT_EQ(checked, written);
  EXPECT_GT(written, 600 * 64 * 12);

  // Every shop is in, each with its own vertices inside one chunk.
  const int firstChunk = 5 + (RERenderData::kMaxVertices - 5) / 130 * 130;
  std::set<int> starts;
  for (int i = 0; i < kShops; ++i) {
    const IndoorMap::REHilightVertetRange* entry = mLayer.mHighlightMap.find_value(mIds[i].c_str());
    ASSERT_NE(entry, nullptr) << mIds[i];
    EXPECT_EQ(entry->vertexCount, 130);
    EXPECT_LE(entry->vertexStart + entry->vertexCount, mData.mVertexCount);
    EXPECT_TRUE(entry->vertexStart + entry->vertexCount <= firstChunk ||
                entry->vertexStart >= firstChunk)
        << mIds[i];
    starts.insert(entry->vertexStart);
  }
  EXPECT_EQ(starts.size(), static_cast<size_t>(kShops));
}

TEST_F(LargeFloor, RangesOfEachTypeStayWithinTheirReservation) {
  // After filling, each type's range ends where the next one starts (or at
  // the end of the array): nothing was written beyond a reservation.
  std::vector<std::pair<int, int> > ranges;
  IndoorMap::RERenderData::IndexMap::iterator it(&mData.mIndexMap);
  while (it.next()) ranges.push_back({it.value().mStart, it.value().mCount});
  std::sort(ranges.begin(), ranges.end());
  for (size_t i = 0; i < ranges.size(); ++i) {
    int limit = i + 1 < ranges.size() ? ranges[i + 1].first : mData.mIndexCount;
    EXPECT_LE(ranges[i].first + ranges[i].second, limit);
  }
}

// ---- Taps on overlays ------------------------------------------------------------

TEST_F(LayerTest, ATapFindsAShownExtensionObjectStrictlyInsideItsBox) {
  build({rectRing(0, 0, 100, 100)}, {});
  IMFeature hidden, shown;
  mExtensions.mFeatures.push_back(&hidden);
  mExtensions.mFeatures.push_back(&shown);
  const float boxes[8] = {0, 0, 100, 100, 10, 10, 30, 30};
  for (float b : boxes) mLayer.mExtScreenBoxes.push_back(b);
  mLayer.mExtShown.push_back(0);
  mLayer.mExtShown.push_back(1);
  mExtensions.changed = 0;  // the boxes belong to the list as it is
  EXPECT_EQ(mLayer.hitTest(20, 20), &shown);
  EXPECT_EQ(mLayer.hitTest(10, 20), nullptr) << "on the border";
  EXPECT_EQ(mLayer.hitTest(50, 50), nullptr) << "only inside a hidden object";
}

}  // namespace

// ---- What a frame submits ------------------------------------------------------

// Two parts side by side with a hollow each, seen by the scene camera zoomed
// onto one of them: only that part, its hollow and its groups are drawn.
class LayerFrame : public LayerTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mContext.create(200, 100));
    build({rectRing(-100, -20, -10, 20), rectRing(10, -20, 100, 20)},
          {shop(rectRing(-60, -5, -50, 5), -2.0f), shop(rectRing(50, -5, 60, 5), -2.0f)});
    mCamera.setWidthHeight(200, 100);
    mLayer.setWidthHeight(200, 100);
    mCamera.clear();
    mCamera.translateFeature(mFloor.root());
    mData.setGLBufferFlag();
  }

  void look(double x) {
    mCamera.reset();
    mCamera.setRenderCenter(IMVector3X<double>(x, 0, 0));
    mCamera.setScale(6.0f);
    mCamera.finishAnimation();
    mCamera.prepareDraw(mContext.program());
    // Marks what this frame does not write.
    std::fill(mLayer.mVisibleParts, mLayer.mVisibleParts + 3, -1);
    std::fill(mLayer.mVisibleHollows, mLayer.mVisibleHollows + 3, -1);
    std::fill(mLayer.mVisibleGroups, mLayer.mVisibleGroups + 7, -1);
    mLayer.drawShops(mContext.program(), false);
  }

  std::vector<int> list(const int* values, int count) {
    return std::vector<int>(values, values + count);
  }

  imtest::GLTestContext mContext;
};

TEST_F(LayerFrame, OnlyTheVisiblePartItsHollowAndItsGroupsAreSubmitted) {
  ASSERT_EQ(mLayer.mHollowRanges.size(), 2u);
  ASSERT_EQ(mLayer.mHollowRanges[1].mPartIndex, 1) << "the second hollow lies in part 1";
  struct View {
    double centre;
    int part;
  };
  for (View view : {View{-55, 0}, View{55, 1}}) {
    look(view.centre);
    int p = view.part;
    EXPECT_EQ(list(mLayer.mVisibleParts, 2), std::vector<int>({p, -1})) << view.centre;
    EXPECT_EQ(list(mLayer.mVisibleHollows, 2), std::vector<int>({p, -1})) << view.centre;
    // Both halves of the part are on screen, then its straddle group 2P + p.
    EXPECT_EQ(list(mLayer.mVisibleGroups, 4), std::vector<int>({2 * p, 2 * p + 1, 4 + p, -1}))
        << view.centre;
  }
}
