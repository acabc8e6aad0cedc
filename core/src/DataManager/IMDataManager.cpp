#include "IMDataManager.h"

#include "IMSearch.h"

#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "IMAutoLock.h"
#include "IMCacheFile.h"
#include "IMDoorCoords.h"
#include "IMProjection.h"
#include "IMQuadtree.h"
#include "IndoorLog.h"

namespace IMData {

using indoor_parser::Building;
using tessaryn_indoor::string;
using tessaryn_indoor::vector;

namespace {

const int kBuildingCategory = 100000001;
const int kRegionCategory = 200000001;
// Facilities are drawn as low blocks until a style says otherwise.
const float kPubConHeight = 0.3f;
// A single point gets an envelope of one metre square so it can be hit.
const double kPointHalfSize = 0.5;
// Lies just below the largest double, so the first real coordinate replaces it in the minimum and,
// negated, in the maximum.
const double kBoundStart = 1.79769e308;
// A first point equal to this pair is treated as a repeat and dropped.
const int32_t kNoPoint = -2147483647 - 1;
// Ends in a separator because entry names are appended to it directly when full paths are logged.
const char* const kCacheFolder = "cache/";
const char* const kCmsIdKey = "cmsid";

// Text of a fixed-width record field: the bytes up to the first NUL or the
// width.
string fieldString(const char* field, size_t width) {
  size_t n = indoor_parser::fieldLength(field, width);
  if (n == 0) return string();
  return string(field, n);
}

// Decimal value of a fixed-width field as atoi reads it.
int fieldInt(const char* field, size_t width) {
  // The zeroed buffer and the cut at 31 bytes keep the copy terminated for atoi even when the
  // field fills its whole width. An empty field or one that starts with a letter gives 0, and
  // "12A" gives 12.
  char text[32] = {0};
  size_t n = indoor_parser::fieldLength(field, width);
  if (n >= sizeof(text)) n = sizeof(text) - 1;
  memcpy(text, field, n);
  return atoi(text);
}

// With 5 floors in the header and 3 in the info record the result is 3; a negative count becomes
// 0, so callers can use it directly as a loop bound.
int floorNumberCount(const Building* b) {
  // The number, name and floor-block lists must agree; read only as many
  // entries as the shorter list holds.
  int n = b->header->floorCount < b->info->floorCount ? b->header->floorCount : b->info->floorCount;
  return n < 0 ? 0 : n;
}

// Formats one number the way the outline text carries it.
void appendNumber(string& out, double v) {
  // 12.5 is appended as "12.500000;". snprintf returns the length the full text would have had, so
  // a value too long for the buffer is appended as the 63 bytes that were really stored.
  char text[64];
  int n = snprintf(text, sizeof(text), "%f;", v);
  if (n > 0) out.append(text, static_cast<size_t>(n) < sizeof(text) ? n : sizeof(text) - 1);
}

// Holds the building mutex for a scope: the current building is freed only
// by a switch, which takes the same mutex.
class BuildingGuard {
 public:
  explicit BuildingGuard(pthread_mutex_t* mutex) : mMutex(mutex) { pthread_mutex_lock(mMutex); }
  ~BuildingGuard() { pthread_mutex_unlock(mMutex); }
  // A copy would unlock the mutex a second time when it went out of scope.
  BuildingGuard(const BuildingGuard&) = delete;
  BuildingGuard& operator=(const BuildingGuard&) = delete;

 private:
  pthread_mutex_t* mMutex;
};

// Reads back the version word that IMCacheFile::write stores low byte first, whatever the byte
// order of the host. The bytes 01 02 00 00 give 1 + 2 * 256 = 513.
int32_t readLe32(const unsigned char* in) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(in[i]) << (8 * i);
  return static_cast<int32_t>(u);
}

}  // namespace

// ---------------------------------------------------------------------------
// Lifecycle

IMDataManager::IMDataManager()
    : mIndexLock(false),
      mCurrentBuilding(nullptr),
      mCurrentFloor(0),
      mCurrentRenderFeature(nullptr),
      mQuadtree(nullptr),
      mSearch(nullptr),
      mRouteFeature(nullptr) {
  init();
}

// Runs from the constructor, before any other thread can know the object. It must not be run again
// on a live manager: it would initialise the mutex anew and drop the building and tree pointers
// without freeing them.
int IMDataManager::init() {
  // Recursive: the building switch builds a floor, and floor building reads
  // the current building's identifier under the same mutex.
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&mBuildingMutex, &attr);
  pthread_mutexattr_destroy(&attr);
  mAppDataPath = string();
  mCurrentBuilding = nullptr;
  mCurrentFloor = 0;
  mCurrentRenderFeature = nullptr;
  if (mQuadtree == nullptr) mQuadtree = new IMQuadtree();
  if (mSearch == nullptr) mSearch = new IMSearch();
  mRouteFeature = nullptr;
  mCurrentExtensionFeatures.drawEnabled = 1;
  return 1;
}

IMDataManager::~IMDataManager() {
  IMLOG_TRACE("~IMDataManager");
  IMLOG_MSG("dealloc");
  delete mQuadtree;
  mQuadtree = nullptr;
  delete mSearch;
  mSearch = nullptr;
  // This retires the current tree into mCachedFeatures, so it has to come before the loop that
  // empties that list. The loop does not look at holds, so every scene must have let go of its
  // tree before the manager is destroyed.
  releaseCurrentBuilding();
  {
    IMAutoLock guard(&mReleaseLock);
    for (uint32_t i = 0; i < mCachedFeatures.size(); ++i) delete mCachedFeatures[i];
    mCachedFeatures.clear();
  }
  pthread_mutex_destroy(&mBuildingMutex);
  // Shapes and pixel buffers move to the retired lists here, so those lists are released after
  // this call; in the opposite order they would be left behind.
  deleteCustomFeatures();
  releaseRetiredCustomFeatures();
  deleteExtensionFeatures();
  delete mRouteFeature;
  mRouteFeature = nullptr;
}

