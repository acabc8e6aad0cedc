// Host threads call these: each holds mSceneLock so the scene it marks
// cannot be swapped out meanwhile.
//
// Feature marks held by identifier (selected, search result, route start and
// stop), colour overrides, and centring the camera on features. Marks are
// kept independent of the floor shown and pushed into the current scene as
// popups and highlight colours.
#include <float.h>

#include "IMAutoLock.h"
#include "IMDataManager.h"
#include "IMFeature.h"
#include "IMRenderEngine.h"
#include "IndoorLog.h"
#include "RERenderScene.h"
#include "REUtils.h"

namespace IndoorMap {

using tessaryn_indoor::string;
using tessaryn_indoor::vector;

// Returns from the function that uses it, so code below an IM_REQUIRE may dereference the pointer.
// The do/while makes it one statement, usable in an unbraced if. The member is expanded more than
// once: pass a plain pointer, not a call.
#define IM_REQUIRE(member, failure) \
  do {                              \
    if ((member) == nullptr) {      \
      IMLOG_NULL(member);           \
      return failure;               \
    }                               \
  } while (0)

// ---- Statuses ---------------------------------------------------------------

int IMRenderEngine::setFeatureStatus(vector<string> ids, int status) {
  // restoreFeaturePopStatus takes mSceneLock again while it is held here, so the lock must be
  // recursive.
  IMAutoLock sceneGuard(&mSceneLock);
  vector<string>& list = mFeatureStatus[status];
  list.clear();
  for (unsigned i = 0; i < ids.size(); ++i) list.push_back(ids[i]);
  // The result is ignored on purpose of the return value: the marks are stored even with no scene
  // to show them, and a later restore can apply them.
  restoreFeaturePopStatus();
  return 0;
}

int IMRenderEngine::clearFeatureStatus(int status) {
  IMAutoLock sceneGuard(&mSceneLock);
  // Forgotten before the scene is checked, so a later restore does not bring the marks back even
  // when this returns -1.
  mFeatureStatus[status].clear();
  IM_REQUIRE(mRenderScene, -1);
  mRenderScene->clearPopUpFeture(status);
  return 0;
}

// Resolves the stored identifiers afresh on each call instead of keeping feature pointers. One
// that does not resolve now is skipped but stays in mFeatureStatus for the next call.
int IMRenderEngine::restoreFeaturePopStatus() {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mDataManager, -1);
  IM_REQUIRE(mRenderScene, -1);
  FeatureStatusMap::iterator it(&mFeatureStatus);
  while (it.next()) {
    int status = it.key();
    const vector<string> ids = it.value();
    vector<IMFeature*> features;
    for (unsigned i = 0; i < ids.size(); ++i) {
      if (ids[i].empty()) IMLOGD("ids[i]=%s", ids[i].text());
      IMFeature* feature = mDataManager->getFeatureById(ids[i]);
      if (feature == nullptr) continue;
      if (feature->mId.empty()) IMLOGD("feature->mId=%s", feature->mId.text());
      features.push_back(feature);
    }
    if (!features.empty()) mRenderScene->popUpFeture(features, status);
  }
  return 0;
}

// An unknown identifier returns -1 before the stored selection is touched, so the former one
// stays.
int IMRenderEngine::selectFeature(string id) {
  IM_REQUIRE(mDataManager, -1);
  IMFeature* feature = mDataManager->getFeatureById(id);
  IM_REQUIRE(feature, -1);
  vector<string> ids;
  ids.push_back(feature->mId);
  return setFeatureStatus(ids, kStatusSelected);
}

// Unlike selectFeature, unknown identifiers are dropped without failing; if none resolves, the
// stored selection becomes empty.
int IMRenderEngine::selectFeatures(vector<string> ids) {
  IM_REQUIRE(mDataManager, -1);
  vector<string> found;
  for (unsigned i = 0; i < ids.size(); ++i) {
    IMFeature* feature = mDataManager->getFeatureById(ids[i]);
    if (feature != nullptr) found.push_back(feature->mId);
  }
  return setFeatureStatus(found, kStatusSelected);
}

// ---- Colour overrides -----------------------------------------------------------

int IMRenderEngine::setFeatureColor(vector<string> ids, unsigned int argb) {
  // mColorFeatureIds and mColorFeatureColors are parallel arrays with each identifier held once.
  // With A and B red, setting B and C to green leaves A red, B green and C green.
  IMAutoLock sceneGuard(&mSceneLock);
  for (unsigned i = 0; i < ids.size(); ++i) {
    bool known = false;
    for (unsigned j = 0; j < mColorFeatureIds.size(); ++j) {
      if (mColorFeatureIds[j] == ids[i]) {
        mColorFeatureColors[j] = static_cast<int>(argb);
        known = true;
      }
    }
    if (!known) {
      mColorFeatureIds.push_back(ids[i]);
      mColorFeatureColors.push_back(static_cast<int>(argb));
    }
  }
  IM_REQUIRE(mRenderScene, -1);
  return applyFeatureColors();
}

