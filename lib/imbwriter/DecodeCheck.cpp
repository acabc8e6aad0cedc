#include "DecodeCheck.h"

#include <cstring>

#include "indoorparser.h"

namespace imbwriter {

namespace {

const size_t kLzmaHeaderSize = 13;  // five property bytes and the u64 size

uint64_t announcedSize(const Bytes& body) {
  uint64_t size = 0;
  for (int i = 0; i < 8; ++i) size |= uint64_t(body[5 + i]) << (8 * i);
  return size;
}

// The limits the decoder applies before it reserves any memory, with a
// message that says which one the blob breaks.
bool checkAnnouncedSize(const Bytes& body, std::string* error) {
  const uint64_t records = announcedSize(body);
  const uint64_t compressed = body.size() - kLzmaHeaderSize;
  if (records > indoor_parser::kMaxDecompressedSize) {
    *error = "the records are " + std::to_string(records) + " bytes, more than the " +
             std::to_string(indoor_parser::kMaxDecompressedSize) +
             " the engine decodes; the building is too large";
    return false;
  }
  const uint64_t bound =
      indoor_parser::kRatioAllowance + indoor_parser::kMaxCompressionRatio * compressed;
  if (records > bound) {
    *error = "the records are " + std::to_string(records) + " bytes compressed into " +
             std::to_string(compressed) + ", more than the engine accepts from so few (1 MiB and " +
             std::to_string(indoor_parser::kMaxCompressionRatio) +
             " bytes per compressed byte); the building repeats itself too much, a ring of "
             "hundreds of thousands of points for instance";
    return false;
  }
  return true;
}

}  // namespace

bool checkPayloadDecodes(const Bytes& payload, uint64_t key, std::string* error) {
  std::string scratch;
  if (error == nullptr) error = &scratch;
  if (payload.size() < 4 + kLzmaHeaderSize) {
    *error =
        "the payload is " + std::to_string(payload.size()) + " bytes, too short for a building";
    return false;
  }
  Bytes body(payload.begin() + 4, payload.end());
  scramble(&body, key);
  if (!checkAnnouncedSize(body, error)) return false;

  // The decoder unscrambles with the key it holds, which need not be the one
  // this blob is written for: decode a copy scrambled with the decoder's key.
  scramble(&body, indoor_parser::getScrambleKey());
  Bytes check;
  if (!makePayload(body, 0, &check, error)) return false;  // key 0 leaves the body as it is
  indoor_parser::Building* building = indoor_parser::parse_data(check.data(), check.size());
  if (building == nullptr) {
    *error =
        "the engine's decoder refuses the blob (part of its stream decodes to more than the "
        "ratio bound allows, or a record does not read back)";
    return false;
  }
  indoor_parser::release_building_data(building);
  return true;
}

bool checkResponseDecodes(const Bytes& response, uint64_t key, std::string* error) {
  if (response.empty() || response[0] != kStatusOk) return true;
  return checkPayloadDecodes(Bytes(response.begin() + 1, response.end()), key, error);
}

}  // namespace imbwriter