int IMDataManager::parseResponseData(unsigned char* data, int length, bool setCurrent) {
  if (data == nullptr || length <= 0) {
    recordCacheWrite(3, IMCacheWriteOutcome::kNoBuilding, string(), 0, 0,
                     string("nothing cached: the response is empty"));
    return 3;
  }
  unsigned char status = data[0];
  if (status != 0) {
    char message[64];
    snprintf(message, sizeof message, "nothing cached: the response carries status %d", status);
    recordCacheWrite(0, IMCacheWriteOutcome::kNoBuilding, string(), 0, 0, string(message));
    return status <= 3 ? status : 3;
  }
  Building* building = nullptr;
  int ret = parseRealData(data + 1, length - 1, building);
  if (ret != 0) return ret;
  cacheData(building, data + 1, length - 1);
  if (setCurrent) {
    // Custom shapes and extension objects lie in the previous building's
    // plane; like every other switch, this one drops them. The building
    // mutex keeps the drop and the switch together.
    pthread_mutex_lock(&mBuildingMutex);
    deleteCustomFeatures();
    deleteExtensionFeatures();
    setCurrentBuilding(building, 0);
    pthread_mutex_unlock(&mBuildingMutex);
  } else {
    indoor_parser::release_building_data(building);
  }
  return 0;
}

// `building` goes in as well as out: whatever it points to is released first, so callers must pass
// null or a building they own, not the current one. The result is 0 even when nothing could be
// decoded, so success has to be judged by whether `building` is null.
int IMDataManager::parseRealData(unsigned char* payload, int size, Building*& building) {
  IMLOG_TRACE("parseRealData");
  indoor_parser::release_building_data(building);
  building = nullptr;
  if (payload != nullptr && size >= 4) {
    building = indoor_parser::parse_data(payload, static_cast<size_t>(size));
  }
  if (building == nullptr) IMLOGD("Exception occurs while parse data.");
  return 0;
}

int IMDataManager::setCurrentBuilding(Building* building, int floor) {
  pthread_mutex_lock(&mBuildingMutex);
  // Adopting the building that is already current must not free it.
  if (building != mCurrentBuilding) indoor_parser::release_building_data(mCurrentBuilding);
  // The index points into the tree being retired, which the renderer may
  // hand back for deletion at any time now.
  clearFeaturesIndex();
  {
    IMAutoLock guard(&mReleaseLock);
    waitforReleaseFeature(mCurrentRenderFeature);
    mCurrentRenderFeature = nullptr;
  }
  mCurrentBuilding = building;
  mBuildingGeneration.fetch_add(1);
  if (floor == 0) floor = getDefaultFloor(building);
  mCurrentFloor = floor;
  IMLOGD("mCurrentFloor=%d", mCurrentFloor.load());
  if (building != nullptr) loadDataForRender();
  pthread_mutex_unlock(&mBuildingMutex);
  return 0;
}

int IMDataManager::getDefaultFloor(Building* building) {
  if (building == nullptr || building->info == nullptr) return 0;
  return building->info->defaultFloor;
}

bool IMDataManager::hasCurrentBuilding() {
  BuildingGuard guard(&mBuildingMutex);
  return mCurrentBuilding != nullptr;
}

int IMDataManager::loadDataForRender() {
  BuildingGuard guard(&mBuildingMutex);
  if (mCurrentBuilding == nullptr) return 1;
  loadFloor(mCurrentFloor);
  return 0;
}

int IMDataManager::loadDataForRender(string buildingId, int floor) {
  IMLOG_TRACE("loadDataForRender");
  // A host thread may make another building current meanwhile; the whole
  // load reads one building that stays alive until it is done.
  BuildingGuard guard(&mBuildingMutex);
  deleteCustomFeatures();
  clearRouteData();
  deleteExtensionFeatures();

  // Only a building that is really there can be "the current one": an empty
  // identifier with no building goes to the cache, which refuses it.
  if (mCurrentBuilding != nullptr && buildingId == getCurrentBuildingId()) {
    // A download kept without being shown (parseResponseData without
    // setCurrent) replaced the cached copy: the building is shown anew.
    Building* newer = cachedReplacementOfCurrent();
    if (newer != nullptr) {
      setCurrentBuilding(newer, floor);
      return 0;
    }
    if (floor == mCurrentFloor ||
        (floor == 0 && mCurrentFloor == getDefaultFloor(mCurrentBuilding))) {
      return 0;
    }
    loadFloor(floor);
    return mCurrentBuilding == nullptr ? 1 : 0;
  }
  Building* building = nullptr;
  int ret = loadFromCache(buildingId, building);
  if (ret != 0) return ret;
  // A cached file that does not decode leaves the current building alone
  // and is reported as no building, not as success.
  if (building == nullptr) return 1;
  setCurrentBuilding(building, floor);
  return 0;
}

// Returns the tree for `floor`, which the manager keeps owning, or null when neither that floor
// nor the default one can be found. The new tree is filled while only this call can reach it and
// is published at the end, so readers never see a half-built one.
IMFeature* IMDataManager::loadFloor(int floor) {
  IMLOG_TRACE("loadFloor");
  // The floor is built from the current building, which a host thread's
  // building switch frees: the switch waits until the floor is built.
  BuildingGuard guard(&mBuildingMutex);
  // The tree already on display is returned unchanged, so repeated calls neither rebuild it nor
  // invalidate pointers into it.
  if (floor == mCurrentFloor && mCurrentRenderFeature != nullptr) return mCurrentRenderFeature;
  if (mCurrentBuilding == nullptr) {
    IMLOGE("#######mCurrentBuilding == NULL");
    return nullptr;
  }
  const indoor_parser::Floor* found = nullptr;
  int count = floorNumberCount(mCurrentBuilding);
  for (int i = 0; i < count; ++i) {
    if (mCurrentBuilding->floorNumbers[i] == floor) {
      found = mCurrentBuilding->floors[i];
      break;
    }
  }
  // A missing floor leads to one retry with the default. With floors 1, 2 and 3 and default 1, a
  // request for 9 calls loadFloor(1). If the default is missing too, the inner call finds floor ==
  // d and returns null, which ends the recursion.
  if (found == nullptr || found->header == nullptr) {
    int d = getDefaultFloor(mCurrentBuilding);
    IMLOGD("findex+0=%d,1=%d", d, 1);
    if (floor == d) {
      IMLOGD("findex+0+0=%d,1=%d", d, 1);
      return nullptr;
    }
    return loadFloor(d);
  }

  IMLOGD("feature==NULL,mCurrentRenderFeatureafter");
  clearFeaturesIndex();
  IMVector2X<double> offset;
  // Has to be the first conversion: it works out `offset` from the building outline, and the
  // region, shop and facility calls below subtract that offset.
  IMFeature* root = createBuildingFeature(offset);
  IMFeature* region0 = createFloorFeatures(root, found, offset);
  if (region0 != nullptr && region0->mFeaturesCount > 0) {
    // Region 0 holds the shops, then the first and the second facility list.
    const indoor_parser::Floor_Header* h = found->header;
    // These clamps must match the ones in createFloorFeatures, which sizes region 0 by the same
    // three counts. With 10 shops, 3 entries in the first facility list and 2 in the second, they
    // take slots 0 to 9, 10 to 12 and 13 to 14. conCount needs no clamp, since
    // createPubConFeatures returns for counts below 1.
    int shops = h->shopCount > 0 ? h->shopCount : 0;
    int pubs = h->pubCount > 0 ? h->pubCount : 0;
    createShopFeatures(region0, shops, found->shops, offset);
    createPubConFeatures(region0->mFeatures + shops, IndoorMap::kFeaturePub, pubs, shops,
                         found->pubs, offset);
    createPubConFeatures(region0->mFeatures + shops + pubs, IndoorMap::kFeatureCon, h->conCount,
                         shops + pubs, found->cons, offset);
  }
  mCurrentFloor = floor;
  // The old tree goes to the end of mCachedFeatures, which keeps the list ordered by age;
  // trimRetiredFeatures and releaseFeature both rely on that order. On a first load the pointer is
  // null and nothing is retired.
  waitforReleaseFeature(mCurrentRenderFeature);
  listCustomFeaturesOfFloor(floor);
  setFloorRoutedata();
  listExtensionFeaturesOfFloor(floor);
  {
    IMAutoLock guard(&mReleaseLock);
    mCurrentRenderFeature = root;
  }
  {
    IMAutoLock guard(&mOffsetLock);
    mOffset = offset;
  }
  return root;
}

