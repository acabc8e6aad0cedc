// Everything needed to draw one floor: the camera, the render data, the
// floor's render layer, and the features that carry labels with their text
// numbers, icon numbers and priority buckets. The engine builds a new scene
// whenever a floor's features are set and swaps it in, so a scene shows
// exactly one floor and is never rebuilt in place.
#pragma once

#include "GLKTypes.h"
#include "IMArray.h"
#include "IMHashmap.h"
#include "IMLock.h"
#include "IMPopUpData.h"
#include "IMString.h"
#include "IMStyle.h"
#include "IMVectorX.h"
#include "REExtensionTextParam.h"
#include "REIconByInterface.h"
#include "RERenderData.h"
#include "RERenderTranslator.h"
#include "RERouteMarks.h"

namespace IndoorMap {}  // namespace IndoorMap

namespace IMData {
class IMDataManager;
}

namespace IndoorMap {

class IMFeature;
class IMStyleMap;
class REProgram;
class RERenderLayer;
class customVector;

// a * d - b * c.
float determinant(float a, float b, float c, float d);
// Whether the segments a-b and c-d meet (x and y only); segments sharing an
// end point meet, parallel ones never do.
bool intersect3(_GLKVector3f a, _GLKVector3f b, _GLKVector3f c, _GLKVector3f d);

class RERenderScene {
 public:
  // Content type bits of a feature: what its label shows.
  enum ContentType { kContentNone = 0, kContentIcon = 1, kContentText = 2 };
  // Labels are sorted into this many priority buckets; bucket 0 first.
  static constexpr int kLabelBuckets = 100;
  // Metres to which a shop's label anchor (its pole of inaccessibility) is
  // found: a few pixels at the closest zoom.
  static constexpr double kPolePrecision = 0.1;

  RERenderScene();
  // Deletes the layers and the label arrays; the features are not owned.
  ~RERenderScene();
  RERenderScene(const RERenderScene&) = delete;
  RERenderScene& operator=(const RERenderScene&) = delete;

  // Passes the surface size to the camera, the render data and the layer.
  void setWidthHeight(int width, int height);
  // Builds the floor: one layer with its geometry, then the label lists.
  void addFeature(IMFeature* root, IMStyleMap* styles, customVector* custom, customVector* routes,
                  customVector* extensions);
  // Draws one frame in the fixed order and appends to textRequests the text
  // numbers of labels placed this frame whose text the host must render.
  int draw(REProgram* program, tessaryn_indoor::vector<int>& textRequests);
  // The feature under a screen point (pixels, origin top left): overlays
  // first, then label icons; null when there is none.
  IMFeature* hitTest(float x, float y);

  // Fills `style` with the feature's style at the current scale unit and
  // returns its content type bits.
  int getContentType(IMFeature* feature, IMStyle& style);
  // Appends, depth first with a feature before its children, every feature
  // of the subtree whose content type is not 0.
  void getShopFeatures(IMFeature* feature, tessaryn_indoor::vector<IMFeature*>& out);
  void setScaleUnit(float scaleUnit) { mScaleUnit = scaleUnit; }

  // Location point in render coordinates with its heading in radians.
  int setLocationPoint(IMVector3X<double> position, float angle, float second);
  void clearLocationPoint();

  // ---- Label texts, icons, popups and highlights (RERenderSceneLabels.cpp)

  typedef tessaryn_indoor::Hashmap<int, IMPopUpData, tessaryn_indoor::DefaultHasher<int> > PopupMap;

  // The label texts in text-number order (nothing for a null root); also
  // kept as the render data's mTextNames.
  void getShopNames(IMFeature* root, tessaryn_indoor::vector<tessaryn_indoor::string>& names);
  // Per label text: text size, colour 0xAARRGGBB, style value and number of
  // UTF-8 characters, in text-number order.
  void getShopNameParams(IMFeature* root, tessaryn_indoor::vector<float>& sizes,
                         tessaryn_indoor::vector<unsigned>& colours,
                         tessaryn_indoor::vector<int>& styleValues,
                         tessaryn_indoor::vector<int>& charCounts);
  // Describes a new, empty text texture of rows charHeight pixels high.
  void setTexureParams(int charHeight, int textureWidth, int textureHeight);
  // Texts the host rendered for the last frame's requests.
  int updateTextTexture(unsigned char* pixels, int byteCount, float* widths, int count, int* rects,
                        int rectInts);
  // Takes the icon atlas and the special images named in it (location
  // point, popup images).
  void setIconParam(tessaryn_indoor::vector<tessaryn_indoor::string> names, IMTextureImage& atlas);
  // Labels with an icon take their style's icon number again (after a new
  // icon set was written into the styles).
  void refreshLabelIcons();
  // Queues an icon for the last label whose feature has identifier id; -1
  // when there is none. Any thread.
  int setIconByInterface(unsigned char* pixels, int width, int height, tessaryn_indoor::string id);
  // Adds the queued icons to the atlas (GL thread, every frame).
  void operateIconByInterface();
  // Label screen positions of this frame, then placement.
  int refreshScreenCoords(bool cameraMoving);
  // One popup of `kind` on each feature; replaces that kind's popups.
  void popUpFeture(tessaryn_indoor::vector<IMFeature*> features, int kind);
  void clearPopUpFeture(int kind);
  // Recolours shops (0 stands for the style's highlight colour), or gives
  // one its built colours back; applied at the next floor draw.
  void highLightFeture(tessaryn_indoor::vector<IMFeature*> features,
                       tessaryn_indoor::vector<int> colours);
  void clearhighLightFeture(IMFeature* feature);

