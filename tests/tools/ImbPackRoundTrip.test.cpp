// A building described in JSON comes out of the engine's decoder with every
// field intact, whether packed in-process, by the build (the embedded sample)
// or by the imb-pack program; imb-info reads it back, tells the blob forms
// apart and keeps untrusted text from reaching the terminal raw.
#include <cJSON.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "BlobKind.h"
#include "BuildingJsonReader.h"
#include "BuildingPacker.h"
#include "BuildingSummary.h"
#include "TestPaths.h"
#include "imbwriter.h"
#include "indoorparser.h"

namespace {

using imbinfo::BlobKind;
using imbwriter::BuildingRecord;
using imbwriter::Bytes;
using indoor_parser::Building;

// parse_data hands back a raw Building that has to be returned through release_building_data.
// Wrapping it this way frees it on each path out of a test, including the early return of a failed
// ASSERT. unique_ptr does not call the deleter for a null result, so a failed decode needs no
// special care here.
struct BuildingDeleter {
  void operator()(Building* b) const { indoor_parser::release_building_data(b); }
};
using BuildingPtr = std::unique_ptr<Building, BuildingDeleter>;

// The check is non-fatal: a file that cannot be opened records a failure with its path, and the
// caller carries on with an empty string. Binary mode keeps blob bytes as they are on disk.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Going through a string is lossless, because converting char to an unsigned byte keeps the bit
// pattern even where char is signed.
Bytes readBytes(const std::string& path) {
  const std::string text = readFile(path);
  return Bytes(text.begin(), text.end());
}

// A refused description marks the test as failed but does not stop it, so the returned record then
// holds just what the reader had filled in. The diagnostics are declared first because the reader
// is built on them and they supply the failure text.
BuildingRecord readRecord(const std::string& json) {
  imbjson::Diagnostics diagnostics;
  imbjson::BuildingJsonReader reader(diagnostics);
  BuildingRecord record;
  EXPECT_TRUE(reader.read(json, record)) << diagnostics.format();
  return record;
}

// The blob is scrambled with the key the engine has set at this moment. parse_data takes no key
// argument, so the engine's key must not change between pack() and decode() of the same blob.
Bytes pack(const std::string& json, imbjson::BlobForm form) {
  imbjson::Diagnostics diagnostics;
  Bytes blob;
  EXPECT_TRUE(
      imbjson::packBuildingJson(json, form, indoor_parser::getScrambleKey(), blob, diagnostics))
      << diagnostics.format();
  return blob;
}

// Decodes a blob in either form, as imb-info does.
BuildingPtr decode(const Bytes& blob) {
  // The offset found here lets both forms share one decoder call: a response skips its status byte
  // (offset 1), a bare payload starts at offset 0. The check below is non-fatal, so a blob of
  // another kind still reaches the decoder and callers test the pointer themselves.
  const BlobKind kind = BlobKind::classify(blob.data(), blob.size());
  EXPECT_TRUE(kind.kind == BlobKind::kResponse || kind.kind == BlobKind::kPayload) << kind.reason;
  return BuildingPtr(indoor_parser::parse_data(blob.data() + kind.payloadOffset, kind.payloadSize));
}

// Both sides are described as "path=value" lines in the same words, so a
// difference shows the field it is in.
class Describer {
 public:
  // One value makes one line, and the finished texts are compared as wholes. The order of calls is
  // therefore part of the result: both describe() functions have to write the same paths in the
  // same sequence.
  void text(const std::string& path, const std::string& value) {
    mOut << path << '=' << value << '\n';
  }
  // A decoded text field may fill its whole width and then has no terminator, so its length is
  // taken with the width as the bound instead of building a string from the bare pointer.
  void field(const std::string& path, const char* field, size_t width) {
    text(path, std::string(field, indoor_parser::fieldLength(field, width)));
  }
  void number(const std::string& path, long long value) { text(path, std::to_string(value)); }
  // Exactly width bytes are printed, whatever the size of the data. A carried value of the single
  // byte 0xAB with width 8 gives "ab00000000000000", which is what the decoded side prints for the
  // padded record. With size 0 the pointer is not read at all.
  void bytes(const std::string& path, const uint8_t* data, size_t size, size_t width) {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < width; ++i) {
      const uint8_t b = i < size ? data[i] : 0;  // the writer pads carried records
      hex += kHex[b >> 4];
      hex += kHex[b & 15];
    }
    text(path, hex);
  }
  // Decoded point arrays carry no length of their own, so n has to come from the count stored
  // beside them. An empty array still writes its line, with nothing after the equals sign.
  void points(const std::string& path, const indoor_parser::Offset_Point* p, size_t n) {
    std::string list;
    for (size_t i = 0; i < n; ++i) {
      list += "(" + std::to_string(p[i].dx) + "," + std::to_string(p[i].dy) + ")";
    }
    text(path, list);
  }
  // The text must match the other overload character for character, since one side of each
  // comparison comes from here and the other from there. Points (1,2) and (3,4) give "(1,2)(3,4)"
  // in both.
  void points(const std::string& path, const imbwriter::Ring& ring) {
    std::string list;
    for (const imbwriter::Point& p : ring) {
      list += "(" + std::to_string(p.dx) + "," + std::to_string(p.dy) + ")";
    }
    text(path, list);
  }
  std::string str() const { return mOut.str(); }

