#include "ImdfArchive.h"

#include <dirent.h>
#include <sys/stat.h>
#include <zip.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace imdf {

namespace {

// A feature collection larger than this is not a venue but a mistake (or a
// zip bomb); refusing it keeps the import's memory bounded.
constexpr unsigned long long kMaxFileBytes = 1ull << 30;

std::string lowerAscii(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Folders that archivers add beside the content (macOS resource forks).
bool ignoredFolder(const std::string& name) {
  return name.empty() || name[0] == '.' || name == "__MACOSX";
}

// The folder inside an archive or directory that holds the venue: "" when
// venue.geojson is at the top, else the folder of the one venue.geojson
// below it, else the one top-level folder everything is in. `paths` are
// relative, with '/' between folders.
std::string venueFolder(const std::vector<std::string>& paths) {
  std::set<std::string> folders;
  std::vector<std::string> venues;
  for (const std::string& p : paths) {
    const size_t slash = p.rfind('/');
    const std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
    if (lowerAscii(base) == "venue.geojson") {
      if (slash == std::string::npos) return "";
      if (!ignoredFolder(p.substr(0, p.find('/')))) venues.push_back(p.substr(0, slash + 1));
    }
    const size_t first = p.find('/');
    if (first != std::string::npos && !ignoredFolder(p.substr(0, first))) {
      folders.insert(p.substr(0, first));
    }
  }
  if (venues.size() == 1) return venues.front();
  return folders.size() == 1 ? *folders.begin() + "/" : "";
}

}  // namespace

ImdfArchive::Result ImdfArchive::read(const std::string& path, ImportReport& report) {
  mFiles.clear();
  if (isDirectory(path)) return readDirectory(path, report);
  if (isRegularFile(path)) return readZip(path, report);
  report.error(path, "",
               std::string("cannot read the directory: ") +
                   (errno != 0 ? std::strerror(errno) : "not a directory or archive"));
  return Result::kUnreadable;
}

bool ImdfArchive::wanted(const std::string& entryName, const std::string& folder, std::string* key,
                         ImportReport& report) {
  if (entryName.compare(0, folder.size(), folder) != 0) return false;
  const std::string name = entryName.substr(folder.size());
  if (name.empty() || name.find('/') != std::string::npos) return false;
  const std::string lower = lowerAscii(name);
  if (!endsWith(lower, ".geojson") && lower != "manifest.json") return false;
  if (mFiles.count(lower) != 0) {
    report.changed(entryName, "",
                   "a second file named " + lower + " without regard to case; " +
                       mFiles[lower].name + " is read");
    return false;
  }
  if (lower != name) {
    report.changed(entryName, "", "file name matched without regard to case: read as " + lower);
    report.count("changed", "file name case");
  }
  *key = lower;
  return true;
}

ImdfArchive::Result ImdfArchive::readDirectory(const std::string& path, ImportReport& report) {
  auto list = [&](const std::string& dir, std::vector<std::string>& names) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return false;
    while (dirent* entry = readdir(d)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
    return true;
  };
  std::vector<std::string> top;
  if (!list(path, top)) {
    report.error(path, "", std::string("cannot read the directory: ") + std::strerror(errno));
    return Result::kUnreadable;
  }
  // The subfolders' contents only matter when the venue is not at the top.
  std::vector<std::string> paths;
  for (const std::string& name : top) {
    // A folder is listed too: one named like a venue file is refused below.
    paths.push_back(name);
    if (isDirectory(path + "/" + name) && !ignoredFolder(name)) {
      std::vector<std::string> inner;
      if (list(path + "/" + name, inner)) {
        for (const std::string& i : inner) paths.push_back(name + "/" + i);
      }
    }
  }
  const std::string folder = venueFolder(paths);
  if (!folder.empty()) {
    report.changed(path, "", "the venue's files are in the subfolder " + folder);
  }
  for (const std::string& p : paths) {
    std::string key;
    if (!wanted(p, folder, &key, report)) continue;
    const std::string full = path + "/" + p;
    if (!isRegularFile(full)) {
      report.error(p, "", "cannot read " + full + ": not a regular file");
      return Result::kUnreadable;
    }
    std::ifstream in(full, std::ios::binary);
    if (!in) {
      report.error(p, "", "cannot read " + full + ": " + std::strerror(errno));
      return Result::kUnreadable;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      report.error(p, "", "error while reading " + full);
      return Result::kUnreadable;
    }
    mFiles[key] = {p, std::move(text)};
  }
  return Result::kRead;
}

ImdfArchive::Result ImdfArchive::readZip(const std::string& path, ImportReport& report) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (archive == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    report.error(path, "",
                 std::string("not a directory, and not a zip archive that can be read: ") +
                     zip_error_strerror(&error));
    zip_error_fini(&error);
    return Result::kUnreadable;
  }
  Result result = Result::kRead;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  std::vector<std::string> paths;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    paths.push_back(name != nullptr ? name : "");
  }
  const std::string folder = venueFolder(paths);
  if (!folder.empty()) {
    report.changed(path, "", "the venue's files are in the archive's folder " + folder);
  }
  for (zip_int64_t i = 0; i < count && result == Result::kRead; ++i) {
    std::string key;
    if (!wanted(paths[i], folder, &key, report)) continue;
    zip_stat_t st;
    zip_stat_init(&st);
    const zip_uint64_t index = static_cast<zip_uint64_t>(i);
    if (zip_stat_index(archive, index, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0 ||
        st.size > kMaxFileBytes) {
      report.error(paths[i], "",
                   "cannot read it from " + path + ": its size is unknown or over 1 GiB");
      result = Result::kUnreadable;
      break;
    }
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    std::string text(static_cast<size_t>(st.size), '\0');
    const zip_int64_t got = file != nullptr ? zip_fread(file, &text[0], st.size) : -1;
    const char* why = file != nullptr ? zip_file_strerror(file) : zip_strerror(archive);
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) {
      report.error(paths[i], "", "cannot read it from " + path + ": " + why);
      result = Result::kUnreadable;
    } else {
      mFiles[key] = {paths[i], std::move(text)};
    }
    if (file != nullptr && zip_fclose(file) != 0 && result == Result::kRead) {
      // The checksum is verified when the entry is closed.
      report.error(paths[i], "", "cannot read it from " + path + ": the archive is damaged");
      result = Result::kUnreadable;
    }
  }
  zip_discard(archive);
  return result;
}

}  // namespace imdf
