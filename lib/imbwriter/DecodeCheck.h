// What the writers check before they report success: that the engine's own
// decoder takes the blob they made. The writer can encode records the
// decoder refuses (a unit of a million points compresses so well that its
// records pass the decoder's compression-ratio bound), and a tool that exits
// 0 with such a blob hands its user a building no app can open.
#pragma once

#include <cstdint>
#include <string>

#include "imbwriter.h"

namespace imbwriter {

// Checks a payload (i32 length and the body scrambled with key) against the
// decoder's limits and then decodes it back with the decoder itself. Returns
// false with *error saying why the engine would refuse it.
bool checkPayloadDecodes(const Bytes& payload, uint64_t key, std::string* error);

// The same for a service response (status byte, then the payload); a
// response of an error status carries no building and passes.
bool checkResponseDecodes(const Bytes& response, uint64_t key, std::string* error);

}  // namespace imbwriter
