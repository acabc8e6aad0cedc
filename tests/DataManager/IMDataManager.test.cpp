/*
 * Exercises the data manager in memory: turning service responses into a current building,
 * building and switching floor trees, retiring replaced trees, and keeping custom shapes,
 * extensions and route steps in line with the floor. Data runs from response bytes to
 * mCurrentBuilding, and from there through loadFloor to mCurrentRenderFeature. A replaced tree
 * moves to mCachedFeatures and waits there until it is released. Many tests read and set the
 * manager's members directly, so they depend on which object owns a pointer and on the `changed`
 * flags that announce a new list.
 */
#include "IMDataManager.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "DataManagerTestSupport.h"
#include "IMProjection.h"
#include "LogCapture.h"

using IMData::IMDataManager;
using IMData::IMProjection;
using imtest::adopt;
using imtest::mallBuilding;
using imtest::responseOf;
using IndoorMap::customVector;
using IndoorMap::IMFeature;

namespace {

// Gives a std::string, so that EXPECT_EQ compares characters and prints them on failure.
std::string text(const tessaryn_indoor::string& s) { return s.text(); }

// A stand-alone tree of one building node with n children, to exercise the
// release queue without a building.
IMFeature* tree(int children) {
  // The caller owns the tree until it goes into the release queue or into mRouteFeature; from then
  // on the manager frees it.
  IMFeature* f = new IMFeature;
  f->mType = 1;
  f->setFeaturesCount(children);
  return f;
}

}  // namespace

// The first byte of `response` is the service status, and `result` is what parseResponseData must
// return for it.
struct StatusCase {
  std::vector<uint8_t> response;
  int result;
};

// Statuses 1 and 2 come back unchanged, while 3, unknown values such as 7 or 0xFF, and an empty
// response all become 3.
TEST(IMDataManagerResponse, ServiceStatusIsHandedBack) {
  const StatusCase cases[] = {
      {{}, 3},                            // nothing received
      {{1}, 1},    {{2, 0, 0, 0, 0}, 2},  // payload bytes after an error status are not read
      {{3}, 3},    {{7, 1, 2, 3}, 3},     // unknown status
      {{0xFF}, 3},
  };
  for (const StatusCase& c : cases) {
    // A new manager for each case, so a building left by one case cannot affect the next.
    IMDataManager dm;
    std::vector<uint8_t> bytes = c.response;
    // data() of an empty vector need not be null, so null is passed explicitly to cover a null
    // buffer with length 0.
    unsigned char* data = bytes.empty() ? nullptr : bytes.data();
    EXPECT_EQ(dm.parseResponseData(data, static_cast<int>(bytes.size()), true), c.result);
    EXPECT_EQ(dm.mCurrentBuilding, nullptr);
  }
  // Length 0 with a real buffer is still "nothing received".
  IMDataManager dm;
  // Read as a status this byte would be 0, which is none of the error values above, so a result of
  // 3 shows that the length is checked first.
  unsigned char zero = 0;
  EXPECT_EQ(dm.parseResponseData(&zero, 0, true), 3);
}

// With the last argument true the decoded building becomes current, and its default floor is built
// at once without a call to loadFloor.
TEST(IMDataManagerResponse, AdoptsBuildingAtItsDefaultFloor) {
  IMDataManager dm;
  std::vector<uint8_t> r = responseOf(mallBuilding());
  ASSERT_FALSE(r.empty());
  ASSERT_EQ(dm.parseResponseData(r.data(), static_cast<int>(r.size()), true), 0);
  ASSERT_NE(dm.mCurrentBuilding, nullptr);
  EXPECT_EQ(text(dm.getCurrentBuildingId()), "B001");
  EXPECT_EQ(dm.mCurrentFloor, 1);
  IMFeature* root = dm.mCurrentRenderFeature;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->mType, 1);
  EXPECT_EQ(root->mFeaturesCount, 3);
  // The first child of the root is the floor node, whose own children are the features on that
  // floor.
  EXPECT_EQ(root->mFeatures[0].mFeaturesCount, 16);
  EXPECT_EQ(root->mFeatures[1].mFeaturesCount, 0);
}