 private:
  std::ostringstream mOut;
};

// The member text brings its own dot, so a top-level path does not begin with one: at("",
// "floors", 1) gives "floors[1]", and at("floors[1]", ".shops", 2) gives "floors[1].shops[2]".
std::string at(const std::string& path, const char* member, size_t i) {
  return path + member + "[" + std::to_string(i) + "]";
}

// Pubs and cons have the same record type, so one function serves both lists and the caller's path
// tells them apart. The overload for decoded records has to keep the same field order.
void describeFacility(Describer& d, const std::string& p, const imbwriter::PubConRecord& r) {
  d.text(p + ".sourceId", r.sourceId);
  d.text(p + ".name", r.name);
  d.text(p + ".cmsId", r.cmsId);
  d.text(p + ".category", r.category);
  d.text(p + ".typeCode", r.typeCode);
  // The braces build a ring of one point, which selects the Ring overload and prints the location
  // in the same form as an outline.
  d.points(p + ".location", {r.location});
}

void describeFacility(Describer& d, const std::string& p, const indoor_parser::Pub_Con& r) {
  d.field(p + ".sourceId", r.sourceId, sizeof r.sourceId);
  d.field(p + ".name", r.name, sizeof r.name);
  d.field(p + ".cmsId", r.cmsId, sizeof r.cmsId);
  d.field(p + ".category", r.category, sizeof r.category);
  d.field(p + ".typeCode", r.typeCode, sizeof r.typeCode);
  // The location is copied to a local first, so that points() receives the address of an ordinary
  // object and not of a member inside the decoded record.
  const indoor_parser::Offset_Point location = r.location;
  d.points(p + ".location", &location, 1);
}

