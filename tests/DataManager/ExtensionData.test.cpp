// Extension data: decoding of the big-endian blob into features of types 10
// to 12, listing on the current floor, detail texts and the draw switch; and
// blobs that are truncated, lie about their sizes or are randomly damaged,
// which must be refused without a read past their end (the sanitizer build
// sees every such read, because each blob sits in a block of its exact size).
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DataManagerTestSupport.h"
#include "ExtensionBlob.h"
#include "IMDataManager.h"
#include "TestPaths.h"

using IMData::IMDataManager;
using IndoorMap::IMFeature;
using tessaryn_indoor::string;

namespace {

const double kLon = 116.4005;
const double kLat = 39.9005;

imext::ExtensionObject object(int32_t kind, const std::string& id, int points) {
  imext::ExtensionObject o;
  o.geometryKind = kind;
  o.id = id;
  o.name = "name of " + id;
  o.category = 4242;
  for (int i = 0; i < points; ++i) o.points.push_back({kLon + 0.0001 * i, kLat + 0.00003 * i});
  return o;
}

// The blob in a heap block of exactly its size.
class ExactBlock {
 public:
  explicit ExactBlock(const std::vector<uint8_t>& bytes)
      : mSize(bytes.size()), mBytes(new unsigned char[bytes.size() ? bytes.size() : 1]) {
    if (!bytes.empty()) memcpy(mBytes.get(), bytes.data(), bytes.size());
  }
  unsigned char* data() { return mSize ? mBytes.get() : nullptr; }
  int size() const { return static_cast<int>(mSize); }

 private:
  size_t mSize;
  std::unique_ptr<unsigned char[]> mBytes;
};

void putInt(std::vector<uint8_t>& blob, size_t at, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) blob[at + i] = static_cast<uint8_t>(u >> (24 - 8 * i));
}

class ExtensionData : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(imtest::adopt(mDm, imtest::mallBuilding())); }

  int set(const std::vector<uint8_t>& bytes) {
    ExactBlock block(bytes);
    return mDm.setExtensionData(block.data(), block.size());
  }
  int set(const imext::ExtensionBlob& blob) { return set(imext::pack(blob)); }
  size_t listed() const { return mDm.mCurrentExtensionFeatures.mFeatures.size(); }
  IMFeature* decoded(size_t i) { return mDm.mExtensionFeatures[static_cast<uint32_t>(i)]; }

  IMDataManager mDm;
};

TEST_F(ExtensionData, FloorListWithoutObjectsListsNothing) {
  imext::ExtensionBlob blob;
  blob.floors = {1, 2};
  EXPECT_EQ(imext::pack(blob).size(), 4u + 8u + 8u);
  EXPECT_EQ(set(blob), 0);
  EXPECT_EQ(mDm.mExtensionFeatures.size(), 0u);
  EXPECT_EQ(listed(), 0u);
}

TEST_F(ExtensionData, PointObjectOnTheCurrentFloor) {
  imext::ExtensionBlob blob;
  blob.floors = {1};
  blob.objects = {object(imext::kPoint, "P1", 1)};
  blob.objects[0].text = "Lines 12 and 45";
  blob.objects[0].symbolType = "bus";
  mDm.mCurrentExtensionFeatures.changed = 0;
  ASSERT_EQ(set(blob), 0);
  ASSERT_EQ(listed(), 1u);
  EXPECT_TRUE(mDm.mCurrentExtensionFeatures.changed);
  IMFeature* f = mDm.mCurrentExtensionFeatures.mFeatures[0];
  EXPECT_EQ(f->mType, IndoorMap::kFeatureExtensionPoint);
  EXPECT_EQ(string("P1"), f->mId);
  EXPECT_EQ(string("name of P1"), f->mName);
  EXPECT_EQ(f->mCategory, 4242);
  EXPECT_EQ(string("bus"), f->mExtensionInfo.symbolType);
  ASSERT_EQ(f->mExtensionInfo.floorIndexes.size(), 1u);
  EXPECT_EQ(f->mExtensionInfo.floorIndexes[0], 1);
  IndoorMap::IMVector3X<double> p = mDm.longLatToMeters(kLon, kLat, 0);
  ASSERT_EQ(f->mGeometry.mPointsCount, 1);
  EXPECT_DOUBLE_EQ(f->mGeometry.mPoints[0].x, p.x);
  EXPECT_EQ(f->mGeometry.mPoints[0].z, 0.0);
  // An envelope of zero size around the point, in float precision.
  EXPECT_EQ(f->mEnvelope.left, f->mEnvelope.right);
  EXPECT_EQ(f->mEnvelope.top, f->mEnvelope.bottom);
  EXPECT_EQ(f->mEnvelope.left, static_cast<double>(static_cast<float>(p.x)));
  EXPECT_EQ(string("Lines 12 and 45"), mDm.getExtensionDetail("P1"));
  EXPECT_EQ(mDm.getFeatureById("P1"), f);
}

