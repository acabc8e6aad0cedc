// Tells a service response (status byte, then payload) from a bare payload
// (i32 length n, then n bytes) by their sizes, without guessing: a payload is
// exactly n + 4 bytes, a response with status 0 exactly n + 5 with n read
// from bytes 1 to 4. For files below 2 GiB at most one of the two can hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace imbinfo {

struct BlobKind {
  enum Kind {
    kResponse,      // status 0 and a payload
    kPayload,       // a payload without the status byte
    kServiceError,  // a response whose status is a service error code
    kUnknown,       // neither; `reason` says why
  };
  Kind kind = kUnknown;
  int status = 0;            // kServiceError: the status byte as found
  size_t payloadOffset = 0;  // kResponse, kPayload: where the payload starts
  size_t payloadSize = 0;    // kResponse, kPayload: its size (length prefix + body)
  std::string reason;        // kUnknown: why the data is neither form

  static BlobKind classify(const uint8_t* data, size_t size);
};

}  // namespace imbinfo