// This is the expected side of the comparison. A field added here needs its twin at the same place
// in the overload for Building, or each comparison fails. The header skip bytes are the one
// deliberate difference, and describeAsDecoded() translates that line.
std::string describe(const BuildingRecord& b) {
  Describer d;
  d.number("dataVersion", b.dataVersion);
  d.number("formatVariant", b.formatVariant);
  d.bytes("headerSkip", b.headerSkip.data(), b.headerSkip.size(), b.headerSkip.size());
  d.text("buildingId", b.buildingId);
  d.text("sourceId", b.sourceId);
  d.text("name", b.name);
  d.text("altName", b.altName);
  d.number("defaultFloor", b.defaultFloor);
  d.bytes("reserved", b.reserved.data(), b.reserved.size(), b.reserved.size());
  d.text("origin", std::to_string(b.originLatitude) + "," + std::to_string(b.originLongitude));
  d.points("outline", b.outline);
  for (size_t i = 0; i < b.floors.size(); ++i) {
    const imbwriter::FloorRecord& f = b.floors[i];
    const std::string p = at("", "floors", i);
    d.number(p + ".number", f.number);
    d.text(p + ".name", f.name);
    d.text(p + ".shortName", f.shortName);
    d.text(p + ".floorId", f.floorId);
    // List lengths are not written as lines of their own. A region, shop or facility lost on one
    // side shows up as missing lines, and one that moved shows up under another index.
    for (size_t k = 0; k < f.regions.size(); ++k) d.points(at(p, ".regions", k), f.regions[k]);
    for (size_t k = 0; k < f.shops.size(); ++k) {
      const imbwriter::ShopRecord& s = f.shops[k];
      const std::string sp = at(p, ".shops", k);
      d.text(sp + ".name", s.name);
      d.text(sp + ".cmsId", s.cmsId);
      d.text(sp + ".sourceId", s.sourceId);
      d.text(sp + ".brandId", s.brandId);
      d.text(sp + ".category", s.category);
      d.text(sp + ".typeCode", s.typeCode);
      d.bytes(sp + ".reserved", s.reserved.data(), s.reserved.size(), s.reserved.size());
      d.points(sp + ".outline", s.outline);
    }
    for (size_t k = 0; k < f.pubs.size(); ++k) describeFacility(d, at(p, ".pubs", k), f.pubs[k]);
    for (size_t k = 0; k < f.cons.size(); ++k) describeFacility(d, at(p, ".cons", k), f.cons[k]);
  }
  // A section that is absent writes nothing, which is what the other overload does when
  // auxSection1 is null.
  if (b.sections.follow && b.sections.aux1.present) {
    const imbwriter::Aux1Content& c = b.sections.aux1.content;
    for (size_t i = 0; i < c.values.size(); ++i) {
      d.bytes(at("aux1", ".values", i), c.values[i].data(), c.values[i].size(), 8);
    }
    for (size_t g = 0; g < c.groups.size(); ++g) {
      const imbwriter::AuxGroupRecord& group = c.groups[g];
      const std::string gp = at("aux1", ".groups", g);
      d.number(gp + ".flag", group.flag);
      for (size_t i = 0; i < group.aRecords.size(); ++i) {
        // The widths 158, 168 and 162 for the a, b and c records are also the sizes the decoded
        // side reads with. They must be changed together, since a shorter width here would drop
        // bytes from one text.
        d.bytes(at(gp, ".a", i), group.aRecords[i].data(), group.aRecords[i].size(), 158);
      }
      for (size_t i = 0; i < group.bItems.size(); ++i) {
        const Bytes& r = group.bItems[i].record;
        d.bytes(at(gp, ".b", i), r.data(), r.size(), 168);
        d.points(at(gp, ".bPoints", i), group.bItems[i].points);
      }
      for (size_t i = 0; i < group.cRecords.size(); ++i) {
        d.bytes(at(gp, ".c", i), group.cRecords[i].data(), group.cRecords[i].size(), 162);
      }
    }
  }
  // The decoder reads the second section unless the variant ends the data
  // after the first, or says an absent second section has no content.
  if (b.sections.follow && b.formatVariant != 2 &&
      (b.sections.aux2.present || b.formatVariant != 3)) {
    // The content may be described even when the section is marked absent, because the decoder
    // reads it for those variants. Two empty lists write no lines, so the text is then the same as
    // if the block had been skipped.
    const imbwriter::Aux2Content& c = b.sections.aux2.content;
    for (size_t i = 0; i < c.first.size(); ++i) {
      d.bytes(at("aux2", ".first", i), c.first[i].data(), c.first[i].size(), 24);
    }
    for (size_t i = 0; i < c.second.size(); ++i) {
      d.bytes(at("aux2", ".second", i), c.second[i].data(), c.second[i].size(), 24);
    }
  }
  return d.str();
}