// The result is 0 as for an adopted building, so the return value alone does not tell whether
// anything became current.
TEST(IMDataManagerResponse, WithoutSetCurrentTheBuildingIsNotKept) {
  IMDataManager dm;
  std::vector<uint8_t> r = responseOf(mallBuilding());
  EXPECT_EQ(dm.parseResponseData(r.data(), static_cast<int>(r.size()), false), 0);
  EXPECT_EQ(dm.mCurrentBuilding, nullptr);
  EXPECT_EQ(dm.mCurrentRenderFeature, nullptr);
  EXPECT_TRUE(dm.getCurrentBuildingId().empty());
}

// A broken payload still returns 0, because the result reflects the status byte and not the
// decoding. A caller has to look at mCurrentBuilding to learn whether a building arrived.
TEST(IMDataManagerResponse, MalformedPayloadLeavesNoBuilding) {
  std::vector<uint8_t> good = responseOf(mallBuilding());
  // With at least 41 bytes, half the size is 20 or more, so the cuts below all differ and stay
  // inside the data.
  ASSERT_GT(good.size(), 40u);
  std::vector<std::vector<uint8_t>> bad;
  // The cuts leave the status alone (1), part of the four-byte length prefix (3), the prefix
  // without a payload (5), the start of the body (17), half of the response, and all but its last
  // byte.
  for (size_t cut :
       {size_t(1), size_t(3), size_t(5), size_t(17), good.size() / 2, good.size() - 1}) {
    bad.push_back(std::vector<uint8_t>(good.begin(), good.begin() + cut));  // truncated
  }
  std::vector<uint8_t> negative = good;
  negative[1] = negative[2] = negative[3] = negative[4] = 0xFF;  // length prefix -1
  bad.push_back(negative);
  std::vector<uint8_t> longer = good;
  // Byte 4 is the high byte of the little-endian prefix, so the length becomes at least
  // 0x7F000000, or 2130706432, and is still positive as a signed int.
  longer[4] = 0x7F;  // length prefix far beyond the data
  bad.push_back(longer);
  std::vector<uint8_t> scrambled = good;
  // Starting at 5 keeps the status and the length prefix intact, so the damage is met only while
  // the body is decoded. XOR with a nonzero value changes each byte it touches.
  for (size_t i = 5; i < scrambled.size(); i += 7) scrambled[i] ^= 0x5A;  // damaged body
  bad.push_back(scrambled);

  imtest::LogOn on;
  for (size_t i = 0; i < bad.size(); ++i) {
    IMDataManager dm;
    // A good building comes first, so the null pointers below show that it was dropped and not
    // merely that none was ever set.
    ASSERT_TRUE(adopt(dm, mallBuilding()));
    imtest::LogCapture log;
    EXPECT_EQ(dm.parseResponseData(bad[i].data(), static_cast<int>(bad[i].size()), true), 0) << i;
    // The broken blob replaces the building: nothing is current afterwards.
    EXPECT_EQ(dm.mCurrentBuilding, nullptr) << i;
    EXPECT_EQ(dm.mCurrentRenderFeature, nullptr) << i;
    EXPECT_TRUE(log.contains("Exception occurs while parse data.")) << i;
    EXPECT_EQ(dm.loadFloor(1), nullptr);
    EXPECT_EQ(dm.loadDataForRender(), 1);
  }
}

// Floor 0 is a request for the default and never a floor of its own, which is why the first
// basement is -1. Each call hands a freshly decoded building to the manager, so the test releases
// none of them.
TEST(IMDataManagerLifecycle, FloorZeroMeansDefaultAnyOtherIsTaken) {
  IMDataManager dm;
  dm.setCurrentBuilding(imtest::decode(mallBuilding()), 0);
  EXPECT_EQ(dm.mCurrentFloor, 1);
  dm.setCurrentBuilding(imtest::decode(mallBuilding()), 3);
  EXPECT_EQ(dm.mCurrentFloor, 3);
  ASSERT_NE(dm.mCurrentRenderFeature, nullptr);
  EXPECT_EQ(text(dm.mCurrentRenderFeature->mFeatures[0].mId), "FLOOR-3");
  dm.setCurrentBuilding(imtest::decode(mallBuilding()), -1);
  EXPECT_EQ(text(dm.mCurrentRenderFeature->mFeatures[0].mId), "FLOOR-B1");
}

