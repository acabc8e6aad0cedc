// The building decoder: every field survives writer and decoder, the optional
// sections follow the marker and format-variant rules, and malformed input of
// every kind gives no building (no crash, no leak, no read past the data).
#include "indoorparser.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "CaseName.h"
#include "IndoorLog.h"
#include "LogCapture.h"
#include "imbwriter.h"

namespace {

using imbwriter::BuildingRecord;
using imbwriter::Bytes;
using imbwriter::Point;
using imbwriter::Ring;
using indoor_parser::Building;

// Lets BuildingPtr hand the decoded building back through release_building_data, so a test that
// leaves early through an ASSERT still frees it. A unique_ptr skips its deleter for null, so a
// refused payload needs no special handling.
struct BuildingDeleter {
  void operator()(Building* b) const { indoor_parser::release_building_data(b); }
};
using BuildingPtr = std::unique_ptr<Building, BuildingDeleter>;

// Passes the real size, so the decoder can hold the length prefix against it. Callers hand in
// temporaries, as in parse(wrap(body)), and read the building after the temporary is gone, so the
// decoded building must not point into the payload.
BuildingPtr parse(const Bytes& payload) {
  return BuildingPtr(indoor_parser::parse_data(payload.data(), payload.size()));
}

// First of three steps, records, then body, then payload, kept apart so that a test can damage the
// bytes between two of them. The check is an EXPECT because an ASSERT cannot be used in a function
// that returns a value; after a failure the caller goes on with whatever was written.
Bytes encodeRecords(const BuildingRecord& record) {
  Bytes records;
  std::string error;
  EXPECT_TRUE(imbwriter::encodeRecords(record, &records, &error)) << error;
  return records;
}

// The result has the LZMA-alone layout that the damage cases index by hand: byte 0 holds the
// properties, bytes 1 to 4 the dictionary size, bytes 5 to 12 the decompressed size, and the
// stream starts at byte 13.
Bytes compress(const Bytes& records) {
  Bytes body;
  std::string error;
  EXPECT_TRUE(imbwriter::compressLzmaAlone(records, &body, &error)) << error;
  return body;
}

// Puts the 4-byte length prefix in front, so body byte 0 lands at payload byte 4. The key is read
// from the decoder at the time of the call, so a payload wrapped inside a ScrambleKeyScope follows
// that scope's key.
Bytes wrap(const Bytes& body) {
  Bytes payload;
  std::string error;
  EXPECT_TRUE(imbwriter::makePayload(body, indoor_parser::getScrambleKey(), &payload, &error))
      << error;
  return payload;
}

Bytes payloadOf(const BuildingRecord& record) { return wrap(compress(encodeRecords(record))); }

// Stops at the field's width when no NUL comes first. The brandId that shop() writes takes up the
// whole field, so building a string from the bare pointer would run on into the next member. N is
// deduced from the array, so passing a pointer does not compile.
template <size_t N>
std::string text(const char (&field)[N]) {
  return std::string(field, indoor_parser::fieldLength(field, N));
}

Bytes bytesOf(const unsigned char* p, size_t n) { return Bytes(p, p + n); }

// Gives the form in which a short record is expected back from the decoder: {0xEE} at width 8
// becomes EE followed by seven zero bytes. A longer input would be cut to the width.
Bytes padded(Bytes bytes, size_t width) {
  bytes.resize(width, 0);
  return bytes;
}

// Steps by 7 and wraps at 256, so pattern(5, 9) is 9, 16, 23, 30, 37. Neighbouring bytes differ
// and the sequence repeats only after 256 bytes, so a record read a few bytes off does not compare
// equal. Different seeds tell records of the same size apart.
Bytes pattern(size_t n, uint8_t seed) {
  Bytes bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(seed + 7 * i);
  return bytes;
}

// The records are packed, so their members may be misaligned: the comparisons
// below take them by value (unary +) rather than binding references to them.
void expectPoints(const indoor_parser::Offset_Point* points, const Ring& ring,
                  const std::string& where) {
  // An ASSERT in a helper leaves only that helper, and the calling test goes on. The loop below
  // takes its length from the expected ring, as the pointer carries none, so the callers compare
  // the decoded count themselves.
  ASSERT_NE(points, nullptr) << where << ": an empty list still has a block";
  for (size_t i = 0; i < ring.size(); ++i) {
    EXPECT_EQ(points[i].dx, ring[i].dx) << where << "[" << i << "]";
    EXPECT_EQ(points[i].dy, ring[i].dy) << where << "[" << i << "]";
  }
}

// Facilities lie in one contiguous array, unlike shops and regions, which are reached through
// arrays of pointers. An empty list must still give a non-null pointer. The loop runs over the
// expected size, so expectFloor asserts both counts before it calls this.
void expectPubCons(const indoor_parser::Pub_Con* decoded,
                   const std::vector<imbwriter::PubConRecord>& expected, const std::string& where) {
  ASSERT_NE(decoded, nullptr) << where;
  for (size_t i = 0; i < expected.size(); ++i) {
    const indoor_parser::Pub_Con& d = decoded[i];
    const imbwriter::PubConRecord& e = expected[i];
    EXPECT_EQ(text(d.sourceId), e.sourceId) << where << i;
    EXPECT_EQ(text(d.name), e.name) << where << i;
    EXPECT_EQ(text(d.cmsId), e.cmsId) << where << i;
    EXPECT_EQ(text(d.category), e.category) << where << i;
    EXPECT_EQ(text(d.typeCode), e.typeCode) << where << i;
    EXPECT_EQ(+d.location.dx, e.location.dx) << where << i;
    EXPECT_EQ(+d.location.dy, e.location.dy) << where << i;
  }
}

void expectFloor(const indoor_parser::Floor& floor, const imbwriter::FloorRecord& e,
                 const std::string& where) {
  ASSERT_NE(floor.header, nullptr);
  const indoor_parser::Floor_Header& h = *floor.header;
  EXPECT_EQ(text(h.floorId), e.floorId) << where;
  EXPECT_EQ(+h.floorNumber, e.number) << where;
  // The four counts are fatal checks because the loops below index the decoded arrays up to the
  // expected sizes; with a smaller decoded count they would read past the end.
  ASSERT_EQ(+h.regionCount, static_cast<int32_t>(e.regions.size())) << where;
  ASSERT_EQ(+h.shopCount, static_cast<int32_t>(e.shops.size())) << where;
  ASSERT_EQ(+h.pubCount, static_cast<int32_t>(e.pubs.size())) << where;
  ASSERT_EQ(+h.conCount, static_cast<int32_t>(e.cons.size())) << where;
  ASSERT_NE(floor.regions, nullptr) << where;
  for (size_t i = 0; i < e.regions.size(); ++i) {
    // Each region is a block of its own with its own point count. A region without points, such as
    // the second one of the basement, still needs a region block and a non-null points pointer.
    ASSERT_NE(floor.regions[i], nullptr);
    EXPECT_EQ(floor.regions[i]->pointCount, static_cast<int32_t>(e.regions[i].size()));
    expectPoints(floor.regions[i]->points, e.regions[i], where + ".regions");
  }
  ASSERT_NE(floor.shops, nullptr) << where << ": a floor without shops has an empty array";
  for (size_t i = 0; i < e.shops.size(); ++i) {
    const indoor_parser::Shop_Item* item = floor.shops[i];
    const imbwriter::ShopRecord& s = e.shops[i];
    // An item joins two pointers, the fixed-size shop record and its outline; both the record and
    // the item are needed before the fields below can be read.
    ASSERT_TRUE(item && item->shop);
    EXPECT_EQ(text(item->shop->name), s.name);
    EXPECT_EQ(text(item->shop->cmsId), s.cmsId);
    EXPECT_EQ(text(item->shop->sourceId), s.sourceId);
    EXPECT_EQ(text(item->shop->brandId), s.brandId);
    EXPECT_EQ(text(item->shop->category), s.category);
    EXPECT_EQ(text(item->shop->typeCode), s.typeCode);
    EXPECT_EQ(+item->shop->pointCount, static_cast<int32_t>(s.outline.size()));
    // The reserved bytes are no text and may hold zeros, so they are compared raw over their full
    // size instead of going through text().
    EXPECT_EQ(0, std::memcmp(item->shop->reserved, s.reserved.data(), s.reserved.size()));
    expectPoints(item->points, s.outline, where + ".shop outline");
  }
  expectPubCons(floor.pubs, e.pubs, where + ".pubs");
  expectPubCons(floor.cons, e.cons, where + ".cons");
}

// Compares everything except the optional sections, which expectAux1 and expectAux2 cover. It
// returns nothing and reports through the test framework, so a caller's later checks still run
// after a failure in here.
void expectBuilding(const Building& b, const BuildingRecord& e) {
  ASSERT_TRUE(b.header && b.info && b.outline && b.floorNumbers && b.floorNames &&
              b.floorShortNames && b.floors);
  EXPECT_EQ(+b.header->dataVersion, e.dataVersion);
  EXPECT_EQ(+b.header->formatVariant, e.formatVariant);
  EXPECT_EQ(+b.header->skipLength, static_cast<int32_t>(e.headerSkip.size()));
  const indoor_parser::Building_Info& info = *b.info;
  EXPECT_EQ(text(info.buildingId), e.buildingId);
  EXPECT_EQ(text(info.sourceId), e.sourceId);
  EXPECT_EQ(text(info.name), e.name);
  EXPECT_EQ(text(info.altName), e.altName);
  EXPECT_EQ(+info.defaultFloor, e.defaultFloor);
  EXPECT_EQ(0, std::memcmp(info.reserved, e.reserved.data(), e.reserved.size()));
  // The coordinates are compared without a tolerance, so a value rounded on its way through the
  // writer or decoder, such as 31.2304 kept at a lower precision, fails here.
  EXPECT_EQ(+info.origin.latitude, e.originLatitude);
  EXPECT_EQ(+info.origin.longitude, e.originLongitude);
  ASSERT_EQ(+info.outlineCount, static_cast<int32_t>(e.outline.size()));
  expectPoints(b.outline, e.outline, "outline");
  ASSERT_EQ(+info.floorCount, static_cast<int32_t>(e.floors.size()));
  // The floor count is stored twice, in the data header and in the building info. Both must match,
  // since the decoder refuses a pair that disagrees, as the cases named FloorCountHuge and
  // FloorListCountHuge show.
  ASSERT_EQ(+b.header->floorCount, static_cast<int32_t>(e.floors.size()));
  for (size_t i = 0; i < e.floors.size(); ++i) {
    EXPECT_EQ(b.floorNumbers[i], e.floors[i].number);
    // Building the string from the bare pointer reads until a NUL, so the decoder has to supply
    // one even when the text takes up its whole field in the data.
    EXPECT_EQ(std::string(b.floorNames[i]), e.floors[i].name) << "names end with a NUL";
    EXPECT_EQ(std::string(b.floorShortNames[i]), e.floors[i].shortName);
    ASSERT_NE(b.floors[i], nullptr);
    expectFloor(*b.floors[i], e.floors[i], "floors[" + std::to_string(i) + "]");
  }
}

// The identifiers use the first four characters of the name, so "Bakery" gives "cms-Bake" and
// "src-Bake". Names that share those four characters would share identifiers. The reserved bytes
// count up from 0xA0, so both a shifted copy and a zeroed one show.
imbwriter::ShopRecord shop(const std::string& name, Ring outline) {
  imbwriter::ShopRecord s;
  s.name = name;
  s.cmsId = "cms-" + name.substr(0, 4);
  s.sourceId = "src-" + name.substr(0, 4);
  s.brandId = "123456789012345";  // fills the field: no NUL follows
  s.category = "42";
  s.typeCode = "T9";
  s.outline = std::move(outline);
  for (size_t i = 0; i < s.reserved.size(); ++i) s.reserved[i] = static_cast<uint8_t>(0xA0 + i);
  return s;
}

// Derives the texts from the id, so that facilities with different ids differ in more than one
// field: "p1" gives the name "WC p1" and the cmsId "cp1".
imbwriter::PubConRecord pubCon(const std::string& id, int32_t dx, int32_t dy) {
  imbwriter::PubConRecord p;
  p.sourceId = id;
  p.name = "WC " + id;
  p.cmsId = "c" + id;
  p.category = "7";
  p.typeCode = "WC";
  p.location = {dx, dy};
  return p;
}

// A building that uses every field: full-width and multi-byte texts, a
// negative default floor, a region without points, floors without shops or
// facilities, both facility lists, carried bytes.
BuildingRecord richBuilding() {
  BuildingRecord b;
  b.dataVersion = 7;
  b.formatVariant = 1;
  b.buildingId = "B0000000001X";
  b.sourceId = "S-1";
  b.name = "Centre commercial \xC3\xA9toile";
  b.altName = "\xE4\xB8\xAD\xE5\xBF\x83";
  b.defaultFloor = -1;
  // Counts from 1 and not from 0, so that the first carried byte also differs from memory that was
  // merely zeroed.
  for (size_t i = 0; i < b.reserved.size(); ++i) b.reserved[i] = static_cast<uint8_t>(i + 1);
  b.originLatitude = 31.2304;
  b.originLongitude = 121.4737;
  b.outline = {{-500, -400}, {500, -400}, {500, 400}, {-500, 400}};
  // Five skipped bytes move everything behind the data header, which makes the building info start
  // at an odd distance from it; a decoder that ignored the skip length would misread every later
  // field.
  b.headerSkip = {9, 8, 7, 6, 5};
  b.sectionsEndMarker = 0x12345678;

  imbwriter::FloorRecord basement;
  basement.floorId = "floor-b1-0123456789-0123456789-012345678";  // 40 bytes
  basement.number = -1;
  basement.name = "Basement";
  basement.shortName = "B1";
  // The second region has no points and the second shop below has no outline, so the decoder meets
  // a count of zero in the middle of the data and must carry on at the right place.
  basement.regions = {{{-500, -400}, {500, -400}, {500, 400}}, {}};
  basement.shops = {shop("Bakery", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}), shop("Kiosk", {})};
  basement.pubs = {pubCon("p1", 5, 6), pubCon("p2", -5, -6)};
  basement.cons = {pubCon("c1", 100, 200)};

