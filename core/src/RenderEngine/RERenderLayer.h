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
// RERenderData::kMaxVertices vertices is split over as many chunks of that
// many vertices as it needs (RERenderDataChunks), so every feature is drawn;
// only a feature that alone needs more is left out (logged once per floor).
#pragma once

#include "GLKTypes.h"
#include "IMArray.h"
#include "IMHashmap.h"
#include "IMLock.h"
#include "IMVectorX.h"
#include "IMVertex.h"
#include "REExtensionTextParam.h"
#include "REHilightVertetRange.h"
#include "REIndexRanges.h"
#include "RERenderIndex.h"

namespace IMData {
class IMDataManager;
}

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

  // ---- Custom shapes (RERenderLayerOverlays.cpp) --------------------------

  // Rebuilds the three kind lists from the custom list (its lock held);
  // true when the point-image list differs from the previous one.
  bool reArrangeCustomFeature();
  // Polygons and polylines in perspective, point images on screen.
  void drawCustomFeature(REProgram* program);

  // ---- Extension objects (RERenderLayerExtension.cpp) ---------------------

  // Rebuilds the extension geometry when the list changed (appending one
  // text request per object to out), then draws it; -1 without a list.
  int drawExtentShape(REProgram* program, tessaryn_indoor::vector<REExtensionTextParam>& out,
                      float scale);
  // Takes the host's rendered extension texts (RGBA, textureWidth x
  // textureHeight) and packs the text positions in request order.
  // widthCount, when not negative, is how many widths the host supplied;
  // requests past it get no text.
  int updateExtensionTextTexture(unsigned char* pixels, float* widths, float textHeight,
                                 int textureWidth, int textureHeight, int widthCount = -1);
  // Area and point texts and icons, screen matrices.
  void drawExtentSurfaceText(REProgram* program);
  // Road texts along the roads, perspective matrices.
  void drawExtentRoadText(REProgram* program, float scale);
  // Restyles every extension object at scale; 0.
  int refreshExtensionStyle(float scale);
  // Runs a tessellation function into the extension range of `type`.
  int triangulationExtension(int type, IndexFunction fn, IMVertex* vertices, int count,
                             unsigned short* indices);

  RERenderData* mRenderData;        // the scene's; not owned
  RERenderTranslator* mTranslator;  // the scene's camera; not owned
  // Frees the custom features it retired once this layer's lists no longer
  // hold them; not owned, may be null.
  IMData::IMDataManager* mDataManager;

  // Extension geometry in buffers of its own.
  typedef tessaryn_indoor::Hashmap<int, RERenderIndex, tessaryn_indoor::DefaultHasher<int> >
      ExtIndexMap;
  int mExtVertexCount;          // vertices reserved (counting) or written (filling)
  IMVertex* mExtVertices;       // client copy of the extension vertex buffer, malloc-owned
  int mExtIndexCount;           // index slots reserved
  unsigned short* mExtIndices;  // client copy of the extension index buffer, malloc-owned
  unsigned mExtVertexBuffer;    // GL names, 0 when none
  unsigned mExtIndexBuffer;
  ExtIndexMap mExtIndexMap;  // one range per extension primitive type
  // Extension text texture and the text requests of the last rebuild.
  int mExtTextWidth;
  int mExtTextHeight;
  tessaryn_indoor::vector<REExtensionTextParam> mExtTextParams;
  unsigned mExtTextTexture;  // texture unit 4; 0 until the host delivered texts
  // Quads of the current text pass: 18 position and 12 texture floats each;
  // mExtQuadCapacity quads in every array.
  float* mExtTextQuads;
  float* mExtTextQuadUV;
  float* mExtIconQuads;
  float* mExtIconQuadUV;
  int mExtQuadCapacity;
  // Boxes placed this frame, label space (min x, min y, max x, max y).
  tessaryn_indoor::vector<_GLKVector4f> mExtPlacedBoxes;
  // Per object of the last rebuild: 1 when it got geometry.
  tessaryn_indoor::vector<unsigned char> mExtReserved;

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
  tessaryn_indoor::vector<float> mCustomColours;     // four floats per point, grown as needed
  // Point-image textures of this layer (unit 5), one per image name; the
  // layer owns and deletes them, so no texture name outlives its owner.
  tessaryn_indoor::vector<tessaryn_indoor::string> mCustomTextureKeys;  // image names
  tessaryn_indoor::vector<unsigned> mCustomTextureNames;  // GL names, parallel to the keys
  bool mCustomTexturesStale;  // the point images changed since the textures were built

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
  IMVector2X<float> labelAnchor(const IMFeature* feature, IMVector2X<float> centre, int topStart,
                                int topCount);
  static void storeCenter(IMFeature* feature, IMVector2X<float> centre);
  void resizeVisibleLists();
  bool isBoxVisible(const IMVector3X<double>* corners);
  void recolourRange(const REHilightVertetRange& range, const _GLKVector4f* colour);

  IMFeature* hitTestCustom(float x, float y);
  IMFeature* hitTestExtension(float x, float y);

  // Overlays (RERenderLayerOverlays.cpp, RERenderLayerExtension.cpp).
  void drawCustomPolygons(REProgram* program);
  void drawCustomPolylines(REProgram* program);
  void fillCustomColours(int count, const float* colour);
  void buildCustomTextures();
  void deleteCustomTextures();
  void drawCustomPointImages(REProgram* program);
  void rebuildExtension(tessaryn_indoor::vector<REExtensionTextParam>& out, float scale);
  void countExtension(tessaryn_indoor::vector<REExtensionTextParam>& out, float scale, int& quads);
  void fillExtension();
  void uploadExtension();
  void drawExtensionRanges(REProgram* program);
  void resizeExtQuads(int quads);
  bool extensionTextsReady() const;
  bool placeSurfaceObject(unsigned i, int& texts, int& icons);
  void placeRoadTexts(IMFeature* object, const REExtensionTextParam& text, float scale, int& texts);
  void reserveLabelSpace(_GLKVector4f box);
  void drawExtQuads(REProgram* program, int sampler, const float* quads, const float* uv,
                    int count);
  void freeExtension();
};

}  // namespace IndoorMap
