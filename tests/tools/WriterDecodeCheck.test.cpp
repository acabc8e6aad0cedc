// A writer that reports success hands its user a blob to ship: it must be a
// blob the engine opens. A ring of a million points that repeat compresses so
// well that its records break the decoder's compression-ratio bound; the
// writers used to exit 0 with it.
#include <gtest/gtest.h>

#include <string>

#include "BuildingPacker.h"
#include "DecodeCheck.h"
#include "ExtensionBlob.h"
#include "ExtensionDecodeCheck.h"
#include "imbwriter.h"
#include "indoorparser.h"

namespace {

// One floor, one shop whose outline has pointCount points walking round the
// same four corners.
std::string buildingWithShopOf(size_t pointCount) {
  static const char* kCorners[] = {"[113.9363,22.5311]", "[113.9363,22.5312]", "[113.9364,22.5312]",
                                   "[113.9364,22.5311]"};
  std::string ring = "[";
  ring.reserve(pointCount * 20);
  for (size_t i = 0; i < pointCount; ++i) {
    if (i > 0) ring += ',';
    ring += kCorners[i % 4];
  }
  ring += "]";
  return R"({"buildingId": "CBM0001", "name": "Mall", "origin": {"lat": 22.531, "lon": 113.936},
    "outline": [[113.936, 22.531], [113.936, 22.531898], [113.9377, 22.531898], [113.9377, 22.531]],
    "floors": [{"number": 1, "name": "1F", "shortName": "1", "floorId": "CBM0001-1F",
      "regions": [[[113.936, 22.531], [113.936, 22.531898], [113.9377, 22.531898],
                   [113.9377, 22.531]]],
      "shops": [{"name": "Spiral", "sourceId": "CBM-S0001", "category": "101",
                 "outline": )" +
         ring + "}]}]}";
}

struct FormCase {
  const char* name;
  imbjson::BlobForm form;
};

class WriterDecodeCheck : public testing::TestWithParam<FormCase> {};

TEST_P(WriterDecodeCheck, RefusesWhatTheDecoderRefusesAndSaysWhy) {
  const uint64_t key = 0x1234;  // not the decoder's: the check must not care
  imbwriter::Bytes blob;
  imbjson::Diagnostics diagnostics;
  EXPECT_FALSE(imbjson::packBuildingJson(buildingWithShopOf(1000001), GetParam().form, key, blob,
                                         diagnostics));
  EXPECT_TRUE(blob.empty());
  EXPECT_NE(diagnostics.format().find("the engine accepts"), std::string::npos)
      << diagnostics.format();
}

TEST_P(WriterDecodeCheck, TakesWhatTheDecoderTakes) {
  imbwriter::Bytes blob;
  imbjson::Diagnostics diagnostics;
  EXPECT_TRUE(imbjson::packBuildingJson(buildingWithShopOf(5000), GetParam().form, 0x1234, blob,
                                        diagnostics))
      << diagnostics.format();
  EXPECT_FALSE(blob.empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, WriterDecodeCheck,
                         testing::Values(FormCase{"Response", imbjson::BlobForm::kResponse},
                                         FormCase{"Payload", imbjson::BlobForm::kPayload}),
                         [](const testing::TestParamInfo<FormCase>& info) {
                           return std::string(info.param.name);
                         });

// A stream whose announced size passes but whose bytes the decoder cannot
// read back (here: cut short) is caught by the decode, not only the bounds.
TEST(WriterDecodeCheck, DecodesBackBeyondTheAnnouncedBounds) {
  imbwriter::Bytes blob;
  imbjson::Diagnostics diagnostics;
  ASSERT_TRUE(imbjson::packBuildingJson(buildingWithShopOf(100), imbjson::BlobForm::kPayload, 7,
                                        blob, diagnostics))
      << diagnostics.format();
  std::string error;
  EXPECT_TRUE(imbwriter::checkPayloadDecodes(blob, 7, &error)) << error;
  blob.resize(blob.size() - 8);
  const int32_t shorter = static_cast<int32_t>(blob.size() - 4);
  for (int i = 0; i < 4; ++i) blob[i] = static_cast<uint8_t>(shorter >> (8 * i));
  EXPECT_FALSE(imbwriter::checkPayloadDecodes(blob, 7, &error));
  EXPECT_NE(error.find("decoder refuses"), std::string::npos) << error;
}

// The extension writer reads its blob back the same way: a packed blob
// passes, the same blob with an object's length word overstated does not.
TEST(WriterDecodeCheck, ExtensionBlobIsReadBack) {
  imext::ExtensionBlob blob;
  blob.floors = {1};
  imext::ExtensionObject plaza;
  plaza.geometryKind = imext::kPolygon;
  plaza.points = {{116.4001, 39.9002}, {116.4003, 39.9002}, {116.4003, 39.9004}};
  plaza.id = "A1";
  blob.objects.push_back(plaza);
  std::vector<size_t> offsets;
  std::vector<uint8_t> bytes = imext::pack(blob, &offsets);
  std::string error;
  EXPECT_TRUE(imext::checkExtensionDecodes(bytes, &error)) << error;
  bytes[offsets[0] + 7] += 64;  // the object's length, big-endian, low byte
  EXPECT_FALSE(imext::checkExtensionDecodes(bytes, &error));
  EXPECT_NE(error.find("refuses"), std::string::npos) << error;
}

}  // namespace
