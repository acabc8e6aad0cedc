// How a floor's geometry is split over vertex stretches that 16-bit indices
// can address. Every stretch (chunk) starts at a vertex of the one vertex
// array and holds at most RERenderData::kMaxVertices vertices; the indices
// written while a chunk is open count from its first vertex. Because each
// primitive type's indices are written in the same order as the vertices,
// a chunk also starts at one index position per type, and any index range
// of a type falls into pieces of consecutive chunks.
//
// A floor that fits one chunk keeps a single chunk at vertex 0: its indices
// and its draw calls are exactly those of an unsplit floor.
#pragma once

#include "IMArray.h"

namespace IndoorMap {

class RERenderDataChunks {
 public:
  // Primitive type numbers run below this (RERenderData::PrimitiveType).
  static constexpr int kTypes = 8;

  RERenderDataChunks();

  // One chunk at vertex 0 whose ranges start at the given type starts.
  void reset(const int* typeStarts);
  // Opens a chunk at vertex `first` when `vertices` more from there would
  // not fit the open one; typeEnds are the index positions written so far
  // per type. Returns the vertex number of `first` in the open chunk.
  int place(int first, int vertices, const int* typeEnds);
  // First vertex of the open chunk.
  int base() const;
  int count() const;
  // Calls draw(vertexBase, start, count) for each piece of the index range
  // [start, start + count) of `type`, in order.
  template <typename Draw>
  void forEachPiece(int type, int start, int count, Draw draw) const {
    int end = start + count;
    int n = static_cast<int>(mChunks.size());
    for (int c = 0; c < n && start < end; ++c) {
      int pieceEnd = c + 1 < n ? mChunks[c + 1].indexStart[type] : end;
      if (pieceEnd > end) pieceEnd = end;
      if (pieceEnd > start) {
        draw(mChunks[c].vertexBase, start, pieceEnd - start);
        start = pieceEnd;
      }
    }
  }

 private:
  struct Chunk {
    int vertexBase;
    int indexStart[kTypes];
  };
  tessaryn_indoor::vector<Chunk> mChunks;
};

}  // namespace IndoorMap
