// Feature statuses, colour overrides, centring and the icon atlas of the
// engine, on the sample building drawn into a headless surface.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HeadlessGL.h"
#include "IMDataManager.h"
#include "IMFeature.h"
#include "IMRenderEngine.h"
#include "IMStyleMap.h"
#include "RERenderLayer.h"
#include "RERenderScene.h"
#include "TestPaths.h"

using IndoorMap::IMFeature;
using IndoorMap::IMRenderEngine;
using tessaryn_indoor::string;
using tessaryn_indoor::vector;

namespace {

// A path that cannot be opened gives an empty string rather than an error, so a caller that
// depends on the contents has to check for that itself.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

vector<string> ids(std::initializer_list<const char*> list) {
  vector<string> out;
  for (const char* id : list) out.push_back(string(id));
  return out;
}

// Copies the identifiers into standard strings so that a whole list can be compared in one
// expectation. A status with no entry in the map gives an empty list, the same as an entry whose
// list is empty.
std::vector<std::string> statusList(IMRenderEngine& engine, int status) {
  std::vector<std::string> out;
  const vector<string>* list = engine.mFeatureStatus.find_value(status);
  for (unsigned i = 0; list != nullptr && i < list->size(); ++i) out.push_back((*list)[i].text());
  return out;
}

// Draws the sample building once per test and keeps its first three shops as subjects. The shops
// are borrowed pointers into the feature tree reached through mDm, so they hold only while that
// building stays loaded.
class EngineMarks : public ::testing::Test {
 protected:
  // The order matters: the surface exists before the engine is set up, and the building is parsed
  // and the style loaded before loadBuilding, loadDraw and createFeaturesIndex run on them.
  void SetUp() override {
    ASSERT_TRUE(mGL.create(320, 240)) << mGL.error();
    std::string blob = readText(imtest::buildDataPath("sample.imb"));
    ASSERT_FALSE(blob.empty());
    std::vector<unsigned char> bytes(blob.begin(), blob.end());
    ASSERT_EQ(mDm.parseResponseData(bytes.data(), static_cast<int>(bytes.size()), true), 0);
    mEngine.mDataManager = &mDm;
    std::string typeMap = readText(imtest::sourcePath("data/sample/typemap.txt"));
    std::string style = readText(imtest::sourcePath("data/sample/style.json"));
    ASSERT_EQ(mEngine.loadStyle(typeMap.c_str(), style.c_str()), 0);
    mEngine.setup();
    mEngine.setScreenWidthHeight(320, 240);
    ASSERT_EQ(mEngine.loadBuilding(), 0);
    ASSERT_EQ(mEngine.loadDraw(), 0);
    ASSERT_EQ(mEngine.createFeaturesIndex(), 0);
    IMFeature* part = &mDm.mCurrentRenderFeature->mFeatures[0];
    for (int i = 0; i < part->mFeaturesCount && mShops.size() < 3; ++i) {
      if (part->mFeatures[i].mType == IndoorMap::kFeatureShop)
        mShops.push_back(&part->mFeatures[i]);
    }
    // The tests index shops 0 to 2 without checking, so a sample with fewer has to stop here.
    ASSERT_EQ(mShops.size(), 3u);
  }

  // The fixture's members are destroyed after this returns, so the context is made current for
  // whatever GL work their destructors do.
  void TearDown() override { mGL.makeCurrent(); }

  const char* id(int shop) { return mShops[shop]->mId.text(); }

  // Members are destroyed in reverse order of declaration: the engine goes before the data manager
  // it points to, and the surface goes last.
  imgl::HeadlessGL mGL;
  IMData::IMDataManager mDm;
  IMRenderEngine mEngine;
  std::vector<IMFeature*> mShops;
};

TEST_F(EngineMarks, ASecondSelectionReplacesTheFirst) {
  EXPECT_EQ(mEngine.setFeatureStatus(ids({id(0)}), IMRenderEngine::kStatusSelected), 0);
  EXPECT_EQ(mEngine.setFeatureStatus(ids({id(1)}), IMRenderEngine::kStatusSelected), 0);
  EXPECT_EQ(statusList(mEngine, 2), std::vector<std::string>{id(1)});
  EXPECT_EQ(mEngine.mFeatureStatus.size(), 4u) << "one list per status";
  // The popup of the selection stands on the selected shop only.
  const auto& popups = mEngine.mRenderScene->mRenderData.mPopUpdata;
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].kind, 2);
  EXPECT_DOUBLE_EQ(popups[0].position.x, mShops[1]->mCenter.x);

  // The list form returns 0 even though neither identifier resolves, and it still replaces the old
  // selection; the single form below reports -1 for an unknown identifier.
  EXPECT_EQ(mEngine.selectFeatures(ids({"no-such-shop", "neither"})), 0);
  EXPECT_TRUE(statusList(mEngine, 2).empty()) << "nothing resolved: the selection is cleared";
  EXPECT_EQ(mEngine.selectFeature("no-such-shop"), -1);
  // Clearing a status that was not set in this test still succeeds.
  EXPECT_EQ(mEngine.clearFeatureStatus(IMRenderEngine::kStatusSearchResult), 0);
}