// The building, its header and its info are used without a null check, so callers assert that
// decoding succeeded first. Loop bounds come from the decoded headers, as the arrays behind them
// are plain pointers.
std::string describe(const Building& b) {
  Describer d;
  const indoor_parser::Data_Header& h = *b.header;
  const indoor_parser::Building_Info& info = *b.info;
  d.number("dataVersion", h.dataVersion);
  d.number("formatVariant", h.formatVariant);
  // The skipped bytes are not kept by the decoder; their length is.
  d.number("headerSkipLength", h.skipLength);
  d.field("buildingId", info.buildingId, sizeof info.buildingId);
  d.field("sourceId", info.sourceId, sizeof info.sourceId);
  d.field("name", info.name, sizeof info.name);
  d.field("altName", info.altName, sizeof info.altName);
  d.number("defaultFloor", info.defaultFloor);
  d.bytes("reserved", info.reserved, sizeof info.reserved, sizeof info.reserved);
  d.text("origin",
         std::to_string(info.origin.latitude) + "," + std::to_string(info.origin.longitude));
  d.points("outline", b.outline, info.outlineCount);
  for (int i = 0; i < h.floorCount; ++i) {
    const indoor_parser::Floor& f = *b.floors[i];
    const indoor_parser::Floor_Header& fh = *f.header;
    const std::string p = at("", "floors", i);
    EXPECT_EQ(b.floorNumbers[i], fh.floorNumber) << "the lists and the blocks share an order";
    d.number(p + ".number", fh.floorNumber);
    // Floor names and short names sit in building-wide lists, while the identifier sits in the
    // floor's own header. Index i joins them, which holds because the floor numbers of both places
    // were compared just above.
    d.field(p + ".name", b.floorNames[i], indoor_parser::kFloorNameSize);
    d.field(p + ".shortName", b.floorShortNames[i], indoor_parser::kFloorShortNameSize);
    d.field(p + ".floorId", fh.floorId, sizeof fh.floorId);
    for (int k = 0; k < fh.regionCount; ++k) {
      d.points(at(p, ".regions", k), f.regions[k]->points, f.regions[k]->pointCount);
    }
    for (int k = 0; k < fh.shopCount; ++k) {
      // A decoded shop is split in two: the fixed fields behind shop and the outline behind
      // points. The outline's length is a field of the first part.
      const indoor_parser::Shop& s = *f.shops[k]->shop;
      const std::string sp = at(p, ".shops", k);
      d.field(sp + ".name", s.name, sizeof s.name);
      d.field(sp + ".cmsId", s.cmsId, sizeof s.cmsId);
      d.field(sp + ".sourceId", s.sourceId, sizeof s.sourceId);
      d.field(sp + ".brandId", s.brandId, sizeof s.brandId);
      d.field(sp + ".category", s.category, sizeof s.category);
      d.field(sp + ".typeCode", s.typeCode, sizeof s.typeCode);
      d.bytes(sp + ".reserved", s.reserved, sizeof s.reserved, sizeof s.reserved);
      d.points(sp + ".outline", f.shops[k]->points, s.pointCount);
    }
    for (int k = 0; k < fh.pubCount; ++k) describeFacility(d, at(p, ".pubs", k), f.pubs[k]);
    for (int k = 0; k < fh.conCount; ++k) describeFacility(d, at(p, ".cons", k), f.cons[k]);
  }
  if (const indoor_parser::Aux_Section1* aux1 = b.auxSection1) {
    for (int i = 0; i < aux1->counts->first; ++i) {
      d.bytes(at("aux1", ".values", i), aux1->values[i], 8, 8);
    }
    for (int g = 0; g < aux1->counts->second; ++g) {
      const indoor_parser::Aux_Group& group = *aux1->groups[g];
      // The group header is copied to a local, so the flag and the three counts are read from an
      // ordinary object.
      const indoor_parser::Aux_Group_Header gh = *group.header;
      const std::string gp = at("aux1", ".groups", g);
      d.number(gp + ".flag", gh.flag);
      // The a records lie end to end without separate pointers, so record i starts 158 * i bytes
      // in: the second at 158, the third at 316. The c records work the same way with 162.
      for (int i = 0; i < gh.aCount; ++i)
        d.bytes(at(gp, ".a", i), group.aRecords + 158 * i, 158, 158);
      for (int i = 0; i < gh.bCount; ++i) {
        const indoor_parser::Aux_Item& item = *group.bItems[i];
        int32_t count = 0;
        // The point count is stored inside the raw record at a byte offset that need not suit an
        // int32_t, and memcpy reads it without any alignment demand. For the two texts to agree,
        // the writer's record must hold that count in the same bytes, because they are printed as
        // part of the record as well.
        std::memcpy(&count, item.record + indoor_parser::kAuxBPointCountOffset, 4);
        d.bytes(at(gp, ".b", i), item.record, 168, 168);
        d.points(at(gp, ".bPoints", i), item.points, count);
      }
      for (int i = 0; i < gh.cCount; ++i)
        d.bytes(at(gp, ".c", i), group.cRecords + 162 * i, 162, 162);
    }
  }
  // The two lists have separate start pointers but the same record size of 24 bytes, so each is
  // walked from its own beginning.
  if (const indoor_parser::Aux_Section2* aux2 = b.auxSection2) {
    for (int i = 0; i < aux2->counts->first; ++i) {
      d.bytes(at("aux2", ".first", i), aux2->first + 24 * i, 24, 24);
    }
    for (int i = 0; i < aux2->counts->second; ++i) {
      d.bytes(at("aux2", ".second", i), aux2->second + 24 * i, 24, 24);
    }
  }
  return d.str();
}