// ---------------------------------------------------------------------------
// Retired trees
//
// A renderer takes a tree for each scene it builds (holdFeature or
// holdCurrentFeature) and hands it back when the scene goes (releaseFeature).
// A retired tree that no scene holds is only waited for by host threads that
// may still read a feature they were handed; a few of those wait, older ones
// are freed at once, so a host that never draws (or draws rarely) keeps a
// bounded number of trees.

bool IMDataManager::isHeld(const IMFeature* feature) const {
  // Takes no lock itself; its callers here already have mReleaseLock. A tree may appear several
  // times in the list, once for each hold, and counts as held while one entry remains.
  for (uint32_t i = 0; i < mHeldFeatures.size(); ++i) {
    if (mHeldFeatures[i] == feature) return true;
  }
  return false;
}

// Frees the oldest trees without a hold until at most kMaxWaitingTrees of them are left; held ones
// do not count towards the limit. If the limit were 2 and the list A, B (held), C, D, three would
// be unheld and only A would be deleted.
void IMDataManager::trimRetiredFeatures() {
  uint32_t unheld = 0;
  for (uint32_t i = 0; i < mCachedFeatures.size(); ++i)
    unheld += isHeld(mCachedFeatures[i]) ? 0 : 1;
  for (uint32_t i = 0; i < mCachedFeatures.size() && unheld > kMaxWaitingTrees;) {
    if (isHeld(mCachedFeatures[i])) {
      ++i;
      continue;
    }
    // `i` is not advanced after the erase, because the next tree has moved into this slot.
    delete mCachedFeatures[i];
    mCachedFeatures.erase(i);
    --unheld;
  }
}

// Despite its name it does not block: it adds the tree to the retired list and returns. A tree
// that is already there is refused with -1, since a second entry would lead to a second delete.
int IMDataManager::waitforReleaseFeature(IMFeature* feature) {
  if (feature == nullptr) return 0;  // no tree was current
  IMAutoLock guard(&mReleaseLock);
  for (uint32_t i = 0; i < mCachedFeatures.size(); ++i) {
    if (mCachedFeatures[i] == feature) {
      IMLOGD("found == mCachedFeatures.end()=%d", 0);
      return -1;
    }
  }
  mCachedFeatures.push_back(feature);
  trimRetiredFeatures();
  return 0;
}

// The pointer is only compared, not dereferenced, so a caller may ask about a tree that has since
// been freed and gets false. A true result adds one hold, which must be given back through
// releaseFeature.
bool IMDataManager::holdFeature(IMFeature* feature) {
  IMAutoLock guard(&mReleaseLock);
  bool known = feature != nullptr && feature == mCurrentRenderFeature;
  for (uint32_t i = 0; i < mCachedFeatures.size() && !known && feature != nullptr; ++i)
    known = mCachedFeatures[i] == feature;
  if (known) mHeldFeatures.push_back(feature);
  return known;
}

// Reading the pointer and recording the hold under one lock leaves no moment in which the tree
// could be retired and freed in between. Each non-null result needs its own releaseFeature.
IMFeature* IMDataManager::holdCurrentFeature() {
  IMAutoLock guard(&mReleaseLock);
  IMFeature* feature = mCurrentRenderFeature;
  if (feature != nullptr) mHeldFeatures.push_back(feature);
  return feature;
}

// Gives back a single hold, so a tree taken by two scenes stays held after the first release. The
// -1 result is also the ordinary answer for a tree that is still current: its hold is gone, but
// there is nothing to free yet.
int IMDataManager::releaseFeature(IMFeature* feature) {
  IMAutoLock guard(&mReleaseLock);
  for (uint32_t i = 0; i < mHeldFeatures.size(); ++i) {
    if (mHeldFeatures[i] == feature) {
      mHeldFeatures.erase(i);
      break;
    }
  }
  uint32_t at = mCachedFeatures.size();
  for (uint32_t i = 0; i < mCachedFeatures.size(); ++i) {
    if (mCachedFeatures[i] == feature) {
      at = i;
      break;
    }
  }
  if (at == mCachedFeatures.size()) {
    IMLOGD("found=%d", 0);
    return -1;
  }
  // Older trees the renderer skipped go together with this one, unless
  // another scene still draws them (a scene rebuilt from the same tree).
  uint32_t kept = 0;
  // Compacts the list in place. With A, B and C retired and the last hold on B released, an unheld
  // A and B are deleted, C moves to slot 0 and the list shrinks to 1. Trees newer than the
  // released one stay even without a hold.
  for (uint32_t i = 0; i < mCachedFeatures.size(); ++i) {
    IMFeature* tree = mCachedFeatures[i];
    if (i <= at && !isHeld(tree)) {
      delete tree;
    } else {
      mCachedFeatures[kept++] = tree;
    }
  }
  mCachedFeatures.resize(kept);
  return 0;
}

int IMDataManager::releaseCurrentBuilding() { return setCurrentBuilding(nullptr, 0); }

