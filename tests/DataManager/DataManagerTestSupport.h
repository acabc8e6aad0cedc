// Helpers shared by the data manager tests: logging switched on for a scope,
// a temporary application data directory, and access to a decoded fixture.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BuildingFixture.h"
#include "IMDataManager.h"
#include "IndoorLog.h"
#include "indoorparser.h"

namespace imtest {

class LogOn {
 public:
  LogOn() : mWas(IndoorLog::getDebug()) { IndoorLog::setDebug(true); }
  ~LogOn() { IndoorLog::setDebug(mWas); }

 private:
  bool mWas;
};

// A fresh directory under the system's temporary folder, removed with its
// content at the end of the scope.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "imdm-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr) mPath = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
  }
  const std::string& path() const { return mPath; }
  std::string cache() const { return mPath + "/cache/"; }
  // A name inside the folder.
  std::string operator/(const std::string& name) const { return mPath + "/" + name; }

 private:
  std::string mPath;
};

// The payload part of a response (what the cache stores after the version).
inline std::vector<uint8_t> payloadOf(const std::vector<uint8_t>& response) {
  return std::vector<uint8_t>(response.begin() + (response.empty() ? 0 : 1), response.end());
}

// Decodes a fixture into a building the caller owns.
inline indoor_parser::Building* decode(const imbwriter::BuildingRecord& b) {
  std::vector<uint8_t> payload = payloadOf(responseOf(b));
  return indoor_parser::parse_data(payload.data(), payload.size());
}

inline bool adopt(IMData::IMDataManager& dm, const imbwriter::BuildingRecord& b) {
  std::vector<uint8_t> r = responseOf(b);
  return !r.empty() && dm.parseResponseData(r.data(), static_cast<int>(r.size()), true) == 0 &&
         dm.mCurrentBuilding != nullptr;
}

}  // namespace imtest
