// Shop highlighting: the fill colours of a shop's own vertices are rewritten
// in the client vertex array and only that byte range is uploaded again.
// Host threads queue the work; the GL thread applies it before drawing.
#include <GLES2/gl2.h>

#include "IMAutoLock.h"
#include "IMFeature.h"
#include "RERenderData.h"
#include "RERenderLayer.h"

namespace IndoorMap {

namespace {

_GLKVector4f unpackColour(unsigned c) {
  _GLKVector4f colour;
  colour.r = ((c >> 16) & 255) / 255.0f;
  colour.g = ((c >> 8) & 255) / 255.0f;
  colour.b = (c & 255) / 255.0f;
  colour.a = (c >> 24) / 255.0f;
  return colour;
}

}  // namespace

void RERenderLayer::highLightFeture(tessaryn_indoor::vector<IMFeature*> features,
                                    tessaryn_indoor::vector<int> colours) {
  IMAutoLock guard(&mLock);
  for (unsigned i = 0; i < features.size(); ++i) {
    mPendingHighlights.push_back(features[i]);
    mPendingColours.push_back(i < colours.size() ? static_cast<unsigned>(colours[i]) : 0u);
  }
}

void RERenderLayer::clearhighLightFeture(IMFeature* feature) {
  if (feature == nullptr) return;
  IMAutoLock guard(&mLock);
  mPendingClears.push_back(feature);
}

// With colour null the range gets the colours it was built with: an
// extruded shop its side colour on the base ring and its top colour on the
// top ring, a flat shop its top colour everywhere.
void RERenderLayer::recolourRange(const REHilightVertetRange& range, const _GLKVector4f* colour) {
  if (range.vertexStart < 0 || range.vertexCount <= 0 ||
      range.vertexStart + range.vertexCount > mRenderData->mVertexCount) {
    return;
  }
  IMVertex* v = mRenderData->mVertices + range.vertexStart;
  bool extruded = range.style.mHeight >= kExtrudeHeight;
  int half = range.vertexCount / 2;
  for (int i = 0; i < range.vertexCount; ++i) {
    if (colour != nullptr) {
      v[i].color = *colour;
    } else if (extruded && i < half) {
      v[i].color = range.style.mSideColor;
    } else {
      v[i].color = range.style.mTopColor;
    }
  }
  glBufferSubData(GL_ARRAY_BUFFER, GLintptr(sizeof(IMVertex)) * range.vertexStart,
                  GLsizeiptr(sizeof(IMVertex)) * range.vertexCount, v);
}

void RERenderLayer::refreshHighLightData() {
  if (mRenderData == nullptr || mRenderData->mGLVertexBuffer == 0) return;
  IMAutoLock guard(&mLock);
  if (mPendingClears.empty() && mPendingHighlights.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, mRenderData->mGLVertexBuffer);
  for (unsigned i = 0; i < mPendingClears.size(); ++i) {
    IMFeature* feature = mPendingClears[i];
    if (feature == nullptr || feature->mId.empty()) continue;
    const REHilightVertetRange* range = mHighlightMap.find_value(feature->mId.c_str());
    if (range != nullptr) recolourRange(*range, nullptr);
  }
  mPendingClears.clear();
  for (unsigned i = 0; i < mPendingHighlights.size(); ++i) {
    IMFeature* feature = mPendingHighlights[i];
    if (feature == nullptr || feature->mId.empty()) continue;
    const REHilightVertetRange* range = mHighlightMap.find_value(feature->mId.c_str());
    if (range == nullptr) continue;
    unsigned c = i < mPendingColours.size() ? mPendingColours[i] : 0u;
    _GLKVector4f colour = c == 0 ? range->style.mHighlightColor : unpackColour(c);
    recolourRange(*range, &colour);
  }
  mPendingHighlights.clear();
  mPendingColours.clear();
}

}  // namespace IndoorMap
