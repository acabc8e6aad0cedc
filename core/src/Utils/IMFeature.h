// Everything the engine draws, hit-tests, labels or reports is a feature: the
// building, floor regions, shops, the two kinds of facilities, route parts,
// custom shapes and extension objects. Features form a tree; a feature owns
// the array of its children, so a whole floor is released through its root.
#pragma once

#include "IMArray.h"
#include "IMGeometry.h"
#include "IMHashmap.h"
#include "IMString.h"
#include "IMStyle.h"
#include "IMVectorX.h"

namespace IndoorMap {

struct customShapeProp;

// Feature type codes (mType).
enum IMFeatureType {
  kFeatureBuilding = 1,
  kFeatureRegion = 2,
  kFeatureShop = 3,
  kFeaturePub = 4,  // first facility list of a floor
  kFeatureCon = 5,  // second facility list of a floor
  kFeatureRoute = 6,
  kFeatureCustomImage = 7,
  kFeatureCustomPolyline = 8,
  kFeatureCustomPolygon = 9,
  kFeatureExtensionPoint = 10,
  kFeatureExtensionLine = 11,
  kFeatureExtensionPolygon = 12,
};

// Data carried by extension objects only.
struct IMExtensionInfo {
  tessaryn_indoor::vector<int> floorIndexes;  // floors on which the object is shown
  tessaryn_indoor::string symbolType;
  tessaryn_indoor::string text;
  tessaryn_indoor::vector<float> points;  // x, y pairs in metres
  tessaryn_indoor::vector<float> values;  // one value per point
};

class IMFeature {
 public:
  typedef tessaryn_indoor::Hashmap<const char*, tessaryn_indoor::string,
                                   tessaryn_indoor::StringHasher>
      PropertyMap;

  IMFeature();
  // Destroys the children, the image record, the properties and the points.
  ~IMFeature();
  IMFeature(const IMFeature&) = delete;
  IMFeature& operator=(const IMFeature&) = delete;

  // Replaces the children by n default features allocated as one array
  // (n <= 0 leaves none). Existing children are destroyed.
  void setFeaturesCount(int n);

  // Logs mId, mName and the type line; with recursive, then each child.
  void debug(bool recursive) const;

  int mType;
  tessaryn_indoor::string mId;     // key of the feature index
  tessaryn_indoor::string mCmsId;  // content-management identifier of a shop
  tessaryn_indoor::string mName;   // label text
  int mIndex;                      // position within the parent's child array
  int mCategory;
  int mFloor;  // floor number the feature lies on
  int mBrand;
  int mFeaturesCount;
  IMFeature* mFeatures;  // children, one owned array of mFeaturesCount
  // Centre of the envelope (or label anchor), metres relative to the
  // building offset.
  IMVector2X<float> mCenter;
  IMGeometry mGeometry;
  IMStyle mStyle;
  // left (min x), top (max y), right (max x), bottom (min y)
  IMVector4X<double> mEnvelope;
  // Named texts; keys are string literals or texts that outlive the map.
  PropertyMap mProperties;
  customShapeProp* mImageInfo;  // custom shapes only; owned
  IMExtensionInfo mExtensionInfo;
};

}  // namespace IndoorMap
