/*
 * Splits a growing run of vertices into chunks; reset leaves exactly one at vertex 0, so the list
 * is never empty and base can read its last entry, the open chunk.
 */
#include "RERenderDataChunks.h"

#include "RERenderData.h"

namespace IndoorMap {

RERenderDataChunks::RERenderDataChunks() {
  int zero[kTypes] = {0};
  reset(zero);
}

void RERenderDataChunks::reset(const int* typeStarts) {
  mChunks.clear();
  Chunk first;
  first.vertexBase = 0;
  for (int t = 0; t < kTypes; ++t) first.indexStart[t] = typeStarts[t];
  mChunks.push_back(first);
}

int RERenderDataChunks::place(int first, int vertices, const int* typeEnds) {
  int open = base();
  // A feature never straddles two chunks: its indices must all count from
  // one first vertex.
  if (first - open + vertices > RERenderData::kMaxVertices && first > open) {
    Chunk next;
    next.vertexBase = first;
    for (int t = 0; t < kTypes; ++t) next.indexStart[t] = typeEnds[t];
    mChunks.push_back(next);
    open = first;
  }
  // With the open chunk at 0, first = 65000 and 600 vertices make 65600 > 65536, so a chunk opens
  // at 65000 and 0 is returned.
  return first - open;
}

int RERenderDataChunks::base() const { return mChunks[mChunks.size() - 1].vertexBase; }

int RERenderDataChunks::count() const { return static_cast<int>(mChunks.size()); }

}  // namespace IndoorMap
