// Identifier index and hit test of the data manager, on hand-made trees and
// on the sample building.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "IMDataManager.h"
#include "IndoorLog.h"
#include "LogCapture.h"
#include "TestPaths.h"

using IMData::IMDataManager;
using IndoorMap::IMFeature;
using IndoorMap::IMVector2X;
using IndoorMap::IMVector3X;
using IndoorMap::IMVector4X;

namespace {

void setBox(IMFeature& f, int type, const char* id, double left, double bottom, double right,
            double top) {
  f.mType = type;
  f.mId = id;
  f.mGeometry.setPointsCount(4);
  f.mGeometry.mPoints[0] = IMVector3X<double>(left, bottom, 0);
  f.mGeometry.mPoints[1] = IMVector3X<double>(left, top, 0);
  f.mGeometry.mPoints[2] = IMVector3X<double>(right, top, 0);
  f.mGeometry.mPoints[3] = IMVector3X<double>(right, bottom, 0);
  // The envelope takes left, top, right, bottom, while this helper takes bottom before top.
  // Swapping them here would give a box that contains no point.
  f.mEnvelope = IMVector4X<double>(left, top, right, bottom);
}

void setPoint(IMFeature& f, int type, const char* id, double x, double y) {
  f.mType = type;
  f.mId = id;
  f.mGeometry.setPointsCount(1);
  f.mGeometry.mPoints[0] = IMVector3X<double>(x, y, 0);
  // The same one-metre box that the manager gives to a facility with a single point.
  f.mEnvelope = IMVector4X<double>(x - 0.5, y + 0.5, x + 0.5, y - 0.5);
}

// Building B over -50..50 x -50..50 with two regions sharing the floor's
// identifier "F1"; region 0 holds shops S1 (west) and S2 (east), region 1
// holds a shop that reuses the identifier S1.
std::unique_ptr<IMFeature> makeFloorTree() {
  std::unique_ptr<IMFeature> root(new IMFeature);
  setBox(*root, IndoorMap::kFeatureBuilding, "B", -50, -50, 50, 50);
  // Children live in their parent's array, so the count has to be set before any child is filled
  // in.
  root->setFeaturesCount(2);
  setBox(root->mFeatures[0], IndoorMap::kFeatureRegion, "F1", -49, -49, 49, 0);
  // The regions meet neither each other nor the building's edge: region 0 ends at y 0 and region 1
  // starts at y 1.
  setBox(root->mFeatures[1], IndoorMap::kFeatureRegion, "F1", -49, 1, 49, 49);
  IMFeature& r0 = root->mFeatures[0];
  r0.setFeaturesCount(2);
  setBox(r0.mFeatures[0], IndoorMap::kFeatureShop, "S1", -40, -40, -30, -30);
  setBox(r0.mFeatures[1], IndoorMap::kFeatureShop, "S2", 30, -40, 40, -30);
  root->mFeatures[1].setFeaturesCount(1);
  // The repeated identifier lies in the north-west while the first S1 lies in the south-west, so a
  // test can tell which one answered by pointer and by position.
  setBox(root->mFeatures[1].mFeatures[0], IndoorMap::kFeatureShop, "S1", -40, 30, -30, 40);
  return root;
}

// The manager gets a hand-made tree that it does not own: mTree keeps the floor and mOwned the
// overlays, while mDm only points at them.
class DataManagerIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mWasOn = IndoorLog::getDebug();
    // Logging has to be on for LogCapture to see anything. The earlier setting is kept and put
    // back, so other tests are not affected.
    IndoorLog::setDebug(true);
    mTree = makeFloorTree();
    mDm.createFeaturesIndex(mTree.get());
  }
  void TearDown() override {
    // The lists only borrow their features.
    mDm.mCurrentCustomFeatures.mFeatures.clear();
    // Members are destroyed in reverse order, so mOwned goes before mDm. Emptying the lists first
    // keeps the manager's destructor away from features that are already freed.
    mDm.mCurrentExtensionFeatures.mFeatures.clear();
    IndoorLog::setDebug(mWasOn);
  }
  // The vector holds pointers, so when mOwned grows only the pointers move. Features returned
  // earlier stay at the same address.
  IMFeature* add(tessaryn_indoor::vector<IMFeature*>& list) {
    mOwned.emplace_back(new IMFeature);
    list.push_back(mOwned.back().get());
    return mOwned.back().get();
  }
  IMFeature* addCustom() { return add(mDm.mCurrentCustomFeatures.mFeatures); }
  IMFeature* addExtension() { return add(mDm.mCurrentExtensionFeatures.mFeatures); }

  IMDataManager mDm;
  std::unique_ptr<IMFeature> mTree;
  std::vector<std::unique_ptr<IMFeature>> mOwned;
  bool mWasOn = false;
};

}  // namespace

