// The extension writer's counterpart of the building writer's decode check:
// a blob counts as written only when the engine's own reader takes all of
// it. Its lengths are 32-bit words, so an object or a blob beyond 2 GiB would
// be written with wrapped lengths that the engine refuses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imext {

// Reads bytes back with the engine's extension reader. False with *error
// saying why the engine would refuse them.
bool checkExtensionDecodes(const std::vector<uint8_t>& bytes, std::string* error);

}  // namespace imext
