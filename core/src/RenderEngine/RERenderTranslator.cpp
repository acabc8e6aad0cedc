#include "RERenderTranslator.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "GLKMath.h"
#include "IMFeature.h"
#include "IndoorLog.h"
#include "REProgram.h"
#include "REUtils.h"

namespace IndoorMap {

namespace {

const double kPi = 3.141592653589793;
const float kMaxIncline = 0.0f;
const double kMinIncline = -1.3962634015954636;  // -80 degrees
const float kMinScale = 0.1f;
const float kNearZ = 0.01f;
const float kFarZ = 1000.0f;
const float kOrthoFarZ = 100.0f;
// Farthest a boundary corner may lie from the view axis, in view units (the
// map plane is one unit away and a screen is under one unit wide there).
// Within it floats still resolve far below a pixel, so a view that got there
// can always be moved back; beyond it a pan of 1e12 pixels would leave a
// matrix whose corners have merged, that every later gesture takes for "on
// screen" and no recentring can undo.
const double kMaxViewReach = 1.0e4;
// Largest turn and accumulated rotation, in radians (about 1600 turns): a
// float angle beyond it no longer names a direction to a useful precision.
const double kMaxRotation = 1.0e4;
const double kTwoPi = 2.0 * 3.141592653589793;

double radians(double degrees) { return degrees * kPi / 180.0; }

_GLKVector4f toVector4(const IMVector3X<double>& p) {
  return GLKVector4Make(float(p.x), float(p.y), float(p.z), 1.0f);
}

bool strictlyInside(double x, double y, int width, int height) {
  return x > 0 && x < width && y > 0 && y < height;
}

bool finite(float a, float b, float c) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

// A building outline's point this far outside a region's rectangle (metres)
// is only rounding or a wall's width: the rectangle still bounds it.
const double kOutlineSlack = 1.0;

// Every point of the outline lies within the rectangle of corners rect (in
// ring order), up to kOutlineSlack.
bool holdsOutline(const IMVector3X<double> rect[4], const IMGeometry& outline) {
  const double ux = rect[1].x - rect[0].x, uy = rect[1].y - rect[0].y;
  const double vx = rect[3].x - rect[0].x, vy = rect[3].y - rect[0].y;
  const double lu = std::sqrt(ux * ux + uy * uy), lv = std::sqrt(vx * vx + vy * vy);
  if (!(lu > 0) || !(lv > 0)) return false;
  for (int i = 0; i < outline.mPointsCount && outline.mPoints; ++i) {
    const double px = outline.mPoints[i].x - rect[0].x, py = outline.mPoints[i].y - rect[0].y;
    const double along = (px * ux + py * uy) / lu, across = (px * vx + py * vy) / lv;
    if (along < -kOutlineSlack || along > lu + kOutlineSlack || across < -kOutlineSlack ||
        across > lv + kOutlineSlack) {
      return false;
    }
  }
  return true;
}

}  // namespace

RERenderTranslator::RERenderTranslator()
    : mEnvelope(0, 0, 0, 0),
      mLastDistance(0),
      mStill(0),
      mAnimationStep(0.2f),
      mScreenWidth(0),
      mScreenHeight(0),
      mIstranslate(false),
      mPerspective(45.0f),
      mScale(1.0f),
      mRotation(0.0f),
      mIncline(0.0f),
      mMaxScale(1.0),
      mBuildingFeature(nullptr) {
  mFixedTranslation = GLKVector3Make(0, 0, 0);
  mFixedScale = GLKVector3Make(1, 1, 1);
  mProjectionMatrix = mTargetMatrix = mModelViewMatrix = mLastModelViewMatrix = mOrthoMatrix =
      mInclinedMatrix = mMapMatrix = GLKMatrix4Identity();
}

RERenderTranslator::~RERenderTranslator() {}

void RERenderTranslator::clear() {
  IMLOG_TRACE("clear");
  mFixedScale = GLKVector3Make(1, 1, 1);
  mFixedTranslation = GLKVector3Make(0, 0, 0);
  mScale = 1.0f;
  mRotation = 0.0f;
}

IMVector4X<double> RERenderTranslator::caculateEnvelope(IMFeature* f, IMVector4X<double> box) {
  if (!f) return box;
  // The box is min x, min y, max x, max y; a feature envelope is left, top,
  // right, bottom.
  box.x = std::min(box.x, f->mEnvelope.left);
  box.y = std::min(box.y, f->mEnvelope.bottom);
  box.z = std::max(box.z, f->mEnvelope.right);
  box.w = std::max(box.w, f->mEnvelope.top);
  if (f->mType == kFeatureBuilding) mBuildingFeature = f;
  for (int i = 0; i < f->mFeaturesCount; ++i) box = caculateEnvelope(&f->mFeatures[i], box);
  return box;
}

int RERenderTranslator::translateFeature(IMFeature* root) {
  if (!root) {
    IMLOG_NULL(root);
    return -1;
  }
  // A building of an earlier tree may be gone by now; only this walk counts.
  mBuildingFeature = nullptr;
  mEnvelope = caculateEnvelope(root, IMVector4X<double>(1e10, 1e10, -1e10, -1e10));
  fitBoundary(mEnvelope);
  IMLOGD("mEnvelope[%f,%f,%f,%f]", mEnvelope.x, mEnvelope.y, mEnvelope.z, mEnvelope.w);
  mFixedTranslation.z = -1.0f;
  fitScale(1.0);
  return reset();
}

void RERenderTranslator::setBoundaryRect(double minX, double minY, double maxX, double maxY) {
  mBoundary[0] = IMVector3X<double>(minX, minY, 0);
  mBoundary[1] = IMVector3X<double>(maxX, minY, 0);
  mBoundary[2] = IMVector3X<double>(maxX, maxY, 0);
  mBoundary[3] = IMVector3X<double>(minX, maxY, 0);
}

// A building of one region is bounded by the tightest rectangle around that
// region's outline (it may be turned), unless the building's own outline
// reaches beyond it: a campus floor of one hall among others, whose outline
// spans every hall, is bounded by the envelope rectangle like a building of
// several regions, so the view can be moved and zoomed anywhere in the
// building on every floor. The envelope rectangle also serves whenever the
// region's outline is too short to span an area, so that a fit never leaves
// a boundary of an earlier building or none at all.
void RERenderTranslator::fitBoundary(const IMVector4X<double>& box) {
  if (mBuildingFeature && mBuildingFeature->mFeaturesCount == 1) {
    const IMGeometry& outline = mBuildingFeature->mFeatures[0].mGeometry;
    // The last point repeats the first.
    const int count = outline.mPointsCount - 1;
    if (count >= 3 && outline.mPoints) {
      REUtils::MinAreaRec(outline.mPoints, count, mBoundary);
      for (IMVector3X<double>& corner : mBoundary) corner.z = 0;
      if (holdsOutline(mBoundary, mBuildingFeature->mGeometry)) return;
    }
  }
  setBoundaryRect(box.x, box.y, box.z, box.w);
}

int RERenderTranslator::keepViewOn(IMFeature* root) {
  if (!root) {
    IMLOG_NULL(root);
    return -1;
  }
  mBuildingFeature = nullptr;
  const IMVector4X<double> box =
      caculateEnvelope(root, IMVector4X<double>(1e10, 1e10, -1e10, -1e10));
  fitBoundary(box);
  // The floor's parts: the regions under the building.
  IMVector4X<double> parts(1e10, 1e10, -1e10, -1e10);
  for (int i = 0; i < root->mFeaturesCount; ++i) {
    const IMFeature& part = root->mFeatures[i];
    if (part.mType != kFeatureRegion || part.mGeometry.mPointsCount == 0) continue;
    parts.x = std::min(parts.x, part.mEnvelope.left);
    parts.y = std::min(parts.y, part.mEnvelope.bottom);
    parts.z = std::max(parts.z, part.mEnvelope.right);
    parts.w = std::max(parts.w, part.mEnvelope.top);
  }
  if (parts.x > parts.z || parts.y > parts.w) return 0;
  const IMVector3X<double> corners[4] = {
      IMVector3X<double>(parts.x, parts.y, 0), IMVector3X<double>(parts.z, parts.y, 0),
      IMVector3X<double>(parts.z, parts.w, 0), IMVector3X<double>(parts.x, parts.w, 0)};
  if (!cornersOnScreen(corners, mTargetMatrix)) {
    setRenderCenter(IMVector3X<double>((parts.x + parts.z) / 2, (parts.y + parts.w) / 2, 0));
  }
  return 0;
}

// k is the screen-to-metre ratio of the tighter axis over the longer screen
// side. An axis of no extent cannot limit the fit, and a building of no extent
// at all is fitted as if it were one metre across, so the scale stays finite.
void RERenderTranslator::fitScale(double depth) {
  if (mScreenWidth < 1 || mScreenHeight < 1) return;
  const double t = tan(radians(mPerspective) / 2.0);
  const double spanX = fabs(mEnvelope.z - mEnvelope.x);
  const double spanY = fabs(mEnvelope.w - mEnvelope.y);
  double ratio = DBL_MAX;
  if (spanX > 0 && std::isfinite(spanX)) ratio = std::min(ratio, mScreenWidth / spanX);
  if (spanY > 0 && std::isfinite(spanY)) ratio = std::min(ratio, mScreenHeight / spanY);
  if (ratio == DBL_MAX) ratio = std::min(mScreenWidth, mScreenHeight);
  const double k = ratio / std::max(mScreenWidth, mScreenHeight);
  const float s = float(depth * t * 2.0 * k);
  mFixedScale = GLKVector3Make(s, s, s);
  mMaxScale = 0.1 / k;
}

int RERenderTranslator::setWidthHeight(int width, int height) {
  mScreenWidth = width;
  mScreenHeight = height;
  fitScale(-mFixedTranslation.z);
  return reset();
}

int RERenderTranslator::reset() {
  IMLOG_TRACE("reset");
  IMLOGD("mPerspective=%f", mPerspective);
  IMLOGD("mFixedTranslation[x=%f,y=%f,z=%f]", mFixedTranslation.x, mFixedTranslation.y,
         mFixedTranslation.z);
  IMLOGD("mFixedScale[x=%f,y=%f,z=%f]", mFixedScale.x, mFixedScale.y, mFixedScale.z);
  // Before the host reports a surface the size is 0; a 1 x 1 stand-in keeps
  // the matrices finite until then.
  const int width = std::max(mScreenWidth, 1);
  const int height = std::max(mScreenHeight, 1);
  mProjectionMatrix = GLKMatrix4MakePerspective(float(radians(mPerspective)),
                                                float(width) / float(height), kNearZ, kFarZ);
  mMapMatrix = GLKMatrix4Multiply(
      GLKMatrix4MakeTranslation(mFixedTranslation.x, mFixedTranslation.y, mFixedTranslation.z),
      GLKMatrix4MakeScale(mFixedScale.x, mFixedScale.y, mFixedScale.z));
  mIncline = 0.0f;
  mInclinedMatrix = mMapMatrix;
  mTargetMatrix = mMapMatrix;
  // Integer halves: an odd size loses one pixel, as the screen-space drawing
  // code expects.
  const int halfWidth = std::max(mScreenWidth / 2, 1);
  const int halfHeight = std::max(mScreenHeight / 2, 1);
  mOrthoMatrix =
      GLKMatrix4MakeOrtho(-halfWidth, halfWidth, -halfHeight, halfHeight, kNearZ, kOrthoFarZ);
  mScale = 1.0f;
  mRotation = 0.0f;
  return 0;
}

int RERenderTranslator::adjustRange(IMFeature* f) {
  if (!f) {
    IMLOG_NULL(f);
    return -1;
  }
  float minX = float(f->mEnvelope.left);
  float maxX = float(f->mEnvelope.right);
  float minY = float(f->mEnvelope.bottom);
  float maxY = float(f->mEnvelope.top);
  for (const IMVector3X<double>& corner : mBoundary) {
    minX = std::min(minX, float(corner.x));
    maxX = std::max(maxX, float(corner.x));
    minY = std::min(minY, float(corner.y));
    maxY = std::max(maxY, float(corner.y));
  }
  setBoundaryRect(minX, minY, maxX, maxY);
  return 0;
}

int RERenderTranslator::distanceToTarget() const {
  double difference = 0.0;
  double magnitude = 0.0;
  for (int i = 0; i < 16; ++i) {
    difference += fabs(double(mTargetMatrix.m[i]) - double(mModelViewMatrix.m[i]));
    magnitude += fabs(double(mTargetMatrix.m[i]));
  }
  // A target of all zeros (never produced by a fit) or a non-finite matrix
  // must not turn into an undefined integer conversion.
  if (!(magnitude > 0.0)) return difference > 0.0 ? INT_MAX : 0;
  const double distance = difference / magnitude * 1000000.0;
  if (!(distance < double(INT_MAX))) return INT_MAX;
  return int(distance);
}

int RERenderTranslator::prepareDraw() {
  mLastModelViewMatrix = mModelViewMatrix;
  const int distance = distanceToTarget();
  const double step = mAnimationStep;
  for (int i = 0; i < 16; ++i) {
    mModelViewMatrix.m[i] =
        float(double(mModelViewMatrix.m[i]) * (1.0 - step) + double(mTargetMatrix.m[i]) * step);
  }
  // Still on the frame the view arrives and on every frame with nothing left.
  mStill = (distance == 0 || (distance <= 9 && mLastDistance > 9)) ? 1 : 0;
  mLastDistance = distance;
  return distance;
}

void RERenderTranslator::prepareDraw(REProgram* program) {
  if (!program) {
    IMLOG_NULL(program);
    return;
  }
  glUniformMatrix4fv(program->mProjectionUniform, 1, GL_FALSE, mProjectionMatrix.m);
  glUniformMatrix4fv(program->mModelViewUniform, 1, GL_FALSE, mModelViewMatrix.m);
}

void RERenderTranslator::prepareDrawOrtho(REProgram* program) {
  if (!program) {
    IMLOG_NULL(program);
    return;
  }
  const _GLKMatrix4 identity = GLKMatrix4Identity();
  glUniformMatrix4fv(program->mProjectionUniform, 1, GL_FALSE, mOrthoMatrix.m);
  glUniformMatrix4fv(program->mModelViewUniform, 1, GL_FALSE, identity.m);
}

_GLKVector4f RERenderTranslator::unProject(float x, float y, float z, _GLKMatrix4 modelView) {
  bool invertible = false;
  const _GLKMatrix4 inverse =
      GLKMatrix4Invert(GLKMatrix4Multiply(mProjectionMatrix, modelView), &invertible);
  if (!invertible || mScreenWidth < 1 || mScreenHeight < 1) return GLKVector4Make(0, 0, 0, 0);
  const _GLKVector4f ndc =
      GLKVector4Make(2.0f * x / mScreenWidth - 1.0f, 1.0f - 2.0f * y / mScreenHeight, z, 1.0f);
  const _GLKVector4f r = GLKMatrix4MultiplyVector4(inverse, ndc);
  return GLKVector4Make(r.x / r.w, r.y / r.w, r.z / r.w, 1.0f);
}

IMVector2X<float> RERenderTranslator::screenToWorld(float x, float y, float z,
                                                    _GLKMatrix4 modelView) {
  // Two points on the view ray through the pixel, then where it meets the plane.
  const _GLKVector4f a = unProject(x, y, 0.0f, modelView);
  const _GLKVector4f b = unProject(x, y, 100.0f, modelView);
  float t = (a.z - z) / (a.z - b.z);
  if (std::isnan(t)) t = 0.0f;
  IMVector2X<float> result(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
  if (std::isnan(result.x)) IMLOGD("x=%f,y=%f", result.x, result.y);
  return result;
}

IMVector3X<double> RERenderTranslator::convertScreenToRender(IMVector3X<double> p) {
  const IMVector2X<float> r = screenToWorld(float(p.x), float(p.y), 0.0f, mTargetMatrix);
  return IMVector3X<double>(r.x, r.y, 0);
}

IMVector3X<double> RERenderTranslator::convertScreenToRender(IMVector3X<double> p, float z) {
  const IMVector2X<float> r = screenToWorld(float(p.x), float(p.y), z, mTargetMatrix);
  return IMVector3X<double>(r.x, r.y, 0);
}

IMVector3X<double> RERenderTranslator::convertRenderToScreen(IMVector3X<double> p,
                                                             _GLKMatrix4 modelView) {
  const _GLKVector4f eye = GLKMatrix4MultiplyVector4(modelView, toVector4(p));
  const _GLKVector4f clip = GLKMatrix4MultiplyVector4(mProjectionMatrix, eye);
  if (clip.w == 0.0f) return IMVector3X<double>(0, 0, 0);
  const double x = (double(clip.x) / clip.w + 1.0) * 0.5 * mScreenWidth;
  const double y = (1.0 - double(clip.y) / clip.w) * 0.5 * mScreenHeight;
  return IMVector3X<double>(x, y, eye.z);
}

IMVector3X<double> RERenderTranslator::convertRenderToScreen(IMVector3X<double> p, bool lastFrame) {
  return convertRenderToScreen(p, lastFrame ? mLastModelViewMatrix : mTargetMatrix);
}

IMVector3X<double> RERenderTranslator::convertTextPosToScreen(IMVector3X<double>& p) {
  const _GLKVector4f eye = GLKMatrix4MultiplyVector4(mModelViewMatrix, toVector4(p));
  const double depth = double(eye.z) / eye.w;
  const _GLKVector4f clip = GLKMatrix4MultiplyVector4(mProjectionMatrix, eye);
  const double nx = double(clip.x) / clip.w;
  const double ny = double(clip.y) / clip.w;
  // Behind the camera, beyond the far range or well off screen: not drawable.
  // The negated comparisons also catch NaN.
  double third = double(clip.z) / clip.w;
  if (!(depth > -100.0 && depth < -0.01) || !(fabs(nx) <= 1.2) || !(fabs(ny) <= 1.2)) {
    third = FLT_MAX;
  }
  return IMVector3X<double>(nx * (mScreenWidth / 2), ny * (mScreenHeight / 2), third);
}

bool RERenderTranslator::inScreen(IMVector3X<double> p) {
  const IMVector3X<double> s = convertRenderToScreen(p, mTargetMatrix);
  // The projection mirrors points behind the camera onto the screen; they
  // are not visible.
  return s.z < -0.01 && strictlyInside(s.x, s.y, mScreenWidth, mScreenHeight);
}

bool RERenderTranslator::withinReach(const _GLKMatrix4& modelView) const {
  for (const IMVector3X<double>& corner : mBoundary) {
    const _GLKVector4f v = GLKMatrix4MultiplyVector4(modelView, toVector4(corner));
    // The negated comparisons also catch NaN.
    if (!(fabs(v.x) <= kMaxViewReach && fabs(v.y) <= kMaxViewReach)) return false;
    if (!(v.z < -kNearZ && v.z > -kFarZ)) return false;
  }
  return true;
}

bool RERenderTranslator::inBoundary(_GLKMatrix4 modelView) {
  if (!withinReach(modelView)) return false;
  return cornersOnScreen(mBoundary, modelView);
}

bool RERenderTranslator::cornersOnScreen(const IMVector3X<double> box[4],
                                         const _GLKMatrix4& modelView) {
  IMVector3X<double> corners[4];
  for (int i = 0; i < 4; ++i) corners[i] = convertRenderToScreen(box[i], modelView);
  // A corner in front of the camera and on screen.
  for (const IMVector3X<double>& c : corners) {
    if (strictlyInside(c.x, c.y, mScreenWidth, mScreenHeight) && c.z < -0.01) return true;
  }
  // The middle of the boundary on screen.
  const double midX = (corners[0].x + corners[2].x) / 2;
  const double midY = (corners[0].y + corners[2].y) / 2;
  if (strictlyInside(midX, midY, mScreenWidth, mScreenHeight) && corners[2].z < -0.01) {
    return true;
  }
  // The boundary covers part of the screen while all corners are off it.
  const float stepX = float(mScreenWidth) / 10.0f;
  const float stepY = float(mScreenHeight) / 10.0f;
  for (int i = 0; i <= 10; ++i) {
    for (int j = 0; j <= 10; ++j) {
      if (REUtils::isContainInRect(corners, stepX * i, stepY * j)) return true;
    }
  }
  return false;
}

_GLKVector3f RERenderTranslator::getTranslation() {
  const IMVector3X<double> origin =
      convertRenderToScreen(IMVector3X<double>(0, 0, 0), mTargetMatrix);
  return GLKVector3Make(float(origin.x - mScreenWidth / 2), float(origin.y - mScreenHeight / 2),
                        0.0f);
}

int RERenderTranslator::setScreenCenter(IMVector3X<double> p) {
  updateTranslation(float(mScreenWidth / 2 - p.x), float(p.y - mScreenHeight / 2), 0.0f);
  return 0;
}

int RERenderTranslator::setRenderCenter(IMVector3X<double> p) {
  setScreenCenter(convertRenderToScreen(p, mTargetMatrix));
  return 0;
}

int RERenderTranslator::setRenderCenter(IMVector4X<double> box) {
  setRenderCenter(IMVector3X<double>((box.x + box.z) / 2, (box.y + box.w) / 2, 0));
  const IMVector3X<double> a = convertRenderToScreen(IMVector3X<double>(box.x, box.y, 0), false);
  const IMVector3X<double> b = convertRenderToScreen(IMVector3X<double>(box.z, box.w, 0), false);
  const double d = hypot(a.x - b.x, a.y - b.y);
  // A box of no size zooms to the limit (the factor becomes infinite).
  updateScale(float(mScreenWidth / 2), float(mScreenHeight / 2),
              float(std::min(mScreenWidth, mScreenHeight) / d));
  return 0;
}

double RERenderTranslator::pixelFactor() const {
  if (mScreenHeight < 1) return 0.0;
  return tan(radians(mPerspective) / 2.0) * (-double(mFixedTranslation.z)) / (mScreenHeight * 0.5);
}

_GLKVector3f RERenderTranslator::planePoint(float px, float py) const {
  const double k = pixelFactor();
  return GLKVector3Make(float((px - mScreenWidth / 2) * k), float((mScreenHeight / 2 - py) * k),
                        mFixedTranslation.z);
}

// The map turns about the horizontal line through the screen centre on the
// map plane.
void RERenderTranslator::retarget() {
  if (fabsf(mIncline) < 1e-6f) {
    mTargetMatrix = mMapMatrix;
    return;
  }
  const float z0 = mFixedTranslation.z;
  _GLKMatrix4 tilt =
      GLKMatrix4Multiply(GLKMatrix4MakeXRotation(mIncline), GLKMatrix4MakeTranslation(0, 0, -z0));
  tilt = GLKMatrix4Multiply(GLKMatrix4MakeTranslation(0, 0, z0), tilt);
  mInclinedMatrix = GLKMatrix4Multiply(tilt, mMapMatrix);
  mTargetMatrix = mInclinedMatrix;
}

int RERenderTranslator::updateTranslation(float dx, float dy, float dz) {
  IMLOGD("newnewupdateTranslation %f,%f,%f,%f", dx, dy, dz, mIncline);
  // Refused like a pan that loses the building: nothing moves.
  if (!finite(dx, dy, dz)) return 0;
  // A pure depth shift is not a pan.
  if (fabsf(dx) < 1e-6f && fabsf(dy) < 1e-6f) return 0;
  const _GLKMatrix4 map = mMapMatrix;
  const _GLKMatrix4 inclined = mInclinedMatrix;
  const _GLKMatrix4 target = mTargetMatrix;
  const double k = pixelFactor();
  mMapMatrix =
      GLKMatrix4Multiply(GLKMatrix4MakeTranslation(float(dx * k), float(dy * k), dz), mMapMatrix);
  if (!inBoundary(mMapMatrix)) {
    mMapMatrix = map;
    mInclinedMatrix = inclined;
    mTargetMatrix = target;
    return 0;
  }
  retarget();
  // Labels refresh differently while a flat-enough pan runs from rest.
  if ((mStill == 1 || mIstranslate) && mIncline > -kPi / 4) mIstranslate = true;
  return 0;
}

// While the map is tilted, the screen point (px, py) shows a map point other
// than the untilted plane point; turning about that map point and then tilting
// about the centre line as every other gesture does keeps it under the fingers
// and lets the next gesture continue without a jump.
_GLKVector3f RERenderTranslator::turningPoint(float px, float py) {
  const _GLKVector3f plane = planePoint(px, py);
  if (fabsf(mIncline) < 1e-6f) return plane;
  const IMVector2X<float> onMap = screenToWorld(px, py, 0.0f, mTargetMatrix);
  const IMVector3X<double> seen(onMap.x, onMap.y, 0);
  // A ray above the horizon meets the plane behind the camera: no map point.
  if (!std::isfinite(onMap.x) || !std::isfinite(onMap.y) ||
      convertRenderToScreen(seen, mTargetMatrix).z >= -0.01) {
    return plane;
  }
  const _GLKVector4f view = GLKMatrix4MultiplyVector4(mMapMatrix, toVector4(seen));
  return GLKVector3Make(view.x, view.y, view.z);
}

int RERenderTranslator::updateRotation(float px, float py, float angle) {
  // Refused like a turn that loses the building: nothing moves.
  if (!finite(px, py, angle) || fabs(angle) > kMaxRotation) return 0;
  const _GLKMatrix4 map = mMapMatrix;
  const _GLKMatrix4 inclined = mInclinedMatrix;
  const _GLKMatrix4 target = mTargetMatrix;
  const float rotation = mRotation;
  mRotation += angle;
  // Many turns one way: the same direction, fewer whole turns.
  if (fabs(mRotation) > kMaxRotation) mRotation = float(remainder(double(mRotation), kTwoPi));
  const _GLKVector3f p = turningPoint(px, py);
  _GLKMatrix4 turn = GLKMatrix4Multiply(GLKMatrix4MakeZRotation(angle),
                                        GLKMatrix4MakeTranslation(-p.x, -p.y, -p.z));
  turn = GLKMatrix4Multiply(GLKMatrix4MakeTranslation(p.x, p.y, p.z), turn);
  mMapMatrix = GLKMatrix4Multiply(turn, mMapMatrix);
  if (!inBoundary(mMapMatrix)) {
    mRotation = rotation;
    mMapMatrix = map;
    mInclinedMatrix = inclined;
    mTargetMatrix = target;
    return 0;
  }
  retarget();
  mIstranslate = false;
  return 0;
}

int RERenderTranslator::updateScale(float px, float py, float factor) {
  if (factor == 0.0f || std::isnan(factor)) {
    IMLOGD("scale != 0=%d", 0);
    return -1;
  }
  // A negative factor would mirror the map; an infinite one zooms to the
  // limit (centring on a box of no size relies on it).
  if (factor < 0.0f || !std::isfinite(px) || !std::isfinite(py)) return -1;
  const _GLKMatrix4 map = mMapMatrix;
  const _GLKMatrix4 inclined = mInclinedMatrix;
  const _GLKMatrix4 target = mTargetMatrix;
  const float scale = mScale;
  const float s = mScale * factor;
  if (s > mMaxScale) {
    factor = float(mMaxScale / mScale);
  } else if (s < kMinScale) {
    factor = kMinScale / mScale;
  }
  mScale = mScale * factor;
  // P carries the plane depth, so points of the map plane stay on it.
  const _GLKVector3f p = planePoint(px, py);
  _GLKMatrix4 zoom = GLKMatrix4Multiply(GLKMatrix4MakeScale(factor, factor, factor),
                                        GLKMatrix4MakeTranslation(-p.x, -p.y, -p.z));
  zoom = GLKMatrix4Multiply(GLKMatrix4MakeTranslation(p.x, p.y, p.z), zoom);
  mMapMatrix = GLKMatrix4Multiply(zoom, mMapMatrix);
  if (!inBoundary(mMapMatrix)) {
    mScale = scale;
    mMapMatrix = map;
    mInclinedMatrix = inclined;
    mTargetMatrix = target;
    return 0;
  }
  retarget();
  mIstranslate = false;
  return 0;
}

int RERenderTranslator::updateIncline(float px, float py, float angle) {
  IMLOGD("newnewupdateIncline %f,%f,%f", px, py, angle * 180.0 / kPi);
  if (std::isnan(angle)) return -1;
  double incline = double(mIncline) + angle;
  if (incline < kMinIncline) incline = kMinIncline;
  if (incline > kMaxIncline) incline = kMaxIncline;
  mIncline = float(incline);
  retarget();
  mIstranslate = false;
  return 0;
}

int RERenderTranslator::setTranslation(float x, float y, float z) {
  setRenderCenter(IMVector3X<double>(0, 0, 0));
  return updateTranslation(x, y, z);
}

int RERenderTranslator::setRotation(float r) {
  if (!(fabs(r) <= kMaxRotation)) return -1;
  return updateRotation(float(mScreenWidth / 2), float(mScreenHeight / 2), r - mRotation);
}

// A scale is a positive finite number; anything else is refused rather than
// taken as a jump to a limit.
int RERenderTranslator::setScale(float s) {
  if (!(s > 0.0f && std::isfinite(s))) return -1;
  return updateScale(float(mScreenWidth / 2), float(mScreenHeight / 2), s / mScale);
}

int RERenderTranslator::setIncline(float i) {
  return updateIncline(float(mScreenWidth / 2), float(mScreenHeight / 2), i - mIncline);
}

int RERenderTranslator::finishAnimation() {
  mModelViewMatrix = mTargetMatrix;
  return 0;
}

int RERenderTranslator::getAnimationDistance() const { return distanceToTarget(); }

}  // namespace IndoorMap
