#include "ExtensionDecodeCheck.h"

#include <climits>

#include "IMDataManager.h"

namespace imext {

bool checkExtensionDecodes(const std::vector<uint8_t>& bytes, std::string* error) {
  if (bytes.size() > static_cast<size_t>(INT_MAX)) {
    *error = "the blob is " + std::to_string(bytes.size()) +
             " bytes, more than the 2147483647 the engine takes in one call";
    return false;
  }
  // A data manager of its own: nothing else sees the objects read back.
  std::vector<uint8_t> copy = bytes;
  IMData::IMDataManager reader;
  if (reader.setExtensionData(copy.data(), static_cast<int>(copy.size())) != 0) {
    *error = "the engine's extension reader refuses the blob (an object's lengths do not add up)";
    return false;
  }
  return true;
}

}  // namespace imext