TEST_F(EngineMarks, StatusesOfDifferentKindsKeepTheirOwnPopups) {
  mEngine.setFeatureStatus(ids({id(0), id(1)}), IMRenderEngine::kStatusSearchResult);
  mEngine.setFeatureStatus(ids({id(2)}), IMRenderEngine::kStatusRouteStart);
  // Replaces the search results {0, 1} with {1} and leaves the route start on shop 2, so one popup
  // of each kind remains.
  mEngine.setFeatureStatus(ids({id(1)}), IMRenderEngine::kStatusSearchResult);
  // Held by reference, so the size check after the clear below sees the current popups and not a
  // copy.
  const auto& popups = mEngine.mRenderScene->mRenderData.mPopUpdata;
  int kinds[17] = {};
  for (unsigned i = 0; i < popups.size(); ++i) kinds[popups[i].kind]++;
  EXPECT_EQ(kinds[4], 1);
  EXPECT_EQ(kinds[8], 1);
  mEngine.clearFeatureStatus(IMRenderEngine::kStatusRouteStart);
  EXPECT_EQ(popups.size(), 1u);
}

TEST_F(EngineMarks, ColourOverridesAreKeptPerIdentifier) {
  mEngine.setFeatureColor(ids({id(0), id(1)}), 0xFF00FF00u);
  // The text form is read as hexadecimal, giving 0xFFFF0000. Shop 0 already has an override, so
  // its colour is replaced in place and the list stays at two entries.
  mEngine.setFeatureColor(ids({id(0)}), string("FFFF0000"));
  ASSERT_EQ(mEngine.mColorFeatureIds.size(), 2u);
  EXPECT_STREQ(mEngine.mColorFeatureIds[0].text(), id(0));
  EXPECT_EQ(static_cast<unsigned>(mEngine.mColorFeatureColors[0]), 0xFFFF0000u);
  EXPECT_EQ(static_cast<unsigned>(mEngine.mColorFeatureColors[1]), 0xFF00FF00u);
  EXPECT_EQ(mEngine.clearFeatureColor("not-coloured"), 0);
  EXPECT_EQ(mEngine.mColorFeatureIds.size(), 2u);
  // Removing the first entry moves shop 1 up to index 0.
  EXPECT_EQ(mEngine.clearFeatureColor(id(0)), 0);
  ASSERT_EQ(mEngine.mColorFeatureIds.size(), 1u);
  EXPECT_STREQ(mEngine.mColorFeatureIds[0].text(), id(1));
}

// An identifier that names its floor (a sign digit and two floor digits
// before its last six characters) is coloured on that floor only, even when
// a feature of that identifier is listed on the floor shown; identifiers
// that name no floor are coloured wherever they resolve.
TEST_F(EngineMarks, ColourOverridesApplyOnlyOnTheFloorTheIdentifierNames) {
  ASSERT_EQ(mDm.mCurrentFloor, 1);
  IMFeature* centre = mShops[0];
  // Features are stored in metres while createCustomPolygon takes longitudes and latitudes, so the
  // centre is converted first.
  IndoorMap::IMVector3X<double> at =
      mDm.meterToLongLat(IndoorMap::IMVector3X<double>(centre->mCenter.x, centre->mCenter.y, 0));
  double lons[] = {at.x, at.x + 0.0001, at.x};
  double lats[] = {at.y, at.y, at.y + 0.0001};
  // After "zone", 1 01 reads as floor 1, 1 02 as floor 2 and 0 01 as floor -1. The outlines are
  // identical, so only the identifier can make the difference.
  const char* named[] = {"zone10100001", "zone10200001", "zone00100001"};  // floors 1, 2, -1
  for (const char* zone : named) ASSERT_EQ(mDm.createCustomPolygon(lons, lats, 1, 3, zone), 0);
  vector<IMFeature*>& pending = mEngine.mRenderScene->mRenderLayers[0]->mPendingHighlights;
  // Emptied so that the list afterwards holds only what this one call adds.
  pending.clear();
  mEngine.setFeatureColor(ids({named[0], named[1], named[2], id(0)}), 0xFF00FF00u);
  std::vector<std::string> coloured;
  for (unsigned i = 0; i < pending.size(); ++i) coloured.push_back(pending[i]->mId.text());
  EXPECT_EQ(coloured, (std::vector<std::string>{named[0], id(0)}));
}