  imbwriter::FloorRecord ground;
  ground.floorId = "floor-1";
  ground.number = 1;
  ground.name = "Ground floor \xE2\x80\x94 main hall";
  ground.shortName = "1F";
  ground.regions = {{{0, 0}, {1, 0}, {1, 1}}};
  ground.cons = {pubCon("c2", 1, 2), pubCon("c3", 3, 4)};

  // The roof has no regions, shops or facilities, yet expectFloor still demands a non-null array
  // for each list. Its short name has eight characters, the full width of that field, so no NUL
  // follows it in the data.
  imbwriter::FloorRecord roof;
  roof.floorId = "floor-2";
  roof.number = 2;
  roof.name = "Roof";
  roof.shortName = "12345678";

  b.floors = {basement, ground, roof};
  return b;
}

TEST(IndoorParser, RoundTripsEveryField) {
  BuildingRecord record = richBuilding();
  BuildingPtr building = parse(payloadOf(record));
  ASSERT_NE(building, nullptr);
  expectBuilding(*building, record);
  // The record announces no optional sections, so both pointers stay null. That matters with
  // variant 1: once sections are announced, it yields a second section even when that section is
  // marked absent.
  EXPECT_EQ(building->auxSection1, nullptr);
  EXPECT_EQ(building->auxSection2, nullptr);
}

TEST(IndoorParser, DefaultFloorByteFFReadsAsMinusOne) {
  BuildingRecord record = richBuilding();
  Bytes records = encodeRecords(record);
  // The building info comes after the data header, the skipped bytes and one 4-byte word, so with
  // five skipped bytes it starts at sizeof(Data_Header) + 9.
  size_t infoStart = sizeof(indoor_parser::Data_Header) + record.headerSkip.size() + 4;
  // Looks at the encoded byte first, so that a writer which stores the floor differently is told
  // apart from a decoder which reads it wrongly. Read as unsigned, 0xFF would come out as 255.
  ASSERT_EQ(records[infoStart + offsetof(indoor_parser::Building_Info, defaultFloor)], 0xFF);
  BuildingPtr building = parse(wrap(compress(records)));
  ASSERT_NE(building, nullptr);
  EXPECT_EQ(+building->info->defaultFloor, -1);
}

