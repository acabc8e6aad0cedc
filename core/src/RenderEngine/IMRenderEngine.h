// The map engine facade: the one object through which the host binding
// reaches drawing. It holds the surface size, the shader program, the style
// table, the scene that is drawn and the scene being built beside it, the
// feature marks by status, the colour overrides and the icon atlas, and it
// serves frames, gestures and conversions between screen pixels, render
// metres and longitude/latitude.
//
// Loading is double-buffered: setFeature builds a whole new scene under
// mLock and loadDraw swaps it in under mLock, so the GL thread never draws a
// half-built scene. Gestures, taps and conversions, which hosts call from
// other threads, hold mSceneLock so the swap cannot delete the scene under
// them; the frame holds it too while it advances and reads the camera and
// places labels, so a gesture or a tap never meets a half-updated camera.
#pragma once

#include <atomic>

#include "GLKTypes.h"
#include "IMArray.h"
#include "IMHashmap.h"
#include "IMLock.h"
#include "IMString.h"
#include "IMTextureImage.h"
#include "IMVectorX.h"
#include "REExtensionTextParam.h"
#include "REProgramCache.h"

namespace IMData {
class IMDataManager;
}

namespace IndoorMap {

class IMFeature;
class IMStyleMap;
class REProgram;
class RERenderScene;
class customVector;

class IMRenderEngine {
 public:
  typedef tessaryn_indoor::Hashmap<int, tessaryn_indoor::vector<tessaryn_indoor::string>,
                                   tessaryn_indoor::DefaultHasher<int> >
      FeatureStatusMap;

  // Feature status codes: the lists of mFeatureStatus.
  enum FeatureStatus {
    kStatusSelected = 2,
    kStatusSearchResult = 4,
    kStatusRouteStart = 8,
    kStatusRouteStop = 16,
  };

  // The finest zoom: one screen pixel never covers less than 4 mm.
  static constexpr float kMinScaleUnit = 0.004f;
  // Style category of the map background, whose top colour clears the screen.
  static const int kBackgroundCategory = 1000000002;

  IMRenderEngine();
  ~IMRenderEngine();
  IMRenderEngine(const IMRenderEngine&) = delete;
  IMRenderEngine& operator=(const IMRenderEngine&) = delete;

  // ---- State, setup and loading ------------------------------------------

  // GL state, shader program and clear colour; GL thread, after every
  // surface change.
  int setup();
  // Takes a new surface size when either dimension changes. A size beyond
  // the GL viewport limit is drawn at the limit (GL shows no more), with an
  // error line.
  int setScreenWidthHeight(int width, int height);
  // Applies a pending size change to the viewport.
  int resetWidthHeight();
  // A new style table from the type map and style texts; the old one stays
  // when the new one does not load.
  int loadStyle(const char* csv, const char* styleStr);
  // A newly adopted building: fresh camera, no colour overrides.
  int loadBuilding();
  // A floor switch within the building: the camera stays.
  int loadFloor();
  // Builds the next scene from the data manager's current floor.
  int loadData();
  // Builds the next scene from a floor tree and the three overlay lists.
  int setFeature(IMFeature* floorTree, customVector* customShapes, customVector* routes,
                 customVector* extensions);
  // Swaps the next scene in and hands the retired tree back.
  int loadDraw();
  // Indexes the tree of the waiting scene, or else of the current one.
  int createFeaturesIndex();
  int clearMap();
  int getFloorNo();
  tessaryn_indoor::vector<int> getFloorNoList(tessaryn_indoor::string buildingId);
  int resetTranslator();

  // ---- Frame -------------------------------------------------------------

  // Clears, sets the viewport, advances the camera, resets label collision.
  int operationBeforeDraw();
  // Draws the current scene; out receives the text numbers whose images the
  // host must render.
  int drawIndoorMap(tessaryn_indoor::vector<int>& out);
  // Extension geometry of the current scene (GL thread); out is emptied and
  // receives one text request per extension object when the list was
  // rebuilt. -1 without a scene.
  int drawExtension(tessaryn_indoor::vector<REExtensionTextParam>& out);
  // The host's rendered extension texts (RGBA, width x height) with one
  // width per request; widthCount, when not negative, bounds the widths
  // read. -1 without a scene.
  int updateExtensionTextTexture(unsigned char* pixels, float* widths, float textHeight, int width,
                                 int height, int widthCount = -1);

