/*
 * Turns a decoded building into a list of heap blocks that can be allocated and freed again
 * without the decoder. Planning walks the decoded tree and the decompressed bytes side by side:
 * each record, node or array appends one block, and copied records move the read position on. A
 * second walk turns the tree's pointers into block indexes in release order. The first failure
 * sticks in mError and turns later planning steps into no-ops. Planning must succeed before a
 * replay, and a replay must have run before the digests can be compared.
 */
#include "DecodeBlocks.h"

#include <stdlib.h>
#include <string.h>

using indoor_parser::Aux_Group;
using indoor_parser::Aux_Item;
using indoor_parser::Aux_Section1;
using indoor_parser::Aux_Section2;
using indoor_parser::Building;
using indoor_parser::Floor;

namespace {

// Folds the bytes into a running FNV-1a value, so chained calls give the same result as one call
// over the joined bytes. A zero length returns value unchanged, which is why empty lists leave no
// trace in the digest.
uint64_t digest(uint64_t value, const void* bytes, size_t length) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < length; ++i) value = (value ^ p[i]) * 1099511628211ULL;
  return value;
}

// The decoder gives an empty list a one-byte block, so that null always
// means missing.
size_t listSize(int32_t count, size_t entrySize) {
  // Bytes to allocate, while listLength gives the bytes to copy. Three entries of 4 bytes give 12
  // for both; a count of 0 or below gives 1 here and 0 there.
  size_t length = count > 0 ? size_t(count) * entrySize : 0;
  return length > 0 ? length : 1;
}

size_t listLength(int32_t count, size_t entrySize) {
  return count > 0 ? size_t(count) * entrySize : 0;
}

// Pointer arrays hold at least one (null) entry.
size_t arraySize(int32_t count) { return size_t(count > 0 ? count : 1) * sizeof(void*); }

}  // namespace

// Only sizes, offsets and indexes outlive the call, so the caller may release building afterwards.
// The order of the add, skip and read calls is the layout of the stream: moving one shifts the
// offset of each record after it.
bool DecodeBlocks::plan(const Building* building, const unsigned char* data, size_t size,
                        std::string* error) {
  mBlocks.clear();
  mReleaseOrder.clear();
  mBlockOf.clear();
  mData = data;
  mSize = size;
  mPos = 0;
  mError.clear();
  mRecordDigest = kDigestStart;

  // The decoder's allocation order (parse_data's walk).
  addZeroed(building, sizeof(Building));
  addCopy(building->header, sizeof(indoor_parser::Data_Header), sizeof(indoor_parser::Data_Header));
  skip(size_t(building->header->skipLength));
  // This word follows the skipped run. It is compared with the header's sectionsMarker at the end
  // of the walk to decide whether optional sections follow.
  int32_t endMarker = readI32();
  const indoor_parser::Building_Info* info = building->info;
  addCopy(info, sizeof *info, sizeof *info);
  const int32_t floors = info->floorCount;
  addCopy(building->floorNumbers, listLength(floors, 4), listSize(floors, 4));
  addZeroed(building->floorNames, arraySize(floors));
  for (int32_t i = 0; i < floors; ++i)
    addText(building->floorNames[i], indoor_parser::kFloorNameSize);
  addZeroed(building->floorShortNames, arraySize(floors));
  for (int32_t i = 0; i < floors; ++i) {
    addText(building->floorShortNames[i], indoor_parser::kFloorShortNameSize);
  }
  addCopy(building->outline, listLength(info->outlineCount, sizeof(indoor_parser::Offset_Point)),
          listSize(info->outlineCount, sizeof(indoor_parser::Offset_Point)));
  // Two counts are in play: the name lists follow the info record's floorCount, the floor nodes
  // the header's.
  const int32_t floorBlocks = building->header->floorCount;
  addZeroed(building->floors, arraySize(floorBlocks));
  for (int32_t i = 0; i < floorBlocks; ++i) planFloor(building->floors[i]);
  planOptionalSections(building, endMarker);

  // release_building_data's order.
  if (mError.empty()) {
    // Runs only after a clean plan, since the walk follows pointers and counts that planning has
    // checked by then. Children come before the node that points to them.
    for (int32_t i = 0; i < floorBlocks; ++i) releaseFloor(building->floors[i]);
    release(building->floors);
    for (int32_t i = 0; i < floors; ++i) release(building->floorNames[i]);
    release(building->floorNames);
    for (int32_t i = 0; i < floors; ++i) release(building->floorShortNames[i]);
    release(building->floorShortNames);
    if (building->auxSection1) releaseAuxSection1(building->auxSection1);
    if (const Aux_Section2* section = building->auxSection2) {
      release(section->first);
      release(section->second);
      release(section->counts);
      release(section);
    }
    release(building->outline);
    release(building->floorNumbers);
    release(building->info);
    release(building->header);
    release(building);
  }
  // Equal counts guard the replay against leaks: a block absent from the release order would be
  // allocated on each replay and not freed.
  if (mError.empty() && mReleaseOrder.size() != mBlocks.size()) {
    mError = "the release order misses blocks of the plan";
  }
  mData = nullptr;
  mBlockOf.clear();
  // Sized here so that replay only stores by index and no vector growth enters the measured work.
  mLive.assign(mBlocks.size(), nullptr);
  mReplayed = false;
  if (!mError.empty()) *error = mError;
  return mError.empty();
}