// The form without a size has only the length prefix to tell it where the data ends, so its caller
// must pass a complete payload. On such a payload it must give the same building as the form with
// a size.
TEST(IndoorParser, TrustedFormDecodesTheSamePayload) {
  BuildingRecord record = richBuilding();
  Bytes payload = payloadOf(record);
  BuildingPtr building(indoor_parser::parse_data(payload.data()));
  ASSERT_NE(building, nullptr);
  expectBuilding(*building, record);
}

// BuildingPtr does not call its deleter for null, so this case needs a direct call.
TEST(IndoorParser, ReleaseOfNullDoesNothing) { indoor_parser::release_building_data(nullptr); }

TEST(IndoorParser, OpensTheParseDataTrace) {
  // The capture must exist before the decode, and debug logging must be on while it runs. No scope
  // object restores the setting, so it is switched off before the checks, and no failing check can
  // leave it on.
  imtest::LogCapture capture;
  IndoorLog::setDebug(true);
  BuildingPtr building = parse(payloadOf(richBuilding()));
  IndoorLog::setDebug(false);
  EXPECT_NE(building, nullptr);
  EXPECT_TRUE(capture.contains("-> at (indoorparser.cpp:"));
  EXPECT_TRUE(capture.contains("[parse_data]"));
}

// --- unscrambling ------------------------------------------------------

class ScrambleKeyScope {
 public:
  // The key belongs to the decoder as a whole and not to a single call, so a test that changes it
  // would affect the tests after it. The member initializer saves the current key before the body
  // replaces it; the destructor restores it even when an ASSERT returns early. Nested scopes
  // unwind in reverse order.
  explicit ScrambleKeyScope(uint64_t key) : mSaved(indoor_parser::getScrambleKey()) {
    indoor_parser::setScrambleKey(key);
  }
  ~ScrambleKeyScope() { indoor_parser::setScrambleKey(mSaved); }

 private:
  uint64_t mSaved;
};

struct UnscrambleCase {
  size_t length;
  Bytes expected;  // the body is all zero bytes, so the result is the key stream
};

class Decryption : public testing::TestWithParam<UnscrambleCase> {};

// XOR with zero gives the key byte itself, so the expected bytes can be read off the key. All
// eight bytes of the key differ and its lowest is 0x11, so a wrong byte order shows in the first
// byte.
TEST_P(Decryption, XorsWithTheKeyBytesInLittleEndianOrder) {
  ScrambleKeyScope key(0x8877665544332211ULL);
  const UnscrambleCase& c = GetParam();
  Bytes payload(4 + c.length, 0);
  int32_t n = static_cast<int32_t>(c.length);
  std::memcpy(payload.data(), &n, 4);
  int* lengthOut = nullptr;
  unsigned char* body = indoor_parser::decryption(payload.data(), &lengthOut);
  ASSERT_NE(body, nullptr);
  // For length 13, bytes 0 to 7 are the whole key, 11 to 88, and bytes 8 to 12 start it again with
  // 11 to 55. A tail taken from the high end of the key would begin with 88 instead.
  EXPECT_EQ(bytesOf(body, c.length), c.expected);
  // The length comes back as a pointer to the prefix inside the payload, not as a copy, so it can
  // be read only while the payload lives.
  EXPECT_EQ(lengthOut, reinterpret_cast<int*>(payload.data()));
  EXPECT_EQ(*lengthOut, n);
  // The body is a separate malloc block that the caller owns, so the test frees it itself.
  free(body);
}

