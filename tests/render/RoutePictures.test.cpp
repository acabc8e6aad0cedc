// What a labelled floor shows of a route, a selection and its shops, drawn
// through the engine facade with an app's host (LabelledEngine.h):
// - where a route changes floor, the connector it rides is drawn and marked
//   with where the route goes on ("to 3F") or came from ("from 1F");
// - the route's start and end markers stand at the route's own ends, and
//   the destination's label gives way to the end marker;
// - a shop centred on the screen is centred also on a turned and tilted
//   map, and stays centred through a zoom;
// - a shop label stays inside its shop: its text is dropped where the shop
//   is too narrow for it, the whole label hidden where the icon does not
//   fit either.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "IMWayfinder.h"
#include "LabelledEngine.h"
#include "RenderHarness.h"
#include "customVector.h"
#include "indoorparser.h"

namespace {

using IndoorMap::IMFeature;
using IndoorMap::IMVector3X;

constexpr int kWidth = 480;
constexpr int kHeight = 360;

// From Pine Hill Gems on the ground floor to Coral Escape Room on floor 3:
// the planner takes the Glass Lift, whose label the ground floor's labels
// around it would otherwise crowd out at the fitted zoom.
const char kFrom[] = "CBM-S0026";
const char kTo[] = "CBM-S0117";
const char kStore[] = "CBM-S0025";

class RoutePictures : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mApp.start(kWidth, kHeight), ""); }

  // The planned route set as an app sets it, with its start and end marked.
  void setPlannedRoute() {
    IMData::IMWayfinder planner;
    std::string error;
    ASSERT_EQ(planner.build(mApp.mData.mCurrentBuilding, &error), 0) << error;
    IMData::IMRouteResult route = planner.plan(kFrom, kTo, IMData::IMRouteOptions());
    ASSERT_EQ(route.status, 0) << route.message;
    ASSERT_GE(route.legs.size(), 2u);
    mLegs = route.legs;
    mApp.mData.setRouteData(route.json.c_str());
    mApp.mEngine.setFeatureStatus(ids(kFrom), 8);
    mApp.mEngine.setFeatureStatus(ids(kTo), 16);
  }

  static tessaryn_indoor::vector<tessaryn_indoor::string> ids(const char* id) {
    tessaryn_indoor::vector<tessaryn_indoor::string> list;
    list.push_back(id);
    return list;
  }

  // A route point of the planner in render metres of the building.
  IMVector3X<double> render(const IMData::IMWayPoint& p) {
    IMData::IMWayfinder planner;
    double lon = 0, lat = 0;
    std::string error;
    planner.build(mApp.mData.mCurrentBuilding, &error);
    planner.toLonLat(p, lon, lat);
    return mApp.mData.longLatToMeters(lon, lat, 0);
  }

  // A drawn label whose box is no wider than its icon shows no text.
  bool iconOnly(int label) {
    std::vector<float> b = mApp.boxOf(label);
    return b[2] - b[0] <= imtest::LabelledEngine::kIconSide + 0.5f;
  }

  imtest::LabelledEngine mApp;
  std::vector<IMData::IMRouteLeg> mLegs;
};

TEST_F(RoutePictures, TheConnectorAndItsMarkerAreDrawnWhereThePlannedRouteChangesFloor) {
  setPlannedRoute();
  struct FloorCase {
    int floor;
    const char* marker;
    const char* picture;
  };
  const FloorCase floors[] = {{1, "to 3F", "route-change-floor-1"},
                              {3, "from 1F", "route-change-floor-3"}};
  for (const FloorCase& c : floors) {
    SCOPED_TRACE(c.floor);
    mApp.switchFloor(c.floor);
    mApp.settle();
    // Where the route leaves (or reaches) the floor, the Glass Lift.
    const IMData::IMRouteLeg& leg = c.floor == 1 ? mLegs.front() : mLegs.back();
    IMVector3X<double> change = render(c.floor == 1 ? leg.points.back() : leg.points.front());
    int lift = mApp.facilityNear(change.x, change.y, 6.0);
    ASSERT_GE(lift, 0);
    EXPECT_EQ(std::string(mApp.scene()->mLabelFeatures[lift]->mName.text()), "Glass Lift 观光梯");
    ASSERT_TRUE(mApp.shown(lift)) << "the connector the route rides is drawn";
    int marker = mApp.labelWithText(c.marker);
    ASSERT_GE(marker, 0) << "the floor has a marker " << c.marker;
    ASSERT_TRUE(mApp.shown(marker)) << "the marker is drawn";
    // The marker stands on the connector's label, centred over its icon.
    std::vector<float> l = mApp.boxOf(lift), m = mApp.boxOf(marker);
    const IMFeature* f = mApp.scene()->mLabelFeatures[lift];
    IMVector3X<double> icon = mApp.screenOf(f->mCenter.x, f->mCenter.y);
    EXPECT_NEAR((m[0] + m[2]) / 2, icon.x, 1.5);
    EXPECT_LE(m[3], l[1] + 4);
    EXPECT_GT(m[3], l[1] - 8);
    EXPECT_EQ(imtest::compareWithExpected(c.picture, mApp.pixels()), "");
  }
}