TEST_F(DataManagerIndexTest, FindsFeaturesByIdentifierTheLastIndexedWinning) {
  EXPECT_EQ(mDm.getFeatureById("B"), mTree.get());
  EXPECT_EQ(mDm.getFeatureById("S2"), &mTree->mFeatures[0].mFeatures[1]);
  // Depth-first order: region 1 and its shop come after region 0's.
  EXPECT_EQ(mDm.getFeatureById("F1"), &mTree->mFeatures[1]);
  EXPECT_EQ(mDm.getFeatureById("S1"), &mTree->mFeatures[1].mFeatures[0]);
  EXPECT_EQ(mDm.getFeatureById("nope"), nullptr);
}

TEST_F(DataManagerIndexTest, EmptyIdentifierIsRefusedWithALogLine) {
  imtest::LogCapture log;
  EXPECT_EQ(mDm.getFeatureById(""), nullptr);
  // The log shows the condition that failed together with its value, so 0 means the identifier was
  // empty.
  EXPECT_TRUE(log.contains("!isEmpty(featureId)=0"));
}

TEST_F(DataManagerIndexTest, NullTreeIsReportedAndIndexesNothing) {
  imtest::LogCapture log;
  EXPECT_EQ(mDm.createFeaturesIndex(nullptr), 0);
  EXPECT_TRUE(log.contains("feature==NULL"));
  // The index built in SetUp is still there: a null tree is ignored and does not clear it.
  EXPECT_EQ(mDm.getFeatureById("S2"), &mTree->mFeatures[0].mFeatures[1]);
}

TEST_F(DataManagerIndexTest, CustomShapesAndExtensionsAnswerBeforeTheTree) {
  IMFeature* extension = addExtension();
  setPoint(*extension, IndoorMap::kFeatureExtensionPoint, "S2", 0, 0);
  // The extension hides the shop with the same identifier, and the custom shape added next hides
  // both. The order of search is custom, extension, tree.
  EXPECT_EQ(mDm.getFeatureById("S2"), extension);
  IMFeature* custom = addCustom();
  setPoint(*custom, IndoorMap::kFeatureCustomImage, "S2", 0, 0);
  EXPECT_EQ(mDm.getFeatureById("S2"), custom);
}

TEST_F(DataManagerIndexTest, ANewBuildingTreeReplacesTheWholeIndex) {
  std::unique_ptr<IMFeature> other(new IMFeature);
  setBox(*other, IndoorMap::kFeatureBuilding, "B2", -10, -10, 10, 10);
  other->setFeaturesCount(1);
  setBox(other->mFeatures[0], IndoorMap::kFeatureShop, "T1", -5, -5, 5, 5);
  mDm.createFeaturesIndex(other.get());
  EXPECT_EQ(mDm.getFeatureById("S2"), nullptr);
  EXPECT_EQ(mDm.getFeatureById("T1"), &other->mFeatures[0]);
  // Shop S2 of the old tree covers this point, so an answer here would come from the replaced
  // index.
  EXPECT_EQ(mDm.hitTest(IMVector2X<double>(35, -35)), nullptr);
  // The point lies in both the building and the shop T1, but only the shop can be hit.
  EXPECT_EQ(mDm.hitTest(IMVector2X<double>(1, 1)), &other->mFeatures[0]);
}

TEST_F(DataManagerIndexTest, ClearingTheIndexForgetsBothLookups) {
  mDm.clearFeaturesIndex();
  EXPECT_EQ(mDm.getFeatureById("S2"), nullptr);
  // Lookup by identifier and by position are cleared together; clearing just one would leave
  // pointers into a tree that may be gone.
  EXPECT_EQ(mDm.hitTest(IMVector2X<double>(35, -35)), nullptr);
}

TEST_F(DataManagerIndexTest, HitTestFindsShopsButNotBuildingOrRegions) {
  EXPECT_EQ(mDm.hitTest(IMVector2X<double>(35, -35)), &mTree->mFeatures[0].mFeatures[1]);
  EXPECT_EQ(mDm.hitTest(IMVector2X<double>(-35, 35)), &mTree->mFeatures[1].mFeatures[0]);
  // This point is inside the building and region 0, but in the gap between S1, which ends at x
  // -30, and S2, which starts at x 30.
  EXPECT_EQ(mDm.hitTest(IMVector2X<double>(0, -20)), nullptr);
}

// When hit is false the tap still lies on shop S2, so the expected answer is the shop and not
// null.
struct OverlayCase {
  const char* what;
  int type;
  double tapX, tapY;
  bool hit;
};