// The record's description with the skipped bytes replaced by their length,
// which is all the decoder keeps of them.
std::string describeAsDecoded(const BuildingRecord& record) {
  std::string text = describe(record);
  std::string hex;
  for (uint8_t b : record.headerSkip) {
    static const char kHex[] = "0123456789abcdef";
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  // The search text covers the whole line with its newline, and the digits are built the same way
  // as in Describer::bytes(), so it is found. Only two number lines come before it, which means
  // that no name or other text can match earlier.
  const std::string from = "headerSkip=" + hex + "\n";
  // Skip bytes 0A FF turn "headerSkip=0aff" into "headerSkipLength=2". With no skip bytes the line
  // is "headerSkip=" and becomes "headerSkipLength=0", so the replacement applies to that case
  // too.
  text.replace(text.find(from), from.size(),
               "headerSkipLength=" + std::to_string(record.headerSkip.size()) + "\n");
  return text;
}

const std::string kFixture = "tests/fixtures/tools/edge-building.json";

// The record read from the JSON is compared with the building decoded from both blob forms, so a
// form that loses or shifts a field fails on the line that names it.
TEST(ImbPackRoundTrip, FixtureKeepsEveryField) {
  const std::string json = readFile(imtest::sourcePath(kFixture));
  const BuildingRecord record = readRecord(json);
  for (imbjson::BlobForm form : {imbjson::BlobForm::kResponse, imbjson::BlobForm::kPayload}) {
    // The packed blob is a temporary that is gone at the end of this statement. The comparisons
    // below therefore also depend on the decoded building not pointing into its input.
    BuildingPtr building = decode(pack(json, form));
    ASSERT_NE(building, nullptr);
    EXPECT_EQ(describe(*building), describeAsDecoded(record));
  }
  // A few values straight from the JSON text, so that a reader and a writer
  // that agree on a wrong reading would still be caught.
  BuildingPtr b = decode(pack(json, imbjson::BlobForm::kResponse));
  ASSERT_NE(b, nullptr);
  std::string name;
  // Twenty-one characters of three bytes make 63, and the "!" added below makes 64: the name fills
  // its field to the last byte and leaves no room for a terminator.
  for (int i = 0; i < 21; ++i) name += "\xE6\xB5\xB7";
  EXPECT_EQ(std::string(b->info->name, indoor_parser::fieldLength(b->info->name, 64)), name + "!");
  EXPECT_EQ(b->info->defaultFloor, -1);
  EXPECT_EQ(b->header->dataVersion, 20261221);
  EXPECT_NE(b->auxSection1, nullptr);
  EXPECT_NE(b->auxSection2, nullptr);
  const indoor_parser::Shop_Item* shop = b->floors[0]->shops[0];
  // The length is given explicitly, a minus sign and 14 digits making 15 characters, so the check
  // does not depend on a terminator after them.
  EXPECT_EQ(std::string(shop->shop->brandId, 15), "-12345678901234");
  EXPECT_EQ(shop->points[2].dx, 223);
  EXPECT_EQ(shop->points[2].dy, 243);
  EXPECT_EQ(b->floors[0]->pubs[0].location.dx, 0);
}

// The blob the build writes (target im_sample_data) is the sample JSON,
// scrambled with the build's key.
TEST(ImbPackRoundTrip, SampleBlobOfTheBuildMatchesItsJson) {
  // The scramble key is state shared by the whole process, and other tests pack and decode with
  // whatever is set, so the old value is kept to be put back.
  const uint64_t previous = indoor_parser::getScrambleKey();
  indoor_parser::setScrambleKey(imbwriter::defaultScrambleKey());
  const Bytes blob = readBytes(imtest::buildDataPath("sample.imb"));
  EXPECT_EQ(BlobKind::classify(blob.data(), blob.size()).kind, BlobKind::kResponse);
  BuildingPtr building = decode(blob);
  // The key is restored as soon as decoding is done and before the first ASSERT, whose early
  // return would otherwise leave the build's key in place for later tests.
  indoor_parser::setScrambleKey(previous);
  ASSERT_NE(building, nullptr);
  const BuildingRecord record =
      readRecord(readFile(imtest::sourcePath("data/sample/building.json")));
  EXPECT_EQ(describe(*building), describeAsDecoded(record));
  // Literal values pin the sample down, so the comparison above cannot pass merely because both
  // sides are equally empty.
  ASSERT_EQ(record.floors.size(), 4u);
  EXPECT_EQ(record.defaultFloor, 1);
}

// The expected values come from the JSON source, while the summary is made from the decoded blob,
// so the reader, the packer, the decoder and the summary all have to agree.
TEST(ImbPackRoundTrip, SummaryJsonListsEveryFloorAndShop) {
  const BuildingRecord record =
      readRecord(readFile(imtest::sourcePath("data/sample/building.json")));
  BuildingPtr building = decode(pack(readFile(imtest::sourcePath("data/sample/building.json")),
                                     imbjson::BlobForm::kResponse));
  ASSERT_NE(building, nullptr);
  const std::string json = imbinfo::BuildingSummary(*building).json();
  // The root owns the parsed tree. The cJSON pointers taken below are borrowed from it and stay
  // valid as long as it lives.
  std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_Parse(json.c_str()), cJSON_Delete);
  ASSERT_NE(root, nullptr) << json;
  // Looking up an absent key gives null, which cJSON_IsString() answers with false. A missing or
  // wrongly typed member thus shows as "<missing>" in the failure message instead of crashing the
  // test.
  auto str = [](const cJSON* o, const char* k) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(o, k);
    return cJSON_IsString(v) ? std::string(v->valuestring) : std::string("<missing>");
  };
  // The fallback plays the same part as "<missing>": a value far from the small floor numbers and
  // counts compared here.
  auto num = [](const cJSON* o, const char* k) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(o, k);
    return cJSON_IsNumber(v) ? v->valueint : -99999;
  };
  EXPECT_EQ(str(root.get(), "buildingId"), record.buildingId);
  EXPECT_EQ(str(root.get(), "name"), record.name);
  EXPECT_EQ(str(root.get(), "altName"), record.altName);
  EXPECT_EQ(num(root.get(), "defaultFloor"), record.defaultFloor);
  EXPECT_EQ(num(root.get(), "dataVersion"), record.dataVersion);
  const cJSON* floors = cJSON_GetObjectItemCaseSensitive(root.get(), "floors");
  // The sizes must agree before the loop, because the floors are then matched by index and an item
  // past the end would be null. The shop lists below get the same check.
  ASSERT_EQ(cJSON_GetArraySize(floors), static_cast<int>(record.floors.size()));
  for (size_t i = 0; i < record.floors.size(); ++i) {
    const imbwriter::FloorRecord& f = record.floors[i];
    const cJSON* jf = cJSON_GetArrayItem(floors, static_cast<int>(i));
    EXPECT_EQ(num(jf, "number"), f.number);
    EXPECT_EQ(str(jf, "name"), f.name);
    EXPECT_EQ(str(jf, "shortName"), f.shortName);
    EXPECT_EQ(num(jf, "regionCount"), static_cast<int>(f.regions.size()));
    EXPECT_EQ(num(jf, "shopCount"), static_cast<int>(f.shops.size()));
    EXPECT_EQ(num(jf, "pubCount"), static_cast<int>(f.pubs.size()));
    EXPECT_EQ(num(jf, "conCount"), static_cast<int>(f.cons.size()));
    const cJSON* shops = cJSON_GetObjectItemCaseSensitive(jf, "shops");
    ASSERT_EQ(cJSON_GetArraySize(shops), static_cast<int>(f.shops.size()));
    for (size_t k = 0; k < f.shops.size(); ++k) {
      const cJSON* js = cJSON_GetArrayItem(shops, static_cast<int>(k));
      EXPECT_EQ(str(js, "sourceId"), f.shops[k].sourceId);
      EXPECT_EQ(str(js, "name"), f.shops[k].name);
    }
  }
}

