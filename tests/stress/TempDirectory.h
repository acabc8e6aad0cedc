// A fresh directory under the system's temporary folder, removed with its
// content at the end of the scope: the app data path of a stress run.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace imstress {

class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "imstress-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr) mPath = std::string(buf.data()) + "/";
  }
  ~TempDirectory() {
    std::error_code ec;
    if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  bool valid() const { return !mPath.empty(); }
  // With a trailing separator, as the data manager keeps its data path.
  const std::string& path() const { return mPath; }

 private:
  std::string mPath;
};

}  // namespace imstress
