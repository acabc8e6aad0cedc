/*
 * Wraps one engine and one data manager so that stress threads can drive them through plain std
 * types. Strings and lists are converted to the engine's own types on the way in and copied back
 * out before any lock is released. Data reaches the screen in two steps: the data manager parses
 * or loads a building or floor, then the engine rebuilds its scene, draw data and feature index
 * from it. loadStyle has to come early, since it is what connects the engine to the data manager.
 * The atomic mBuildingLoaded flag links the loading calls to drawFrame, which draws nothing until
 * it is 1.
 */
#include "AppSession.h"

#include <stdint.h>
#include <stdio.h>

#include "IMAutoLock.h"
#include "IMHostText.h"
#include "IndoorLog.h"
#include "customVector.h"

using IMData::IMSearchResultItem;
using IndoorMap::IMFeature;
using IndoorMap::IMRenderEngine;
using IndoorMap::IMVector3X;
using tessaryn_indoor::string;
using tessaryn_indoor::vector;

namespace imstress {

namespace {

// Keeps order and duplicates, and an empty input gives an empty list. Each item passes through
// c_str(), so text after an embedded NUL is dropped.
vector<string> toList(const std::vector<std::string>& items) {
  vector<string> out;
  for (const std::string& s : items) out.push_back(string(s.c_str()));
  return out;
}

// %lf prints six decimals, so 1.5 and 2 become "1.500000,2.000000". snprintf bounds the output to
// the buffer, cutting longer text at 127 characters plus the terminator.
std::string formatPair(double a, double b) {
  char buffer[128];
  snprintf(buffer, sizeof buffer, "%lf,%lf", a, b);
  return buffer;
}

}  // namespace

// The binding creates the engine first, then the data manager.
AppSession::AppSession()
    : mEngine(new IMRenderEngine()), mData(new IMData::IMDataManager()), mBuildingLoaded(0) {}

// The engine goes first because loadStyle gave it a pointer to mData. If the GL thread has already
// called deleteEngine, the pointer is null and the second delete does nothing.
AppSession::~AppSession() {
  deleteEngine();
  delete mData;
}

// Clearing the pointer is what lets the destructor call this again. No other method tests mEngine
// for null, so calls that use the engine must have ended by now.
void AppSession::deleteEngine() {
  delete mEngine;
  mEngine = nullptr;
}

// --- GL thread ---------------------------------------------------------------

void AppSession::loadStyle(const std::string& typeMap, const std::string& styles) {
  // Set before the style is loaded; the constructor leaves the two objects unconnected.
  mEngine->mDataManager = mData;
  mEngine->loadStyle(typeMap.c_str(), styles.c_str());
}

void AppSession::surfaceChanged(int width, int height) {
  mEngine->setup();
  mEngine->setScreenWidthHeight(width, height);
  // Floor 0 means no floor is current yet, as when the surface appears before the first building.
  // Setup and size are then enough, and a later loadBuildingData builds the scene.
  if (mData->mCurrentFloor == 0) return;
  mEngine->loadFloor();
  mEngine->loadDraw();
  mEngine->createFeaturesIndex();
}

int AppSession::loadBuildingData(const std::string& buildingId, int floor) {
  // Cleared first so that a failed load leaves the flag at 0 and drawFrame idle. On failure the
  // engine calls below are skipped and the data manager's code is returned unchanged.
  mBuildingLoaded = 0;
  int rc = mData->loadDataForRender(string(buildingId.c_str()), floor);
  if (rc != 0) return rc;
  mEngine->loadBuilding();
  mEngine->loadDraw();
  mEngine->createFeaturesIndex();
  mBuildingLoaded = 1;
  return rc;
}

// Makes no engine call: with makeCurrent the flag may become 1, but the scene is still built by
// loadBuildingData or switchFloor. With makeCurrent false, or on a parse error, the flag keeps its
// previous value.
void AppSession::parseBuildingData(std::vector<uint8_t> response, bool makeCurrent) {
  int rc =
      mData->parseResponseData(response.data(), static_cast<int>(response.size()), makeCurrent);
  if (makeCurrent && rc == 0 && mData->hasCurrentBuilding()) mBuildingLoaded = 1;
}

int AppSession::switchFloor(int floor) {
  // The data manager must have the floor before the engine can build it. A null result returns -1
  // with the engine untouched.
  if (mData->loadFloor(floor) == nullptr) return -1;
  // The code is kept, not acted on: the draw data and index are rebuilt even when it is non-zero,
  // and the caller gets it afterwards.
  int rc = mEngine->loadFloor();
  mEngine->loadDraw();
  mEngine->createFeaturesIndex();
  return rc;
}

void AppSession::operateBeforeDraw() { mEngine->operationBeforeDraw(); }

int AppSession::drawFrame(std::vector<int>& textRequests) {
  // Cleared before the early return, so a skipped frame never leaves the previous frame's requests
  // behind. Otherwise the return value equals the size of this list.
  textRequests.clear();
  if (mBuildingLoaded != 1) return 0;
  vector<int> out;
  mEngine->drawIndoorMap(out);
  for (unsigned i = 0; i < out.size(); i++) textRequests.push_back(out[i]);
  return static_cast<int>(out.size());
}

// Unlike drawFrame, this does not look at mBuildingLoaded. Only the number of entries is reported;
// the entries themselves are dropped.
int AppSession::drawExtension() {
  vector<IndoorMap::REExtensionTextParam> out;
  mEngine->drawExtension(out);
  return static_cast<int>(out.size());
}

// The stress run calls this after each building load and floor switch, so both restore calls work
// on the newly built scene.
void AppSession::setTextureParas(float charHeight, int width, int height) {
  mEngine->setTexureParams(charHeight, width, height);
  mEngine->restoreFeaturePopStatus();
  mEngine->restoreFeatureColor();
}

void AppSession::setIconsImage(int count, int side, const std::string& names) {
  // heights copies widths, so widths must stay first in this declaration.
  std::vector<int> widths(static_cast<size_t>(count), side), heights(widths);
  // Casting count first makes the whole product size_t. Three icons of side 8 need 3 * 8 * 8 = 192
  // pixels. The buffers are freed when the method returns.
  std::vector<uint32_t> pixels(static_cast<size_t>(count) * side * side, 0xFF3366CCu);
  mEngine->setIconsImage(pixels.data(), widths.data(), heights.data(), count, names.c_str());
}

// --- Gestures and the camera ---------------------------------------------------

void AppSession::mapTranslate(float dx, float dy) { mEngine->updateTranslation(dx, dy, 0); }

void AppSession::mapRotate(float x, float y, float angle) { mEngine->updateRotation(x, y, angle); }

void AppSession::mapScale(float x, float y, float factor) { mEngine->updateScale(x, y, factor); }

void AppSession::mapIncline(float x, float y, float angle) { mEngine->updateIncline(x, y, angle); }

void AppSession::setMapScale(float scale) { mEngine->setScale(scale); }

// Zeroes only rotation and incline; this method makes no call that changes scale or translation.
void AppSession::resetMap() {
  mEngine->setRotation(0);
  mEngine->setIncline(0);
}

float AppSession::getMapScale() { return mEngine->getScale(); }

std::string AppSession::convertScreenToWorld(double x, double y) {
  IMVector3X<double> p = mEngine->convertScreenToWorld(IMVector3X<double>(x, y, 0));
  return formatPair(p.x, p.y);
}

double AppSession::getScaleUnit() { return mEngine->getScaleUnit(); }

int AppSession::setLocatingPosition(double lon, double lat, int floor, double heading) {
  // The floor travels as the third coordinate, so floor 2 is passed as 2.0, and the heading is
  // narrowed to float.
  mEngine->setLocationPoint(IMVector3X<double>(lon, lat, floor), static_cast<float>(heading), 0);
  return 0;
}

// --- Taps, selection and marks -------------------------------------------------

std::string AppSession::selectXY(float x, float y) {
  IMVector3X<double> point(x, y, 0);
  // Locks are taken in the order scene, custom list, extension list, and any code holding several
  // of them should keep that order to avoid deadlock. They stay held until return because the hit
  // feature is a raw pointer whose id is still being read.
  IMAutoLock sceneGuard(&mEngine->mSceneLock);
  IMAutoLock customGuard(&mData->getCurrentCustomFeature()->mLock);
  IMAutoLock extensionGuard(&mData->getCurrentExtensionFeature()->mLock);
  IMFeature* feature = mEngine->hitTest(point);
  if (feature == nullptr) return std::string();
  bool marker = feature->mType == IndoorMap::kFeatureCustomImage;
  // An unset id becomes empty text, so a plain feature without an id looks like a miss to the
  // caller. A marker "pin-7" yields "pin-7;".
  std::string text = feature->mId.c_str() ? feature->mId.text() : "";
  if (marker) text += ";";
  return text;
}

void AppSession::selectFeature(const std::string& id) {
  // Clearing first makes the new selection replace the old one instead of adding to it. These are
  // two separate engine calls, so another thread can run between them.
  mEngine->clearFeatureStatus(IMRenderEngine::kStatusSelected);
  mEngine->setFeatureStatus(toList({id}), IMRenderEngine::kStatusSelected);
}

void AppSession::selectSearch(const std::vector<std::string>& ids) {
  // Uses its own status, separate from the tap selection. An empty ids list clears the earlier
  // results and marks nothing.
  mEngine->clearFeatureStatus(IMRenderEngine::kStatusSearchResult);
  mEngine->setFeatureStatus(toList(ids), IMRenderEngine::kStatusSearchResult);
}

void AppSession::setFeatureColor(const std::vector<std::string>& ids, const std::string& colour) {
  mEngine->setFeatureColor(toList(ids), string(colour.c_str()));
}

void AppSession::clearFeatureColor(const std::string& id) {
  mEngine->clearFeatureColor(string(id.c_str()));
}

void AppSession::setFeatureCenter(const std::string& id) {
  mEngine->setFeatureCenter(string(id.c_str()));
  mEngine->getScaleUnit();
}

std::vector<std::string> AppSession::allFeatureNamesOnFloor() {
  // Held for the whole loop because the list contains raw feature pointers, which must stay valid
  // while their names are copied.
  IMAutoLock treeGuard(&mData->mReleaseLock);
  vector<IMFeature*> features = mData->getAllFeaturesOnCurrentFloor();
  std::vector<std::string> names;
  for (unsigned i = 0; i < features.size(); i++) {
    IMFeature* f = features[i];
    // A null feature or unset name still adds an empty entry, so the result has one name per
    // listed feature.
    names.push_back(f && f->mName.c_str() ? f->mName.text() : "");
  }
  return names;
}

// --- Search ----------------------------------------------------------------------

std::vector<IMSearchResultItem> AppSession::copyResults(const vector<IMSearchResultItem>* items) {
  std::vector<IMSearchResultItem> out;
  if (items == nullptr) return out;
  for (unsigned i = 0; i < items->size(); i++) out.push_back((*items)[i]);
  return out;
}

void AppSession::setupBuildingSearch() { mData->setupSearch(""); }

void AppSession::setupSearchStop(bool stop) { mData->setSetupSearchStop(stop); }

std::vector<IMSearchResultItem> AppSession::searchByName(const std::string& words, int floor) {
  // The guard outlives the return expression, so the copy is finished before another search can
  // take the lock.
  IMAutoLock searchGuard(mData->searchLock());
  return copyResults(mData->searchByName(string(words.c_str()), floor));
}

std::vector<IMSearchResultItem> AppSession::searchByType(const std::string& type, int floor) {
  IMAutoLock searchGuard(mData->searchLock());
  return copyResults(mData->searchByType(string(type.c_str()), floor));
}

std::vector<IMSearchResultItem> AppSession::searchByID(const std::string& id) {
  IMAutoLock searchGuard(mData->searchLock());
  return copyResults(mData->searchByID(string(id.c_str())));
}

std::vector<IMSearchResultItem> AppSession::searchByCategories(
    const std::vector<std::string>& categories, int floor) {
  // Converted before locking, which keeps the time under the search lock short.
  vector<string> list = toList(categories);
  IMAutoLock searchGuard(mData->searchLock());
  return copyResults(mData->searchByCategories(list, floor));
}

std::vector<IMSearchResultItem> AppSession::searchByDistance(double lon, double lat, int floor,
                                                             double distance, int count) {
  // The hits go into a local list instead of one reached through a returned pointer, so no search
  // lock is taken here for the copy.
  vector<IMSearchResultItem> items;
  mData->searchByDistance(items, floor, lon, lat, distance, count);
  return copyResults(&items);
}

std::vector<IMSearchResultItem> AppSession::searchByDistanceAndCat(
    double lon, double lat, int floor, double distance, const std::vector<std::string>& categories,
    int count) {
  vector<string> list = toList(categories);
  vector<IMSearchResultItem> items;
  mData->searchByDistance(items, floor, lon, lat, distance, list, count);
  return copyResults(&items);
}

std::vector<std::string> AppSession::getAllSearchType() {
  vector<string> types = mData->getAllSearchTypes();
  std::vector<std::string> out;
  for (unsigned i = 0; i < types.size(); i++) out.push_back(types[i].text());
  return out;
}

std::string AppSession::getCurrentBuildingId() { return mData->getCurrentBuildingId().text(); }

void AppSession::setLogOpen(bool on) { IndoorLog::setDebug(on); }

// --- Custom shapes ---------------------------------------------------------------

int AppSession::createCustomPolygon(const std::vector<double>& lons,
                                    const std::vector<double>& lats, int floor,
                                    const std::string& id) {
  // The copies supply writable arrays. The point count comes from lons alone, so lats must hold at
  // least as many values.
  std::vector<double> x = lons, y = lats;
  return mData->createCustomPolygon(x.data(), y.data(), floor, static_cast<int>(x.size()),
                                    string(id.c_str()));
}

int AppSession::createCustomPolyline(const std::vector<double>& lons,
                                     const std::vector<double>& lats, int floor,
                                     const std::string& id) {
  std::vector<double> x = lons, y = lats;
  return mData->createCustomPolyline(x.data(), y.data(), floor, static_cast<int>(x.size()),
                                     string(id.c_str()));
}

int AppSession::createCustomPointImage(const std::string& image, double lon, double lat, int floor,
                                       const std::string& id) {
  // An 8 x 8 opaque marker, already in the engine's RGBA byte order.
  std::vector<unsigned char> pixels(8 * 8 * 4, 0xFF);
  return mData->createCustomPointImage(string(image.c_str()), pixels.data(), 8, 8, 4, 8,
                                       string(id.c_str()), lon, lat, floor);
}

int AppSession::modifyCustomShape(const std::string& id, int property, const std::string& value) {
  return mData->modifyCustomShape(string(id.c_str()), property, string(value.c_str()));
}

int AppSession::modifyMarkerPosition(const std::string& id, double lon, double lat, int floor) {
  return mData->modifyMarkerPosition(string(id.c_str()), lon, lat, floor);
}

int AppSession::deleteCustomShape(const std::string& id) {
  return mData->deleteCustomShape(string(id.c_str()));
}

// --- Route -------------------------------------------------------------------------

void AppSession::setRouteData(const std::string& json) { mData->setRouteData(json.c_str()); }

void AppSession::clearRouteData() { mData->clearRouteData(); }

std::string AppSession::getRouteData() { return mData->getRouteJson().text(); }

std::string AppSession::getRouteDataForAR(const std::string& json, int floor) {
  return mData->getRoutedataOnFloorForAR(string(json.c_str()), floor).text();
}

void AppSession::setRouteStart(const std::string& id) {
  // Start and stop marks use different statuses, so replacing one leaves the other in place.
  mEngine->clearFeatureStatus(IMRenderEngine::kStatusRouteStart);
  mEngine->setFeatureStatus(toList({id}), IMRenderEngine::kStatusRouteStart);
}

void AppSession::setRouteStop(const std::string& id) {
  mEngine->clearFeatureStatus(IMRenderEngine::kStatusRouteStop);
  mEngine->setFeatureStatus(toList({id}), IMRenderEngine::kStatusRouteStop);
}

}  // namespace imstress