// Each overlay sits over shop S2 (30..40 east, -40..-30 north); the tap hits
// the overlay or, when the overlay does not answer, falls through to S2.
TEST_F(DataManagerIndexTest, OverlaysAnswerBeforeTheShopUnder) {
  // For an image at (35, -35) the distance counts, not the box: a tap 0.3 off on both axes is 0.42
  // m away and hits, while 0.4 off on both is 0.57 m away and misses although it is inside the
  // envelope. For the line at y -35 with size 1, a tap 0.5 m away hits and one 2 m away does not.
  const OverlayCase cases[] = {
      {"custom image within half a metre", IndoorMap::kFeatureCustomImage, 35.3, -35.3, true},
      {"custom image further away", IndoorMap::kFeatureCustomImage, 35.4, -35.4, false},
      {"custom polygon", IndoorMap::kFeatureCustomPolygon, 36, -36, true},
      {"custom polyline is never hit", IndoorMap::kFeatureCustomPolyline, 35, -35, false},
      {"extension point", IndoorMap::kFeatureExtensionPoint, 35.2, -35, true},
      {"extension line within its width", IndoorMap::kFeatureExtensionLine, 35, -34.5, true},
      {"extension line beyond its width", IndoorMap::kFeatureExtensionLine, 35, -33, false},
      {"extension polygon", IndoorMap::kFeatureExtensionPolygon, 36, -36, true},
  };
  for (const OverlayCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs to be the only overlay, or one from an earlier case could answer the tap.
    mDm.mCurrentCustomFeatures.mFeatures.clear();
    mDm.mCurrentExtensionFeatures.mFeatures.clear();
    // This relies on the extension types being numbered from kFeatureExtensionPoint upwards, above
    // the custom ones.
    bool extension = c.type >= IndoorMap::kFeatureExtensionPoint;
    IMFeature* f = extension ? addExtension() : addCustom();
    switch (c.type) {
      case IndoorMap::kFeatureCustomImage:
      case IndoorMap::kFeatureExtensionPoint:
        setPoint(*f, c.type, "o", 35, -35);
        break;
      case IndoorMap::kFeatureCustomPolyline:
      case IndoorMap::kFeatureExtensionLine:
        // No envelope is set for a line here, so a hit must come from its points and mLineSize.
        f->mType = c.type;
        f->mId = "o";
        f->mGeometry.setPointsCount(2);
        f->mGeometry.mPoints[0] = IMVector3X<double>(32, -35, 0);
        f->mGeometry.mPoints[1] = IMVector3X<double>(38, -35, 0);
        f->mStyle.mLineSize = 1.0f;
        break;
      default:
        // The box is smaller than S2 and lies wholly inside it, so both cover the tap at (36, -36)
        // and only the order decides.
        setBox(*f, c.type, "o", 34, -38, 38, -34);
        break;
    }
    IMFeature* shop = &mTree->mFeatures[0].mFeatures[1];
    EXPECT_EQ(mDm.hitTest(IMVector2X<double>(c.tapX, c.tapY)), c.hit ? f : shop);
  }
}

TEST_F(DataManagerIndexTest, CustomImageWinsOverExtensionAndCustomPolygon) {
  IMFeature* polygon = addCustom();
  setBox(*polygon, IndoorMap::kFeatureCustomPolygon, "p", 30, -40, 40, -30);
  IMFeature* extension = addExtension();
  setBox(*extension, IndoorMap::kFeatureExtensionPolygon, "e", 30, -40, 40, -30);
  // The polygon was added first and covers the same box, yet the extension answers. Unlike the
  // lookup by identifier, the hit test does not put every custom shape first: the order is custom
  // image, extension, custom polygon, shop.
  EXPECT_EQ(mDm.hitTest(IMVector2X<double>(35, -35)), extension);
  IMFeature* image = addCustom();
  setPoint(*image, IndoorMap::kFeatureCustomImage, "i", 35, -35);
  EXPECT_EQ(mDm.hitTest(IMVector2X<double>(35, -35)), image);
}

namespace {

// A missing file gives an empty vector, which the callers catch with an assertion before they
// parse.
std::vector<unsigned char> readFile(const std::string& path) {
  std::vector<unsigned char> bytes;
  FILE* fp = fopen(path.c_str(), "rb");
  if (fp == nullptr) return bytes;
  unsigned char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), fp)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(fp);
  return bytes;
}

}  // namespace

