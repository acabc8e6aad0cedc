#include "indoorparser.h"

#include <lzma.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "IndoorLog.h"

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "building records are copied as they lie in memory; a big-endian host needs byte swapping"
#endif

#ifndef IM_SCRAMBLE_KEY_DEFAULT
#define IM_SCRAMBLE_KEY_DEFAULT 0x9E3779B97F4A7C15ULL
#endif

namespace indoor_parser {

namespace {

std::atomic<uint64_t> gScrambleKey{IM_SCRAMBLE_KEY_DEFAULT};

// Five property bytes and the u64 decompressed size open the body.
const size_t kLzmaPropsSize = 5;
const size_t kLzmaHeaderSize = 13;
// The decoder is fed this much input and output at a time, so that the ratio
// of output to input can be checked while the stream is decoded.
const size_t kDecodeInputStep = 64 << 10;
const size_t kDecodeOutputStep = 1 << 20;
// The smallest decompressed data that can hold a building: header, end marker
// and building record.
const size_t kMinimumDataSize = sizeof(Data_Header) + 4 + sizeof(Building_Info);

int32_t loadI32(const unsigned char* p) {
  int32_t value;
  memcpy(&value, p, sizeof value);
  return value;
}

uint64_t loadU64(const unsigned char* p) {
  uint64_t value;
  memcpy(&value, p, sizeof value);
  return value;
}

// XORs n bytes with the key taken in little-endian byte order; the trailing
// n mod 8 bytes use the key's low-order bytes.
unsigned char* unscramble(const unsigned char* body, size_t n) {
  unsigned char* out = static_cast<unsigned char*>(malloc(n > 0 ? n : 1));
  if (!out) return nullptr;
  uint64_t key = gScrambleKey.load(std::memory_order_relaxed);
  unsigned char keyBytes[8];
  for (int i = 0; i < 8; ++i) keyBytes[i] = static_cast<unsigned char>(key >> (8 * i));
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    for (int j = 0; j < 8; ++j) out[i + j] = body[i + j] ^ keyBytes[j];
  }
  for (int j = 0; i < n; ++i, ++j) out[i] = body[i] ^ keyBytes[j];
  return out;
}

// Most bytes that compressed bytes may decompress to.
uint64_t ratioBound(uint64_t compressed) {
  return kRatioAllowance + kMaxCompressionRatio * compressed;
}

// Decompresses an LZMA-alone stream into dest, which holds *destLen bytes, the
// size the stream's header announced. Returns LZMA_OK only when the stream
// yields exactly *destLen bytes (an end marker right after them is accepted);
// a stream that is cut short, or holds more than the announced size, fails,
// and so does one whose output runs ahead of its input by more than the
// ratio bound at any point. On success *srcLen receives the bytes read. The
// dictionary is capped at the output size (a larger one can never be
// referenced), so a large or forged dictionary size cannot make the decoder
// reserve more memory than the output itself.
lzma_ret LzmaUncompress(unsigned char* dest, size_t* destLen, const unsigned char* src,
                        size_t* srcLen, const unsigned char* props, size_t propsSize) {
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_ret ret = lzma_properties_decode(&filters[0], nullptr, props, propsSize);
  if (ret != LZMA_OK) return ret;
  lzma_options_lzma* options = static_cast<lzma_options_lzma*>(filters[0].options);
  size_t dictLimit = *destLen > LZMA_DICT_SIZE_MIN ? *destLen : LZMA_DICT_SIZE_MIN;
  if (options->dict_size > dictLimit) options->dict_size = static_cast<uint32_t>(dictLimit);
  // The size is known, but encoders may still close the stream with an end marker.
  options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  lzma_set_ext_size(*options, *destLen);

  lzma_stream stream = LZMA_STREAM_INIT;
  ret = lzma_raw_decoder(&stream, filters);
  size_t fed = 0;
  while (ret == LZMA_OK) {
    if (stream.avail_in == 0 && fed < *srcLen) {
      stream.next_in = src + fed;
      stream.avail_in = *srcLen - fed < kDecodeInputStep ? *srcLen - fed : kDecodeInputStep;
      fed += stream.avail_in;
    }
    size_t room = *destLen - static_cast<size_t>(stream.total_out);
    stream.next_out = dest + stream.total_out;
    stream.avail_out = room < kDecodeOutputStep ? room : kDecodeOutputStep;
    uint64_t inBefore = stream.total_in, outBefore = stream.total_out;
    ret = lzma_code(&stream, fed == *srcLen ? LZMA_FINISH : LZMA_RUN);
    if (ret == LZMA_OK && stream.total_out > ratioBound(stream.total_in)) {
      IMLOGD("parse_data: %llu bytes decoded from %llu stream bytes, beyond the ratio bound",
             static_cast<unsigned long long>(stream.total_out),
             static_cast<unsigned long long>(stream.total_in));
      ret = LZMA_DATA_ERROR;
    }
    // Truncated input does not fail by itself: it just stops making progress.
    if (ret == LZMA_OK && stream.total_in == inBefore && stream.total_out == outBefore)
      ret = LZMA_BUF_ERROR;
  }
  if (ret == LZMA_STREAM_END) ret = stream.total_out == *destLen ? LZMA_OK : LZMA_DATA_ERROR;
  if (ret == LZMA_OK) *srcLen = static_cast<size_t>(stream.total_in);
  lzma_end(&stream);
  free(options);
  return ret;
}

// Decompresses an unscrambled body of n bytes. Returns a malloc'd buffer of
// *sizeOut bytes, or null when the stream is malformed or yields fewer bytes
// than its header announces.
unsigned char* decompressBody(const unsigned char* body, size_t n, size_t* sizeOut) {
  if (n < kLzmaHeaderSize) {
    IMLOGD("parse_data: body of %zu bytes is shorter than the LZMA header", n);
    return nullptr;
  }
  uint64_t announced = loadU64(body + kLzmaPropsSize);
  if (announced > kMaxDecompressedSize || announced < kMinimumDataSize) {
    IMLOGD("parse_data: decompressed size %llu out of range",
           static_cast<unsigned long long>(announced));
    return nullptr;
  }
  if (announced > ratioBound(n - kLzmaHeaderSize)) {
    IMLOGD("parse_data: decompressed size %llu from %zu stream bytes, beyond the ratio bound",
           static_cast<unsigned long long>(announced), n - kLzmaHeaderSize);
    return nullptr;
  }
  size_t size = static_cast<size_t>(announced);
  unsigned char* data = static_cast<unsigned char*>(malloc(size));
  if (!data) {
    IMLOGD("parse_data: no memory for %zu decompressed bytes", size);
    return nullptr;
  }
  size_t produced = size;
  size_t consumed = n - kLzmaHeaderSize;
  lzma_ret ret =
      LzmaUncompress(data, &produced, body + kLzmaHeaderSize, &consumed, body, kLzmaPropsSize);
  if (ret != LZMA_OK) {
    IMLOGD("parse_data: LZMA error %d decoding %zu bytes", static_cast<int>(ret), size);
    free(data);
    return nullptr;
  }
  *sizeOut = size;
  return data;
}

// Reads the decompressed data front to back. Every read checks that the
// record lies wholly within the data; the first failure is logged and makes
// every later read fail, so callers may test once per step.
class Reader {
 public:
  Reader(const unsigned char* data, size_t size) : mData(data), mSize(size) {}

