/*
 * Turns a floor's feature tree into shared vertex and index arrays, picks what is on screen for
 * each draw, and finds the overlay under a tap. setFeature walks the tree twice: the first walk
 * resolves styles and adds up the room needed, the second writes geometry and notes which index
 * range belongs to which part, shop group or hollow. Drawing tests the boxes stored in that second
 * walk and passes the numbers of the visible ranges to mRenderData. Range tables and box lists are
 * matched by position alone, so they must grow in step. Taps use boxes left by earlier overlay
 * drawing, and only while the list is unchanged.
 */
#include "RERenderLayer.h"

#include <stdint.h>
#include <stdlib.h>

#include "IMAutoLock.h"
#include "IMFeature.h"
#include "IMStyleMap.h"
#include "IndoorLog.h"
#include "RERenderData.h"
#include "RERenderTranslator.h"
#include "REUtils.h"
#include "customVector.h"

namespace IndoorMap {

namespace {

typedef tessaryn_indoor::vector<IMFeature*> FeatureList;

// Index slots the filling pass advances mIndexCount by, per kind of feature
// with n points: the same totals the counting pass reserves.
int partIndexTotal(int n) { return 5 * n - 6; }
// Each total is the sum of the reservation's parts. A hollow has 3n - 6 for the cap, 6n for walls
// and 2n for lines: with n = 5 that is 9 + 30 + 10 = 49, the same as 11 * 5 - 6.
int hollowIndexTotal(int n) { return 11 * n - 6; }
int flatIndexTotal(int n) { return 5 * n - 6; }
// Lines take 4n here, for the outline and the wall lines: with n = 5, 9 + 30 + 20 = 59.
int extrudedIndexTotal(int n) { return 13 * n - 6; }

// The next free index slot of a range while the filling pass is writing it.
int rangeEnd(const RERenderIndex* range) { return range->mStart + range->mCount; }

// The minimum-area rectangle of a closed ring (its last point repeats the
// first, so it is left out); zero corners for rings too small to span one.
void ringRectangle(const IMFeature* feature, IMVector3X<double> rect[4]) {
  for (int i = 0; i < 4; ++i) rect[i] = IMVector3X<double>();
  int count = feature->mGeometry.mPointsCount - 1;
  if (count >= 2) REUtils::MinAreaRec(feature->mGeometry.mPoints, count, rect);
}

void appendCorners(RERenderLayer::CornerList& list, const IMVector3X<double>* corners, int n) {
  for (int i = 0; i < n; ++i) list.push_back(corners[i]);
}

// Points on an edge are outside, so a box without width or height is never hit.
bool strictlyInside(float x, float y, float left, float top, float right, float bottom) {
  return x > left && x < right && y > top && y < bottom;
}

}  // namespace

RERenderLayer::RERenderLayer()
    : mRenderData(nullptr),
      mTranslator(nullptr),
      mDataManager(nullptr),
      mExtVertexCount(0),
      mExtVertices(nullptr),
      mExtIndexCount(0),
      mExtIndices(nullptr),
      mExtVertexBuffer(0),
      mExtIndexBuffer(0),
      mExtTextWidth(0),
      mExtTextHeight(0),
      mExtTextTexture(0),
      mExtTextQuads(nullptr),
      mExtTextQuadUV(nullptr),
      mExtIconQuads(nullptr),
      mExtIconQuadUV(nullptr),
      mExtQuadCapacity(0),
      mCustomFeatures(nullptr),
      mRouteFeatures(nullptr),
      mExtensionFeatures(nullptr),
      mStyleMap(nullptr),
      mWidth(0),
      mHeight(0),
      mRootFeature(nullptr),
      mFloorFillIndex(nullptr),
      mFloorLineIndex(nullptr),
      mShopTopIndex(nullptr),
      mShopSideIndex(nullptr),
      mShopLineIndex(nullptr),
      mVisibleHollows(nullptr),
      mVisibleParts(nullptr),
      mVisibleGroups(nullptr),
      mCustomTexturesStale(false),
      mOverBudgetCount(0) {
  IMLOG_TRACE("RERenderLayer");
}

// The visible lists come from calloc in resizeVisibleLists, hence free; the constructor sets them
// to null, so this also works when no floor was ever set.
RERenderLayer::~RERenderLayer() {
  freeExtension();
  deleteCustomTextures();
  free(mVisibleHollows);
  free(mVisibleParts);
  free(mVisibleGroups);
}

// isBoxVisible tests against this size and hitTestCustom uses it to move taps into label space.
// While it is zero, no box corner counts as on screen.
void RERenderLayer::setWidthHeight(int width, int height) {
  mWidth = width;
  mHeight = height;
}

void RERenderLayer::reset() { IMLOG_TRACE("reset"); }

// ---- Building the floor -----------------------------------------------------

void RERenderLayer::setFeature(IMFeature* root, IMStyleMap* styles, customVector* custom,
                               customVector* routes, customVector* extensions) {
  IMLOG_TRACE("setFeature");
  reset();
  mRootFeature = root;
  if (mRenderData == nullptr) {
    IMLOG_NULL(mRenderData);
    return;
  }

  // First pass: countFeature adds up vertices and index slots per type, from which reallocBuffer
  // provides the arrays. The counts are then reset, because the second pass uses the same counters
  // as write positions.
  mRenderData->resetCount();
  mOverBudget.clear();
  mOverBudgetCount = 0;
  countFeature(root, styles);
  if (mOverBudgetCount > 0) {
    IMLOGE("vertexLimit=%d,droppedFeatures=%d", RERenderData::kMaxVertices, mOverBudgetCount);
  }
  mRenderData->reallocBuffer();
  mRenderData->resetCount();

  // addFeature appends to these tables, and their positions serve as part, group and hollow
  // numbers, so anything left from the previous floor would shift them.
  mHighlightMap.clear();
  mHollowRanges.clear();
  mHollowBoxes.clear();
  mLayerRanges.clear();
  mPartBoxes.clear();
  mSplitRects.clear();
  mShopRanges.clear();
  addFeature(root);

  mCustomFeatures = custom;
  mRouteFeatures = routes;
  mExtensionFeatures = extensions;
  // Overlays drawn over this floor rebuild from their lists on the next frame.
  customVector* overlays[2] = {custom, extensions};
  for (customVector* list : overlays) {
    if (list == nullptr) continue;
    IMAutoLock guard(&list->mLock);
    list->changed = 1;
  }

  mRenderData->mHollowRanges = mHollowRanges;
  mRenderData->mLayerRanges = mLayerRanges;
  mRenderData->mShopRanges = mShopRanges;
  // Sized from the range tables, so it has to come after addFeature has filled them.
  resizeVisibleLists();
}

void RERenderLayer::resizeVisibleLists() {
  free(mVisibleHollows);
  free(mVisibleParts);
  free(mVisibleGroups);
  // The extra element keeps the request above zero: calloc may return null for zero elements, and
  // getPartinScreen takes a null list as nothing to fill.
  mVisibleHollows = static_cast<int*>(calloc(mHollowRanges.size() + 1, sizeof(int)));
  mVisibleParts = static_cast<int*>(calloc(mLayerRanges.size() + 1, sizeof(int)));
  mVisibleGroups = static_cast<int*>(calloc(mShopRanges.size() + 1, sizeof(int)));
}

RERenderLayer::Reservation RERenderLayer::reservationOf(const IMFeature* feature) {
  Reservation r = {0, {0, 0, 0, 0, 0, 0, 0, 0}};
  // A polygon of n points needs at most n - 2 triangles, so 3n - 6 indices; an outline takes two
  // per edge and a wall six per edge. The branches must follow the choices made in
  // addGroupFeature, and the amounts what the add methods write, or the filling pass would run
  // past its range.
  int n = feature->mGeometry.mPointsCount;
  if (n <= 2 || feature->mType == kFeatureBuilding) return r;
  float h = feature->mStyle.mHeight;
  if (feature->mType == kFeatureRegion) {
    r.vertices = n;
    r.counts[RERenderData::kPartFills] = 3 * n - 6;
    r.counts[RERenderData::kPartLines] = 2 * n;
  } else if (h < 0.0f) {
    // Two rings of vertices, as for an extruded shop, so that walls can join them.
    r.vertices = 2 * n;
    r.counts[RERenderData::kHollowCaps] = 3 * n - 6;
    r.counts[RERenderData::kWalls] = 6 * n;
    r.counts[RERenderData::kShopLines] = 2 * n;
  } else if (h < kExtrudeHeight) {
    r.vertices = n;
    r.counts[RERenderData::kShopTops] = 3 * n - 6;
    r.counts[RERenderData::kShopLines] = 2 * n;
  } else {
    r.vertices = 2 * n;
    r.counts[RERenderData::kShopTops] = 3 * n - 6;
    r.counts[RERenderData::kWalls] = 6 * n;
    // 2n for the outline and 2n for what lineWall writes.
    r.counts[RERenderData::kShopLines] = 4 * n;
  }
  return r;
}

bool RERenderLayer::isOverBudget(const IMFeature* feature) const {
  // The set is keyed by the feature's address, so it holds only for the tree counted last. The
  // count spares the lookup on floors where nothing was dropped.
  return mOverBudgetCount > 0 &&
         mOverBudget.contains(static_cast<long>(reinterpret_cast<intptr_t>(feature)));
}

void RERenderLayer::countFeature(IMFeature* feature, IMStyleMap* styles) {
  if (feature == nullptr || mRenderData == nullptr) return;
  mRenderData->mFeaturesCount += 1;
  mStyleMap = styles;
  // The style is stored in the feature, so that the filling pass decides by the same height the
  // reservation was made for. Without a style map the feature keeps the style it has.
  if (styles != nullptr) feature->mStyle = styles->getStyle(feature, kBuildScale);

  Reservation r = reservationOf(feature);
  if (r.vertices > 0) {
    if (r.vertices > RERenderData::kMaxVertices) {
      // Alone it needs more vertex numbers than 16 bits give.
      mOverBudget[static_cast<long>(reinterpret_cast<intptr_t>(feature))] = 1;
      ++mOverBudgetCount;
    } else {
      // A dropped feature adds nothing here, and isOverBudget later keeps it out of the filling
      // pass too, so both passes agree.
      mRenderData->mVertexCount += r.vertices;
      for (int type = 1; type < 8; ++type) {
        if (r.counts[type] == 0) continue;
        mRenderData->getRenderIndex(type)->mCount += r.counts[type];
        mRenderData->mIndexCount += r.counts[type];
      }
    }
  }
  // Children are counted even when the feature itself was dropped or needs no room.
  for (int i = 0; i < feature->mFeaturesCount; ++i) countFeature(&feature->mFeatures[i], styles);
}

void RERenderLayer::addFeature(IMFeature* root) {
  if (root == nullptr || root->mType != kFeatureBuilding || mRenderData == nullptr) return;
  int parts = root->mFeaturesCount;
  tessaryn_indoor::vector<FeatureList> groups;
  // Two halves for each part, then one straddle group for each part. With 2 parts, groups 0 to 3
  // are halves and 4 and 5 are straddle groups.
  groups.resize(static_cast<unsigned>(3 * parts));
  // Has to run first: groupOf reads the part count and the half rectangles that it stores.
  addPartRecords(root);
  // The shops are read from the first part alone, but sorted by position over the halves of all
  // parts.
  if (parts > 0) distributeFeatures(&root->mFeatures[0], groups.pointer());
  addParts(root);
  addGroups(groups.pointer());
}

// Part records, culling boxes and the empty shop groups of every part.
void RERenderLayer::addPartRecords(IMFeature* root) {
  int parts = root->mFeaturesCount;
  for (int k = 0; k < parts; ++k) {
    RELayerIndexRange record;
    record.mPartIndex = k;
    mLayerRanges.push_back(record);
    // addParts and addGroups append through these pointers. On a floor without parts they are not
    // set here, and neither of those loops runs.
    mFloorFillIndex = mRenderData->getRenderIndex(RERenderData::kPartFills);
    mFloorLineIndex = mRenderData->getRenderIndex(RERenderData::kPartLines);
    mShopTopIndex = mRenderData->getRenderIndex(RERenderData::kShopTops);
    mShopSideIndex = mRenderData->getRenderIndex(RERenderData::kWalls);
    mShopLineIndex = mRenderData->getRenderIndex(RERenderData::kShopLines);

    IMVector3X<double> rect[4];
    ringRectangle(&root->mFeatures[k], rect);
    // Readers expect eight corners per part in this list: half h starts at 4 * h and part k at 8 *
    // k.
    REUtils::SplitRect(rect, 2, 1, mSplitRects);
    appendCorners(mPartBoxes, rect, 4);
    // Part 3, for example, gets groups 6 and 7.
    for (int half = 2 * k; half <= 2 * k + 1; ++half) {
      REShopIndexRange group;
      group.mPartIndex = k;
      group.mGroupIndex = half;
      mShopRanges.push_back(group);
    }
  }
  // A loop of its own, so that the straddle groups follow all the halves and a group's number
  // equals its position in mShopRanges: with 4 parts, the one of part 1 is at 9.
  for (int k = 0; k < parts; ++k) {
    REShopIndexRange straddle;
    straddle.mPartIndex = k;
    straddle.mGroupIndex = 2 * parts + k;
    mShopRanges.push_back(straddle);
  }
}

// The group of a feature: the first half that holds all its points, or the
// straddle group of the part whose half holds some of them; group 2P (the
// straddle group of part 0) when no half holds any.
int RERenderLayer::groupOf(const IMFeature* feature) const {
  int parts = static_cast<int>(mLayerRanges.size());
  int n = feature->mGeometry.mPointsCount;
  // Any valid group will do, since addGroupFeature stores only a centre for a feature without
  // points.
  if (n <= 0) return 0;
  const IMVector3X<double>* points = feature->mGeometry.mPoints;
  for (int half = 0; half < 2 * parts; ++half) {
    const IMVector3X<double>* corners = &mSplitRects[4 * half];
    int inside = 0;
    for (int i = 0; i < n; ++i) {
      if (REUtils::pointInPoly(corners, 4, static_cast<float>(points[i].x),
                               static_cast<float>(points[i].y))) {
        ++inside;
      }
    }
    // The first half holding any point settles the group and later halves are not tried. With 3
    // parts, a feature that has 2 of its 5 points in half 3 goes to 6 + 3 / 2 = 7, the straddle
    // group of part 1.
    if (inside == n) return half;
    if (inside > 0) return 2 * parts + half / 2;
  }
  return 2 * parts;
}

void RERenderLayer::distributeFeatures(IMFeature* part0, FeatureList* groups) {
  for (int i = 0; i < part0->mFeaturesCount; ++i) {
    IMFeature* feature = &part0->mFeatures[i];
    groups[groupOf(feature)].push_back(feature);
  }
}

void RERenderLayer::addParts(IMFeature* root) {
  for (int k = 0; k < root->mFeaturesCount; ++k) {
    RELayerIndexRange& record = mLayerRanges[k];
    // Starts are noted before the part is added and counts are the growth after it. A skipped part
    // therefore keeps a record with zero counts, and record k still belongs to part k.
    record.mFillStart = rangeEnd(mFloorFillIndex);
    record.mLineStart = rangeEnd(mFloorLineIndex);
    IMFeature* part = &root->mFeatures[k];
    if (part->mGeometry.mPointsCount >= 3 && !isOverBudget(part)) addPart(part);
    record.mFillCount = rangeEnd(mFloorFillIndex) - record.mFillStart;
    record.mLineCount = rangeEnd(mFloorLineIndex) - record.mLineStart;
  }
}

void RERenderLayer::addPart(IMFeature* part) {
  int n = part->mGeometry.mPointsCount;
  // number is what the indices use for the first vertex, while dest is its place in the whole
  // array. The two can differ, because indices count from the start of a chunk.
  int number = mRenderData->placeVertices(n);
  IMVertex* dest = mRenderData->mVertices + mRenderData->mVertexCount;
  mRenderData->mVertexCount += REUtils::vertex(part, dest, number, 0);
  triangulation(RERenderData::kPartFills, REUtils::triangulationFill, dest, n);
  triangulation(RERenderData::kPartLines, REUtils::line, dest, n);
  // Advances by the full reservation, whatever number of indices the calls above wrote; the
  // range's own mCount holds the real number.
  mRenderData->mIndexCount += partIndexTotal(n);
}

void RERenderLayer::addGroups(FeatureList* groups) {
  for (unsigned g = 0; g < mShopRanges.size(); ++g) {
    REShopIndexRange& record = mShopRanges[g];
    // Features of a group are added one after another, so each group owns one unbroken run per
    // type and can be drawn or left out as a whole. Walls and lines of hollows fall into these
    // runs as well; their caps have separate records.
    record.mTopStart = rangeEnd(mShopTopIndex);
    record.mSideStart = rangeEnd(mShopSideIndex);
    record.mLineStart = rangeEnd(mShopLineIndex);
    for (unsigned i = 0; i < groups[g].size(); ++i) addGroupFeature(groups[g][i], g);
    record.mTopCount = rangeEnd(mShopTopIndex) - record.mTopStart;
    record.mSideCount = rangeEnd(mShopSideIndex) - record.mSideStart;
    record.mLineCount = rangeEnd(mShopLineIndex) - record.mLineStart;
  }
}

// The label anchor is worked out first and stored once, and only when it
// changes: a scene rebuilt from a tree that host threads already read (a
// surface change, the same floor loaded again) then writes nothing into it.
void RERenderLayer::addGroupFeature(IMFeature* feature, int group) {
  const IMVector4X<double>& box = feature->mEnvelope;
  IMVector2X<float> centre(static_cast<float>((box.left + box.right) / 2),
                           static_cast<float>((box.top + box.bottom) / 2));
  // Such a feature gets no geometry, but still a centre from its envelope.
  if (feature->mGeometry.mPointsCount < 3 || isOverBudget(feature)) {
    storeCenter(feature, centre);
    return;
  }

  // Taken before any geometry is added, so that the growth of the range is this feature's top
  // alone. A hollow adds no top, which leaves a count of zero and makes labelAnchor return the
  // envelope centre.
  int topStart = rangeEnd(mShopTopIndex);
  float h = feature->mStyle.mHeight;
  if (h < 0.0f) {
    addHollow(feature, group);
  } else if (h >= kExtrudeHeight) {
    addExtrudedShop(feature);
  } else {
    addFlatShop(feature);
  }
  storeCenter(feature, labelAnchor(feature, centre, topStart, rangeEnd(mShopTopIndex) - topStart));
}

void RERenderLayer::storeCenter(IMFeature* feature, IMVector2X<float> centre) {
  if (feature->mCenter.x != centre.x || feature->mCenter.y != centre.y) feature->mCenter = centre;
}

void RERenderLayer::addHollow(IMFeature* feature, int group) {
  int n = feature->mGeometry.mPointsCount;
  int parts = static_cast<int>(mLayerRanges.size());
  int number = mRenderData->placeVertices(2 * n);
  IMVertex* dest = mRenderData->mVertices + mRenderData->mVertexCount;
  mRenderData->mVertexCount += REUtils::vertex(feature, dest, number, 1);

  IMVector3X<double> rect[4];
  ringRectangle(feature, rect);
  // Exactly four corners per hollow, also for a degenerate ring, because drawShops finds the box
  // of hollow h at 4 * h.
  appendCorners(mHollowBoxes, rect, 4);

  REHollowIndexRange hollow;
  // Undoes the group numbering: with 3 parts, group 5 is a half of part 2 and group 7 is the
  // straddle group of part 1.
  hollow.mPartIndex = group < 2 * parts ? group / 2 : group - 2 * parts;
  hollow.mHollowIndex = static_cast<int>(mHollowRanges.size());
  // Must be read before the cap is written, since triangulation moves the end of the range.
  hollow.mStart = rangeEnd(mRenderData->getRenderIndex(RERenderData::kHollowCaps));
  // The cap and the outline below use the first n vertices; an extruded shop builds its top from
  // the second n.
  hollow.mCount = triangulation(RERenderData::kHollowCaps, REUtils::triangulationFill, dest, n);
  mHollowRanges.push_back(hollow);

  triangulation(RERenderData::kWalls, REUtils::triangulationWall, dest, n);
  triangulation(RERenderData::kShopLines, REUtils::line, dest, n);
  mRenderData->mIndexCount += hollowIndexTotal(n);
}

void RERenderLayer::addExtrudedShop(IMFeature* feature) {
  int n = feature->mGeometry.mPointsCount;
  int number = mRenderData->placeVertices(2 * n);
  // The highlight entry needs the position in the whole array, so it is kept before mVertexCount
  // moves on.
  int first = mRenderData->mVertexCount;
  IMVertex* dest = mRenderData->mVertices + first;
  int written = REUtils::vertex(feature, dest, number, 1);
  mRenderData->mVertexCount += written;
  addHighlightEntry(feature, first, written);
  // The second ring. Fill and outline lie on it, while walls and wall lines are given the start of
  // both rings.
  IMVertex* top = dest + n;
  triangulation(RERenderData::kShopTops, REUtils::triangulationFill, top, n);
  triangulation(RERenderData::kWalls, REUtils::triangulationWall, dest, n);
  triangulation(RERenderData::kShopLines, REUtils::line, top, n);
  triangulation(RERenderData::kShopLines, REUtils::lineWall, dest, n);
  mRenderData->mIndexCount += extrudedIndexTotal(n);
}

// For heights from zero up to, but not including, kExtrudeHeight: a single ring serves both fill
// and outline, and no walls are written.
void RERenderLayer::addFlatShop(IMFeature* feature) {
  int n = feature->mGeometry.mPointsCount;
  int number = mRenderData->placeVertices(n);
  int first = mRenderData->mVertexCount;
  IMVertex* dest = mRenderData->mVertices + first;
  int written = REUtils::vertexFlat(feature, dest, number);
  mRenderData->mVertexCount += written;
  addHighlightEntry(feature, first, written);
  triangulation(RERenderData::kShopTops, REUtils::triangulationFill, dest, n);
  triangulation(RERenderData::kShopLines, REUtils::line, dest, n);
  mRenderData->mIndexCount += flatIndexTotal(n);
}

void RERenderLayer::addHighlightEntry(IMFeature* feature, int vertexStart, int vertexCount) {
  // Entries are found by id, so a feature without one cannot be highlighted. If an id occurs
  // twice, the later feature replaces the earlier one's entry.
  if (feature->mId.empty()) return;
  REHilightVertetRange& entry = mHighlightMap[feature->mId.c_str()];
  entry.style = feature->mStyle;
  entry.vertexStart = vertexStart;
  entry.vertexCount = vertexCount;
}

// A label sits at the envelope centre when that lies inside the shop, else
// at the centre of the shop's largest top triangle.
IMVector2X<float> RERenderLayer::labelAnchor(const IMFeature* feature, IMVector2X<float> centre,
                                             int topStart, int topCount) {
  // Call this straight after the feature's geometry is written, because chunkVertices is not told
  // which feature is meant.
  if (topCount <= 0) return centre;
  if (REUtils::pointInPoly(feature->mGeometry.mPoints, feature->mGeometry.mPointsCount, centre.x,
                           centre.y)) {
    return centre;
  }
  // The indices count from the first vertex of the feature's chunk.
  _GLKVector3f inside = REUtils::getBigestTriangleCenter(topCount, mRenderData->chunkVertices(),
                                                         mRenderData->mIndices + topStart);
  return IMVector2X<float>(inside.x, inside.y);
}

int RERenderLayer::triangulation(int type, IndexFunction fn, IMVertex* vertices, int count) {
  RERenderIndex* range = mRenderData->getRenderIndex(type);
  // Writes at the end of what the range already holds and moves that end by the number fn reports.
  // Nothing here checks the room left, so a caller must stay within what reservationOf counted for
  // its type.
  int written = fn(vertices, count, mRenderData->mIndices + range->mStart + range->mCount);
  range->mCount += written;
  return written;
}

// ---- Culling and drawing ----------------------------------------------------

// A box is visible when it straddles the eye plane, or lies in front of the
// eye and has a corner on screen or covers one of 11 x 11 sample points (a
// box larger than the screen).
bool RERenderLayer::isBoxVisible(const IMVector3X<double>* corners) {
  IMVector3X<double> screen[4];
  int behind = 0;
  for (int i = 0; i < 4; ++i) {
    screen[i] = mTranslator->convertRenderToScreen(corners[i], mTranslator->mModelViewMatrix);
    // Points in front of the eye have negative z; one nearer than 0.01 is counted as behind.
    if (screen[i].z > -0.01) ++behind;
  }
  if (behind == 4) return false;
  // With corners on both sides of the eye plane the projected positions cannot be relied on, so
  // the box is drawn.
  if (behind > 0) return true;
  for (int i = 0; i < 4; ++i) {
    if (screen[i].x > 0 && screen[i].x < mWidth && screen[i].y > 0 && screen[i].y < mHeight) {
      return true;
    }
  }
  for (int i = 0; i <= 10; ++i) {
    for (int j = 0; j <= 10; ++j) {
      // On a screen 1080 wide the samples stand at x = 0, 108, 216 and so on up to 1080.
      if (REUtils::isContainInRect(screen, static_cast<float>(mWidth / 10 * i),
                                   static_cast<float>(mHeight / 10 * j))) {
        return true;
      }
    }
  }
  return false;
}

int RERenderLayer::getPartinScreen(int* out, const IMVector3X<double>* corners, int boxCount) {
  // out needs room for boxCount numbers. They count from the box at corners, so a caller that
  // passes a later start must add its offset itself.
  if (out == nullptr || corners == nullptr || mTranslator == nullptr) return 0;
  int visible = 0;
  for (int box = 0; box < boxCount; ++box) {
    if (isBoxVisible(corners + 4 * box)) out[visible++] = box;
  }
  return visible;
}

void RERenderLayer::drawShops(REProgram* program, bool cameraMoving) {
  if (mRenderData == nullptr) return;
  // Queued highlight work is applied before the floor is drawn.
  refreshHighLightData();
  int parts = static_cast<int>(mLayerRanges.size());
  int visibleParts = getPartinScreen(mVisibleParts, mPartBoxes.pointer(), parts);

  int visibleHollows = 0;
  for (int i = 0; i < visibleParts; ++i) {
    // Hollows of parts off screen are not tested. Each hollow belongs to one part, so it is listed
    // at most once and the list cannot outgrow mHollowRanges.
    for (unsigned h = 0; h < mHollowRanges.size(); ++h) {
      if (mHollowRanges[h].mPartIndex != mVisibleParts[i]) continue;
      if (isBoxVisible(&mHollowBoxes[4 * h])) {
        mVisibleHollows[visibleHollows++] = mHollowRanges[h].mHollowIndex;
      }
    }
  }

  int visibleGroups = 0;
  for (int i = 0; i < visibleParts; ++i) {
    int part = mVisibleParts[i];
    int halves = getPartinScreen(mVisibleGroups + visibleGroups, &mSplitRects[8 * part], 2);
    // The halves come back as 0 or 1 and are turned into group numbers: half 1 of part 3 becomes 1
    // + 6 = 7. With the straddle group a part adds at most three entries, which is what
    // mShopRanges, and so the list, has for each part.
    for (int j = 0; j < halves; ++j) mVisibleGroups[visibleGroups + j] += 2 * part;
    visibleGroups += halves;
    // The straddle group is drawn whenever its part is.
    mVisibleGroups[visibleGroups++] = 2 * parts + part;
  }

  mRenderData->draw(program, cameraMoving, mVisibleHollows, visibleHollows, mVisibleParts,
                    visibleParts, mVisibleGroups, visibleGroups);
}

void RERenderLayer::drawRoute(REProgram* program, float scale) {
  if (mRouteFeatures == nullptr || mRenderData == nullptr) return;
  IMAutoLock guard(&mRouteFeatures->mLock);
  if (mRouteFeatures->changed) {
    // Cleared under the lock the list is read with, so a change made after this frame raises the
    // flag again and is picked up by the next.
    mRouteFeatures->changed = 0;
    mRenderData->setRouteData(mRouteFeatures->mFeatures);
  }
  mRenderData->drawRoute(program, scale);
}

// ---- Taps on overlays -------------------------------------------------------

// Host threads tap while the GL thread rebuilds the lists: each list is read
// under its own lock, which also keeps retired custom features from being
// freed meanwhile.
IMFeature* RERenderLayer::hitTest(float x, float y) {
  // Custom features win over extension objects. Each call releases its list's lock before
  // returning, so the two locks are not held together.
  IMFeature* custom = hitTestCustom(x, y);
  if (custom != nullptr) return custom;
  return hitTestExtension(x, y);
}

// Point images are drawn over the polygons, so a tap on one finds it first.
IMFeature* RERenderLayer::hitTestCustom(float x, float y) {
  if (mCustomFeatures == nullptr) return nullptr;
  IMAutoLock guard(&mCustomFeatures->mLock);
  // A list changed since the last frame no longer matches what was drawn:
  // the data manager's own hit test answers from the list as it is.
  if (mCustomFeatures->changed) return nullptr;
  // Point images were placed in label space: origin at the screen centre, y up.
  float cx = x - mWidth / 2;
  // On an 800 x 600 screen a tap at (500, 100) becomes (100, 200).
  float cy = (mHeight - y) - mHeight / 2;
  for (unsigned i = 0; i < mCustomImageIndexes.size() && 4 * i + 3 < mCustomImageBoxes.size();
       ++i) {
    // Left, bottom, width and height, unlike the extension boxes, which hold four edges.
    const float* box = &mCustomImageBoxes[4 * i];
    if (!strictlyInside(cx, cy, box[0], box[1], box[0] + box[2], box[1] + box[3])) continue;
    int index = mCustomImageIndexes[i];
    if (index >= 0 && index < static_cast<int>(mCustomPointImages.size())) {
      return mCustomPointImages[index];
    }
  }

  // Custom polygons lie in render coordinates: test the tap where it meets
  // the map plane.
  if (mTranslator != nullptr && !mCustomPolygons.empty()) {
    IMVector3X<double> onMap = mTranslator->convertScreenToRender(IMVector3X<double>(x, y, 0));
    // Where polygons overlap, the first in the list is returned.
    for (unsigned i = 0; i < mCustomPolygons.size(); ++i) {
      const IMGeometry& g = mCustomPolygons[i]->mGeometry;
      if (REUtils::pointInPoly(g.mPoints, g.mPointsCount, static_cast<float>(onMap.x),
                               static_cast<float>(onMap.y))) {
        return mCustomPolygons[i];
      }
    }
  }
  return nullptr;
}

IMFeature* RERenderLayer::hitTestExtension(float x, float y) {
  if (mExtensionFeatures == nullptr) return nullptr;
  IMAutoLock guard(&mExtensionFeatures->mLock);
  // A list replaced since the last text pass no longer matches its boxes.
  if (mExtensionFeatures->changed) return nullptr;
  tessaryn_indoor::vector<IMFeature*>& objects = mExtensionFeatures->mFeatures;
  // Object i, its shown flag and its box share one position, so the search stops at the shorter
  // list and passes over objects that were not shown.
  for (unsigned i = 0; i < objects.size() && i < mExtShown.size(); ++i) {
    if (!mExtShown[i] || 4 * i + 3 >= mExtScreenBoxes.size()) continue;
    const float* box = &mExtScreenBoxes[4 * i];
    // These boxes are edges in the tap's own coordinates, so no change to label space is needed.
    if (strictlyInside(x, y, box[0], box[1], box[2], box[3])) return objects[i];
  }
  return nullptr;
}

}  // namespace IndoorMap
