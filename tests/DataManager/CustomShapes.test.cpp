// Custom shapes and markers of the host: creation rules, listing on the
// current floor, changes, deletion with retirement, and the renderer-style
// reader running against a host thread that keeps changing the shapes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "DataManagerTestSupport.h"
#include "IMAutoLock.h"
#include "IMDataManager.h"
#include "customShapeProp.h"

using IMData::IMDataManager;
using IndoorMap::IMFeature;
using tessaryn_indoor::string;

namespace {

// Positions a little inside the fixture building (origin 116.4, 39.9).
const double kLon = 116.4005;
const double kLat = 39.9005;

// Gives each test its own manager with the mall building loaded. The helpers create shapes through
// the manager's calls and look at its lists directly, and the tests count on floor 1 being the
// current one.
class CustomShapes : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without a building.
  void SetUp() override { ASSERT_TRUE(imtest::adopt(mDm, imtest::mallBuilding())); }

  // The points climb north-east in equal steps. With a count of 5 the middle one is index 2, at
  // kLon + 0.0002 and kLat + 0.0001.
  int polyline(const char* id, int floor, int count = 3) {
    std::vector<double> lons, lats;
    for (int i = 0; i < count; ++i) {
      lons.push_back(kLon + 0.0001 * i);
      lats.push_back(kLat + 0.00005 * i);
    }
    return mDm.createCustomPolyline(lons.data(), lats.data(), floor, count, id);
  }
  // A rectangle with its south-west corner at (kLon, kLat), 0.0002 degrees wide and 0.0001 high,
  // so its middle is at kLon + 0.0001, kLat + 0.00005.
  int polygon(const char* id, int floor) {
    double lons[] = {kLon, kLon + 0.0002, kLon + 0.0002, kLon};
    double lats[] = {kLat, kLat, kLat + 0.0001, kLat + 0.0001};
    return mDm.createCustomPolygon(lons, lats, floor, 4, id);
  }
  // Makes a 4 x 3 image of one repeated value with the anchor at (2, 3). The pixels live only
  // during the call, so whatever a test reads later must be the manager's own copy.
  int marker(const char* id, int floor, const char* image = "pin", uint32_t fill = 0x11223344u,
             double lon = kLon, double lat = kLat) {
    std::vector<uint32_t> pixels(4 * 3, fill);
    return mDm.createCustomPointImage(image, reinterpret_cast<unsigned char*>(pixels.data()), 4, 3,
                                      2, 3, id, lon, lat, floor);
  }

  // Searches the shapes of all floors, unlike listed(), and gives null once a shape is deleted. It
  // takes no lock, so it suits only tests without a second thread.
  IMFeature* shape(const char* id) {
    for (uint32_t i = 0; i < mDm.mCustomFeatures.size(); ++i)
      if (mDm.mCustomFeatures[i]->mId == id) return mDm.mCustomFeatures[i];
    return nullptr;
  }
  // Looks only at the list of the current floor, under the lock the renderer takes.
  bool listed(const char* id) {
    IMAutoLock guard(&mDm.mCurrentCustomFeatures.mLock);
    for (uint32_t i = 0; i < mDm.mCurrentCustomFeatures.mFeatures.size(); ++i)
      if (mDm.mCurrentCustomFeatures.mFeatures[i]->mId == id) return true;
    return false;
  }
  // Clears the changed byte as the renderer does after it rebuilt.
  bool takeChanged() {
    // Returns the flag and resets it, so each call reports what changed since the one before.
    // Tests call it once just before the step they check, to drop earlier changes.
    bool was = mDm.mCurrentCustomFeatures.changed != 0;
    mDm.mCurrentCustomFeatures.changed = 0;
    return was;
  }

  IMDataManager mDm;
};

TEST_F(CustomShapes, IdentifiersAreUniqueAcrossKinds) {
  ASSERT_EQ(marker("m1", 1), 0);
  EXPECT_EQ(polyline("m1", 1), -1);
  // The floor makes no difference: a polygon for floor 3 still clashes with a marker on floor 1.
  EXPECT_EQ(polygon("m1", 3), -1);
  EXPECT_EQ(marker("m1", 1), -1);
  // Refused calls leave nothing behind, so only the marker is there.
  EXPECT_EQ(mDm.mCustomFeatures.size(), 1u);
  // Exact comparison: a prefix or a longer text is another identifier.
  EXPECT_EQ(polyline("m", 1), 0);
  EXPECT_EQ(polyline("m1 ", 1), 0);
}