string IMDataManager::getCurrentBuildingId() {
  pthread_mutex_lock(&mBuildingMutex);
  string id;
  if (mCurrentBuilding != nullptr && mCurrentBuilding->info != nullptr) {
    id =
        fieldString(mCurrentBuilding->info->buildingId, sizeof(mCurrentBuilding->info->buildingId));
  }
  pthread_mutex_unlock(&mBuildingMutex);
  return id;
}

// ---------------------------------------------------------------------------
// Lists of the current floor

void IMDataManager::listCustomFeaturesOfFloor(int floor) {
  // The list for the current floor only borrows its pointers from mCustomFeatures, which is why
  // deleteCustomFeatures empties both under this same lock.
  IMAutoLock guard(&mCurrentCustomFeatures.mLock);
  bool hadAny = mCurrentCustomFeatures.mFeatures.size() > 0;
  mCurrentCustomFeatures.mFeatures.clear();
  for (uint32_t i = 0; i < mCustomFeatures.size(); ++i) {
    if (mCustomFeatures[i]->mFloor == floor)
      mCurrentCustomFeatures.mFeatures.push_back(mCustomFeatures[i]);
  }
  // Emptying the list is a change too: the renderer must drop the old shapes.
  if (hadAny || mCurrentCustomFeatures.mFeatures.size() > 0) mCurrentCustomFeatures.changed = 1;
}

void IMDataManager::listExtensionFeaturesOfFloor(int floor) {
  IMAutoLock guard(&mCurrentExtensionFeatures.mLock);
  mCurrentExtensionFeatures.mFeatures.clear();
  // Besides saving work, this guards the read of element 0 below.
  if (mExtensionFeatures.size() == 0) return;
  // Every object of one blob shares the blob's floor list.
  const vector<int>& floors = mExtensionFeatures[0]->mExtensionInfo.floorIndexes;
  bool shown = false;
  for (uint32_t i = 0; i < floors.size() && !shown; ++i) shown = floors[i] == floor;
  if (!shown) return;
  for (uint32_t i = 0; i < mExtensionFeatures.size(); ++i) {
    mCurrentExtensionFeatures.mFeatures.push_back(mExtensionFeatures[i]);
  }
  mCurrentExtensionFeatures.changed = 1;
}

void IMDataManager::deleteCustomFeatures() {
  IMAutoLock guard(&mCurrentCustomFeatures.mLock);
  // The render layer may still hold these: retire them until it lets go.
  for (uint32_t i = 0; i < mCustomFeatures.size(); ++i)
    mRetiredCustomFeatures.push_back(mCustomFeatures[i]);
  mCustomFeatures.clear();
  // The map is cleared right after, so its pixel pointers are moved to the retired list first; a
  // renderer may still be reading the images.
  ShapePropMap::iterator it(&mCustomShapeProps);
  while (it.next()) mRetiredCustomPixels.push_back(it.value().imagePixels);
  mCustomShapeProps.clear();
  mCurrentCustomFeatures.mFeatures.clear();
  mCurrentCustomFeatures.changed = 1;
  trimRetiredCustomFeatures();
}

// Unlike custom shapes, these objects are deleted immediately. Code that reads them through the
// current list therefore has to keep this lock while it uses them.
void IMDataManager::deleteExtensionFeatures() {
  IMAutoLock guard(&mCurrentExtensionFeatures.mLock);
  for (uint32_t i = 0; i < mExtensionFeatures.size(); ++i) delete mExtensionFeatures[i];
  mExtensionFeatures.clear();
  mCurrentExtensionFeatures.mFeatures.clear();
  // The renderer must drop what it built from the deleted objects.
  mCurrentExtensionFeatures.changed = 1;
}

// ---------------------------------------------------------------------------
// Feature construction

IMFeature* IMDataManager::createBuildingFeature(IMVector2X<double>& offset) {
  IMFeature* f = new IMFeature;
  f->mType = IndoorMap::kFeatureBuilding;
  f->mIndex = 0;
  f->mCategory = kBuildingCategory;
  // Without building information the root stays bare, with no identifier or geometry, and `offset`
  // is left as it was passed in.
  if (mCurrentBuilding == nullptr || mCurrentBuilding->info == nullptr) return f;
  const indoor_parser::Building_Info* info = mCurrentBuilding->info;
  f->mId = fieldString(info->sourceId, sizeof(info->sourceId));
  f->mProperties[kCmsIdKey] = fieldString(info->buildingId, sizeof(info->buildingId));
  setIMFeatureGeometry(f, mCurrentBuilding->outline, info->outlineCount, info->origin, offset,
                       true);
  return f;
}

IMFeature* IMDataManager::createFloorFeatures(IMFeature* building,
                                              const indoor_parser::Floor* floor,
                                              IMVector2X<double>& offset) {
  // Returns region 0, the parent of all shops and facilities, or null when the floor has no
  // regions; loadFloor then publishes a tree without them.
  if (building == nullptr || floor == nullptr || floor->header == nullptr) return nullptr;
  if (mCurrentBuilding == nullptr || mCurrentBuilding->info == nullptr) return nullptr;
  const indoor_parser::Floor_Header* h = floor->header;
  if (h->regionCount <= 0 || floor->regions == nullptr) return nullptr;
  const indoor_parser::Geo_Point& origin = mCurrentBuilding->info->origin;
  string floorId = fieldString(h->floorId, sizeof(h->floorId));
  // The children are created before pointers into mFeatures are taken. All regions carry the same
  // floor identifier and differ by mIndex.
  building->setFeaturesCount(h->regionCount);
  for (int i = 0; i < h->regionCount; ++i) {
    IMFeature* region = &building->mFeatures[i];
    region->mType = IndoorMap::kFeatureRegion;
    region->mId = floorId;
    region->mIndex = i;
    region->mCategory = kRegionCategory;
    const indoor_parser::Region* r = floor->regions[i];
    if (r != nullptr) setIMFeatureGeometry(region, r->points, r->pointCount, origin, offset, false);
  }
  // Only region 0 is given a floor number and children here. getCurrentFloorOutline and
  // getAllFeaturesOnCurrentFloor select regions by comparing mFloor with the current floor.
  IMFeature* region0 = &building->mFeatures[0];
  int shops = h->shopCount > 0 ? h->shopCount : 0;
  int pubs = h->pubCount > 0 ? h->pubCount : 0;
  int cons = h->conCount > 0 ? h->conCount : 0;
  region0->mFloor = h->floorNumber;
  region0->setFeaturesCount(shops + pubs + cons);
  for (int i = 0; i < region0->mFeaturesCount; ++i) region0->mFeatures[i].mFloor = h->floorNumber;
  return region0;
}