// Does no bounds checks of its own: data must hold the same stream, at least as long as the one
// plan checked the offsets against.
bool DecodeBlocks::replay(const unsigned char* data, std::string* error) {
  for (size_t i = 0; i < mBlocks.size(); ++i) {
    const Block& b = mBlocks[i];
    unsigned char* block =
        static_cast<unsigned char*>(b.kind == Kind::kZeroed ? calloc(1, b.size) : malloc(b.size));
    if (block == nullptr) {
      // The release order names blocks not yet allocated at this point, so the ones made so far
      // are freed by index instead.
      for (size_t j = 0; j < i; ++j) free(mLive[j]);
      return *error = "no memory for a block", false;
    }
    if (b.kind != Kind::kZeroed) memcpy(block, data + b.from, b.length);
    // addText allocated length + 1 bytes, so this index is the block's last byte.
    if (b.kind == Kind::kText) block[b.length] = '\0';
    mLive[i] = block;
  }
  // Hashing is limited to the first replay, so later ones cost only the heap work and the copies.
  // It has to happen before the frees and in allocation order, the order in which plan built
  // mRecordDigest. Zeroed blocks are left out on both sides.
  if (!mReplayed) {
    for (size_t i = 0; i < mBlocks.size(); ++i) {
      if (mBlocks[i].kind != Kind::kZeroed) {
        mReplayDigest = digest(mReplayDigest, mLive[i], mBlocks[i].length);
      }
    }
    mReplayed = true;
  }
  for (int i : mReleaseOrder) free(mLive[size_t(i)]);
  return true;
}

std::string DecodeBlocks::check() const {
  if (!mReplayed) return "the blocks were never replayed";
  if (mReplayDigest != mRecordDigest) return "the replayed blocks differ from the decoded records";
  return "";
}

// Places the record at the current read position without comparing its bytes to the data; a wrong
// position shows up later as differing digests. length is what is copied and consumed, size what
// is allocated.
void DecodeBlocks::addCopy(const void* decoded, size_t length, size_t size) {
  if (!mError.empty()) return;
  // mPos stays at or below mSize, so the subtraction cannot wrap, whereas mPos + length could.
  if (decoded == nullptr || length > mSize - mPos) {
    mError = "a record the plan places lies outside the data";
    return;
  }
  mBlockOf[decoded] = int(mBlocks.size());
  mBlocks.push_back(Block{Kind::kCopy, size, mPos, length});
  mRecordDigest = digest(mRecordDigest, decoded, length);
  mPos += length;
}

// The stream holds width bytes with no terminator counted, so the extra byte enters neither the
// digest nor the read position. The kind changes only on success, as otherwise back() would be an
// earlier block or none.
void DecodeBlocks::addText(const char* decoded, size_t width) {
  addCopy(decoded, width, width + 1);
  if (mError.empty()) mBlocks.back().kind = Kind::kText;
}

// Nodes and pointer arrays have no bytes in the stream, so neither the read position nor the
// digest moves.
void DecodeBlocks::addZeroed(const void* decoded, size_t size) {
  if (!mError.empty()) return;
  if (decoded == nullptr) {
    mError = "the decoded building misses a node";
    return;
  }
  mBlockOf[decoded] = int(mBlocks.size());
  mBlocks.push_back(Block{Kind::kZeroed, size, 0, 0});
}

void DecodeBlocks::skip(size_t length) {
  if (!mError.empty()) return;
  // Also rejects negative counts: an int32_t of -1 cast to size_t becomes the largest value and
  // exceeds what remains.
  if (length > mSize - mPos) {
    mError = "a skipped run passes the end of the data";
    return;
  }
  mPos += length;
}

