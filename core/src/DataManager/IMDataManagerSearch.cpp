// The data manager's side of search: it owns the index object, forwards the
// host's queries to it and sorts hits by distance.
#include "IMAutoLock.h"
#include "IMDataManager.h"
#include "IMSearch.h"
#include "IMSearchRows.h"
#include "IMUtils.h"

using tessaryn_indoor::string;
using tessaryn_indoor::vector;

namespace IMData {

namespace {

const vector<IMSearchResultItem>* emptyResults() {
  static const vector<IMSearchResultItem> kNone;
  return &kNone;
}

// Keeps in `out` the at most maxCount candidates nearer than maxDistance to
// (x, y), nearest first; equal distances keep the candidates' order. The kept
// items are copies whose score is their distance in metres; the candidates
// themselves (the search object's last results) are left as they are.
void sortByDistance(const vector<IMSearchResultItem>& candidates, double x, double y,
                    double maxDistance, int maxCount, vector<IMSearchResultItem>& out) {
  unsigned limit = maxCount > 0 ? static_cast<unsigned>(maxCount) : 0;
  for (unsigned i = 0; i < candidates.size(); i++) {
    const IMSearchResultItem& c = candidates[i];
    double d = IndoorMap::distanceBetween(x, y, c.mLng, c.mLat);
    if (!(d < maxDistance)) continue;
    unsigned at = 0;
    while (at < out.size() && !(out[at].mScore > d)) at++;
    if (at >= out.size() && out.size() >= limit) continue;
    IMSearchResultItem kept = c;
    kept.mScore = d;
    if (at < out.size()) {
      out.insert(kept, at);
      if (out.size() > limit) out.erase(out.size() - 1);
    } else {
      out.push_back(kept);
    }
  }
}

}  // namespace

// The building mutex is held only while the rows are copied out of the
// current building: the index is then built from the copy, so a floor switch
// or a building switch on another thread never waits for the build.
void IMDataManager::setupSearch(const char* text) {
  (void)text;  // adds nothing to the index
  if (mSearch == nullptr) return;
  IMSearchRows rows;
  pthread_mutex_lock(&mBuildingMutex);
  bool taken = rows.take(mCurrentBuilding);
  pthread_mutex_unlock(&mBuildingMutex);
  if (taken) mSearch->setRows(rows);
}

void IMDataManager::setSetupSearchStop(bool stop) {
  if (mSearch != nullptr) mSearch->setSetupSearchStop(stop);
}

const vector<IMSearchResultItem>* IMDataManager::searchByName(string words, int floor) {
  return mSearch ? mSearch->searchByName(words, floor) : emptyResults();
}

const vector<IMSearchResultItem>* IMDataManager::searchByType(string type, int floor) {
  return mSearch ? mSearch->searchByType(type, floor) : emptyResults();
}

const vector<IMSearchResultItem>* IMDataManager::searchByID(string id) {
  return mSearch ? mSearch->searchByID(id) : emptyResults();
}

const vector<IMSearchResultItem>* IMDataManager::searchByCategories(vector<string>& categories,
                                                                    int floor) {
  return mSearch ? mSearch->searchByCategories(categories, floor) : emptyResults();
}

vector<string> IMDataManager::getAllSearchTypes() {
  return mSearch ? mSearch->getAllSearchTypes() : vector<string>();
}

int IMDataManager::searchByDistance(vector<IMSearchResultItem>& out, int floor, double lon,
                                    double lat, double maxDistance, int maxCount) {
  out.clear();
  if (mSearch == nullptr) return 0;
  // The candidates are the search object's shared result list.
  IMAutoLock guard(mSearch->lock());
  const vector<IMSearchResultItem>& candidates = *mSearch->searchByFloorNo(floor);
  if (candidates.size() == 0) return 0;
  sortByDistance(candidates, lon, lat, maxDistance, maxCount, out);
  return 1;
}

int IMDataManager::searchByDistance(vector<IMSearchResultItem>& out, int floor, double lon,
                                    double lat, double maxDistance, vector<string>& categories,
                                    int maxCount) {
  out.clear();
  if (mSearch == nullptr) return 0;
  IMAutoLock guard(mSearch->lock());
  const vector<IMSearchResultItem>& candidates = *mSearch->searchByCategories(categories, floor);
  if (candidates.size() == 0) return 0;
  sortByDistance(candidates, lon, lat, maxDistance, maxCount, out);
  return 1;
}

int IMDataManager::searchByDistance(vector<IMSearchResultItem>& out, string id, double maxDistance,
                                    vector<string>& categories, int maxCount) {
  out.clear();
  if (mSearch == nullptr) return 0;
  IMAutoLock guard(mSearch->lock());
  const vector<IMSearchResultItem>* places = mSearch->searchByID(id);
  if (places->size() == 0) return 0;
  // Only the place's position and floor are needed, and they must be kept:
  // the category query replaces the last results.
  double x = (*places)[0].mLng, y = (*places)[0].mLat;
  int floor = (*places)[0].mFloor;
  const vector<IMSearchResultItem>& candidates = *mSearch->searchByCategories(categories, floor);
  if (candidates.size() == 0) return 0;
  sortByDistance(candidates, x, y, maxDistance, maxCount, out);
  return 1;
}

}  // namespace IMData