void IMDataManager::createShopFeatures(IMFeature* region0, int count,
                                       const indoor_parser::Shop_Item* const* shops,
                                       IMVector2X<double>& offset) {
  if (count < 1 || region0 == nullptr || shops == nullptr || region0->mFeatures == nullptr) return;
  if (mCurrentBuilding == nullptr || mCurrentBuilding->info == nullptr) return;
  // Keeps the loop inside the child array that createFloorFeatures made.
  if (count > region0->mFeaturesCount) count = region0->mFeaturesCount;
  const indoor_parser::Geo_Point& origin = mCurrentBuilding->info->origin;
  for (int j = 0; j < count; ++j) {
    // A missing record leaves its slot as a default feature and does not move the later shops up,
    // so a shop's mIndex stays equal to its position in both arrays.
    if (shops[j] == nullptr || shops[j]->shop == nullptr) continue;
    const indoor_parser::Shop* s = shops[j]->shop;
    IMFeature* f = &region0->mFeatures[j];
    f->mType = IndoorMap::kFeatureShop;
    f->mId = fieldString(s->sourceId, sizeof(s->sourceId));
    f->mName = fieldString(s->name, sizeof(s->name));
    f->mCmsId = fieldString(s->cmsId, sizeof(s->cmsId));
    f->mProperties[kCmsIdKey] = f->mCmsId;
    f->mIndex = j;
    f->mCategory = fieldInt(s->category, sizeof(s->category));
    f->mBrand = fieldInt(s->brandId, sizeof(s->brandId));
    setIMFeatureGeometry(f, shops[j]->points, s->pointCount, origin, offset, false);
  }
}

// `first` must point to at least `count` features, as no bound is checked here. `indexBase` is the
// slot of `first` within region 0, which keeps mIndex counting on from the list before: with 10
// shops and 3 entries ahead of it, the second record of the last list gets 13 + 1 = 14.
void IMDataManager::createPubConFeatures(IMFeature* first, int type, int count, int indexBase,
                                         const indoor_parser::Pub_Con* records,
                                         IMVector2X<double>& offset) {
  if (count < 1 || first == nullptr || records == nullptr) return;
  if (mCurrentBuilding == nullptr || mCurrentBuilding->info == nullptr) return;
  const indoor_parser::Geo_Point& origin = mCurrentBuilding->info->origin;
  for (int k = 0; k < count; ++k) {
    const indoor_parser::Pub_Con& r = records[k];
    IMFeature* f = first + k;
    f->mType = type;
    f->mId = fieldString(r.sourceId, sizeof(r.sourceId));
    f->mName = fieldString(r.name, sizeof(r.name));
    f->mProperties[kCmsIdKey] = fieldString(r.cmsId, sizeof(r.cmsId));
    f->mIndex = indexBase + k;
    f->mCategory = fieldInt(r.category, sizeof(r.category));
    f->mStyle.mHeight = kPubConHeight;
    // The location is passed as an outline of one point, which setIMFeatureGeometry widens to a
    // box that can be hit.
    setIMFeatureGeometry(f, &r.location, 1, origin, offset, false);
  }
}

void IMDataManager::setIMFeatureGeometry(IMFeature* feature,
                                         const indoor_parser::Offset_Point* points, int count,
                                         const indoor_parser::Geo_Point& origin,
                                         IMVector2X<double>& offset, bool establishOffset) {
  if (feature == nullptr || count <= 0 || points == nullptr) {
    IMLOG_MSG("setIMFeatureEnvelope: feature is null.");
    return;
  }
  // Consecutive repeats add nothing to an outline and make zero-length edges.
  int kept = 0;
  int32_t lastX = kNoPoint, lastY = kNoPoint;
  // Counts the points first, so that the array gets its exact size. The skip test must stay
  // identical to the one in the second loop, or `n` would not match the points reserved. Only
  // neighbours are compared: (0,0), (0,0), (5,0), (0,0) keeps three points, the closing one
  // included.
  for (int i = 0; i < count; ++i) {
    if (points[i].dx == lastX && points[i].dy == lastY) continue;
    lastX = points[i].dx;
    lastY = points[i].dy;
    ++kept;
  }
  feature->mGeometry.setPointsCount(kept);
  if (feature->mGeometry.mPointsCount != kept) return;  // out of memory: keep nothing new

  double minX = kBoundStart, minY = kBoundStart, maxX = -kBoundStart, maxY = -kBoundStart;
  lastX = kNoPoint;
  lastY = kNoPoint;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (points[i].dx == lastX && points[i].dy == lastY) continue;
    lastX = points[i].dx;
    lastY = points[i].dy;
    // Record coordinates are millionths of a degree relative to the building's origin, so a dx of
    // 1500 moves the point 0.0015 degrees east.
    double lon = origin.longitude + points[i].dx * 1e-6;
    double lat = origin.latitude + points[i].dy * 1e-6;
    double x = 0, y = 0;
    IMProjection::longLatToMeters(lon, lat, x, y);
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
    // While the offset is being established it is not known until every point has been seen, so
    // the points are stored in absolute metres and shifted afterwards.
    if (establishOffset) {
      feature->mGeometry.mPoints[n] = IMVector3X<double>(x, y, 0);
    } else {
      feature->mGeometry.mPoints[n] = IMVector3X<double>(x - offset.x, y - offset.y, 0);
    }
    ++n;
  }
  // The offset is the centre of the outline's bounding box, not the mean of its points. An outline
  // reaching from x = 100 to x = 300 gives an offset of 200 and stored points from -100 to 100.
  // The small numbers keep their precision when they are later turned into floats.
  if (establishOffset) {
    offset = IMVector2X<double>((minX + maxX) / 2, (minY + maxY) / 2);
    for (int i = 0; i < n; ++i) {
      feature->mGeometry.mPoints[i].x -= offset.x;
      feature->mGeometry.mPoints[i].y -= offset.y;
    }
  }
  // The bounds were gathered in absolute metres in both modes, so they are shifted here whether or
  // not the offset is new.
  minX -= offset.x;
  maxX -= offset.x;
  minY -= offset.y;
  maxY -= offset.y;
  // The envelope is ordered left, top, right, bottom, with y growing upwards. A single point at
  // (10, 20) ends up with (9.5, 20.5, 10.5, 19.5) after the widening below.
  feature->mEnvelope = IndoorMap::IMVector4X<double>(minX, maxY, maxX, minY);
  feature->mCenter = IMVector2X<float>(static_cast<float>((minX + maxX) / 2),
                                       static_cast<float>((minY + maxY) / 2));
  if (count == 1) {
    feature->mEnvelope = IndoorMap::IMVector4X<double>(
        minX - kPointHalfSize, maxY + kPointHalfSize, maxX + kPointHalfSize, minY - kPointHalfSize);
  }
}