TEST_F(CustomShapes, ShapesWithoutPointsAreRefused) {
  double lon = kLon, lat = kLat;
  EXPECT_EQ(mDm.createCustomPolyline(&lon, &lat, 1, 0, "a"), -1);
  EXPECT_EQ(mDm.createCustomPolygon(&lon, &lat, 1, 0, "b"), -1);
  EXPECT_EQ(mDm.createCustomPolygon(nullptr, &lat, 1, 1, "c"), -1);
  // One point is enough even for a polygon; only a count of zero or a missing array is refused.
  EXPECT_EQ(mDm.createCustomPolygon(&lon, &lat, 1, 1, "d"), 0);
  EXPECT_EQ(mDm.mCustomFeatures.size(), 1u);
}

TEST_F(CustomShapes, FieldsOfNewShapes) {
  ASSERT_EQ(polyline("line", 1, 5), 0);
  ASSERT_EQ(polygon("area", 1), 0);
  IMFeature* line = shape("line");
  IMFeature* area = shape("area");
  ASSERT_NE(line, nullptr);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(line->mType, IndoorMap::kFeatureCustomPolyline);
  EXPECT_EQ(area->mType, IndoorMap::kFeatureCustomPolygon);
  // A new line is 2 wide, while a new polygon has width 0.
  EXPECT_FLOAT_EQ(line->mImageInfo->lineWidth, 2.0f);
  EXPECT_FLOAT_EQ(area->mImageInfo->lineWidth, 0.0f);
  EXPECT_FLOAT_EQ(area->mImageInfo->fillColour[0], 173.0f / 255.0f);
  // Points are local metres at z 1; the line's centre is its middle point.
  IndoorMap::IMVector3X<double> p = mDm.longLatToMeters(kLon + 0.0002, kLat + 0.0001, 0);
  EXPECT_DOUBLE_EQ(line->mGeometry.mPoints[2].x, p.x);
  EXPECT_DOUBLE_EQ(line->mGeometry.mPoints[2].z, 1.0);
  // The centre is compared in float, while the points themselves are compared in double.
  EXPECT_FLOAT_EQ(line->mCenter.x, static_cast<float>(p.x));
  // The polygon's centre is the mean of its corners.
  IndoorMap::IMVector3X<double> a = mDm.longLatToMeters(kLon, kLat, 0);
  // a and c are opposite corners of the rectangle, so their midpoint equals the mean of all four
  // corners. The tolerance of one millimetre leaves room for rounding.
  IndoorMap::IMVector3X<double> c = mDm.longLatToMeters(kLon + 0.0002, kLat + 0.0001, 0);
  EXPECT_NEAR(area->mCenter.x, (a.x + c.x) / 2, 1e-3);
  EXPECT_NEAR(area->mCenter.y, (a.y + c.y) / 2, 1e-3);
}

TEST_F(CustomShapes, OnlyShapesOfTheCurrentFloorAreListed) {
  // Drops any flag left from SetUp, so the check after the next shape speaks for that shape alone.
  takeChanged();
  ASSERT_EQ(polygon("upstairs", 3), 0);
  EXPECT_FALSE(listed("upstairs"));
  // A shape on another floor leaves the visible list as it was, so the renderer gets no reason to
  // rebuild.
  EXPECT_FALSE(takeChanged());
  ASSERT_EQ(polygon("here", 1), 0);
  EXPECT_TRUE(listed("here"));
  EXPECT_TRUE(takeChanged());

  // A floor change picks the listed shapes anew from all that exist; going to floor 3 and back
  // checks both directions without creating anything.
  ASSERT_NE(mDm.loadFloor(3), nullptr);
  EXPECT_TRUE(listed("upstairs"));
  EXPECT_FALSE(listed("here"));
  EXPECT_TRUE(takeChanged());
  ASSERT_NE(mDm.loadFloor(1), nullptr);
  EXPECT_FALSE(listed("upstairs"));
  EXPECT_TRUE(listed("here"));
}

// One modifyCustomShape call on a fresh polyline, with its result and the whole record expected
// afterwards. In the cases, property 0 sets the fill colour, 1 the line colour and 2 the width.
// Colours read as alpha, red, green, blue: "0x80FF0000" is red with alpha 128/255.
struct ModifyCase {
  const char* name;
  int property;
  const char* value;
  int result;
  float fill[4];  // expected record afterwards
  float line[4];
  float width;
};

