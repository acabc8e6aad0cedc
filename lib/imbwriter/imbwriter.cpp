/*
 * Serialises a BuildingRecord into the binary blob the decoder reads. encodeRecords() writes the
 * little-endian record stream, compressLzmaAlone() packs it, makePayload() scrambles the packed
 * bytes and puts their length in front, and makeResponse() adds a status byte; encodePayload() and
 * encodeResponse() chain these steps and stop at the first failure. One Encoder is handed through
 * the encode functions, and the sequence of their calls is the layout of the stream, so swapping
 * two calls changes the format. Results are built in local buffers and reach the caller only on
 * success.
 */
#include "imbwriter.h"

#include <lzma.h>

#include <cstring>

#ifndef IM_SCRAMBLE_KEY_DEFAULT
#define IM_SCRAMBLE_KEY_DEFAULT 0x9E3779B97F4A7C15ULL
#endif

namespace imbwriter {

namespace {

// The decoder refuses decompressed sizes from 2^31 on.
constexpr uint64_t kSizeLimit = 1ULL << 31;

// The member brings its own dot: "floors[0]", ".shops" and 3 give "floors[0].shops[3]", while
// top-level callers pass an empty path and plain "floors".
std::string indexed(const std::string& path, const char* member, size_t index) {
  return path + member + "[" + std::to_string(index) + "]";
}

// Appends little-endian values and checked fields to a byte vector; the first
// failure is kept in mError and stops the encoding.
class Encoder {
 public:
  // Borrows the vector, which has to outlive the encoder.
  explicit Encoder(Bytes* out) : mOut(out) {}

  bool failed() const { return !mError.empty(); }
  const std::string& error() const { return mError; }

  // Returns false so that a check can report and leave in one statement. The message must not be
  // empty, because failed() takes an empty mError to mean success.
  bool fail(const std::string& message) {
    if (mError.empty()) mError = message;
    return false;
  }

  void u8(uint8_t value) { mOut->push_back(value); }

  void i32(int32_t value) {
    // Shifting the unsigned form gives two's complement bytes on any host: -2 is written as FE FF
    // FF FF.
    uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) mOut->push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }

  void u64(uint64_t value) {
    for (int i = 0; i < 8; ++i) mOut->push_back(static_cast<uint8_t>(value >> (8 * i)));
  }

  void f64(double value) {
    uint64_t bits;
    // Copies the bit pattern, since a cast would convert the number: 1.0 becomes
    // 0x3FF0000000000000 and is written as six zero bytes, F0, 3F.
    std::memcpy(&bits, &value, sizeof bits);
    u64(bits);
  }

  void raw(const uint8_t* bytes, size_t length) {
    mOut->insert(mOut->end(), bytes, bytes + length);
  }

  void zeros(size_t length) { mOut->insert(mOut->end(), length, 0); }

  // A count written as i32; collections that large cannot fit the format.
  bool count(size_t value, const std::string& path) {
    if (value > static_cast<size_t>(INT32_MAX)) {
      return fail(path + ": " + std::to_string(value) + " entries, the format holds at most " +
                  std::to_string(INT32_MAX));
    }
    i32(static_cast<int32_t>(value));
    return true;
  }

  // A NUL-padded text field. The text must be valid UTF-8 without NUL bytes
  // (a NUL would end it early) and fit the field whole: cutting it could
  // split a character and would silently change the data.
  bool text(const std::string& value, size_t width, const std::string& path) {
    // Has to come before the padding, where width - value.size() would wrap around for a longer
    // text. A text of exactly width bytes is accepted and then has no NUL after it.
    if (value.size() > width) {
      return fail(path + ": " + std::to_string(value.size()) + " bytes, field holds " +
                  std::to_string(width));
    }
    if (value.find('\0') != std::string::npos) return fail(path + ": contains a NUL byte");
    if (!isValidUtf8(value)) return fail(path + ": not valid UTF-8");
    raw(reinterpret_cast<const uint8_t*>(value.data()), value.size());
    zeros(width - value.size());
    return true;
  }

  // A carried record, padded with zero bytes to its width.
  bool record(const Bytes& value, size_t width, const std::string& path) {
    // Only a longer record is refused; a shorter one is filled up with zero bytes, so its original
    // length cannot be told from the output.
    if (value.size() > width) {
      return fail(path + ": " + std::to_string(value.size()) + " bytes, record holds " +
                  std::to_string(width));
    }
    raw(value.data(), value.size());
    zeros(width - value.size());
    return true;
  }