// Only the floor changes when the pointer passed in is the one already held. Releasing the old
// building without comparing the two would leave mCurrentBuilding dangling.
TEST(IMDataManagerLifecycle, AdoptingTheCurrentBuildingAgainKeepsIt) {
  IMDataManager dm;
  ASSERT_TRUE(adopt(dm, mallBuilding()));
  indoor_parser::Building* b = dm.mCurrentBuilding;
  dm.setCurrentBuilding(b, 3);  // must not free the building it adopts
  EXPECT_EQ(dm.mCurrentBuilding, b);
  EXPECT_EQ(text(dm.getCurrentBuildingId()), "B001");
  EXPECT_EQ(dm.mCurrentFloor, 3);
}

TEST(IMDataManagerLifecycle, LoadingTheCurrentFloorBuildsNothing) {
  IMDataManager dm;
  ASSERT_TRUE(adopt(dm, mallBuilding()));
  IMFeature* tree1 = dm.mCurrentRenderFeature;
  // If the queue does not grow, the current tree was not retired and rebuilt behind an
  // equal-looking result.
  uint32_t queued = dm.mCachedFeatures.size();
  EXPECT_EQ(dm.loadFloor(1), tree1);
  EXPECT_EQ(dm.mCachedFeatures.size(), queued);
  // Another floor builds a new tree and retires the old one.
  IMFeature* tree3 = dm.loadFloor(3);
  ASSERT_NE(tree3, nullptr);
  EXPECT_NE(tree3, tree1);
  EXPECT_EQ(dm.mCurrentFloor, 3);
  // Retired trees are appended, so the queue runs from oldest to newest, and releaseFeature
  // depends on that order.
  EXPECT_EQ(dm.mCachedFeatures.back(), tree1);
}

TEST(IMDataManagerLifecycle, MissingFloorFallsBackToTheDefaultOnce) {
  imtest::LogOn on;
  IMDataManager dm;
  ASSERT_TRUE(adopt(dm, mallBuilding()));
  // Moving to floor 3 first makes the later floor 1 a result of the fallback and not of staying
  // where it was.
  dm.loadFloor(3);
  imtest::LogCapture log;
  IMFeature* t = dm.loadFloor(9);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(dm.mCurrentFloor, 1);
  EXPECT_EQ(text(t->mFeatures[0].mId), "FLOOR-1");
  EXPECT_TRUE(log.contains("findex+0=1,1=1"));

  // A building whose default floor is missing too: one fallback, then null.
  imbwriter::BuildingRecord odd = mallBuilding("B002");
  // The building has no floor 5, so loadFloor(9) tries 9, then the default 5, and then gives up.
  // Without that limit the fallback would keep asking for the same missing default.
  odd.defaultFloor = 5;
  // Adoption succeeds although no tree can be built, so a current building does not guarantee a
  // current render tree.
  ASSERT_TRUE(adopt(dm, odd));
  EXPECT_EQ(dm.mCurrentRenderFeature, nullptr);
  log.clear();
  EXPECT_EQ(dm.loadFloor(9), nullptr);
  EXPECT_TRUE(log.contains("findex+0=5,1=1"));
  EXPECT_TRUE(log.contains("findex+0+0=5,1=1"));
}

TEST(IMDataManagerLifecycle, NothingCrashesWithoutABuilding) {
  imtest::LogOn on;
  IMDataManager dm;
  imtest::LogCapture log;
  EXPECT_EQ(dm.loadDataForRender(), 1);
  EXPECT_EQ(dm.loadFloor(1), nullptr);
  // Must be asserted before the loop, which would pass without checking anything if no line
  // matched.
  ASSERT_TRUE(log.contains("#######mCurrentBuilding == NULL"));
  for (const imtest::LogLine& l : log.lines()) {
    if (l.message.find("#######mCurrentBuilding == NULL") != std::string::npos) {
      EXPECT_EQ(l.priority, 6);
    }
  }
  EXPECT_TRUE(dm.getCurrentBuildingId().empty());
  EXPECT_EQ(text(dm.getCurrentFloorOutline()), "");
  EXPECT_EQ(dm.getAllFeaturesOnCurrentFloor().size(), 0u);
  EXPECT_EQ(dm.getBuildingFloors("B001").size(), 0u);
  EXPECT_EQ(dm.getBuildingFloorIndexes("").size(), 0u);
  EXPECT_EQ(dm.getBuildingInfo("").floorCount, 0);
  EXPECT_EQ(dm.getDefaultFloor(nullptr), 0);
  EXPECT_EQ(dm.releaseCurrentBuilding(), 0);
  // An empty identifier is not "the current building" when there is none.
  EXPECT_EQ(dm.loadDataForRender("", 0), 2);
  // The route list is a member of the manager, so the returned pointer can be used even when there
  // is no route or building.
  EXPECT_EQ(dm.getCurrentRouteFeature()->mFeatures.size(), 0u);
}