// The colour that both fill and line of a new polyline start with; cases that are refused expect
// to find it unchanged.
const float kGrey[4] = {173.0f / 255.0f, 159.0f / 255.0f, 135.0f / 255.0f, 1.0f};

// Built on the fixture, so each case starts with a new manager and a new line.
class ModifyCustomShape : public CustomShapes, public ::testing::WithParamInterface<ModifyCase> {};

TEST_P(ModifyCustomShape, ChangesColoursAndWidthOfPolylines) {
  const ModifyCase& c = GetParam();
  ASSERT_EQ(polyline("line", 1), 0);
  EXPECT_EQ(mDm.modifyCustomShape("line", c.property, c.value), c.result);
  // Every field is compared in every case, which also catches a value written to the wrong field
  // or a refused call that changed something.
  const IndoorMap::customShapeProp* r = shape("line")->mImageInfo;
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(r->fillColour[i], c.fill[i], 1e-6) << "fill " << i;
    EXPECT_NEAR(r->lineColour[i], c.line[i], 1e-6) << "line " << i;
  }
  EXPECT_FLOAT_EQ(r->lineWidth, c.width);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores. "0xFF0000F" is one digit shorter than the accepted colours and is
// refused, while the width text "3.5" passes with three characters.
INSTANTIATE_TEST_SUITE_P(Cases, ModifyCustomShape,
                         ::testing::Values(ModifyCase{"OpaqueBlueLine",
                                                      1,
                                                      "0xFF0000FF",
                                                      0,
                                                      {kGrey[0], kGrey[1], kGrey[2], 1},
                                                      {0, 0, 1, 1},
                                                      2.0f},
                                           ModifyCase{"HalfRedFill",
                                                      0,
                                                      "0x80FF0000",
                                                      0,
                                                      {1, 0, 0, 128 / 255.0f},
                                                      {kGrey[0], kGrey[1], kGrey[2], 1},
                                                      2.0f},
                                           ModifyCase{"WidthHasNoLengthRule",
                                                      2,
                                                      "3.5",
                                                      0,
                                                      {kGrey[0], kGrey[1], kGrey[2], 1},
                                                      {kGrey[0], kGrey[1], kGrey[2], 1},
                                                      3.5f},
                                           ModifyCase{"NineCharacterColour",
                                                      1,
                                                      "0xFF0000F",
                                                      -1,
                                                      {kGrey[0], kGrey[1], kGrey[2], 1},
                                                      {kGrey[0], kGrey[1], kGrey[2], 1},
                                                      2.0f},
                                           ModifyCase{"PropertyThree",
                                                      3,
                                                      "1",
                                                      -1,
                                                      {kGrey[0], kGrey[1], kGrey[2], 1},
                                                      {kGrey[0], kGrey[1], kGrey[2], 1},
                                                      2.0f},
                                           ModifyCase{"NegativeProperty",
                                                      -1,
                                                      "0xFF0000FF",
                                                      -1,
                                                      {kGrey[0], kGrey[1], kGrey[2], 1},
                                                      {kGrey[0], kGrey[1], kGrey[2], 1},
                                                      2.0f}),
                         [](const ::testing::TestParamInfo<ModifyCase>& info) {
                           return info.param.name;
                         });

TEST_F(CustomShapes, ModifyLeavesMarkersAndRefusesUnknownShapes) {
  ASSERT_EQ(marker("m1", 1), 0);
  // For a marker the call reports 0 yet changes nothing, so 0 does not prove that a colour was
  // set. -1 is expected for an unknown identifier.
  EXPECT_EQ(mDm.modifyCustomShape("m1", 1, "0xFF0000FF"), 0);
  EXPECT_FLOAT_EQ(shape("m1")->mImageInfo->lineColour[2], kGrey[2]);
  EXPECT_EQ(mDm.modifyCustomShape("nobody", 2, "1"), -1);
}

