// Decoder of the building blob the building-data service delivers: the
// payload (an i32 length and a scrambled body) is unscrambled, the body (an
// LZMA-alone stream) is decompressed, and the packed little-endian records are
// copied into a tree of separately malloc'd blocks that the rest of the engine
// reads. Nothing in the tree points into the decompressed buffer.
//
// Text fields are fixed-width, NUL-padded UTF-8 and are NOT NUL-terminated when
// the text fills the field: read them with `fieldLength`. The
// floor name blocks are the exception: they carry one extra NUL byte.
//
// The records are packed, so their members may lie at misaligned addresses:
// read them by value; never keep a pointer or reference to a member.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace indoor_parser {

#pragma pack(push, 1)

// First record of the decompressed data.
struct Data_Header {
  int32_t dataVersion;     // version of this building's data (the cache file starts with it)
  int32_t formatVariant;   // 2, 3 or other: which optional sections may follow the floors
  int32_t floorCount;      // number of floor blocks
  int32_t sectionsMarker;  // equal to the sections end marker: nothing follows the floors
  int32_t skipLength;      // uninterpreted bytes between this header and the end marker
};

// A position in degrees; the origin of every offset in a building.
struct Geo_Point {
  double latitude;
  double longitude;
};

// Longitude and latitude minus the building origin's, in millionths of a degree.
struct Offset_Point {
  int32_t dx;
  int32_t dy;
};

struct Building_Info {
  char buildingId[12];  // the host's identifier; names the cache file
  char sourceId[12];    // identifier of the building feature
  char name[64];
  char altName[64];
  int8_t defaultFloor;  // floor number shown first (signed: basements are negative)
  unsigned char reserved[11];
  Geo_Point origin;
  int32_t floorCount;    // entries of the floor number, name and short-name lists
  int32_t outlineCount;  // points of the building outline
};

struct Floor_Header {
  char floorId[40];
  int8_t floorNumber;  // same number space as the floor number list and defaultFloor
  int32_t shopCount;
  int32_t pubCount;  // records of the first facility list
  int32_t conCount;  // records of the second facility list
  int32_t regionCount;
};

struct Shop {
  char name[64];
  char cmsId[12];
  char sourceId[24];
  char brandId[15];  // decimal text
  char category[8];  // decimal text
  char typeCode[8];
  int32_t pointCount;  // outline points that follow the record
  unsigned char reserved[24];
};

// A facility of one of the two point-like lists.
struct Pub_Con {
  char sourceId[24];
  char name[24];
  char cmsId[12];
  char category[8];  // decimal text
  char typeCode[8];
  Offset_Point location;
};

// The two counts that open an optional section's content.
struct Aux_Counts {
  int32_t first;   // Aux_Section1: valueCount; Aux_Section2: firstCount
  int32_t second;  // Aux_Section1: groupCount; Aux_Section2: secondCount
};

// Header of a group of the first optional section.
struct Aux_Group_Header {
  uint8_t flag;  // carried, not interpreted
  int32_t aCount;
  int32_t bCount;
  int32_t cCount;
};

#pragma pack(pop)

static_assert(sizeof(Data_Header) == 20, "Data_Header is 20 bytes");
static_assert(sizeof(Building_Info) == 188, "Building_Info is 188 bytes");
static_assert(sizeof(Geo_Point) == 16, "Geo_Point is 16 bytes");
static_assert(sizeof(Offset_Point) == 8, "Offset_Point is 8 bytes");
static_assert(sizeof(Floor_Header) == 57, "Floor_Header is 57 bytes");
static_assert(sizeof(Shop) == 159, "Shop is 159 bytes");
static_assert(sizeof(Pub_Con) == 84, "Pub_Con is 84 bytes");
static_assert(sizeof(Aux_Counts) == 8, "Aux_Counts is 8 bytes");
static_assert(sizeof(Aux_Group_Header) == 13, "Aux_Group_Header is 13 bytes");
static_assert(offsetof(Building_Info, defaultFloor) == 152 &&
                  offsetof(Building_Info, origin) == 164 &&
                  offsetof(Building_Info, floorCount) == 180,
              "Building_Info field offsets");
static_assert(offsetof(Floor_Header, shopCount) == 41 && offsetof(Floor_Header, regionCount) == 53,
              "Floor_Header field offsets");
static_assert(offsetof(Shop, brandId) == 100 && offsetof(Shop, pointCount) == 131,
              "Shop field offsets");
static_assert(offsetof(Pub_Con, location) == 76, "Pub_Con field offsets");

