// The engine's interface to a web page: the same operations as the Java
// host's natives (core/src/Render3DJni.cpp), under the same names and with
// the same result texts, registered with embind on the module object.
//
// Where the natives fill host arrays, these return them instead: a typed array
// or an object of typed arrays, never more entries than the engine produced.
// Pixels arrive as RGBA bytes (a canvas's ImageData), which is what the
// natives hand the engine after turning the host's ARGB integers around.
// Texts go both ways as standard UTF-8; result texts pass the same byte
// correction as the natives' so a page sees what a phone sees.
#include <emscripten/bind.h>
#include <emscripten/html5.h>
#include <emscripten/val.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "IMArray.h"
#include "IMAutoLock.h"
#include "IMDataManager.h"
#include "IMHostText.h"
#include "IMRenderEngine.h"
#include "IMSearch.h"
#include "IMString.h"
#include "IndoorLog.h"
#include "WebEngine.h"
#include "customVector.h"

using emscripten::val;
using IMData::IMSearchResultItem;
using IndoorMap::IMFeature;
using IndoorMap::IMRenderEngine;
using IndoorMap::IMVector3X;
using tessaryn_indoor::string;
using tessaryn_indoor::vector;

namespace {

// The page's engine objects: one map per module instance, as one per process
// for the natives.
IMRenderEngine* gRenderEngine = new IMRenderEngine();
// One object serves the whole page: the functions here use it directly, the renderer gets it
// through jniLoadStyle, and the route planner reaches it through webDataManager. The pointer is
// set once at start-up and not replaced or deleted here, so those holders can keep it.
IMData::IMDataManager* gDataManager = new IMData::IMDataManager();
// The gate for jniDrawFrame, which draws only when this is 1. jniLoadBuildingData clears it before
// a load and sets it after the last step; jniParseBuildingData can also set it, but does not clear
// it.
int gBuildingLoaded = 0;
// Kept between frames and refilled by drawIndoorMap through a reference. The page gets a copy of
// it, so the next frame cannot alter an array the page still holds.
vector<int> gFrameResult;
// Links two calls: jniDrawExtension fills it and jniGetOutDoorText reads it. The second therefore
// describes the last draw, and gives empty results before the first one.
vector<IndoorMap::REExtensionTextParam> gExtensionResult;

// --- Conversions ---------------------------------------------------------------

string engineText(const std::string& text) { return string(text.data(), text.size()); }

// The last step for engine text on its way to the page. Results made only of digits and
// punctuation, such as those of formatPair, skip it. The length is taken along with the pointer,
// so the copy does not stop at a zero byte.
std::string pageText(const string& text) {
  string corrected = IndoorMap::correctUTFChar(text);
  return std::string(corrected.text(), corrected.length());
}

// F-list: every entry followed by the separator.
string formatList(const vector<string>& entries, const char* separator) {
  // Entries "a", "" and "b" with ";" give "a;;b;". An empty entry keeps its separator, so the page
  // can match positions with the arrays returned beside the text. No entries give an empty text.
  string out;
  for (unsigned i = 0; i < entries.size(); i++) {
    out += entries[i];
    out += separator;
  }
  return out;
}

// Separators stand only between entries: "a" and "b" give "a;b", without the final separator that
// formatList writes. No entries and a single empty entry both give an empty text.
string formatJoin(const vector<string>& entries) {
  string out;
  for (unsigned i = 0; i < entries.size(); i++) {
    if (i > 0) out += ";";
    out += entries[i];
  }
  return out;
}

// %lf writes six decimals, so 1.5 and 2 become "1.500000,2.000000". A caller that reads the pair
// back gets values rounded to that precision, not the engine's exact doubles.
std::string formatPair(double a, double b) {
  char buffer[128];
  snprintf(buffer, sizeof buffer, "%lf,%lf", a, b);
  return buffer;
}

// The two searches by distance with categories ask for byte correction before the split; the other
// callers pass their text through unchanged. The split reads from a raw pointer into the local
// list, which lives until the call returns.
vector<string> readList(const std::string& text, bool correct) {
  string list = engineText(text);
  if (correct) list = IndoorMap::correctUTFChar(list);
  return IndoorMap::splitHostList(list.text());
}

// Wraps the identifier whole for engine calls that take a list. It does not go through
// splitHostList, so a separator inside the identifier stays part of it, unlike in
// jniSelectFeatures.
vector<string> oneId(const std::string& id) {
  vector<string> ids;
  ids.push_back(engineText(id));
  return ids;
}

template <typename T>
std::vector<T> numbers(const val& array) {
  // Lets the page leave out an optional array: undefined and null count as empty. Without this
  // test, reading the length of such a value would throw in JavaScript.
  if (array.isUndefined() || array.isNull()) return std::vector<T>();
  return emscripten::vecFromJSArray<T>(array);
}

// A typed array that owns a copy of the values.
template <typename T>
val typedCopy(const T* values, size_t count) {
  // The memory view is only a window on the module's heap. The callers' vectors are mostly locals
  // freed on return, and heap growth can detach the view, so slice makes the copy while the data
  // is still there. The array type follows T: double gives a Float64Array, int an Int32Array,
  // unsigned a Uint32Array.
  return val(emscripten::typed_memory_view(count, values)).call<val>("slice");
}

// The natives' IMSearchResult fields, one object per hit.
val resultList(const vector<IMSearchResultItem>* items) {
  val list = val::array();
  // A null list is handled by the loop condition and gives an empty array, so the page can read
  // the length of a search result without testing it first. The items are only read; this function
  // does not delete the list.
  for (unsigned i = 0; items != nullptr && i < items->size(); i++) {
    const IMSearchResultItem& item = (*items)[i];
    val result = val::object();
    result.set("sourceId", pageText(item.mSourceId));
    result.set("name", pageText(item.mName));
    result.set("address", pageText(item.mAddr));
    result.set("naviId", pageText(item.mNaviId));
    result.set("brandId", pageText(item.mBrandId));
    // The casts settle the type on the JavaScript side, where both values arrive as plain numbers
    // whatever the width of the fields.
    result.set("floor", static_cast<int>(item.mFloor));
    result.set("score", static_cast<double>(item.mScore));
    result.set("type", pageText(item.mType));
    result.set("category", pageText(item.mCategory));
    list.call<void>("push", result);
  }
  return list;
}

// --- The WebGL context ------------------------------------------------------------

// Makes a WebGL 1 context on the canvas (a CSS selector) current for the
// engine. The drawing buffer is kept between frames so that a frame drawn
// only when something changed stays on screen and can be read back.
int createContext(const std::string& selector) {
  // The defaults are filled in first and then overridden, so attributes not named below keep
  // Emscripten's values. GL calls go to the context that is current, so this has to succeed before
  // any engine call that uses GL.
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  // An opaque canvas: whatever alpha the engine leaves in the drawing buffer, the page behind does
  // not show through the map.
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  // WebGL gives no stencil buffer unless one is asked for, so this has to be set explicitly.
  attributes.stencil = EM_TRUE;
  attributes.antialias = EM_FALSE;
  attributes.preserveDrawingBuffer = EM_TRUE;
  attributes.majorVersion = 1;
  attributes.minorVersion = 0;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
      emscripten_webgl_create_context(selector.c_str(), &attributes);
  // A valid handle is positive; zero or a negative error code means that no context was made. The
  // page sees only 0 for success and -1 for failure, whether making the context or making it
  // current failed.
  if (context <= 0) return -1;
  return emscripten_webgl_make_context_current(context) == EMSCRIPTEN_RESULT_SUCCESS ? 0 : -1;
}

// --- Features of the current floor -------------------------------------------------

enum FeatureText { kFeatureName, kFeatureCmsId, kFeatureId };

// Names and CMS ids are read from the same floor list that jniGetAllFeaturePropertyOnFloor walks.
// Entry i of each result therefore belongs to the same feature as long as the floor and its
// features do not change between the calls.
string featureList(FeatureText which) {
  vector<IMFeature*> features = gDataManager->getAllFeaturesOnCurrentFloor();
  vector<string> entries;
  for (unsigned i = 0; i < features.size(); i++) {
    IMFeature* f = features[i];
    // A missing feature becomes an empty entry instead of being skipped; skipping it would shift
    // every later entry against the property arrays.
    entries.push_back(f == nullptr             ? string()
                      : which == kFeatureName  ? f->mName
                      : which == kFeatureCmsId ? f->mCmsId
                                               : f->mId);
  }
  return formatList(entries, ";");
}

std::string jniGetAllFeatureNameOnFloor() { return pageText(featureList(kFeatureName)); }
std::string jniGetAllFeatureCMSIDOnFloor() { return pageText(featureList(kFeatureCmsId)); }

// {ids, xs, ys, categories}: the F-list of identifiers and one centre and
// category per feature (0 for a missing feature, as the natives leave it).
val jniGetAllFeaturePropertyOnFloor() {
  vector<IMFeature*> features = gDataManager->getAllFeaturesOnCurrentFloor();
  // The vectors are created at full length and filled with zeros, so the loop can pass over a
  // missing feature and still leave a defined value in its place.
  std::vector<double> xs(features.size()), ys(features.size());
  std::vector<int> categories(features.size());
  vector<string> ids;
  for (unsigned i = 0; i < features.size(); i++) {
    IMFeature* f = features[i];
    // The identifier is added before the null test below, so the list gets one entry per feature
    // and stays as long as the three arrays.
    ids.push_back(f ? f->mId : string());
    if (f == nullptr) continue;
    xs[i] = f->mCenter.x;
    ys[i] = f->mCenter.y;
    categories[i] = f->mCategory;
  }
  val out = val::object();
  out.set("ids", pageText(formatList(ids, ";")));
  out.set("xs", typedCopy(xs.data(), xs.size()));
  out.set("ys", typedCopy(ys.data(), ys.size()));
  out.set("categories", typedCopy(categories.data(), categories.size()));
  return out;
}

// --- Style, surface and frame ----------------------------------------------------------

void jniLoadStyle(const std::string& typeMap, const std::string& styleTable) {
  // The only place here that joins the renderer to the data manager. It comes before loadStyle,
  // and the page should call this function before it loads a building or draws.
  gRenderEngine->mDataManager = gDataManager;
  gRenderEngine->loadStyle(typeMap.c_str(), styleTable.c_str());
}

void jniSurfaceChanged(int width, int height) {
  gRenderEngine->setup();
  gRenderEngine->setScreenWidthHeight(width, height);
  // The surface may be ready before any building is loaded. In that case only the setup and the
  // size are done, and jniLoadBuildingData does the loading later. With a floor present, its data
  // is loaded again in the same order as in jniSwitchFloor.
  if (gDataManager->mCurrentFloor == 0) return;
  gRenderEngine->loadFloor();
  gRenderEngine->loadDraw();
  gRenderEngine->createFeaturesIndex();
}

// The frame's text requests (text numbers) as an Int32Array.
val jniDrawFrame() {
  // Without a loaded building the engine is not asked to draw. The page still gets an Int32Array,
  // here of length 0, so it can handle both cases in the same way.
  if (gBuildingLoaded != 1) return val::global("Int32Array").new_(0);
  gRenderEngine->drawIndoorMap(gFrameResult);
  return typedCopy(gFrameResult.data(), gFrameResult.size());
}

void jniOperateBeforDraw() { gRenderEngine->operationBeforeDraw(); }

// --- Gestures and the camera ---------------------------------------------------------------

void jniMapRotate(float x, float y, float angle) { gRenderEngine->updateRotation(x, y, angle); }
// The third component is fixed at 0, so a drag moves the map only in x and y; jniSetMapTranslate
// is the call that also takes a z.
void jniMapTranslate(float dx, float dy) { gRenderEngine->updateTranslation(dx, dy, 0); }
void jniMapScale(float x, float y, float factor) { gRenderEngine->updateScale(x, y, factor); }
void jniMapIncline(float x, float y, float angle) { gRenderEngine->updateIncline(x, y, angle); }
void jniSetMapRotate(float rotation) { gRenderEngine->setRotation(rotation); }
void jniSetMapTranslate(float x, float y, float z) { gRenderEngine->setTranslation(x, y, z); }
void jniSetMapScale(float scale) { gRenderEngine->setScale(scale); }
void jniSetMapIncline(float incline) { gRenderEngine->setIncline(incline); }
// Resets only rotation and incline; the scale and the translation stay as they are, so the visitor
// keeps the place and zoom.
void jniResetMap() {
  gRenderEngine->setRotation(0);
  gRenderEngine->setIncline(0);
}
float jniGetMapRotate() { return gRenderEngine->getRotation(); }
float jniGetMapIncline() { return gRenderEngine->getIncline(); }
float jniGetMapScale() { return gRenderEngine->getScale(); }
// Returns only x and y. A page that saves this and later calls jniSetMapTranslate has to supply
// the z itself.
std::string jniGetMapTranslate() {
  _GLKVector3f t = gRenderEngine->getTranslation();
  return formatPair(t.x, t.y);
}

// --- Positions and conversions -----------------------------------------------------------------

bool jniPositionInBuilding(double lon, double lat) {
  return gRenderEngine->positionInBuilding(lon, lat) != 0;
}
double jniGetScaleUnit() { return gRenderEngine->getScaleUnit(); }
int jniSetLocationCenter(double lon, double lat) {
  return gRenderEngine->setWorldCenter(IMVector3X<double>(lon, lat, 0));
}
int jniSetScreenCenter(double x, double y) {
  return gRenderEngine->setScreenCenter(IMVector3X<double>(x, y, 0));
}
std::string jniConvertScreenToWorld(double x, double y) {
  IMVector3X<double> p = gRenderEngine->convertScreenToWorld(IMVector3X<double>(x, y, 0));
  return formatPair(p.x, p.y);
}
std::string jniConvertWorldToScreen(double lon, double lat) {
  IMVector3X<double> p =
      gRenderEngine->convertWorldToScreen(IMVector3X<double>(lon, lat, 0), false);
  return formatPair(p.x, p.y);
}

// --- Loading and floors ---------------------------------------------------------------------

int jniLoadBuildingData(const std::string& buildingId, int floor) {
  // Cleared before the load starts, so a failed load leaves it at 0 and jniDrawFrame returns empty
  // arrays until a later load succeeds, even if another building was shown before. The data
  // manager's error code goes back unchanged.
  gBuildingLoaded = 0;
  int rc = gDataManager->loadDataForRender(engineText(buildingId), floor);
  if (rc != 0) return rc;
  // The renderer reads what the data manager has just loaded, so these steps follow a successful
  // load. The flag goes up only after the last of them, when the draw data and the feature index
  // belong to the new building.
  gRenderEngine->loadBuilding();
  gRenderEngine->loadDraw();
  gRenderEngine->createFeaturesIndex();
  gBuildingLoaded = 1;
  return rc;
}

int jniSwitchFloor(int floor) {
  // When the floor cannot be loaded the function stops before the renderer is touched and gives
  // -1. Otherwise the result is that of the renderer's loadFloor; the draw data and the index are
  // renewed whatever that result is. The building flag is not changed here.
  if (gDataManager->loadFloor(floor) == nullptr) return -1;
  int rc = gRenderEngine->loadFloor();
  gRenderEngine->loadDraw();
  gRenderEngine->createFeaturesIndex();
  return rc;
}

// The identifier under the point; a custom marker image ends with ";". A hit
// without an identifier gives null, no hit "".
val jniSelectXY(float x, float y) {
  IMVector3X<double> point(x, y, 0);
  // The cases for the page: no hit gives "", a feature with identifier "s1" gives "s1", and a
  // custom marker "m1" gives "m1;". The final ";" is what tells a marker from a feature of the
  // building.
  IMFeature* feature = gRenderEngine->hitTest(point);
  if (feature == nullptr) return val(std::string());
  bool marker = feature->mType == IndoorMap::kFeatureCustomImage;
  // A null character pointer means that the identifier was not set, which differs from one that is
  // set but empty. It is tested before pageText is called, since the resulting text could no
  // longer show the difference. A marker without an identifier gives just ";".
  if (feature->mId.c_str() == nullptr) return marker ? val(std::string(";")) : val::null();
  std::string text = pageText(feature->mId);
  if (marker) text += ";";
  return val(text);
}

int jniGetAnimationDistance() { return gRenderEngine->getAnimationDistance(); }
std::string jniGetCurrentBuildingId() { return pageText(gDataManager->getCurrentBuildingId()); }
int jniGetCurrentFloorNo() { return gRenderEngine->getFloorNo(); }

// The floor number travels as the z of the point, not as a height. Heading and extra are narrowed
// to float for the engine, and the 0 returned is constant.
int jniSetLocatingPosition(double lon, double lat, int floor, double heading, double extra) {
  gRenderEngine->setLocationPoint(IMVector3X<double>(lon, lat, floor), static_cast<float>(heading),
                                  static_cast<float>(extra));
  return 0;
}
void jniClearLocatingPosition() { gRenderEngine->clearLocationPoint(); }

// --- Building data, cache and queries -----------------------------------------------------------

// The blob's bytes (a Uint8Array or ArrayBuffer); 0 when it was read, as the
// data manager reports it (the native returns nothing).
int jniParseBuildingData(const std::string& data, bool makeCurrent) {
  // Embind copies a Uint8Array or ArrayBuffer into the string byte for byte, zero bytes included.
  // The parser takes a writable pointer, so it gets a second copy, which is freed when this
  // function returns.
  std::vector<unsigned char> bytes(data.begin(), data.end());
  int rc =
      gDataManager->parseResponseData(bytes.data(), static_cast<int>(bytes.size()), makeCurrent);
  // Drawing is enabled only when the blob was read, was meant to become current and a current
  // building exists. A failed parse leaves the flag as it was, so a building already shown can
  // still be drawn. The renderer's load steps are not run here, unlike in jniLoadBuildingData.
  if (makeCurrent && rc == 0 && gDataManager->mCurrentBuilding != nullptr) gBuildingLoaded = 1;
  return rc;
}

void jniSetAppDataPath(const std::string& path) { gDataManager->setAppDataPath(path.c_str()); }
void jniClearAllCache() { gDataManager->clearCache(); }
void jniClearCache(const std::string& id) { gDataManager->clearBuildingCache(engineText(id)); }
std::string jniGetCachedBuildingIds() {
  return pageText(formatJoin(gDataManager->getCachedBuildingIds()));
}
int jniGetBuildingDataVersion(const std::string& id) {
  return gDataManager->getBuildingDataVersion(engineText(id));
}
void jniSetupBuildingSearch() { gDataManager->setupSearch(""); }
void jniSetupSearchStop(bool stop) { gDataManager->setSetupSearchStop(stop); }

std::string jniGetBuildingFloorInfosString(const std::string& id) {
  vector<IMData::IMFloorInfo> floors = gDataManager->getBuildingFloors(engineText(id));
  string out;
  for (unsigned i = 0; i < floors.size(); i++) {
    char number[16];
    // The longest int has 11 characters, which with the comma and the final zero makes 13 and fits
    // the buffer. Two floors come out as "1,F1,Ground;-1,B1,Basement": number, short name and long
    // name, with ";" only between floors.
    snprintf(number, sizeof number, "%d,", floors[i].floorNumber);
    if (i > 0) out += ";";
    out += string(number) + floors[i].shortName + "," + floors[i].longName;
  }
  return pageText(out);
}

std::string jniGetBuildingInfosString(const std::string& id) {
  IMData::IMBuildingInfo info = gDataManager->getBuildingInfo(engineText(id));
  string out;
  // A floor count of 0 is taken as no information about this building, and the page gets an empty
  // text instead of a row of commas. Otherwise the order is identifier, name, other name, floor
  // count and default floor, as in "b7,Mall,Mall East,4,1".
  if (info.floorCount != 0) {
    char numbers[32];
    snprintf(numbers, sizeof numbers, ",%d,%d", info.floorCount, info.defaultFloor);
    out = info.buildingId + "," + info.name + "," + info.altName + numbers;
  }
  return pageText(out);
}

std::string jniGetBuildingFloorIndexesString(const std::string& id) {
  vector<int> floors = gDataManager->getBuildingFloorIndexes(engineText(id));
  std::string out;
  for (unsigned i = 0; i < floors.size(); i++) {
    char number[16];
    // The separator is part of the format from the second number on, so -1, 1 and 2 give "-1;1;2".
    // The result holds only digits, signs and separators and needs no byte correction.
    snprintf(number, sizeof number, i > 0 ? ";%d" : "%d", floors[i]);
    out += number;
  }
  return out;
}

// --- Route ------------------------------------------------------------------------------------

int jniSetRouteData(const std::string& json) {
  gDataManager->setRouteData(json.c_str());
  // The -1 is constant and not an error report; jniClearRouteData likewise gives 0 every time. A
  // page cannot learn from either value whether the route data was accepted.
  return -1;
}
int jniClearRouteData() {
  gDataManager->clearRouteData();
  return 0;
}
std::string jniGetRouteData() { return pageText(gDataManager->getRouteJson()); }
std::string jniGetRouteDataForAR(const std::string& text, int floor) {
  return pageText(gDataManager->getRoutedataOnFloorForAR(engineText(text), floor));
}
void jniSetRouteStart(const std::string& id) {
  // The old mark is cleared first, so the new start replaces the previous one instead of joining
  // it. Start and stop have separate statuses, and setting one does not clear the other.
  gRenderEngine->clearFeatureStatus(IMRenderEngine::kStatusRouteStart);
  gRenderEngine->setFeatureStatus(oneId(id), IMRenderEngine::kStatusRouteStart);
}
void jniClearRouteStart() { gRenderEngine->clearFeatureStatus(IMRenderEngine::kStatusRouteStart); }
void jniSetRouteStop(const std::string& id) {
  gRenderEngine->clearFeatureStatus(IMRenderEngine::kStatusRouteStop);
  gRenderEngine->setFeatureStatus(oneId(id), IMRenderEngine::kStatusRouteStop);
}
void jniClearRouteStop() { gRenderEngine->clearFeatureStatus(IMRenderEngine::kStatusRouteStop); }

// --- Search ---------------------------------------------------------------------------------

val jniSearchByName(const std::string& name, int floor) {
  return resultList(gDataManager->searchByName(engineText(name), floor));
}
val jniSearchByType(const std::string& type, int floor) {
  return resultList(gDataManager->searchByType(engineText(type), floor));
}
val jniSearchByID(const std::string& id) {
  return resultList(gDataManager->searchByID(engineText(id)));
}
val jniSearchByDistance(double lon, double lat, int floor, double distance, int count) {
  // The searches by distance fill a list owned by this function, while the searches by name, type
  // and identifier return a pointer. resultList copies the fields into JavaScript objects, so
  // nothing refers to the local list after the return.
  vector<IMSearchResultItem> items;
  gDataManager->searchByDistance(items, floor, lon, lat, distance, count);
  return resultList(&items);
}
val jniSearchByDistanceAndCat(double lon, double lat, int floor, double distance,
                              const std::string& categories, int count) {
  vector<IMSearchResultItem> items;
  vector<string> list = readList(categories, true);
  gDataManager->searchByDistance(items, floor, lon, lat, distance, list, count);
  return resultList(&items);
}
val jniSearchByIDAndCat(const std::string& id, double distance, const std::string& categories,
                        int count) {
  vector<IMSearchResultItem> items;
  vector<string> list = readList(categories, true);
  // This overload takes an identifier where the other searches by distance take a floor and a
  // coordinate pair.
  gDataManager->searchByDistance(items, engineText(id), distance, list, count);
  return resultList(&items);
}
val jniSearchByCategories(const std::string& categories, int floor) {
  vector<string> list = readList(categories, false);
  return resultList(gDataManager->searchByCategories(list, floor));
}
std::string jniGetAllSearchType() {
  return pageText(formatJoin(gDataManager->getAllSearchTypes()));
}

// --- Extension data and texts --------------------------------------------------------------------

void jniSetExtensionData(const val& data) {
  // Null or undefined is the page's way to withdraw the data: the engine then gets a null pointer
  // and length 0. Other values are read as bytes into a local copy that lasts only until this
  // function returns.
  if (data.isNull() || data.isUndefined()) {
    gDataManager->setExtensionData(nullptr, 0);
    return;
  }
  std::string bytes = data.as<std::string>();
  gDataManager->setExtensionData(reinterpret_cast<unsigned char*>(&bytes[0]),
                                 static_cast<int>(bytes.size()));
}
void jniSetDrawExtensionEnable(bool on) { gDataManager->setDrawExtensionEnable(on); }
std::string jniGetExtensionDetail(const std::string& id) {
  return pageText(gDataManager->getExtensionDetail(engineText(id)));
}
int jniDrawExtension() {
  // Fills the shared list, so this has to run before jniGetOutDoorText. The returned count equals
  // the number of entries that call will then give.
  gRenderEngine->drawExtension(gExtensionResult);
  return static_cast<int>(gExtensionResult.size());
}

// {texts, colours}: the F-list of the last jniDrawExtension's texts and their colours.
val jniGetOutDoorText() {
  vector<string> texts;
  std::vector<int> colours;
  for (unsigned i = 0; i < gExtensionResult.size(); i++) {
    texts.push_back(gExtensionResult[i].text);
    // The cast keeps the value as a signed int, so a colour with its top bit set arrives negative:
    // 0xFF000000 is read as -16777216. jniLoadFeatureAttrib instead returns its colours unsigned,
    // where the same bits read as 4278190080.
    colours.push_back(static_cast<int>(gExtensionResult[i].color));
  }
  val out = val::object();
  out.set("texts", pageText(formatList(texts, ";")));
  out.set("colours", typedCopy(colours.data(), colours.size()));
  return out;
}

void jniSetOutDoorText(const std::string& rgba, const val& widths, float textHeight, int width,
                       int height) {
  // Four bytes per pixel are required, so 256 by 64 needs 65536 bytes; a shorter buffer is refused
  // before the engine could read past its end. The product is formed in 64 bits because in 32 bits
  // 32768 by 32768 pixels would wrap round to 0 and pass.
  if (width <= 0 || height <= 0 ||
      static_cast<long long>(width) * height * 4 > static_cast<long long>(rgba.size())) {
    return;
  }
  std::vector<float> w = numbers<float>(widths);
  // The engine takes a writable pointer, but the argument is const, so it works on a copy. If no
  // widths were given, the call below passes a null pointer and a count of 0.
  std::string pixels = rgba;
  gRenderEngine->updateExtensionTextTexture(reinterpret_cast<unsigned char*>(&pixels[0]),
                                            w.empty() ? nullptr : w.data(), textHeight, width,
                                            height, static_cast<int>(w.size()));
}

// --- Custom shapes ---------------------------------------------------------------------------

typedef int (IMData::IMDataManager::*PolyCreator)(double*, double*, int, int, string);

int createPolyShape(const val& xs, const val& ys, int floor, const std::string& id,
                    PolyCreator create) {
  std::vector<double> lons = numbers<double>(xs), lats = numbers<double>(ys);
  // The number of xs decides how many points are read from both arrays. Three xs with four ys use
  // the first three pairs; four xs with three ys are refused, since the engine would read past the
  // end of the ys. No points at all also give -1.
  if (lons.empty() || lats.size() < lons.size()) return -1;
  return (gDataManager->*create)(lons.data(), lats.data(), floor, static_cast<int>(lons.size()),
                                 engineText(id));
}
int jniCreateCustomPolyline(const val& xs, const val& ys, int floor, const std::string& id) {
  return createPolyShape(xs, ys, floor, id, &IMData::IMDataManager::createCustomPolyline);
}
int jniCreateCustomPolygon(const val& xs, const val& ys, int floor, const std::string& id) {
  return createPolyShape(xs, ys, floor, id, &IMData::IMDataManager::createCustomPolygon);
}
int jniCreateCustomPointImage(const std::string& imageName, const std::string& rgba, int width,
                              int height, int anchorX, int anchorY, double lon, double lat,
                              int floor, const std::string& id) {
  // The same size rule as in jniSetOutDoorText, but here the page is told of a refusal by -1;
  // otherwise it gets the data manager's own result.
  if (width <= 0 || height <= 0 ||
      static_cast<long long>(width) * height * 4 > static_cast<long long>(rgba.size())) {
    return -1;
  }
  std::string pixels = rgba;
  return gDataManager->createCustomPointImage(
      engineText(imageName), reinterpret_cast<unsigned char*>(&pixels[0]), width, height, anchorX,
      anchorY, engineText(id), lon, lat, floor);
}
int jniModifyCustomShape(const std::string& id, int property, const std::string& value) {
  return gDataManager->modifyCustomShape(engineText(id), property, engineText(value));
}
int jniDeleteCustomShape(const std::string& id) {
  return gDataManager->deleteCustomShape(engineText(id));
}
int jniModifyMarkerPosition(const std::string& id, double lon, double lat, int floor) {
  return gDataManager->modifyMarkerPosition(engineText(id), lon, lat, floor);
}

// --- Switches, conversions and floor texts ---------------------------------------------------

void jniSetLogOpen(bool on) { IndoorLog::setDebug(on); }
std::string jniLngLatToMeter(double lon, double lat) {
  IMVector3X<double> p = gDataManager->longLatToMeters(lon, lat, 0);
  return formatPair(p.x, p.y);
}
std::string jniMeterToLngLat(double x, double y) {
  IMVector3X<double> p = gDataManager->meterToLongLat(IMVector3X<double>(x, y, 0));
  return formatPair(p.x, p.y);
}
std::string jniGetDoorCoords(const std::string& doors) {
  // Corrected in both directions: the page's text before it is parsed, and the answer in pageText.
  return pageText(gDataManager->parseDoorData(IndoorMap::correctUTFChar(engineText(doors))));
}
std::string jniGetFloorOutline() { return pageText(gDataManager->getCurrentFloorOutline()); }

// --- Labels, icons, feature marks and centring --------------------------------------------------

void jniSetFeatureCenter(const std::string& idText) {
  vector<string> ids = readList(idText, false);
  // Several identifiers are centred as a group, and one goes through the call for a single
  // feature. An empty list leaves the centre where it is.
  if (ids.size() > 1) {
    gRenderEngine->setFeaturesCenter(ids);
  } else if (ids.size() == 1) {
    gRenderEngine->setFeatureCenter(ids[0]);
  }
  gRenderEngine->getScaleUnit();
}

std::string jniLoadFeatureNames() {
  vector<string> names;
  gRenderEngine->getShopNames(names);
  // The separator here is a space and a semicolon, unlike in the other lists: "Shop A" and "B"
  // give "Shop A ;B ;". A page that splits at ";" alone keeps a trailing space on each name.
  return pageText(formatList(names, " ;"));
}

// {sizes, colours, styleValues, charCounts}: one entry per text of
// jniLoadFeatureNames.
val jniLoadFeatureAttrib() {
  vector<float> sizes;
  vector<unsigned> colours;
  vector<int> values;
  vector<int> counts;
  // The four vectors are filled together by one call and share their index, so the page should
  // read this and jniLoadFeatureNames without changing the floor in between.
  gRenderEngine->getShopNameParams(sizes, colours, values, counts);
  val out = val::object();
  out.set("sizes", typedCopy(sizes.data(), sizes.size()));
  out.set("colours", typedCopy(colours.data(), colours.size()));
  out.set("styleValues", typedCopy(values.data(), values.size()));
  out.set("charCounts", typedCopy(counts.data(), counts.size()));
  return out;
}

void jniSetTextureParas(float charHeight, int width, int height) {
  gRenderEngine->setTexureParams(charHeight, width, height);
  gRenderEngine->restoreFeaturePopStatus();
  gRenderEngine->restoreFeatureColor();
}

// RGBA bytes of every icon one after another; refused when they do not
// cover the sizes.
void jniSetIconsImage(const std::string& rgba, const val& widthList, const val& heightList,
                      int count, const std::string& names) {
  std::vector<int> w = numbers<int>(widthList), h = numbers<int>(heightList);
  // The count is limited to what both lists hold, and a negative one becomes 0. With count 5, four
  // widths and three heights, only three icons are used, so neither list is read past its end.
  size_t n = count < 0 ? 0 : static_cast<size_t>(count);
  if (n > w.size()) n = w.size();
  if (n > h.size()) n = h.size();
  // Counts pixels, not bytes: icons of 32 by 32 and 16 by 16 need 1024 + 256 = 1280 pixels, hence
  // 5120 bytes. A negative side sets the sum to -1, which ends the loop and marks the input as
  // refused; a side of 0 adds nothing.
  long long needed = 0;
  for (size_t i = 0; i < n && needed >= 0; i++) {
    needed = w[i] < 0 || h[i] < 0 ? -1 : needed + static_cast<long long>(w[i]) * h[i];
  }
  if (needed < 0 || needed * 4 > static_cast<long long>(rgba.size())) {
    IMLOGE("icon bytes=%d, needed pixels=%lld", static_cast<int>(rgba.size()), needed);
    return;
  }
  std::string pixels = rgba;
  // The engine takes the pixels as ints, so each group of four RGBA bytes becomes one element. It
  // is given the limited count, the same one the size check was made for.
  gRenderEngine->setIconsImage(reinterpret_cast<int*>(&pixels[0]), w.data(), h.data(),
                               static_cast<int>(n), names.c_str());
}

void jniClearSelected() { gRenderEngine->clearFeatureStatus(IMRenderEngine::kStatusSelected); }
// No earlier colour is cleared first, unlike the select functions, which remove the old marks
// before setting new ones.
void jniSetFeatureColor(const std::string& ids, const std::string& colour) {
  gRenderEngine->setFeatureColor(readList(ids, false), engineText(colour));
}
void jniClearFeatureColor(const std::string& id) {
  gRenderEngine->clearFeatureColor(engineText(id));
}
void jniClearSearchResult() {
  gRenderEngine->clearFeatureStatus(IMRenderEngine::kStatusSearchResult);
}
int jniSelectFeature(const std::string& id) {
  // Clearing first makes this a replacement: the earlier selection goes, whether it was one
  // feature or many. The -1 below is constant and says nothing about whether the identifier was
  // found.
  gRenderEngine->clearFeatureStatus(IMRenderEngine::kStatusSelected);
  gRenderEngine->setFeatureStatus(oneId(id), IMRenderEngine::kStatusSelected);
  return -1;
}
int jniSelectFeatures(const std::string& ids) {
  gRenderEngine->clearFeatureStatus(IMRenderEngine::kStatusSelected);
  gRenderEngine->setFeatureStatus(readList(ids, false), IMRenderEngine::kStatusSelected);
  return -1;
}
int jniSelectSearch(const std::string& ids) {
  // Search results have their own status, so this replaces the earlier results without clearing
  // the visitor's selection.
  gRenderEngine->clearFeatureStatus(IMRenderEngine::kStatusSearchResult);
  gRenderEngine->setFeatureStatus(readList(ids, false), IMRenderEngine::kStatusSearchResult);
  return 0;
}

// The texts the host rendered: RGBA bytes of the blocks one after another,
// one width per text, and (x, y, width) where each goes in the text texture.
void jniUpdateTextTexture(const std::string& rgba, const val& widthList, const val& rectList) {
  std::vector<float> w = numbers<float>(widthList);
  std::vector<int> r = numbers<int>(rectList);
  std::string pixels = rgba;
  // The lengths passed are the buffer's bytes, the number of widths and the number of ints in the
  // rectangle list, not the number of rectangles: two texts come with 2 widths and 6 rectangle
  // values.
  gRenderEngine->updateTextTexture(
      reinterpret_cast<unsigned char*>(&pixels[0]), static_cast<int>(pixels.size()), w.data(),
      static_cast<int>(w.size()), r.data(), static_cast<int>(r.size()));
}

int jniSetIconByInterface(const std::string& rgba, int width, int height, const std::string& name) {
  // The same size rule as for custom marker images; -1 means that the pixels do not cover the
  // stated size and the engine was not called.
  if (width <= 0 || height <= 0 ||
      static_cast<long long>(width) * height * 4 > static_cast<long long>(rgba.size())) {
    return -1;
  }
  std::string pixels = rgba;
  return gRenderEngine->setIconByInterface(reinterpret_cast<unsigned char*>(&pixels[0]), width,
                                           height, engineText(name));
}

}  // namespace