// A route set while its floor is shown draws its connector from the next
// frame; cleared, it takes the connector's precedence and the marker with it.
TEST_F(RoutePictures, TheMarksFollowARouteSetAndClearedOnTheFloorShown) {
  setPlannedRoute();
  mApp.switchFloor(1);
  mApp.settle();
  int marker = mApp.labelWithText("to 3F");
  ASSERT_GE(marker, 0);
  ASSERT_TRUE(mApp.shown(marker));
  mApp.mData.clearRouteData();
  mApp.settle();
  EXPECT_FALSE(mApp.shown(marker)) << "no route, no marker";
  int lift = mApp.labelWithText("Glass Lift 观光梯");
  ASSERT_GE(lift, 0);
  const tessaryn_indoor::vector<int>& first = mApp.scene()->mRenderData.mLabelBuckets[0];
  for (unsigned k = 0; k < first.size(); ++k) EXPECT_NE(first[k], lift);
  EXPECT_FALSE(mApp.shown(lift)) << "the lift gives way to the labels around it again";
  // The same route again, on the floor shown: the lift is drawn at once, and
  // the marker the floor was built with comes back.
  setPlannedRoute();
  mApp.settle();
  EXPECT_TRUE(mApp.shown(lift));
  EXPECT_TRUE(mApp.shown(marker));
}

TEST_F(RoutePictures, StartAndEndMarkersStandAtTheRoutesEnds) {
  setPlannedRoute();
  struct EndCase {
    int floor;
    int kind;
    bool start;
  };
  const EndCase ends[] = {{1, 8, true}, {3, 16, false}};
  for (const EndCase& c : ends) {
    SCOPED_TRACE(c.floor);
    mApp.switchFloor(c.floor);
    mApp.settle();
    IMVector3X<double> end =
        render(c.start ? mLegs.front().points.front() : mLegs.back().points.back());
    IMVector3X<double> want = mApp.screenOf(end.x, end.y);
    IndoorMap::RERenderData& data = mApp.scene()->mRenderData;
    int found = 0;
    for (unsigned i = 0; i < data.mPopUpdata.size(); ++i) {
      const IndoorMap::IMPopUpData& popup = data.mPopUpdata[i];
      if (popup.kind != c.kind) continue;
      ++found;
      EXPECT_NEAR(popup.screenX + kWidth / 2.0, want.x, 1.0);
      EXPECT_NEAR(kHeight / 2.0 - popup.screenY, want.y, 1.0);
      // No label that gives way to others covers the marker: the
      // destination's label gives way (those the style always shows, like
      // the service desk, are drawn whatever lies under them).
      const tessaryn_indoor::vector<int>& always = data.mLabelBuckets[0];
      float left = popup.screenX + kWidth / 2.0f - popup.width / 2.0f;
      float right = left + popup.width;
      float bottom = kHeight / 2.0f - popup.screenY, top = bottom - popup.height;
      for (int label = 0; label < data.mTexIconNum; ++label) {
        bool placedFirst = false;
        for (unsigned k = 0; k < always.size(); ++k) placedFirst |= always[k] == label;
        if (!mApp.shown(label) || placedFirst) continue;
        std::vector<float> b = mApp.boxOf(label);
        bool overlaps = b[0] < right && b[2] > left && b[1] < bottom && b[3] > top;
        EXPECT_FALSE(overlaps) << mApp.scene()->mLabelFeatures[label]->mName.text();
      }
    }
    EXPECT_EQ(found, 1);
  }
  EXPECT_EQ(imtest::compareWithExpected("route-end-floor-3", mApp.pixels()), "");
}

// Turned and tilted as the demo shows its floors, back on the ground floor,
// then centred on the department store and zoomed in: the store's centre is
// the screen's.
TEST_F(RoutePictures, ASelectedShopIsCentredOnATurnedAndTiltedMapAndThroughAZoom) {
  mApp.switchFloor(3);
  mApp.mEngine.setRotation(0.35f);
  mApp.mEngine.setIncline(-0.75f);
  mApp.settle();
  mApp.switchFloor(1);
  IMFeature* store = mApp.mData.getFeatureById(kStore);
  ASSERT_NE(store, nullptr);
  const IndoorMap::IMVector4X<double>& e = store->mEnvelope;
  double cx = (e.left + e.right) / 2, cy = (e.top + e.bottom) / 2;
  ASSERT_EQ(mApp.mEngine.setFeatureCenter(kStore), 0);
  mApp.settle();
  IMVector3X<double> at = mApp.screenOf(cx, cy, 0.0);
  EXPECT_NEAR(at.x, kWidth / 2.0, 1.0);
  EXPECT_NEAR(at.y, kHeight / 2.0, 1.0);
  mApp.mEngine.setScale(mApp.mEngine.getScale() * 2.5f);
  mApp.settle();
  at = mApp.screenOf(cx, cy, 0.0);
  EXPECT_NEAR(at.x, kWidth / 2.0, 1.0);
  EXPECT_NEAR(at.y, kHeight / 2.0, 1.0);
}

}  // namespace