  bool failed() const { return mFailed; }
  size_t remaining() const { return mSize - mPos; }

  bool fail(const char* what) {
    if (!mFailed) {
      IMLOGD("parse_data: malformed %s at offset %zu of %zu", what, mPos, mSize);
    }
    mFailed = true;
    return false;
  }

  bool outOfMemory() {
    if (!mFailed) IMLOGD("parse_data: no memory at offset %zu of %zu", mPos, mSize);
    mFailed = true;
    return false;
  }

  bool skip(int32_t length, const char* what) {
    if (mFailed) return false;
    if (length < 0 || static_cast<size_t>(length) > remaining()) return fail(what);
    mPos += static_cast<size_t>(length);
    return true;
  }

  bool readI32(int32_t* value, const char* what) {
    if (mFailed) return false;
    if (remaining() < sizeof(int32_t)) return fail(what);
    *value = loadI32(mData + mPos);
    mPos += sizeof(int32_t);
    return true;
  }

  // Reads a count whose entries take at least minEntrySize bytes each, so an
  // impossible count is refused before anything is allocated for it.
  bool readCount(int32_t* value, size_t minEntrySize, const char* what) {
    if (!readI32(value, what)) return false;
    return checkCount(*value, minEntrySize, what);
  }

  bool checkCount(int32_t count, size_t minEntrySize, const char* what) {
    if (mFailed) return false;
    if (count < 0 || static_cast<size_t>(count) > remaining() / minEntrySize) return fail(what);
    return true;
  }