  // Bytes preceded by nothing: their length is written by the caller.
  bool block(const Bytes& value, const std::string& path) {
    if (value.size() > static_cast<size_t>(INT32_MAX)) return fail(path + ": too long");
    raw(value.data(), value.size());
    return true;
  }

  void point(const Point& p) {
    i32(p.dx);
    i32(p.dy);
  }

  // Writes no count. The caller does that earlier, and not always directly before the points:
  // encodeShop() puts the reserved bytes in between.
  void points(const Ring& ring) {
    for (const Point& p : ring) point(p);
  }

  // The number of records is not written here either; callers write it first, along with the
  // counts of the neighbouring lists.
  bool records(const std::vector<Bytes>& list, size_t width, const std::string& path,
               const char* member) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (!record(list[i], width, indexed(path, member, i))) return false;
    }
    return true;
  }

 private:
  Bytes* mOut;
  std::string mError;
};

bool encodeBuildingInfo(Encoder& e, const BuildingRecord& b) {
  if (!e.text(b.buildingId, kBuildingIdWidth, "buildingId") ||
      !e.text(b.sourceId, kBuildingSourceIdWidth, "sourceId") ||
      !e.text(b.name, kBuildingNameWidth, "name") ||
      !e.text(b.altName, kBuildingNameWidth, "altName"))
    return false;
  // Keeps the low byte, so a default floor of -1 is stored as 0xFF.
  e.u8(static_cast<uint8_t>(b.defaultFloor));
  e.raw(b.reserved.data(), b.reserved.size());
  e.f64(b.originLatitude);
  e.f64(b.originLongitude);
  // Only the size of the outline is written here; encodeRecords() writes its points after the
  // floor lists. The floor count repeats the one near the start of the stream.
  return e.count(b.floors.size(), "floors") && e.count(b.outline.size(), "outline");
}

// Stored by column, not by floor: for two floors the order is number 0, number 1, name 0, name 1,
// shortName 0, shortName 1. The loops cannot be merged without changing the format.
bool encodeFloorLists(Encoder& e, const BuildingRecord& b) {
  for (const FloorRecord& floor : b.floors) e.i32(floor.number);
  for (size_t i = 0; i < b.floors.size(); ++i) {
    if (!e.text(b.floors[i].name, kFloorNameWidth, indexed("", "floors", i) + ".name"))
      return false;
  }
  for (size_t i = 0; i < b.floors.size(); ++i) {
    if (!e.text(b.floors[i].shortName, kFloorShortNameWidth,
                indexed("", "floors", i) + ".shortName"))
      return false;
  }
  return true;
}

// The fixed-width fields and the outline's count come first, then the reserved bytes, then the
// points that make the record variable in length.
bool encodeShop(Encoder& e, const ShopRecord& shop, const std::string& path) {
  if (!e.text(shop.name, kShopNameWidth, path + ".name") ||
      !e.text(shop.cmsId, kShopCmsIdWidth, path + ".cmsId") ||
      !e.text(shop.sourceId, kShopSourceIdWidth, path + ".sourceId") ||
      !e.text(shop.brandId, kShopBrandIdWidth, path + ".brandId") ||
      !e.text(shop.category, kCategoryWidth, path + ".category") ||
      !e.text(shop.typeCode, kTypeCodeWidth, path + ".typeCode") ||
      !e.count(shop.outline.size(), path + ".outline"))
    return false;
  e.raw(shop.reserved.data(), shop.reserved.size());
  e.points(shop.outline);
  return true;
}

// Shared by the pubs and cons lists, which have the same layout. The location is a single point
// and needs no count.
bool encodePubCon(Encoder& e, const PubConRecord& p, const std::string& path) {
  if (!e.text(p.sourceId, kPubConSourceIdWidth, path + ".sourceId") ||
      !e.text(p.name, kPubConNameWidth, path + ".name") ||
      !e.text(p.cmsId, kPubConCmsIdWidth, path + ".cmsId") ||
      !e.text(p.category, kCategoryWidth, path + ".category") ||
      !e.text(p.typeCode, kTypeCodeWidth, path + ".typeCode"))
    return false;
  e.point(p.location);
  return true;
}