TEST_F(CustomShapes, MarkerMovesBetweenFloors) {
  ASSERT_EQ(marker("m1", 1), 0);
  takeChanged();
  // The marker leaves the visible list but remains among all shapes, which is why shape() still
  // finds it below.
  EXPECT_EQ(mDm.modifyMarkerPosition("m1", kLon + 0.0003, kLat, 3), 0);
  EXPECT_FALSE(listed("m1"));
  EXPECT_TRUE(takeChanged());
  EXPECT_EQ(shape("m1")->mFloor, 3);
  IndoorMap::IMVector3X<double> p = mDm.longLatToMeters(kLon + 0.0003, kLat, 0);
  // The new position is kept in float precision.
  EXPECT_EQ(shape("m1")->mGeometry.mPoints[0].x, static_cast<double>(static_cast<float>(p.x)));
  EXPECT_EQ(shape("m1")->mGeometry.mPoints[0].z, 1.0);

  EXPECT_EQ(mDm.modifyMarkerPosition("m1", kLon, kLat, 1), 0);
  EXPECT_TRUE(listed("m1"));
  EXPECT_TRUE(takeChanged());
  // Moving on the same floor changes no list.
  EXPECT_EQ(mDm.modifyMarkerPosition("m1", kLon, kLat + 0.0001, 1), 0);
  EXPECT_FALSE(takeChanged());
  // One entry also shows that the move did not list the marker a second time.
  EXPECT_EQ(mDm.mCurrentCustomFeatures.mFeatures.size(), 1u);
}

TEST_F(CustomShapes, MoveIgnoresOtherShapesAndRefusesUnknownOnes) {
  EXPECT_EQ(mDm.modifyMarkerPosition("m1", kLon, kLat, 1), -1);
  ASSERT_EQ(polyline("line", 1), 0);
  double before = shape("line")->mGeometry.mPoints[0].x;
  // The call accepts a polyline with 0 but leaves its floor, points and listing alone; only an
  // unknown identifier gives -1.
  EXPECT_EQ(mDm.modifyMarkerPosition("line", kLon + 0.001, kLat, 3), 0);
  EXPECT_EQ(shape("line")->mFloor, 1);
  EXPECT_EQ(shape("line")->mGeometry.mPoints[0].x, before);
  EXPECT_TRUE(listed("line"));
}

TEST_F(CustomShapes, MarkersOfOneImageNameSharePixels) {
  ASSERT_EQ(marker("m1", 1, "pin", 0x11223344u), 0);
  // Same image name with other pixels and another floor: sharing goes by the name alone.
  ASSERT_EQ(marker("m2", 3, "pin", 0x55667788u), 0);
  ASSERT_EQ(marker("m3", 1, "flag", 0x99AABBCCu), 0);
  // Three markers use two names, so there are two entries.
  ASSERT_EQ(mDm.mCustomShapeProps.size(), 2u);
  const IndoorMap::customShapeProp* pin = mDm.mCustomShapeProps.find_value("pin");
  ASSERT_NE(pin, nullptr);
  // Pointers are compared on purpose, since sharing means one buffer and not merely equal bytes.
  EXPECT_EQ(shape("m1")->mImageInfo->imagePixels, pin->imagePixels);
  EXPECT_EQ(shape("m2")->mImageInfo->imagePixels, pin->imagePixels);
  EXPECT_NE(shape("m3")->mImageInfo->imagePixels, pin->imagePixels);
  // The first call's pixels were copied; the second call's are ignored.
  uint32_t first = 0;
  // Reads four bytes back the way marker() laid them out, so the comparison holds for either byte
  // order.
  memcpy(&first, pin->imagePixels, 4);
  EXPECT_EQ(first, 0x11223344u);
  EXPECT_EQ(shape("m2")->mImageInfo->anchorX, 2);
  EXPECT_EQ(shape("m2")->mImageInfo->anchorY, 3);
  EXPECT_EQ(string("pin"), shape("m2")->mImageInfo->imageName);
}

TEST_F(CustomShapes, MarkerNeedsAFloorOfTheBuildingAndAUsableImage) {
  EXPECT_EQ(marker("m1", 2), -1);  // the fixture has floors 1, -1 and 3
  // The floor has to exist in the building but need not be the current one.
  EXPECT_EQ(marker("m2", -1), 0);
  uint32_t pixel = 0;
  unsigned char* bytes = reinterpret_cast<unsigned char*>(&pixel);
  EXPECT_EQ(mDm.createCustomPointImage("new", bytes, 0, 1, 0, 0, "m3", kLon, kLat, 1), -1);
  EXPECT_EQ(mDm.createCustomPointImage("new", nullptr, 1, 1, 0, 0, "m4", kLon, kLat, 1), -1);
  // 65536 x 65536 pixels is 2^32, which wraps to 0 in 32-bit arithmetic, and `bytes` points at a
  // single pixel. The size must therefore be refused before anything is copied.
  EXPECT_EQ(mDm.createCustomPointImage("new", bytes, 1 << 16, 1 << 16, 0, 0, "m5", kLon, kLat, 1),
            -1);
  // The one entry is "pin" from marker m2; the refused calls leave no entry called "new".
  EXPECT_EQ(mDm.mCustomShapeProps.size(), 1u);

  // A manager without a building has no floor 1, so even a usable image is refused.
  IMDataManager empty;
  EXPECT_EQ(empty.createCustomPointImage("pin", bytes, 1, 1, 0, 0, "m1", kLon, kLat, 1), -1);
}