// Two routes put bad text into a building: a control character that passes through the writer, and
// a broken UTF-8 byte patched in afterwards. The text listing has to show both in a harmless form,
// while the JSON keeps the exact name.
TEST(ImbPackRoundTrip, SummaryNeverPrintsControlCharactersRaw) {
  // A blob from elsewhere may hold terminal escapes or broken UTF-8.
  BuildingRecord record = readRecord(readFile(imtest::sourcePath(kFixture)));
  record.name = "Evil\x1b[2J";
  Bytes payload;
  std::string error;
  ASSERT_TRUE(imbwriter::encodePayload(record, indoor_parser::getScrambleKey(), &payload, &error))
      << error;
  // encodePayload() makes the form without a status byte, so the bytes go to the decoder from
  // offset 0.
  BuildingPtr building(indoor_parser::parse_data(payload.data(), payload.size()));
  ASSERT_NE(building, nullptr);
  // The writer refuses broken UTF-8, so it is patched into the decoded record
  // the way a foreign writer could have stored it.
  char* shopName = building->floors[0]->shops[0]->shop->name;
  // The field is cleared first because the new text is copied without a terminator: "Bad", the
  // lone byte C3 and " shop" are 3 + 1 + 5 = 9 bytes. The zeros left behind them end the name.
  std::memset(shopName, 0, 64);
  std::memcpy(shopName, "Bad\xC3 shop", 9);
  const std::string text =
      imbinfo::BuildingSummary(*building).text(imbinfo::BuildingSummary::kAllShops);
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_NE(text.find("Evil\\x1b[2J"), std::string::npos) << text;
  // C3 announces a two-byte character, but the blank after it cannot continue one. Only the C3 is
  // replaced by U+FFFD (EF BF BD), and the blank and the word survive.
  EXPECT_NE(text.find("Bad\xEF\xBF\xBD shop"), std::string::npos) << text;
  const std::string json = imbinfo::BuildingSummary(*building).json();
  std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_Parse(json.c_str()), cJSON_Delete);
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(root.get(), "name")->valuestring, "Evil\x1b[2J")
      << "JSON escapes control characters itself and keeps the text exact";
}

// The offset is checked for responses and payloads, and the status for service errors. Rows of
// other kinds carry 0 there as filler.
struct KindCase {
  const char* name;
  Bytes blob;
  BlobKind::Kind kind;
  size_t payloadOffset;
  int status;
};