bool encodeFloor(Encoder& e, const FloorRecord& floor, const std::string& path) {
  if (!e.text(floor.floorId, kFloorIdWidth, path + ".floorId")) return false;
  // The number appears twice in the stream: as an i32 in encodeFloorLists() and as one byte here.
  e.u8(static_cast<uint8_t>(floor.number));
  // The four counts stand together in the order shops, pubs, cons, regions, but the data below
  // starts with the regions. Both orders are part of the format.
  if (!e.count(floor.shops.size(), path + ".shops") ||
      !e.count(floor.pubs.size(), path + ".pubs") || !e.count(floor.cons.size(), path + ".cons") ||
      !e.count(floor.regions.size(), path + ".regions"))
    return false;
  for (size_t i = 0; i < floor.regions.size(); ++i) {
    // Each region has its own point count directly before its points, so an empty region still
    // takes four bytes.
    if (!e.count(floor.regions[i].size(), indexed(path, ".regions", i))) return false;
    e.points(floor.regions[i]);
  }
  for (size_t i = 0; i < floor.shops.size(); ++i) {
    if (!encodeShop(e, floor.shops[i], indexed(path, ".shops", i))) return false;
  }
  for (size_t i = 0; i < floor.pubs.size(); ++i) {
    if (!encodePubCon(e, floor.pubs[i], indexed(path, ".pubs", i))) return false;
  }
  for (size_t i = 0; i < floor.cons.size(); ++i) {
    if (!encodePubCon(e, floor.cons[i], indexed(path, ".cons", i))) return false;
  }
  return true;
}

// Flag and three counts first, then the three lists in the same order. The b items vary in length,
// as each carries its own points, while the a and c records have fixed widths.
bool encodeAuxGroup(Encoder& e, const AuxGroupRecord& group, const std::string& path) {
  e.u8(group.flag);
  if (!e.count(group.aRecords.size(), path + ".aRecords") ||
      !e.count(group.bItems.size(), path + ".bItems") ||
      !e.count(group.cRecords.size(), path + ".cRecords") ||
      !e.records(group.aRecords, kAuxARecordWidth, path, ".aRecords"))
    return false;
  for (size_t i = 0; i < group.bItems.size(); ++i) {
    const AuxItemRecord& item = group.bItems[i];
    std::string itemPath = indexed(path, ".bItems", i);
    if (!e.record(item.record, kAuxBRecordWidth, itemPath + ".record") ||
        !e.count(item.points.size(), itemPath + ".points"))
      return false;
    e.points(item.points);
  }
  return e.records(group.cRecords, kAuxCRecordWidth, path, ".cRecords");
}

// Both counts are written before either list, then all values, then the groups.
bool encodeAux1(Encoder& e, const Aux1Content& content) {
  const std::string path = "sections.aux1.content";
  if (!e.count(content.values.size(), path + ".values") ||
      !e.count(content.groups.size(), path + ".groups") ||
      !e.records(content.values, kAuxValueWidth, path, ".values"))
    return false;
  for (size_t i = 0; i < content.groups.size(); ++i) {
    if (!encodeAuxGroup(e, content.groups[i], indexed(path, ".groups", i))) return false;
  }
  return true;
}

bool encodeAux2(Encoder& e, const Aux2Content& content) {
  const std::string path = "sections.aux2.content";
  // The order of the operands is the order in the stream: both counts, then both lists. The first
  // failure skips the rest.
  return e.count(content.first.size(), path + ".first") &&
         e.count(content.second.size(), path + ".second") &&
         e.records(content.first, kAux2RecordWidth, path, ".first") &&
         e.records(content.second, kAux2RecordWidth, path, ".second");
}

bool isEmpty(const Aux1Content& c) { return c.values.empty() && c.groups.empty(); }
bool isEmpty(const Aux2Content& c) { return c.first.empty() && c.second.empty(); }

// Writes the present flag, the length of the skip bytes and the bytes themselves. A present
// section without skip bytes gives 01 00 00 00 00 00 00 00.
bool sectionHeader(Encoder& e, bool present, const Bytes& skip, const std::string& path) {
  e.i32(present ? 1 : 0);
  return e.count(skip.size(), path + ".skip") && e.block(skip, path + ".skip");
}