struct CentreCase {
  const char* name;
  int32_t kind;
  int points;
  double lonIndex;  // expected centre as a (fractional) point index along the line
};

class ExtensionCentre : public ExtensionData, public ::testing::WithParamInterface<CentreCase> {};

TEST_P(ExtensionCentre, LinesAreLabelledAtTheirMiddle) {
  const CentreCase& c = GetParam();
  imext::ExtensionBlob blob;
  blob.floors = {1};
  blob.objects = {object(c.kind, "X", c.points)};
  ASSERT_EQ(set(blob), 0);
  IMFeature* f = decoded(0);
  IndoorMap::IMVector3X<double> want =
      mDm.longLatToMeters(kLon + 0.0001 * c.lonIndex, kLat + 0.00003 * c.lonIndex, 0);
  EXPECT_NEAR(f->mCenter.x, want.x, 0.01);
  EXPECT_NEAR(f->mCenter.y, want.y, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtensionCentre,
    ::testing::Values(CentreCase{"LineOfFourBetweenPointsOneAndTwo", imext::kLine, 4, 1.5},
                      CentreCase{"LineOfFiveAtPointTwo", imext::kLine, 5, 2.0},
                      CentreCase{"PolygonAtTheCentreOfItsBounds", imext::kPolygon, 4, 1.5},
                      CentreCase{"UnknownKindAtTheCentreOfItsBounds", 9, 3, 1.0}),
    [](const ::testing::TestParamInfo<CentreCase>& info) { return info.param.name; });

TEST_F(ExtensionData, KindsAttributesAndAnchors) {
  imext::ExtensionBlob blob;
  blob.floors = {3, 1};
  blob.objects = {object(imext::kLine, "R", 3), object(imext::kPolygon, "A", 4), object(7, "Z", 1)};
  blob.objects[0].anchors = {{kLon, kLat, 90.0}, {kLon + 0.0001, kLat, 181.5}};
  // An unknown attribute is its kind word alone; what follows still decodes.
  blob.objects[1].bareAttributes = {9};
  blob.objects[1].text = "after the bare kind";
  ASSERT_EQ(set(blob), 0);
  ASSERT_EQ(listed(), 3u);
  EXPECT_EQ(decoded(0)->mType, IndoorMap::kFeatureExtensionLine);
  EXPECT_EQ(decoded(1)->mType, IndoorMap::kFeatureExtensionPolygon);
  EXPECT_EQ(decoded(2)->mType, 0);
  const IndoorMap::IMExtensionInfo& road = decoded(0)->mExtensionInfo;
  ASSERT_EQ(road.points.size(), 4u);
  ASSERT_EQ(road.values.size(), 2u);
  IndoorMap::IMVector3X<double> a = mDm.longLatToMeters(kLon + 0.0001, kLat, 0);
  EXPECT_FLOAT_EQ(road.points[2], static_cast<float>(a.x));
  EXPECT_FLOAT_EQ(road.points[3], static_cast<float>(a.y));
  EXPECT_FLOAT_EQ(road.values[1], 181.5f);
  EXPECT_EQ(string("after the bare kind"), mDm.getExtensionDetail("A"));
  EXPECT_EQ(string(""), mDm.getExtensionDetail("R"));
  EXPECT_EQ(string(""), mDm.getExtensionDetail("nobody"));
}

TEST_F(ExtensionData, ObjectsFollowTheFloorList) {
  imext::ExtensionBlob blob;
  blob.floors = {3};
  blob.objects = {object(imext::kPoint, "P", 1)};
  blob.objects[0].text = "upstairs";
  ASSERT_EQ(set(blob), 0);
  EXPECT_EQ(listed(), 0u);
  EXPECT_EQ(string(""), mDm.getExtensionDetail("P"));
  ASSERT_NE(mDm.loadFloor(3), nullptr);
  EXPECT_EQ(listed(), 1u);
  EXPECT_EQ(string("upstairs"), mDm.getExtensionDetail("P"));
  ASSERT_NE(mDm.loadFloor(1), nullptr);
  EXPECT_EQ(listed(), 0u);

  blob.hasFloorList = false;  // a list of another kind shows the objects nowhere
  ASSERT_EQ(set(blob), 0);
  EXPECT_EQ(mDm.mExtensionFeatures.size(), 1u);
  EXPECT_EQ(listed(), 0u);
}

TEST_F(ExtensionData, DrawSwitchKeepsTheObjectsListed) {
  imext::ExtensionBlob blob;
  blob.floors = {1};
  blob.objects = {object(imext::kPoint, "P", 1)};
  EXPECT_EQ(mDm.mCurrentExtensionFeatures.drawEnabled, 1);
  ASSERT_EQ(set(blob), 0);
  EXPECT_EQ(mDm.setDrawExtensionEnable(false), 0);
  EXPECT_EQ(mDm.mCurrentExtensionFeatures.drawEnabled, 0);
  EXPECT_EQ(listed(), 1u);
  EXPECT_EQ(mDm.setDrawExtensionEnable(true), 0);
  EXPECT_EQ(mDm.mCurrentExtensionFeatures.drawEnabled, 1);
}

TEST_F(ExtensionData, NewDataReplacesTheOldAndABuildingLoadDropsIt) {
  imext::ExtensionBlob blob;
  blob.floors = {1};
  blob.objects = {object(imext::kPoint, "P", 1), object(imext::kPoint, "Q", 1)};
  ASSERT_EQ(set(blob), 0);
  blob.objects.pop_back();
  ASSERT_EQ(set(blob), 0);
  EXPECT_EQ(listed(), 1u);
  EXPECT_EQ(mDm.loadDataForRender(mDm.getCurrentBuildingId(), 1), 0);
  EXPECT_EQ(mDm.mExtensionFeatures.size(), 0u);
  EXPECT_EQ(listed(), 0u);
}

// A blob of two objects with every attribute kind, the base of the damage
// tables below.
std::vector<uint8_t> richBlob(std::vector<size_t>* offsets = nullptr) {
  imext::ExtensionBlob blob;
  blob.floors = {1, 3};
  blob.objects = {object(imext::kLine, "R", 3), object(imext::kPolygon, "A", 4)};
  blob.objects[0].anchors = {{kLon, kLat, 90.0}};
  blob.objects[0].symbolType = "road";
  blob.objects[1].text = "an area";
  return imext::pack(blob, offsets);
}

TEST_F(ExtensionData, EveryTruncationIsRefused) {
  std::vector<size_t> offsets;
  std::vector<uint8_t> full = richBlob(&offsets);
  ASSERT_EQ(set(full), 0);
  for (size_t n = 0; n < full.size(); ++n) {
    std::vector<uint8_t> cut(full.begin(), full.begin() + n);
    // A cut where an object starts leaves a shorter blob that is whole.
    size_t whole = 0;
    while (whole < offsets.size() && offsets[whole] != n) ++whole;
    if (whole < offsets.size()) {
      EXPECT_EQ(set(cut), 0) << "cut at " << n;
      EXPECT_EQ(listed(), whole) << "cut at " << n;
    } else {
      EXPECT_EQ(set(cut), -1) << "cut at " << n;
      EXPECT_EQ(listed(), 0u) << "cut at " << n;
    }
  }
}

struct LieCase {
  const char* name;
  int object;  // which object the patch is relative to; -1: the blob's start
  size_t at;   // byte offset of the i32 to overwrite
  int32_t value;
};

class LyingBlob : public ExtensionData, public ::testing::WithParamInterface<LieCase> {};

// Object offsets: 0 kind, 4 length, 8 point count, 12 + 16k name. The line
// has 3 points, so its attributes start at 104 + 48 = 152: anchors (kind,
// byte length, 24 bytes) then the symbol type at 184 (kind, length, text).
// The polygon's text attribute starts at 104 + 64 = 168.
TEST_P(LyingBlob, IsRefusedAndNothingIsListed) {
  const LieCase& c = GetParam();
  std::vector<size_t> offsets;
  std::vector<uint8_t> blob = richBlob(&offsets);
  size_t base = c.object < 0 ? 0 : offsets[static_cast<size_t>(c.object)];
  ASSERT_LE(base + c.at + 4, blob.size());
  putInt(blob, base + c.at, c.value);
  EXPECT_EQ(set(blob), -1);
  EXPECT_EQ(listed(), 0u);
  // Objects read before the fault are not kept either: a floor switch away
  // and back (both floors are in the blob's list) must not list, find or
  // hit any of them.
  EXPECT_EQ(mDm.mExtensionFeatures.size(), 0u);
  ASSERT_NE(mDm.loadFloor(3), nullptr);
  ASSERT_NE(mDm.loadFloor(1), nullptr);
  EXPECT_EQ(listed(), 0u);
  EXPECT_EQ(mDm.getFeatureById("R"), nullptr);
  EXPECT_EQ(mDm.getExtensionDetail("A"), string());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LyingBlob,
    ::testing::Values(LieCase{"FloorListLongerThanTheBlob", -1, 8, 1 << 20},
                      LieCase{"FloorListOfNegativeLength", -1, 8, -8},
                      LieCase{"LastObjectClaimsMoreThanRemains", 1, 4, 1000},
                      LieCase{"ObjectLengthOfIntMax", 0, 4, 0x7fffffff},
                      LieCase{"PointCountBeyondTheBlob", 0, 8, 1000},
                      LieCase{"PointCountOfIntMax", 1, 8, 0x7fffffff},
                      LieCase{"NegativePointCount", 0, 8, -1},
                      LieCase{"AnchorsLongerThanTheBlob", 0, 156, 24 * 1000},
                      LieCase{"AnchorsOfNegativeLength", 0, 156, -24},
                      LieCase{"TextLongerThanTheBlob", 1, 172, 4096},
                      LieCase{"TextOfNegativeLength", 1, 172, -1},
                      LieCase{"SymbolTypeLongerThanTheBlob", 0, 188, 0x7fffffff}),
    [](const ::testing::TestParamInfo<LieCase>& info) { return info.param.name; });

// Bounded random damage: flipped bytes, big or negative words at random
// places, truncation and trailing garbage. Whatever the result, nothing may
// be read past the blob and a refused blob lists nothing.
TEST_F(ExtensionData, RandomDamageNeverReadsPastTheBlob) {
  const std::vector<uint8_t> base = richBlob();
  std::mt19937 random(20261221);
  const int32_t words[] = {0, 1, -1, 6, 24, 0x7fffffff, -0x7fffffff - 1, 1 << 16, 3};
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> blob = base;
    int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !blob.empty(); ++e) {
      size_t at = random() % blob.size();
      switch (random() % 4) {
        case 0:
          blob[at] ^= static_cast<uint8_t>(1u << (random() % 8));
          break;
        case 1:
          if (at + 4 <= blob.size()) putInt(blob, at & ~size_t(3), words[random() % 9]);
          break;
        case 2:
          blob.resize(at);
          break;
        default:
          blob.push_back(static_cast<uint8_t>(random()));
          break;
      }
    }
    int rc = set(blob);
    ASSERT_TRUE(rc == 0 || rc == -1);
    if (rc == -1) {
      ++refused;
      EXPECT_EQ(listed(), 0u);
    }
    for (uint32_t i = 0; i < mDm.mExtensionFeatures.size(); ++i) {
      const IMFeature* f = mDm.mExtensionFeatures[i];
      EXPECT_EQ(f->mExtensionInfo.points.size(), 2 * f->mExtensionInfo.values.size());
    }
  }
  EXPECT_GT(refused, 0);
}

