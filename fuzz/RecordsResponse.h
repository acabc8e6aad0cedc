// Turns a decompressed record stream (the fuzz input of the blob targets)
// into a service response, compressed and scrambled the way the service
// does, so that mutations reach the counts and records instead of dying in
// the LZMA decoder.
#pragma once

#include <lzma.h>
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "imbwriter.h"

namespace imfuzz {

// The LZMA-alone layout of the writer, with the fastest preset and one
// encoder kept across inputs: compression would otherwise be most of the work
// per input, and its ratio does not matter here.
inline bool compressFast(const uint8_t* data, size_t size, imbwriter::Bytes* out) {
  static lzma_stream sStream = LZMA_STREAM_INIT;
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, 0)) return false;
  options.dict_size = LZMA_DICT_SIZE_MIN;
  options.ext_flags = 0;  // no end marker: the size in the header ends the stream
  lzma_set_ext_size(options, size);
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  out->assign(13 + size + size / 2 + 1024, 0);
  if (lzma_properties_encode(&filters[0], out->data()) != LZMA_OK) return false;
  for (int i = 0; i < 8; ++i) (*out)[5 + i] = static_cast<uint8_t>(uint64_t(size) >> (8 * i));
  if (lzma_raw_encoder(&sStream, filters) != LZMA_OK) return false;
  sStream.next_in = data;
  sStream.avail_in = size;
  sStream.next_out = out->data() + 13;
  sStream.avail_out = out->size() - 13;
  lzma_ret ret = lzma_code(&sStream, LZMA_FINISH);
  if (ret != LZMA_STREAM_END) return false;
  out->resize(out->size() - sStream.avail_out);
  return true;
}

// The response (status 0, payload) of the record stream; false when it
// cannot be made.
inline bool responseOfRecords(const uint8_t* data, size_t size, imbwriter::Bytes* response) {
  imbwriter::Bytes body, payload;
  std::string error;
  if (!compressFast(data, size, &body)) return false;
  if (!imbwriter::makePayload(body, imbwriter::defaultScrambleKey(), &payload, &error))
    return false;
  *response = imbwriter::makeResponse(0, payload);
  return true;
}

}  // namespace imfuzz
