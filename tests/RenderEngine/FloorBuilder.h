// Small floor trees for render tests: a building root, its floor parts and
// the shops of the first part, each a closed clockwise ring with a style
// height, so tests describe floors by their shapes instead of by features.
#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "IMFeature.h"

namespace imtest {

typedef std::vector<std::pair<double, double> > Ring;

// An axis-aligned rectangle as a closed clockwise ring (x right, y up).
inline Ring rectRing(double left, double bottom, double right, double top) {
  return {{left, bottom}, {left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

// Sets the feature's points (z 0), envelope and envelope centre.
inline void setRing(IndoorMap::IMFeature* f, const Ring& ring) {
  f->mGeometry.setPointsCount(static_cast<int>(ring.size()));
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (size_t i = 0; i < ring.size(); ++i) {
    f->mGeometry.mPoints[i] = IndoorMap::IMVector3X<double>(ring[i].first, ring[i].second, 0);
    minX = std::min(minX, ring[i].first);
    maxX = std::max(maxX, ring[i].first);
    minY = std::min(minY, ring[i].second);
    maxY = std::max(maxY, ring[i].second);
  }
  f->mEnvelope = IndoorMap::IMVector4X<double>(minX, maxY, maxX, minY);
  f->mCenter = IndoorMap::IMVector2X<float>(float((minX + maxX) / 2), float((minY + maxY) / 2));
}

inline _GLKVector4f rgba(float r, float g, float b, float a) {
  _GLKVector4f c;
  c.r = r;
  c.g = g;
  c.b = b;
  c.a = a;
  return c;
}

struct ShopShape {
  Ring ring;
  float height;
  const char* id;
  _GLKVector4f top;
  _GLKVector4f side;
};

// A building with the given parts; the shops become children of part 0.
// The styles are set on the features directly, so a layer built without a
// style table draws them as given.
class FloorBuilder {
 public:
  FloorBuilder() : mRoot(new IndoorMap::IMFeature()) { mRoot->mType = IndoorMap::kFeatureBuilding; }

  IndoorMap::IMFeature* build(const std::vector<Ring>& parts, const std::vector<ShopShape>& shops) {
    mRoot->setFeaturesCount(static_cast<int>(parts.size()));
    for (size_t k = 0; k < parts.size(); ++k) {
      IndoorMap::IMFeature* part = &mRoot->mFeatures[k];
      part->mType = IndoorMap::kFeatureRegion;
      part->mIndex = static_cast<int>(k);
      setRing(part, parts[k]);
      part->mStyle = IndoorMap::IMStyle(rgba(0.9f, 0.9f, 0.9f, 1), rgba(0.9f, 0.9f, 0.9f, 1),
                                        rgba(0.2f, 0.2f, 0.2f, 1), 0.0f);
    }
    if (parts.empty()) return mRoot.get();
    IndoorMap::IMFeature* part0 = &mRoot->mFeatures[0];
    part0->setFeaturesCount(static_cast<int>(shops.size()));
    for (size_t i = 0; i < shops.size(); ++i) {
      IndoorMap::IMFeature* shop = &part0->mFeatures[i];
      shop->mType = IndoorMap::kFeatureShop;
      shop->mIndex = static_cast<int>(i);
      if (shops[i].id != nullptr) shop->mId = shops[i].id;
      setRing(shop, shops[i].ring);
      shop->mStyle =
          IndoorMap::IMStyle(shops[i].top, shops[i].side, rgba(0, 0, 0, 1), shops[i].height);
    }
    return mRoot.get();
  }

  IndoorMap::IMFeature* root() { return mRoot.get(); }

 private:
  std::unique_ptr<IndoorMap::IMFeature> mRoot;
};

}  // namespace imtest
