/*
 * Hands out one shared route graph for the current building and lets only one thread at a time
 * build it. forQuery and prepare both go through acquire, which compares the stored generation
 * with the data manager's and then returns the stored graph, reports a build in progress, waits
 * for it, or claims the build by setting mBuilding. The claiming thread runs build with mLock
 * released: it copies the building under the building mutex, publishes the identifier under mLock,
 * and links with neither lock held. Back in acquire, the result is stored under mLock and the
 * waiters are woken.
 */
#include "IMWayfinderCache.h"

#include <cjson/cJSON.h>
#include <pthread.h>

#include <new>

#include "IMDataManager.h"
#include "indoorparser.h"

namespace IMData {

namespace {

// Holds the building mutex for a scope, also when the copy runs out of memory.
class BuildingLock {
 public:
  explicit BuildingLock(pthread_mutex_t* mutex) : mMutex(mutex) { pthread_mutex_lock(mMutex); }
  ~BuildingLock() { pthread_mutex_unlock(mMutex); }
  BuildingLock(const BuildingLock&) = delete;
  BuildingLock& operator=(const BuildingLock&) = delete;

 private:
  pthread_mutex_t* mMutex;
};

}  // namespace

IMWayfinderCache::IMWayfinderCache(IMDataManager* manager) : mManager(manager) {}

std::shared_ptr<const IMWayfinder> IMWayfinderCache::forQuery(Readiness& readiness,
                                                              std::string& why,
                                                              std::string* preparingId) {
  return acquire(false, readiness, why, preparingId);
}

std::shared_ptr<const IMWayfinder> IMWayfinderCache::prepare(Readiness& readiness,
                                                             std::string& why) {
  return acquire(true, readiness, why, nullptr);
}

// One loop for both callers: take the graph when it is the current
// building's, build it when nobody does, and otherwise answer at once (a
// query) or wait for that build and look again (prepare).
std::shared_ptr<const IMWayfinder> IMWayfinderCache::acquire(bool wait, Readiness& readiness,
                                                             std::string& why,
                                                             std::string* preparingId) {
  std::unique_lock<std::mutex> lock(mLock);
  for (;;) {
    if (mManager == nullptr) {
      readiness = kNoGraph;
      why = "no data manager";
      return nullptr;
    }
    // A switch does not clear the stored graph, it only stops matching: one built from generation
    // 4 is passed over once the counter reads 5. mHasPlanner keeps the initial mGeneration of 0
    // from matching before any graph exists.
    if (mHasPlanner && mGeneration == mManager->buildingGeneration()) {
      readiness = kReady;
      return mPlanner;
    }
    if (!mBuilding) break;
    if (!wait) {
      readiness = kPreparing;
      why = "the route graph is being prepared";
      if (preparingId != nullptr) *preparingId = mBuildingId;
      return nullptr;
    }
    // The wait releases mLock. After waking, every test runs again, so a spurious wake, a failed
    // build or another switch is covered, and this thread may become the builder itself.
    mBuilt.wait(lock);
  }
  // Set before the unlock, so that no second thread gets past the mBuilding test while the lock is
  // free.
  mBuilding = true;
  lock.unlock();
  unsigned generation = 0;
  std::string buildingId;
  std::shared_ptr<const IMWayfinder> fresh = build(generation, buildingId, why);
  lock.lock();
  mBuilding = false;
  mBuildingId.clear();
  // A failed build keeps the older graph and its generation together, so the generation test still
  // judges it correctly.
  if (fresh) {
    mPlanner = fresh;
    mGeneration = generation;
    mHasPlanner = true;
  }
  mBuilt.notify_all();
  readiness = fresh ? kReady : kNoGraph;
  return fresh;
}

std::shared_ptr<const IMWayfinder> IMWayfinderCache::build(unsigned& generation,
                                                           std::string& buildingId,
                                                           std::string& why) {
  try {
    std::shared_ptr<IMWayfinder> fresh = std::make_shared<IMWayfinder>();
    int read = 0;
    {
      // Only the copy out of the building happens under the building lock;
      // the graph is linked after it is released.
      BuildingLock guard(&mManager->mBuildingMutex);
      const indoor_parser::Building* b = mManager->mCurrentBuilding;
      // Taken in the same locked scope as the copy, so that the number stored with the graph
      // belongs to the building that was read.
      generation = mManager->buildingGeneration();
      if (b != nullptr && b->info != nullptr) {
        buildingId.assign(
            b->info->buildingId,
            indoor_parser::fieldLength(b->info->buildingId, sizeof b->info->buildingId));
      }
      read = fresh->read(b, &why);
    }
    if (read != 0) return nullptr;
    {
      // The building mutex is already released here, so the two locks are never nested in this
      // method.
      std::lock_guard<std::mutex> guard(mLock);
      mBuildingId = buildingId;
    }
    if (mBeforeLink) mBeforeLink();
    fresh->link();
    return fresh;
  } catch (const std::bad_alloc&) {
    why = "not enough memory for the route graph";
    return nullptr;
  }
}

IMRouteResult IMWayfinderCache::preparingResult(const std::string& buildingId) {
  IMRouteResult r;
  r.status = IMWayfinder::kPreparing;
  r.message =
      "preparing the route graph of " +
      (buildingId.empty() ? std::string("the current building") : "building " + buildingId) +
      "; ask again shortly";
  cJSON* doc = cJSON_CreateObject();
  cJSON* routes = cJSON_AddArrayToObject(doc, "route");
  cJSON* route = cJSON_CreateObject();
  cJSON_AddItemToArray(routes, route);
  cJSON_AddStringToObject(route, "status", std::to_string(r.status).c_str());
  cJSON_AddStringToObject(route, "buildingId", buildingId.c_str());
  cJSON_AddStringToObject(route, "message", r.message.c_str());
  char* text = cJSON_PrintUnformatted(doc);
  // cJSON_PrintUnformatted gives null when it cannot allocate; json is then empty, while status
  // and message still carry the answer.
  r.json = text ? text : "";
  cJSON_free(text);
  cJSON_Delete(doc);
  return r;
}

}  // namespace IMData