// ---------------------------------------------------------------------------
// Conversions

IMVector2X<double> IMDataManager::currentOffset() {
  // Returns a copy made under the lock, so x and y belong to the same floor load even when another
  // thread is publishing a new offset.
  IMAutoLock guard(&mOffsetLock);
  return mOffset;
}

// Subtracts the same offset as setIMFeatureGeometry, so the result can be compared directly with
// the points of the current tree. The floor passes through unchanged as z.
IMVector3X<double> IMDataManager::longLatToMeters(double lon, double lat, int floor) {
  double x = 0, y = 0;
  IMProjection::longLatToMeters(lon, lat, x, y);
  IMVector2X<double> offset = currentOffset();
  return IMVector3X<double>(x - offset.x, y - offset.y, floor);
}

IMVector3X<double> IMDataManager::longLatToMeters(IMVector3X<double> p) {
  double x = 0, y = 0;
  IMProjection::longLatToMeters(p.x, p.y, x, y);
  IMVector2X<double> offset = currentOffset();
  return IMVector3X<double>(x - offset.x, y - offset.y, p.z);
}

// Reverses longLatToMeters: the offset is added back first, because the projection works in
// absolute metres. z is carried over untouched.
IMVector3X<double> IMDataManager::meterToLongLat(IMVector3X<double> p) {
  double lon = 0, lat = 0;
  IMVector2X<double> offset = currentOffset();
  IMProjection::meterToLongLat(p.x + offset.x, p.y + offset.y, lon, lat);
  return IMVector3X<double>(lon, lat, p.z);
}

// ---------------------------------------------------------------------------
// Building cache

bool IMDataManager::isCacheableBuildingId(const string& buildingId) {
  return IMCacheFile::isEntryName(buildingId.text(), buildingId.length());
}

string IMDataManager::cacheDirectory() const {
  // Appended rather than concatenated: the path is empty until the host sets it.
  string dir(mAppDataPath);
  dir += kCacheFolder;
  return dir;
}

void IMDataManager::setAppDataPath(const char* path) {
  mAppDataPath = (path != nullptr && path[0] != 0) ? string(path) : string();
  size_t n = mAppDataPath.length();
  if (n == 0) return;
  char last = mAppDataPath[n - 1];
  if (last != '/' && last != '\\') mAppDataPath += "/";
  makeDataDirs();
  // Writers killed part-way leave their partial files; nobody else will.
  IMCacheFile::removeStalePartials(cacheDirectory());
}

int IMDataManager::makeDataDirs() {
  string dir = cacheDirectory();
  DIR* d = opendir(dir.text());
  if (d != nullptr) {
    closedir(d);
    return 0;
  }
  // mkdir creates just this last folder, so the application's data folder must already exist. A
  // failure is only logged and the function still returns 0; it shows up later, when a cache file
  // cannot be opened.
  int ret = mkdir(dir.text(), 0775);
  IMLOGD("ret=%d", ret);
  return 0;
}

int IMDataManager::cacheData(const Building* building, const unsigned char* payload, int size) {
  typedef IMCacheWriteOutcome Outcome;
  if (building == nullptr || building->info == nullptr || building->header == nullptr) {
    return recordCacheWrite(2, Outcome::kNoBuilding, string(), 0, 0,
                            string("nothing cached: the payload does not decode to a building"));
  }
  string id = fieldString(building->info->buildingId, sizeof(building->info->buildingId));
  int version = building->header->dataVersion;
  if (mAppDataPath.empty()) {
    return recordCacheWrite(1, Outcome::kNoDataPath, id, version, 0,
                            id + " not cached: no application data path is set");
  }
  string dir = cacheDirectory();
  if (!isCacheableBuildingId(id)) {
    return recordCacheWrite(
        -1, Outcome::kRefused, id, version, 0,
        string("not cached: the building identifier '") + id + "' cannot name a cache file");
  }
  if (dir.length() >= CacheDataThreadInfo::kDirectorySize ||
      id.length() >= CacheDataThreadInfo::kBuildingIdSize || payload == nullptr || size < 0) {
    return recordCacheWrite(-1, Outcome::kRefused, id, version, 0,
                            id + " not cached: the cache path " + dir + " is too long");
  }
  CacheDataThreadInfo* job =
      static_cast<CacheDataThreadInfo*>(calloc(1, sizeof(CacheDataThreadInfo)));
  unsigned char* copy = static_cast<unsigned char*>(malloc(size > 0 ? size : 1));
  if (job == nullptr || copy == nullptr) {
    free(job);
    free(copy);
    return recordCacheWrite(-1, Outcome::kWriteFailed, id, version, ENOMEM,
                            id + " not cached: no memory for the copy of the payload");
  }
  memcpy(job->directory, dir.text(), dir.length());
  memcpy(job->buildingId, id.text(), id.length());
  job->dataVersion = version;
  job->size = size;
  job->payload = copy;
  if (size > 0) memcpy(job->payload, payload, size);
  return doCacheData(job);
}

namespace {

// strerror_r has the GNU form on glibc (returns the text) and the XSI form
// on musl, which the web build uses (returns 0 and fills the buffer): the
// overload picks whichever the C library declares.
[[maybe_unused]] const char* strerrorText(const char* text, const char*) { return text; }
[[maybe_unused]] const char* strerrorText(int rc, const char* buffer) {
  return rc == 0 ? buffer : nullptr;
}

// The text of an errno, safe on any thread.
string errorText(int error) {
  char buffer[128];
  buffer[0] = '\0';
  const char* text = strerrorText(strerror_r(error, buffer, sizeof buffer), buffer);
  return string(text != nullptr ? text : "unknown error");
}

}  // namespace