// Widths of the uninterpreted records of the optional sections.
enum {
  kFloorNameSize = 32,
  kFloorShortNameSize = 8,
  kAuxValueSize = 8,
  kAuxARecordSize = 158,
  kAuxBRecordSize = 172,
  kAuxBPointCountOffset = 168,  // i32 point count inside a 172-byte record
  kAuxCRecordSize = 162,
  kAux2RecordSize = 24,
};

// One outline polygon of a floor.
struct Region {
  int32_t pointCount;
  Offset_Point* points;  // pointCount points (a valid block even when empty)
};

// A shop record with its outline.
struct Shop_Item {
  Shop* shop;
  Offset_Point* points;  // shop->pointCount points
};

struct Floor {
  Floor_Header* header;
  Region** regions;   // header->regionCount entries
  Shop_Item** shops;  // header->shopCount entries
  Pub_Con* pubs;      // header->pubCount contiguous records
  Pub_Con* cons;      // header->conCount contiguous records
};

// A 172-byte record of a group with the points its count announces.
struct Aux_Item {
  unsigned char* record;  // kAuxBRecordSize bytes
  Offset_Point* points;   // the i32 at kAuxBPointCountOffset of the record
};

struct Aux_Group {
  Aux_Group_Header* header;
  unsigned char* aRecords;  // header->aCount * kAuxARecordSize bytes
  Aux_Item** bItems;        // header->bCount entries
  unsigned char* cRecords;  // header->cCount * kAuxCRecordSize bytes
};

// Carried content of the first optional section.
struct Aux_Section1 {
  Aux_Counts* counts;      // first: valueCount, second: groupCount
  unsigned char** values;  // valueCount blocks of kAuxValueSize bytes
  Aux_Group** groups;      // groupCount entries
};

// Carried content of the second optional section.
struct Aux_Section2 {
  Aux_Counts* counts;     // first: firstCount, second: secondCount
  unsigned char* first;   // firstCount * kAux2RecordSize bytes
  unsigned char* second;  // secondCount * kAux2RecordSize bytes
};

// A decoded building. Every pointer is its own malloc'd block owned by the
// building and freed by release_building_data.
struct Building {
  Data_Header* header;
  Building_Info* info;
  Offset_Point* outline;      // info->outlineCount points
  int32_t* floorNumbers;      // info->floorCount numbers
  char** floorNames;          // info->floorCount blocks of kFloorNameSize bytes plus a NUL
  char** floorShortNames;     // info->floorCount blocks of kFloorShortNameSize bytes plus a NUL
  Floor** floors;             // header->floorCount floors, in the order of floorNumbers
  Aux_Section1* auxSection1;  // null when absent
  Aux_Section2* auxSection2;  // null when absent
};

// The key the building-data service scrambles payloads with. The default is
// fixed at build time (CMake cache variable IM_SCRAMBLE_KEY); a host whose
// service uses another key sets it once before decoding. Thread-safe.
void setScrambleKey(uint64_t key);
uint64_t getScrambleKey();

// Returns a malloc'd copy of the payload's body (n bytes, n = the payload's
// leading i32), unscrambled with the current key; the caller frees it. When
// lengthOut is not null it receives a pointer to that length prefix. The
// payload is trusted to hold n bytes after the prefix; returns null when n is
// negative or the allocation fails.
unsigned char* decryption(unsigned char* payload, int** lengthOut);

// Bounds of the decompressed data. A building of 20,000 shops decompresses to
// about 4 MiB at about ten times its compressed size; anything beyond these
// is refused before its memory is reserved (the stream's header announces
// the size), so a small download cannot ask for gigabytes:
//  - at most kMaxDecompressedSize bytes;
//  - at most kRatioAllowance + kMaxCompressionRatio bytes per compressed byte,
//    up front for the announced size and again while the stream is decoded.
const uint64_t kMaxDecompressedSize = 64ULL << 20;
const uint64_t kMaxCompressionRatio = 256;
const uint64_t kRatioAllowance = 1ULL << 20;

// Decodes a payload whose length prefix is trusted to match the buffer.
// Returns a new building, or null when the data is malformed.
Building* parse_data(unsigned char* payload);

// Decodes a payload of payloadSize bytes, rejecting a length prefix that is
// negative, below 13 or larger than payloadSize - 4. Use this form for data
// from outside (downloads, cache files). Returns null when malformed.
Building* parse_data(const unsigned char* payload, size_t payloadSize);

// Frees the whole tree of a building from parse_data; null does nothing.
void release_building_data(Building* building);

// Length of a fixed-width text field: bytes up to the first NUL or the width.
size_t fieldLength(const char* field, size_t width);

}  // namespace indoor_parser
