#include "RERenderData.h"

#include <GLES2/gl2.h>
#include <malloc.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "IMFeature.h"
#include "IndoorLog.h"
#include "REProgram.h"
#include "REUtils.h"

namespace IndoorMap {

namespace {

// The stride and offsets must agree with the layout asserted in IMVertex.h; with a wrong offset GL
// would read other bytes as position or colour without reporting an error.
const int kVertexStride = sizeof(IMVertex);
const int kPositionOffset = 4;
const int kFillColorOffset = 16;
const int kLineColorOffset = 32;

// Route texture: blue at both edges through green at the centre line.
const int kRouteTexels = 20;
const unsigned char kRouteGreen[11] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255};

// Arrow texture: a white chevron pointing along the texture's rows.
const int kArrowSize = 16;
const char* const kArrowRows[kArrowSize] = {
    "...o########o...", "...+########+...", "..o##########o..", "..+##########+..",
    ".o############o.", ".+############+.", "o##############o", "+##############+",
    "#######++#######", "#######oo#######", "######+..+######", "######o..o######",
    "#####+....+#####", "#####o....o#####", "####+......+####", "####o......o####",
};

// Coverage of one arrow texel. createRouteTextures writes it to all four channels, so a solid
// texel is opaque white, an empty one is fully transparent, and those between are white already
// scaled by their alpha.
unsigned char arrowTexel(char c) {
  switch (c) {
    case '#':
      return 255;
    case '+':
      return 160;
    case 'o':
      return 32;
    default:
      return 0;
  }
}

// realloc to exactly `bytes`; an empty array holds no block at all.
void* resizeArray(void* block, size_t bytes) {
  // realloc to zero bytes may free the block or return a small one, depending on the library, so
  // the empty case is settled here.
  if (bytes == 0) {
    free(block);
    return nullptr;
  }
  return realloc(block, bytes);
}

// Changes to the wall clock do not move this clock, so the difference of two calls is a usable
// duration.
double monotonicSeconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

void setArrayEnabled(int slot, bool enabled) {
  // -1 means the program has no such attribute; passed on, it would become a huge unsigned index
  // that GL rejects.
  if (slot < 0) return;
  if (enabled) {
    glEnableVertexAttribArray(slot);
  } else {
    glDisableVertexAttribArray(slot);
  }
}

// Points the colour attribute of the bound vertex buffer at the fill or the
// line colour of each vertex.
void pointColorAt(REProgram* program, int offset) {
  if (program->mColorSlot < 0) return;
  glVertexAttribPointer(program->mColorSlot, 4, GL_FLOAT, GL_FALSE, kVertexStride,
                        reinterpret_cast<const void*>(static_cast<intptr_t>(offset)));
}

// Turns a start in index slots into the byte offset GL wants, two bytes a slot: slot 300 begins at
// byte 600. The index buffer must be bound, otherwise GL takes the offset for a client address.
void drawIndexRange(GLenum mode, int start, int count) {
  glDrawElements(mode, count, GL_UNSIGNED_SHORT,
                 reinterpret_cast<const void*>(static_cast<intptr_t>(2 * start)));
}

// Outlines lie exactly on the faces they border, and rasterised lines do not
// interpolate depth exactly like triangles: faces are pushed back by a depth
// step so that their outlines always win the less-or-equal depth test.
void beginFills() {
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.0f, 1.0f);
}

void endFills() { glDisable(GL_POLYGON_OFFSET_FILL); }

// Leaves the new texture bound and `unit` active; the drawing code relies on that binding, since
// it selects textures by unit number only. Clamping and filters without mipmaps are required here:
// ES 2 may treat a texture whose sides are not powers of two, such as the 20 by 1 route texture,
// as incomplete otherwise and sample black.
GLuint makeTexture(int unit, int width, int height, const unsigned char* rgba) {
  GLuint name = 0;
  glActiveTexture(GL_TEXTURE0 + unit);
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return name;
}

}  // namespace

