/*
 * Drives one rendering engine and one data manager as a single map session. openBlob makes a
 * building current, loadStyle links the engine to the data manager, and loadBuilding, switchFloor
 * and surfaceChanged then rebuild what is drawn, each rebuild ending in loadDraw and
 * createFeaturesIndex. loadFloorTexts hands shop names and colours to the label renderer, and
 * drawFrame passes the engine's text requests to it and the pictures back. Taps and searches mark
 * features by identifier; mSelectedId remembers whose highlight colour has to be removed later.
 */
#include "MapSession.h"

#include "BlobKind.h"
#include "IMFeature.h"
#include "IMHostText.h"

namespace imapview {

namespace {

using tessaryn_indoor::string;
using tessaryn_indoor::vector;

// Feature types a user selects: shops and the two facility lists.
bool selectable(int type) { return type == 3 || type == 4 || type == 5; }

// A null c_str() becomes an empty string, because constructing a std::string from a null pointer
// is undefined.
std::string text(const string& s) { return s.c_str() != nullptr ? std::string(s.c_str()) : ""; }

vector<string> oneId(const std::string& id) {
  vector<string> ids;
  ids.push_back(string(id.c_str()));
  return ids;
}

}  // namespace

// The engine goes first and the data manager after it, as at library unload.
MapSession::MapSession()
    : mEngine(new IndoorMap::IMRenderEngine()), mData(new IMData::IMDataManager()) {}

// The engine holds mData as a bare pointer once loadStyle has run, so the data manager has to
// outlive it. Copying is deleted in the header, which keeps a second session from deleting the
// same two objects.
MapSession::~MapSession() {
  delete mEngine;
  delete mData;
}

bool MapSession::openBlob(const std::vector<unsigned char>& blob, std::string* error) {
  imbinfo::BlobKind kind = imbinfo::BlobKind::classify(blob.data(), blob.size());
  std::vector<unsigned char> response;
  if (kind.kind == imbinfo::BlobKind::kResponse) {
    response = blob;
  } else if (kind.kind == imbinfo::BlobKind::kPayload) {
    // A payload of 100 bytes goes to the parser as 101, the first of them 0.
    response.push_back(0);
    response.insert(response.end(), blob.begin(), blob.end());
  } else if (kind.kind == imbinfo::BlobKind::kServiceError) {
    *error = "a service error response (status " + std::to_string(kind.status) + "), no building";
    return false;
  } else {
    *error = "not a building blob: " + kind.reason;
    return false;
  }
  int rc = mData->parseResponseData(response.data(), static_cast<int>(response.size()), true);
  // A zero return code alone is not enough: the getters below start from the current building, so
  // one has to be set as well.
  if (rc != 0 || mData->mCurrentBuilding == nullptr) {
    *error = "the engine does not decode it (status " + std::to_string(rc) +
             "; a blob scrambled with another key?)";
    return false;
  }
  return true;
}

std::string MapSession::buildingId() { return text(mData->getCurrentBuildingId()); }

std::string MapSession::buildingName() {
  IMData::IMBuildingInfo info = mData->getBuildingInfo(mData->getCurrentBuildingId());
  return text(info.name);
}

int MapSession::defaultFloor() {
  return mData->getBuildingInfo(mData->getCurrentBuildingId()).defaultFloor;
}

// The engine's order is kept; MapViewer::stepFloor walks this list by position.
std::vector<int> MapSession::floors() {
  vector<int> list = mData->getBuildingFloorIndexes(mData->getCurrentBuildingId());
  return std::vector<int>(list.begin(), list.end());
}

int MapSession::currentFloor() { return mEngine->getFloorNo(); }

// The engine's own load calls receive no building data as arguments, and this is the one place
// here that gives it the data manager. It therefore has to run before loadBuilding, switchFloor or
// surfaceChanged load a floor. A reload stores the same pointer again.
bool MapSession::loadStyle(const std::string& typeMap, const std::string& styleTable) {
  mEngine->mDataManager = mData;
  return mEngine->loadStyle(typeMap.c_str(), styleTable.c_str()) == 0;
}

void MapSession::setIcons(const IconAtlas& atlas) {
  // The engine copies the bitmaps into its atlas; it reads but keeps nothing.
  std::vector<unsigned char> pixels = atlas.rgba;
  // The atlas is const, while these copies give the call pointers to writable data.
  std::vector<int> widths = atlas.widths;
  std::vector<int> heights = atlas.heights;
  mEngine->setIconsImage(pixels.data(), widths.data(), heights.data(), atlas.count(),
                         atlas.names.c_str());
}

void MapSession::surfaceChanged(int width, int height) {
  mEngine->setup();
  mEngine->setScreenWidthHeight(width, height);
  // With the current floor still 0 there is nothing to rebuild, so a first call only prepares GL
  // and the size; loadBuilding does the rest.
  if (mData->mCurrentFloor == 0) return;
  mEngine->loadFloor();
  mEngine->loadDraw();
  mEngine->createFeaturesIndex();
}

int MapSession::loadBuilding(int floor) {
  int rc = mData->loadDataForRender(mData->getCurrentBuildingId(), floor);
  // On failure the engine is left as it was and the code goes to the caller unchanged.
  if (rc != 0) return rc;
  mEngine->loadBuilding();
  mEngine->loadDraw();
  mEngine->createFeaturesIndex();
  mSelectedId.clear();
  return 0;
}

// The data manager loads the floor first; if it returns null, the engine's load is not run.
// mSelectedId is kept across the switch, unlike in loadBuilding, so the highlight can still be
// cleared by its identifier.
int MapSession::switchFloor(int floor) {
  if (mData->loadFloor(floor) == nullptr) return -1;
  int rc = mEngine->loadFloor();
  mEngine->loadDraw();
  mEngine->createFeaturesIndex();
  return rc;
}

void MapSession::loadFloorTexts(LabelTextRenderer& texts) {
  vector<string> names;
  mEngine->getShopNames(names);
  // getShopNameParams fills four lists at once; only the colours are used here.
  vector<float> sizes;
  vector<unsigned> colours;
  vector<int> values;
  vector<int> counts;
  mEngine->getShopNameParams(sizes, colours, values, counts);
  std::vector<std::string> list;
  // The natives hand names over corrected, so the host never sees bytes
  // that are not UTF-8.
  for (unsigned i = 0; i < names.size(); i++)
    list.push_back(text(IndoorMap::correctUTFChar(names[i])));
  std::vector<uint32_t> argb(colours.begin(), colours.end());
  mEngine->setTexureParams(LabelTextRenderer::kLineHeight, LabelTextRenderer::kTextureWidth,
                           LabelTextRenderer::kTextureHeight);
  mEngine->restoreFeaturePopStatus();
  mEngine->restoreFeatureColor();
  texts.setFloorTexts(std::move(list), std::move(argb));
}

// search() calls this on first use if the host has not, and the flag keeps later searches from
// repeating it.
void MapSession::setupSearch() {
  mData->setupSearch("");
  mSearchReady = true;
}

int MapSession::drawFrame(LabelTextRenderer& texts) {
  mEngine->operationBeforeDraw();
  mEngine->drawIndoorMap(mFrameRequests);
  // The draw call leaves its text requests in the list. With none, neither the renderer nor the
  // texture is touched. Otherwise the texture is updated after the draw, so the new texts can show
  // in the next frame at the earliest, and the returned count tells the caller to keep drawing.
  int n = static_cast<int>(mFrameRequests.size());
  if (n == 0) return 0;
  LabelTextRenderer::Delivery d = texts.answer(mFrameRequests.data(), n);
  mEngine->updateTextTexture(d.rgba.data(), static_cast<int>(d.rgba.size()), d.widths.data(),
                             static_cast<int>(d.widths.size()), d.rects.data(),
                             static_cast<int>(d.rects.size()));
  return n;
}

bool MapSession::animating() { return mEngine->getAnimationDistance() != 0; }

void MapSession::pan(float dx, float dy) { mEngine->updateTranslation(dx, dy, 0); }

void MapSession::zoom(float x, float y, float factor) { mEngine->updateScale(x, y, factor); }

void MapSession::rotate(float x, float y, float radians) { mEngine->updateRotation(x, y, radians); }

void MapSession::tilt(float x, float y, float radians) { mEngine->updateIncline(x, y, radians); }

void MapSession::resetView() {
  mEngine->setRotation(0);
  mEngine->setIncline(0);
  mEngine->setScale(1);
}

float MapSession::scale() { return mEngine->getScale(); }

float MapSession::rotation() { return mEngine->getRotation(); }

float MapSession::incline() { return mEngine->getIncline(); }

MapHit MapSession::tap(float x, float y) {
  MapHit hit;
  IndoorMap::IMVector3X<double> point(x, y, 0);
  IndoorMap::IMFeature* feature = mEngine->hitTest(point);
  if (feature == nullptr) return hit;
  hit.found = true;
  hit.id = text(IndoorMap::correctUTFChar(feature->mId));
  hit.name = text(IndoorMap::correctUTFChar(feature->mName));
  hit.type = feature->mType;
  hit.category = feature->mCategory;
  hit.floor = feature->mFloor;
  // A miss, a feature of another type and one without an identifier all return before
  // clearSelection, so the earlier selection stays. The last two still count as found: type 3 with
  // an identifier is selected, type 6 is only reported.
  if (!selectable(hit.type) || hit.id.empty()) return hit;
  // This has to come before mSelectedId is overwritten, or the old highlight would have no
  // identifier left to be removed by.
  clearSelection();
  mEngine->clearFeatureStatus(IndoorMap::IMRenderEngine::kStatusSelected);
  mEngine->setFeatureStatus(oneId(hit.id), IndoorMap::IMRenderEngine::kStatusSelected);
  // Colour 0 stands for the style's own highlight colour.
  mEngine->setFeatureColor(oneId(hit.id), 0u);
  mSelectedId = hit.id;
  return hit;
}

// The selected status is cleared without naming a feature, the colour only by identifier. With
// nothing selected the colour call is skipped, so repeated calls do no harm.
void MapSession::clearSelection() {
  mEngine->clearFeatureStatus(IndoorMap::IMRenderEngine::kStatusSelected);
  if (!mSelectedId.empty()) mEngine->clearFeatureColor(string(mSelectedId.c_str()));
  mSelectedId.clear();
}

std::vector<MapSearchHit> MapSession::search(const std::string& words) {
  if (!mSearchReady) setupSearch();
  std::vector<MapSearchHit> hits;
  const vector<IMData::IMSearchResultItem>* items = mData->searchByName(string(words.c_str()), 0);
  vector<string> ids;
  // A null list counts as no results.
  for (unsigned i = 0; items != nullptr && i < items->size(); i++) {
    const IMData::IMSearchResultItem& item = (*items)[i];
    MapSearchHit hit;
    hit.id = text(item.mSourceId);
    hit.name = text(IndoorMap::correctUTFChar(item.mName));
    hit.type = text(item.mType);
    hit.category = text(item.mCategory);
    hit.floor = item.mFloor;
    hits.push_back(hit);
    ids.push_back(item.mSourceId);
  }
  // Old marks go first, so hits of an earlier search do not mix with the new ones; a search
  // without hits passes on an empty list.
  mEngine->clearFeatureStatus(IndoorMap::IMRenderEngine::kStatusSearchResult);
  mEngine->setFeatureStatus(ids, IndoorMap::IMRenderEngine::kStatusSearchResult);
  return hits;
}

void MapSession::clearSearch() {
  mEngine->clearFeatureStatus(IndoorMap::IMRenderEngine::kStatusSearchResult);
}

}  // namespace imapview