// A tree queued twice would be deleted twice, so the second attempt returns -1 and leaves the
// queue at one entry.
TEST(IMDataManagerRelease, QueueRefusesDuplicates) {
  imtest::LogOn on;
  IMDataManager dm;
  IMFeature* t = tree(2);
  EXPECT_EQ(dm.waitforReleaseFeature(t), 0);
  imtest::LogCapture log;
  EXPECT_EQ(dm.waitforReleaseFeature(t), -1);
  EXPECT_TRUE(log.contains("found == mCachedFeatures.end()=0"));
  EXPECT_EQ(dm.mCachedFeatures.size(), 1u);
  // Lives on the stack, so releaseFeature must refuse a tree it does not find in the queue instead
  // of deleting it.
  IMFeature stranger;
  EXPECT_EQ(dm.releaseFeature(&stranger), -1);
  EXPECT_TRUE(log.contains("found=0"));
  EXPECT_EQ(dm.releaseFeature(t), 0);
  EXPECT_EQ(dm.mCachedFeatures.size(), 0u);
}

TEST(IMDataManagerRelease, ReleasingATreeFreesTheOlderOnes) {
  IMDataManager dm;
  IMFeature* t[4] = {tree(1), tree(2), tree(3), tree(4)};
  for (IMFeature* f : t) ASSERT_EQ(dm.waitforReleaseFeature(f), 0);
  EXPECT_EQ(dm.releaseFeature(t[2]), 0);  // t0, t1 and t2 are deleted (the sanitizer checks)
  // The queue was t0, t1, t2, t3. Releasing t2 removes it and everything before it, which leaves
  // only t3.
  ASSERT_EQ(dm.mCachedFeatures.size(), 1u);
  EXPECT_EQ(dm.mCachedFeatures[0], t[3]);
  // t[0] now dangles, so the call has to answer from the queue's contents without reading through
  // the pointer.
  EXPECT_EQ(dm.releaseFeature(t[0]), -1);  // already gone
  // t3 is freed by the destructor.
}

// A held tree is not swept away when a newer one is released; it waits for its own releaseFeature
// call. Both floor switches and building switches retire the tree they replace.
TEST(IMDataManagerRelease, EveryTreeHandedOutIsQueuedOnce) {
  IMDataManager dm;
  ASSERT_TRUE(adopt(dm, mallBuilding()));
  // Each tree is taken by a scene, as the renderer does after every switch.
  std::vector<IMFeature*> handedOut = {dm.holdCurrentFeature()};
  dm.loadFloor(3);
  handedOut.push_back(dm.holdCurrentFeature());
  dm.loadFloor(-1);
  handedOut.push_back(dm.holdCurrentFeature());
  ASSERT_TRUE(adopt(dm, mallBuilding("B002")));
  handedOut.push_back(dm.holdCurrentFeature());
  // Stops before the last entry, because that tree is still the current one and has not been
  // retired. Of the four trees handed out, three must be in the queue.
  for (size_t i = 0; i + 1 < handedOut.size(); ++i) {
    int seen = 0;
    for (uint32_t k = 0; k < dm.mCachedFeatures.size(); ++k)
      seen += dm.mCachedFeatures[k] == handedOut[i];
    EXPECT_EQ(seen, 1) << i;
  }
  // The renderer lets go of the last retired tree: everything older that no
  // scene holds goes too.
  EXPECT_EQ(dm.releaseFeature(handedOut[0]), 0);
  // Returns 0 only if this tree was still queued, so releasing the first one did not take the
  // other held trees with it.
  EXPECT_EQ(dm.releaseFeature(handedOut[1]), 0);
  EXPECT_EQ(dm.releaseFeature(handedOut[2]), 0);
  EXPECT_EQ(dm.mCachedFeatures.size(), 0u);
}