// The body length goes in front as four bytes, lowest first, followed by n filler bytes. For n =
// 300 that is 2C 01 00 00 and a total of 304 bytes.
Bytes payloadOfBody(size_t n) {
  Bytes p = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
             static_cast<uint8_t>(n >> 24)};
  p.resize(4 + n, 0x5A);
  return p;
}

// A response is a payload with a zero status byte in front, so a body of 20 bytes gives 1 + 4 + 20
// = 25 bytes.
Bytes responseOfBody(size_t n) {
  Bytes r = payloadOfBody(n);
  r.insert(r.begin(), 0);
  return r;
}

// The argument is a copy, so the caller's blob keeps its length. It must not be empty, as
// pop_back() on an empty vector is undefined.
Bytes withoutLast(Bytes b) {
  b.pop_back();
  return b;
}

// The total size settles each doubtful row. In PayloadStartingWithZero, bytes 1 to 4 are 01 00 00
// 5A, a length far beyond the 260 bytes there. TruncatedResponse has 24 bytes where its length of
// 20 asks for 25. ResponseOfEmptyBody is five zero bytes, one too many for an empty payload.
const KindCase kKinds[] = {
    {"Response", responseOfBody(20), BlobKind::kResponse, 1, 0},
    {"Payload", payloadOfBody(20), BlobKind::kPayload, 0, 0},
    // The payload's first byte is 0 (its length is 256): still not a response,
    // since the length read from bytes 1 to 4 does not match.
    {"PayloadStartingWithZero", payloadOfBody(256), BlobKind::kPayload, 0, 0},
    {"ResponseOfEmptyBody", responseOfBody(0), BlobKind::kResponse, 1, 0},
    {"ServiceErrorAlone", {2}, BlobKind::kServiceError, 0, 2},
    {"ServiceErrorWithText", {3, 'b', 'u', 's', 'y'}, BlobKind::kServiceError, 0, 3},
    {"OtherStatusAlone", {9}, BlobKind::kServiceError, 0, 9},
    {"TruncatedResponse", withoutLast(responseOfBody(20)), BlobKind::kUnknown, 0, 0},
    {"TruncatedPayload", withoutLast(payloadOfBody(300)), BlobKind::kUnknown, 0, 0},
    {"Empty", {}, BlobKind::kUnknown, 0, 0},
    {"NegativeLength", {0xFF, 0xFF, 0xFF, 0xFF}, BlobKind::kUnknown, 0, 0},
};

class BlobKinds : public testing::TestWithParam<KindCase> {};

TEST_P(BlobKinds, AreToldApartByTheirLengths) {
  const KindCase& c = GetParam();
  const BlobKind kind = BlobKind::classify(c.blob.data(), c.blob.size());
  EXPECT_EQ(kind.kind, c.kind) << kind.reason;
  if (c.kind == BlobKind::kResponse || c.kind == BlobKind::kPayload) {
    EXPECT_EQ(kind.payloadOffset, c.payloadOffset);
    EXPECT_EQ(kind.payloadSize, c.blob.size() - c.payloadOffset);
  }
  if (c.kind == BlobKind::kServiceError) {
    EXPECT_EQ(kind.status, c.status);
  }
  if (c.kind == BlobKind::kUnknown) {
    EXPECT_FALSE(kind.reason.empty());
  }
}

// The row's name becomes part of the test's name, so names in kKinds must be unique and hold only
// letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(ImbInfo, BlobKinds, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<KindCase>& info) {
                           return std::string(info.param.name);
                         });

#if defined(IMB_PACK_PATH) && defined(IMB_INFO_PATH)

// The programs themselves, as a script sees them: exit codes and files.
class ImbTools : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() writes the chosen name over the XXXXXX, so the pattern has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/imb-tools-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mDir = pattern;
  }
  void TearDown() override {
    // rmdir() removes only an empty directory. A test that writes a further file has to add its
    // name here, or the directory stays behind. Names that were not written in this test are
    // harmless, since the result of remove() is ignored.
    for (const char* name : {"out.imb", "bad.json", "status.imb", "cut.imb", "listing.txt"}) {
      std::remove((mDir + "/" + name).c_str());
    }
    rmdir(mDir.c_str());
  }
  std::string file(const char* name) const { return mDir + "/" + name; }
  // What a command prints on standard output.
  static std::string output(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    // The returned text cannot equal any output the tests expect, so a failed start shows up in
    // the comparison.
    if (pipe == nullptr) return "<popen failed>";
    char chunk[256];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
    pclose(pipe);
    return text;
  }
  // Output is discarded and only the exit code is kept; -1 stands for a shell that did not exit
  // normally and matches no expected code. For a pipeline the code is that of its last command, so
  // the piped test below judges imb-info, which fails if it is fed a bad blob.
  static int run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static void write(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
    // before the next command starts.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string mDir;
};

