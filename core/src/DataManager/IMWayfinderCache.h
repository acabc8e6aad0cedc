// The route planner's graph of the current building, shared by every thread
// that plans. Building the graph of a large venue takes seconds; a query
// never waits for that: it plans on the graph of the building that is
// current when it asks, or answers at once that the graph is being prepared.
// Only a thread that builds (the first query after a switch, or the host's
// prepare call) spends the build's time, and that is its own work.
//
// The current building is recognised by the data manager's building
// generation, read without the building lock, so a query also never waits
// for a building switch to finish building its floor.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "IMWayfinder.h"

namespace IMData {

class IMDataManager;

class IMWayfinderCache {
 public:
  enum Readiness {
    kReady = 0,      // the graph of the current building
    kPreparing = 1,  // another thread is building it; ask again shortly
    kNoGraph = 2,    // no building, or one without floors (why says so)
  };

  explicit IMWayfinderCache(IMDataManager* manager);
  IMWayfinderCache(const IMWayfinderCache&) = delete;
  IMWayfinderCache& operator=(const IMWayfinderCache&) = delete;

  // For a query: the current building's graph when it is built; built on
  // this thread when nobody is building one; null with kPreparing when
  // another thread is building it, at once. preparingId, when given,
  // receives the identifier of the building being prepared ("" while its
  // builder has not read it yet).
  std::shared_ptr<const IMWayfinder> forQuery(Readiness& readiness, std::string& why,
                                              std::string* preparingId = nullptr);
  // For the host's prepare call: like forQuery, but waits for another
  // thread's build of the current building instead of answering kPreparing.
  std::shared_ptr<const IMWayfinder> prepare(Readiness& readiness, std::string& why);
  // A query answered while the graph is prepared: route-planning JSON with
  // status IMWayfinder::kPreparing, and a message saying so.
  static IMRouteResult preparingResult(const std::string& buildingId);

  // Runs between reading the building and linking the graph; tests hold a
  // build there to meet it with queries. Set before any thread plans.
  void setBeforeLink(std::function<void()> hook) { mBeforeLink = std::move(hook); }

 private:
  std::shared_ptr<const IMWayfinder> acquire(bool wait, Readiness& readiness, std::string& why,
                                             std::string* preparingId);
  // Reads and links the graph of the current building on this thread;
  // called with mLock released and mBuilding set.
  std::shared_ptr<const IMWayfinder> build(unsigned& generation, std::string& buildingId,
                                           std::string& why);

  IMDataManager* mManager;
  std::mutex mLock;  // guards the members below; never held during a build
  std::condition_variable mBuilt;
  std::shared_ptr<const IMWayfinder> mPlanner;
  unsigned mGeneration = 0;  // building generation mPlanner was built from
  bool mHasPlanner = false;
  bool mBuilding = false;   // a thread is building a graph
  std::string mBuildingId;  // of the graph being built
  std::function<void()> mBeforeLink;
};

}  // namespace IMData
