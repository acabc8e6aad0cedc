/*
 * Copies the texts and positions of a decoded building's shops and facilities into one block of
 * memory and a list of rows, and derives a key from them. take() passes over the building twice:
 * textBytes() adds up the most bytes the texts can need, then takeFloor() fills the block through
 * copyText(). copyText() does not check for space, so both passes must accept the same floors,
 * shops and facilities; they share indexedFloorCount(), floorAt() and isIndexedShop() for that. A
 * new text column has to go into textBytes(), takeFloor() and digest() together.
 */
#include "IMSearchRows.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "IMSearch.h"

using tessaryn_indoor::string;

namespace IMData {

namespace {

// "层" (floor) ends every address.
const char kFloorSuffix[] = "\xE5\xB1\x82";
// The array holds the three bytes of the character and a NUL; the NUL is not copied, so this is 3.
const size_t kFloorSuffixBytes = sizeof kFloorSuffix - 1;

// Floors the index covers: floor blocks and floor names go together, so
// never past either list.
int indexedFloorCount(const indoor_parser::Building* building) {
  if (building->info == nullptr || building->header == nullptr) return 0;
  int count = building->info->floorCount;
  // The smaller count wins: with 5 floors in info and 4 in header, floors 0 to 3 are indexed. A
  // negative count ends as 0.
  if (building->header->floorCount < count) count = building->header->floorCount;
  return count > 0 && building->floors != nullptr ? count : 0;
}

// Null for a floor without a block or header. Callers skip it but keep counting, so index still
// pairs the later floors with their entries in floorNames.
const indoor_parser::Floor* floorAt(const indoor_parser::Building* building, int index) {
  const indoor_parser::Floor* floor = building->floors[index];
  return floor != nullptr && floor->header != nullptr ? floor : nullptr;
}

bool isIndexedShop(const indoor_parser::Shop_Item* item) {
  return item != nullptr && item->shop != nullptr &&
         indoor_parser::fieldLength(item->shop->name, sizeof item->shop->name) > 0;
}

// FNV-1a over bytes, folded into h.
uint64_t fold(uint64_t h, const void* bytes, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  // With n = 0 the hash comes back unchanged, which is why foldText() adds the length even for an
  // empty text.
  for (size_t i = 0; i < n; i++) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

uint64_t foldText(uint64_t h, const IMSearchRows::Text& t) {
  // The length goes in first so that "ab"+"c" and "a"+"bc" differ.
  h = fold(h, &t.mLength, sizeof t.mLength);
  return fold(h, t.mText, static_cast<size_t>(t.mLength));
}

}  // namespace

IMSearchRows::IMSearchRows()
    : mTextArea(nullptr), mTextUsed(0), mTextSize(0), mDataVersion(0), mTaken(false) {}

IMSearchRows::~IMSearchRows() { release(); }

void IMSearchRows::release() {
  // The rows go before the block, as their Texts point into it.
  mRows.clear();
  free(mTextArea);
  mTextArea = nullptr;
  mTextUsed = 0;
  mTextSize = 0;
  mBuildingId = string();
  mDataVersion = 0;
  mTaken = false;
}

size_t IMSearchRows::textBytes(const indoor_parser::Building* building, unsigned* rows) {
  size_t bytes = 0;
  uint64_t count = 0;
  int floors = indexedFloorCount(building);
  for (int i = 0; i < floors; i++) {
    const indoor_parser::Floor* floor = floorAt(building, i);
    if (floor == nullptr) continue;
    const indoor_parser::Floor_Header* h = floor->header;
    // Adds full field widths, not actual lengths, so the sum is an upper bound and the texts need
    // not be measured twice. The address is counted once per floor because the floor's rows share
    // it.
    bytes += sizeof building->info->name + indoor_parser::kFloorNameSize + kFloorSuffixBytes;
    for (int s = 0; s < h->shopCount && floor->shops != nullptr; s++) {
      if (!isIndexedShop(floor->shops[s])) continue;
      const indoor_parser::Shop* shop = floor->shops[s]->shop;
      bytes += sizeof shop->sourceId + sizeof shop->name + sizeof shop->typeCode +
               sizeof shop->category + sizeof shop->brandId;
      count++;
    }
    // The tests for > 0 keep a negative count from turning into a huge unsigned one. They match
    // takeFloor(), whose loop does not run for such a count or a null list.
    uint64_t facilities = (floor->pubs != nullptr && h->pubCount > 0 ? h->pubCount : 0) +
                          (floor->cons != nullptr && h->conCount > 0 ? h->conCount : 0);
    bytes += facilities *
             (sizeof(indoor_parser::Pub_Con::sourceId) + sizeof(indoor_parser::Pub_Con::name) +
              sizeof(indoor_parser::Pub_Con::typeCode) + sizeof(indoor_parser::Pub_Con::category));
    count += facilities;
  }
  *rows = count > UINT32_MAX ? UINT32_MAX : static_cast<unsigned>(count);
  return bytes;
}

bool IMSearchRows::take(const indoor_parser::Building* building) {
  // Releasing first means that a failed call leaves no rows of the previous building behind, and
  // key() is empty.
  release();
  if (building == nullptr || building->info == nullptr) return false;
  unsigned rows = 0;
  mTextSize = textBytes(building, &rows);
  if (mTextSize > 0) {
    mTextArea = static_cast<char*>(malloc(mTextSize));
    if (mTextArea == nullptr) {
      mTextSize = 0;
      return false;
    }
  }
  mRows.set_capacity(rows);
  // The length is bounded by the field's width, since a fixed-width field may be filled to its end
  // without a NUL.
  mBuildingId = string(
      building->info->buildingId,
      indoor_parser::fieldLength(building->info->buildingId, sizeof building->info->buildingId));
  // Without a header the version is 0 and no floor is indexed, yet the call succeeds with zero
  // rows and key() is not empty.
  mDataVersion = building->header != nullptr ? building->header->dataVersion : 0;
  int floors = indexedFloorCount(building);
  for (int i = 0; i < floors; i++) takeFloor(building, i);
  mTaken = true;
  return true;
}

IMSearchRows::Text IMSearchRows::copyText(const char* text, size_t n) {
  // The Text is made before mTextUsed advances, so it points at the start of the new bytes. For n
  // = 0 it points at the current end and has length 0.
  Text t = {mTextArea + mTextUsed, static_cast<int>(n)};
  if (n > 0) memcpy(mTextArea + mTextUsed, text, n);
  mTextUsed += n;
  return t;
}

IMSearchRows::Text IMSearchRows::copyField(const char* field, size_t width) {
  return copyText(field, indoor_parser::fieldLength(field, width));
}

void IMSearchRows::takeFloor(const indoor_parser::Building* building, int index) {
  const indoor_parser::Floor* floor = floorAt(building, index);
  if (floor == nullptr) return;
  const indoor_parser::Building_Info* info = building->info;
  const indoor_parser::Floor_Header* header = floor->header;

  // The address is one text of the area shared by the floor's rows.
  Text addr = copyField(info->name, sizeof info->name);
  if (building->floorNames != nullptr && building->floorNames[index] != nullptr) {
    // The floor name lands directly behind the building name, so lengthening addr is enough to
    // join them. Nothing else may be copied until the suffix is in: names of 6 and 2 bytes and the
    // suffix of 3 give one text of 11 bytes.
    addr.mLength += copyField(building->floorNames[index], indoor_parser::kFloorNameSize).mLength;
  }
  addr.mLength += copyText(kFloorSuffix, kFloorSuffixBytes).mLength;

  const indoor_parser::Geo_Point& origin = info->origin;
  // One Row serves the whole floor. The floor number and address stay as set here; every other
  // column must be assigned anew for each entry, or it would keep the value of the entry before.
  Row row;
  row.mFloor = header->floorNumber;
  row.mAddr = addr;
  for (int s = 0; s < header->shopCount && floor->shops != nullptr; s++) {
    const indoor_parser::Shop_Item* item = floor->shops[s];
    if (!isIndexedShop(item)) continue;
    const indoor_parser::Shop* shop = item->shop;
    row.mSourceId = copyField(shop->sourceId, sizeof shop->sourceId);
    row.mName = copyField(shop->name, sizeof shop->name);
    row.mType = copyField(shop->typeCode, sizeof shop->typeCode);
    row.mCategory = copyField(shop->category, sizeof shop->category);
    row.mIsShop = 1;
    row.mBrandId = copyField(shop->brandId, sizeof shop->brandId);
    // A shop without points is still stored, with the 8.98845e307 of getShopCenterCoord() in both
    // coordinates.
    IndoorMap::IMVector2X<double> c = getShopCenterCoord(item->points, shop->pointCount, origin);
    row.mLng = c.x;
    row.mLat = c.y;
    mRows.push_back(row);
  }
  // The digest depends on row order, so changing the order of shops, pubs and cons changes the key
  // of an unchanged building.
  const indoor_parser::Pub_Con* lists[2] = {floor->pubs, floor->cons};
  int counts[2] = {header->pubCount, header->conCount};
  for (int l = 0; l < 2; l++) {
    for (int p = 0; p < counts[l] && lists[l] != nullptr; p++) {
      const indoor_parser::Pub_Con& pc = lists[l][p];
      row.mSourceId = copyField(pc.sourceId, sizeof pc.sourceId);
      row.mName = copyField(pc.name, sizeof pc.name);
      row.mType = copyField(pc.typeCode, sizeof pc.typeCode);
      row.mCategory = copyField(pc.category, sizeof pc.category);
      row.mIsShop = 0;
      // Clears the brand left in row by the floor's last shop.
      row.mBrandId = copyText("", 0);
      // The bounding box of a single point is that point, so this just converts the location to
      // degrees.
      IndoorMap::IMVector2X<double> c = getShopCenterCoord(&pc.location, 1, origin);
      row.mLng = c.x;
      row.mLat = c.y;
      mRows.push_back(row);
    }
  }
}

// Hashes column by column rather than whole Row records: these hold pointers into the text block
// and may hold padding, which can differ between two copies of the same building.
uint64_t IMSearchRows::digest() const {
  uint64_t h = 14695981039346656037ull;
  for (unsigned i = 0; i < mRows.size(); i++) {
    const Row& r = mRows[i];
    h = foldText(h, r.mSourceId);
    h = foldText(h, r.mName);
    h = fold(h, &r.mFloor, sizeof r.mFloor);
    h = foldText(h, r.mAddr);
    h = foldText(h, r.mType);
    h = foldText(h, r.mCategory);
    h = fold(h, &r.mIsShop, sizeof r.mIsShop);
    h = foldText(h, r.mBrandId);
    h = fold(h, &r.mLng, sizeof r.mLng);
    h = fold(h, &r.mLat, sizeof r.mLat);
  }
  return h;
}

string IMSearchRows::key() const {
  if (!mTaken) return string();
  char tail[64];
  // The longest tail has 40 characters (three '#', 11 for the version, 10 for the row count, 16
  // hex digits), so 64 bytes suffice.
  snprintf(tail, sizeof tail, "#%d#%u#%016llx", mDataVersion, mRows.size(),
           static_cast<unsigned long long>(digest()));
  // The identifier goes first so the key reads as the building in logs.
  return string("id=") + mBuildingId + tail;
}

}  // namespace IMData
