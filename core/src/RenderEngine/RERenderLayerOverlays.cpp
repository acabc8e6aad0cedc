// The host's custom shapes the render layer draws over its floor every
// frame: polygons, polylines and point images.
//
// Custom features are owned by the data manager, which retires deleted ones
// instead of freeing them. The layer reads the custom list and its own kind
// lists only under the custom lock, and asks the data manager to free the
// retired features right after it has rebuilt its lists, when they no longer
// hold any of them. Host threads hit-test under the same lock.
#include <GLES2/gl2.h>
#include <float.h>
#include <math.h>
#include <stdlib.h>

#include "IMAutoLock.h"
#include "IMDataManager.h"
#include "IMFeature.h"
#include "REProgram.h"
#include "RERenderData.h"
#include "RERenderLayer.h"
#include "RERenderTranslator.h"
#include "customShapeProp.h"
#include "customVector.h"

namespace IndoorMap {

namespace {

// Texture unit of custom point images.
const int kCustomImageUnit = 5;
// Texture names 0 and 1 are never deleted here (1 may belong to the host).
const unsigned kFirstOwnedTexture = 2;

void setArray(int slot, bool enabled) {
  if (slot < 0) return;
  if (enabled) {
    glEnableVertexAttribArray(slot);
  } else {
    glDisableVertexAttribArray(slot);
  }
}

// Positions of a feature's points as (x, y, z) floats for a client array.
void pointFloats(const IMFeature* f, tessaryn_indoor::vector<float>& out) {
  int n = f->mGeometry.mPointsCount;
  out.resize(static_cast<unsigned>(3 * n));
  for (int i = 0; i < n; ++i) {
    out[3 * i] = static_cast<float>(f->mGeometry.mPoints[i].x);
    out[3 * i + 1] = static_cast<float>(f->mGeometry.mPoints[i].y);
    out[3 * i + 2] = static_cast<float>(f->mGeometry.mPoints[i].z);
  }
}

// A negative or zero width is an error to GL; such lines keep the last width.
void setLineWidth(float width) {
  if (width > 0.0f) glLineWidth(width);
}

}  // namespace

// ---- Custom shapes --------------------------------------------------------------

bool RERenderLayer::reArrangeCustomFeature() {
  tessaryn_indoor::vector<IMFeature*> previous = mCustomPointImages;
  mCustomPolylines.clear();
  mCustomPointImages.clear();
  mCustomPolygons.clear();
  // Boxes of the last frame point into the old list; taps wait for the
  // next drawn frame.
  mCustomImageBoxes.clear();
  mCustomImageIndexes.clear();
  if (mCustomFeatures == nullptr) return !previous.empty();
  const tessaryn_indoor::vector<IMFeature*>& list = mCustomFeatures->mFeatures;
  for (unsigned i = 0; i < list.size(); ++i) {
    IMFeature* f = list[i];
    if (f == nullptr) continue;
    switch (f->mType) {
      case kFeatureCustomPolyline:
        mCustomPolylines.push_back(f);
        break;
      case kFeatureCustomPolygon:
        mCustomPolygons.push_back(f);
        break;
      case kFeatureCustomImage:
        mCustomPointImages.push_back(f);
        break;
      default:
        break;
    }
  }
  if (previous.size() != mCustomPointImages.size()) return true;
  for (unsigned i = 0; i < previous.size(); ++i) {
    if (previous[i] != mCustomPointImages[i]) return true;
  }
  return false;
}

void RERenderLayer::fillCustomColours(int count, const float* colour) {
  if (mCustomColours.size() < static_cast<unsigned>(4 * count)) {
    mCustomColours.resize(static_cast<unsigned>(4 * count));
  }
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < 4; ++c) mCustomColours[4 * i + c] = colour[c];
  }
}

