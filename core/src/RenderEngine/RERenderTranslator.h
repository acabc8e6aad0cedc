// The camera of one scene. It fits the building into the screen, holds the
// matrices that put render coordinates (metres around the building centre, z
// up) in front of a perspective camera looking along -z, moves the drawn view
// a step per frame toward the view the gestures ask for, and converts between
// screen pixels (origin top left, y down) and render coordinates. The map
// plane lies at view depth -mFixedTranslation.z (1 after a fit).
//
// Gestures edit mMapMatrix (the view before tilt) and, when tilted,
// mInclinedMatrix; mTargetMatrix is always the one of the two in effect. A
// gesture that would take the building boundary off the screen is undone.
// Only prepareDraw moves mModelViewMatrix. Not locked: gestures and frames may
// interleave and the next frame corrects a half-written target.
#pragma once

#include "GLKTypes.h"
#include "IMVectorX.h"

namespace IndoorMap {

class IMFeature;
class REProgram;

class RERenderTranslator {
 public:
  RERenderTranslator();
  ~RERenderTranslator();

  // Fixed transform back to scale 1 at the origin; zoom and turn cleared.
  void clear();
  // Fits the camera to a building tree: envelope, boundary, fixed scale and
  // translation, then reset(). -1 for a null tree.
  int translateFeature(IMFeature* root);
  // New surface size; refits the fixed scale to the stored envelope, then
  // reset().
  int setWidthHeight(int width, int height);
  // Rebuilds the projections and puts the target back to the fitted view.
  int reset();
  // `box` (min x, min y, max x, max y) grown by f and its whole subtree;
  // remembers the last building feature met.
  IMVector4X<double> caculateEnvelope(IMFeature* f, IMVector4X<double> box);
  // Grows the boundary rectangle to include f's envelope (extension objects).
  int adjustRange(IMFeature* f);
  // Takes the kept view over to another floor tree of the building: the
  // boundary becomes the new tree's, so the limits hold on that floor, and
  // when none of the floor's parts would show, the view is moved (scale,
  // turn and tilt kept) to the middle of its parts. -1 for a null tree.
  int keepViewOn(IMFeature* root);

  // One animation step of the drawn view toward the target; returns the
  // distance before the step (0 when arrived).
  int prepareDraw();
  // Uploads the perspective projection and the drawn model-view.
  void prepareDraw(REProgram* program);
  // Uploads the screen-space projection and the identity model-view.
  void prepareDrawOrtho(REProgram* program);

  // Screen point and normalised depth z to render coordinates under
  // modelView; the zero vector when the transform is singular.
  _GLKVector4f unProject(float x, float y, float z, _GLKMatrix4 modelView);
  // The point of the plane at render height z that shows at screen (x, y).
  IMVector2X<float> screenToWorld(float x, float y, float z, _GLKMatrix4 modelView);
  // Screen point to the map plane (height 0) under the target view.
  IMVector3X<double> convertScreenToRender(IMVector3X<double> p);
  // Screen point to the plane of height z under the target view.
  IMVector3X<double> convertScreenToRender(IMVector3X<double> p, float z);
  // Render point to screen x, screen y and eye depth (negative in front).
  IMVector3X<double> convertRenderToScreen(IMVector3X<double> p, _GLKMatrix4 modelView);
  // The same under the previous frame's view (lastFrame) or the target view.
  IMVector3X<double> convertRenderToScreen(IMVector3X<double> p, bool lastFrame);
  // Label position: pixels from the screen centre with y up, and the depth,
  // or FLT_MAX as third component when the point is not drawable.
  IMVector3X<double> convertTextPosToScreen(IMVector3X<double>& p);
  // p under the target view lies in front of the camera and lands strictly
  // inside the screen.
  bool inScreen(IMVector3X<double> p);
  // The building boundary is at least partly on screen under modelView, and
  // within the reach where the view can still be moved back precisely.
  bool inBoundary(_GLKMatrix4 modelView);
  // Every boundary corner under modelView lies between the near and far
  // planes and within a bounded distance of the view axis.
  bool withinReach(const _GLKMatrix4& modelView) const;

  // Screen offset of the render origin from the screen centre (z 0).
  _GLKVector3f getTranslation();
  // Pans so that the screen point p comes to the screen centre.
  int setScreenCenter(IMVector3X<double> p);
  // Pans so that the render point p comes to the screen centre.
  int setRenderCenter(IMVector3X<double> p);
  // Centres the render box (x1, y1, x2, y2) and zooms so that its diagonal
  // spans the shorter screen side.
  int setRenderCenter(IMVector4X<double> box);

