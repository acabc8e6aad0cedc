// Owner of the building data: the decoded building that is current, the
// current floor and the feature tree built for it, the trees the renderer may
// still be drawing, the building cache on disk, and the lists of custom
// shapes, route parts and extension objects the renderer draws. One instance
// lives for the whole process.
#pragma once

#include <pthread.h>

#include <atomic>

#include "IMArray.h"
#include "IMBuildingInfo.h"
#include "IMCacheWriteOutcome.h"
#include "IMFeature.h"
#include "IMFloorInfo.h"
#include "IMHashmap.h"
#include "IMLock.h"
#include "IMSearch.h"
#include "IMString.h"
#include "IMVectorX.h"
#include "customShapeProp.h"
#include "customVector.h"
#include "indoorparser.h"

namespace IMData {

using IndoorMap::customShapeProp;
using IndoorMap::customVector;
using IndoorMap::IMFeature;
using IndoorMap::IMVector2X;
using IndoorMap::IMVector3X;

// The hit-test index and the search index are separate units; the data
// manager only holds them.
class IMQuadtree;
typedef IMSearch::SearchResultItem IMSearchResultItem;

// One write into the building cache: where, which building, which version
// and a private copy of the payload. Owned by doCacheData, which frees it.
struct CacheDataThreadInfo {
  enum { kDirectorySize = 256, kBuildingIdSize = 32 };
  char directory[kDirectorySize];    // cache directory with trailing separator
  char buildingId[kBuildingIdSize];  // file name inside it
  int dataVersion;
  unsigned char* payload;  // malloc'ed copy
  int size;
};

class IMDataManager {
 public:
  typedef tessaryn_indoor::Hashmap<tessaryn_indoor::string, customShapeProp,
                                   tessaryn_indoor::StringHasher>
      ShapePropMap;
  typedef tessaryn_indoor::Hashmap<const char*, IMFeature*, tessaryn_indoor::StringHasher>
      FeatureIndex;

  IMDataManager();
  ~IMDataManager();
  IMDataManager(const IMDataManager&) = delete;
  IMDataManager& operator=(const IMDataManager&) = delete;

  int init();

  // --- Building lifecycle -------------------------------------------------

  // Decodes a response (status byte, then payload), caches the payload and,
  // with setCurrent, makes the building current, dropping custom shapes and
  // extension objects. 0, or the service's status 1 to 3 (3 for any other
  // non-zero status or an empty response).
  int parseResponseData(unsigned char* data, int length, bool setCurrent);
  // Replaces *building by the decoded payload (null when malformed). Always 0.
  int parseRealData(unsigned char* payload, int size, indoor_parser::Building*& building);
  // Adopts building (ownership passes in; null drops the current one) and
  // builds the tree of floor (0: the building's default floor).
  int setCurrentBuilding(indoor_parser::Building* building, int floor);
  int getDefaultFloor(indoor_parser::Building* building);
  // Whether a building is current; safe on any thread.
  bool hasCurrentBuilding();
  // Changes with every building adoption (setCurrentBuilding), read without
  // any lock: whoever keeps something built from the current building (the
  // route planner's graph) tells by it that the building changed.
  unsigned buildingGeneration() const { return mBuildingGeneration.load(); }
  // Builds the tree of the current floor; 1 when there is no building.
  int loadDataForRender();
  // Makes buildingId (from memory or the cache) and floor current, dropping
  // custom shapes, the route and extension data. The current building is
  // read again when the cache holds another data version of it. 0 on
  // success, 1 when no building is available, 2 when it is not cached.
  int loadDataForRender(tessaryn_indoor::string buildingId, int floor);
  // Builds (or returns) the tree of floor and makes it current; a floor the
  // building lacks falls back to the default floor once.
  IMFeature* loadFloor(int floor);
  // Retires a tree: it waits while a renderer holds it; of the trees no
  // renderer holds, the newest kMaxWaitingTrees wait for host threads and
  // older ones are freed at once. -1 when it is retired already.
  int waitforReleaseFeature(IMFeature* feature);
  // A renderer takes feature (the current tree or a retired one) for a
  // scene; false, and nothing held, for a tree the manager does not know.
  bool holdFeature(IMFeature* feature);
  // Takes the current tree for a scene, atomically with reading it; null
  // when there is none.
  IMFeature* holdCurrentFeature();
  // Hands back one hold of feature; when it is retired, deletes it and every
  // tree retired before it that no scene holds. -1 when it is not retired.
  int releaseFeature(IMFeature* feature);
  // Retired trees no renderer holds that are kept for host threads.
  static constexpr uint32_t kMaxWaitingTrees = 2;
  int releaseCurrentBuilding();
  tessaryn_indoor::string getCurrentBuildingId();

