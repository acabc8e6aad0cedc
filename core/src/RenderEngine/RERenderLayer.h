// The floor of one scene as drawable geometry. The layer styles every feature
// of the floor tree, reserves and fills the vertex and index arrays of the
// scene's render data, records which index ranges belong to which floor part,
// half of a part and hollow, and at draw time submits only the ranges whose
// culling boxes are on screen. It also draws the floor's routes and answers
// taps on the overlays drawn over the floor.
//
// The tree: the root is the building (type 1); its children are the floor
// parts (type 2); the children of the first part are the shops and
// facilities. Children of later parts are counted but not drawn.
//
// Shop groups: part k owns groups 2k and 2k + 1 (the two halves of its
// minimum-area rectangle) and the straddle group 2P + k (P parts) for shops
// that lie partly in one of its halves. Each group's indices are contiguous,
// so a visible group costs one draw call per primitive type.
//
// Vertex numbers are 16 bits wide. A floor whose geometry needs more than
// RERenderData::kMaxVertices vertices keeps, in tree order, the features that
// fit and leaves out the others (logged once per floor), rather than letting
// the numbers wrap onto unrelated vertices.
#pragma once

#include "IMArray.h"
#include "IMHashmap.h"
#include "IMLock.h"
#include "IMVectorX.h"
#include "IMVertex.h"
#include "REHilightVertetRange.h"
#include "REIndexRanges.h"
#include "RERenderIndex.h"

namespace IndoorMap {

class IMFeature;
class IMStyleMap;
class REProgram;
class RERenderData;
class RERenderTranslator;
class customVector;

class RERenderLayer {
 public:
  typedef int (*IndexFunction)(IMVertex*, int, unsigned short*);
  typedef tessaryn_indoor::Hashmap<const char*, REHilightVertetRange, tessaryn_indoor::StringHasher>
      HighlightMap;
  typedef tessaryn_indoor::Hashmap<long, int, tessaryn_indoor::DefaultHasher<long> > FeatureSet;
  typedef tessaryn_indoor::vector<IMVector3X<double> > CornerList;

  // Style lookups of the floor build use this scale value (level 12).
  static constexpr float kBuildScale = 10001.0f;
  // Heights from here up are extruded; below 0 is a hollow.
  static constexpr float kExtrudeHeight = 0.2f;

  RERenderLayer();
  // Frees what the layer owns; never touches the render data or features.
  ~RERenderLayer();
  RERenderLayer(const RERenderLayer&) = delete;
  RERenderLayer& operator=(const RERenderLayer&) = delete;

  void setWidthHeight(int width, int height);
  void reset();

  // Builds the floor into the render data: counting, allocation, filling,
  // and the copies of the range lists. The three lists are not owned.
  void setFeature(IMFeature* root, IMStyleMap* styles, customVector* custom, customVector* routes,
                  customVector* extensions);
  // Counting pass over a subtree: styles each feature and reserves its
  // vertices and indices.
  void countFeature(IMFeature* feature, IMStyleMap* styles);
  // Filling pass for the floor tree (nothing unless root is a building).
  void addFeature(IMFeature* root);
  // Runs a tessellation function into the range of `type`; returns the
  // number of indices written.
  int triangulation(int type, IndexFunction fn, IMVertex* vertices, int count);
  // Screen test of boxes of four corners each; writes the positions of the
  // visible ones to `out` and returns how many (0 when out is null).
  int getPartinScreen(int* out, const IMVector3X<double>* corners, int boxCount);

  // Draws the visible parts, hollows and shop groups of the floor.
  void drawShops(REProgram* program, bool cameraMoving);
  // Draws the floor's routes, rebuilding them when the route list changed.
  void drawRoute(REProgram* program, float scale);
  // The overlay feature (custom shape, extension object) under a screen
  // point (pixels, origin top left), or null.
  IMFeature* hitTest(float x, float y);

  // ---- Highlighting (RERenderLayerHighlight.cpp) --------------------------
  // Host threads queue work under mLock; the GL thread applies it.

  // Queues shop recolouring: colour i (0xAARRGGBB, 0 for the style's
  // highlight colour) for feature i.
  void highLightFeture(tessaryn_indoor::vector<IMFeature*> features,
                       tessaryn_indoor::vector<int> colours);
  // Queues giving a shop the colours it was built with (null is ignored).
  void clearhighLightFeture(IMFeature* feature);
  // Applies the queued work to the vertex buffer.
  void refreshHighLightData();