// On the real floor every shop is found by its identifier, and a tap inside
// a shop answers that shop or a facility standing inside it.
TEST(DataManagerIndexSample, EveryShopIsFoundByIdentifierAndByTap) {
  std::vector<unsigned char> blob = readFile(imtest::buildDataPath("sample.imb"));
  ASSERT_FALSE(blob.empty());
  IMDataManager dm;
  // No data path is set, so the sample is only adopted in memory and no cache file is written.
  ASSERT_EQ(dm.parseResponseData(blob.data(), static_cast<int>(blob.size()), true), 0);
  IMFeature* root = dm.mCurrentRenderFeature;
  ASSERT_NE(root, nullptr);
  dm.createFeaturesIndex(root);
  int shops = 0, tapped = 0;
  for (int r = 0; r < root->mFeaturesCount; ++r) {
    IMFeature& region = root->mFeatures[r];
    for (int i = 0; i < region.mFeaturesCount; ++i) {
      IMFeature& f = region.mFeatures[i];
      if (f.mType != IndoorMap::kFeatureShop) continue;
      ++shops;
      IMFeature* byId = dm.getFeatureById(f.mId);
      ASSERT_NE(byId, nullptr) << f.mId.text();
      // The identifiers are compared, not the pointers, because the last feature indexed wins when
      // two share an identifier.
      EXPECT_TRUE(byId->mId == f.mId);
      IMVector2X<double> c(f.mCenter.x, f.mCenter.y);
      // The centre is that of the envelope. For an L-shaped or otherwise hollow outline it can lie
      // outside the shop, and such a shop is skipped.
      if (!f.mGeometry.contains(c)) continue;
      ++tapped;
      IMFeature* hit = dm.hitTest(c);
      ASSERT_NE(hit, nullptr) << f.mId.text();
      // Another answer is accepted only from something that is not a shop and whose own centre is
      // inside this one. A neighbouring shop would be an error.
      EXPECT_TRUE(hit == &f ||
                  (hit->mType != IndoorMap::kFeatureShop &&
                   f.mGeometry.contains(IMVector2X<double>(hit->mCenter.x, hit->mCenter.y))))
          << f.mId.text() << " answered by " << hit->mId.text();
    }
  }
  // These limits keep the test from passing on an empty tree or on a floor where nearly every shop
  // was skipped.
  EXPECT_GT(shops, 20);
  EXPECT_GT(tapped, shops / 2);
}

// The renderer indexes the tree of the scene it has just built; a building
// switch on a host thread may have retired that tree meanwhile, and the
// renderer hands it back (freeing it) with its next scene. The index must
// not be laid over the retired tree, or lookups read the freed tree.
TEST(DataManagerIndexSample, ARetiredTreeIsNotIndexed) {
  std::vector<unsigned char> blob = readFile(imtest::buildDataPath("sample.imb"));
  ASSERT_FALSE(blob.empty());
  IMDataManager dm;
  ASSERT_EQ(dm.parseResponseData(blob.data(), static_cast<int>(blob.size()), true), 0);
  IMFeature* shown = dm.mCurrentRenderFeature;
  ASSERT_NE(shown, nullptr);
  // A shop of the floor on screen, found by identifier.
  std::string shopId;
  // Both loops also stop on a non-empty shopId, so the first shop found is used. Its text is
  // copied, because the feature itself is freed further down.
  for (int r = 0; r < shown->mFeaturesCount && shopId.empty(); ++r) {
    for (int i = 0; i < shown->mFeatures[r].mFeaturesCount && shopId.empty(); ++i) {
      const IMFeature& f = shown->mFeatures[r].mFeatures[i];
      if (f.mType == IndoorMap::kFeatureShop) shopId = f.mId.text();
    }
  }
  ASSERT_FALSE(shopId.empty());
  // The switch (here: adopting the building again) retires the tree on screen.
  ASSERT_EQ(dm.parseResponseData(blob.data(), static_cast<int>(blob.size()), true), 0);
  // The new tree must be a different object, or the calls below would work on the current tree and
  // not on a retired one.
  ASSERT_NE(dm.mCurrentRenderFeature, shown);
  dm.createFeaturesIndex(shown);
  // From here on the pointer shown is dangling. Both lookups must answer null without reading it,
  // even though it was passed to createFeaturesIndex just before.
  dm.releaseFeature(shown);
  EXPECT_EQ(dm.getFeatureById(shopId.c_str()), nullptr);
  EXPECT_EQ(dm.hitTest(IMVector2X<double>(0, 0)), nullptr);
  // The current tree is indexed as before.
  dm.createFeaturesIndex(dm.mCurrentRenderFeature);
  // The same building was adopted again, so the identifier exists in the new tree too. This shows
  // that the null above came from the refused index and not from a missing shop.
  EXPECT_NE(dm.getFeatureById(shopId.c_str()), nullptr);
}
