// The GPU-side data of one drawing surface: the floor's vertices and 16-bit
// indices in client memory and in GL buffers, the ranges that divide the
// indices by primitive type, floor part, shop group and hollow, the routes of
// the floor, the location point, and the per-label state the scene keeps for
// label placement. Each scene embeds one; its render layer builds the floor
// into it.
//
// Building protocol (the order matters): resetCount(); a counting pass that
// raises mVertexCount and the mCount of each type; reallocBuffer();
// resetCount() again, which turns the reserved counts into starts; a filling
// pass that writes at mStart + mCount of each type. setGLBufferFlag() then
// makes the next draw upload both arrays.
#pragma once

#include <stdint.h>

#include "GLKTypes.h"
#include "IMArray.h"
#include "IMHashmap.h"
#include "IMLock.h"
#include "IMPopUpData.h"
#include "IMRouteData.h"
#include "IMString.h"
#include "IMTextureImage.h"
#include "IMVectorX.h"
#include "IMVertex.h"
#include "REIndexRanges.h"
#include "RERenderDataChunks.h"
#include "RERenderIndex.h"

namespace IndoorMap {

class IMFeature;
class REProgram;
class RERenderTranslator;

class RERenderData {
 public:
  // Primitive types of the index array; each has one contiguous range.
  enum PrimitiveType {
    kShopLines = 1,   // shop outlines and vertical wall edges: lines, line colour, width 1
    kPartFills = 2,   // floor-part fills: triangles, fill colour
    kHollowCaps = 3,  // areas cut out of the floor: triangles into the stencil only
    kPartLines = 5,   // floor-part outlines: lines, line colour, width 3
    kShopTops = 6,    // tops of flat and extruded shops: triangles, fill colour
    kWalls = 7,       // walls of extruded shops and hollows: triangles, fill colour
  };

  // Vertex numbers are 16 bits wide, so one chunk of a layer's vertices
  // holds at most this many (RERenderDataChunks).
  static constexpr int kMaxVertices = 65536;
  // Buffer names 1 and 2 are never deleted by this class (they may belong to
  // the host); texture name 1 likewise.
  static constexpr unsigned kFirstOwnedBuffer = 3;
  static constexpr unsigned kFirstOwnedTexture = 2;
  // Texture units of the route ribbon and of the direction arrows.
  static constexpr int kRouteTextureUnit = 3;
  static constexpr int kArrowTextureUnit = 2;
  // Texture unit of the icon atlas (the location marker is one of its icons).
  static constexpr int kIconTextureUnit = 1;
  // Route arrays of at least this size are handed back to the system when
  // the route goes.
  static constexpr size_t kRouteTrimBytes = size_t(8) << 20;
  // Side of the square icon atlas in pixels.
  static constexpr int kAtlasSize = 1024;
  // Collision grid cell size in pixels.
  static constexpr int kGridCell = 25;
  // Widest and tallest screen the collision grid covers (beyond any GL
  // viewport limit); cells past it count as free, as cells off the grid do.
  static constexpr int kMaxGridPixels = 1 << 15;

  typedef tessaryn_indoor::Hashmap<int, RERenderIndex, tessaryn_indoor::DefaultHasher<int> >
      IndexMap;
  typedef tessaryn_indoor::Hashmap<int, int, tessaryn_indoor::DefaultHasher<int> > PlacementMap;

  RERenderData();
  // Frees the client arrays and deletes the GL buffers and textures it made.
  ~RERenderData();
  RERenderData(const RERenderData&) = delete;
  RERenderData& operator=(const RERenderData&) = delete;

  // ---- Floor geometry (built by the render layer) -----------------------

  // The range of `type`, created as {type, 0, 0} when absent. The map never
  // grows past its initial buckets (six types at most), so the pointer stays
  // valid while a layer is built.
  RERenderIndex* getRenderIndex(int type);
  // Sizes the client arrays to exactly the counted vertices and indices.
  void reallocBuffer();
  // Turns the reserved counts into start offsets and zeroes every count.
  void resetCount();
  // Filling pass: the vertex number the next of `vertices` vertices of one
  // feature gets (mVertexCount counted from the first vertex of its chunk);
  // opens a new chunk when they would not fit the open one.
  int placeVertices(int vertices);
  // First vertex of the chunk the filling pass writes into.
  IMVertex* chunkVertices() const;
  // Number of vertex chunks the floor is split over.
  int chunkCount() const;
  // The next draw uploads the client arrays.
  void setGLBufferFlag();
  // Uploads the client arrays into fresh GL buffers when marked.
  void setGLBuffer();
  // Draws the listed ranges: hollows (positions in mHollowRanges) into the
  // stencil, then the parts (positions in mLayerRanges) outside the hollows,
  // then the shop groups (positions in mShopRanges).
  void draw(REProgram* program, bool cameraMoving, int* hollows, int hollowCount, int* parts,
            int partCount, int* groups, int groupCount);

