// The writer's own promises: texts are refused whole with the field's path,
// content the decoder would not read is refused, and the compressed form is
// the SDK's LZMA-alone layout (properties, u64 size, no end marker).
#include "imbwriter.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <cstring>
#include <functional>

namespace {

using imbwriter::BuildingRecord;
using imbwriter::Bytes;

// The smallest building these tests need, and one encodeRecords accepts as it stands. Each refusal
// case changes it in one respect, so the error can be traced to that change.
BuildingRecord smallBuilding() {
  BuildingRecord b;
  b.buildingId = "B001";
  b.name = "Hall";
  b.outline = {{0, 0}, {100, 0}, {100, 100}};
  imbwriter::FloorRecord floor;
  floor.floorId = "F1";
  floor.number = 1;
  floor.name = "First";
  floor.shortName = "1F";
  imbwriter::ShopRecord shop;
  shop.name = "Shop";
  shop.outline = {{1, 1}, {2, 2}, {3, 1}};
  floor.shops.push_back(shop);
  b.floors.push_back(floor);
  return b;
}

// Expects the building to be refused and hands back the message. The checks are not fatal, so the
// caller still compares the text when one fails.
std::string encodeError(const BuildingRecord& b) {
  Bytes out;
  std::string error;
  EXPECT_FALSE(imbwriter::encodeRecords(b, &out, &error));
  EXPECT_TRUE(out.empty()) << "a refused building leaves the output untouched";
  return error;
}

// The name also becomes the test's suffix, so it must be unique and made of letters and digits.
// The error is compared whole, path and byte counts included.
struct RefusalCase {
  const char* name;
  std::function<void(BuildingRecord&)> change;
  const char* error;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class WriterRefuses : public testing::TestWithParam<RefusalCase> {};

TEST_P(WriterRefuses, WithTheFieldPath) {
  BuildingRecord b = smallBuilding();
  GetParam().change(b);
  EXPECT_EQ(encodeError(b), GetParam().error);
}

// Paths count from 0 and lengths are in bytes, not characters. C0 AF spells a slash in two bytes
// where one suffices, and ED A0 80 would be the surrogate U+D800. The explicit length 3 keeps the
// text behind the NUL, which a plain literal would lose.
const RefusalCase kRefusals[] = {
    {"ShopNameTooLong", [](BuildingRecord& b) { b.floors[0].shops[0].name = std::string(70, 'x'); },
     "floors[0].shops[0].name: 70 bytes, field holds 64"},
    // 7 ASCII bytes and a 2-byte character: 9 bytes do not fit 8, and the
    // writer must not keep a cut half of the character.
    {"ShortNameWouldCutACharacter",
     [](BuildingRecord& b) { b.floors[0].shortName = "1234567\xC3\xA9"; },
     "floors[0].shortName: 9 bytes, field holds 8"},
    {"BuildingIdTooLong", [](BuildingRecord& b) { b.buildingId = "ABCDEFGHIJKLM"; },
     "buildingId: 13 bytes, field holds 12"},
    {"InvalidUtf8", [](BuildingRecord& b) { b.name = "bad\xC3"; }, "name: not valid UTF-8"},
    {"OverlongUtf8", [](BuildingRecord& b) { b.altName = "\xC0\xAF"; }, "altName: not valid UTF-8"},
    {"SurrogateUtf8", [](BuildingRecord& b) { b.altName = "\xED\xA0\x80"; },
     "altName: not valid UTF-8"},
    {"EmbeddedNul", [](BuildingRecord& b) { b.floors[0].floorId = std::string("F\0G", 3); },
     "floors[0].floorId: contains a NUL byte"},
    {"PubNameTooLong",
     [](BuildingRecord& b) {
       // The first entry stays valid, so the message must name index 1 and not merely the list.
       b.floors[0].cons.resize(2);
       b.floors[0].cons[1].name = std::string(25, 'n');
     },
     "floors[0].cons[1].name: 25 bytes, field holds 24"},
    {"AuxRecordTooLong",
     [](BuildingRecord& b) {
       // Both flags are set so that the rules on undeclared sections, tested below, do not apply;
       // 163 bytes is one over the limit.
       b.sections.follow = true;
       b.sections.aux1.present = true;
       b.sections.aux1.content.groups.resize(1);
       b.sections.aux1.content.groups[0].cRecords.push_back(Bytes(163, 1));
     },
     "sections.aux1.content.groups[0].cRecords[0]: 163 bytes, record holds 162"},
    {"SectionsWithoutFollow", [](BuildingRecord& b) { b.sections.aux1.present = true; },
     "sections: sections given but sections.follow is false"},
    {"Aux1ContentNotPresent",
     [](BuildingRecord& b) {
       b.sections.follow = true;
       b.sections.aux1.content.values.push_back(Bytes(8, 1));
     },
     "sections.aux1.content: given but sections.aux1.present is false"},
    {"Aux2AfterVariant2",
     [](BuildingRecord& b) {
       // The flag alone is enough for a refusal here; no content is given.
       b.formatVariant = 2;
       b.sections.follow = true;
       b.sections.aux2.present = true;
     },
     "sections.aux2: formatVariant 2 ends the data after sections.aux1"},
    {"Aux2ContentUnreadInVariant3",
     [](BuildingRecord& b) {
       // The present flag is left unset on purpose: this case is about content given for an absent
       // section.
       b.formatVariant = 3;
       b.sections.follow = true;
       b.sections.aux2.content.first.push_back(Bytes(24, 1));
     },
     "sections.aux2.content: formatVariant 3 reads no content when absent"},
};

INSTANTIATE_TEST_SUITE_P(Imbwriter, WriterRefuses, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Imbwriter, AcceptsTextsThatFillTheirFieldExactly) {
  BuildingRecord b = smallBuilding();
  // Six ASCII bytes and one 2-byte character fill all 8 bytes, so no room is kept for a
  // terminator. One more ASCII byte gives the 9 refused above.
  b.floors[0].shortName = "123456\xC3\xA9";  // 8 bytes
  b.floors[0].shops[0].name = std::string(64, 'y');
  Bytes out;
  std::string error;
  EXPECT_TRUE(imbwriter::encodeRecords(b, &out, &error)) << error;
}

TEST(Imbwriter, Utf8Validation) {
  EXPECT_TRUE(imbwriter::isValidUtf8(""));
  // One character of each encoded length, 1 to 4 bytes.
  EXPECT_TRUE(imbwriter::isValidUtf8("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"));
  EXPECT_FALSE(imbwriter::isValidUtf8("\xE4\xB8"));          // truncated
  EXPECT_FALSE(imbwriter::isValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(imbwriter::isValidUtf8("\x80"));              // lone continuation
}

// Decodes with liblzma's LZMA-alone decoder, which reads the SDK form.
Bytes decodeAlone(const Bytes& stream) {
  lzma_stream strm = LZMA_STREAM_INIT;
  // The decoder may use up to 256 MiB of memory, which bounds the dictionary size it accepts.
  EXPECT_EQ(lzma_alone_decoder(&strm, 1 << 28), LZMA_OK);
  // Fixed room of 1 MiB: larger records would fill it before the stream ends and fail the check
  // below.
  Bytes out(1 << 20);
  strm.next_in = stream.data();
  strm.avail_in = stream.size();
  strm.next_out = out.data();
  strm.avail_out = out.size();
  lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
  EXPECT_EQ(ret, LZMA_STREAM_END);
  out.resize(strm.total_out);
  lzma_end(&strm);
  return out;
}

TEST(Imbwriter, CompressesInTheSdkLzmaAloneForm) {
  Bytes records;
  std::string error;
  ASSERT_TRUE(imbwriter::encodeRecords(smallBuilding(), &records, &error)) << error;
  Bytes stream;
  ASSERT_TRUE(imbwriter::compressLzmaAlone(records, &stream, &error)) << error;
  // The header takes 1 + 4 + 8 = 13 bytes; the check is fatal because the lines below read them by
  // offset.
  ASSERT_GT(stream.size(), 13u);
  // The byte packs (pb * 5 + lp) * 9 + lc, here (2 * 5 + 0) * 9 + 3 = 93 = 0x5D.
  EXPECT_EQ(stream[0], 0x5D) << "lc=3 lp=0 pb=2";
  uint32_t dict;
  std::memcpy(&dict, &stream[1], 4);
  EXPECT_GE(dict, 4096u);
  uint64_t size;
  // Copied rather than cast because offset 5 is not aligned for a 64-bit read. A size of all ones
  // would mean unknown, and the decoder would then depend on an end marker.
  std::memcpy(&size, &stream[5], 8);
  EXPECT_EQ(size, records.size()) << "the size is stated, not -1";
  EXPECT_EQ(decodeAlone(stream), records);

  // Without an end marker a strict raw decoder that forbids the marker reads it.
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  // Reads the 5 property bytes into options that liblzma allocates with malloc, as no allocator is
  // passed; hence the free() below.
  ASSERT_EQ(lzma_properties_decode(&filters[0], nullptr, stream.data(), 5), LZMA_OK);
  auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
  // With no flags an end marker counts as an error, so the decoder has to stop by the size set on
  // the next line.
  options->ext_flags = 0;
  lzma_set_ext_size(*options, size);
  Bytes out(records.size());
  // The raw decoder knows no header, so it starts behind the 13 bytes. It advances both positions,
  // which lets the check below prove that all input was used.
  size_t inPos = 13;
  size_t outPos = 0;
  EXPECT_EQ(lzma_raw_buffer_decode(filters, nullptr, stream.data(), &inPos, stream.size(),
                                   out.data(), &outPos, out.size()),
            LZMA_OK);
  free(options);
  EXPECT_EQ(inPos, stream.size()) << "nothing follows the stream";
  EXPECT_EQ(out, records);
}

TEST(Imbwriter, ScramblesWithTheKeyInLittleEndianOrder) {
  // Zero bytes show the key stream itself: the lowest key byte comes first, and the ninth byte
  // starts the key over. Thirteen is no multiple of 8, so a cut last round is covered, and a
  // second pass restores the input.
  Bytes bytes(13, 0);
  imbwriter::scramble(&bytes, 0x0807060504030201ULL);
  EXPECT_EQ(bytes, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5}));
  imbwriter::scramble(&bytes, 0x0807060504030201ULL);
  EXPECT_EQ(bytes, Bytes(13, 0));
}

TEST(Imbwriter, PayloadAndResponseFraming) {
  Bytes body = {0xAA, 0xBB, 0xCC};
  Bytes payload;
  std::string error;
  ASSERT_TRUE(imbwriter::makePayload(body, 0x11ULL, &payload, &error)) << error;
  // The body length comes first as four little-endian bytes and stays unscrambled. Key 0x11 has
  // only its lowest byte set, so just the first body byte changes, from 0xAA to 0xBB.
  EXPECT_EQ(payload, (Bytes{3, 0, 0, 0, 0xAA ^ 0x11, 0xBB, 0xCC}));
  Bytes response = imbwriter::makeResponse(2, payload);
  // Fatal, because the comparison below reads the response as far as the payload is long, one byte
  // in.
  ASSERT_EQ(response.size(), payload.size() + 1);
  EXPECT_EQ(response[0], 2);
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), response.begin() + 1));
}

}  // namespace