INSTANTIATE_TEST_SUITE_P(IndoorParser, Decryption,
                         testing::Values(
                             // Multiple of 8: whole words only.
                             UnscrambleCase{16,
                                            {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x11,
                                             0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
                             // The minimum body: one word and the key's 5 low-order bytes.
                             UnscrambleCase{13,
                                            {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x11,
                                             0x22, 0x33, 0x44, 0x55}},
                             UnscrambleCase{3, {0x11, 0x22, 0x33}}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return imtest::caseName("length", c.length);
                         });

TEST(IndoorParser, DecodesWithTheKeySetAtRunTime) {
  const uint64_t otherKey = 0x0123456789ABCDEFULL;
  BuildingRecord record = richBuilding();
  Bytes payload;
  std::string error;
  // encodePayload takes the key as an argument, whereas wrap() uses the one the decoder holds at
  // the moment, so this payload can be made before the decoder knows the key.
  ASSERT_TRUE(imbwriter::encodePayload(record, otherKey, &payload, &error)) << error;
  EXPECT_EQ(parse(payload), nullptr) << "the default key cannot read it";
  // The scope starts only after the first parse, which has to run with the default key still set.
  // The same payload bytes then decode, so the key alone decides the outcome.
  ScrambleKeyScope key(otherKey);
  EXPECT_EQ(indoor_parser::getScrambleKey(), otherKey);
  BuildingPtr building = parse(payload);
  ASSERT_NE(building, nullptr);
  expectBuilding(*building, record);
}

// Holds only as long as the tests that run before it put the key back, which is what
// ScrambleKeyScope does.
TEST(IndoorParser, DefaultKeyIsTheBuildSetting) {
  EXPECT_EQ(indoor_parser::getScrambleKey(), imbwriter::defaultScrambleKey());
}

// --- optional sections -------------------------------------------------

imbwriter::Aux1Content aux1Content() {
  imbwriter::Aux1Content c;
  c.values = {pattern(8, 1), {0xEE}};  // the short value is padded
  imbwriter::AuxGroupRecord g1;
  g1.flag = 0x5A;
  g1.aRecords = {pattern(158, 2)};
  // The first item has a full record and two points, the second a 10-byte record padded to 168
  // bytes and no points. The decoder must find the second item from the first one's point count
  // and then step over an empty list to reach the c records.
  g1.bItems = {{pattern(168, 3), {{1, 2}, {3, 4}}}, {pattern(10, 4), {}}};
  g1.cRecords = {pattern(162, 5), pattern(1, 6)};
  imbwriter::AuxGroupRecord g2;  // empty group
  c.groups = {g1, g2};
  return c;
}

// Both lists hold 24-byte records. The one in the second list has five bytes, so its last 19 bytes
// must come back as zeros.
imbwriter::Aux2Content aux2Content() {
  imbwriter::Aux2Content c;
  c.first = {pattern(24, 7), pattern(24, 8)};
  c.second = {pattern(5, 9)};
  return c;
}

// The a and c records are contiguous blocks with strides of 158 and 162 bytes. The b items vary in
// length with their points, so they are reached through an array of pointers. The counts are fatal
// checks because these strides are followed without any other bound.
void expectAux1(const indoor_parser::Aux_Section1& s, const imbwriter::Aux1Content& e) {
  ASSERT_NE(s.counts, nullptr);
  ASSERT_EQ(+s.counts->first, static_cast<int32_t>(e.values.size()));
  ASSERT_EQ(+s.counts->second, static_cast<int32_t>(e.groups.size()));
  for (size_t i = 0; i < e.values.size(); ++i) {
    EXPECT_EQ(bytesOf(s.values[i], 8), padded(e.values[i], 8));
  }
  for (size_t g = 0; g < e.groups.size(); ++g) {
    const indoor_parser::Aux_Group& group = *s.groups[g];
    const imbwriter::AuxGroupRecord& eg = e.groups[g];
    EXPECT_EQ(+group.header->flag, eg.flag);
    ASSERT_EQ(+group.header->aCount, static_cast<int32_t>(eg.aRecords.size()));
    ASSERT_EQ(+group.header->bCount, static_cast<int32_t>(eg.bItems.size()));
    ASSERT_EQ(+group.header->cCount, static_cast<int32_t>(eg.cRecords.size()));
    for (size_t i = 0; i < eg.aRecords.size(); ++i) {
      EXPECT_EQ(bytesOf(group.aRecords + 158 * i, 158), padded(eg.aRecords[i], 158));
    }
    for (size_t i = 0; i < eg.bItems.size(); ++i) {
      const indoor_parser::Aux_Item& item = *group.bItems[i];
      EXPECT_EQ(bytesOf(item.record, 168), padded(eg.bItems[i].record, 168));
      int32_t count;
      // The point count sits inside the item's record, right after the 168 carried bytes. It is
      // copied out because nothing guarantees that this address is aligned for an int32_t.
      std::memcpy(&count, item.record + 168, 4);
      EXPECT_EQ(count, static_cast<int32_t>(eg.bItems[i].points.size()));
      expectPoints(item.points, eg.bItems[i].points, "aux item");
    }
    for (size_t i = 0; i < eg.cRecords.size(); ++i) {
      EXPECT_EQ(bytesOf(group.cRecords + 162 * i, 162), padded(eg.cRecords[i], 162));
    }
  }
}

// Both lists are plain blocks of 24-byte records, so record i starts at byte 24 * i. As in
// expectAux1, the counts must match before the blocks are indexed.
void expectAux2(const indoor_parser::Aux_Section2& s, const imbwriter::Aux2Content& e) {
  ASSERT_NE(s.counts, nullptr);
  ASSERT_EQ(+s.counts->first, static_cast<int32_t>(e.first.size()));
  ASSERT_EQ(+s.counts->second, static_cast<int32_t>(e.second.size()));
  for (size_t i = 0; i < e.first.size(); ++i) {
    EXPECT_EQ(bytesOf(s.first + 24 * i, 24), padded(e.first[i], 24));
  }
  for (size_t i = 0; i < e.second.size(); ++i) {
    EXPECT_EQ(bytesOf(s.second + 24 * i, 24), padded(e.second[i], 24));
  }
}

struct SectionCase {
  const char* name;
  int32_t formatVariant;
  // Whether the data announces optional sections at all; without it the present flags below have
  // no effect on the record.
  bool follow;
  bool aux1Present;
  bool aux2Present;
  // What the decoder should deliver, kept apart from the present flags because the two differ for
  // some variants.
  bool expectAux1;
  bool expectAux2;
};

// The framework finds this overload by argument type and prints the case name in its messages
// instead of a dump of the struct's bytes.
void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.name; }

class OptionalSections : public testing::TestWithParam<SectionCase> {};

TEST_P(OptionalSections, AreReadAsMarkerAndVariantSay) {
  const SectionCase& c = GetParam();
  BuildingRecord record = richBuilding();
  record.formatVariant = c.formatVariant;
  record.sections.follow = c.follow;
  if (c.follow) {
    record.sections.aux1.present = c.aux1Present;
    record.sections.aux1.skip = {1, 2, 3};
    if (c.aux1Present) record.sections.aux1.content = aux1Content();
    // Variant 2 is given no second section here, and no variant 2 row in the table expects one.
    if (c.formatVariant != 2) {
      record.sections.aux2.present = c.aux2Present;
      record.sections.aux2.skip = {4, 5};
      // The content follows the expectation and not the present flag. In Variant1BothAbsent the
      // second section is marked absent but still decoded, so it needs content that expectAux2 can
      // compare.
      if (c.expectAux2) record.sections.aux2.content = aux2Content();
    }
  }
  // Bytes after what is read are ignored, whatever they look like.
  record.trailing = pattern(300, 0xC1);

  BuildingPtr building = parse(payloadOf(record));
  ASSERT_NE(building, nullptr);
  expectBuilding(*building, record);
  // Presence is a fatal check, since the comparisons below dereference the section pointers.
  ASSERT_EQ(building->auxSection1 != nullptr, c.expectAux1);
  ASSERT_EQ(building->auxSection2 != nullptr, c.expectAux2);
  if (c.expectAux1) expectAux1(*building->auxSection1, record.sections.aux1.content);
  if (c.expectAux2) expectAux2(*building->auxSection2, record.sections.aux2.content);
}

// After the name a row gives the variant, whether sections follow, the two present flags and the
// two expected results. For example, Variant1OnlySection1 marks the first section present and the
// second absent but expects both, while Variant3OnlySection1 has the same flags and expects only
// the first.
const SectionCase kSectionCases[] = {
    {"MarkerEqualsEndMarker", 1, false, false, false, false, false},
    {"Variant2Section1Absent", 2, true, false, false, false, false},
    {"Variant2Section1Present", 2, true, true, false, true, false},
    {"Variant3BothAbsent", 3, true, false, false, false, false},
    {"Variant3OnlySection1", 3, true, true, false, true, false},
    {"Variant3OnlySection2", 3, true, false, true, false, true},
    {"Variant3Both", 3, true, true, true, true, true},
    // Other variants read the second section even when it says absent.
    {"Variant1BothAbsent", 1, true, false, false, false, true},
    {"Variant1OnlySection1", 1, true, true, false, true, true},
    {"Variant0Both", 0, true, true, true, true, true},
};

INSTANTIATE_TEST_SUITE_P(IndoorParser, OptionalSections, testing::ValuesIn(kSectionCases),
                         [](const testing::TestParamInfo<SectionCase>& info) {
                           return std::string(info.param.name);
                         });

// --- malformed input ---------------------------------------------------

// A compact building with one of everything, and the offsets of its counts
// and lengths in the decompressed data.
BuildingRecord corruptionBuilding() {
  // corruptionOffsets() repeats the size of each list below as a number, so a point, record or
  // skipped byte added here has to be added there as well.
  // CorruptionFixtureOffsetsMatchTheEncoding fails when the two disagree.
  BuildingRecord b;
  b.buildingId = "B1";
  b.formatVariant = 1;
  b.headerSkip = {1, 2, 3};
  b.sectionsEndMarker = 77;
  b.outline = {{0, 0}, {9, 9}};
  imbwriter::FloorRecord f;
  f.floorId = "F";
  f.number = 1;
  f.regions = {{{0, 0}, {1, 0}, {1, 1}}};
  f.shops = {shop("Shop", {{0, 0}, {1, 0}, {1, 1}, {0, 1}})};
  f.pubs = {pubCon("p", 1, 1)};
  f.cons = {pubCon("c", 2, 2)};
  b.floors = {f};
  b.sections.follow = true;
  b.sections.aux1.present = true;
  b.sections.aux1.skip = {0, 0};
  b.sections.aux1.content.values = {pattern(8, 1)};
  imbwriter::AuxGroupRecord g;
  g.aRecords = {pattern(158, 2)};
  g.bItems = {{pattern(168, 3), {{1, 1}, {2, 2}}}};
  g.cRecords = {pattern(162, 4)};
  b.sections.aux1.content.groups = {g};
  b.sections.aux2.present = true;
  b.sections.aux2.skip = {0};
  b.sections.aux2.content = aux2Content();
  return b;
}

// Byte positions in the decompressed records of corruptionBuilding(). The two with initial values
// lie in the data header, ahead of anything of variable length; the others have no value until
// corruptionOffsets() sets them.
struct Offsets {
  size_t floorCount = 8, skipLength = 16;
  size_t infoFloorCount, outlineCount;
  size_t shopCount, pubCount, conCount, regionCount, regionPoints, shopPoints;
  size_t aux1Skip, valueCount, groupCount, aCount, bCount, cCount, bPoints;
  size_t aux2Skip, firstCount, secondCount;
  size_t end;
};

Offsets corruptionOffsets() {
  using namespace indoor_parser;
  Offsets o;
  // The 3 is the number of skipped bytes in the fixture and the 4 is the word between them and the
  // building info.
  size_t info = sizeof(Data_Header) + 3 + 4;
  o.infoFloorCount = info + offsetof(Building_Info, floorCount);
  o.outlineCount = info + offsetof(Building_Info, outlineCount);
  // For one floor, 4 bytes of number, 32 of name and 8 of short name, plus two outline points of 8
  // bytes each: 60 bytes between the building info and the floor header.
  size_t floor = info + sizeof(Building_Info) + 4 + 32 + 8 + 2 * 8;
  o.shopCount = floor + offsetof(Floor_Header, shopCount);
  o.pubCount = floor + offsetof(Floor_Header, pubCount);
  o.conCount = floor + offsetof(Floor_Header, conCount);
  o.regionCount = floor + offsetof(Floor_Header, regionCount);
  o.regionPoints = floor + sizeof(Floor_Header);
  // The region takes its 4-byte point count and three points of 8 bytes, so the shop record starts
  // 28 bytes after the region's count.
  size_t shopStart = o.regionPoints + 4 + 3 * 8;
  o.shopPoints = shopStart + offsetof(Shop, pointCount);
  // Behind the shop record come its four outline points, 32 bytes, and then one record from each
  // facility list.
  size_t sections = shopStart + sizeof(Shop) + 4 * 8 + 2 * sizeof(Pub_Con);
  o.aux1Skip = sections + 4;
  // The section opens with 8 bytes, the second four of which are the skip length, followed by the
  // two skipped bytes. That puts the value count 10 bytes after the section's start.
  o.valueCount = sections + 8 + 2;
  o.groupCount = o.valueCount + 4;
  // Both counts come before the data they count: 4 bytes for the group count, then the single
  // 8-byte value, then the first group.
  size_t group = o.groupCount + 4 + 8;
  o.aCount = group + offsetof(Aux_Group_Header, aCount);
  o.bCount = group + offsetof(Aux_Group_Header, bCount);
  o.cCount = group + offsetof(Aux_Group_Header, cCount);
  o.bPoints = group + sizeof(Aux_Group_Header) + 158 + 168;
  // The second section starts 182 bytes after the item's point count: 4 for the count, 16 for two
  // points and 162 for the c record.
  size_t aux2 = o.bPoints + 4 + 2 * 8 + 162;
  o.aux2Skip = aux2 + 4;
  o.firstCount = aux2 + 8 + 1;
  o.secondCount = o.firstCount + 4;
  // The two list counts stand side by side, and the records of both lists follow: two in the first
  // and one in the second, 72 bytes.
  o.end = o.secondCount + 4 + 3 * 24;
  return o;
}

// Copies the bytes because the offsets need not be multiples of four. Neither this nor the two
// writers below check bounds, so the offset must leave room for the whole value.
int32_t readI32(const Bytes& bytes, size_t offset) {
  int32_t v;
  std::memcpy(&v, &bytes[offset], 4);
  return v;
}

void writeI32(Bytes& bytes, size_t offset, int32_t value) {
  std::memcpy(&bytes[offset], &value, 4);
}

void writeU64(Bytes& bytes, size_t offset, uint64_t value) {
  std::memcpy(&bytes[offset], &value, 8);
}

TEST(IndoorParser, CorruptionFixtureOffsetsMatchTheEncoding) {
  Bytes records = encodeRecords(corruptionBuilding());
  Offsets o = corruptionOffsets();
  // A change in the size of any part before the end shows up in the total, and it is fatal because
  // the reads below rely on the offsets. The values in the fixture are mostly small but different,
  // so a swapped pair of offsets would often show too.
  ASSERT_EQ(records.size(), o.end);
  EXPECT_EQ(readI32(records, o.floorCount), 1);
  EXPECT_EQ(readI32(records, o.skipLength), 3);
  EXPECT_EQ(readI32(records, o.infoFloorCount), 1);
  EXPECT_EQ(readI32(records, o.outlineCount), 2);
  EXPECT_EQ(readI32(records, o.regionCount), 1);
  EXPECT_EQ(readI32(records, o.regionPoints), 3);
  EXPECT_EQ(readI32(records, o.shopPoints), 4);
  EXPECT_EQ(readI32(records, o.aux1Skip), 2);
  EXPECT_EQ(readI32(records, o.valueCount), 1);
  EXPECT_EQ(readI32(records, o.bPoints), 2);
  EXPECT_EQ(readI32(records, o.aux2Skip), 1);
  EXPECT_EQ(readI32(records, o.secondCount), 1);
  // The undamaged fixture must decode, both sections included. Otherwise the damage cases would
  // get a null building whatever they changed.
  BuildingPtr building = parse(wrap(compress(records)));
  ASSERT_NE(building, nullptr);
  EXPECT_NE(building->auxSection1, nullptr);
  EXPECT_NE(building->auxSection2, nullptr);
}

// A corruption applied at one of three stages: the decompressed records, the
// unscrambled body (LZMA header and stream), or the payload.
struct CorruptionCase {
  const char* name;
  // An empty function leaves its stage alone. Damage to the records is compressed and wrapped
  // afterwards, so the outer layers are still consistent and the decoder gets as far as the
  // damaged count.
  std::function<void(Bytes& records, const Offsets&)> records;
  std::function<void(Bytes& body)> body;
  std::function<void(Bytes& payload)> payload;
  // A null result alone would also come from the wrong check; the logged reason ties each case to
  // the check it is meant for.
  const char* logged;  // part of the reason the decoder logs
};

void PrintTo(const CorruptionCase& c, std::ostream* os) { *os << c.name; }

// Builds a case that overwrites one 32-bit count in the records. The position is a pointer to a
// member of Offsets, looked up when the test runs, so the table needs no byte offsets of its own.
CorruptionCase count(const char* name, size_t Offsets::*field, int32_t value, const char* logged) {
  return {name, [field, value](Bytes& r, const Offsets& o) { writeI32(r, o.*field, value); },
          nullptr, nullptr, logged};
}

class Corruption : public testing::TestWithParam<CorruptionCase> {};

TEST_P(Corruption, GivesNoBuilding) {
  const CorruptionCase& c = GetParam();
  Bytes records = encodeRecords(corruptionBuilding());
  if (c.records) c.records(records, corruptionOffsets());
  Bytes body = compress(records);
  if (c.body) c.body(body);
  Bytes payload = wrap(body);
  if (c.payload) c.payload(payload);

  imtest::LogCapture capture;
  // The decoder returns nothing but null, so its reason can be read only from the debug log.
  // Logging goes off again before the checks.
  IndoorLog::setDebug(true);
  BuildingPtr building = parse(payload);
  IndoorLog::setDebug(false);
  EXPECT_EQ(building, nullptr);
  EXPECT_TRUE(capture.contains(c.logged)) << "expected a line containing: " << c.logged;
}

// The largest int32_t. Multiplied by even an 8-byte point it no longer fits in 32 bits, so a size
// computed in that type would wrap and could look small enough.
const int32_t kHuge = 0x7FFFFFFF;

// Record cases come first, then the body, then the payload. Body offsets follow the LZMA-alone
// header, so the size cases write 8 bytes at offset 5. The properties byte 0xE1 is 225, one more
// than the highest valid value, (4 * 5 + 4) * 9 + 8 = 224. Length prefixes are checked against the
// 13-byte header at the low end and the payload's size at the high end.
const CorruptionCase kCorruptions[] = {
    count("FloorCountHuge", &Offsets::floorCount, kHuge, "floor count pair"),
    count("FloorCountNegative", &Offsets::floorCount, -1, "floor count pair"),
    count("SkipLengthHuge", &Offsets::skipLength, kHuge, "skip length"),
    count("SkipLengthNegative", &Offsets::skipLength, -4, "skip length"),
    count("FloorListCountHuge", &Offsets::infoFloorCount, kHuge, "floor count pair"),
    count("FloorListCountNegative", &Offsets::infoFloorCount, -1, "floor count pair"),
    {"BothFloorCountsHuge",
     [](Bytes& r, const Offsets& o) {
       // Both copies of the count get the same value. If only one changed, the comparison of the
       // pair would refuse the data first and the check on the count itself would not be reached.
       writeI32(r, o.floorCount, kHuge);
       writeI32(r, o.infoFloorCount, kHuge);
     },
     nullptr, nullptr, "floor list count"},
    {"BothFloorCountsNegative",
     [](Bytes& r, const Offsets& o) {
       // The pair agrees, so only a check for negative values can refuse it.
       writeI32(r, o.floorCount, -2);
       writeI32(r, o.infoFloorCount, -2);
     },
     nullptr, nullptr, "floor list count"},
    count("OutlineCountHuge", &Offsets::outlineCount, kHuge, "building outline"),
    count("OutlineCountNegative", &Offsets::outlineCount, -1, "building outline"),
    count("RegionCountHuge", &Offsets::regionCount, kHuge, "region count"),
    count("RegionCountNegative", &Offsets::regionCount, -1, "region count"),
    count("RegionPointsHuge", &Offsets::regionPoints, kHuge, "region points"),
    count("RegionPointsNegative", &Offsets::regionPoints, -1, "region points"),
    count("ShopCountHuge", &Offsets::shopCount, kHuge, "shop count"),
    count("ShopCountNegative", &Offsets::shopCount, -1, "shop count"),
    count("ShopPointsHuge", &Offsets::shopPoints, kHuge, "shop outline"),
    count("ShopPointsNegative", &Offsets::shopPoints, -1, "shop outline"),
    count("PubCountHuge", &Offsets::pubCount, kHuge, "first facility list"),
    count("PubCountNegative", &Offsets::pubCount, -1, "first facility list"),
    count("ConCountHuge", &Offsets::conCount, kHuge, "second facility list"),
    count("ConCountNegative", &Offsets::conCount, -1, "second facility list"),
    count("Section1SkipHuge", &Offsets::aux1Skip, kHuge, "first section skip"),
    count("Section1SkipNegative", &Offsets::aux1Skip, -1, "first section skip"),
    count("ValueCountHuge", &Offsets::valueCount, kHuge, "first section value count"),
    count("ValueCountNegative", &Offsets::valueCount, -1, "first section value count"),
    count("GroupCountHuge", &Offsets::groupCount, kHuge, "first section group count"),
    count("GroupCountNegative", &Offsets::groupCount, -1, "first section group count"),
    count("GroupACountHuge", &Offsets::aCount, kHuge, "group a records"),
    count("GroupACountNegative", &Offsets::aCount, -1, "group a records"),
    count("GroupBCountHuge", &Offsets::bCount, kHuge, "group b count"),
    count("GroupBCountNegative", &Offsets::bCount, -1, "group b count"),
    count("GroupCCountHuge", &Offsets::cCount, kHuge, "group c records"),
    count("GroupCCountNegative", &Offsets::cCount, -1, "group c records"),
    count("GroupBPointsHuge", &Offsets::bPoints, kHuge, "group b points"),
    count("GroupBPointsNegative", &Offsets::bPoints, -1, "group b points"),
    count("Section2SkipHuge", &Offsets::aux2Skip, kHuge, "second section skip"),
    count("Section2SkipNegative", &Offsets::aux2Skip, -1, "second section skip"),
    count("FirstListCountHuge", &Offsets::firstCount, kHuge, "second section first list"),
    count("FirstListCountNegative", &Offsets::firstCount, -1, "second section first list"),
    count("SecondListCountHuge", &Offsets::secondCount, kHuge, "second section second list"),
    count("SecondListCountNegative", &Offsets::secondCount, -1, "second section second list"),
    // One more record than the data holds: the last list runs past the end.
    count("SecondListOneTooMany", &Offsets::secondCount, 2, "second section second list"),
    {"DataEndsInsideLastRecord", [](Bytes& r, const Offsets&) { r.pop_back(); }, nullptr, nullptr,
     "second section second list"},
    {"DataEndsBeforeSectionHeader", [](Bytes& r, const Offsets& o) { r.resize(o.aux1Skip); },
     nullptr, nullptr, "first section header"},
    {"DataTooSmallForBuildingRecord", [](Bytes& r, const Offsets&) { r.resize(100); }, nullptr,
     nullptr, "out of range"},
    // LZMA header and stream.
    {"CompressedStreamTruncated", nullptr, [](Bytes& b) { b.resize(13 + (b.size() - 13) / 2); },
     nullptr, "LZMA error"},
    {"NoCompressedStream", nullptr, [](Bytes& b) { b.resize(13); }, nullptr, "LZMA error"},
    {"SizeAt2To31", nullptr, [](Bytes& b) { writeU64(b, 5, 1ULL << 31); }, nullptr, "out of range"},
    // Refused on the announced size alone, before anything is reserved.
    {"SizeAboveTheLimit", nullptr,
     [](Bytes& b) { writeU64(b, 5, indoor_parser::kMaxDecompressedSize + 1); }, nullptr,
     "out of range"},
    {"SizeUnknown", nullptr, [](Bytes& b) { writeU64(b, 5, ~0ULL); }, nullptr, "out of range"},
    {"SizeLargerThanTheStreamYields", nullptr,
     [](Bytes& b) {
       uint64_t size;
       std::memcpy(&size, &b[5], 8);
       // The stream ends 100 bytes short of what the header now announces, and output that stops
       // early must be refused instead of being decoded as records.
       writeU64(b, 5, size + 100);
     },
     nullptr, "LZMA error"},
    // The stream holds more than announced: inconsistent, not a prefix to keep.
    {"SizeSmallerThanTheStreamHolds", nullptr,
     [](Bytes& b) {
       uint64_t size;
       std::memcpy(&size, &b[5], 8);
       writeU64(b, 5, size - 1);
     },
     nullptr, "LZMA error"},
    {"InvalidProperties", nullptr, [](Bytes& b) { b[0] = 0xE1; }, nullptr, "LZMA error"},
    {"StreamBytesFlipped", nullptr,
     [](Bytes& b) {
       // Leaves the 13-byte header and the first seven stream bytes intact and damages every third
       // byte after them. Which check fails depends on the damaged stream, so the expected text is
       // only the function's name.
       for (size_t i = 20; i < b.size(); i += 3) b[i] ^= 0x5A;
     },
     nullptr, "parse_data"},
    // Payload framing.
    {"LengthPrefixLargerThanPayload", nullptr, nullptr,
     [](Bytes& p) { writeI32(p, 0, static_cast<int32_t>(p.size() - 3)); }, "length prefix"},
    {"LengthPrefixNegative", nullptr, nullptr, [](Bytes& p) { writeI32(p, 0, -20); },
     "length prefix"},
    {"LengthPrefixBelow13", nullptr, nullptr, [](Bytes& p) { writeI32(p, 0, 12); },
     "length prefix"},
    {"PayloadWithoutPrefix", nullptr, nullptr, [](Bytes& p) { p.resize(3); }, "no length prefix"},
    {"WrongKey", nullptr, nullptr, [](Bytes& p) { p[4] ^= 0x01; }, "LZMA error"},
};

INSTANTIATE_TEST_SUITE_P(IndoorParser, Corruption, testing::ValuesIn(kCorruptions),
                         [](const testing::TestParamInfo<CorruptionCase>& info) {
                           return std::string(info.param.name);
                         });

// Decompression bombs: records padded with zeros (the skipped bytes after the
// data header) compress a thousandfold; random trailing bytes, which the
// decoder ignores, keep the compressed size up where a case needs it.
struct BombCase {
  const char* name;
  size_t zeros;        // skipped bytes after the data header
  size_t trailing;     // random bytes after the records
  const char* logged;  // null: the building decodes
};

void PrintTo(const BombCase& c, std::ostream* os) { *os << c.name; }

class DecompressionBound : public testing::TestWithParam<BombCase> {};

TEST_P(DecompressionBound, RefusesOutputFarBeyondItsInput) {
  const BombCase& c = GetParam();
  BuildingRecord record = corruptionBuilding();
  // Replaces the fixture's three skipped bytes, so the positions from corruptionOffsets() do not
  // hold for this record.
  record.headerSkip.assign(c.zeros, 0);
  record.trailing = pattern(c.trailing, 7);
  Bytes body = compress(encodeRecords(record));
  imtest::LogCapture capture;
  IndoorLog::setDebug(true);
  BuildingPtr building = parse(wrap(body));
  IndoorLog::setDebug(false);
  if (c.logged == nullptr) {
    // A refusal here would mean that the bound also hits ordinary data; the contents are compared
    // too, so a cut-off building does not pass.
    ASSERT_NE(building, nullptr) << body.size() << " compressed bytes";
    expectBuilding(*building, record);
  } else {
    EXPECT_EQ(building, nullptr) << body.size() << " compressed bytes";
    EXPECT_TRUE(capture.contains(c.logged)) << "expected a line containing: " << c.logged;
  }
}

// With the figures used in the limit test below, a stream may yield 1 MiB plus 256 bytes for each
// of its own bytes. 512 KiB of zeros fits in the first part alone. For 4 MiB from under 1 KiB of
// stream the bound is below 1.25 MiB, so the announced size is already too large.
const BombCase kBombs[] = {
    // Random bytes hardly compress: kept.
    {"RealRatio", 0, 256 << 10, nullptr},
    // Half a MiB of zeros stays under the allowance every stream has.
    {"ZerosWithinTheAllowance", 512 << 10, 0, nullptr},
    // 4 MiB announced from under a kilobyte: refused before any decoding.
    {"AnnouncedBeyondTheRatio", 4 << 20, 0, "ratio bound"},
    // The random tail makes the announced size plausible, but the zeros in
    // front expand thousandfold: refused while decoding, before the tail.
    {"StreamRunsAheadOfTheRatio", 3 << 20, 16 << 10, "stream bytes, beyond the ratio bound"},
};

INSTANTIATE_TEST_SUITE_P(IndoorParser, DecompressionBound, testing::ValuesIn(kBombs),
                         [](const testing::TestParamInfo<BombCase>& info) {
                           return std::string(info.param.name);
                         });

// Bytes that LZMA cannot shrink.
Bytes noise(size_t n, uint32_t seed) {
  // The standard fixes the output of mt19937 for a given seed, so the bytes are the same on each
  // run and platform. The cast keeps the low eight bits of each number.
  std::mt19937 random(seed);
  Bytes bytes(n);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// The largest decompressed size accepted is exactly kMaxDecompressedSize:
// a real stream of that size decodes, and the same stream announcing one
// byte more is refused before anything is reserved for it. Its first skipped
// bytes are noise, so that the stream never runs ahead of the ratio bound
// while it is decoded; zeros fill it up to the limit.
TEST(IndoorParser, AnnouncedSizeAtTheLimitDecodesOneByteMoreDoesNot) {
  const size_t kNoise = 320 << 10;  // 64 MiB needs (64 - 1) MiB / 256 = 252 KiB of stream
  BuildingRecord record = corruptionBuilding();
  record.headerSkip = noise(kNoise, 5);
  // Measures the record with the noise alone. The skip length has a fixed width, so each skipped
  // byte adds exactly one byte to the total, and the missing amount can be added as zeros behind
  // the noise.
  const size_t base = encodeRecords(record).size();
  ASSERT_LT(base, indoor_parser::kMaxDecompressedSize);
  record.headerSkip.resize(kNoise + (indoor_parser::kMaxDecompressedSize - base), 0);
  Bytes records = encodeRecords(record);
  ASSERT_EQ(records.size(), indoor_parser::kMaxDecompressedSize);
  Bytes body = compress(records);
  // Assigning an empty vector gives the memory back, which clear() need not do, so the large
  // uncompressed copy is gone before the decoder reserves its own.
  records = Bytes();
  {
    // The inner block releases this building before the second decode starts, so two buildings of
    // that size are not held at once.
    BuildingPtr building = parse(wrap(body));
    ASSERT_NE(building, nullptr) << body.size() << " compressed bytes";
    expectBuilding(*building, record);
  }
  // Changes only the announced size in the header. The stream stays the one that has just been
  // decoded, so the refusal can come from nothing but the number.
  writeU64(body, 5, indoor_parser::kMaxDecompressedSize + 1);
  imtest::LogCapture capture;
  IndoorLog::setDebug(true);
  BuildingPtr building = parse(wrap(body));
  IndoorLog::setDebug(false);
  EXPECT_EQ(building, nullptr);
  EXPECT_TRUE(capture.contains("out of range"));
}

// A short stream that expands a thousandfold, followed by padding: the
// padding makes the announced size look plausible for the body's length,
// but the decoder only ever reads the stream, so the bound must be measured
// on the stream bytes it consumed, not on the bytes it was given.
struct PaddingCase {
  const char* name;
  size_t zeros;    // skipped bytes after the data header
  size_t padding;  // bytes after the stream
  bool decodes;
};

void PrintTo(const PaddingCase& c, std::ostream* os) { *os << c.name; }

// By the same figures, 40 KiB of padding lifts the bound on the body to over 1 + 10 = 11 MiB, so
// an announced 8 MiB passes the first check. The 2 KB of real stream allow only about 1.5 MiB, so
// decoding must stop there. In the last row the bound on the body is over 51 MiB for 16 MiB of
// output.
const PaddingCase kPaddingCases[] = {
    // Within the allowance: padding or not, it decodes.
    {"SmallStreamWithPadding", 256 << 10, 32 << 10, true},
    // 8 MiB from about 2 KB of stream behind 40 KB of padding (all of it in
    // the decoder's first input step).
    {"CompressibleStreamBehindPadding", 8 << 20, 40 << 10, false},
    // The same spread over several input steps.
    {"CompressibleStreamBehindMorePadding", 16 << 20, 200 << 10, false},
};

class StreamRatio : public testing::TestWithParam<PaddingCase> {};

TEST_P(StreamRatio, IsMeasuredOnTheStreamNotThePadding) {
  const PaddingCase& c = GetParam();
  BuildingRecord record = corruptionBuilding();
  record.headerSkip.assign(c.zeros, 0);
  Bytes body = compress(encodeRecords(record));
  const size_t stream = body.size();
  Bytes pad = noise(c.padding, 9);
  // Added after compression, so neither the stream nor the size in its header changes; the first
  // row shows that bytes behind the stream do not by themselves make a payload unreadable.
  body.insert(body.end(), pad.begin(), pad.end());
  // The announced size passes the check made before decoding.
  ASSERT_LE(
      encodeRecords(record).size(),
      indoor_parser::kRatioAllowance + indoor_parser::kMaxCompressionRatio * (body.size() - 13));
  imtest::LogCapture capture;
  IndoorLog::setDebug(true);
  BuildingPtr building = parse(wrap(body));
  IndoorLog::setDebug(false);
  if (c.decodes) {
    ASSERT_NE(building, nullptr) << stream << " stream bytes";
    expectBuilding(*building, record);
  } else {
    EXPECT_EQ(building, nullptr) << stream << " stream bytes";
    // The text belongs to the check made while decoding. The check on the announced size logs
    // something else, so this also shows that the case got past it.
    EXPECT_TRUE(capture.contains("stream bytes, beyond the ratio bound"));
  }
}

INSTANTIATE_TEST_SUITE_P(IndoorParser, StreamRatio, testing::ValuesIn(kPaddingCases),
                         [](const testing::TestParamInfo<PaddingCase>& info) {
                           return std::string(info.param.name);
                         });

// Encoders that know the size may still close the stream with an end marker.
TEST(IndoorParser, AcceptsAnEndMarkerAfterTheAnnouncedSize) {
  BuildingRecord record = corruptionBuilding();
  Bytes records = encodeRecords(record);
  lzma_options_lzma options;
  // lzma_lzma_preset returns true on failure, hence ASSERT_FALSE.
  ASSERT_FALSE(lzma_lzma_preset(&options, 6));
  options.dict_size = 1 << 16;
  // The flag lets the encoder write the end marker, and it exists only for the LZMA1EXT filter
  // used in the chain below, which LZMA_VLI_UNKNOWN ends.
  options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  // Room for the 13-byte header and, generously, for a stream that turns out larger than its
  // input; the raw encoder fails when the buffer is too small.
  Bytes body(13 + records.size() * 2 + 1024);
  // Fills bytes 0 to 4, the properties byte and the dictionary size. The size field at 5 is
  // written by hand with the real length, since a raw encoder produces no header.
  ASSERT_EQ(lzma_properties_encode(&filters[0], body.data()), LZMA_OK);
  writeU64(body, 5, records.size());
  // The encoder starts writing at this position and moves it past the last byte, so afterwards it
  // is the length of header and stream together.
  size_t outPos = 13;
  ASSERT_EQ(lzma_raw_buffer_encode(filters, nullptr, records.data(), records.size(), body.data(),
                                   &outPos, body.size()),
            LZMA_OK);
  body.resize(outPos);
  ASSERT_NE(body, compress(records)) << "the stream differs by its end marker";
  BuildingPtr building = parse(wrap(body));
  ASSERT_NE(building, nullptr);
  expectBuilding(*building, record);
}

// The dictionary never needs to exceed the output, so a dictionary size far
// above the data (4 GiB here) must neither fail the decode nor reserve that
// memory: the child process decodes with its address space capped.
TEST(IndoorParser, DecodesADictionaryLargerThanTheDataInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space cap";
#else
  // qemu-user reserves the guest's whole address space up front (scripts/cross-test).
  if (std::getenv("IM_UNDER_EMULATOR") != nullptr) {
    GTEST_SKIP() << "an emulator's reserved address space does not fit an address-space cap";
  }
  BuildingRecord record = corruptionBuilding();
  Bytes body = compress(encodeRecords(record));
  // Bytes 1 to 4 are the dictionary size. The stream stays valid, since a decoder may use a larger
  // dictionary than the encoder did.
  std::memset(&body[1], 0xFF, 4);
  Bytes payload = wrap(body);
  // Runs in the child process and reports through the exit code: 0 when the building decoded, 1
  // when it was refused, 2 when the cap could not be set up.
  auto decodeCapped = [&payload]() {
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      // The first number in statm is the size of the process's address space in pages; zero stands
      // for a file that could not be read.
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    // Allows 512 MiB on top of what the process already has mapped, far less than the announced
    // dictionary of about 4 GiB, so reserving it in full would fail.
    rlim_t cap = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (512u << 20);
    struct rlimit limit = {cap, cap};
    // Without a cap the decode would prove nothing, so the child exits with a code that fails the
    // test.
    if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    Building* building = indoor_parser::parse_data(payload.data(), payload.size());
    bool ok = building != nullptr;
    indoor_parser::release_building_data(building);
    // _Exit skips static destructors and exit handlers, so only the decode decides the result.
    std::_Exit(ok ? 0 : 1);
  };
  // Other tests of this program may have started threads: re-execute, not fork.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  // The style is a setting of the whole program, so the old value is saved before and put back
  // after. No ASSERT stands in between that could skip the restore.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(decodeCapped(), testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
  // The child tells only whether the decode succeeded, so the contents are compared here, in the
  // parent and without a cap.
  BuildingPtr building = parse(payload);
  ASSERT_NE(building, nullptr);
  expectBuilding(*building, record);
#endif
}

TEST(IndoorParser, TrustedFormRefusesShortLengthPrefix) {
  Bytes payload = payloadOf(corruptionBuilding());
  // A body of 5 or -1 bytes is shorter than the 13-byte LZMA header, and this form has no payload
  // size to compare with, so the prefix itself must give the refusal. A null pointer must be
  // refused before any prefix is read.
  writeI32(payload, 0, 5);
  EXPECT_EQ(indoor_parser::parse_data(payload.data()), nullptr);
  writeI32(payload, 0, -1);
  EXPECT_EQ(indoor_parser::parse_data(payload.data()), nullptr);
  EXPECT_EQ(indoor_parser::parse_data(static_cast<unsigned char*>(nullptr)), nullptr);
}

// Touches every byte the counts of a decoded building announce, so that a
// count that disagrees with its block shows up under the address sanitizer.
uint64_t walk(const Building& b) {
  // Each byte read goes into the sum, which the caller records, so the compiler cannot drop the
  // reads.
  uint64_t sum = 0;
  auto points = [&sum](const indoor_parser::Offset_Point* p, int32_t n) {
    for (int32_t i = 0; i < n; ++i) sum += static_cast<uint32_t>(p[i].dx ^ p[i].dy);
  };
  auto bytes = [&sum](const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) sum += p[i];
  };
  sum += text(b.info->name).size();
  points(b.outline, b.info->outlineCount);
  // The names are walked by the count in the building info and the floors by the one in the data
  // header, so each copy of the count is held against the blocks it describes.
  for (int32_t i = 0; i < b.info->floorCount; ++i) {
    sum += static_cast<uint32_t>(b.floorNumbers[i]) + std::strlen(b.floorNames[i]) +
           std::strlen(b.floorShortNames[i]);
  }
  for (int32_t i = 0; i < b.header->floorCount; ++i) {
    const indoor_parser::Floor& f = *b.floors[i];
    for (int32_t r = 0; r < f.header->regionCount; ++r) {
      points(f.regions[r]->points, f.regions[r]->pointCount);
    }
    for (int32_t s = 0; s < f.header->shopCount; ++s) {
      sum += text(f.shops[s]->shop->name).size();
      points(f.shops[s]->points, f.shops[s]->shop->pointCount);
    }
    // 84 is taken as the size of one facility record and, like 158, 162 and 24 below, must follow
    // any change to the format. The product is unsigned, so this relies on the decoder having
    // refused negative counts.
    bytes(reinterpret_cast<const unsigned char*>(f.pubs), f.header->pubCount * 84u);
    bytes(reinterpret_cast<const unsigned char*>(f.cons), f.header->conCount * 84u);
  }
  if (const indoor_parser::Aux_Section1* s = b.auxSection1) {
    for (int32_t i = 0; i < s->counts->first; ++i) bytes(s->values[i], 8);
    for (int32_t g = 0; g < s->counts->second; ++g) {
      const indoor_parser::Aux_Group& group = *s->groups[g];
      bytes(group.aRecords, group.header->aCount * 158u);
      for (int32_t i = 0; i < group.header->bCount; ++i) {
        int32_t n;
        std::memcpy(&n, group.bItems[i]->record + 168, 4);
        points(group.bItems[i]->points, n);
      }
      bytes(group.cRecords, group.header->cCount * 162u);
    }
  }
  if (const indoor_parser::Aux_Section2* s = b.auxSection2) {
    bytes(s->first, s->counts->first * 24u);
    bytes(s->second, s->counts->second * 24u);
  }
  return sum;
}

// Random damage must never crash, leak or read out of bounds; what decodes
// must be consistent with its own counts. Fixed seed and iteration counts.
TEST(IndoorParser, SurvivesRandomMutations) {
  BuildingRecord record = corruptionBuilding();
  Bytes records = encodeRecords(record);
  Bytes body = compress(records);
  std::mt19937 random(20261221);
  // Edge values for a count or length: none, one, negative, just past the fixture's lists, the two
  // ends of int32_t, and a number as large as the data itself.
  const int32_t interesting[] = {0,
                                 1,
                                 -1,
                                 2,
                                 255,
                                 0x7FFFFFFF,
                                 static_cast<int32_t>(0x80000000),
                                 static_cast<int32_t>(records.size())};
  int decoded = 0;
  uint64_t checksum = 0;
  for (int iteration = 0; iteration < 3000; ++iteration) {
    Bytes mutated;
    // Two of three iterations damage the records and the third damages the compressed body, so
    // 2000 and 1000 of the 3000.
    if (iteration % 3 != 2) {
      // Damage the records: bytes, or i32 words set to edge values.
      mutated = records;
      int edits = 1 + static_cast<int>(random() % 4);
      for (int e = 0; e < edits; ++e) {
        // The limit keeps a whole 4-byte word inside the buffer, as writeI32 does not check. The
        // position is not aligned to the fields, so a word can straddle two of them.
        size_t at = random() % (mutated.size() - 4);
        if (random() % 2) {
          mutated[at] = static_cast<uint8_t>(random());
        } else {
          writeI32(mutated, at, interesting[random() % (sizeof interesting / sizeof(int32_t))]);
        }
      }
      if (random() % 8 == 0) mutated.resize(random() % mutated.size());
      // Compressing after the damage gives a valid stream with a matching size, so the decoder
      // reaches the damaged records instead of stopping at the LZMA layer.
      mutated = compress(mutated);
    } else {
      // Damage the compressed stream or its header.
      mutated = body;
      int edits = 1 + static_cast<int>(random() % 3);
      // Flips a single bit in the properties, the sizes or the stream; two edits can hit the same
      // bit and cancel out.
      for (int e = 0; e < edits; ++e) mutated[random() % mutated.size()] ^= 1 << (random() % 8);
      // One time in four the body is cut, but the 13 header bytes always stay, so the damage is to
      // the stream's length and not to the header's.
      if (random() % 4 == 0) mutated.resize(13 + random() % (mutated.size() - 13));
    }
    // wrap() sets a matching length prefix and the current key, so a refusal comes from the damage
    // and not from the framing.
    BuildingPtr building = parse(wrap(mutated));
    if (building) {
      ++decoded;
      checksum += walk(*building);
    }
  }
  // Many record edits hit carried bytes and still decode.
  EXPECT_GT(decoded, 0);
  // Together with the check above this shows that the mutations reach both outcomes: if all
  // decoded, the damage would not be touching anything the decoder checks.
  EXPECT_LT(decoded, 3000);
  // Stored in the test report and not compared, so a change in either number can be seen without
  // failing the test.
  RecordProperty("decoded", decoded);
  RecordProperty("checksum", std::to_string(checksum));
}

}  // namespace
