#include "RERenderScene.h"

#include <math.h>
#include <stdlib.h>

#include "IMFeature.h"
#include "IMStyleMap.h"
#include "IMUtils.h"
#include "IndoorLog.h"
#include "REProgram.h"
#include "RERenderLayer.h"
#include "REUtils.h"
#include "customVector.h"

namespace IndoorMap {

float determinant(float a, float b, float c, float d) { return a * d - b * c; }

bool intersect3(_GLKVector3f a, _GLKVector3f b, _GLKVector3f c, _GLKVector3f d) {
  float ex = b.x - a.x;
  float ey = b.y - a.y;
  float fx = c.x - d.x;
  float fy = c.y - d.y;
  float det = determinant(ex, fx, ey, fy);
  if (fabsf(det) <= 0.000001f) return false;
  float t = determinant(c.x - a.x, fx, c.y - a.y, fy) / det;
  float u = determinant(ex, c.x - a.x, ey, c.y - a.y) / det;
  return t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f;
}

RERenderScene::RERenderScene()
    : mRootFeature(nullptr),
      mLastScaleLevel(-1),
      mScaleUnit(10000.0f),
      mWidth(0),
      mHeight(0),
      mLabelScreenCoords(nullptr),
      mStyleMap(nullptr),
      mDataManager(nullptr) {
  IMLOG_TRACE("RERenderScene");
}

RERenderScene::~RERenderScene() {
  for (unsigned i = 0; i < mRenderLayers.size(); ++i) delete mRenderLayers[i];
  mRenderLayers.clear();
  for (unsigned i = 0; i < mRouteMarkers.size(); ++i) delete mRouteMarkers[i];
  mRouteMarkers.clear();
  free(mLabelScreenCoords);
  releaseIconRequests();
}

void RERenderScene::setWidthHeight(int width, int height) {
  mTranslator.setWidthHeight(width, height);
  mRenderData.setScreenWidthHeight(width, height);
  if (!mRenderLayers.empty()) mRenderLayers[0]->setWidthHeight(width, height);
  mWidth = width;
  mHeight = height;
}

// ---- Building the floor and its labels ---------------------------------------

void RERenderScene::addFeature(IMFeature* root, IMStyleMap* styles, customVector* custom,
                               customVector* routes, customVector* extensions) {
  IMLOG_TRACE("addFeature");
  mRootFeature = root;

  RERenderLayer* layer = new RERenderLayer();
  layer->mRenderData = &mRenderData;
  layer->mTranslator = &mTranslator;
  layer->mDataManager = mDataManager;
  layer->setFeature(root, styles, custom, routes, extensions);
  layer->setWidthHeight(mWidth, mHeight);
  mRenderLayers.push_back(layer);

  mStyleMap = styles;
  mLabelFeatures.clear();
  getShopFeatures(root, mLabelFeatures);
  mRoutes = routes;
  collectRouteMarks();
  addRouteMarkerLabels();

  mLabelPositions.clear();
  mRenderData.mLabelTextIndex.clear();
  mRenderData.mLabelIconIndex.clear();
  mRenderData.mTextPlacement.clear();
  free(mLabelScreenCoords);
  mLabelScreenCoords = nullptr;
  buildLabelBuckets();
  buildLabelLists();
  mRenderData.setTexIconNum(static_cast<int>(mLabelFeatures.size()));
  applyRouteMarks();
}

// Priority mode 0 labels go to bucket 0 (placed first, never hidden); mode 1
// labels of priority p in 1..99 to bucket 100 - p, so higher priorities are
// placed earlier. Other modes and priorities stay out of every bucket.
void RERenderScene::buildLabelBuckets() {
  tessaryn_indoor::vector<tessaryn_indoor::vector<int> > buckets;
  buckets.resize(kLabelBuckets);
  // The route's markers are placed only where the route uses them
  // (applyRouteMarks).
  for (unsigned i = 0; i < mLabelFeatures.size() && static_cast<int>(i) < mFirstMarkerLabel; ++i) {
    IMStyle style;
    getContentType(mLabelFeatures[i], style);
    int mode = style.mLabelParams[3];
    int priority = style.mLabelParams[4];
    if (mode == 1 && priority >= 1 && priority <= 99) {
      buckets[kLabelBuckets - priority].push_back(static_cast<int>(i));
    } else if (mode == 0) {
      buckets[0].push_back(static_cast<int>(i));
    }
  }
  mRenderData.mLabelBuckets = buckets;
}

// Text numbers count the labels that show text, in label order, so they
// match the order in which the host is asked to render the texts.
void RERenderScene::buildLabelLists() {
  int textCount = 0;
  for (unsigned i = 0; i < mLabelFeatures.size(); ++i) {
    IMFeature* feature = mLabelFeatures[i];
    IMStyle style;
    int content = getContentType(feature, style);
    int icon = style.mIconIndex >= 0 ? style.mIconIndex : -1;
    int text = -1;
    if (content & kContentText) {
      text = textCount++;
      if (content & kContentIcon) mRenderData.mTextPlacement[text] = style.mLabelParams[2];
    }
    mRenderData.mLabelTextIndex.push_back(text);
    mRenderData.mLabelIconIndex.push_back((content & kContentIcon) ? icon : -1);
    IMVector2X<double> anchor = labelAnchor(feature);
    mLabelPositions.push_back(IMVector3X<double>(anchor.x, anchor.y, 1.0));
  }
}

// A shop's label sits where the shop has the most room around it, its pole
// of inaccessibility: the centre of a long or irregular shop lies near a
// wall (or outside an L), and a label there runs into the next shop. Other
// features, and outlines without area, keep their centre.
IMVector2X<double> RERenderScene::labelAnchor(const IMFeature* feature) {
  IMVector2X<double> anchor(feature->mCenter.x, feature->mCenter.y);
  if (feature->mType != kFeatureShop) return anchor;
  IMVector2X<double> pole;
  if (REUtils::poleOfInaccessibility(feature->mGeometry.mPoints, feature->mGeometry.mPointsCount,
                                     kPolePrecision, pole)) {
    anchor = pole;
  }
  return anchor;
}

int RERenderScene::getContentType(IMFeature* feature, IMStyle& style) {
  if (feature == nullptr) return kContentNone;
  style = labelStyle(feature);
  int content = kContentNone;
  if (style.mTextSize >= 0.001f && !feature->mName.empty()) content |= kContentText;
  if (!style.mIconName.empty()) content |= kContentIcon;
  return content;
}

void RERenderScene::getShopFeatures(IMFeature* feature, tessaryn_indoor::vector<IMFeature*>& out) {
  if (feature == nullptr) {
    IMLOG_NULL(rootfeature);
    return;
  }
  IMStyle style;
  if (getContentType(feature, style) != kContentNone) out.push_back(feature);
  for (int i = 0; i < feature->mFeaturesCount; ++i) getShopFeatures(&feature->mFeatures[i], out);
}

// ---- Drawing ------------------------------------------------------------------

// While the camera moves, label styles stay as they are; the first still
// frame at a new scale level re-reads them.
void RERenderScene::restyleLabels(bool cameraMoving) {
  int level = getScaleLevel(mScaleUnit);
  if (cameraMoving || level == mLastScaleLevel) return;
  for (unsigned i = 0; i < mLabelFeatures.size() && i < mRenderData.mLabelTextIndex.size(); ++i) {
    int text = mRenderData.mLabelTextIndex[i];
    if (text < 0 || mStyleMap == nullptr) continue;
    IMFeature* feature = mLabelFeatures[i];
    feature->mStyle = labelStyle(feature);
    if (text < static_cast<int>(mRenderData.mTextSizes.size())) {
      mRenderData.mTextSizes[text] = feature->mStyle.mTextSize;
    }
  }
  if (!mRenderLayers.empty()) mRenderLayers[0]->refreshExtensionStyle(mScaleUnit);
  mLastScaleLevel = level;
}

// The frame, in a fixed order. The engine has already cleared the buffers,
// set the viewport, advanced the camera and reset the collision grid.
//   1-2. Label and icon textures are uploaded and run-time icons added
//        (upLoadTexture, operateIconByInterface); a failed upload ends the
//        frame after step 4. These join with label drawing.
//   3.   Label styles follow a change of scale level.
//   4.   Floor geometry and routes, perspective.
//   5-6. Extension surface texts, screen space (drawExtentSurfaceText).
//   7.   Extension road texts, perspective (drawExtentRoadText).
//   8.   Labels and icons, screen space (refreshScreenCoords, drawText).
//   9.   Custom shapes, perspective (drawCustomFeature).
//   10.  Popups, screen space (drawPopUP).
//   11.  The text requests of the labels placed this frame.
//   12.  The location point, perspective.
// Steps 5-7 and 9 are drawn by the extension and custom-shape passes, which
// take their places in this sequence as they are built.
int RERenderScene::draw(REProgram* program, tessaryn_indoor::vector<int>& textRequests) {
  bool texturesReady = mRenderData.upLoadTexture() == 0;
  operateIconByInterface();
  bool cameraMoving = mTranslator.mStill == 0;
  restyleLabels(cameraMoving);
  followRouteChanges();

  mTranslator.prepareDraw(program);
  for (unsigned i = 0; i < mRenderLayers.size(); ++i) {
    mRenderLayers[i]->drawShops(program, cameraMoving);
    mRenderLayers[i]->drawRoute(program, mScaleUnit);
  }
  if (!texturesReady) {
    IMLOGD("drawTexture=%d", 0);
    return 0;
  }

  drawExtensionTexts(program);

  mTranslator.prepareDrawOrtho(program);
  refreshScreenCoords(cameraMoving);
  mRenderData.drawText(program);

  drawCustomShapes(program);

  mTranslator.prepareDrawOrtho(program);
  mRenderData.drawPopUP(program, &mTranslator);

  for (unsigned j = 0; j < mRenderData.mTextRequests.size(); ++j) {
    unsigned label = mRenderData.mTextRequests[j];
    if (label >= mRenderData.mLabelTextIndex.size()) continue;
    int text = mRenderData.mLabelTextIndex[label];
    if (text >= 0) textRequests.push_back(text);
  }

  mTranslator.prepareDraw(program);
  mRenderData.drawLocationPoint(program, mScaleUnit);
  return 0;
}

IMFeature* RERenderScene::hitTest(float x, float y) {
  if (mRenderLayers.empty()) {
    IMLOGD("mRenderLayers.size()=%d", 0);
    return nullptr;
  }
  IMFeature* overlay = mRenderLayers[0]->hitTest(x, y);
  if (overlay != nullptr) return overlay;
  int label = mRenderData.hitTest(x, y);
  // A tap on a floor-change marker finds the connector it marks.
  if (isRouteMarker(label)) {
    unsigned marker = static_cast<unsigned>(label - mFirstMarkerLabel);
    label = marker < mMarkerConnector.size() ? mMarkerConnector[marker] : -1;
  }
  if (label >= 0 && label < static_cast<int>(mLabelFeatures.size())) return mLabelFeatures[label];
  return nullptr;
}

// ---- Location point -------------------------------------------------------------

int RERenderScene::setLocationPoint(IMVector3X<double> position, float angle, float second) {
  mRenderData.setLocPtLocParam(position, angle, second);
  return 0;
}

void RERenderScene::clearLocationPoint() { mRenderData.clearLocPtPram(); }

}  // namespace IndoorMap