  // ---- Camera of the current scene ---------------------------------------

  int updateTranslation(float dx, float dy, float dz);
  int updateRotation(float px, float py, float angle);
  int updateIncline(float px, float py, float angle);
  // Zooms by factor about (px, py), never past kMinScaleUnit per pixel.
  int updateScale(float px, float py, float factor);
  int setTranslation(float x, float y, float z);
  int setRotation(float rotation);
  int setIncline(float incline);
  // Sets the zoom, never past kMinScaleUnit per pixel.
  int setScale(float scale);
  _GLKVector3f getTranslation();
  float getRotation();
  float getScale();
  float getIncline();
  int finishAnimation();
  int getAnimationDistance();
  int setScreenCenter(IMVector3X<double> p);
  int setRenderCenter(IMVector3X<double> p);
  int setRenderCenter(IMVector4X<double> box);
  // Share of the remaining way a camera animation moves per frame, 0.01..1.
  int setAnimationStep(float step);

  // ---- Scale and coordinate services -------------------------------------

  // Metres one pixel covers across the middle of the screen; stored in the
  // scene, where labels and the location point read it.
  float getScaleUnit(RERenderScene* scene);
  float getScaleUnit();
  // The unit at the most zoomed-out and the most zoomed-in scale.
  float getMinScaleUnit();
  float getMaxScaleUnit();
  int setWorldCenter(IMVector3X<double> lonLat);
  int setWorldCenter(IMVector4X<double> lonLatBox);
  IMVector3X<double> convertScreenToWorld(IMVector3X<double> p);
  IMVector3X<double> convertWorldToScreen(IMVector3X<double> p, bool lastFrame);
  // Geodesic metres between the places under two screen points.
  float distanceBetween(IMVector3X<double>& a, IMVector3X<double>& b);
  // The feature under a screen point: overlays and label icons of the
  // scene, then the floor's quadtree.
  IMFeature* hitTest(IMVector3X<double>& screenPoint);
  // 1 (degrees) to 3 (render metres) converts; every other pair returns p.
  IMVector3X<double> convertCoordinateSystem(IMVector3X<double> p, int from, int to);
  int convertCoordinateSystem(IMFeature* feature, int to);
  // Non-zero when (lon, lat) lies inside the current building's outline.
  int positionInBuilding(double lon, double lat);
  // Shows the user's position (lon, lat, floor) when it is on the floor shown.
  int setLocationPoint(IMVector3X<double> p, float headingDegrees, float extra);
  void clearLocationPoint();

  // ---- Feature status, colour overrides and centring -------------------
  // (IMRenderEngineSelection.cpp) Marks are kept by identifier, survive
  // floor switches and are pushed into the current scene.

  // The list of `status` becomes ids; every status is pushed to the scene.
  int setFeatureStatus(tessaryn_indoor::vector<tessaryn_indoor::string> ids, int status);
  // Empties the list of `status` and takes its popups off the scene.
  int clearFeatureStatus(int status);
  // Shows the popups of every status on the current scene.
  int restoreFeaturePopStatus();
  int selectFeature(tessaryn_indoor::string id);
  // Selects the features that resolve; none clears the selection.
  int selectFeatures(tessaryn_indoor::vector<tessaryn_indoor::string> ids);
  // Colour override (0xAARRGGBB) for each identifier; recolours the floor.
  int setFeatureColor(tessaryn_indoor::vector<tessaryn_indoor::string> ids, unsigned int argb);
  // The same with the colour as hexadecimal text laid out AARRGGBB.
  int setFeatureColor(tessaryn_indoor::vector<tessaryn_indoor::string> ids,
                      tessaryn_indoor::string colour);
  int clearFeatureColor(tessaryn_indoor::string id);
  // Re-applies the overrides of the current floor to the current scene.
  int restoreFeatureColor();
  // Centres the camera on a feature's envelope, scale unchanged.
  int setFeatureCenter(tessaryn_indoor::string id);
  // Fits the camera to the common envelope of the features that resolve.
  int setFeaturesCenter(tessaryn_indoor::vector<tessaryn_indoor::string> ids);

  // ---- Icon atlas and label texts (IMRenderEngineTextures.cpp) -----------