  // ---- Routes ------------------------------------------------------------

  // One entry per route feature, to be rebuilt at the next draw.
  void setRouteData(tessaryn_indoor::vector<IMFeature*>& routes);
  // Rebuilds ribbons that are stale for `scale` and draws every route.
  void drawRoute(REProgram* program, float scale);
  // Creates the route and arrow textures on their units when missing. Must
  // run on the GL thread; leaves texture unit 0 active.
  void createRouteTextures();

  // ---- Location point ----------------------------------------------------

  // Position (render coordinates) and heading (radians); the last argument
  // is accepted for the host interface and not used.
  void setLocPtLocParam(IMVector3X<double> position, float angle, float unused);
  void clearLocPtPram();
  // The marker's rectangle in the icon atlas, pixels.
  void setLocPtTextureParam(float x, float y, float width, float height);
  // The marker's quad at `scale` (metres per pixel), turned by the heading.
  void setLocPtVertParam(float scale);
  // Draws the marker when shown and the atlas has a texture.
  void drawLocationPoint(REProgram* program, float scale);

  // ---- Label state kept for the scene -----------------------------------

  // Screen size; sizes the label collision grid (cells undefined until the
  // next resetCollisionGrid).
  void setScreenWidthHeight(int width, int height);
  // Frees every cell of the collision grid; once per frame.
  void resetCollisionGrid();
  // n labels, all hidden, none ready, no tap boxes.
  void setTexIconNum(int n);
  // Position of the first shown label whose tap box strictly contains the
  // screen point (pixels, origin top left), or -1.
  int hitTest(float x, float y);

  // ---- Labels, icons and collision (RERenderDataLabels.cpp) -------------

  // Takes the text image description; a new description starts an empty
  // text texture, so every text must be delivered again.
  void setTextImage(IMTextureImage image);
  // Packs the texts the host rendered for this frame's requests (entry i
  // answers request i) and uploads their pixel blocks; byteCount bounds the
  // pixels read.
  void setTextImagePart(unsigned char* pixels, int byteCount, float* widths, int count, int* rects,
                        int rectInts);
  // Texture coordinates of every atlas icon; sizes the icon quad arrays.
  void setIconImage(IMTextureImage& atlas);
  // Gives the newest atlas icon to a label.
  void setIconbyInterface(int labelIndex);
  // Creates missing textures; 0 when the text and icon images are ready.
  int upLoadTexture();
  // Makes the icon atlas texture anew from the atlas's pixel copy, with rows
  // [0, bottom] and those the copy holds. The texture is as tall as its
  // icons need, the atlas's 1024 rows divided by a power of two (a 1024-row
  // texture for a row of icons was 4 MB of the driver's memory): atlas
  // coordinates, given against 1024 rows, are multiplied by atlasRowScale(),
  // which is exact in float, so the same texels are drawn.
  void makeAtlasTexture(int bottom);
  float atlasRowScale() const;
  // Places the labels for this frame; returns how many passed a collision
  // test.
  int refreshScreenCoords(_GLKVector3f* screen, bool cameraMoving, bool translating);
  // Label box {left, bottom, width, height} in label space at (x, y).
  _GLKVector4f getBox(float x, float y, int label);
  // Appends the label's text and icon quads at the two counts.
  void setCoords(_GLKVector3f position, int& textQuads, int& iconQuads, int label);
  // The frame's label and icon quads, one draw call each.
  void drawText(REProgram* program);
  // Tests (and unless testOnly, marks) the eight-float collision box; the
  // value of a taken cell, or 0.
  int Iscollission(float* box, bool margin, bool testOnly);
  // Marks the cells of a collision box without testing.
  void setNoAvoidCollission(float* box);
  // Marks the cells of a rectangle given by two corners in label space.
  void setNoCollissionRect(_GLKVector4f rect);

  // ---- Popups (RERenderDataPopups.cpp) -----------------------------------