// A host that uses the data side without drawing (or while GL is paused)
// never hands trees or shapes back: only a few of each may wait, while a
// tree a scene still holds waits however many switches follow.
TEST(IMDataManagerRelease, WithoutARendererRetiredTreesAndShapesStayBounded) {
  IMDataManager dm;
  ASSERT_TRUE(adopt(dm, mallBuilding()));
  // Holding the tree stands for a scene that draws it, and it exempts the tree from the limit on
  // waiting trees.
  IMFeature* drawn = dm.holdCurrentFeature();
  ASSERT_NE(drawn, nullptr);
  // The building starts on floor 1, and the cycle 3, -1, 1 never repeats the current floor, so
  // each of the 60 calls builds a tree and retires one.
  const int floors[] = {3, -1, 1};
  double lon = 116.4005, lat = 39.9005;
  for (int i = 0; i < 60; ++i) {
    ASSERT_NE(dm.loadFloor(floors[i % 3]), nullptr);
    // A new identifier on each pass makes every deletion retire a different shape.
    std::string id = "shape-" + std::to_string(i);
    ASSERT_EQ(dm.createCustomPolygon(&lon, &lat, 1, 1, id.c_str()), 0);
    ASSERT_EQ(dm.deleteCustomShape(id.c_str()), 0);
  }
  // The extra one is the held tree, which waits in addition to the kMaxWaitingTrees that nobody
  // holds.
  EXPECT_LE(dm.mCachedFeatures.size(), IMDataManager::kMaxWaitingTrees + 1);
  EXPECT_LE(dm.mRetiredCustomFeatures.size(), IMDataManager::kMaxRetiredCustom);
  int drawnQueued = 0;
  for (uint32_t k = 0; k < dm.mCachedFeatures.size(); ++k)
    drawnQueued += dm.mCachedFeatures[k] == drawn;
  EXPECT_EQ(drawnQueued, 1) << "the tree a scene draws must wait";
  EXPECT_GT(drawn->mFeaturesCount, 0);  // still readable (the sanitizer checks)
  EXPECT_EQ(dm.releaseFeature(drawn), 0);
  // The tree has been freed, so from here on `drawn` may only be compared and not read.
  for (uint32_t k = 0; k < dm.mCachedFeatures.size(); ++k) EXPECT_NE(dm.mCachedFeatures[k], drawn);
  // Building switches retire markers and their pixels: bounded as well.
  for (int i = 0; i < 40; ++i) {
    uint32_t pixel = 0xFF00FF00u;
    std::string image = "img-" + std::to_string(i);
    ASSERT_EQ(dm.createCustomPointImage(image.c_str(), reinterpret_cast<unsigned char*>(&pixel), 1,
                                        1, 0, 0, ("m" + std::to_string(i)).c_str(), lon, lat, 1),
              0);
    // B001 is current before the loop and the first pass adopts B002, so each pass changes to the
    // other building and retires the marker just made.
    ASSERT_TRUE(adopt(dm, mallBuilding(i % 2 ? "B001" : "B002")));
  }
  EXPECT_LE(dm.mRetiredCustomFeatures.size(), IMDataManager::kMaxRetiredCustom);
  EXPECT_LE(dm.mRetiredCustomPixels.size(), IMDataManager::kMaxRetiredCustom);
  // No tree is held any more, so the plain limit applies, without the extra one allowed above.
  EXPECT_LE(dm.mCachedFeatures.size(), IMDataManager::kMaxWaitingTrees);
}

