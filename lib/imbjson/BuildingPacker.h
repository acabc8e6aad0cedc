// JSON building description in, building blob out: the whole of imb-pack
// apart from files and arguments, so tests can run it in-process.
#pragma once

#include <cstdint>
#include <string>

#include "Diagnostics.h"
#include "imbwriter.h"

namespace imbjson {

enum class BlobForm {
  kResponse,  // status byte 0 and the payload: what the service sends
  kPayload,   // i32 length and scrambled body: what the disk cache keeps
  kRecords,   // the decompressed record stream, for looking at with a hex viewer
};

// Whether the engine takes `blob` of `form`, written with `key`: a payload or
// response is decoded back with the engine's decoder; records are held to the
// decoder's size limit. False with *error saying why not.
bool checkDecodes(const imbwriter::Bytes& blob, BlobForm form, uint64_t key, std::string* error);

// Reads `jsonText`, checks it and encodes it in `form`, scrambled with `key`.
// The blob is decoded back (checkDecodes) before it counts as written.
// On failure `out` is left empty and `diagnostics` says why and where.
bool packBuildingJson(const std::string& jsonText, BlobForm form, uint64_t key,
                      imbwriter::Bytes& out, Diagnostics& diagnostics);

}  // namespace imbjson