// The expected codes fall into groups: 0 for success, 1 for content that is refused, 2 for wrong
// arguments, 3 for a file that cannot be read or written, and 4 when imb-info is given a service
// error.
TEST_F(ImbTools, ExitCodesScriptsCanTrust) {
  const std::string pack = IMB_PACK_PATH;
  const std::string info = IMB_INFO_PATH;
  const std::string sample = imtest::sourcePath("data/sample/building.json");
  write(file("bad.json"), "{\"buildingId\": \"B\", \"name\": }");
  // A single byte 2 is a service status without text, the input that has to give exit code 4
  // below.
  write(file("status.imb"), std::string(1, '\x02'));

  EXPECT_EQ(run(pack + " --help"), 0);
  EXPECT_EQ(run(pack), 2) << "no arguments";
  EXPECT_EQ(run(pack + " --key 0xZZ " + sample + " " + file("out.imb")), 2);
  EXPECT_EQ(run(pack + " " + file("missing.json") + " " + file("out.imb")), 3);
  EXPECT_EQ(run(pack + " " + file("bad.json") + " " + file("out.imb")), 1);
  EXPECT_NE(access(file("out.imb").c_str(), F_OK), 0) << "a refused input writes nothing";
  EXPECT_EQ(run(pack + " " + sample + " " + mDir + "/no-such-dir/out.imb"), 3);

  EXPECT_EQ(run(pack + " --check " + file("bad.json")), 1);
  EXPECT_EQ(run(pack + " --check --strict " + sample), 0);
  EXPECT_EQ(output(pack + " --check " + sample),
            "imb-pack: " + sample + " is sound, nothing written\n");
  EXPECT_EQ(output(pack + " --check --quiet " + sample), "");
  EXPECT_EQ(run(pack + " --check " + sample + " " + file("out.imb")), 2);
  EXPECT_NE(access(file("out.imb").c_str(), F_OK), 0) << "--check writes nothing";
  // This is the first command that creates out.imb. The checks that the file is absent have to
  // stay above it, and the imb-info commands that read it have to stay below.
  EXPECT_EQ(run(pack + " --strict " + sample + " " + file("out.imb")), 0);
  EXPECT_EQ(run(info + " " + file("out.imb")), 0);
  EXPECT_EQ(run(info + " --json " + file("out.imb")), 0);
  EXPECT_EQ(run(info + " --key 0x1 " + file("out.imb")), 1) << "another key";
  EXPECT_EQ(run(info + " " + file("status.imb")), 4);
  EXPECT_EQ(run(info + " " + file("missing.imb")), 3);
  EXPECT_EQ(run(info), 2);
  const std::string blob = readFile(file("out.imb"));
  // Half a blob keeps its length field but not the bytes that field announces, so imb-info has to
  // refuse it.
  write(file("cut.imb"), blob.substr(0, blob.size() / 2));
  EXPECT_EQ(run(info + " " + file("cut.imb")), 1);

  // Another key on both sides decodes again; standard input and output work.
  EXPECT_EQ(run(pack + " --key 0x0123456789abcdef --payload " + sample + " - | " + info +
                " --key 0x0123456789ABCDEF -"),
            0);
}

TEST_F(ImbTools, InfoPrintsTheSampleSummary) {
  const std::string command = std::string(IMB_INFO_PATH) + " --shops 2 " +
                              imtest::buildDataPath("sample.imb") + " >" + file("listing.txt");
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string listing = readFile(file("listing.txt"));
  const BuildingRecord record =
      readRecord(readFile(imtest::sourcePath("data/sample/building.json")));
  // rfind() with position 0 can match only at the start, which makes this a test that the listing
  // begins with both names, two blanks apart.
  EXPECT_EQ(listing.rfind(record.name + "  " + record.altName + "\n", 0), 0u) << listing;
  for (const imbwriter::FloorRecord& f : record.floors) {
    // The loop needs at least three shops on each floor of the sample. The third shop's name must
    // also not occur elsewhere in the listing, since the search covers all floors at once.
    EXPECT_NE(listing.find(f.shops[0].name), std::string::npos) << f.name;
    EXPECT_NE(listing.find(f.shops[1].name), std::string::npos) << f.name;
    EXPECT_EQ(listing.find(f.shops[2].name), std::string::npos) << "only two per floor";
    EXPECT_NE(listing.find("... and " + std::to_string(f.shops.size() - 2) + " more"),
              std::string::npos);
  }
}

#endif

}  // namespace
