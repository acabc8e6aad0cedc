// A tap on the map: the data manager's hit test through the quadtree,
// against the plain answer of testing every feature of the floor tree in
// order. Both answer the same taps: random points over the building, most
// of them on shops. The two sides alternate in rounds (AlternatingRounds.h)
// and must answer every tap alike.
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AlternatingRounds.h"
#include "IMDataManager.h"
#include "IMFeature.h"

using IMData::IMDataManager;
using IndoorMap::IMFeature;
using IndoorMap::IMVector2X;
using IndoorMap::IMVector3X;
using IndoorMap::IMVector4X;

namespace {

struct Fixture {
  std::string name;
  IMDataManager manager;
  IMFeature* root = nullptr;  // owned by the manager (sample) or by the fixture
  std::unique_ptr<IMFeature> ownedRoot;
  std::vector<IMVector2X<double> > taps;
};

// The scan a hit test does without an index: every feature, deepest-last
// ordering ignored, the first feature whose outline holds the point.
IMFeature* scan(IMFeature* f, IMVector2X<double> p) {
  if (f->mType != IndoorMap::kFeatureBuilding && f->mType != IndoorMap::kFeatureRegion) {
    if (f->mGeometry.mPointsCount > 1 ? f->mGeometry.contains(p)
                                      : f->mEnvelope.left < p.x && p.x < f->mEnvelope.right &&
                                            f->mEnvelope.bottom < p.y && p.y < f->mEnvelope.top) {
      return f;
    }
  }
  for (int i = 0; i < f->mFeaturesCount; ++i) {
    if (IMFeature* hit = scan(&f->mFeatures[i], p)) return hit;
  }
  return nullptr;
}

void setBox(IMFeature& f, int type, double left, double bottom, double right, double top) {
  f.mType = type;
  f.mGeometry.setPointsCount(5);
  f.mGeometry.mPoints[0] = IMVector3X<double>(left, bottom, 0);
  f.mGeometry.mPoints[1] = IMVector3X<double>(left, top, 0);
  f.mGeometry.mPoints[2] = IMVector3X<double>(right, top, 0);
  f.mGeometry.mPoints[3] = IMVector3X<double>(right, bottom, 0);
  f.mGeometry.mPoints[4] = IMVector3X<double>(left, bottom, 0);
  f.mEnvelope = IMVector4X<double>(left, top, right, bottom);
}

void addTaps(Fixture* f) {
  std::mt19937 random(7);
  const IMVector4X<double>& e = f->root->mEnvelope;
  std::uniform_real_distribution<double> x(e.left, e.right), y(e.bottom, e.top);
  for (int i = 0; i < 1024; ++i) f->taps.push_back(IMVector2X<double>(x(random), y(random)));
  f->manager.createFeaturesIndex(f->root);
}

Fixture* sampleFloor(int floor) {
  std::ifstream in(std::string(IM_DATA_BUILD_DIR) + "/sample.imb", std::ios::binary);
  std::vector<unsigned char> blob((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  Fixture* f = new Fixture;
  f->name = "sample-" + std::to_string(floor);
  if (blob.empty() || f->manager.parseResponseData(blob.data(), int(blob.size()), true) != 0) {
    delete f;
    return nullptr;
  }
  f->root = f->manager.loadFloor(floor);
  addTaps(f);
  return f;
}

// 50 x 50 shops of 8 m with 2 m corridors, one facility point in each.
Fixture* generatedFloor() {
  Fixture* f = new Fixture;
  f->name = "grid-2500";
  f->ownedRoot.reset(new IMFeature);
  f->root = f->ownedRoot.get();
  setBox(*f->root, IndoorMap::kFeatureBuilding, 0, 0, 500, 500);
  f->root->setFeaturesCount(1);
  IMFeature& region = f->root->mFeatures[0];
  setBox(region, IndoorMap::kFeatureRegion, 0.5, 0.5, 499.5, 499.5);
  const int side = 50;
  region.setFeaturesCount(side * side * 2);
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) {
      int i = r * side + c;
      double x = 1 + c * 10, y = 1 + r * 10;
      setBox(region.mFeatures[i], IndoorMap::kFeatureShop, x, y, x + 8, y + 8);
      IMFeature& point = region.mFeatures[side * side + i];
      point.mType = IndoorMap::kFeaturePub;
      point.mGeometry.setPointsCount(1);
      point.mGeometry.mPoints[0] = IMVector3X<double>(x + 9, y + 9, 0);
      point.mEnvelope = IMVector4X<double>(x + 8.5, y + 9.5, x + 9.5, y + 8.5);
    }
  }
  addTaps(f);
  return f;
}

// 64 taps per call, so that a call is long enough to time.
bool quadtree(Fixture* f, size_t* next) {
  for (int k = 0; k < 64; ++k) {
    IMFeature* hit = f->manager.hitTest(f->taps[(*next)++ & 1023]);
    asm volatile("" : : "r"(hit) : "memory");
  }
  return true;
}

bool linear(Fixture* f, size_t* next) {
  for (int k = 0; k < 64; ++k) {
    IMFeature* hit = scan(f->root, f->taps[(*next)++ & 1023]);
    asm volatile("" : : "r"(hit) : "memory");
  }
  return true;
}

// Both answer every tap alike: a feature on both sides or on neither.
std::string sameAnswers(Fixture* f) {
  size_t hits = 0;
  for (size_t k = 0; k < f->taps.size(); ++k) {
    IMFeature* a = f->manager.hitTest(f->taps[k]);
    IMFeature* b = scan(f->root, f->taps[k]);
    if ((a == nullptr) != (b == nullptr)) {
      return "tap " + std::to_string(k) + ": only one side hit a feature";
    }
    hits += a != nullptr;
  }
  return hits > 0 ? "" : "no tap hit anything";
}

}  // namespace

int main(int argc, char** argv) {
  imbench::AlternatingRounds rounds(argc, argv);
  if (rounds.badOption()) return 2;
  std::vector<Fixture*> fixtures;
  for (int floor : {-1, 1, 2, 3}) {
    if (Fixture* f = sampleFloor(floor)) fixtures.push_back(f);
  }
  fixtures.push_back(generatedFloor());
  std::deque<std::pair<size_t, size_t> > cursors;
  for (Fixture* f : fixtures) {
    cursors.push_back({0, 0});
    std::pair<size_t, size_t>* c = &cursors.back();
    imbench::Row row;
    row.name = "tap64:" + f->name;
    row.baseline = "scan";
    row.ours = [f, c](std::string*) { return quadtree(f, &c->first); };
    row.base = [f, c](std::string*) { return linear(f, &c->second); };
    row.check = [f]() { return sameAnswers(f); };
    row.note = "64 taps per call";
    rounds.add(row);
  }
  int rc = rounds.run();
  for (Fixture* f : fixtures) delete f;
  return rc;
}