// Returns 0 after a failure, so callers must look at mError to tell that from a real zero. memcpy
// is used because the position need not be aligned for an int32_t.
int32_t DecodeBlocks::readI32() {
  if (!mError.empty()) return 0;
  if (mSize - mPos < 4) {
    mError = "a count passes the end of the data";
    return 0;
  }
  int32_t value;
  memcpy(&value, mData + mPos, sizeof value);
  mPos += 4;
  return value;
}

void DecodeBlocks::planFloor(const Floor* floor) {
  addZeroed(floor, sizeof(Floor));
  // Each check stands before the next dereference: a null floor or header has set mError by then.
  if (!mError.empty()) return;
  const indoor_parser::Floor_Header* header = floor->header;
  addCopy(header, sizeof *header, sizeof *header);
  if (!mError.empty()) return;
  addZeroed(floor->regions, arraySize(header->regionCount));
  for (int32_t i = 0; i < header->regionCount && mError.empty(); ++i) {
    const indoor_parser::Region* region = floor->regions[i];
    addZeroed(region, sizeof *region);
    // Steps over the region's point count, which the decoder keeps in the zeroed node and not in a
    // copied record. A region of 3 points thus consumes 4 bytes plus 3 Offset_Point entries.
    readI32();
    addCopy(region->points, listLength(region->pointCount, sizeof(indoor_parser::Offset_Point)),
            listSize(region->pointCount, sizeof(indoor_parser::Offset_Point)));
  }
  addZeroed(floor->shops, arraySize(header->shopCount));
  for (int32_t i = 0; i < header->shopCount && mError.empty(); ++i) {
    const indoor_parser::Shop_Item* item = floor->shops[i];
    addZeroed(item, sizeof *item);
    addCopy(item->shop, sizeof(indoor_parser::Shop), sizeof(indoor_parser::Shop));
    // Shops need no separate read, because their count lies inside the Shop record just copied.
    int32_t points = item->shop->pointCount;
    addCopy(item->points, listLength(points, sizeof(indoor_parser::Offset_Point)),
            listSize(points, sizeof(indoor_parser::Offset_Point)));
  }
  addCopy(floor->pubs, listLength(header->pubCount, sizeof(indoor_parser::Pub_Con)),
          listSize(header->pubCount, sizeof(indoor_parser::Pub_Con)));
  addCopy(floor->cons, listLength(header->conCount, sizeof(indoor_parser::Pub_Con)),
          listSize(header->conCount, sizeof(indoor_parser::Pub_Con)));
}

// The same choice of sections as the decoder's, read from the same words.
void DecodeBlocks::planOptionalSections(const Building* building, int32_t endMarker) {
  if (!mError.empty()) return;
  const indoor_parser::Data_Header& header = *building->header;
  bool first = false;
  bool second = false;
  // Equal markers mean that no optional section follows, and nothing more is read.
  if (header.sectionsMarker != endMarker) {
    int32_t present = readI32();
    int32_t skipped = readI32();
    bool more = header.formatVariant != 2;
    if (present != 0) {
      skip(size_t(skipped));
      first = true;
      planAuxSection1(building->auxSection1);
    } else if (more) {
      // An absent first section still has a run to step over when a second pair of words follows.
      // With formatVariant 2 nothing is read after it, so the position can stay.
      skip(size_t(skipped));
    }
    if (more) {
      present = readI32();
      skipped = readI32();
      // Only formatVariant 3 lets present decide. With present 0, variant 3 plans no second
      // section, while variant 1 plans one all the same.
      if (present != 0 || header.formatVariant != 3) {
        skip(size_t(skipped));
        second = true;
        planAuxSection2(building->auxSection2);
      }
    }
  }
  // Catches a section the decoder built but this walk passed over. The reverse, a planned section
  // that is null, has already failed in addZeroed.
  if (mError.empty() && (first != (building->auxSection1 != nullptr) ||
                         second != (building->auxSection2 != nullptr))) {
    mError = "the planned sections differ from the decoded ones";
  }
}

void DecodeBlocks::planAuxSection1(const Aux_Section1* section) {
  addZeroed(section, sizeof(Aux_Section1));
  if (!mError.empty()) return;
  addCopy(section->counts, sizeof(indoor_parser::Aux_Counts), sizeof(indoor_parser::Aux_Counts));
  if (!mError.empty()) return;
  // first counts the fixed-size values, each in a block of its own, and second the groups.
  const int32_t values = section->counts->first;
  const int32_t groups = section->counts->second;
  addZeroed(section->values, arraySize(values));
  for (int32_t i = 0; i < values && mError.empty(); ++i) {
    addCopy(section->values[i], indoor_parser::kAuxValueSize, indoor_parser::kAuxValueSize);
  }
  addZeroed(section->groups, arraySize(groups));
  for (int32_t i = 0; i < groups && mError.empty(); ++i) planAuxGroup(section->groups[i]);
}