// Writes what the decoder reads after the floors, following the same
// decisions it takes; anything it would not read is refused.
bool encodeSections(Encoder& e, const BuildingRecord& b) {
  const OptionalSections& s = b.sections;
  const Aux1Section& aux1 = s.aux1;
  const Aux2Section& aux2 = s.aux2;
  // True as soon as the caller has filled in any part of aux2, so that data which has no place in
  // the stream is reported instead of dropped.
  bool aux2Given = aux2.present || !aux2.skip.empty() || !isEmpty(aux2.content);
  if (!s.follow) {
    if (aux1.present || !aux1.skip.empty() || !isEmpty(aux1.content) || aux2Given)
      return e.fail("sections: sections given but sections.follow is false");
    // Nothing is written in this case: the header value from encodeRecords() already says that no
    // sections follow.
    return true;
  }
  // Skip bytes are still allowed for an absent aux1, since its header is written either way; only
  // content is refused.
  if (!aux1.present && !isEmpty(aux1.content))
    return e.fail("sections.aux1.content: given but sections.aux1.present is false");
  if (!sectionHeader(e, aux1.present, aux1.skip, "sections.aux1")) return false;
  if (aux1.present && !encodeAux1(e, aux1.content)) return false;
  if (b.formatVariant == 2) {
    if (aux2Given)
      return e.fail("sections.aux2: formatVariant 2 ends the data after sections.aux1");
    return true;
  }
  if (!sectionHeader(e, aux2.present, aux2.skip, "sections.aux2")) return false;
  // With formatVariant 3 an absent aux2 ends after its header.
  if (!aux2.present && b.formatVariant == 3) {
    if (!isEmpty(aux2.content))
      return e.fail("sections.aux2.content: formatVariant 3 reads no content when absent");
    return true;
  }
  // For the remaining variants the content is written even when aux2.present is false; empty
  // content then takes eight bytes, two counts of zero.
  return encodeAux2(e, aux2.content);
}

}  // namespace

uint64_t defaultScrambleKey() { return IM_SCRAMBLE_KEY_DEFAULT; }

// Classifies the lead byte by its bit pattern only and leaves overlong and too large values to the
// range test after decoding.
bool isValidUtf8(const std::string& text) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    size_t extra;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // i + extra is the index of the character's last byte. For E2 82 at the end of a two-byte text
    // it is 2, not below n = 2, so the cut-off character is refused.
    if (i + extra >= n) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Indexed by the number of continuation bytes, 1 to 3 here. C0 80 decodes to 0, below the 0x80
    // that one continuation byte requires, and is refused.
    static const uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

bool encodeRecords(const BuildingRecord& building, Bytes* out, std::string* error) {
  // Filled in full before the caller's vector is touched. Some values are still written after a
  // failure, which does no harm because the buffer is then dropped.
  Bytes data;
  Encoder e(&data);
  e.i32(building.dataVersion);
  e.i32(building.formatVariant);
  bool ok = e.count(building.floors.size(), "floors");
  // Flipping the lowest bit with ^ 1 gives a different value for every marker: 0 becomes 1 and 7
  // becomes 6.
  int32_t endMarker = building.sectionsEndMarker;
  // Any value other than the end marker announces the sections.
  e.i32(building.sections.follow ? (endMarker ^ 1) : endMarker);
  ok = ok && e.count(building.headerSkip.size(), "headerSkip") &&
       e.block(building.headerSkip, "headerSkip");
  // The marker itself follows the skip bytes, so the reader has it to compare with the value
  // written before them.
  e.i32(endMarker);
  ok = ok && encodeBuildingInfo(e, building) && encodeFloorLists(e, building);
  // The count for these points was written by encodeBuildingInfo(); the floor lists lie in
  // between.
  if (ok) e.points(building.outline);
  for (size_t i = 0; ok && i < building.floors.size(); ++i) {
    ok = encodeFloor(e, building.floors[i], indexed("", "floors", i));
  }
  // The trailing bytes have no length in front of them, so they have to stay last: they run to the
  // end of the stream.
  ok = ok && encodeSections(e, building) && e.block(building.trailing, "trailing");
  if (ok && data.size() >= kSizeLimit) {
    ok = e.fail("building: " + std::to_string(data.size()) +
                " bytes of records, the format holds less than 2^31");
  }
  if (!ok) {
    if (error) *error = e.error();
    return false;
  }
  // Appends to the output, whereas compressLzmaAlone() and makePayload() replace theirs.
  out->insert(out->end(), data.begin(), data.end());
  return true;
}