  // --- Feature construction -----------------------------------------------

  IMFeature* createBuildingFeature(IMVector2X<double>& offset);
  IMFeature* createFloorFeatures(IMFeature* building, const indoor_parser::Floor* floor,
                                 IMVector2X<double>& offset);
  void createShopFeatures(IMFeature* region0, int count,
                          const indoor_parser::Shop_Item* const* shops, IMVector2X<double>& offset);
  void createPubConFeatures(IMFeature* first, int type, int count, int indexBase,
                            const indoor_parser::Pub_Con* records, IMVector2X<double>& offset);
  void setIMFeatureGeometry(IMFeature* feature, const indoor_parser::Offset_Point* points,
                            int count, const indoor_parser::Geo_Point& origin,
                            IMVector2X<double>& offset, bool establishOffset);

  // --- Conversions between degrees and metres of the current building ----

  // Host threads convert positions while the GL thread switches floors: the
  // offset is read and written under mOffsetLock.
  IMVector3X<double> longLatToMeters(double lon, double lat, int floor);
  IMVector3X<double> longLatToMeters(IMVector3X<double> p);
  IMVector3X<double> meterToLongLat(IMVector3X<double> p);
  // A copy of mOffset taken under mOffsetLock.
  IMVector2X<double> currentOffset();

  // --- Building cache on disk ---------------------------------------------

  void setAppDataPath(const char* path);
  int makeDataDirs();
  // 0 written, 1 no data path, 2 no building, -1 the file could not be written.
  int cacheData(const indoor_parser::Building* building, const unsigned char* payload, int size);
  int doCacheData(void* job);
  // The outcome of the last response's cache write (parseResponseData and
  // cacheData record it), read by any thread.
  IMCacheWriteOutcome lastCacheWrite();
  static void releaseCacheDataThreadInfo(CacheDataThreadInfo* job);
  // 2 when there is no usable file; otherwise 0 with building set (null when
  // the file does not decode).
  int loadFromCache(tessaryn_indoor::string buildingId, indoor_parser::Building*& building);
  int getBuildingDataVersion(tessaryn_indoor::string buildingId);
  tessaryn_indoor::vector<tessaryn_indoor::string> getCachedBuildingIds();
  int clearBuildingCache(tessaryn_indoor::string buildingId);
  int clearCache();
  // A building identifier names a file in the cache directory: refuse those
  // that would name anything else.
  static bool isCacheableBuildingId(const tessaryn_indoor::string& buildingId);

  // --- Building and floor queries -----------------------------------------

  // Queries of the current building read it from memory, unless the cache
  // holds another data version of it: info and floors then make that copy
  // current (as they do for another building), floor indexes only read it.
  IMBuildingInfo getBuildingInfo(tessaryn_indoor::string buildingId);
  tessaryn_indoor::vector<IMFloorInfo> getBuildingFloors(tessaryn_indoor::string buildingId);
  tessaryn_indoor::vector<int> getBuildingFloorIndexes(tessaryn_indoor::string buildingId);
  // "x;y;" of every point of the current floor's regions, absolute Mercator
  // metres with six decimals.
  tessaryn_indoor::string getCurrentFloorOutline();
  tessaryn_indoor::vector<IMFeature*> getAllFeaturesOnCurrentFloor();
  tessaryn_indoor::string parseDoorData(tessaryn_indoor::string text);

  // --- Search (the index and its queries live in IMSearch) ----------------