  IMTextureImage mTextImage;  // the text texture description handed to the render data
  tessaryn_indoor::vector<float> mTextImagePositions;  // storage of mTextImage.imagePositions
  tessaryn_indoor::vector<float> mTextImageSizes;      // storage of mTextImage.imageSizes
  tessaryn_indoor::vector<int> mTextCharCounts;        // characters per text number
  int mTextCount = 0;                                  // number of label texts
  PopupMap mPopups;  // per popup kind: the atlas image of its popups
  IMLock mIconLock;  // guards mIconRequests
  tessaryn_indoor::vector<REIconByInterface> mIconRequests;

  // ---- Extension objects (RERenderSceneOverlays.cpp) ----------------------

  // Extension geometry of every layer; out receives the text requests of a
  // rebuild. 0.
  int drawExtension(REProgram* program, tessaryn_indoor::vector<REExtensionTextParam>& out);
  // The host's rendered extension texts, to the first layer; 0.
  int updateExtensionTextTexture(unsigned char* pixels, float* widths, float textHeight,
                                 int textureWidth, int textureHeight, int widthCount = -1);

  // ---- What the route uses on this floor (RERenderSceneRoute.cpp) --------

  // Metres from a point where the route changes floor within which the
  // facility nearest to it is taken as the connector the route rides.
  static constexpr double kConnectorReach = 6.0;
  // Identifier by which a style table may style the floor-change markers.
  static constexpr const char* kRouteMarkerStyleId = "RouteFloorChange";

  // True for the labels made for the route's floor changes.
  bool isRouteMarker(int label) const;
  // The facility label nearest to `at` within kConnectorReach (connectors
  // before other facilities), or -1.
  int nearestFacilityLabel(const IMVector2X<double>& at) const;

  RERouteMarks mRouteMarks;  // of the route drawn on this floor
  // The route's floor-change markers ("to 2F"): labels of their own, made
  // when the floor is built for the changes of the route then set, owned,
  // and listed after the other labels (from mFirstMarkerLabel on).
  tessaryn_indoor::vector<IMFeature*> mRouteMarkers;
  int mFirstMarkerLabel = 0;
  // Per marker: the label of the connector it marks, -1 when it shows none.
  tessaryn_indoor::vector<int> mMarkerConnector;
  // Labels of the facilities the route uses (its connectors, and its start
  // and end when those are facilities): placed first, never hidden.
  tessaryn_indoor::vector<int> mRouteFacilityLabels;
  customVector* mRoutes = nullptr;  // the route list of the floor; not owned

  RERenderTranslator mTranslator;                      // the camera of this scene
  RERenderData mRenderData;                            // buffers, label state, location point
  tessaryn_indoor::vector<IMFeature*> mLabelFeatures;  // labelled features in tree order
  IMFeature* mRootFeature;                             // root of the floor tree; not owned
  int mLastScaleLevel;  // level at which the label styles were last refreshed
  float mScaleUnit;     // map scale used for style lookups and route widths
  tessaryn_indoor::vector<RERenderLayer*> mRenderLayers;  // owned; one once the floor is added
  int mWidth;
  int mHeight;
  // One per label: the feature's label anchor at z 1.
  tessaryn_indoor::vector<IMVector3X<double> > mLabelPositions;
  _GLKVector3f* mLabelScreenCoords;  // one per label, malloc-owned
  IMStyleMap* mStyleMap;             // not owned
  // Frees retired custom shapes once the layer has let go of them; set by
  // the engine before addFeature; not owned, may be null.
  IMData::IMDataManager* mDataManager;

 private:
  void buildLabelBuckets();
  void buildLabelLists();
  IMVector2X<double> labelAnchor(const IMFeature* feature);
  void restyleLabels(bool cameraMoving);
  // The label style of a feature at mScaleUnit (markers have their own).
  IMStyle labelStyle(IMFeature* feature);
  // Route marks: read the route (under its lock), make the marker labels
  // when the floor is built, and give the route's facilities and markers
  // their places; again whenever the route list changes.
  void collectRouteMarks();
  void addRouteMarkerLabels();
  void applyRouteMarks();
  void followRouteChanges();
  void promoteLabel(int label);
  // Screen positions of the markers, just above the connector they mark.
  void offsetRouteMarkers(bool cameraMoving);
  // Route ends: the start and end popups stand where the route begins and
  // ends, and labels give way to them.
  void anchorRoutePopups();
  void reserveRoutePopups();
  void projectLabelOutlines();
  void releaseIconRequests();
  // Frame steps of the overlays: extension texts (surface then road), and
  // the custom shapes.
  void drawExtensionTexts(REProgram* program);
  void drawCustomShapes(REProgram* program);
};

}  // namespace IndoorMap