// The stream order is header, A records, B items, C records. A and C are one flat block each,
// while every B item takes three: node, record and points.
void DecodeBlocks::planAuxGroup(const Aux_Group* group) {
  addZeroed(group, sizeof(Aux_Group));
  if (!mError.empty()) return;
  const indoor_parser::Aux_Group_Header* header = group->header;
  addCopy(header, sizeof *header, sizeof *header);
  if (!mError.empty()) return;
  addCopy(group->aRecords, listLength(header->aCount, indoor_parser::kAuxARecordSize),
          listSize(header->aCount, indoor_parser::kAuxARecordSize));
  addZeroed(group->bItems, arraySize(header->bCount));
  for (int32_t i = 0; i < header->bCount && mError.empty(); ++i) {
    const Aux_Item* item = group->bItems[i];
    addZeroed(item, sizeof *item);
    addCopy(item->record, indoor_parser::kAuxBRecordSize, indoor_parser::kAuxBRecordSize);
    if (!mError.empty()) return;
    int32_t points;
    // The point count sits within the raw record bytes, so it is copied out rather than read
    // through a possibly misaligned pointer.
    memcpy(&points, item->record + indoor_parser::kAuxBPointCountOffset, sizeof points);
    addCopy(item->points, listLength(points, sizeof(indoor_parser::Offset_Point)),
            listSize(points, sizeof(indoor_parser::Offset_Point)));
  }
  addCopy(group->cRecords, listLength(header->cCount, indoor_parser::kAuxCRecordSize),
          listSize(header->cCount, indoor_parser::kAuxCRecordSize));
}

void DecodeBlocks::planAuxSection2(const Aux_Section2* section) {
  addZeroed(section, sizeof(Aux_Section2));
  if (!mError.empty()) return;
  addCopy(section->counts, sizeof(indoor_parser::Aux_Counts), sizeof(indoor_parser::Aux_Counts));
  if (!mError.empty()) return;
  addCopy(section->first, listLength(section->counts->first, indoor_parser::kAux2RecordSize),
          listSize(section->counts->first, indoor_parser::kAux2RecordSize));
  addCopy(section->second, listLength(section->counts->second, indoor_parser::kAux2RecordSize),
          listSize(section->counts->second, indoor_parser::kAux2RecordSize));
}

// Frees nothing: it looks up the index planning gave this address and appends it. Empty lists can
// be found too, since the decoder gives them a real block.
void DecodeBlocks::release(const void* decoded) {
  auto found = mBlockOf.find(decoded);
  if (found == mBlockOf.end()) {
    if (mError.empty()) mError = "the release order names a block the plan lacks";
    return;
  }
  mReleaseOrder.push_back(found->second);
}

// Follows the decoder's release order, which differs from the allocation order: the header is
// planned second but released next to last, after the loops that need its counts.
void DecodeBlocks::releaseFloor(const Floor* floor) {
  for (int32_t i = 0; i < floor->header->regionCount; ++i) {
    release(floor->regions[i]->points);
    release(floor->regions[i]);
  }
  for (int32_t i = 0; i < floor->header->shopCount; ++i) {
    release(floor->shops[i]->shop);
    release(floor->shops[i]->points);
    release(floor->shops[i]);
  }
  release(floor->regions);
  release(floor->shops);
  release(floor->pubs);
  release(floor->cons);
  release(floor->header);
  release(floor);
}

// The counts record comes after both loops for the same reason, just before the section node.
void DecodeBlocks::releaseAuxSection1(const Aux_Section1* section) {
  for (int32_t i = 0; i < section->counts->first; ++i) release(section->values[i]);
  for (int32_t i = 0; i < section->counts->second; ++i) releaseAuxGroup(section->groups[i]);
  release(section->values);
  release(section->groups);
  release(section->counts);
  release(section);
}

void DecodeBlocks::releaseAuxGroup(const Aux_Group* group) {
  for (int32_t i = 0; i < group->header->bCount; ++i) {
    release(group->bItems[i]->record);
    release(group->bItems[i]->points);
    release(group->bItems[i]);
  }
  release(group->bItems);
  release(group->aRecords);
  release(group->cRecords);
  release(group->header);
  release(group);
}
