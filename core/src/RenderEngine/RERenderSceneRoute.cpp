// What the route uses on the floor of a scene. Where the route changes
// floor, the connector it rides (the facility nearest to that point) is
// always drawn, and a marker of its own says where the route goes on ("to
// 2F") or where it came from ("from 1F"); the facilities the route starts or
// ends at are always drawn too. The start and end popups stand where the
// route begins and ends, and labels give way to them.
//
// The marker texts are label texts like any other, which the host renders
// from the scene's text list; so markers exist for the changes of the route
// set when the floor was built. When the route changes later, the scene
// follows it with the markers it has: connectors and popups always, a
// marker where its text is among them.
#include <float.h>
#include <math.h>

#include "IMAutoLock.h"
#include "IMDataManager.h"
#include "IMFeature.h"
#include "IMStyleMap.h"
#include "RERenderScene.h"
#include "customVector.h"

namespace IndoorMap {

namespace {

const int kPopupRouteStart = 8;
const int kPopupRouteStop = 16;

// The first feature of the tree with identifier id, depth first.
const IMFeature* findById(const IMFeature* feature, const tessaryn_indoor::string& id) {
  if (feature == nullptr || id.empty()) return nullptr;
  if (feature->mId == id) return feature;
  for (int i = 0; i < feature->mFeaturesCount && feature->mFeatures != nullptr; ++i) {
    const IMFeature* found = findById(&feature->mFeatures[i], id);
    if (found != nullptr) return found;
  }
  return nullptr;
}

bool isFacility(const IMFeature* feature) {
  return feature != nullptr && (feature->mType == kFeaturePub || feature->mType == kFeatureCon);
}

}  // namespace

bool RERenderScene::isRouteMarker(int label) const {
  return label >= mFirstMarkerLabel && label < static_cast<int>(mLabelFeatures.size()) &&
         !mRouteMarkers.empty();
}

int RERenderScene::nearestFacilityLabel(const IMVector2X<double>& at) const {
  int best = -1;
  double bestScore = 0.0;
  for (int i = 0; i < mFirstMarkerLabel && i < static_cast<int>(mLabelFeatures.size()); ++i) {
    const IMFeature* f = mLabelFeatures[i];
    if (!isFacility(f)) continue;
    double dx = f->mCenter.x - at.x, dy = f->mCenter.y - at.y;
    double d = sqrt(dx * dx + dy * dy);
    if (d > kConnectorReach) continue;
    // A connector (lift, escalator, stairs) wins over a toilet beside it.
    double score = d + (f->mType == kFeatureCon ? 0.0 : kConnectorReach);
    if (best < 0 || score < bestScore) {
      best = i;
      bestScore = score;
    }
  }
  return best;
}

IMStyle RERenderScene::labelStyle(IMFeature* feature) {
  if (feature == nullptr) return IMStyle();
  bool marker = false;
  for (unsigned i = 0; i < mRouteMarkers.size() && !marker; ++i)
    marker = mRouteMarkers[i] == feature;
  IMStyle style = mStyleMap != nullptr ? mStyleMap->getStyle(feature, mScaleUnit) : feature->mStyle;
  if (!marker || style.mTextSize >= 0.001f) return style;
  // Without a style of its own a marker reads as a bold route-blue line of
  // text, placed before every other label.
  IMStyle plain;
  plain.mTextSize = 22.0f;
  plain.mTextColor = {{0.05f, 0.33f, 0.80f, 1.0f}};
  plain.mLabelParams[0] = 1;
  plain.mLabelParams[2] = 0;
  plain.mLabelParams[3] = 0;
  plain.mLabelParams[4] = 0;
  plain.mIconName = tessaryn_indoor::string();
  plain.mIconIndex = -1;
  return plain;
}

void RERenderScene::collectRouteMarks() {
  mRouteMarks.collect(nullptr, 0);
  if (mRoutes == nullptr || mDataManager == nullptr) return;
  IMAutoLock guard(&mRoutes->mLock);
  // The list holds the route's steps on this floor, and only when the
  // route belongs to the building shown.
  if (mRoutes->mFeatures.empty() || mRoutes->mFeatures[0] == nullptr) return;
  mRouteMarks.collect(mDataManager->mRouteFeature, mRoutes->mFeatures[0]->mFloor);
}

void RERenderScene::addRouteMarkerLabels() {
  mFirstMarkerLabel = static_cast<int>(mLabelFeatures.size());
  for (unsigned i = 0; i < mRouteMarks.mChanges.size(); ++i) {
    const RERouteMarks::FloorChange& change = mRouteMarks.mChanges[i];
    IMFeature* marker = new IMFeature();
    marker->mType = kFeatureRoute;
    marker->mId = kRouteMarkerStyleId;
    marker->mName = RERouteMarks::markerText(change);
    marker->mFloor = mRootFeature != nullptr ? mRootFeature->mFloor : 0;
    marker->mCenter =
        IMVector2X<float>(static_cast<float>(change.at.x), static_cast<float>(change.at.y));
    mRouteMarkers.push_back(marker);
    mLabelFeatures.push_back(marker);
    mMarkerConnector.push_back(-1);
  }
}

void RERenderScene::promoteLabel(int label) {
  tessaryn_indoor::vector<tessaryn_indoor::vector<int> >& buckets = mRenderData.mLabelBuckets;
  if (buckets.empty() || label < 0) return;
  for (unsigned b = 0; b < buckets.size(); ++b) {
    tessaryn_indoor::vector<int>& bucket = buckets[b];
    unsigned kept = 0;
    for (unsigned k = 0; k < bucket.size(); ++k) {
      if (bucket[k] != label) bucket[kept++] = bucket[k];
    }
    bucket.resize(kept);
  }
  buckets[0].push_back(label);
  mRouteFacilityLabels.push_back(label);
}

void RERenderScene::applyRouteMarks() {
  buildLabelBuckets();
  mRouteFacilityLabels.clear();
  for (unsigned m = 0; m < mMarkerConnector.size(); ++m) mMarkerConnector[m] = -2;
  for (unsigned i = 0; i < mRouteMarks.mChanges.size(); ++i) {
    const RERouteMarks::FloorChange& change = mRouteMarks.mChanges[i];
    int connector = nearestFacilityLabel(change.at);
    if (connector >= 0) promoteLabel(connector);
    tessaryn_indoor::string text = RERouteMarks::markerText(change);
    for (unsigned m = 0; m < mRouteMarkers.size(); ++m) {
      if (mMarkerConnector[m] != -2 || !(mRouteMarkers[m]->mName == text)) continue;
      mMarkerConnector[m] = connector;
      const IMVector2X<double>& at = change.at;
      IMVector3X<double> position(at.x, at.y, 1.0);
      if (connector >= 0) {
        position.x = mLabelFeatures[connector]->mCenter.x;
        position.y = mLabelFeatures[connector]->mCenter.y;
      }
      int label = mFirstMarkerLabel + static_cast<int>(m);
      if (label < static_cast<int>(mLabelPositions.size())) mLabelPositions[label] = position;
      if (!mRenderData.mLabelBuckets.empty()) mRenderData.mLabelBuckets[0].push_back(label);
      break;
    }
  }
  // Markers of an earlier route stay out of every bucket and hidden.
  for (unsigned m = 0; m < mMarkerConnector.size(); ++m) {
    if (mMarkerConnector[m] != -2) continue;
    mMarkerConnector[m] = -1;
    int label = mFirstMarkerLabel + static_cast<int>(m);
    if (label < mRenderData.mTexIconNum) mRenderData.mLabelState[label] = 1;
  }
  const tessaryn_indoor::string* ends[2] = {&mRouteMarks.mStartId, &mRouteMarks.mEndId};
  bool onFloor[2] = {mRouteMarks.mHasStart, mRouteMarks.mHasEnd};
  for (int e = 0; e < 2; ++e) {
    if (!onFloor[e]) continue;
    for (int i = 0; i < mFirstMarkerLabel && i < static_cast<int>(mLabelFeatures.size()); ++i) {
      if (isFacility(mLabelFeatures[i]) && mLabelFeatures[i]->mId == *ends[e]) promoteLabel(i);
    }
  }
  anchorRoutePopups();
}

// Before the layers draw the route (which takes the list's change), so the
// marks follow every new route from its first frame.
void RERenderScene::followRouteChanges() {
  if (mRoutes == nullptr) return;
  {
    IMAutoLock guard(&mRoutes->mLock);
    if (mRoutes->changed == 0) return;
  }
  collectRouteMarks();
  applyRouteMarks();
}

void RERenderScene::anchorRoutePopups() {
  const int kinds[2] = {kPopupRouteStart, kPopupRouteStop};
  const tessaryn_indoor::string* ids[2] = {&mRouteMarks.mStartId, &mRouteMarks.mEndId};
  bool onFloor[2] = {mRouteMarks.mHasStart, mRouteMarks.mHasEnd};
  IMVector2X<double> ends[2] = {mRouteMarks.mStart, mRouteMarks.mEnd};
  for (int e = 0; e < 2; ++e) {
    const IMFeature* place = onFloor[e] ? findById(mRootFeature, *ids[e]) : nullptr;
    IMVector3X<double> from, to;
    if (place != nullptr) {
      from = IMVector3X<double>(place->mCenter.x, place->mCenter.y, 1.0);
      to = IMVector3X<double>(ends[e].x, ends[e].y, 1.0);
    }
    mRenderData.setPopupAnchor(kinds[e], place != nullptr, from, to);
  }
}

// Only positions projected this frame move (while the camera moves, hidden
// labels keep last frame's).
void RERenderScene::offsetRouteMarkers(bool cameraMoving) {
  if (mLabelScreenCoords == nullptr) return;
  for (unsigned m = 0; m < mMarkerConnector.size(); ++m) {
    int connector = mMarkerConnector[m];
    int label = mFirstMarkerLabel + static_cast<int>(m);
    if (connector < 0 || label >= static_cast<int>(mLabelPositions.size())) continue;
    if (cameraMoving && (label >= mRenderData.mTexIconNum || mRenderData.mLabelState[label] != 0)) {
      continue;
    }
    _GLKVector4f below = mRenderData.getBox(0, 0, connector);
    _GLKVector4f marker = mRenderData.getBox(0, 0, label);
    // The connector's label is centred on its icon vertically; the marker
    // sits on top of it.
    mLabelScreenCoords[label].y += below.w / 2 + marker.w / 2 + 2.0f;
  }
}

// The route's start and end popups claim their screen space before any
// label is placed, so the label of the shop a route ends at gives way to
// the route's end rather than covering it.
void RERenderScene::reserveRoutePopups() {
  IMAutoLock guard(&mRenderData.mPopupLock);
  for (unsigned i = 0; i < mRenderData.mPopUpdata.size(); ++i) {
    const IMPopUpData& popup = mRenderData.mPopUpdata[i];
    if (popup.kind != kPopupRouteStart && popup.kind != kPopupRouteStop) continue;
    if (popup.width <= 0 || popup.height <= 0) continue;
    IMVector3X<double> anchor = mRenderData.popupAnchor(popup);
    IMVector3X<double> screen = mTranslator.convertTextPosToScreen(anchor);
    if (fabs(screen.z - FLT_MAX) < 0.0001 || !(fabs(screen.x) < 1e7 && fabs(screen.y) < 1e7)) {
      continue;
    }
    float x = static_cast<float>(screen.x), y = static_cast<float>(screen.y);
    float hw = static_cast<float>(popup.width) / 2;
    _GLKVector4f rect = {{x - hw, y, x + hw, y + static_cast<float>(popup.height)}};
    mRenderData.setNoCollissionRect(rect);
  }
}

}  // namespace IndoorMap