RERenderData::RERenderData()
    : mFeaturesCount(0),
      mVertexCount(0),
      mVertices(nullptr),
      mIndexCount(0),
      mIndices(nullptr),
      mGLVertexBuffer(0),
      mLabelState(nullptr),
      mIconImage(nullptr),
      mLabelReady(nullptr),
      mTexIconNum(0),
      mLocPtPosition(),
      mLocPtAngle(0.0f),
      mLocPtTexCoords(),
      mLocPtVertices(),
      mLocPtIconWidth(0.0f),
      mLocPtIconHeight(0.0f),
      mLocPtVisible(false),
      mArrowTexture(0),
      mRouteTexture(0),
      mGLIndexBuffer(0),
      mScreenWidth(0),
      mScreenHeight(0),
      mGridColumns(0),
      mGridRows(0),
      mGLBufferFlag(0),
      mCollisionGrid(nullptr),
      mCameraMoving(false),
      mFrameCount(0),
      mFrameStartTime(0.0),
      mRouteWidth(10.0f),
      mIconBoxes(nullptr),
      mColorOffset(kFillColorOffset) {}

RERenderData::~RERenderData() {
  free(mVertices);
  free(mIndices);
  deleteGLBuffers();
  if (mArrowTexture >= kFirstOwnedTexture) glDeleteTextures(1, &mArrowTexture);
  if (mRouteTexture >= kFirstOwnedTexture) glDeleteTextures(1, &mRouteTexture);
  if (mTextImage.textureID >= kFirstOwnedTexture) glDeleteTextures(1, &mTextImage.textureID);
  free(mLabelState);
  free(mLabelReady);
  free(mIconBoxes);
  free(mCollisionGrid);
  releaseRoutes();
}

// ---- Floor geometry ---------------------------------------------------------

RERenderIndex* RERenderData::getRenderIndex(int type) {
  // Finds the range or adds an empty one, so a caller can count into it without checking whether
  // the type was seen before.
  RERenderIndex* range = mIndexMap.find_value(type);
  if (range != nullptr) return range;
  RERenderIndex& created = mIndexMap[type];
  created.mType = type;
  created.mStart = 0;
  created.mCount = 0;
  return &created;
}

void RERenderData::reallocBuffer() {
  IMLOGD("mFeaturesCount=%d,mVertexCount=%d,mIndexCount=%d", mFeaturesCount, mVertexCount,
         mIndexCount);
  // The total comes from the counts gathered so far, so this must run before resetCount sets them
  // to zero.
  int total = 0;
  IndexMap::iterator it(&mIndexMap);
  while (it.next()) total += it.value().mCount;
  mIndexCount = total;
  // Exactly the counted sizes: the client copies stay allocated for the
  // life of the floor (highlighting rewrites colours from them).
  mVertices =
      static_cast<IMVertex*>(resizeArray(mVertices, size_t(mVertexCount) * sizeof(IMVertex)));
  mIndices = static_cast<uint16_t*>(resizeArray(mIndices, size_t(mIndexCount) * sizeof(uint16_t)));
}

void RERenderData::resetCount() {
  // Lays the types out one after another in the map's iteration order: counts of 6, 12 and 30 give
  // starts 0, 6 and 18. The counts then restart at zero and mark how far each type has been
  // filled. The totals drop to zero as well, and setGLBuffer uploads by them, so filling has to
  // count them up again.
  int start = 0;
  int starts[RERenderDataChunks::kTypes] = {0};
  IndexMap::iterator it(&mIndexMap);
  while (it.next()) {
    RERenderIndex& range = mIndexMap.value_at(static_cast<long>(it.bucket()));
    range.mStart = start;
    start += range.mCount;
    range.mCount = 0;
    // A type outside the chunk table still gets its index slots, but no start is recorded for
    // chunking.
    if (range.mType >= 0 && range.mType < RERenderDataChunks::kTypes) {
      starts[range.mType] = range.mStart;
    }
  }
  mChunks.reset(starts);
  mVertexCount = 0;
  mIndexCount = 0;
  mFeaturesCount = 0;
}