  // Packs the host's icons (RGBA, one after another) into the 1024-pixel
  // wide atlas and writes each style's icon index and rectangle. Host
  // threads call it while frames draw: the atlas is built aside and swapped
  // in under mLock and mSceneLock. 0, or -1 when it cannot be allocated.
  int setIconsImage(void* pixels, int* widths, int* heights, int count, const char* names);
  // Text texture parameters and the atlas for the current scene.
  void setTexureParams(float charHeight, int textureWidth, int textureHeight);
  int updateTextTexture(unsigned char* pixels, int byteCount, float* widths, int widthCount,
                        int* rects, int rectInts);
  int setIconByInterface(unsigned char* pixels, int width, int height, tessaryn_indoor::string id);
  // Label texts of the waiting scene, or else of the current one.
  void getShopNames(tessaryn_indoor::vector<tessaryn_indoor::string>& names);
  void getShopNameParams(tessaryn_indoor::vector<float>& sizes,
                         tessaryn_indoor::vector<unsigned>& colours,
                         tessaryn_indoor::vector<int>& styleValues,
                         tessaryn_indoor::vector<int>& charCounts);

  int mRenderWidth;                     // surface width in pixels, -1 until known
  int mRenderHeight;                    // surface height in pixels, -1 until known
  IMData::IMDataManager* mDataManager;  // set by the binding; not owned
  bool mSizeChanged;                    // the viewport must follow the size
  FeatureStatusMap mFeatureStatus;      // feature identifiers per status code
  tessaryn_indoor::vector<tessaryn_indoor::string> mColorFeatureIds;  // colour overrides
  tessaryn_indoor::vector<int> mColorFeatureColors;             // 0xAARRGGBB, parallel to the ids
  IMTextureImage mIconImage;                                    // icon atlas
  tessaryn_indoor::vector<tessaryn_indoor::string> mIconNames;  // icon names of the atlas
  float mAnimationStep;                                         // copied into each new camera
  REProgram* mShaderProgram;                                    // mProgramCache's; set by setup
  REProgramCache mProgramCache;     // the program of the current context
  RERenderScene* mRenderScene;      // the scene drawn; owned
  RERenderScene* mRenderSceneNext;  // built, waiting for loadDraw; owned
  IMStyleMap* mStyleMap;            // owned
  // Replaced tables that a scene still draws with; owned, freed once no
  // scene refers to them.
  tessaryn_indoor::vector<IMStyleMap*> mRetiredStyleMaps;
  IMLock mLock;   // guards mRenderSceneNext and the swap
  int mKeepView;  // 1: the next scene keeps the current camera; 0: it fits the building
  // Guards the life of mRenderScene against the swap: held by loadDraw and
  // clearMap while they replace or delete it, and by the gesture, tap and
  // conversion operations that other threads call while they use it. It also
  // guards the current camera, the feature marks and the colour overrides:
  // the frame holds it while it draws, and the next scene copies the camera
  // under it. Taken after mLock, before the list locks of the data manager.
  IMLock mSceneLock;
  // Set when a new style table was taken: the frame then gives GL its
  // background, since a style loaded after the surface was set up would
  // otherwise keep the clear colour of the table before it.
  std::atomic<bool> mClearColorStale{false};
  // GL_MAX_VIEWPORT_DIMS of the context, read by setup; 0 until read.
  int mMaxViewportWidth = 0;
  int mMaxViewportHeight = 0;
  // setIconsImage replaced the atlas after its texture was made; the next
  // frame uploads the new one (under mSceneLock).
  bool mIconAtlasReplaced = false;

 private:
  void resetFeatureStatus();
  // glClearColor with the style table's background, or the default grey
  // without a table. GL thread.
  void applyClearColor();
  // The viewport limit of the current context, or a common one without a
  // context.
  void readViewportLimit();
  void takeNewIconAtlas();
  // Builds the waiting scene of floorTree, which the caller has taken from
  // the data manager (a hold that the scene hands back when it goes).
  int buildScene(IMFeature* floorTree, customVector* customShapes, customVector* routes,
                 customVector* extensions);
  // Hands back a scene's hold of its tree.
  void releaseTree(IMFeature* tree);
  void keepCamera(RERenderScene* scene, IMFeature* tree);
  void releaseRetiredStyleMaps();
  // Overrides of the current floor resolved to features, for highlighting.
  int applyFeatureColors();
  void writeIconIndices(bool withRects);
  // Metres per pixel between two screen points of a scene's camera.
  float unitBetween(RERenderScene* scene, IMVector3X<double> a, IMVector3X<double> b);
};

}  // namespace IndoorMap
