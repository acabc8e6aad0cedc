// Splitting a floor's vertices into chunks that 16-bit indices address: a
// chunk opens only when the next feature would not fit the open one, a
// feature never straddles two chunks, and an index range of a type falls
// into one piece per chunk it covers, each counted from its chunk's first
// vertex.
#include "RERenderDataChunks.h"

#include <gtest/gtest.h>

#include <vector>

#include "RERenderData.h"

namespace IndoorMap {
namespace {

struct Piece {
  int base, start, count;
  bool operator==(const Piece& o) const {
    return base == o.base && start == o.start && count == o.count;
  }
};

std::vector<Piece> pieces(const RERenderDataChunks& chunks, int type, int start, int count) {
  std::vector<Piece> out;
  chunks.forEachPiece(type, start, count, [&](int base, int first, int n) {
    out.push_back({base, first, n});
  });
  return out;
}

const int kMax = RERenderData::kMaxVertices;

TEST(RERenderDataChunks, OpensAChunkOnlyWhenTheNextFeatureDoesNotFit) {
  int starts[RERenderDataChunks::kTypes] = {0, 0, 0, 0, 0, 0, 100, 0};
  RERenderDataChunks chunks;
  chunks.reset(starts);
  int ends[RERenderDataChunks::kTypes] = {0, 0, 0, 0, 0, 0, 100, 0};
  // Exactly filling the first chunk keeps it.
  EXPECT_EQ(chunks.place(0, kMax - 10, ends), 0);
  EXPECT_EQ(chunks.place(kMax - 10, 10, ends), kMax - 10);
  EXPECT_EQ(chunks.count(), 1);
  // One more vertex opens a chunk at the feature's first vertex.
  ends[6] = 400;
  EXPECT_EQ(chunks.place(kMax, 6, ends), 0);
  EXPECT_EQ(chunks.count(), 2);
  EXPECT_EQ(chunks.base(), kMax);
  EXPECT_EQ(chunks.place(kMax + 6, 8, ends), 6);
}

TEST(RERenderDataChunks, AFeatureNeverStraddlesTwoChunks) {
  int zero[RERenderDataChunks::kTypes] = {0};
  RERenderDataChunks chunks;
  chunks.reset(zero);
  int ends[RERenderDataChunks::kTypes] = {0};
  EXPECT_EQ(chunks.place(0, kMax - 3, ends), 0);
  ends[1] = 50;
  EXPECT_EQ(chunks.place(kMax - 3, 4, ends), 0) << "the open chunk had three numbers left";
  EXPECT_EQ(chunks.base(), kMax - 3);
  // A feature larger than a chunk on its own stays where it is (the layer
  // leaves such features out before filling).
  RERenderDataChunks empty;
  empty.reset(zero);
  EXPECT_EQ(empty.place(0, kMax + 1, zero), 0);
  EXPECT_EQ(empty.count(), 1);
}

TEST(RERenderDataChunks, RangesFallIntoOnePiecePerChunk) {
  int starts[RERenderDataChunks::kTypes] = {0, 0, 0, 0, 0, 0, 1000, 0};
  RERenderDataChunks chunks;
  chunks.reset(starts);
  int ends[RERenderDataChunks::kTypes] = {0, 0, 0, 0, 0, 0, 1000, 0};
  chunks.place(0, kMax, ends);
  ends[6] = 1600;
  chunks.place(kMax, kMax, ends);
  ends[6] = 2500;
  chunks.place(2 * kMax, 10, ends);
  ASSERT_EQ(chunks.count(), 3);

  struct Case {
    const char* what;
    int start, count;
    std::vector<Piece> want;
  } cases[] = {
      {"inside the first chunk", 1000, 600, {{0, 1000, 600}}},
      {"inside the second", 1700, 100, {{kMax, 1700, 100}}},
      {"across the first border", 1500, 200, {{0, 1500, 100}, {kMax, 1600, 100}}},
      {"the whole type", 1000, 2000, {{0, 1000, 600}, {kMax, 1600, 900}, {2 * kMax, 2500, 500}}},
      {"empty", 1700, 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pieces(chunks, 6, c.start, c.count), c.want) << c.what;
  }
  // A type that had written nothing when the chunks opened wrote its
  // indices in the last one.
  EXPECT_EQ(pieces(chunks, 2, 0, 30), (std::vector<Piece>{{2 * kMax, 0, 30}}));
}

}  // namespace
}  // namespace IndoorMap