  // Copies count records of recordSize bytes into a new block. An empty list
  // still gets a (one-byte) block, so null always means "missing".
  void* copy(int32_t count, size_t recordSize, const char* what) {
    if (!checkCount(count, recordSize, what)) return nullptr;
    size_t length = static_cast<size_t>(count) * recordSize;
    void* block = malloc(length > 0 ? length : 1);
    if (!block) {
      outOfMemory();
      return nullptr;
    }
    memcpy(block, mData + mPos, length);
    mPos += length;
    return block;
  }

  template <typename T>
  T* copyRecords(int32_t count, const char* what) {
    return static_cast<T*>(copy(count, sizeof(T), what));
  }

  // Copies a fixed-width text field into a block one byte longer that ends
  // with a NUL, so the text can be read as a C string.
  char* copyText(size_t width, const char* what) {
    if (mFailed) return nullptr;
    if (remaining() < width) {
      fail(what);
      return nullptr;
    }
    char* block = static_cast<char*>(malloc(width + 1));
    if (!block) {
      outOfMemory();
      return nullptr;
    }
    memcpy(block, mData + mPos, width);
    block[width] = '\0';
    mPos += width;
    return block;
  }

 private:
  const unsigned char* mData;
  size_t mSize;
  size_t mPos = 0;
  bool mFailed = false;
};

template <typename T>
T** newPointerArray(Reader& reader, int32_t count) {
  T** array = static_cast<T**>(calloc(count > 0 ? static_cast<size_t>(count) : 1, sizeof(T*)));
  if (!array) reader.outOfMemory();
  return array;
}

// Header, skipped block, end marker, building record, floor lists and outline.
bool readBuildingPart(Reader& reader, Building* building, int32_t* endMarker) {
  building->header = reader.copyRecords<Data_Header>(1, "data header");
  if (!building->header) return false;
  if (!reader.skip(building->header->skipLength, "skip length") ||
      !reader.readI32(endMarker, "sections end marker"))
    return false;
  Building_Info* info = reader.copyRecords<Building_Info>(1, "building record");
  building->info = info;
  if (!info) return false;

  int32_t floorCount = info->floorCount;
  // Floor block i is described by entry i of the lists, so lists shorter than
  // the floor blocks would send readers past their end.
  if (floorCount != building->header->floorCount) return reader.fail("floor count pair");
  const size_t perFloor = sizeof(int32_t) + kFloorNameSize + kFloorShortNameSize;
  if (!reader.checkCount(floorCount, perFloor, "floor list count")) return false;
  building->floorNumbers = reader.copyRecords<int32_t>(floorCount, "floor numbers");
  if (!building->floorNumbers) return false;
  building->floorNames = newPointerArray<char>(reader, floorCount);
  if (!building->floorNames) return false;
  for (int32_t i = 0; i < floorCount; ++i) {
    building->floorNames[i] = reader.copyText(kFloorNameSize, "floor name");
    if (!building->floorNames[i]) return false;
  }
  building->floorShortNames = newPointerArray<char>(reader, floorCount);
  if (!building->floorShortNames) return false;
  for (int32_t i = 0; i < floorCount; ++i) {
    building->floorShortNames[i] = reader.copyText(kFloorShortNameSize, "floor short name");
    if (!building->floorShortNames[i]) return false;
  }
  building->outline = reader.copyRecords<Offset_Point>(info->outlineCount, "building outline");
  return building->outline != nullptr;
}

bool readRegions(Reader& reader, Floor* floor) {
  int32_t count = floor->header->regionCount;
  if (!reader.checkCount(count, sizeof(int32_t), "region count")) return false;
  floor->regions = newPointerArray<Region>(reader, count);
  if (!floor->regions) return false;
  for (int32_t i = 0; i < count; ++i) {
    Region* region = static_cast<Region*>(calloc(1, sizeof(Region)));
    floor->regions[i] = region;
    if (!region) return reader.outOfMemory();
    if (!reader.readI32(&region->pointCount, "region point count")) return false;
    region->points = reader.copyRecords<Offset_Point>(region->pointCount, "region points");
    if (!region->points) return false;
  }
  return true;
}

bool readShops(Reader& reader, Floor* floor) {
  int32_t count = floor->header->shopCount;
  if (!reader.checkCount(count, sizeof(Shop), "shop count")) return false;
  floor->shops = newPointerArray<Shop_Item>(reader, count);
  if (!floor->shops) return false;
  for (int32_t i = 0; i < count; ++i) {
    Shop_Item* item = static_cast<Shop_Item*>(calloc(1, sizeof(Shop_Item)));
    floor->shops[i] = item;
    if (!item) return reader.outOfMemory();
    item->shop = reader.copyRecords<Shop>(1, "shop record");
    if (!item->shop) return false;
    item->points = reader.copyRecords<Offset_Point>(item->shop->pointCount, "shop outline");
    if (!item->points) return false;
  }
  return true;
}

bool readFloor(Reader& reader, Floor* floor) {
  floor->header = reader.copyRecords<Floor_Header>(1, "floor header");
  if (!floor->header || !readRegions(reader, floor) || !readShops(reader, floor)) return false;
  floor->pubs = reader.copyRecords<Pub_Con>(floor->header->pubCount, "first facility list");
  if (!floor->pubs) return false;
  floor->cons = reader.copyRecords<Pub_Con>(floor->header->conCount, "second facility list");
  return floor->cons != nullptr;
}

bool readFloors(Reader& reader, Building* building) {
  int32_t count = building->header->floorCount;
  if (!reader.checkCount(count, sizeof(Floor_Header), "floor count")) return false;
  building->floors = newPointerArray<Floor>(reader, count);
  if (!building->floors) return false;
  for (int32_t i = 0; i < count; ++i) {
    Floor* floor = static_cast<Floor*>(calloc(1, sizeof(Floor)));
    building->floors[i] = floor;
    if (!floor) return reader.outOfMemory();
    if (!readFloor(reader, floor)) return false;
  }
  return true;
}

bool readAuxGroup(Reader& reader, Aux_Group* group) {
  group->header = reader.copyRecords<Aux_Group_Header>(1, "group header");
  if (!group->header) return false;
  const Aux_Group_Header& header = *group->header;
  group->aRecords =
      static_cast<unsigned char*>(reader.copy(header.aCount, kAuxARecordSize, "group a records"));
  if (!group->aRecords) return false;
  if (!reader.checkCount(header.bCount, kAuxBRecordSize, "group b count")) return false;
  group->bItems = newPointerArray<Aux_Item>(reader, header.bCount);
  if (!group->bItems) return false;
  for (int32_t i = 0; i < header.bCount; ++i) {
    Aux_Item* item = static_cast<Aux_Item*>(calloc(1, sizeof(Aux_Item)));
    group->bItems[i] = item;
    if (!item) return reader.outOfMemory();
    item->record = static_cast<unsigned char*>(reader.copy(1, kAuxBRecordSize, "group b record"));
    if (!item->record) return false;
    int32_t pointCount = loadI32(item->record + kAuxBPointCountOffset);
    item->points = reader.copyRecords<Offset_Point>(pointCount, "group b points");
    if (!item->points) return false;
  }
  group->cRecords =
      static_cast<unsigned char*>(reader.copy(header.cCount, kAuxCRecordSize, "group c records"));
  return group->cRecords != nullptr;
}

bool readAuxSection1(Reader& reader, Building* building) {
  Aux_Section1* section = static_cast<Aux_Section1*>(calloc(1, sizeof(Aux_Section1)));
  building->auxSection1 = section;
  if (!section) return reader.outOfMemory();
  section->counts = reader.copyRecords<Aux_Counts>(1, "first section counts");
  if (!section->counts) return false;
  int32_t valueCount = section->counts->first;
  int32_t groupCount = section->counts->second;
  if (!reader.checkCount(valueCount, kAuxValueSize, "first section value count")) return false;
  section->values = newPointerArray<unsigned char>(reader, valueCount);
  if (!section->values) return false;
  for (int32_t i = 0; i < valueCount; ++i) {
    section->values[i] =
        static_cast<unsigned char*>(reader.copy(1, kAuxValueSize, "first section value"));
    if (!section->values[i]) return false;
  }
  if (!reader.checkCount(groupCount, sizeof(Aux_Group_Header), "first section group count"))
    return false;
  section->groups = newPointerArray<Aux_Group>(reader, groupCount);
  if (!section->groups) return false;
  for (int32_t i = 0; i < groupCount; ++i) {
    Aux_Group* group = static_cast<Aux_Group*>(calloc(1, sizeof(Aux_Group)));
    section->groups[i] = group;
    if (!group) return reader.outOfMemory();
    if (!readAuxGroup(reader, group)) return false;
  }
  return true;
}

bool readAuxSection2(Reader& reader, Building* building) {
  Aux_Section2* section = static_cast<Aux_Section2*>(calloc(1, sizeof(Aux_Section2)));
  building->auxSection2 = section;
  if (!section) return reader.outOfMemory();
  section->counts = reader.copyRecords<Aux_Counts>(1, "second section counts");
  if (!section->counts) return false;
  section->first = static_cast<unsigned char*>(
      reader.copy(section->counts->first, kAux2RecordSize, "second section first list"));
  if (!section->first) return false;
  section->second = static_cast<unsigned char*>(
      reader.copy(section->counts->second, kAux2RecordSize, "second section second list"));
  return section->second != nullptr;
}

// Which optional sections follow the floors depends on the marker, the
// sections' present words and the format variant; the order of these tests
// keeps data of every variant the service has produced readable.
bool readOptionalSections(Reader& reader, Building* building, int32_t endMarker) {
  const Data_Header& header = *building->header;
  if (header.sectionsMarker == endMarker) return true;
  int32_t present = 0;
  int32_t skip = 0;
  if (!reader.readI32(&present, "first section header") ||
      !reader.readI32(&skip, "first section header"))
    return false;
  if (present != 0) {
    if (!reader.skip(skip, "first section skip") || !readAuxSection1(reader, building))
      return false;
    if (header.formatVariant == 2) return true;
  } else {
    if (header.formatVariant == 2) return true;
    if (!reader.skip(skip, "first section skip")) return false;
  }
  if (!reader.readI32(&present, "second section header") ||
      !reader.readI32(&skip, "second section header"))
    return false;
  if (present == 0 && header.formatVariant == 3) return true;
  return reader.skip(skip, "second section skip") && readAuxSection2(reader, building);
}

// Builds the tree from the decompressed data; null when it is malformed.
Building* decodeRecords(const unsigned char* data, size_t size) {
  Building* building = static_cast<Building*>(calloc(1, sizeof(Building)));
  if (!building) return nullptr;
  Reader reader(data, size);
  int32_t endMarker = 0;
  bool ok = readBuildingPart(reader, building, &endMarker) && readFloors(reader, building) &&
            readOptionalSections(reader, building, endMarker);
  if (!ok) {
    release_building_data(building);
    return nullptr;
  }
  return building;
}

void releaseFloor(Floor* floor) {
  if (floor->header) {
    if (floor->regions) {
      for (int32_t i = 0; i < floor->header->regionCount; ++i) {
        Region* region = floor->regions[i];
        if (!region) continue;
        free(region->points);
        free(region);
      }
    }
    if (floor->shops) {
      for (int32_t i = 0; i < floor->header->shopCount; ++i) {
        Shop_Item* item = floor->shops[i];
        if (!item) continue;
        free(item->shop);
        free(item->points);
        free(item);
      }
    }
  }
  free(floor->regions);
  free(floor->shops);
  free(floor->pubs);
  free(floor->cons);
  free(floor->header);
  free(floor);
}

void releaseAuxGroup(Aux_Group* group) {
  if (group->header && group->bItems) {
    for (int32_t i = 0; i < group->header->bCount; ++i) {
      Aux_Item* item = group->bItems[i];
      if (!item) continue;
      free(item->record);
      free(item->points);
      free(item);
    }
  }
  free(group->bItems);
  free(group->aRecords);
  free(group->cRecords);
  free(group->header);
  free(group);
}

void releaseAuxSection1(Aux_Section1* section) {
  if (section->counts) {
    if (section->values) {
      for (int32_t i = 0; i < section->counts->first; ++i) free(section->values[i]);
    }
    if (section->groups) {
      for (int32_t i = 0; i < section->counts->second; ++i) {
        if (section->groups[i]) releaseAuxGroup(section->groups[i]);
      }
    }
  }
  free(section->values);
  free(section->groups);
  free(section->counts);
  free(section);
}

void releaseAuxSection2(Aux_Section2* section) {
  free(section->first);
  free(section->second);
  free(section->counts);
  free(section);
}

void releaseNameList(char** names, const Building_Info* info) {
  if (!names) return;
  if (info) {
    for (int32_t i = 0; i < info->floorCount; ++i) free(names[i]);
  }
  free(names);
}

}  // namespace

