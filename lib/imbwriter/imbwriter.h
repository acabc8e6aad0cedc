// Writer of building blobs: the mirror of the engine's decoder
// (core/IndoorDataParser/indoorparser.h). It turns plain records into the
// decompressed record stream, compresses it as an LZMA-alone stream (5
// property bytes, u64 size, no end marker), scrambles it and wraps it as the
// payload (i32 length + body) and the service response (status byte +
// payload). Used by the imb-pack tool, by tests and by data generators.
//
// Every function reports failure by returning false with a message that names
// the offending field by its path, e.g.
//   "floors[0].shops[3].name: 70 bytes, field holds 64".
// Texts are UTF-8 and are never cut: a text longer than its field is refused.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace imbwriter {

// Status byte of a response that carries a payload.
constexpr uint8_t kStatusOk = 0;

// Widths of the fixed text fields, in bytes.
constexpr size_t kBuildingIdWidth = 12;
constexpr size_t kBuildingSourceIdWidth = 12;
constexpr size_t kBuildingNameWidth = 64;
constexpr size_t kFloorIdWidth = 40;
constexpr size_t kFloorNameWidth = 32;
constexpr size_t kFloorShortNameWidth = 8;
constexpr size_t kShopNameWidth = 64;
constexpr size_t kShopCmsIdWidth = 12;
constexpr size_t kShopSourceIdWidth = 24;
constexpr size_t kShopBrandIdWidth = 15;
constexpr size_t kCategoryWidth = 8;
constexpr size_t kTypeCodeWidth = 8;
constexpr size_t kPubConSourceIdWidth = 24;
constexpr size_t kPubConNameWidth = 24;
constexpr size_t kPubConCmsIdWidth = 12;

// Widths of the carried (uninterpreted) records of the optional sections.
// Shorter records are padded with zero bytes; longer ones are refused.
constexpr size_t kAuxValueWidth = 8;
constexpr size_t kAuxARecordWidth = 158;
constexpr size_t kAuxBRecordWidth = 168;  // the i32 point count that follows is written from points
constexpr size_t kAuxCRecordWidth = 162;
constexpr size_t kAux2RecordWidth = 24;

using Bytes = std::vector<uint8_t>;

// A position relative to the building origin, in millionths of a degree.
struct Point {
  int32_t dx = 0;  // longitude difference
  int32_t dy = 0;  // latitude difference
};

using Ring = std::vector<Point>;

struct ShopRecord {
  std::string name;      // up to 64 bytes
  std::string cmsId;     // up to 12 bytes
  std::string sourceId;  // up to 24 bytes
  std::string brandId;   // up to 15 bytes, decimal text
  std::string category;  // up to 8 bytes, decimal text
  std::string typeCode;  // up to 8 bytes
  Ring outline;
  std::array<uint8_t, 24> reserved{};  // carried, not interpreted
};

// A facility of one of the two point-like lists of a floor.
struct PubConRecord {
  std::string sourceId;  // up to 24 bytes
  std::string name;      // up to 24 bytes
  std::string cmsId;     // up to 12 bytes
  std::string category;  // up to 8 bytes
  std::string typeCode;  // up to 8 bytes
  Point location;
};

struct FloorRecord {
  std::string floorId;    // up to 40 bytes
  int8_t number = 0;      // signed floor number; written to the floor list and the floor header
  std::string name;       // up to 32 bytes
  std::string shortName;  // up to 8 bytes
  std::vector<Ring> regions;
  std::vector<ShopRecord> shops;
  std::vector<PubConRecord> pubs;  // first facility list
  std::vector<PubConRecord> cons;  // second facility list
};

// A 172-byte record of a group: 168 carried bytes, then the point count.
struct AuxItemRecord {
  Bytes record;  // up to kAuxBRecordWidth bytes
  Ring points;
};

struct AuxGroupRecord {
  uint8_t flag = 0;             // first byte of the 13-byte group header
  std::vector<Bytes> aRecords;  // each up to kAuxARecordWidth bytes
  std::vector<AuxItemRecord> bItems;
  std::vector<Bytes> cRecords;  // each up to kAuxCRecordWidth bytes
};

