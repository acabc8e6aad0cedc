// Extension data: a big-endian blob of extra map objects (points, lines,
// polygons) the host supplies for a set of floors. The blob comes from
// outside, so every read is checked against its end: a truncated blob or one
// that declares more bytes than it holds is refused, never read past.
#include <float.h>
#include <stdint.h>
#include <string.h>

#include "IMAutoLock.h"
#include "IMDataManager.h"
#include "IndoorLog.h"
#include "REUtils.h"

namespace IMData {

using tessaryn_indoor::string;
using tessaryn_indoor::vector;

namespace {

enum GeometryKind { kLine = 1, kPolygon = 2, kPoint = 3 };
enum AttributeKind { kAnchors = 4, kText = 5, kFloorList = 6, kSymbolType = 7 };

const int kNameSize = 64;
const int kObjectIdSize = 24;
// geometryKind, objectLength, pointCount.
const int kObjectHeadSize = 12;
// name, objectId, category after the coordinates.
const int kObjectTailSize = kNameSize + kObjectIdSize + 4;
// One anchor: longitude, latitude and value.
const int kAnchorSize = 24;

int64_t remaining(const unsigned char* p, const unsigned char* end) {
  return p < end ? static_cast<int64_t>(end - p) : 0;
}

int32_t readInt(const unsigned char* p) {
  int32_t v = 0;
  IndoorMap::REUtils::bigEndianMemcpy(&v, p, 4);
  return v;
}

double readDouble(const unsigned char* p) {
  double v = 0;
  IndoorMap::REUtils::bigEndianMemcpy(&v, p, 8);
  return v;
}

// Text of a NUL-padded field: the bytes up to the first NUL or the width.
string paddedText(const unsigned char* p, int width) {
  const void* nul = memchr(p, 0, static_cast<size_t>(width));
  size_t n = nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - p) : width;
  return n == 0 ? string() : string(reinterpret_cast<const char*>(p), n);
}

int featureType(int32_t geometryKind) {
  switch (geometryKind) {
    case kLine:
      return IndoorMap::kFeatureExtensionLine;
    case kPolygon:
      return IndoorMap::kFeatureExtensionPolygon;
    case kPoint:
      return IndoorMap::kFeatureExtensionPoint;
    default:
      return 0;
  }
}

// Lines are labelled at their middle point (or between the two middle
// points); other kinds at the centre of their bounds.
IMVector2X<float> objectCenter(const IMFeature* f, float minX, float minY, float maxX, float maxY) {
  int k = f->mGeometry.mPointsCount;
  if (f->mType == IndoorMap::kFeatureExtensionLine && k > 0) {
    const IMVector3X<double>* pts = f->mGeometry.mPoints;
    if (k % 2 == 1) {
      return IMVector2X<float>(static_cast<float>(pts[k / 2].x), static_cast<float>(pts[k / 2].y));
    }
    return IMVector2X<float>(static_cast<float>((pts[k / 2 - 1].x + pts[k / 2].x) / 2),
                             static_cast<float>((pts[k / 2 - 1].y + pts[k / 2].y) / 2));
  }
  return IMVector2X<float>((minX + maxX) / 2, (minY + maxY) / 2);
}

}  // namespace

// ---------------------------------------------------------------------------
// Decoding

vector<int> IMDataManager::parseMJAttributeFloorIndex(unsigned char*& p, const unsigned char* end,
                                                      bool& ok) {
  vector<int> floors;
  ok = false;
  if (remaining(p, end) < 4) return floors;
  unsigned char* q = p;
  int32_t kind = readInt(q);
  q += 4;
  if (kind == kFloorList) {
    if (remaining(q, end) < 4) return floors;
    int32_t byteLength = readInt(q);
    q += 4;
    int64_t count = byteLength / 4;
    if (byteLength < 0 || count * 4 > remaining(q, end)) return floors;
    for (int64_t i = 0; i < count; ++i, q += 4) floors.push_back(readInt(q));
  }
  p = q;
  ok = true;
  return floors;
}

int IMDataManager::parseMJAttribute(unsigned char*& p, const unsigned char* end, IMFeature* f) {
  if (f == nullptr || remaining(p, end) < 4) return -1;
  unsigned char* q = p;
  int32_t kind = readInt(q);
  q += 4;
  IndoorMap::IMExtensionInfo& info = f->mExtensionInfo;
  if (kind == kAnchors || kind == kText || kind == kSymbolType) {
    if (remaining(q, end) < 4) return -1;
    int32_t length = readInt(q);
    q += 4;
    if (length < 0) return -1;
    if (kind == kAnchors) {
      int64_t count = length / kAnchorSize;
      if (count * kAnchorSize > remaining(q, end)) return -1;
      for (int64_t i = 0; i < count; ++i, q += kAnchorSize) {
        IMVector3X<double> m = longLatToMeters(readDouble(q), readDouble(q + 8), 0);
        info.points.push_back(static_cast<float>(m.x));
        info.points.push_back(static_cast<float>(m.y));
        info.values.push_back(static_cast<float>(readDouble(q + 16)));
      }
    } else {
      if (length > remaining(q, end)) return -1;
      string text = paddedText(q, length);
      if (kind == kText) {
        info.text = text;
      } else {
        info.symbolType = text;
      }
      q += length;
    }
  }
  // Any other kind is its kind word alone.
  p = q;
  return 0;
}

