/*
 * Classifies a byte buffer by testing the response form, the bare payload form and the error form
 * in that order, and when none holds builds a reason that quotes the length it read beside the
 * number of bytes that follow.
 */
#include "BlobKind.h"

namespace imbinfo {

namespace {

// Reads little-endian. A prefix with its top bit set comes out negative, which classify() rejects
// before comparing sizes.
int64_t lengthPrefix(const uint8_t* p) {
  const uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                     static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  return static_cast<int32_t>(u);
}

}  // namespace

BlobKind BlobKind::classify(const uint8_t* data, size_t size) {
  BlobKind result;
  if (size == 0) {
    result.reason = "the file is empty";
    return result;
  }
  const int64_t total = static_cast<int64_t>(size);
  if (size >= 5 && data[0] == 0 && lengthPrefix(data + 1) >= 0 &&
      lengthPrefix(data + 1) == total - 5) {
    result.kind = kResponse;
    result.payloadOffset = 1;
    result.payloadSize = size - 1;
    return result;
  }
  // Must come before the error test: a payload with a one-byte body starts 01 00 00 00, and its
  // first byte would otherwise pass for error code 1.
  if (size >= 4 && lengthPrefix(data) >= 0 && lengthPrefix(data) == total - 4) {
    result.kind = kPayload;
    result.payloadSize = size;
    return result;
  }
  // A service error response is its status byte alone; the error codes 1 to
  // 3 are also taken when something follows them.
  if (data[0] != 0 && (size == 1 || data[0] <= 3)) {
    result.kind = kServiceError;
    result.status = data[0];
    return result;
  }
  result.reason =
      "neither a response (status byte 0, then a length that matches the rest) nor "
      "a payload (a length that matches the rest)";
  if (size >= 5 && data[0] == 0) {
    result.reason += "; as a response its length says " + std::to_string(lengthPrefix(data + 1)) +
                     " bytes but " + std::to_string(size - 5) + " follow";
  } else if (size >= 4) {
    result.reason += "; as a payload its length says " + std::to_string(lengthPrefix(data)) +
                     " bytes but " + std::to_string(size - 4) + " follow";
  }
  return result;
}

}  // namespace imbinfo