  // Replaces the popups of the kind of the first entry by the list.
  void setPopupData(tessaryn_indoor::vector<IMPopUpData> popups);
  // Removes every popup of `kind`.
  void clearPopupData(int kind);
  // Draws every popup standing on its anchor (screen matrices set).
  void drawPopUP(REProgram* program, RERenderTranslator* camera);
  // Popups of `kind` standing on `from` stand on `to` instead (a route's
  // start and end markers go to where the route begins and ends rather
  // than onto the shop's centre); inactive, they stand where they were put.
  void setPopupAnchor(int kind, bool active, const IMVector3X<double>& from,
                      const IMVector3X<double>& to);
  // Where a popup stands this frame, render coordinates.
  IMVector3X<double> popupAnchor(const IMPopUpData& popup) const;

  // Label drawing state (RERenderDataLabels.cpp).
  tessaryn_indoor::vector<tessaryn_indoor::string> mTextNames;  // label texts by text number
  tessaryn_indoor::vector<float> mTextUV;      // per text number: 12 texture coordinates
  tessaryn_indoor::vector<float> mTextQuads;   // this frame: 18 position floats per text quad
  tessaryn_indoor::vector<float> mTextQuadUV;  // this frame: 12 coordinates per text quad
  tessaryn_indoor::vector<float> mIconQuads;   // this frame: 18 position floats per icon quad
  tessaryn_indoor::vector<float> mIconQuadUV;  // this frame: 12 coordinates per icon quad
  tessaryn_indoor::vector<float> mIconUV;      // per atlas icon: 12 texture coordinates
  int mTextQuadCount = 0;
  int mIconQuadCount = 0;
  // Labels the last placement drew (text, icon or both); read by the host
  // to tell how many labels a frame shows.
  int mLabelsDrawn = 0;
  float mTextCursorX = 0.0f;  // where the next delivered text goes in the text texture
  float mTextCursorY = 0.0f;
  // Popups shown, guarded by mPopupLock (recursive: setPopupData clears
  // while holding it).
  tessaryn_indoor::vector<IMPopUpData> mPopUpdata;
  IMLock mPopupLock;
  // Anchors moved by setPopupAnchor, one per kind, under mPopupLock.
  struct PopupAnchor {
    int kind = 0;
    IMVector3X<double> from;
    IMVector3X<double> to;
  };
  tessaryn_indoor::vector<PopupAnchor> mPopupAnchors;

  int mFeaturesCount;   // features counted for this layer
  int mVertexCount;     // vertices reserved (counting) or written (filling)
  IMVertex* mVertices;  // client copy of the vertex buffer, malloc-owned
  int mIndexCount;      // total index slots
  uint16_t* mIndices;   // client copy of the index buffer, malloc-owned
  IndexMap mIndexMap;   // range of each primitive type

  // Per label: text number and icon number, -1 for none.
  tessaryn_indoor::vector<int> mLabelTextIndex;
  tessaryn_indoor::vector<int> mLabelIconIndex;
  // 100 priority buckets of label positions; bucket 0 is placed first.
  tessaryn_indoor::vector<tessaryn_indoor::vector<int> > mLabelBuckets;
  // Text number -> placement of the text around its icon.
  PlacementMap mTextPlacement;
  unsigned mGLVertexBuffer;  // GL array buffer, 0 when none
  // Labels placed this frame whose text the host must still render.
  tessaryn_indoor::vector<unsigned> mTextRequests;
  // Per label: the outline of its shop on screen (label space), which the
  // label must not cross: mLabelOutlineStart is the first (x, y) pair in
  // mLabelOutlineXY and mLabelOutlineCount the number of pairs, 0 for a
  // label free to go anywhere (facilities, or a shop seen from too close
  // to project). Refreshed by the scene on every still frame.
  tessaryn_indoor::vector<float> mLabelOutlineXY;
  tessaryn_indoor::vector<int> mLabelOutlineStart;
  tessaryn_indoor::vector<int> mLabelOutlineCount;
  // Per label: 1 when its text does not fit its shop at this zoom and only
  // its icon is drawn.
  tessaryn_indoor::vector<unsigned char> mLabelTextDropped;
  tessaryn_indoor::vector<REHollowIndexRange> mHollowRanges;  // copied from the layer
  tessaryn_indoor::vector<RELayerIndexRange> mLayerRanges;    // copied from the layer
  tessaryn_indoor::vector<REShopIndexRange> mShopRanges;      // copied from the layer
  tessaryn_indoor::vector<float> mTextSizes;  // per text number: the style's text size
  unsigned char* mLabelState;  // per label: 0 shown, 1 hidden, 2 hidden by a collision
  IMTextureImage* mIconImage;  // the icon atlas; not owned
  unsigned char* mLabelReady;  // per label: 1 when it can be drawn
  int mTexIconNum;             // number of labels
  IMTextureImage mTextImage;   // text image description and text texture name
  // Rows of the text texture as made so far, 0 before it exists. It starts
  // at the rows its texts take and doubles as they come, up to
  // mTextImage.imageHeight: texts packed into the top rows of a 2048-row
  // texture left 15 MB of the driver's copy untouched but resident. Always
  // imageHeight divided by a power of two, so that coordinates scaled from
  // imageHeight to these rows (exact in float) sample the same texels.
  int mTextTextureRows = 0;