int IMDataManager::doCacheData(void* jobPointer) {
  CacheDataThreadInfo* job = static_cast<CacheDataThreadInfo*>(jobPointer);
  if (job == nullptr) return -1;
  string directory(job->directory);
  string id(job->buildingId);
  bool failedOpen = false;
  int rc = IMCacheFile::write(directory, id, job->dataVersion, job->payload, job->size, failedOpen);
  int error = rc != 0 ? errno : 0;
  char detail[96];
  string path = directory + id;
  if (rc == 0) {
    snprintf(detail, sizeof detail, " version %d cached (%d bytes) as ", job->dataVersion,
             job->size + 4);
    recordCacheWrite(0, IMCacheWriteOutcome::kWritten, id, job->dataVersion, 0, id + detail + path);
  } else {
    // The host learns of it through the cache status class; the log keeps
    // the trace for those who read it.
    IMLOGE("doCacheData failed %s file: %s errno=%d", failedOpen ? "open" : "write", path.text(),
           error);
    snprintf(detail, sizeof detail, " version %d not cached: could not %s ", job->dataVersion,
             failedOpen ? "create" : "write");
    recordCacheWrite(
        -1, IMCacheWriteOutcome::kWriteFailed, id, job->dataVersion, error,
        id + detail + path + ": " + errorText(error) + " (the previous copy, if any, stays)");
  }
  releaseCacheDataThreadInfo(job);
  return rc;
}

int IMDataManager::recordCacheWrite(int result, int code, const string& id, int version, int error,
                                    const string& message) {
  if (code != IMCacheWriteOutcome::kWritten && code != IMCacheWriteOutcome::kWriteFailed) {
    // Write failures have logged their own line with the errno.
    if (code == IMCacheWriteOutcome::kRefused) {
      IMLOGE("%s", message.text());
    } else {
      IMLOGD("%s", message.text());
    }
  }
  IMAutoLock guard(&mCacheWriteLock);
  mLastCacheWrite.code = code;
  mLastCacheWrite.buildingId = id;
  mLastCacheWrite.dataVersion = version;
  mLastCacheWrite.error = error;
  mLastCacheWrite.message = message;
  return result;
}

IMCacheWriteOutcome IMDataManager::lastCacheWrite() {
  IMAutoLock guard(&mCacheWriteLock);
  return mLastCacheWrite;
}

void IMDataManager::releaseCacheDataThreadInfo(CacheDataThreadInfo* job) {
  if (job == nullptr) return;
  // free accepts null, so a job whose payload could not be allocated can be released the same way.
  free(job->payload);
  free(job);
}

// Returns 2 when the identifier is refused or has no entry. An entry that is unreadable, too short
// or undecodable still returns 0 with `building` set to null, so callers must check both.
int IMDataManager::loadFromCache(string buildingId, Building*& building) {
  IMLOG_TRACE("loadFromCache");
  if (!isCacheableBuildingId(buildingId)) {
    IMLOGD("loadFromCache refused building id: %s", buildingId.text());
    return 2;
  }
  unsigned char* data = nullptr;
  size_t size = 0;
  IMCacheFile::ReadResult read = IMCacheFile::read(cacheDirectory(), buildingId, data, size);
  if (read == IMCacheFile::kNoEntry) {
    IMLOGD("fp=0x%llX", 0ULL);
    IMLOGD("fileFullName=%s", (cacheDirectory() + buildingId).text());
    return 2;
  }
  IMLOG_STEP("read");
  int ret;
  // The first four bytes are the version word that IMCacheFile::write puts before the payload, so
  // a file of 1000 bytes decodes 996. The cast to int cannot overflow, because larger files than
  // kMaxFileBytes are rejected by the read.
  if (read == IMCacheFile::kRead && size >= 4) {
    ret = parseRealData(data + 4, static_cast<int>(size - 4), building);
  } else {
    ret = parseRealData(nullptr, 0, building);
  }
  IMLOG_STEP("decode");
  free(data);
  return ret;
}

// Reads only the leading version word, without decoding the building. 0 stands for a refused
// identifier, a missing entry and a file shorter than four bytes alike.
int IMDataManager::getBuildingDataVersion(string buildingId) {
  if (!isCacheableBuildingId(buildingId)) return 0;
  unsigned char version[4];
  int readSize = IMCacheFile::readHead(cacheDirectory(), buildingId, version, 4);
  if (readSize < 0) {
    IMLOG_NULL(fp);
    return 0;
  }
  IMLOGD("readSize=%d", readSize);
  return readSize == 4 ? readLe32(version) : 0;
}

vector<string> IMDataManager::getCachedBuildingIds() { return IMCacheFile::list(cacheDirectory()); }

int IMDataManager::clearBuildingCache(string buildingId) {
  if (!isCacheableBuildingId(buildingId)) return -1;
  return IMCacheFile::remove(cacheDirectory(), buildingId);
}

int IMDataManager::clearCache() { return IMCacheFile::clear(cacheDirectory()); }

// ---------------------------------------------------------------------------
// Building and floor queries

Building* IMDataManager::cachedReplacementOfCurrent() {
  BuildingGuard guard(&mBuildingMutex);
  if (mCurrentBuilding == nullptr || mCurrentBuilding->header == nullptr) return nullptr;
  string id = getCurrentBuildingId();
  if (!isCacheableBuildingId(id)) return nullptr;
  unsigned char head[4];
  if (IMCacheFile::readHead(cacheDirectory(), id, head, 4) != 4) return nullptr;
  int32_t cached = readLe32(head);
  if (cached == mCurrentBuilding->header->dataVersion) return nullptr;
  Building* newer = nullptr;
  loadFromCache(id, newer);
  // A cached copy that does not decode leaves the shown building in place.
  if (newer == nullptr) {
    IMLOGE("cached version %d of %s does not decode; keeping version %d", cached, id.text(),
           mCurrentBuilding->header->dataVersion);
    return nullptr;
  }
  IMLOGD("reloading %s: version %d shown, version %d cached", id.text(),
         mCurrentBuilding->header->dataVersion, cached);
  return newer;
}

Building* IMDataManager::buildingForQuery(const string& buildingId, bool makeCurrent, bool& owned) {
  owned = false;
  Building* building = nullptr;
  // A newer cached copy of the current building replaces it on the floor
  // shown; another building starts on its default floor.
  int floor = 0;
  if (mCurrentBuilding != nullptr && buildingId == getCurrentBuildingId()) {
    building = cachedReplacementOfCurrent();
    if (building == nullptr) return mCurrentBuilding;
    floor = mCurrentFloor;
  } else {
    loadFromCache(buildingId, building);
  }
  if (building == nullptr) return nullptr;
  if (makeCurrent) {
    // Custom shapes, the route and extension objects were placed in the
    // previous building's plane; switching buildings drops them as a
    // building load does.
    deleteCustomFeatures();
    clearRouteData();
    deleteExtensionFeatures();
    setCurrentBuilding(building, floor);
    return mCurrentBuilding;
  }
  owned = true;
  return building;
}