// Passes on the vertices counted so far and, for each type, the slot after its last counted index.
// The counts must therefore be up to date before each call; a type not yet in the map is passed as
// 0.
int RERenderData::placeVertices(int vertices) {
  int ends[RERenderDataChunks::kTypes] = {0};
  IndexMap::iterator it(&mIndexMap);
  while (it.next()) {
    const RERenderIndex& range = it.value();
    if (range.mType >= 0 && range.mType < RERenderDataChunks::kTypes) {
      ends[range.mType] = range.mStart + range.mCount;
    }
  }
  return mChunks.place(mVertexCount, vertices, ends);
}

// Index values count from a chunk's base, not from mVertices, because drawRange adds the base
// through the attribute pointers. With base 60000, index 5 reads vertex 60005.
IMVertex* RERenderData::chunkVertices() const { return mVertices + mChunks.base(); }

int RERenderData::chunkCount() const { return mChunks.count(); }

// Makes no GL call itself, so the arrays can be marked as changed without a current context.
void RERenderData::setGLBufferFlag() { mGLBufferFlag = 1; }

void RERenderData::deleteGLBuffers() {
  if (mGLVertexBuffer >= kFirstOwnedBuffer) glDeleteBuffers(1, &mGLVertexBuffer);
  if (mGLIndexBuffer >= kFirstOwnedBuffer) glDeleteBuffers(1, &mGLIndexBuffer);
  // Both names become 0 even when they were too low to delete; draw takes 0 to mean that nothing
  // is uploaded.
  mGLVertexBuffer = 0;
  mGLIndexBuffer = 0;
}

void RERenderData::setGLBuffer() {
  if (!mGLBufferFlag) return;
  mGLBufferFlag = 0;
  IMLOGD("mVertexCount=%d,mIndexCount=%d", mVertexCount, mIndexCount);
  // The old buffers go first, because glGenBuffers overwrites both names and would leave them
  // allocated with no way to delete them.
  deleteGLBuffers();
  glGenBuffers(1, &mGLVertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, mGLVertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mVertexCount) * kVertexStride, mVertices,
               GL_STATIC_DRAW);
  glGenBuffers(1, &mGLIndexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mGLIndexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mIndexCount) * 2, mIndices, GL_STATIC_DRAW);
  IMLOGD("mVertexCount=%d,mIndexCount=%d,mIndexMap.size()=%d", mVertexCount, mIndexCount,
         static_cast<int>(mIndexMap.size()));
}

void RERenderData::updateFrameStatistics(bool cameraMoving) {
  if (!mCameraMoving && cameraMoving) {
    mFrameCount = 0;
    mFrameStartTime = monotonicSeconds();
  } else if (mCameraMoving && !cameraMoving && mFrameCount > 0) {
    // mFrameCount is above 0 here, so the division is defined: 30 frames in 0.6 s give 0.02 s per
    // frame and 50 fps. An elapsed time of zero is logged as 0 fps.
    double perFrame = (monotonicSeconds() - mFrameStartTime) / mFrameCount;
    IMLOGD("timeperframe:%f,fps:%f", perFrame, perFrame > 0.0 ? 1.0 / perFrame : 0.0);
  }
  ++mFrameCount;
}

void RERenderData::draw(REProgram* program, bool cameraMoving, int* hollows, int hollowCount,
                        int* parts, int partCount, int* groups, int groupCount) {
  updateFrameStatistics(cameraMoving);
  // Has to come before the check below, since it may create the very buffers tested there.
  setGLBuffer();
  // Without uploaded buffers the index offsets would be read as client
  // pointers: nothing is drawn until the floor has been uploaded.
  if (program == nullptr || mGLVertexBuffer == 0 || mGLIndexBuffer == 0) return;

  glEnable(GL_DEPTH_TEST);
  glUniform1f(program->mTextureFlagUniform, 0.0f);
  glBindBuffer(GL_ARRAY_BUFFER, mGLVertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mGLIndexBuffer);
  setArrayEnabled(program->mPositionSlot, true);
  setArrayEnabled(program->mColorSlot, true);
  // Route and marker drawing leave this array enabled with a pointer to their own short client
  // arrays. GL fetches enabled arrays even when the shader result ignores them, so the floor's
  // indices would read past their end.
  setArrayEnabled(program->mTexCoordSlot, false);
  if (program->mPositionSlot >= 0) {
    glVertexAttribPointer(program->mPositionSlot, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const void*>(static_cast<intptr_t>(kPositionOffset)));
  }
  pointColorAt(program, kFillColorOffset);

  mColorOffset = kFillColorOffset;
  bool stencil = hollowCount > 0;
  if (stencil) drawHollowStencil(program, hollows, hollowCount);
  drawParts(program, parts, partCount);
  // Shop groups are drawn without the mask, so hollows cut floor parts only.
  if (stencil) glDisable(GL_STENCIL_TEST);
  drawShopGroups(program, groups, groupCount);
  glDisable(GL_DEPTH_TEST);
}