void setScrambleKey(uint64_t key) { gScrambleKey.store(key, std::memory_order_relaxed); }

uint64_t getScrambleKey() { return gScrambleKey.load(std::memory_order_relaxed); }

unsigned char* decryption(unsigned char* payload, int** lengthOut) {
  if (!payload) return nullptr;
  int* length = reinterpret_cast<int*>(payload);
  if (lengthOut) *lengthOut = length;
  int32_t n = loadI32(payload);
  if (n < 0) return nullptr;
  return unscramble(payload + sizeof(int32_t), static_cast<size_t>(n));
}

Building* parse_data(unsigned char* payload) {
  if (!payload) return nullptr;
  // The trusted form believes the prefix: the buffer holds the prefix and n bytes.
  int32_t n = loadI32(payload);
  size_t size = sizeof(int32_t) + (n > 0 ? static_cast<size_t>(n) : 0);
  return parse_data(static_cast<const unsigned char*>(payload), size);
}

Building* parse_data(const unsigned char* payload, size_t payloadSize) {
  IMLOG_TRACE("parse_data");
  if (!payload || payloadSize < sizeof(int32_t)) {
    IMLOGD("parse_data: payload of %zu bytes has no length prefix", payload ? payloadSize : 0);
    return nullptr;
  }
  int32_t n = loadI32(payload);
  if (n < static_cast<int32_t>(kLzmaHeaderSize) ||
      static_cast<size_t>(n) > payloadSize - sizeof(int32_t)) {
    IMLOGD("parse_data: length prefix %d does not fit a payload of %zu bytes", n, payloadSize);
    return nullptr;
  }
  unsigned char* body = unscramble(payload + sizeof(int32_t), static_cast<size_t>(n));
  if (!body) return nullptr;
  size_t size = 0;
  unsigned char* data = decompressBody(body, static_cast<size_t>(n), &size);
  free(body);
  if (!data) return nullptr;
  Building* building = decodeRecords(data, size);
  free(data);
  return building;
}

void release_building_data(Building* building) {
  if (!building) return;
  if (building->floors && building->header) {
    for (int32_t i = 0; i < building->header->floorCount; ++i) {
      if (building->floors[i]) releaseFloor(building->floors[i]);
    }
  }
  free(building->floors);
  releaseNameList(building->floorNames, building->info);
  releaseNameList(building->floorShortNames, building->info);
  if (building->auxSection1) releaseAuxSection1(building->auxSection1);
  if (building->auxSection2) releaseAuxSection2(building->auxSection2);
  free(building->outline);
  free(building->floorNumbers);
  free(building->info);
  free(building->header);
  free(building);
}

size_t fieldLength(const char* field, size_t width) {
  if (!field) return 0;
  const void* nul = memchr(field, '\0', width);
  return nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : width;
}

}  // namespace indoor_parser