// Asking for the floor already shown acts as a reset: the tree stays, while custom shapes, images,
// extensions and the route are dropped. The overlays are placed in the members by hand, and the
// manager takes ownership of them.
TEST(IMDataManagerLifecycle, ReloadingTheCurrentFloorKeepsTheTreeButDropsOverlays) {
  IMDataManager dm;
  ASSERT_TRUE(adopt(dm, mallBuilding()));
  IMFeature* before = dm.mCurrentRenderFeature;

  IMFeature* shape = new IMFeature;
  shape->mType = 9;
  shape->mFloor = 1;
  shape->mImageInfo = new IndoorMap::customShapeProp;
  dm.mCustomFeatures.push_back(shape);
  // The same pointer sits in the full list and in the current-floor list, so clearing both must
  // free the shape only once.
  dm.mCurrentCustomFeatures.mFeatures.push_back(shape);
  IndoorMap::customShapeProp image;
  image.imagePixels = static_cast<unsigned char*>(malloc(16));
  dm.mCustomShapeProps["pin"] = image;
  IMFeature* ext = new IMFeature;
  ext->mType = 10;
  dm.mExtensionFeatures.push_back(ext);
  dm.mCurrentExtensionFeatures.mFeatures.push_back(ext);
  dm.mRouteFeature = tree(3);
  dm.mRouteJson = "{}";
  // Reset so that the 1 checked below can only come from the reload.
  dm.mCurrentCustomFeatures.changed = 0;

  EXPECT_EQ(dm.loadDataForRender("B001", 1), 0);
  EXPECT_EQ(dm.mCurrentRenderFeature, before);
  EXPECT_EQ(dm.loadDataForRender("B001", 0), 0);  // 0 is the default floor, which is current
  EXPECT_EQ(dm.mCurrentRenderFeature, before);
  EXPECT_EQ(dm.mCustomFeatures.size(), 0u);
  EXPECT_EQ(dm.mCurrentCustomFeatures.mFeatures.size(), 0u);
  EXPECT_EQ(dm.mCurrentCustomFeatures.changed, 1);
  EXPECT_EQ(dm.mCustomShapeProps.size(), 0u);
  EXPECT_EQ(dm.mExtensionFeatures.size(), 0u);
  EXPECT_EQ(dm.mCurrentExtensionFeatures.mFeatures.size(), 0u);
  EXPECT_EQ(dm.mRouteFeature, nullptr);
  EXPECT_TRUE(dm.mRouteJson.empty());
  EXPECT_EQ(dm.mCurrentRouteFeatures.changed, 1);

  // Another floor of the current building switches floors in place.
  EXPECT_EQ(dm.loadDataForRender("B001", -1), 0);
  EXPECT_EQ(dm.mCurrentFloor, -1);
  EXPECT_NE(dm.mCurrentRenderFeature, before);
}

// A custom shape belongs to the single floor in mFloor, while an extension names several in
// floorIndexes. A floor switch filters both full lists into the lists of the current floor.
TEST(IMDataManagerLifecycle, FloorSwitchRelistsCustomShapesAndExtensions) {
  IMDataManager dm;
  ASSERT_TRUE(adopt(dm, mallBuilding()));
  IMFeature* onB1 = new IMFeature;
  onB1->mFloor = -1;
  IMFeature* onF1 = new IMFeature;
  onF1->mFloor = 1;
  dm.mCustomFeatures.push_back(onB1);
  dm.mCustomFeatures.push_back(onF1);
  IMFeature* ext[2] = {new IMFeature, new IMFeature};
  for (IMFeature* e : ext) {
    e->mExtensionInfo.floorIndexes.push_back(-1);
    e->mExtensionInfo.floorIndexes.push_back(3);
    dm.mExtensionFeatures.push_back(e);
  }

  dm.mCurrentCustomFeatures.changed = 0;
  dm.loadFloor(-1);
  ASSERT_EQ(dm.mCurrentCustomFeatures.mFeatures.size(), 1u);
  EXPECT_EQ(dm.mCurrentCustomFeatures.mFeatures[0], onB1);
  EXPECT_EQ(dm.mCurrentCustomFeatures.changed, 1);
  // Both extensions name floors -1 and 3, so they are listed here and again on floor 3, but not on
  // floor 1.
  EXPECT_EQ(dm.mCurrentExtensionFeatures.mFeatures.size(), 2u);
  EXPECT_EQ(dm.mCurrentExtensionFeatures.changed, 1);

  dm.mCurrentCustomFeatures.changed = 0;
  dm.mCurrentExtensionFeatures.changed = 0;
  dm.loadFloor(1);
  // The list still has one entry, but a different one, so its size alone would not reveal the
  // switch.
  ASSERT_EQ(dm.mCurrentCustomFeatures.mFeatures.size(), 1u);
  EXPECT_EQ(dm.mCurrentCustomFeatures.mFeatures[0], onF1);
  EXPECT_EQ(dm.mCurrentExtensionFeatures.mFeatures.size(), 0u);  // floor 1 is not in their list
  EXPECT_EQ(dm.mCurrentExtensionFeatures.changed, 0);

  dm.mCurrentCustomFeatures.changed = 0;
  dm.loadFloor(3);
  EXPECT_EQ(dm.mCurrentCustomFeatures.mFeatures.size(), 0u);
  // The shape of floor 1 left the list: the renderer must hear about it.
  EXPECT_EQ(dm.mCurrentCustomFeatures.changed, 1);
  EXPECT_EQ(dm.mCurrentExtensionFeatures.mFeatures.size(), 2u);
}