  // Gestures. Pixels: dx to the right, dy upward; dz a view-space shift.
  int updateTranslation(float dx, float dy, float dz);
  // Turns by angle radians (counter-clockwise on screen) about screen (px, py).
  int updateRotation(float px, float py, float angle);
  // Zooms by factor about screen (px, py), within the scale limits; -1 for a
  // factor of 0, a negative one, one that is not a number or a pivot that is
  // not finite. An infinite factor zooms to the limit.
  int updateScale(float px, float py, float factor);
  // Tilts by angle radians within -80 .. 0 degrees; px, py are only logged.
  int updateIncline(float px, float py, float angle);
  // Absolute settings, as deltas against the accumulated values. setScale
  // and setRotation return -1, with nothing changed, for a scale that is not
  // a positive finite number or a rotation beyond 1e4 radians. Pans and
  // turns with arguments that are not finite (or a turn beyond 1e4 radians)
  // are undone as those that lose the building (0).
  int setTranslation(float x, float y, float z);
  int setRotation(float r);
  int setScale(float s);
  int setIncline(float i);

  float getRotation() const { return mRotation; }
  float getScale() const { return mScale; }
  float getIncline() const { return mIncline; }
  float getMinScale() const { return 0.1f; }
  float getMaxScale() const { return float(mMaxScale); }
  bool getIstranslate() const { return mIstranslate; }
  // Ends a running animation at once: the drawn view becomes the target.
  int finishAnimation();
  // How far the drawn view still is from the target, without a step.
  int getAnimationDistance() const;

  IMVector4X<double> mEnvelope;    // building box: min x, min y, max x, max y
  _GLKVector3f mFixedTranslation;  // view-space shift of the map; z -1 after a fit
  _GLKVector3f mFixedScale;        // metres to view units, equal on all axes after a fit
  int mLastDistance;               // animation distance of the previous frame
  int mStill;                      // 1 on a frame where the animation rests
  float mAnimationStep;            // share of the remaining way moved per frame
  int mScreenWidth;                // surface size in pixels
  int mScreenHeight;
  IMVector3X<double> mBoundary[4];   // building boundary corners in ring order, z 0
  bool mIstranslate;                 // a pan from a still camera is in progress
  float mPerspective;                // vertical field of view, degrees
  float mScale;                      // zoom accumulated by gestures
  float mRotation;                   // turn accumulated by gestures, radians
  _GLKMatrix4 mProjectionMatrix;     // perspective projection
  _GLKMatrix4 mTargetMatrix;         // model-view the drawn view moves to
  _GLKMatrix4 mModelViewMatrix;      // model-view drawn this frame
  _GLKMatrix4 mLastModelViewMatrix;  // model-view of the previous frame
  _GLKMatrix4 mOrthoMatrix;          // projection for screen-space drawing
  _GLKMatrix4 mInclinedMatrix;       // mMapMatrix with the tilt applied
  _GLKMatrix4 mMapMatrix;            // fixed view, then pans, turns and zooms
  float mIncline;                    // accumulated tilt, radians, -80 .. 0 degrees
  double mMaxScale;                  // upper limit of mScale
  IMFeature* mBuildingFeature;       // building found by the last fit; not owned

 private:
  // Fixed scale and zoom limit for the stored envelope and screen size.
  void fitScale(double depth);
  // Boundary from the building feature of the last envelope walk and the
  // tree's envelope `box`.
  void fitBoundary(const IMVector4X<double>& box);
  // Whether the quadrilateral of the four corners is at least partly on
  // screen under modelView.
  bool cornersOnScreen(const IMVector3X<double> corners[4], const _GLKMatrix4& modelView);
  void setBoundaryRect(double minX, double minY, double maxX, double maxY);
  // Size of one screen pixel on the map plane, in view units.
  double pixelFactor() const;
  // View-space position of screen point (px, py) on the map plane.
  _GLKVector3f planePoint(float px, float py) const;
  // View-space point a turn about screen (px, py) pivots on.
  _GLKVector3f turningPoint(float px, float py);
  // mTargetMatrix from mMapMatrix and the tilt.
  void retarget();
  // Distance metric shared by prepareDraw and getAnimationDistance.
  int distanceToTarget() const;
};

}  // namespace IndoorMap