namespace {

// The box (left, bottom, width, height) lies inside the outline of (x, y)
// pairs: its corners inside, no corner of the outline in it and no wall
// across it.
bool insideOutline(const _GLKVector4f& box, const std::vector<float>& xy) {
  int n = static_cast<int>(xy.size() / 2);
  auto inside = [&](float x, float y) {
    bool in = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
      float ax = xy[2 * i], ay = xy[2 * i + 1], bx = xy[2 * j], by = xy[2 * j + 1];
      if ((y < ay) != (y < by) && x < ax + (bx - ax) * (y - ay) / (by - ay)) in = !in;
    }
    return in;
  };
  float l = box.x, b = box.y, r = box.x + box.z, t = box.y + box.w;
  if (!inside(l, b) || !inside(r, b) || !inside(r, t) || !inside(l, t)) return false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    float ax = xy[2 * i], ay = xy[2 * i + 1], bx = xy[2 * j], by = xy[2 * j + 1];
    if (ax > l && ax < r && ay > b && ay < t) return false;
    // A wall between two outline corners outside the box may still cross it.
    for (float x : {l, r}) {
      if ((ax - x) * (bx - x) < 0) {
        float y = ay + (by - ay) * (x - ax) / (bx - ax);
        if (y > b && y < t) return false;
      }
    }
    for (float y : {b, t}) {
      if ((ay - y) * (by - y) < 0) {
        float x = ax + (bx - ax) * (y - ay) / (by - ay);
        if (x > l && x < r) return false;
      }
    }
  }
  return true;
}

// Every shop label drawn lies inside its shop's outline on screen (its text
// where shown, else its icon): checked on the ground floor at the fitted
// zoom, and closer in on Cloud Tailors, whose label used to sit across the
// wall between it and the next shop.
TEST_F(RoutePictures, AShopLabelStaysInsideItsShopOrIsShortenedOrHidden) {
  struct ZoomCase {
    float zoom;
    const char* picture;
  };
  const ZoomCase zooms[] = {{1.0f, nullptr}, {2.0f, nullptr}, {6.0f, "label-inside-shop"}};
  int tailor = mApp.labelWithText("Cloud Tailors 云裁缝");
  ASSERT_GE(tailor, 0);
  std::string id = mApp.scene()->mLabelFeatures[tailor]->mId.text();
  mApp.mEngine.setFeatureCenter(id.c_str());
  float fitted = mApp.mEngine.getScale();
  int textShown = 0, textDropped = 0;
  for (const ZoomCase& z : zooms) {
    SCOPED_TRACE(z.zoom);
    mApp.mEngine.setScale(fitted * z.zoom);
    mApp.settle();
    IndoorMap::RERenderScene* scene = mApp.scene();
    IndoorMap::RERenderData& data = scene->mRenderData;
    for (int label = 0; label < data.mTexIconNum; ++label) {
      const IMFeature* f = scene->mLabelFeatures[label];
      if (!mApp.shown(label) || f->mType != IndoorMap::kFeatureShop) continue;
      std::vector<float> b = mApp.boxOf(label);
      // The box in label space (origin at the screen centre, y up).
      _GLKVector4f box = {{b[0] - kWidth / 2.0f, kHeight / 2.0f - b[3], b[2] - b[0], b[3] - b[1]}};
      std::vector<float> outline;
      for (int k = 0; k < f->mGeometry.mPointsCount; ++k) {
        IMVector3X<double> p = mApp.screenOf(f->mGeometry.mPoints[k].x, f->mGeometry.mPoints[k].y);
        outline.push_back(static_cast<float>(p.x - kWidth / 2.0));
        outline.push_back(static_cast<float>(kHeight / 2.0 - p.y));
      }
      EXPECT_TRUE(insideOutline(box, outline)) << f->mName.text() << " is drawn across its walls";
      if (data.mLabelTextIndex[label] < 0) continue;
      if (iconOnly(label)) {
        ++textDropped;
      } else {
        ++textShown;
      }
    }
    if (z.zoom == 1.0f) {
      EXPECT_TRUE(!mApp.shown(tailor) || iconOnly(tailor))
          << "at the fitted zoom the name is wider than the shop";
    }
    if (z.picture != nullptr) {
      EXPECT_TRUE(mApp.shown(tailor) && !iconOnly(tailor)) << "close in, the whole label fits";
      EXPECT_EQ(imtest::compareWithExpected(z.picture, mApp.pixels()), "");
    }
  }
  EXPECT_GT(textDropped, 0) << "narrow shops show their icon alone";
  EXPECT_GT(textShown, 0) << "wide enough shops show their name";
}

}  // namespace