TEST(IMDataManagerRoute, StepsOfTheCurrentFloorAreListed) {
  IMDataManager dm;
  ASSERT_TRUE(adopt(dm, mallBuilding()));
  // Route tree: start, end, path; the path's children are the steps.
  IMFeature* route = tree(3);
  route->mType = 6;
  // The route's identifier is that of its building; steps are listed only while it matches the
  // current building.
  route->mId = "B001";
  IMFeature& path = route->mFeatures[2];
  path.setFeaturesCount(4);
  // On floor 1 the steps at indexes 1 and 2 match, and on floor -1 only the one at index 0.
  const int floors[4] = {-1, 1, 1, 3};
  for (int i = 0; i < 4; ++i) path.mFeatures[i].mFloor = floors[i];
  dm.mRouteFeature = route;

  customVector* list = dm.getCurrentRouteFeature();
  ASSERT_EQ(list->mFeatures.size(), 2u);
  // The list points into the route tree and holds no copies, so its entries are valid only as long
  // as the route is.
  EXPECT_EQ(list->mFeatures[0], &path.mFeatures[1]);
  EXPECT_EQ(list->mFeatures[1], &path.mFeatures[2]);
  EXPECT_EQ(list->changed, 1);

  // `list` stays valid across floor switches, because loadFloor refills the same member instead of
  // replacing it.
  list->changed = 0;
  dm.loadFloor(-1);
  ASSERT_EQ(list->mFeatures.size(), 1u);
  EXPECT_EQ(list->mFeatures[0], &path.mFeatures[0]);
  EXPECT_EQ(list->changed, 1);

  // A route of another building lists nothing and leaves the list alone.
  route->mId = "OTHER";
  // Emptied by hand because a route of another building leaves the list as it is, and old entries
  // would otherwise remain.
  list->mFeatures.clear();
  list->changed = 0;
  dm.loadFloor(1);
  EXPECT_EQ(list->mFeatures.size(), 0u);
  EXPECT_EQ(list->changed, 0);

  dm.clearRouteData();
  EXPECT_EQ(dm.mRouteFeature, nullptr);
  // Clearing the route raises the flag even though the list was already empty.
  EXPECT_EQ(list->changed, 1);
}

TEST(IMDataManagerRoute, RouteWithoutPathIsLoggedNotFollowed) {
  imtest::LogOn on;
  IMDataManager dm;
  ASSERT_TRUE(adopt(dm, mallBuilding()));
  // The path is the third child, so a route with a single child has none, and the code must not
  // index past the end.
  dm.mRouteFeature = tree(1);
  dm.mRouteFeature->mId = "B001";
  imtest::LogCapture log;
  dm.setFloorRoutedata();
  EXPECT_TRUE(log.contains("pathfeature==NULL"));
  // Now the path exists but has no steps, which is a separate case with its own message.
  dm.mRouteFeature->setFeaturesCount(3);
  log.clear();
  dm.setFloorRoutedata();
  EXPECT_TRUE(log.contains("pathfeature->mFeatures==NULL"));
  EXPECT_EQ(dm.mCurrentRouteFeatures.mFeatures.size(), 0u);
}

TEST(IMDataManagerLifecycle, DefaultsAfterConstruction) {
  IMDataManager dm;
  EXPECT_EQ(dm.mCurrentBuilding, nullptr);
  // 0 means that no floor is chosen yet, which cannot be confused with a real floor because 0 is
  // only ever a request for the default.
  EXPECT_EQ(dm.mCurrentFloor, 0);
  EXPECT_TRUE(dm.mAppDataPath.empty());
  EXPECT_EQ(dm.mCurrentRenderFeature, nullptr);
  EXPECT_EQ(dm.mRouteFeature, nullptr);
  // Extensions are drawn from the start, without a call to turn them on.
  EXPECT_EQ(dm.mCurrentExtensionFeatures.drawEnabled, 1);
}