  RERenderData* mRenderData;        // the scene's; not owned
  RERenderTranslator* mTranslator;  // the scene's camera; not owned

  // Extension objects shown in the last surface-text pass: one byte and one
  // screen box (left, top, right, bottom; pixels, origin top left) per
  // object, written by extension drawing.
  tessaryn_indoor::vector<unsigned char> mExtShown;
  tessaryn_indoor::vector<float> mExtScreenBoxes;

  customVector* mCustomFeatures;     // custom shapes of the floor; not owned
  customVector* mRouteFeatures;      // route features of the floor; not owned
  customVector* mExtensionFeatures;  // extension objects of the floor; not owned
  IMStyleMap* mStyleMap;             // style table used when counting; not owned
  int mWidth;
  int mHeight;
  IMFeature* mRootFeature;  // root of the floor tree; not owned

  // Highlight work queued by host threads, applied on the GL thread at the
  // start of the next floor draw (guarded by mLock).
  tessaryn_indoor::vector<IMFeature*> mPendingHighlights;
  tessaryn_indoor::vector<IMFeature*> mPendingClears;
  tessaryn_indoor::vector<unsigned> mPendingColours;
  // Vertex ranges of the floor's shops by identifier, for highlighting.
  HighlightMap mHighlightMap;

  tessaryn_indoor::vector<REHollowIndexRange> mHollowRanges;  // one per hollow
  CornerList mHollowBoxes;                                    // four corners per hollow
  tessaryn_indoor::vector<RELayerIndexRange> mLayerRanges;    // one per part
  CornerList mPartBoxes;                                      // four corners per part
  tessaryn_indoor::vector<REShopIndexRange> mShopRanges;      // one per shop group
  CornerList mSplitRects;  // eight corners per part: its two halves

  // Ranges of the types the filling pass writes, cached for the pass.
  RERenderIndex* mFloorFillIndex;
  RERenderIndex* mFloorLineIndex;
  RERenderIndex* mShopTopIndex;
  RERenderIndex* mShopSideIndex;
  RERenderIndex* mShopLineIndex;

  IMLock mLock;  // guards the queued highlight work

  // Per-frame lists handed to RERenderData::draw, malloc-owned.
  int* mVisibleHollows;
  int* mVisibleParts;
  int* mVisibleGroups;

  // Custom shapes by kind and the point images drawn this frame, written by
  // custom-shape drawing and read by hitTest.
  tessaryn_indoor::vector<IMFeature*> mCustomPolylines;
  tessaryn_indoor::vector<IMFeature*> mCustomPointImages;
  tessaryn_indoor::vector<IMFeature*> mCustomPolygons;
  tessaryn_indoor::vector<float> mCustomImageBoxes;  // left, bottom, width, height per image
  tessaryn_indoor::vector<int> mCustomImageIndexes;  // position in mCustomPointImages

  // Features left out because the floor ran out of 16-bit vertex numbers.
  FeatureSet mOverBudget;
  int mOverBudgetCount;

 private:
  // Reservations of one feature for the counting pass.
  struct Reservation {
    int vertices;
    int counts[8];  // index slots per primitive type (positions 1 to 7)
  };
  static Reservation reservationOf(const IMFeature* feature);
  bool isOverBudget(const IMFeature* feature) const;

  void addPartRecords(IMFeature* root);
  void distributeFeatures(IMFeature* part0, tessaryn_indoor::vector<IMFeature*>* groups);
  int groupOf(const IMFeature* feature) const;
  void addParts(IMFeature* root);
  void addPart(IMFeature* part);
  void addGroups(tessaryn_indoor::vector<IMFeature*>* groups);
  void addGroupFeature(IMFeature* feature, int group);
  void addHollow(IMFeature* feature, int group);
  void addExtrudedShop(IMFeature* feature);
  void addFlatShop(IMFeature* feature);
  void addHighlightEntry(IMFeature* feature, int vertexStart, int vertexCount);
  void placeLabelAnchor(IMFeature* feature, int topStart, int topCount);
  void resizeVisibleLists();
  bool isBoxVisible(const IMVector3X<double>* corners);
  void recolourRange(const REHilightVertetRange& range, const _GLKVector4f* colour);
};

}  // namespace IndoorMap