int IMRenderEngine::setFeatureColor(vector<string> ids, string colour) {
  _GLKVector4f c = REUtils::MakeColorFromString(colour);
  // Fractions are cut, not rounded: a=1, r=1, g=0.5, b=0 gives 0xFFFF7F00. Components must lie in
  // 0 to 1, since 1.1 would become 280 and spill into the next channel.
  unsigned argb = (static_cast<unsigned>(c.a * 255.0f) << 24) |
                  (static_cast<unsigned>(c.r * 255.0f) << 16) |
                  (static_cast<unsigned>(c.g * 255.0f) << 8) | static_cast<unsigned>(c.b * 255.0f);
  return setFeatureColor(ids, argb);
}

// Identifiers that name their floor are coloured on that floor only; those
// that name none (floor 0) are coloured where they resolve, since the
// feature index holds only the floor shown.
int IMRenderEngine::applyFeatureColors() {
  // Takes no lock itself; the callers hold mSceneLock.
  IM_REQUIRE(mDataManager, -1);
  IM_REQUIRE(mRenderScene, -1);
  vector<IMFeature*> features;
  vector<int> colours;
  for (unsigned i = 0; i < mColorFeatureIds.size(); ++i) {
    IMFeature* feature = mDataManager->getFeatureById(mColorFeatureIds[i]);
    if (feature == nullptr) continue;
    int floor = REUtils::getFeaturefloorIdxFromID(feature->mId);
    // With floor 3 shown, an identifier naming floor 2 is skipped, while one naming floor 3 or 0
    // goes on.
    if (floor != 0 && floor != mDataManager->mCurrentFloor) continue;
    // Pushed together, after both checks, so that features[n] keeps matching colours[n].
    features.push_back(feature);
    colours.push_back(mColorFeatureColors[i]);
  }
  if (!features.empty()) mRenderScene->highLightFeture(features, colours);
  return 0;
}

int IMRenderEngine::restoreFeatureColor() {
  IMAutoLock sceneGuard(&mSceneLock);
  return applyFeatureColors();
}

int IMRenderEngine::clearFeatureColor(string id) {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, -1);
  for (unsigned i = 0; i < mColorFeatureIds.size(); ++i) {
    if (!(mColorFeatureIds[i] == id)) continue;
    // Both arrays lose the same index to stay paired. Returning after the first match is enough
    // because identifiers are unique, and the loop never runs on over shifted entries.
    mColorFeatureIds.erase(i);
    mColorFeatureColors.erase(i);
    // The override is already gone even if the feature does not resolve; only the scene call is
    // then skipped.
    IMFeature* feature = mDataManager != nullptr ? mDataManager->getFeatureById(id) : nullptr;
    if (feature != nullptr) mRenderScene->clearhighLightFeture(feature);
    return 0;
  }
  return 0;
}

// ---- Centring -----------------------------------------------------------------------

int IMRenderEngine::setFeatureCenter(string id) {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, -1);
  IM_REQUIRE(mDataManager, -1);
  IMFeature* feature = mDataManager->getFeatureById(id);
  IM_REQUIRE(feature, -1);
  const IMVector4X<double>& e = feature->mEnvelope;
  return setRenderCenter(IMVector3X<double>((e.left + e.right) / 2, (e.top + e.bottom) / 2, 0));
}

int IMRenderEngine::setFeaturesCenter(vector<string> ids) {
  IMAutoLock sceneGuard(&mSceneLock);
  IM_REQUIRE(mRenderScene, -1);
  IM_REQUIRE(mDataManager, -1);
  // Starts inside out (left, top, right, bottom), so the first feature found replaces all four
  // sides. Top is the larger y.
  IMVector4X<double> box(DBL_MAX, -DBL_MAX, -DBL_MAX, DBL_MAX);
  for (unsigned i = 0; i < ids.size(); ++i) {
    IMFeature* feature = mDataManager->getFeatureById(ids[i]);
    if (feature == nullptr) continue;
    const IMVector4X<double>& e = feature->mEnvelope;
    if (e.left < box.left) box.left = e.left;
    if (e.top > box.top) box.top = e.top;
    if (e.right > box.right) box.right = e.right;
    if (e.bottom < box.bottom) box.bottom = e.bottom;
  }
  // Still the starting value: no identifier resolved, and the camera stays where it is.
  if (box.left == DBL_MAX) {
    IMLOGD("envelope.left != 1.7976931348623157E+308=%d", 0);
    return -1;
  }
  return setRenderCenter(box);
}

}  // namespace IndoorMap