// Gives other source files access to the pointers, which the unnamed namespace hides; the route
// planner builds its cache on this one. Call it only once start-up is over, because another file's
// static initialiser may run before the object exists.
IMData::IMDataManager* webDataManager() { return gDataManager; }
IndoorMap::IMRenderEngine* webRenderEngine() { return gRenderEngine; }

// Runs during the module's start-up and makes each function callable from the page under the
// quoted name. A function not listed here cannot be reached from JavaScript, and a changed C++
// signature changes what the page has to pass, since embind derives the conversions from it.
EMSCRIPTEN_BINDINGS(indoormap_natives) {
  using emscripten::function;
  function("createContext", &createContext);
  function("jniGetAllFeatureNameOnFloor", &jniGetAllFeatureNameOnFloor);
  function("jniGetAllFeatureCMSIDOnFloor", &jniGetAllFeatureCMSIDOnFloor);
  function("jniGetAllFeaturePropertyOnFloor", &jniGetAllFeaturePropertyOnFloor);
  function("jniLoadStyle", &jniLoadStyle);
  function("jniSurfaceChanged", &jniSurfaceChanged);
  function("jniDrawFrame", &jniDrawFrame);
  function("jniMapRotate", &jniMapRotate);
  function("jniMapTranslate", &jniMapTranslate);
  function("jniMapScale", &jniMapScale);
  function("jniMapIncline", &jniMapIncline);
  function("jniSetMapRotate", &jniSetMapRotate);
  function("jniSetMapTranslate", &jniSetMapTranslate);
  function("jniSetMapScale", &jniSetMapScale);
  function("jniSetMapIncline", &jniSetMapIncline);
  function("jniResetMap", &jniResetMap);
  function("jniGetMapRotate", &jniGetMapRotate);
  function("jniGetMapIncline", &jniGetMapIncline);
  function("jniGetMapScale", &jniGetMapScale);
  function("jniGetMapTranslate", &jniGetMapTranslate);
  function("jniPositionInBuilding", &jniPositionInBuilding);
  function("jniGetScaleUnit", &jniGetScaleUnit);
  function("jniSetLocationCenter", &jniSetLocationCenter);
  function("jniSetScreenCenter", &jniSetScreenCenter);
  function("jniSetFeatureCenter", &jniSetFeatureCenter);
  function("jniConvertScreenToWorld", &jniConvertScreenToWorld);
  function("jniConvertWorldToScreen", &jniConvertWorldToScreen);
  function("jniParseBuildingData", &jniParseBuildingData);
  function("jniSetAppDataPath", &jniSetAppDataPath);
  function("jniClearAllCache", &jniClearAllCache);
  function("jniClearCache", &jniClearCache);
  function("jniGetCachedBuildingIds", &jniGetCachedBuildingIds);
  function("jniGetBuildingDataVersion", &jniGetBuildingDataVersion);
  function("jniLoadBuildingData", &jniLoadBuildingData);
  function("jniSetupBuildingSearch", &jniSetupBuildingSearch);
  function("jniSetupSearchStop", &jniSetupSearchStop);
  function("jniGetBuildingFloorInfosString", &jniGetBuildingFloorInfosString);
  function("jniGetBuildingInfosString", &jniGetBuildingInfosString);
  function("jniGetBuildingFloorIndexesString", &jniGetBuildingFloorIndexesString);
  function("jniSwitchFloor", &jniSwitchFloor);
  function("jniLoadFeatureNames", &jniLoadFeatureNames);
  function("jniLoadFeatureAttrib", &jniLoadFeatureAttrib);
  function("jniSetTextureParas", &jniSetTextureParas);
  function("jniSetIconsImage", &jniSetIconsImage);
  function("jniSelectXY", &jniSelectXY);
  function("jniSetRouteData", &jniSetRouteData);
  function("jniClearRouteData", &jniClearRouteData);
  function("jniGetRouteData", &jniGetRouteData);
  function("jniSetRouteStart", &jniSetRouteStart);
  function("jniClearRouteStart", &jniClearRouteStart);
  function("jniSetRouteStop", &jniSetRouteStop);
  function("jniClearRouteStop", &jniClearRouteStop);
  function("jniClearSelected", &jniClearSelected);
  function("jniSetFeatureColor", &jniSetFeatureColor);
  function("jniClearFeatureColor", &jniClearFeatureColor);
  function("jniClearSearchResult", &jniClearSearchResult);
  function("jniGetAnimationDistance", &jniGetAnimationDistance);
  function("jniGetCurrentBuildingId", &jniGetCurrentBuildingId);
  function("jniGetCurrentFloorNo", &jniGetCurrentFloorNo);
  function("jniSetLocatingPosition", &jniSetLocatingPosition);
  function("jniClearLocatingPosition", &jniClearLocatingPosition);
  function("jniSearchByName", &jniSearchByName);
  function("jniSearchByType", &jniSearchByType);
  function("jniSearchByID", &jniSearchByID);
  function("jniSearchByDistance", &jniSearchByDistance);
  function("jniSearchByDistanceAndCat", &jniSearchByDistanceAndCat);
  function("jniSearchByIDAndCat", &jniSearchByIDAndCat);
  function("jniSearchByCategories", &jniSearchByCategories);
  function("jniSelectFeature", &jniSelectFeature);
  function("jniSelectFeatures", &jniSelectFeatures);
  function("jniSelectSearch", &jniSelectSearch);
  function("jniGetAllSearchType", &jniGetAllSearchType);
  function("jniUpdateTextTexture", &jniUpdateTextTexture);
  function("jniGetOutDoorText", &jniGetOutDoorText);
  function("jniSetOutDoorText", &jniSetOutDoorText);
  function("jniSetExtensionData", &jniSetExtensionData);
  function("jniDrawExtension", &jniDrawExtension);
  function("jniSetDrawExtensionEnable", &jniSetDrawExtensionEnable);
  function("jniGetExtensionDetail", &jniGetExtensionDetail);
  function("jniSetLogOpen", &jniSetLogOpen);
  function("jniOperateBeforDraw", &jniOperateBeforDraw);
  function("jniSetIconByInterface", &jniSetIconByInterface);
  function("jniCreateCustomPolyline", &jniCreateCustomPolyline);
  function("jniCreateCustomPolygon", &jniCreateCustomPolygon);
  function("jniCreateCustomPointImage", &jniCreateCustomPointImage);
  function("jniModifyCustomShape", &jniModifyCustomShape);
  function("jniDeleteCustomShape", &jniDeleteCustomShape);
  function("jniModifyMarkerPosition", &jniModifyMarkerPosition);
  function("jniLngLatToMeter", &jniLngLatToMeter);
  function("jniMeterToLngLat", &jniMeterToLngLat);
  function("jniGetRouteDataForAR", &jniGetRouteDataForAR);
  function("jniGetDoorCoords", &jniGetDoorCoords);
  function("jniGetFloorOutline", &jniGetFloorOutline);
}