// NaN and infinite degrees would reach the render buffers and the hit test:
// every kind of shape refuses them with -1 and keeps nothing, and a marker
// keeps its position when a move is refused.
struct BadPosition {
  const char* name;
  double lon, lat;
};

class CustomShapesRefuse : public CustomShapes,
                           public ::testing::WithParamInterface<BadPosition> {};

TEST_P(CustomShapesRefuse, PositionsThatAreNotFinite) {
  const BadPosition& bad = GetParam();
  // The bad value sits between two good points, so checking only the first or the last point would
  // not pass.
  double lons[] = {kLon, bad.lon, kLon + 0.0002};
  double lats[] = {kLat, bad.lat, kLat + 0.0001};
  EXPECT_EQ(mDm.createCustomPolyline(lons, lats, 1, 3, "line"), -1);
  EXPECT_EQ(mDm.createCustomPolygon(lons, lats, 1, 3, "area"), -1);
  EXPECT_EQ(marker("bad", 1, "pin", 0x11223344u, bad.lon, bad.lat), -1);
  EXPECT_EQ(mDm.mCustomFeatures.size(), 0u);
  EXPECT_EQ(mDm.mCurrentCustomFeatures.mFeatures.size(), 0u);

  ASSERT_EQ(marker("m1", 1), 0);
  IndoorMap::IMVector3X<double> before = shape("m1")->mGeometry.mPoints[0];
  // The target floor exists and differs from the current one. A move that changed the floor before
  // checking the position would show in mFloor and in the list.
  EXPECT_EQ(mDm.modifyMarkerPosition("m1", bad.lon, bad.lat, 3), -1);
  EXPECT_EQ(shape("m1")->mGeometry.mPoints[0].x, before.x);
  EXPECT_EQ(shape("m1")->mGeometry.mPoints[0].y, before.y);
  EXPECT_EQ(shape("m1")->mFloor, 1);
  EXPECT_TRUE(listed("m1"));
}