  // Builds the search index of the current building (text adds nothing).
  void setupSearch(const char* text);
  // Ends a running index build early; callable from another thread.
  void setSetupSearchStop(bool stop);
  const tessaryn_indoor::vector<IMSearchResultItem>* searchByName(tessaryn_indoor::string words,
                                                                  int floor);
  const tessaryn_indoor::vector<IMSearchResultItem>* searchByType(tessaryn_indoor::string type,
                                                                  int floor);
  const tessaryn_indoor::vector<IMSearchResultItem>* searchByID(tessaryn_indoor::string id);
  const tessaryn_indoor::vector<IMSearchResultItem>* searchByCategories(
      tessaryn_indoor::vector<tessaryn_indoor::string>& categories, int floor);
  tessaryn_indoor::vector<tessaryn_indoor::string> getAllSearchTypes();
  // The lock of the search object (null without one). The four searches
  // above return the search object's shared result list: a caller that may
  // race another thread's query holds this lock until it has read the list.
  IMLock* searchLock() { return mSearch != nullptr ? mSearch->lock() : nullptr; }
  // Hits on floor within maxDistance metres of (lon, lat), nearest first, at
  // most maxCount. 1 when there were candidates to sort, 0 otherwise.
  int searchByDistance(tessaryn_indoor::vector<IMSearchResultItem>& out, int floor, double lon,
                       double lat, double maxDistance, int maxCount);
  // The same over the hits of the categories on floor.
  int searchByDistance(tessaryn_indoor::vector<IMSearchResultItem>& out, int floor, double lon,
                       double lat, double maxDistance,
                       tessaryn_indoor::vector<tessaryn_indoor::string>& categories, int maxCount);
  // Hits of the categories on the floor of place id, nearest to that place.
  int searchByDistance(tessaryn_indoor::vector<IMSearchResultItem>& out, tessaryn_indoor::string id,
                       double maxDistance,
                       tessaryn_indoor::vector<tessaryn_indoor::string>& categories, int maxCount);

  // --- Feature index and hit test -----------------------------------------

  // Indexes f and its subtree by identifier and in the quadtree; a building
  // feature starts a fresh index laid over its envelope, unless its tree has
  // been retired meanwhile (it is then left out). Always 0.
  int createFeaturesIndex(IMFeature* f);
  // Custom shapes and extension objects of the current floor first, then the
  // indexed tree; null when the identifier is empty or unknown.
  IMFeature* getFeatureById(tessaryn_indoor::string id);
  // The feature under p (metres of the current floor): custom images,
  // extension objects, custom polygons, then the quadtree; null for none.
  IMFeature* hitTest(IMVector2X<double> p);
  // Forgets the indexed tree before it is replaced, so that neither index
  // points into a tree that may be deleted.
  void clearFeaturesIndex();

  // --- Custom shapes and markers (IMDataManagerCustom.cpp) ---------------
  //
  // Every list change happens under the custom lock (mCurrentCustomFeatures'
  // lock), including the identifier checks, so two threads creating the same
  // identifier cannot both succeed.
  //
  // Deleted features are retired, not freed: the render layer keeps pointers
  // to custom features between frames and the hit test hands them to host
  // threads, so deleteCustomShape and the building switch (loadDataForRender)
  // move them into mRetiredCustomFeatures. They are freed by
  // releaseRetiredCustomFeatures, which
  //  - the render layer calls under the custom lock right after it has
  //    rebuilt its lists from mCurrentCustomFeatures (its lists then hold no
  //    retired feature, and nobody can retire one while the lock is held);
  //  - the engine may call after it has deleted a replaced scene, before the
  //    new scene is drawn (the new layer has not read the list yet);
  //  - the destructor calls last.
  // A feature pointer obtained from hitTest or getFeatureById stays valid at
  // least until the next of these points, or until kMaxRetiredCustom more
  // features are retired; copy what is needed from it at once.
  // Marker pixels belong to the mCustomShapeProps entry of their image name;
  // the building switch retires them with the markers.