struct Aux1Content {
  std::vector<Bytes> values;  // each up to kAuxValueWidth bytes
  std::vector<AuxGroupRecord> groups;
};

struct Aux2Content {
  std::vector<Bytes> first;   // each up to kAux2RecordWidth bytes
  std::vector<Bytes> second;  // each up to kAux2RecordWidth bytes
};

// One optional section: its header (present word, skip length), the skipped
// bytes and, when the decoder reads it, its content.
struct Aux1Section {
  bool present = false;  // content is written (and read) only when present
  Bytes skip;
  Aux1Content content;
};

struct Aux2Section {
  // With formatVariant 3 an absent section has no content; with variants
  // other than 2 and 3 the content is read even when absent.
  bool present = false;
  Bytes skip;
  Aux2Content content;
};

// What follows the floor blocks. When `follow` is false the header's
// sections marker equals the end marker and the decoder stops after the
// floors; when it is true the marker is written as the end marker with its
// lowest bit flipped. With formatVariant 2 the data ends after the first
// section.
// Content that the decoder would not read is refused rather than dropped.
struct OptionalSections {
  bool follow = false;
  Aux1Section aux1;
  Aux2Section aux2;
};

struct BuildingRecord {
  int32_t dataVersion = 1;
  int32_t formatVariant = 1;           // 2, 3 or another value: which sections may follow
  std::string buildingId;              // up to 12 bytes; the host's identifier
  std::string sourceId;                // up to 12 bytes
  std::string name;                    // up to 64 bytes
  std::string altName;                 // up to 64 bytes
  int8_t defaultFloor = 0;             // a floor number; -1 is written as 0xFF
  std::array<uint8_t, 11> reserved{};  // bytes 153-163 of the building record, carried
  double originLatitude = 0.0;         // degrees
  double originLongitude = 0.0;        // degrees
  Ring outline;
  std::vector<FloorRecord> floors;
  Bytes headerSkip;               // uninterpreted bytes after the data header
  int32_t sectionsEndMarker = 0;  // value of the end marker word
  OptionalSections sections;
  Bytes trailing;  // bytes after everything the decoder reads (it ignores them)
};

// The key that imcore was built with (the CMake cache variable
// IM_SCRAMBLE_KEY), i.e. what the engine uses unless the host sets another.
uint64_t defaultScrambleKey();

// Checks the building and appends its decompressed record stream to *out:
// data header, skipped bytes, end marker, building record, floor lists,
// outline, floor blocks and optional sections, little-endian and packed.
// Returns false with *error naming the first field that does not fit.
bool encodeRecords(const BuildingRecord& building, Bytes* out, std::string* error);

// Compresses data as an LZMA-alone stream in the SDK form: 5 property bytes,
// the u64 size, then the stream without end marker. Sets *out to the result.
bool compressLzmaAlone(const Bytes& data, Bytes* out, std::string* error);

// XORs bytes in place with the key taken in little-endian byte order (byte i
// with key byte i mod 8). Scrambling twice restores the input.
void scramble(Bytes* bytes, uint64_t key);

// Sets *payload to the i32 length of body followed by body scrambled with key.
// Fails only for bodies of 2^31 bytes or more.
bool makePayload(const Bytes& body, uint64_t key, Bytes* payload, std::string* error);

// The service response: the status byte followed by the payload (empty for
// the error statuses 1 to 3).
Bytes makeResponse(uint8_t status, const Bytes& payload);

// encodeRecords, compressLzmaAlone and makePayload in one step.
bool encodePayload(const BuildingRecord& building, uint64_t key, Bytes* payload,
                   std::string* error);

// encodePayload wrapped as a response with status kStatusOk.
bool encodeResponse(const BuildingRecord& building, uint64_t key, Bytes* response,
                    std::string* error);

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(const std::string& text);

}  // namespace imbwriter