int IMDataManager::parseMJObject(unsigned char*& p, const unsigned char* end, IMFeature* f) {
  if (f == nullptr || remaining(p, end) < kObjectHeadSize) return -1;
  unsigned char* start = p;
  unsigned char* q = p;
  int32_t geometryKind = readInt(q);
  int32_t objectLength = readInt(q + 4);
  int32_t pointCount = readInt(q + 8);
  q += kObjectHeadSize;
  // Sizes are checked before anything is allocated: a lying count must not
  // make the decoder reserve memory the blob cannot fill.
  if (objectLength > remaining(start, end) || pointCount < 0 ||
      static_cast<int64_t>(pointCount) * 16 + kObjectTailSize > remaining(q, end)) {
    IMLOGD("parseMJObject: object runs past the end, length=%d points=%d", objectLength,
           pointCount);
    return -1;
  }
  f->mType = featureType(geometryKind);
  f->mGeometry.setPointsCount(pointCount);
  if (f->mGeometry.mPointsCount != pointCount) return -1;

  float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
  const unsigned char* lats = q + 8 * static_cast<int64_t>(pointCount);
  for (int i = 0; i < pointCount; ++i) {
    IMVector3X<double> m = longLatToMeters(readDouble(q + 8 * i), readDouble(lats + 8 * i), 0);
    f->mGeometry.mPoints[i] = IMVector3X<double>(m.x, m.y, 0);
    float x = static_cast<float>(m.x), y = static_cast<float>(m.y);
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  }
  q += 16 * static_cast<int64_t>(pointCount);
  f->mEnvelope = IndoorMap::IMVector4X<double>(minX, maxY, maxX, minY);
  f->mCenter = objectCenter(f, minX, minY, maxX, maxY);

  f->mName = paddedText(q, kNameSize);
  f->mId = paddedText(q + kNameSize, kObjectIdSize);
  f->mCategory = readInt(q + kNameSize + kObjectIdSize);
  q += kObjectTailSize;

  while (q - start < objectLength) {
    if (parseMJAttribute(q, end, f) != 0) {
      IMLOGD("parseMJObject: attribute runs past the end of object %s", f->mId.text());
      return -1;
    }
  }
  p = q;
  return 0;
}

int IMDataManager::setExtensionData(unsigned char* blob, int len) {
  // Decoded outside the lock so that the renderer never waits for a decode.
  vector<IMFeature*> decoded;
  bool complete = false;
  vector<int> floors;
  if (blob != nullptr && len >= 4) {
    unsigned char* p = blob + 4;  // the first word carries nothing we use
    const unsigned char* end = blob + len;
    bool ok = false;
    floors = parseMJAttributeFloorIndex(p, end, ok);
    while (ok && p < end) {
      IMFeature* f = new IMFeature;
      f->mExtensionInfo.floorIndexes = floors;
      if (parseMJObject(p, end, f) != 0) {
        delete f;
        ok = false;
        break;
      }
      decoded.push_back(f);
    }
    complete = ok && p == end;
  }
  if (!complete) IMLOGD("setExtensionData: refused a blob of %d bytes", len);

  // Nothing of a refused blob is kept: objects read before the fault would
  // otherwise be listed by the next floor switch, drawn and hit.
  if (!complete) {
    for (uint32_t i = 0; i < decoded.size(); ++i) delete decoded[i];
    decoded.clear();
  }

  IMAutoLock guard(&mCurrentExtensionFeatures.mLock);
  for (uint32_t i = 0; i < mExtensionFeatures.size(); ++i) delete mExtensionFeatures[i];
  mExtensionFeatures = decoded;
  mCurrentExtensionFeatures.mFeatures.clear();
  mCurrentExtensionFeatures.changed = 1;
  if (!complete) return -1;
  bool shown = false;
  for (uint32_t i = 0; i < floors.size() && !shown; ++i) shown = floors[i] == mCurrentFloor;
  if (shown) {
    for (uint32_t i = 0; i < mExtensionFeatures.size(); ++i)
      mCurrentExtensionFeatures.mFeatures.push_back(mExtensionFeatures[i]);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Queries and the draw switch

string IMDataManager::getExtensionDetail(string id) {
  IMAutoLock guard(&mCurrentExtensionFeatures.mLock);
  for (uint32_t i = 0; i < mCurrentExtensionFeatures.mFeatures.size(); ++i) {
    IMFeature* f = mCurrentExtensionFeatures.mFeatures[i];
    if (f->mId == id) return f->mExtensionInfo.text;
  }
  return string();
}

int IMDataManager::setDrawExtensionEnable(bool enable) {
  IMAutoLock guard(&mCurrentExtensionFeatures.mLock);
  mCurrentExtensionFeatures.drawEnabled = enable ? 1 : 0;
  return 0;
}

}  // namespace IMData