void RERenderLayer::drawCustomPolygons(REProgram* program) {
  tessaryn_indoor::vector<float> positions;
  for (unsigned i = 0; i < mCustomPolygons.size(); ++i) {
    IMFeature* f = mCustomPolygons[i];
    const customShapeProp* prop = f->mImageInfo;
    int n = f->mGeometry.mPointsCount;
    if (prop == nullptr || n <= 0) continue;
    pointFloats(f, positions);
    fillCustomColours(n, prop->fillColour);
    setArray(program->mTexCoordSlot, false);
    setArray(program->mColorSlot, true);
    glUniform1f(program->mTextureFlagUniform, 0.0f);
    glVertexAttribPointer(program->mPositionSlot, 3, GL_FLOAT, GL_FALSE, 0, positions.pointer());
    if (program->mColorSlot >= 0) {
      glVertexAttribPointer(program->mColorSlot, 4, GL_FLOAT, GL_FALSE, 0,
                            mCustomColours.pointer());
    }
    setLineWidth(prop->lineWidth);
    glDrawArrays(GL_TRIANGLE_FAN, 0, n);
    if (fabsf(prop->lineWidth) > 0.000001f) {
      fillCustomColours(n, prop->lineColour);
      glDrawArrays(GL_LINE_LOOP, 0, n);
    }
  }
}

void RERenderLayer::drawCustomPolylines(REProgram* program) {
  tessaryn_indoor::vector<float> positions;
  for (unsigned i = 0; i < mCustomPolylines.size(); ++i) {
    IMFeature* f = mCustomPolylines[i];
    const customShapeProp* prop = f->mImageInfo;
    int n = f->mGeometry.mPointsCount;
    if (prop == nullptr || n <= 0) continue;
    pointFloats(f, positions);
    fillCustomColours(n, prop->lineColour);
    setArray(program->mTexCoordSlot, false);
    setArray(program->mColorSlot, true);
    glUniform1f(program->mTextureFlagUniform, 0.0f);
    glVertexAttribPointer(program->mPositionSlot, 3, GL_FLOAT, GL_FALSE, 0, positions.pointer());
    if (program->mColorSlot >= 0) {
      glVertexAttribPointer(program->mColorSlot, 4, GL_FLOAT, GL_FALSE, 0,
                            mCustomColours.pointer());
    }
    setLineWidth(prop->lineWidth);
    glDrawArrays(GL_LINE_STRIP, 0, n);
  }
}

void RERenderLayer::deleteCustomTextures() {
  for (unsigned i = 0; i < mCustomTextureNames.size(); ++i) {
    GLuint name = mCustomTextureNames[i];
    if (name >= kFirstOwnedTexture) glDeleteTextures(1, &name);
  }
  mCustomTextureNames.clear();
  mCustomTextureKeys.clear();
}

// One texture per image name, made from the first image of that name.
void RERenderLayer::buildCustomTextures() {
  deleteCustomTextures();
  glActiveTexture(GL_TEXTURE0 + kCustomImageUnit);
  for (unsigned i = 0; i < mCustomPointImages.size(); ++i) {
    customShapeProp* prop = mCustomPointImages[i]->mImageInfo;
    if (prop == nullptr) continue;
    unsigned shared = 0;
    for (unsigned k = 0; k < mCustomTextureKeys.size() && shared == 0; ++k) {
      if (mCustomTextureKeys[k] == prop->imageName) shared = mCustomTextureNames[k];
    }
    if (shared == 0 && prop->imagePixels != nullptr && prop->imageWidth > 0 &&
        prop->imageHeight > 0) {
      GLuint name = 0;
      glGenTextures(1, &name);
      glBindTexture(GL_TEXTURE_2D, name);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, prop->imageWidth, prop->imageHeight, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, prop->imagePixels);
      mCustomTextureKeys.push_back(prop->imageName);
      mCustomTextureNames.push_back(name);
      shared = name;
    }
    prop->texture = shared;
  }
  glActiveTexture(GL_TEXTURE0);
}

