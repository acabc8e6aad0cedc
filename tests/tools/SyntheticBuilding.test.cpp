// The synthetic building generator: the same building for the same seed,
// outlines the engine can fill (closed, clockwise, apart from each other)
// and a blob the engine's decoder reads back with every shop.
#include "SyntheticBuilding.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "CaseName.h"
#include "indoorparser.h"

namespace {

using imbgen::SyntheticOptions;
using imbwriter::Ring;

// Twice the signed area; negative for a clockwise ring with y north.
double signedArea2(const Ring& r) {
  // Shoelace sum over the edges of a closed ring: the last point repeats the first, so stopping at
  // i + 1 needs no wrap-around. The unit square (0,0) (0,1) (1,1) (1,0) (0,0) gives 0 - 1 - 1 + 0
  // = -2, so it is clockwise.
  double a = 0;
  for (size_t i = 0; i + 1 < r.size(); ++i) {
    // The cast makes each product a double; two large 32-bit coordinates multiplied as integers
    // could overflow.
    a += double(r[i].dx) * r[i + 1].dy - double(r[i + 1].dx) * r[i].dy;
  }
  return a;
}

struct Box {
  int32_t left, bottom, right, top;
};

// Grows the box from the first point, so the ring must hold at least one.
Box boxOf(const Ring& r) {
  Box b{r[0].dx, r[0].dy, r[0].dx, r[0].dy};
  for (const imbwriter::Point& p : r) {
    b.left = std::min(b.left, p.dx), b.right = std::max(b.right, p.dx);
    b.bottom = std::min(b.bottom, p.dy), b.top = std::max(b.top, p.dy);
  }
  return b;
}

// Strict comparisons let neighbours share a wall: boxes spanning 0 to 10 and 10 to 20 do not
// overlap.
bool overlap(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

// Stops at the plain records, before compression and scrambling, so a comparison speaks of the
// building alone. A refusal fails the calling test but still returns the bytes.
imbwriter::Bytes records(const SyntheticOptions& o) {
  imbwriter::Bytes out;
  std::string error;
  EXPECT_TRUE(imbwriter::encodeRecords(imbgen::generateBuilding(o), &out, &error)) << error;
  return out;
}

class SyntheticFloors : public testing::TestWithParam<SyntheticOptions> {};

TEST_P(SyntheticFloors, HaveFillableShopsApartFromEachOther) {
  const imbwriter::BuildingRecord b = imbgen::generateBuilding(GetParam());
  ASSERT_EQ(b.floors.size(), size_t(GetParam().floors));
  // Declared outside the floor loop, so a unit's id must be unique in the whole building, not just
  // on its floor.
  std::set<std::string> ids;
  int lShapes = 0, rectangles = 0, rounded = 0, halls = 0;
  for (const imbwriter::FloorRecord& floor : b.floors) {
    // The units, then (from 50 shops on) the walkway and the atrium.
    ASSERT_EQ(floor.shops.size(), size_t(GetParam().shopsPerFloor));
    const Ring& outline = floor.regions.at(0);
    EXPECT_GE(outline.size(), 200u) << "rounded floor corners";
    EXPECT_LT(signedArea2(outline), 0);
    const Box region = boxOf(outline);
    std::vector<Box> boxes;
    for (const imbwriter::ShopRecord& shop : floor.shops) {
      const Ring& r = shop.outline;
      // Four corners and the repeated first point make 5, the least a unit may have. This check is
      // fatal because the lines below read front(), back() and r[0].
      ASSERT_GE(r.size(), 5u) << shop.sourceId;
      EXPECT_TRUE(r.front().dx == r.back().dx && r.front().dy == r.back().dy) << shop.sourceId;
      EXPECT_LT(signedArea2(r), 0) << shop.sourceId << " is not clockwise";
      for (size_t i = 0; i + 1 < r.size(); ++i) {
        ASSERT_FALSE(r[i].dx == r[i + 1].dx && r[i].dy == r[i + 1].dy)
            << shop.sourceId << " repeats a point";
      }
      // Halls are held to their own point counts and leave the loop early. Their ids and envelopes
      // are therefore not collected, and the overlap check below covers only the units.
      if (shop.category == imbgen::kAtriumCategory || shop.category == imbgen::kWalkwayCategory) {
        ++halls;
        EXPECT_GE(r.size(), 900u) << shop.sourceId;
        EXPECT_LE(r.size(), 5001u) << shop.sourceId;
        Box box = boxOf(r);
        EXPECT_TRUE(box.left > region.left && box.right < region.right &&
                    box.bottom > region.bottom && box.top < region.top);
        continue;
      }
      // The point count tells the shapes apart: 5 is a rectangle, 7 an L (six corners and the
      // closing point), and any other count up to 41 is taken as rounded.
      EXPECT_LE(r.size(), 41u) << shop.sourceId;
      (r.size() == 7 ? lShapes : r.size() == 5 ? rectangles : rounded) += 1;
      Box box = boxOf(r);
      EXPECT_TRUE(box.left > region.left && box.right < region.right &&
                  box.bottom > region.bottom && box.top < region.top)
          << shop.sourceId << " leaves the floor";
      boxes.push_back(box);
      EXPECT_TRUE(ids.insert(shop.sourceId).second) << shop.sourceId << " twice";
    }
    // Envelopes apart means shapes apart; sorting by left edge keeps it cheap.
    std::sort(boxes.begin(), boxes.end(),
              [](const Box& a, const Box& c) { return a.left < c.left; });
    for (size_t i = 0; i < boxes.size(); ++i) {
      // With lefts ascending, the first box that starts at or beyond the right edge of box i ends
      // the search, since later ones start no further left. For a box from 0 to 10 and next lefts
      // of 4, 10 and 15, only the one at 4 is compared.
      for (size_t j = i + 1; j < boxes.size() && boxes[j].left < boxes[i].right; ++j) {
        ASSERT_FALSE(overlap(boxes[i], boxes[j])) << "two shops overlap on floor " << floor.name;
      }
    }
  }
  // Two halls per floor, so 20 for the case of 10 floors with 2000 shops. The cases with 1 and 37
  // shops, and the one with the atrium off, expect none.
  EXPECT_EQ(halls, GetParam().atrium && GetParam().shopsPerFloor >= 50 ? 2 * GetParam().floors : 0);
  if (GetParam().shopsPerFloor >= 100) {
    EXPECT_GT(lShapes, 0);
    EXPECT_GT(rounded, lShapes);
    EXPECT_GT(rectangles, 2 * lShapes);
  }
}

// The sizes fall on both sides of the 50-shop limit for halls and the 100-shop limit for the shape
// mix; 4294967295 is the largest 32-bit seed.
INSTANTIATE_TEST_SUITE_P(Sizes, SyntheticFloors,
                         testing::Values(SyntheticOptions{1, 10, 2000}, SyntheticOptions{7, 1, 1},
                                         SyntheticOptions{99, 2, 37},
                                         SyntheticOptions{4294967295u, 3, 2500},
                                         SyntheticOptions{3, 2, 400, false}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return imtest::caseName("seed", c.seed, "floors", c.floors, "shops",
                                                   c.shopsPerFloor, c.atrium ? "" : "no atrium");
                         });

TEST(SyntheticBuilding, SameSeedSameBytesOtherSeedOtherBuilding) {
  const SyntheticOptions a{42, 2, 150};
  const SyntheticOptions b{43, 2, 150};
  EXPECT_EQ(records(a), records(a));
  EXPECT_NE(records(a), records(b));
}

TEST(SyntheticBuilding, DecodesWithEveryShopAndFacility) {
  const imbwriter::BuildingRecord b = imbgen::generateBuilding(SyntheticOptions{5, 3, 700});
  imbwriter::Bytes payload;
  std::string error;
  // The decoder is handed no key, so it can only read the payload if the default key matches its
  // own.
  ASSERT_TRUE(imbwriter::encodePayload(b, imbwriter::defaultScrambleKey(), &payload, &error))
      << error;
  indoor_parser::Building* decoded = indoor_parser::parse_data(payload.data(), payload.size());
  ASSERT_NE(decoded, nullptr);
  // Packed records: counts are read by value, never bound by reference.
  ASSERT_EQ(int(decoded->header->floorCount), 3);
  int shops = 0;
  for (int f = 0; f < decoded->header->floorCount; ++f) {
    const indoor_parser::Floor_Header* h = decoded->floors[f]->header;
    shops += int(h->shopCount);
    // Facilities are compared floor by floor, so one that moved to another floor shows even if the
    // total is right.
    EXPECT_EQ(int(h->pubCount), int(b.floors[f].pubs.size()));
    EXPECT_EQ(int(h->conCount), int(b.floors[f].cons.size()));
  }
  EXPECT_EQ(shops, 2100);
  indoor_parser::release_building_data(decoded);
}

TEST(SyntheticBuilding, DefaultsToTwentyThousandShops) {
  const imbwriter::BuildingRecord b = imbgen::generateBuilding(SyntheticOptions{});
  size_t shops = 0;
  for (const imbwriter::FloorRecord& floor : b.floors) shops += floor.shops.size();
  EXPECT_EQ(b.floors.size(), 10u);
  EXPECT_EQ(shops, 20000u);
}

TEST(SyntheticBuilding, RefusesSizesTheFormatCannotNumber) {
  std::string error;
  EXPECT_FALSE(imbgen::checkOptions(SyntheticOptions{1, 0, 400}, &error));
  EXPECT_FALSE(imbgen::checkOptions(SyntheticOptions{1, 128, 400}, &error));
  EXPECT_FALSE(imbgen::checkOptions(SyntheticOptions{1, 10, 0}, &error));
  // 127 floors is accepted and 128 refused above, which pins the upper limit exactly.
  EXPECT_TRUE(imbgen::checkOptions(SyntheticOptions{1, 127, 100000}, &error));
}

#if defined(IMB_PACK_PATH)
// The tool writes the generator's building as a response that the engine's
// decoder reads, the same bytes every run, and refuses sizes it cannot write.
TEST(ImbPackGenerate, WritesTheSameDecodableBlobForASeed) {
  const std::string pack = IMB_PACK_PATH;
  const std::string out = testing::TempDir() + "imb-pack-generate.imb";
  // Returns the wait status of std::system, not the exit code: 0 means success, while other codes
  // have to be taken out with WEXITSTATUS.
  auto run = [&](const std::string& args) {
    return std::system((pack + " " + args + " >/dev/null 2>&1").c_str());
  };
  // A file that cannot be opened gives an empty vector, which the size check below catches.
  auto read = [&]() {
    std::ifstream in(out, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
  };
  ASSERT_EQ(run("--generate 3 --floors 2 --shops-per-floor 50 " + out), 0);
  std::vector<unsigned char> first = read();
  ASSERT_EQ(run("--generate 3 --floors 2 --shops-per-floor 50 " + out), 0);
  EXPECT_EQ(read(), first);
  ASSERT_GT(first.size(), 1u);
  EXPECT_EQ(first[0], imbwriter::kStatusOk);
  // The first byte is the response status; the decoder takes only the payload behind it.
  indoor_parser::Building* b = indoor_parser::parse_data(first.data() + 1, first.size() - 1);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(int(b->header->floorCount), 2);
  EXPECT_EQ(int(b->floors[0]->header->shopCount) + int(b->floors[1]->header->shopCount), 100);
  indoor_parser::release_building_data(b);
  // A seed that is no number, too many floors, a size without --generate, and --generate together
  // with --check must each exit with code 2.
  for (const char* bad : {"--generate x OUT", "--generate 1 --floors 128 OUT",
                          "--shops-per-floor 5 OUT", "--generate 1 --check IN"}) {
    EXPECT_EQ(WEXITSTATUS(run(bad)), 2) << bad;
  }
  std::remove(out.c_str());
}
#endif

}  // namespace