// Counts the coverage of the listed hollow caps into the stencil, then lets
// later drawing pass only where an even number of caps overlap (none, or two
// that cancel out), so floors show everywhere except inside hollows.
void RERenderData::drawHollowStencil(REProgram* program, int* hollows, int hollowCount) {
  glClear(GL_STENCIL_BUFFER_BIT);
  glEnable(GL_STENCIL_TEST);
  // A test that never passes keeps the caps out of the colour and depth buffers, while its fail
  // operation still counts each cap triangle covering a pixel.
  glStencilFunc(GL_NEVER, 0, 0);
  glStencilOp(GL_INCR, GL_ZERO, GL_ZERO);
  for (int i = 0; i < hollowCount; ++i) {
    int h = hollows[i];
    if (h < 0 || h >= static_cast<int>(mHollowRanges.size())) continue;
    drawRange(program, GL_TRIANGLES, kHollowCaps, mHollowRanges[h].mStart, mHollowRanges[h].mCount);
  }
  // Compares only the lowest bit with 1: counts 0 and 2 pass, 1 and 3 do not. GL_KEEP then stops
  // the parts from changing the mask they are tested against.
  glStencilFunc(GL_NOTEQUAL, 1, 1);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// Points the colour attribute at the fill or line colour and remembers which,
// for the pieces of a floor split over several chunks.
void RERenderData::pointColor(REProgram* program, int offset) {
  mColorOffset = offset;
  pointColorAt(program, offset);
}

// One draw call for a floor in one chunk; else one per piece of the range,
// with both attributes pointed at the piece's chunk.
void RERenderData::drawRange(REProgram* program, unsigned mode, int type, int start, int count) {
  // With a single chunk the pointers set by draw and pointColor already fit. Core ES 2 has no base
  // vertex for indexed draws, so with several chunks the pointers are moved for each piece
  // instead.
  if (mChunks.count() <= 1) {
    drawIndexRange(mode, start, count);
    return;
  }
  int colorOffset = mColorOffset;
  mChunks.forEachPiece(type, start, count, [&](int base, int first, int n) {
    // Byte offset of the chunk in the vertex buffer: a base of 1000 vertices starts at byte 64000.
    intptr_t at = static_cast<intptr_t>(base) * kVertexStride;
    if (program->mPositionSlot >= 0) {
      glVertexAttribPointer(program->mPositionSlot, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                            reinterpret_cast<const void*>(at + kPositionOffset));
    }
    if (program->mColorSlot >= 0) {
      glVertexAttribPointer(program->mColorSlot, 4, GL_FLOAT, GL_FALSE, kVertexStride,
                            reinterpret_cast<const void*>(at + colorOffset));
    }
    drawIndexRange(mode, first, n);
  });
}

void RERenderData::drawParts(REProgram* program, int* parts, int partCount) {
  int size = static_cast<int>(mLayerRanges.size());
  // Two passes over the list let all fills share one colour pointer and depth offset, and all
  // outlines the other pointer. Part numbers outside the list are skipped in both.
  pointColor(program, kFillColorOffset);
  beginFills();
  for (int i = 0; i < partCount; ++i) {
    if (parts[i] < 0 || parts[i] >= size) continue;
    const RELayerIndexRange& part = mLayerRanges[parts[i]];
    drawRange(program, GL_TRIANGLES, kPartFills, part.mFillStart, part.mFillCount);
  }
  endFills();
  // GL clamps line widths to the range the device supports, which may end at 1.
  glLineWidth(3.0f);
  pointColor(program, kLineColorOffset);
  for (int i = 0; i < partCount; ++i) {
    if (parts[i] < 0 || parts[i] >= size) continue;
    const RELayerIndexRange& part = mLayerRanges[parts[i]];
    drawRange(program, GL_LINES, kPartLines, part.mLineStart, part.mLineCount);
  }
}

// Works in two passes like drawParts. Tops and walls both count as fills and get the same depth
// offset, so the depth test alone decides which of them hides the other.
void RERenderData::drawShopGroups(REProgram* program, int* groups, int groupCount) {
  int size = static_cast<int>(mShopRanges.size());
  pointColor(program, kFillColorOffset);
  beginFills();
  for (int i = 0; i < groupCount; ++i) {
    if (groups[i] < 0 || groups[i] >= size) continue;
    const REShopIndexRange& group = mShopRanges[groups[i]];
    drawRange(program, GL_TRIANGLES, kShopTops, group.mTopStart, group.mTopCount);
    drawRange(program, GL_TRIANGLES, kWalls, group.mSideStart, group.mSideCount);
  }
  endFills();
  pointColor(program, kLineColorOffset);
  glLineWidth(1.0f);
  for (int i = 0; i < groupCount; ++i) {
    if (groups[i] < 0 || groups[i] >= size) continue;
    const REShopIndexRange& group = mShopRanges[groups[i]];
    drawRange(program, GL_LINES, kShopLines, group.mLineStart, group.mLineCount);
  }
}

// ---- Routes -----------------------------------------------------------------

void RERenderData::setRouteData(tessaryn_indoor::vector<IMFeature*>& routes) {
  size_t released = releaseRoutes();
  for (unsigned i = 0; i < routes.size(); ++i) {
    IMRouteData entry;
    if (routes[i] != nullptr) {
      entry.mPointCount = routes[i]->mGeometry.mPointsCount;
      entry.mPoints = routes[i]->mGeometry.mPoints;
    }
    entry.mDirty = true;
    mRouteData.push_back(entry);
  }
  // A long route's arrays leave the heap full of free pages once they go:
  // they are handed back to the system rather than kept for a route that
  // may never come again.
  if (released >= kRouteTrimBytes) returnFreePages();
}

size_t RERenderData::releaseRoutes() {
  size_t released = 0;
  for (unsigned i = 0; i < mRouteData.size(); ++i) {
    IMRouteData& route = mRouteData[i];
    released += route.heldBytes();
    if (route.mRibbonBuffer != 0) glDeleteBuffers(1, &route.mRibbonBuffer);
    if (route.mArrowBuffer != 0) glDeleteBuffers(1, &route.mArrowBuffer);
    route.mRibbonBuffer = 0;
    route.mArrowBuffer = 0;
  }
  mRouteData.clear();
  return released;
}

void RERenderData::rebuildRoute(IMRouteData& route, float scale) {
  route.update(mRouteWidth * scale, scale * 40);
  route.mLastScale = scale;
  uploadRoute(route);
}

namespace {

// Positions (three floats a vertex) followed by texture coordinates (two)
// of n vertices, into buffer (generated when 0). An empty list leaves an
// empty buffer.
void uploadVertices(unsigned& buffer, const _GLKVector3f* positions, const float* uv, int n) {
  if (buffer == 0) glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  GLsizeiptr positionBytes = GLsizeiptr(n) * 3 * sizeof(float);
  GLsizeiptr uvBytes = GLsizeiptr(n) * 2 * sizeof(float);
  glBufferData(GL_ARRAY_BUFFER, positionBytes + uvBytes, nullptr, GL_DYNAMIC_DRAW);
  if (n > 0) {
    glBufferSubData(GL_ARRAY_BUFFER, 0, positionBytes, positions);
    glBufferSubData(GL_ARRAY_BUFFER, positionBytes, uvBytes, uv);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace

// The ribbon and the arrows go to GL once per rebuild (a new route, or a
// new scale while zooming); frames in between draw them from the buffers.
void RERenderData::uploadRoute(IMRouteData& route) {
  int ribbon = static_cast<int>(route.mRibbonVertices.size());
  if (route.mRibbonUV.size() < 2 * route.mRibbonVertices.size()) ribbon = 0;
  uploadVertices(route.mRibbonBuffer, ribbon > 0 ? &route.mRibbonVertices[0] : nullptr,
                 ribbon > 0 ? &route.mRibbonUV[0] : nullptr, ribbon);
  route.mRibbonBufferVertices = ribbon;
  int arrows = static_cast<int>(route.mArrowTriangles.size());
  if (route.mArrowUV.size() < 2 * route.mArrowTriangles.size()) arrows = 0;
  uploadVertices(route.mArrowBuffer, arrows > 0 ? &route.mArrowTriangles[0] : nullptr,
                 arrows > 0 ? &route.mArrowUV[0] : nullptr, arrows);
  route.mArrowBufferVertices = arrows;
}

void RERenderData::returnFreePages() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void RERenderData::createRouteTextures() {
  if (mRouteTexture == 0) {
    unsigned char texels[kRouteTexels * 4];
    for (int i = 0; i < kRouteTexels; ++i) {
      // Texels 11 to 19 mirror texels 9 down to 1.
      unsigned char g = kRouteGreen[i <= 10 ? i : 20 - i];
      // Blue is whatever green leaves of 255: texel 0 is (0, 0, 255), texel 10 is (0, 255, 0), and
      // texel 19 takes table entry 1 and becomes (0, 25, 230).
      unsigned char* t = texels + 4 * i;
      t[0] = 0;
      t[1] = g;
      t[2] = static_cast<unsigned char>(255 - g);
      t[3] = 255;
    }
    mRouteTexture = makeTexture(kRouteTextureUnit, kRouteTexels, 1, texels);
    mRouteWidth = 10.0f;
  }
  if (mArrowTexture == 0) {
    unsigned char texels[kArrowSize * kArrowSize * 4];
    for (int row = 0; row < kArrowSize; ++row) {
      for (int col = 0; col < kArrowSize; ++col) {
        memset(texels + 4 * (row * kArrowSize + col), arrowTexel(kArrowRows[row][col]), 4);
      }
    }
    mArrowTexture = makeTexture(kArrowTextureUnit, kArrowSize, kArrowSize, texels);
  }
  // makeTexture leaves its own unit active; this puts a later bind that names no unit back on unit
  // 0.
  glActiveTexture(GL_TEXTURE0);
}

namespace {

// Positions and texture coordinates of n vertices laid out as uploadVertices
// lays them, in the bound array buffer.
void pointAtUploaded(REProgram* program, int n) {
  glVertexAttribPointer(program->mPositionSlot, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  if (program->mTexCoordSlot >= 0) {
    intptr_t uv = static_cast<intptr_t>(n) * 3 * static_cast<intptr_t>(sizeof(float));
    glVertexAttribPointer(program->mTexCoordSlot, 2, GL_FLOAT, GL_FALSE, 0,
                          reinterpret_cast<const void*>(uv));
  }
}

}  // namespace

// The whole ribbon is one strip: the quad of each cross-section and the next
// is a pair of its triangles, so one call draws it however long it is.
void RERenderData::drawRibbon(REProgram* program, const IMRouteData& route) {
  glUniform1i(program->mSamplerUniform, kRouteTextureUnit);
  glBindBuffer(GL_ARRAY_BUFFER, route.mRibbonBuffer);
  pointAtUploaded(program, route.mRibbonBufferVertices);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(route.mRibbonBufferVertices));
}

void RERenderData::drawArrows(REProgram* program, const IMRouteData& route) {
  if (route.mArrowBufferVertices == 0) return;
  glUniform1i(program->mSamplerUniform, kArrowTextureUnit);
  setArrayEnabled(program->mTexCoordSlot, true);
  glBindBuffer(GL_ARRAY_BUFFER, route.mArrowBuffer);
  pointAtUploaded(program, route.mArrowBufferVertices);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(route.mArrowBufferVertices));
}

void RERenderData::drawRoute(REProgram* program, float scale) {
  if (program == nullptr || mRouteData.empty()) return;
  // The textures belong to this surface's context; make sure they exist
  // before the first ribbon samples them.
  createRouteTextures();
  for (unsigned i = 0; i < mRouteData.size(); ++i) {
    IMRouteData& route = mRouteData[i];
    if (route.mDirty || fabsf(route.mLastScale - scale) > 0.0001f) rebuildRoute(route, scale);
    // A ribbon of one section pair has no quad to draw.
    if (route.mRibbonBufferVertices < 4) continue;
    setArrayEnabled(program->mPositionSlot, true);
    setArrayEnabled(program->mColorSlot, false);
    setArrayEnabled(program->mTexCoordSlot, true);
    glUniform1f(program->mTextureFlagUniform, 1.0f);
    drawRibbon(program, route);
    drawArrows(program, route);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUniform1f(program->mTextureFlagUniform, 0.0f);
  }
}

// ---- Location point ---------------------------------------------------------

void RERenderData::setLocPtLocParam(IMVector3X<double> position, float angle, float) {
  // Positions are narrowed from double to float. The angle is in radians, because
  // setLocPtVertParam hands it to cosf and sinf.
  mLocPtPosition.x = static_cast<float>(position.x);
  mLocPtPosition.y = static_cast<float>(position.y);
  mLocPtPosition.z = static_cast<float>(position.z);
  mLocPtAngle = angle;
  mLocPtVisible = true;
}

// Hides the marker but keeps its place and icon; the next setLocPtLocParam shows it again.
void RERenderData::clearLocPtPram() { mLocPtVisible = false; }

// Takes the icon's rectangle in atlas pixels and divides by the atlas side, so an x of a quarter
// of kAtlasSize gives 0.25. The four corners must stay in the same order as in setLocPtVertParam,
// or the icon is drawn twisted or mirrored. The pixel size is kept, since it also sets the
// marker's size on the map.
void RERenderData::setLocPtTextureParam(float x, float y, float width, float height) {
  mLocPtIconWidth = width;
  mLocPtIconHeight = height;
  float left = x / kAtlasSize;
  float top = y / kAtlasSize;
  float right = left + width / kAtlasSize;
  float bottom = top + height / kAtlasSize;
  const float coords[8] = {left, top, right, top, left, bottom, right, bottom};
  memcpy(mLocPtTexCoords, coords, sizeof(coords));
}

// Half sizes in map units: an icon 40 pixels wide at scale 0.05 gives dw = 1. At angle 0 the
// icon's top faces +y; at a quarter turn c is 0 and s is 1, so its top corners land at x + dh and
// it faces +x. Positive angles thus turn clockwise seen from above.
void RERenderData::setLocPtVertParam(float scale) {
  float dw = mLocPtIconWidth * scale * 0.5f;
  float dh = mLocPtIconHeight * scale * 0.5f;
  float c = cosf(mLocPtAngle);
  float s = sinf(mLocPtAngle);
  float x = mLocPtPosition.x;
  float y = mLocPtPosition.y;
  // The rectangle (-dw, +dh), (+dw, +dh), (-dw, -dh), (+dw, -dh) turned by
  // minus the heading, in triangle-strip order.
  const float corners[12] = {
      x - c * dw + s * dh, y + s * dw + c * dh, 1.0f,
      x + c * dw + s * dh, y - s * dw + c * dh, 1.0f,
      x - c * dw - s * dh, y + s * dw - c * dh, 1.0f,
      x + c * dw - s * dh, y - s * dw - c * dh, 1.0f,
  };
  memcpy(mLocPtVertices, corners, sizeof(corners));
}

void RERenderData::drawLocationPoint(REProgram* program, float scale) {
  if (program == nullptr || !mLocPtVisible) return;
  if (mIconImage == nullptr || mIconImage->textureID == 0) return;
  setLocPtVertParam(scale);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  setArrayEnabled(program->mPositionSlot, true);
  setArrayEnabled(program->mColorSlot, false);
  setArrayEnabled(program->mTexCoordSlot, true);
  glUniform1f(program->mTextureFlagUniform, 1.0f);
  glUniform1i(program->mSamplerUniform, kIconTextureUnit);
  glVertexAttribPointer(program->mPositionSlot, 3, GL_FLOAT, GL_FALSE, 0, mLocPtVertices);
  // To the rows the atlas texture has (exact: a power of two).
  float coords[8];
  memcpy(coords, mLocPtTexCoords, sizeof(coords));
  for (int k = 1; k < 8; k += 2) coords[k] *= atlasRowScale();
  if (program->mTexCoordSlot >= 0) {
    glVertexAttribPointer(program->mTexCoordSlot, 2, GL_FLOAT, GL_FALSE, 0, coords);
  }
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glUniform1f(program->mTextureFlagUniform, 0.0f);
}

// ---- Label state ------------------------------------------------------------

void RERenderData::setScreenWidthHeight(int width, int height) {
  mScreenWidth = width;
  mScreenHeight = height;
  int gridWidth = width < kMaxGridPixels ? width : kMaxGridPixels;
  int gridHeight = height < kMaxGridPixels ? height : kMaxGridPixels;
  mGridColumns = gridWidth > 0 ? gridWidth / kGridCell + 1 : 0;
  mGridRows = gridHeight > 0 ? gridHeight / kGridCell + 1 : 0;
  size_t cells = size_t(mGridColumns) * size_t(mGridRows);
  // The same number of cells (a rotation, or a scene rebuilt at the same
  // size) keeps the grid; it is cleared whole, since its rows now mean
  // other cells.
  if (cells != mGridCells || mCollisionGrid == nullptr) {
    free(mCollisionGrid);
    mCollisionGrid = cells > 0 ? static_cast<unsigned char*>(malloc(cells)) : nullptr;
    mGridCells = mCollisionGrid != nullptr ? cells : 0;
  }
  if (mGridCells == 0) {
    mGridColumns = 0;
    mGridRows = 0;
  }
  mGridDirtyTop = 0;
  mGridDirtyBottom = mGridRows;
  resetCollisionGrid();
}

void RERenderData::resetCollisionGrid() {
  if (mCollisionGrid == nullptr || mGridDirtyBottom <= mGridDirtyTop) return;
  size_t first = size_t(mGridDirtyTop) * size_t(mGridColumns);
  size_t rows = size_t(mGridDirtyBottom - mGridDirtyTop);
  memset(mCollisionGrid + first, 0, rows * size_t(mGridColumns));
  mGridDirtyTop = 0;
  mGridDirtyBottom = 0;
}

void RERenderData::setTexIconNum(int n) {
  if (n < 0) n = 0;
  mTexIconNum = n;
  free(mLabelState);
  free(mLabelReady);
  free(mIconBoxes);
  mLabelState = nullptr;
  mLabelReady = nullptr;
  mIconBoxes = nullptr;
  mLabelTextDropped.clear();
  mLabelTextDropped.resize(static_cast<unsigned>(n));
  mLabelOutlineStart.clear();
  mLabelOutlineStart.resize(static_cast<unsigned>(n));
  mLabelOutlineCount.clear();
  mLabelOutlineCount.resize(static_cast<unsigned>(n));
  mLabelOutlineXY.clear();
  if (n == 0) return;
  mLabelState = static_cast<unsigned char*>(malloc(size_t(n)));
  memset(mLabelState, 1, size_t(n));
  mLabelReady = static_cast<unsigned char*>(calloc(size_t(n), 1));
  mIconBoxes = static_cast<float*>(calloc(size_t(n) * 4, sizeof(float)));
}

// Returns the lowest-numbered label whose box contains the point, or -1. Boxes hold left, top,
// right, bottom and their edges do not count: with 10, 20, 50, 40 the point (30, 30) hits and (10,
// 30) misses.
int RERenderData::hitTest(float x, float y) {
  for (int label = 0; label < mTexIconNum; ++label) {
    if (mLabelState[label] != 0) continue;
    const float* box = mIconBoxes + 4 * label;
    if (x > box[0] && x < box[2] && y > box[1] && y < box[3]) return label;
  }
  return -1;
}

}  // namespace IndoorMap