TEST_F(EngineMarks, CentringOnSeveralFeaturesNeedsOneThatResolves) {
  EXPECT_EQ(mEngine.setFeaturesCenter(ids({"x", "y"})), -1);
  EXPECT_EQ(mEngine.setFeaturesCenter(vector<string>()), -1);
  EXPECT_EQ(mEngine.setFeatureCenter("x"), -1);
  EXPECT_EQ(mEngine.setFeaturesCenter(ids({"x", id(0)})), 0);
  // The view has to reach its final position before the projection below is measured.
  mEngine.finishAnimation();
  // The feature's box is fitted around the screen centre.
  const IMFeature* shop = mShops[0];
  // The target is the middle of the envelope, which need not equal mCenter.
  IndoorMap::IMVector3X<double> lonLat = mDm.meterToLongLat(
      IndoorMap::IMVector3X<double>((shop->mEnvelope.left + shop->mEnvelope.right) / 2,
                                    (shop->mEnvelope.top + shop->mEnvelope.bottom) / 2, 0));
  IndoorMap::IMVector3X<double> screen = mEngine.convertWorldToScreen(lonLat, false);
  // Half of the 320 by 240 screen, within one pixel.
  EXPECT_NEAR(screen.x, 160, 1.0);
  EXPECT_NEAR(screen.y, 120, 1.0);
}

TEST(EngineIconAtlas, IconsArePackedInShelvesAndNamedInOrder) {
  IMRenderEngine engine;
  const char* typemap = "101,0,0,3101\n102,0,0,3102\n";
  const char* styles =
      "3101,label,12,10,FF000000,0,0,0,1,50,b\n"
      "3102,label,12,10,FF000000,0,0,0,1,50,zz\n";
  ASSERT_EQ(engine.loadStyle(typemap, styles), 0);
  int widths[3] = {600, 500, 300};
  int heights[3] = {40, 64, 32};
  // The bitmaps lie back to back at four bytes a pixel, so icon 1 starts after the 600 * 40 pixels
  // of icon 0.
  std::vector<unsigned char> pixels((600 * 40 + 500 * 64 + 300 * 32) * 4, 0);
  pixels[(600 * 40) * 4] = 77;  // first pixel of icon 1
  // Empty pieces between semicolons are skipped, leaving a, b and c as names 0, 1 and 2.
  ASSERT_EQ(engine.setIconsImage(pixels.data(), widths, heights, 3, ";a;;b;c"), 0);
  const IndoorMap::IMTextureImage& atlas = engine.mIconImage;
  // Pairs of x and y. The atlas is 1024 wide: 600 + 500 does not fit, so icon 1 opens a shelf at y
  // 40, and icon 2 follows it at x 500. The next free x is 800 and the height is 40 + 64 = 104.
  EXPECT_EQ((std::vector<float>(atlas.imagePositions, atlas.imagePositions + 6)),
            (std::vector<float>{0, 0, 0, 40, 500, 40}));
  EXPECT_EQ(atlas.imageHeight, 104);
  EXPECT_EQ(atlas.nextX, 800);
  EXPECT_EQ(atlas.rowY, 40);
  EXPECT_EQ(engine.mIconNames.size(), 3u);
  EXPECT_EQ(atlas.imageData[(40 * 1024) * 4], 77) << "icon 1 starts at row 40";
  IndoorMap::IMStyle withIcon = engine.mStyleMap->getStyle(101, 10000.0f);
  EXPECT_EQ(withIcon.mIconIndex, 1);
  EXPECT_EQ(withIcon.mIconRect[1], 40);
  EXPECT_EQ(withIcon.mIconRect[2], 500);
  EXPECT_EQ(engine.mStyleMap->getStyle(102, 10000.0f).mIconIndex, -1) << "not among the names";

  int two[2] = {512, 512}, high[2] = {8, 8};
  std::vector<unsigned char> halves(512 * 8 * 2 * 4, 0);
  // A new call starts the atlas afresh instead of adding to it. 512 + 512 fills the 1024 width
  // exactly, which still counts as fitting.
  engine.setIconsImage(halves.data(), two, high, 2, "a;b");
  EXPECT_EQ(atlas.imagePositions[2], 512.0f) << "two halves share one row";
  EXPECT_EQ(atlas.imageHeight, 8);

  // More names than bitmaps: "b" is named but has no rectangle to read (the
  // sanitizer build sees a read past the one-icon arrays).
  int side[1] = {16};
  std::vector<unsigned char> single(16 * 16 * 4, 0);
  engine.setIconsImage(single.data(), side, side, 1, "a;b");
  EXPECT_EQ(atlas.imageCount, 1);
  // The index comes from the position in the name list, so it is 1 even though only one bitmap was
  // given.
  EXPECT_EQ(engine.mStyleMap->getStyle(101, 10000.0f).mIconIndex, 1);

  // A count of zero with null arrays empties the atlas, and with no names left the style loses its
  // icon.
  engine.setIconsImage(nullptr, nullptr, nullptr, 0, "");
  EXPECT_EQ(atlas.imageHeight, 0);
  EXPECT_TRUE(atlas.isReady);
  EXPECT_EQ(engine.mStyleMap->getStyle(101, 10000.0f).mIconIndex, -1);
}

}  // namespace