// Produces a 13-byte header, five property bytes and the uncompressed size as a little-endian u64,
// followed by the raw LZMA stream.
bool compressLzmaAlone(const Bytes& data, Bytes* out, std::string* error) {
  lzma_options_lzma options;
  // This liblzma call returns true on failure.
  if (lzma_lzma_preset(&options, 6)) {
    if (error) *error = "lzma: preset not supported";
    return false;
  }
  // A dictionary larger than the data only costs the decoder memory.
  uint32_t dict = LZMA_DICT_SIZE_MIN;
  while (dict < data.size() && dict < options.dict_size) dict <<= 1;
  // The dictionary doubles from 4096 bytes until it covers the data or reaches the preset's size:
  // 100000 bytes of data get 131072.
  options.dict_size = dict;
  options.ext_flags = 0;  // no end marker: the size in the header ends the stream
  lzma_set_ext_size(options, data.size());
  // liblzma finds the end of the filter list by the LZMA_VLI_UNKNOWN entry.
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

  Bytes result(13);
  if (lzma_properties_encode(&filters[0], result.data()) != LZMA_OK) {
    if (error) *error = "lzma: cannot encode the properties";
    return false;
  }
  for (int i = 0; i < 8; ++i)
    result[5 + i] = static_cast<uint8_t>(uint64_t(data.size()) >> (8 * i));

  // A first guess with room for data that does not shrink; the constant helps small inputs. 1000
  // bytes of data get 1000 + 500 + 1024 = 2524.
  size_t capacity = data.size() + data.size() / 2 + 1024;
  for (;;) {
    result.resize(13 + capacity);
    // Reset on each round, because every attempt compresses the whole input again from the start,
    // behind the header.
    size_t outPos = 13;
    lzma_ret ret = lzma_raw_buffer_encode(filters, nullptr, data.data(), data.size(), result.data(),
                                          &outPos, result.size());
    if (ret == LZMA_OK) {
      // Cuts off the unused capacity, which would otherwise become part of the body.
      result.resize(outPos);
      break;
    }
    // Only a full output buffer is worth another try, with twice the room; other codes would come
    // back the same.
    if (ret != LZMA_BUF_ERROR) {
      if (error) *error = "lzma: compression failed with code " + std::to_string(ret);
      return false;
    }
    capacity *= 2;
  }
  *out = std::move(result);
  return true;
}

// XORs with the key's bytes, lowest first, repeating every eight: byte 9 uses bits 8 to 15.
// Running it again with the same key restores the data, and key 0 changes nothing. Positions count
// from the start of the vector, so pass the body without its length prefix.
void scramble(Bytes* bytes, uint64_t key) {
  for (size_t i = 0; i < bytes->size(); ++i) {
    (*bytes)[i] ^= static_cast<uint8_t>(key >> (8 * (i % 8)));
  }
}

bool makePayload(const Bytes& body, uint64_t key, Bytes* payload, std::string* error) {
  if (body.size() > static_cast<size_t>(INT32_MAX)) {
    if (error)
      *error =
          "body: " + std::to_string(body.size()) + " bytes, the length prefix holds less than 2^31";
    return false;
  }
  Bytes result;
  result.reserve(4 + body.size());
  Encoder e(&result);
  // The length stays unscrambled, and the scrambling starts afresh at the first byte of the body.
  e.i32(static_cast<int32_t>(body.size()));
  Bytes scrambled = body;
  scramble(&scrambled, key);
  result.insert(result.end(), scrambled.begin(), scrambled.end());
  *payload = std::move(result);
  return true;
}

Bytes makeResponse(uint8_t status, const Bytes& payload) {
  Bytes response;
  response.reserve(1 + payload.size());
  response.push_back(status);
  response.insert(response.end(), payload.begin(), payload.end());
  return response;
}

bool encodePayload(const BuildingRecord& building, uint64_t key, Bytes* payload,
                   std::string* error) {
  Bytes records;
  Bytes body;
  // Each step runs only if the one before succeeded, so error holds the message of the step that
  // failed and payload is left unchanged.
  return encodeRecords(building, &records, error) && compressLzmaAlone(records, &body, error) &&
         makePayload(body, key, payload, error);
}

bool encodeResponse(const BuildingRecord& building, uint64_t key, Bytes* response,
                    std::string* error) {
  Bytes payload;
  // A failure returns before the response is assigned, so the caller's vector keeps its old
  // contents.
  if (!encodePayload(building, key, &payload, error)) return false;
  *response = makeResponse(kStatusOk, payload);
  return true;
}

}  // namespace imbwriter