  _GLKVector3f mLocPtPosition;  // render coordinates
  float mLocPtAngle;            // heading, radians
  float mLocPtTexCoords[8];     // corners in strip order
  float mLocPtVertices[12];     // the four turned corners, x, y, z each
  float mLocPtIconWidth;        // marker size in the atlas, pixels
  float mLocPtIconHeight;
  bool mLocPtVisible;

  tessaryn_indoor::vector<IMRouteData> mRouteData;  // routes of this floor
  unsigned mArrowTexture;                           // GL texture on kArrowTextureUnit
  unsigned mRouteTexture;                           // GL texture on kRouteTextureUnit
  unsigned mGLIndexBuffer;                          // GL element array buffer, 0 when none
  int mScreenWidth;
  int mScreenHeight;
  int mGridColumns;
  int mGridRows;
  int mGLBufferFlag;              // 1: upload the client arrays before the next draw
  unsigned char* mCollisionGrid;  // one byte per cell: 0 free, 1 taken
  bool mCameraMoving;             // last camera-moving flag seen by the label refresh
  int mFrameCount;                // frames drawn since the statistics restarted
  double mFrameStartTime;         // seconds, when the statistics restarted
  float mRouteWidth;              // ribbon width handed to the route builder
  float* mIconBoxes;              // per label: left, top, right, bottom of its tap box
  RERenderDataChunks mChunks;     // how the floor's vertices split for 16-bit indices
  int mColorOffset;               // colour attribute in use: fill or line colour offset
  size_t mGridCells = 0;          // cells allocated in mCollisionGrid
  // Rows [mGridDirtyTop, mGridDirtyBottom) hold every cell marked since the
  // last reset, so a frame clears only the rows its labels took.
  int mGridDirtyTop = 0;
  int mGridDirtyBottom = 0;

 private:
  void deleteGLBuffers();
  void pointColor(REProgram* program, int offset);
  void drawRange(REProgram* program, unsigned mode, int type, int start, int count);
  void drawHollowStencil(REProgram* program, int* hollows, int hollowCount);
  void drawParts(REProgram* program, int* parts, int partCount);
  void drawShopGroups(REProgram* program, int* groups, int groupCount);
  void updateFrameStatistics(bool cameraMoving);
  void rebuildRoute(IMRouteData& route, float scale);
  void uploadRoute(IMRouteData& route);
  // Deletes every route's buffers and arrays; the bytes of client memory
  // they held.
  size_t releaseRoutes();
  // Hands the heap's free pages back to the system.
  static void returnFreePages();
  void drawRibbon(REProgram* program, const IMRouteData& route);
  void drawArrows(REProgram* program, const IMRouteData& route);

  // Label helpers (RERenderDataLabels.cpp).
  bool hasText(int label) const;
  bool hasIcon(int label) const;
  // A text the label shows this frame: it has one and it is not dropped.
  bool showsText(int label) const;
  // How the label fits its shop at p: 0 whole, 1 its icon only, 2 not at
  // all. A label without an outline always fits.
  int fitInOutline(int label, const _GLKVector3f& p);
  // Still frames: drops the text of a label too wide for its shop, hides
  // one whose icon does not fit either (false).
  bool fitLabel(int label, const _GLKVector3f& p);
  bool labelReady(int label);
  void placeLabel(int label, const _GLKVector3f& position, float* collisionBox);
  // State 2, and the text asked for while the box is only its estimate.
  void hideByCollision(int label);
  void collisionBoxOf(int label, const _GLKVector3f& position, float* out);
  // Text texture rows for texts that end at row `bottom`, with one row below
  // them for the linear filter to read (as it read in a full texture).
  int textRowsFor(int bottom) const;
  // Makes the text texture, or a taller one holding the old one's rows, so
  // that rows [0, bottom] exist.
  void reserveTextRows(int bottom);
  // Starts the text texture over: every label with a text asks for it again.
  void restartTextPacking();
  void markCells(float left, float top, float right, float bottom);
};

}  // namespace IndoorMap