TEST(ExtensionSample, SampleObjectsLieOnTheGroundFloorOfTheSampleBuilding) {
  std::ifstream building(imtest::buildDataPath("sample.imb"), std::ios::binary);
  std::ifstream extension(imtest::buildDataPath("sample-extension.bin"), std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(building)), {});
  std::vector<uint8_t> x((std::istreambuf_iterator<char>(extension)), {});
  ASSERT_FALSE(b.empty()) << "the build writes build/data/sample.imb";
  ASSERT_FALSE(x.empty()) << "the build writes build/data/sample-extension.bin";
  IMDataManager dm;
  ASSERT_EQ(dm.parseResponseData(b.data(), static_cast<int>(b.size()), true), 0);
  ASSERT_EQ(dm.mCurrentFloor, 1);
  ASSERT_EQ(dm.setExtensionData(x.data(), static_cast<int>(x.size())), 0);
  EXPECT_EQ(dm.mCurrentExtensionFeatures.mFeatures.size(), 6u);
  EXPECT_EQ(string("Lines 12, 45 and M3."), dm.getExtensionDetail("CBM-EXT-P01"));
  // Every object lies within a few hundred metres of the mall's centre.
  for (uint32_t i = 0; i < dm.mExtensionFeatures.size(); ++i) {
    const IMFeature* f = dm.mExtensionFeatures[i];
    EXPECT_NE(f->mType, 0) << f->mId.text();
    EXPECT_LT(std::fabs(f->mCenter.x), 300.0f) << f->mId.text();
    EXPECT_LT(std::fabs(f->mCenter.y), 300.0f) << f->mId.text();
  }
  ASSERT_NE(dm.loadFloor(2), nullptr);
  EXPECT_EQ(dm.mCurrentExtensionFeatures.mFeatures.size(), 0u);
}

}  // namespace
