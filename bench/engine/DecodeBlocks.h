#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "indoorparser.h"

// The heap work a decoded building costs under the records' ownership rule:
// one malloc'd block per record, node and pointer array of the tree, each
// released with free. Planned from a building parse_data decoded (sizes in
// the decoder's allocation order, release in release_building_data's order,
// every copied record at the place it lies in the decompressed data), it
// replays that work against the decompressed data alone, so a benchmark can
// tell the decoder's own walk from what its blocks cost.
class DecodeBlocks {
 public:
  // Plans from building, which was decoded from data (size bytes, the
  // decompressed stream); false, with error set, when a record the plan
  // places does not lie within the data.
  bool plan(const indoor_parser::Building* building, const unsigned char* data, size_t size,
            std::string* error);

  // Allocates every block (records copied from data, nodes and arrays
  // zeroed as the decoder's are), then frees them all in the release order.
  // The first call keeps a digest of what it copied.
  bool replay(const unsigned char* data, std::string* error);

  // "" when the first replay copied exactly the bytes of the building's
  // records; otherwise what differs.
  std::string check() const;

  size_t blockCount() const { return mBlocks.size(); }

 private:
  enum class Kind { kCopy, kText, kZeroed };
  struct Block {
    Kind kind;
    size_t size;    // bytes allocated
    size_t from;    // where a copied record lies in the data
    size_t length;  // bytes copied (a text block adds its NUL after them)
  };

  // Each takes the decoder's block of the same record, node or array.
  void addCopy(const void* decoded, size_t length, size_t size);
  void addText(const char* decoded, size_t width);
  void addZeroed(const void* decoded, size_t size);
  void skip(size_t length);
  int32_t readI32();
  void planFloor(const indoor_parser::Floor* floor);
  void planOptionalSections(const indoor_parser::Building* building, int32_t endMarker);
  void planAuxSection1(const indoor_parser::Aux_Section1* section);
  void planAuxGroup(const indoor_parser::Aux_Group* group);
  void planAuxSection2(const indoor_parser::Aux_Section2* section);
  void release(const void* decoded);
  void releaseFloor(const indoor_parser::Floor* floor);
  void releaseAuxSection1(const indoor_parser::Aux_Section1* section);
  void releaseAuxGroup(const indoor_parser::Aux_Group* group);

  std::vector<Block> mBlocks;
  std::vector<int> mReleaseOrder;
  std::vector<void*> mLive;
  // While planning: the plan's index of each of the decoder's blocks, the
  // read position in the data and the first failure.
  std::unordered_map<const void*, int> mBlockOf;
  const unsigned char* mData = nullptr;
  size_t mSize = 0;
  size_t mPos = 0;
  std::string mError;
  // FNV-1a digests of the decoder's record bytes and of what the first
  // replay copied, both in allocation order.
  static const uint64_t kDigestStart = 1469598103934665603ULL;
  uint64_t mRecordDigest = kDigestStart;
  uint64_t mReplayDigest = kDigestStart;
  bool mReplayed = false;
};