  // New polyline (type 8) through count points; -1 for a used identifier, no
  // points or a point that is not a finite position.
  int createCustomPolyline(double* lons, double* lats, int floor, int count,
                           tessaryn_indoor::string id);
  // New polygon (type 9); -1 for a used identifier, no points or a point
  // that is not a finite position.
  int createCustomPolygon(double* lons, double* lats, int floor, int count,
                          tessaryn_indoor::string id);
  // New marker (type 7) on one of the current building's floors. The first
  // marker of an image name copies width x height x 4 bytes of pixels; later
  // markers of that name share them and their pixels are ignored. -1 for a
  // position that is not finite, as for any other refusal.
  int createCustomPointImage(tessaryn_indoor::string imageName, unsigned char* pixels, int width,
                             int height, int anchorX, int anchorY, tessaryn_indoor::string id,
                             double lon, double lat, int floor);
  // property 0 fill colour, 1 line colour (text "0xAARRGGBB"), 2 line width
  // (decimal text). Markers accept and ignore it.
  int modifyCustomShape(tessaryn_indoor::string id, int property, tessaryn_indoor::string value);
  // Moves a marker, listing or unlisting it when it changes floor. Other
  // shapes accept and ignore it; -1 for an unknown shape or a position that
  // is not finite.
  int modifyMarkerPosition(tessaryn_indoor::string id, double lon, double lat, int floor);
  // Unlists and retires a custom shape.
  int deleteCustomShape(tessaryn_indoor::string id);
  // Frees the retired custom features and pixels (see above); returns how
  // many features.
  int releaseRetiredCustomFeatures();
  // Retired custom features (and pixel blocks) kept at most: a host that
  // never draws still frees all older ones.
  static constexpr uint32_t kMaxRetiredCustom = 16;

  // --- Extension data (IMDataManagerExtension.cpp) ------------------------
  //
  // The blob is big-endian: an i32 the decoder skips, the floor list, then
  // objects up to the end. Every read is checked against the blob's end; a
  // blob that is truncated or declares sizes it does not hold is refused
  // with -1 and nothing of it is listed.

  // Replaces all extension objects by those of blob; 0, or -1 when the blob
  // does not decode to its exact end.
  int setExtensionData(unsigned char* blob, int len);
  // Each reader advances p and never reads at or past end; on a short read it
  // returns failure (empty list and ok false, or -1) and leaves p unchanged.
  tessaryn_indoor::vector<int> parseMJAttributeFloorIndex(unsigned char*& p,
                                                          const unsigned char* end, bool& ok);
  int parseMJObject(unsigned char*& p, const unsigned char* end, IMFeature* f);
  int parseMJAttribute(unsigned char*& p, const unsigned char* end, IMFeature* f);
  // Text of the first listed extension object with the identifier; "" when
  // none is listed or its text is empty.
  tessaryn_indoor::string getExtensionDetail(tessaryn_indoor::string id);
  // Switches drawing of the extension list on or off; the objects stay listed.
  int setDrawExtensionEnable(bool enable);

  // --- Lists the renderer draws -------------------------------------------

  customVector* getCurrentCustomFeature() { return &mCurrentCustomFeatures; }
  customVector* getCurrentExtensionFeature() { return &mCurrentExtensionFeatures; }
  // Refreshes the route parts of the current floor first.
  customVector* getCurrentRouteFeature();
  // Drops the route: its tree, its list and its text.
  void clearRouteData();
  // Lists the route's steps on the current floor when the route belongs to
  // the current building.
  void setFloorRoutedata();

  // --- Route (IMDataManagerRoute.cpp) ---------------------------------------

  // Replaces the route by the one of json (null or empty: clearRouteData).
  // Text that is no usable route drops the previous route and is stored
  // all the same, so getRouteJson returns what the host set.
  void setRouteData(const char* json);
  // A copy of the route text last set; empty when none.
  tessaryn_indoor::string getRouteJson();
  // "lon;lat;..." of every point of json's steps on floor, then of its end
  // point, six decimals each; "" when json is no usable route. The stored
  // route is not touched.
  tessaryn_indoor::string getRoutedataOnFloorForAR(tessaryn_indoor::string json, int floor);