// More than a lookup: asking about another cached building makes it current, drops the custom
// shapes, route and extension objects and builds its default floor. When the building cannot be
// loaded, the current one stays and the result holds only the requested identifier, with both
// numbers 0.
IMBuildingInfo IMDataManager::getBuildingInfo(string buildingId) {
  IMBuildingInfo result;
  pthread_mutex_lock(&mBuildingMutex);
  bool owned = false;
  Building* building = buildingForQuery(buildingId, true, owned);
  if (building == nullptr || building->info == nullptr) {
    IMLOG_NULL(building);
    result.buildingId = buildingId;
  } else {
    const indoor_parser::Building_Info* info = building->info;
    result.floorCount = info->floorCount;
    result.defaultFloor = info->defaultFloor;
    result.name = fieldString(info->name, sizeof(info->name));
    result.altName = fieldString(info->altName, sizeof(info->altName));
    result.buildingId = fieldString(info->buildingId, sizeof(info->buildingId));
  }
  pthread_mutex_unlock(&mBuildingMutex);
  return result;
}

// Switches buildings just as getBuildingInfo does. Because the switch was requested, `owned` stays
// false and there is nothing to release; an unknown building gives an empty list.
vector<IMFloorInfo> IMDataManager::getBuildingFloors(string buildingId) {
  vector<IMFloorInfo> floors;
  pthread_mutex_lock(&mBuildingMutex);
  bool owned = false;
  Building* building = buildingForQuery(buildingId, true, owned);
  if (building != nullptr) {
    int count = floorNumberCount(building);
    for (int i = 0; i < count; ++i) {
      IMFloorInfo info;
      info.floorNumber = building->floorNumbers[i];
      info.shortName =
          fieldString(building->floorShortNames[i], indoor_parser::kFloorShortNameSize);
      info.longName = fieldString(building->floorNames[i], indoor_parser::kFloorNameSize);
      floors.push_back(info);
    }
  }
  pthread_mutex_unlock(&mBuildingMutex);
  return floors;
}

// Unlike the two queries above, this one leaves the current building alone: another building is
// decoded into a temporary copy, which is freed once its numbers have been copied out.
vector<int> IMDataManager::getBuildingFloorIndexes(string buildingId) {
  vector<int> numbers;
  pthread_mutex_lock(&mBuildingMutex);
  bool owned = false;
  Building* building = buildingForQuery(buildingId, false, owned);
  if (building != nullptr && building->info != nullptr) {
    int count = building->info->floorCount > 0 ? building->info->floorCount : 0;
    for (int i = 0; i < count; ++i) numbers.push_back(building->floorNumbers[i]);
  }
  if (owned) indoor_parser::release_building_data(building);
  pthread_mutex_unlock(&mBuildingMutex);
  return numbers;
}

namespace {

// p lies inside the ring or on its boundary (within a centimetre).
bool onOrInsideRing(const IndoorMap::IMGeometry& ring, const IndoorMap::IMVector3X<double>& p) {
  const int n = ring.mPointsCount;
  bool inside = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    const IndoorMap::IMVector3X<double>& a = ring.mPoints[i];
    const IndoorMap::IMVector3X<double>& b = ring.mPoints[j];
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    const double ex = a.x + dx * t - p.x, ey = a.y + dy * t - p.y;
    if (ex * ex + ey * ey < 1e-4) return true;
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * dx / dy) inside = !inside;
  }
  return inside;
}

// A region lying wholly within one of the parts before it (a service core,
// an atrium void) is no part of its own.
bool withinEarlierPart(const IMFeature* regions, int index) {
  const IndoorMap::IMGeometry& ring = regions[index].mGeometry;
  for (int k = 0; k < index; ++k) {
    const IndoorMap::IMGeometry& part = regions[k].mGeometry;
    if (part.mPointsCount < 3 || part.mPoints == nullptr) continue;
    bool all = true;
    for (int i = 0; i < ring.mPointsCount && all; ++i) all = onOrInsideRing(part, ring.mPoints[i]);
    if (all) return true;
  }
  return false;
}

}  // namespace

// Every part of the floor: the tree's regions all belong to it, though only
// the first carries the floor number; regions within an earlier part (a
// core, a void) add nothing to the outline. A floor of one part reads as
// before; with several parts each ring is written closed (its first point
// again at its end unless it ends there already), so that a reader of the
// flat list can tell where one part ends and the next begins.
string IMDataManager::getCurrentFloorOutline() {
  string out;
  IMAutoLock guard(&mReleaseLock);
  IMFeature* root = mCurrentRenderFeature;
  if (root == nullptr || root->mFeaturesCount == 0) return out;
  if (root->mFeatures[0].mFloor != mCurrentFloor) return out;
  IMVector2X<double> offset = currentOffset();
  std::vector<int> parts;
  for (int i = 0; i < root->mFeaturesCount; ++i) {
    const IndoorMap::IMGeometry& ring = root->mFeatures[i].mGeometry;
    if (ring.mPointsCount == 0 || ring.mPoints == nullptr) continue;
    if (!withinEarlierPart(root->mFeatures, i)) parts.push_back(i);
  }
  for (int i : parts) {
    const IndoorMap::IMGeometry& ring = root->mFeatures[i].mGeometry;
    const int count = ring.mPointsCount;
    for (int k = 0; k < count; ++k) {
      appendNumber(out, ring.mPoints[k].x + offset.x);
      appendNumber(out, ring.mPoints[k].y + offset.y);
    }
    const bool closed = ring.mPoints[count - 1].x == ring.mPoints[0].x &&
                        ring.mPoints[count - 1].y == ring.mPoints[0].y;
    if (parts.size() > 1 && !closed) {
      appendNumber(out, ring.mPoints[0].x + offset.x);
      appendNumber(out, ring.mPoints[0].y + offset.y);
    }
  }
  return out;
}

// The pointers lead into the current tree, and the lock ends with this call. They stay usable only
// until that tree is retired and freed, so a caller that keeps them longer should first take a
// hold on the tree.
vector<IMFeature*> IMDataManager::getAllFeaturesOnCurrentFloor() {
  vector<IMFeature*> features;
  IMAutoLock guard(&mReleaseLock);
  IMFeature* root = mCurrentRenderFeature;
  if (root == nullptr) return features;
  for (int i = 0; i < root->mFeaturesCount; ++i) {
    IMFeature& region = root->mFeatures[i];
    if (region.mFloor != mCurrentFloor || region.mFeaturesCount == 0) continue;
    for (int k = 0; k < region.mFeaturesCount; ++k) features.push_back(&region.mFeatures[k]);
  }
  return features;
}

string IMDataManager::parseDoorData(string text) { return IndoorMap::parseDoorCoords(text); }

}  // namespace IMData