// Point images stand on their anchors in label space; an image that would
// overlap one placed earlier in the list this frame is left out.
void RERenderLayer::drawCustomPointImages(REProgram* program) {
  static const float kTexCoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
  mCustomImageBoxes.clear();
  mCustomImageIndexes.clear();
  if (mTranslator == nullptr || mCustomPointImages.empty()) return;
  glActiveTexture(GL_TEXTURE0 + kCustomImageUnit);
  for (unsigned i = 0; i < mCustomPointImages.size(); ++i) {
    IMFeature* f = mCustomPointImages[i];
    const customShapeProp* prop = f->mImageInfo;
    if (prop == nullptr || prop->texture == 0 || f->mGeometry.mPointsCount < 1) continue;
    IMVector3X<double> p = mTranslator->convertTextPosToScreen(f->mGeometry.mPoints[0]);
    if (fabs(p.z - FLT_MAX) < 0.0001) continue;  // cannot be projected
    float left = static_cast<float>(p.x) - prop->anchorX;
    float bottom = static_cast<float>(p.y) - (prop->imageHeight - prop->anchorY);
    float width = static_cast<float>(prop->imageWidth);
    float height = static_cast<float>(prop->imageHeight);
    bool overlaps = false;
    for (unsigned b = 0; b + 3 < mCustomImageBoxes.size() && !overlaps; b += 4) {
      const float* box = &mCustomImageBoxes[b];
      float dx = fabsf((left + width / 2) - (box[0] + box[2] / 2));
      float dy = fabsf((bottom + height / 2) - (box[1] + box[3] / 2));
      overlaps = dx < prop->imageWidth / 2 + static_cast<int>(box[2]) / 2 &&
                 dy < prop->imageHeight / 2 + static_cast<int>(box[3]) / 2;
    }
    if (overlaps) continue;
    mCustomImageBoxes.push_back(left);
    mCustomImageBoxes.push_back(bottom);
    mCustomImageBoxes.push_back(width);
    mCustomImageBoxes.push_back(height);
    mCustomImageIndexes.push_back(static_cast<int>(i));

    float z = static_cast<float>(-p.z);
    float right = left + width;
    float top = bottom + height;
    const float corners[12] = {left, bottom, z, right, bottom, z, left, top, z, right, top, z};
    glBindTexture(GL_TEXTURE_2D, prop->texture);
    setArray(program->mColorSlot, false);
    setArray(program->mTexCoordSlot, true);
    glVertexAttribPointer(program->mPositionSlot, 3, GL_FLOAT, GL_FALSE, 0, corners);
    if (program->mTexCoordSlot >= 0) {
      glVertexAttribPointer(program->mTexCoordSlot, 2, GL_FLOAT, GL_FALSE, 0, kTexCoords);
    }
    glUniform1i(program->mSamplerUniform, kCustomImageUnit);
    glUniform1f(program->mTextureFlagUniform, 1.0f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glUniform1f(program->mTextureFlagUniform, 0.0f);
    setArray(program->mTexCoordSlot, false);
  }
  glActiveTexture(GL_TEXTURE0);
}

void RERenderLayer::drawCustomFeature(REProgram* program) {
  if (mCustomFeatures == nullptr || program == nullptr) return;
  IMAutoLock guard(&mCustomFeatures->mLock);
  if (mCustomFeatures->changed) {
    mCustomFeatures->changed = 0;
    if (reArrangeCustomFeature()) mCustomTexturesStale = true;
    // The kind lists now hold only listed features: the retired ones can go.
    if (mDataManager != nullptr) mDataManager->releaseRetiredCustomFeatures();
  }
  if (mCustomPolygons.empty() && mCustomPolylines.empty() && mCustomPointImages.empty()) {
    mCustomImageBoxes.clear();
    mCustomImageIndexes.clear();
    return;
  }

  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisable(GL_DEPTH_TEST);
  setArray(program->mPositionSlot, true);
  drawCustomPolygons(program);
  drawCustomPolylines(program);

  if (mTranslator != nullptr) mTranslator->prepareDrawOrtho(program);
  if (mCustomTexturesStale) {
    buildCustomTextures();
    mCustomTexturesStale = false;
  }
  drawCustomPointImages(program);
  setArray(program->mColorSlot, true);
  if (mTranslator != nullptr) mTranslator->prepareDraw(program);
}

}  // namespace IndoorMap