// Each case spoils one coordinate and keeps the other good, so longitude and latitude both have to
// be checked, for NaN as well as for infinities.
INSTANTIATE_TEST_SUITE_P(Cases, CustomShapesRefuse,
                         ::testing::Values(BadPosition{"NaNLongitude", NAN, kLat},
                                           BadPosition{"NaNLatitude", kLon, NAN},
                                           BadPosition{"InfiniteLongitude", INFINITY, kLat},
                                           BadPosition{"MinusInfiniteLatitude", kLon, -INFINITY}),
                         [](const ::testing::TestParamInfo<BadPosition>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(CustomShapes, DeletedShapesAreRetiredUntilTheRendererLetsGo) {
  ASSERT_EQ(marker("m1", 1), 0);
  ASSERT_EQ(polygon("area", 1), 0);
  ASSERT_EQ(polyline("line", 3), 0);
  // Kept to recognise the shape after its deletion; it may be read only until the retired shapes
  // are released.
  IMFeature* area = shape("area");
  takeChanged();

  EXPECT_EQ(mDm.deleteCustomShape("area"), 0);
  EXPECT_FALSE(listed("area"));
  EXPECT_TRUE(takeChanged());
  EXPECT_EQ(mDm.getFeatureById("area"), nullptr);
  // Still readable by a renderer that has not rebuilt yet.
  ASSERT_EQ(mDm.mRetiredCustomFeatures.size(), 1u);
  EXPECT_EQ(mDm.mRetiredCustomFeatures[0], area);
  EXPECT_EQ(area->mGeometry.mPointsCount, 4);

  EXPECT_EQ(mDm.deleteCustomShape("m1"), 0);
  takeChanged();
  EXPECT_EQ(mDm.deleteCustomShape("line"), 0);
  EXPECT_FALSE(takeChanged()) << "the line was not listed";
  // A retired shape counts as unknown, so deleting it again fails although it has not been
  // released yet.
  EXPECT_EQ(mDm.deleteCustomShape("line"), -1);
  EXPECT_EQ(mDm.deleteCustomShape("nobody"), -1);
  // The result is the number of shapes let go: area, m1 and line. From here on the pointer `area`
  // must not be used.
  EXPECT_EQ(mDm.releaseRetiredCustomFeatures(), 3);
  EXPECT_EQ(mDm.releaseRetiredCustomFeatures(), 0);
  // The identifier is free again, and the image entry outlives its markers.
  EXPECT_EQ(polygon("area", 1), 0);
  EXPECT_EQ(mDm.mCustomShapeProps.size(), 1u);
}

TEST_F(CustomShapes, HitTestFindsMarkersAndPolygonsUntilDeleted) {
  // Placed well east of the polygon, which is only 0.0002 degrees wide, so the two do not compete
  // for a hit.
  ASSERT_EQ(marker("m1", 1, "pin", 0, kLon + 0.001, kLat + 0.0005), 0);
  ASSERT_EQ(polygon("area", 1), 0);
  IndoorMap::IMVector3X<double> m = mDm.longLatToMeters(kLon + 0.001, kLat + 0.0005, 0);
  IndoorMap::IMVector3X<double> a = mDm.longLatToMeters(kLon + 0.0001, kLat + 0.00005, 0);
  // The tap lands 0.3 beside the marker's point, so a hit needs some reach around it.
  EXPECT_EQ(mDm.hitTest(IndoorMap::IMVector2X<double>(m.x + 0.3, m.y)), shape("m1"));
  EXPECT_EQ(mDm.hitTest(IndoorMap::IMVector2X<double>(a.x, a.y)), shape("area"));
  ASSERT_EQ(mDm.deleteCustomShape("m1"), 0);
  ASSERT_EQ(mDm.deleteCustomShape("area"), 0);
  IMFeature* afterwards = mDm.hitTest(IndoorMap::IMVector2X<double>(m.x + 0.3, m.y));
  // Something of the building itself may still be hit here, so only a custom shape counts as a
  // failure. The comparison relies on the custom types being numbered from kFeatureCustomImage
  // upwards.
  EXPECT_TRUE(afterwards == nullptr || afterwards->mType < IndoorMap::kFeatureCustomImage);
  afterwards = mDm.hitTest(IndoorMap::IMVector2X<double>(a.x, a.y));
  EXPECT_TRUE(afterwards == nullptr || afterwards->mType < IndoorMap::kFeatureCustomImage);
}

TEST_F(CustomShapes, LoadingABuildingDropsShapesAndImages) {
  ASSERT_EQ(marker("m1", 1), 0);
  // On a floor that is not shown, so the load must drop more than the visible list.
  ASSERT_EQ(polygon("area", 3), 0);
  takeChanged();
  // Same building and floor: nothing is rebuilt, but the shapes go.
  EXPECT_EQ(mDm.loadDataForRender(mDm.getCurrentBuildingId(), 1), 0);
  EXPECT_EQ(mDm.mCustomFeatures.size(), 0u);
  EXPECT_EQ(mDm.mCurrentCustomFeatures.mFeatures.size(), 0u);
  EXPECT_EQ(mDm.mCustomShapeProps.size(), 0u);
  EXPECT_TRUE(takeChanged());
  // Both shapes were retired rather than freed by the load, because a renderer may still hold
  // pointers to them.
  EXPECT_EQ(mDm.releaseRetiredCustomFeatures(), 2);
  // The identifier can be used again at once, and the marker brings its image anew.
  EXPECT_EQ(marker("m1", 1), 0);
}

// The renderer reads the list under the custom lock every frame, rebuilds
// when it changed and then lets go of retired shapes; a host thread creates,
// moves and deletes shapes, and another taps. Meant for the sanitizer build,
// where a shape freed under a reader shows up as a use after free.
TEST_F(CustomShapes, RendererReadsWhileTheHostChangesShapes) {
  // `done` ends both helper threads, `pointsSeen` gives their reads a visible result, and `frames`
  // lets the host thread wait for the renderer.
  std::atomic<bool> done(false);
  std::atomic<long> pointsSeen(0);
  std::atomic<long> frames(0);
  std::thread renderer([&] {
    std::vector<IMFeature*> kept;  // the layer's lists, kept between frames
    while (!done.load()) {
      IMAutoLock guard(&mDm.mCurrentCustomFeatures.mLock);
      if (mDm.mCurrentCustomFeatures.changed) {
        mDm.mCurrentCustomFeatures.changed = 0;
        kept.assign(mDm.mCurrentCustomFeatures.mFeatures.begin(),
                    mDm.mCurrentCustomFeatures.mFeatures.end());
        // Must follow the refill of `kept`, under the same lock. Released earlier, or after the
        // lock was dropped, a retired shape could be freed while `kept` still points to it.
        mDm.releaseRetiredCustomFeatures();
      }
      for (IMFeature* f : kept) {
        const IndoorMap::IMGeometry& g = f->mGeometry;
        for (int i = 0; i < g.mPointsCount; ++i) pointsSeen += g.mPoints[i].z > 0 ? 1 : 0;
        // The pixels belong to the shared image entry and not to the marker, so reading them
        // checks a second lifetime, which ends with a building load.
        if (f->mImageInfo != nullptr && f->mImageInfo->imagePixels != nullptr)
          pointsSeen += f->mImageInfo->imagePixels[0] == 0xFF ? 0 : 1;
      }
      // The lock is dropped before the frame is counted and the thread yields, so the other
      // threads get their turn at the list.
      guard.unlock();
      ++frames;
      std::this_thread::yield();
    }
  });
  // On a loaded machine the host could finish every round before the
  // renderer is scheduled once; each round waits until a frame begun after
  // its changes has ended, so the reads really overlap the changes.
  auto awaitFrame = [&frames] {
    // Two frame ends are needed, since the first may belong to a frame that began before the
    // changes: from 10 it waits for 12. The deadline ends the wait if the renderer makes no
    // progress.
    long start = frames.load();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (frames.load() < start + 2 && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
  };
  std::thread tapper([&] {
    // The round's polygon has a corner at this position and its marker is created there, so a tap
    // shifted by 0.1 can meet either one.
    IndoorMap::IMVector3X<double> at = mDm.longLatToMeters(kLon, kLat, 0);
    while (!done.load()) {
      // Only compared: a host must copy what it needs from a hit at once.
      if (mDm.hitTest(IndoorMap::IMVector2X<double>(at.x + 0.1, at.y + 0.1)) != nullptr)
        ++pointsSeen;
      std::this_thread::yield();
    }
  });
  int lastSwitch = -1;  // shapes of this round and before went with the switch
  for (int round = 0; round < 300; ++round) {
    std::string a = "poly-" + std::to_string(round), m = "pin-" + std::to_string(round);
    // The checks in this loop are EXPECT and not ASSERT: an early return would destroy threads
    // that are still joinable, which terminates the process.
    EXPECT_EQ(polygon(a.c_str(), 1), 0);
    EXPECT_EQ(marker(m.c_str(), 1), 0);
    // Odd rounds send the marker to floor 3 and so out of the visible list; even rounds keep it on
    // floor 1.
    EXPECT_EQ(mDm.modifyMarkerPosition(m.c_str(), kLon, kLat, round % 2 ? 3 : 1), 0);
    EXPECT_EQ(mDm.modifyCustomShape(a.c_str(), 1, "0xFF00FF00"), 0);
    awaitFrame();
    // Deletes the shapes made two rounds earlier, unless a load has already dropped them. After
    // the load in round 99, rounds 100 and 101 delete nothing and round 102 deletes those of round
    // 100.
    if (round - 2 > lastSwitch) {
      std::string old = "poly-" + std::to_string(round - 2);
      EXPECT_EQ(mDm.deleteCustomShape(old.c_str()), 0);
      old = "pin-" + std::to_string(round - 2);
      EXPECT_EQ(mDm.deleteCustomShape(old.c_str()), 0);
    }
    // Happens in rounds 99, 199 and 299, so shapes and images are also dropped all at once while
    // both threads are reading.
    if (round % 100 == 99) {
      mDm.loadDataForRender(mDm.getCurrentBuildingId(), 1);
      lastSwitch = round;
    }
  }
  done = true;
  // Both threads use mDm and the locals above, so they must end before the test returns.
  renderer.join();
  tapper.join();
  // Guards against a run in which neither thread ever met a shape and the test proved nothing.
  EXPECT_GT(pointsSeen.load(), 0);
}

}  // namespace