  // Members are read directly by the engine facade and the binding.
  IMLock mIndexLock;                          // guards mFeatureIndex
  ShapePropMap mCustomShapeProps;             // custom shapes and marker images by name
  indoor_parser::Building* mCurrentBuilding;  // owned; null when none
  // Written by floor switches on the GL thread, read by host threads (taps,
  // shapes, positions), hence atomic; it never guards anything else.
  std::atomic<int> mCurrentFloor;
  tessaryn_indoor::string mAppDataPath;  // with trailing separator once set
  // Guards mCurrentBuilding: a switch frees the old building under it, and
  // every floor build (loadFloor, loadDataForRender) reads the building
  // under it, so a host thread's switch waits for the GL thread's build.
  // Taken before every other lock of the data manager.
  pthread_mutex_t mBuildingMutex;
  // Root of the current floor's tree. Host threads read it and walk the
  // tree under mReleaseLock, under which it is replaced and trees are freed.
  IMFeature* mCurrentRenderFeature;
  // Metric centre of the current building's outline, subtracted from every
  // feature coordinate.
  IMVector2X<double> mOffset;
  IMQuadtree* mQuadtree;       // hit-test index, owned; created by the quadtree unit
  IMSearch* mSearch;           // search index, owned; created by the search unit
  FeatureIndex mFeatureIndex;  // features by identifier, keys borrowed from the tree
  tessaryn_indoor::vector<IMFeature*> mCachedFeatures;     // retired trees, oldest first
  tessaryn_indoor::vector<IMFeature*> mHeldFeatures;       // one entry per scene's hold
  tessaryn_indoor::vector<IMFeature*> mCustomFeatures;     // all custom shapes, owned
  customVector mCurrentCustomFeatures;                     // custom shapes on the current floor
  customVector mCurrentRouteFeatures;                      // route steps on the current floor
  tessaryn_indoor::string mRouteJson;                      // the route text last set
  customVector mCurrentExtensionFeatures;                  // extension objects on the current floor
  IMFeature* mRouteFeature;                                // root of the parsed route, owned
  tessaryn_indoor::vector<IMFeature*> mExtensionFeatures;  // all extension objects, owned
  // Guards mCachedFeatures and mHeldFeatures: the GL thread hands trees back while a host
  // thread may be retiring the next one. Also held while
  // mCurrentRenderFeature changes, so that a host thread that holds it may
  // walk the current tree (getAllFeaturesOnCurrentFloor,
  // getCurrentFloorOutline) and read the features it returns.
  IMLock mReleaseLock;
  // The offset the points of mRouteFeature are relative to. A route set
  // before its building became current is moved onto the building's offset
  // when it is listed. Guarded by the route lock.
  IMVector2X<double> mRouteOffset;
  // Deleted custom features waiting until no reader can hold them; guarded
  // by the custom lock (see releaseRetiredCustomFeatures).
  tessaryn_indoor::vector<IMFeature*> mRetiredCustomFeatures;
  // Pixels of the image entries dropped at a building switch: retired
  // markers still point at them.
  tessaryn_indoor::vector<unsigned char*> mRetiredCustomPixels;
  // Guards mOffset; a leaf lock, never held while another is taken.
  IMLock mOffsetLock;
  // Written under mBuildingMutex together with mCurrentBuilding.
  std::atomic<unsigned> mBuildingGeneration{0};
  // What the last cache write came to; guarded by mCacheWriteLock, a leaf
  // lock like mOffsetLock.
  IMCacheWriteOutcome mLastCacheWrite;
  IMLock mCacheWriteLock;

 private:
  // The cached copy of the current building when its data version differs
  // from the one in memory (decoded, owned by the caller); null when the
  // cache holds the same version, nothing, or a copy that does not decode.
  indoor_parser::Building* cachedReplacementOfCurrent();
  indoor_parser::Building* buildingForQuery(const tessaryn_indoor::string& buildingId,
                                            bool makeCurrent, bool& owned);
  void indexFeatureTree(IMFeature* f);
  void listCustomFeaturesOfFloor(int floor);
  void listExtensionFeaturesOfFloor(int floor);
  void deleteCustomFeatures();
  void deleteExtensionFeatures();
  // Retired-tree helpers; the callers hold mReleaseLock.
  bool isHeld(const IMFeature* feature) const;
  void trimRetiredFeatures();
  // Frees the oldest retired custom features and pixels beyond
  // kMaxRetiredCustom; the caller holds the custom lock.
  void trimRetiredCustomFeatures();
  // Custom-shape helpers; the callers hold the custom lock.
  int findCustomFeature(const tessaryn_indoor::string& id) const;
  int appendCustomFeature(IMFeature* f, const tessaryn_indoor::string& id);
  void unlistCurrentCustomFeature(IMFeature* f);
  tessaryn_indoor::string cacheDirectory() const;
  // Records the outcome of a cache write and logs a failure at error level.
  // Returns result, so that every exit of cacheData goes through it.
  int recordCacheWrite(int result, int code, const tessaryn_indoor::string& id, int version,
                       int error, const tessaryn_indoor::string& message);
  void moveRouteToOffset(const IMVector2X<double>& offset);
};

}  // namespace IMData
