/*
 * Loads the files of one venue from a folder or a zip archive into memory, under a size limit per
 * file and one for the sum. Both sources go through the same steps: list the entries, find the
 * folder that holds the venue, choose at most one entry per normalized file name, check the listed
 * sizes, then read. The listed sizes only allow an early refusal; the reading loops count the real
 * bytes again. Every problem goes to the import report, and mBytesRead carries the sum from one
 * file to the next.
 */
#include "ImdfArchive.h"

#include <dirent.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace imdf {

namespace {

// A venue's folder is a few levels deep at most (macOS archives put it six
// deep); a tree deeper or larger than this is not a venue.
constexpr int kMaxDepth = 16;
// Counts folders and ignored files too, since it bounds the listing itself and not the venue.
constexpr size_t kMaxEntries = 100000;
// Size of the stack buffer for one read, thus also the most that is fetched beyond a limit before
// the excess is noticed.
constexpr size_t kChunkBytes = 64 * 1024;

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes of UTF-8 names can be where char is signed.
std::string lowerAscii(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string baseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The slash is kept, so "a/venue.geojson" gives "a/" and a file at the top gives "". The result
// can therefore be used directly as a path prefix, and "a/" does not match "ab/unit.geojson".
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// stat follows links, so a link to a folder is accepted as the import path, although links to
// folders inside it are not entered.
bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Folders that archivers add beside the content (macOS resource forks,
// hidden folders).
bool ignoredFolder(const std::string& name) {
  return name.empty() || name[0] == '.' || name == "__MACOSX";
}

// Tests only the parts that end in a slash, not the file name itself: "__MACOSX/venue.geojson" is
// ignored, ".venue.json" is not. A leading or doubled slash makes an empty part, which also counts
// as ignored.
bool inIgnoredFolder(const std::string& path) {
  size_t begin = 0;
  for (size_t slash = path.find('/'); slash != std::string::npos;
       begin = slash + 1, slash = path.find('/', begin)) {
    if (ignoredFolder(path.substr(begin, slash - begin))) return true;
  }
  return false;
}

std::string bytesText(uint64_t bytes) { return std::to_string(bytes) + " bytes"; }

// Whether an archive entry's size field can be true of its compressed data:
// a stored entry holds what it stores, and deflate expands at most about
// 1032 times. Other methods (bzip2 of zeros passes a million) are believed.
bool believableSize(const zip_stat_t& st) {
  // Without both fields there is nothing to compare, so the size is taken as given.
  if ((st.valid & ZIP_STAT_COMP_SIZE) == 0 || (st.valid & ZIP_STAT_COMP_METHOD) == 0) return true;
  if (st.comp_method == ZIP_CM_STORE) return st.size == st.comp_size;
  // The size is divided, rather than the compressed size multiplied, so that no product can
  // overflow. The 64 is slack for small entries: 100 compressed bytes allow a size of up to
  // 170279, as 170279 / 1032 is 164 in integer division.
  if (st.comp_method == ZIP_CM_DEFLATE) return st.size / 1032 <= st.comp_size + 64;
  return true;
}

}  // namespace

ImdfArchive::Result ImdfArchive::read(const std::string& path,
                                      const std::vector<std::string>& types,
                                      const ReadLimits& limits, ImportReport& report) {
  // All results of an earlier call are dropped first, so one object can read several venues in
  // turn. A call that fails midway may leave the files it had already read in mFiles; only kRead
  // means that the set is complete.
  mFiles.clear();
  mTypes = types;
  mLimits = limits;
  mBytesRead = 0;
  if (isDirectory(path)) return readDirectory(path, report);
  if (isRegularFile(path)) return readZip(path, report);
  report.error(path, "",
               std::string("cannot read the directory: ") +
                   (errno != 0 ? std::strerror(errno) : "not a directory or archive"));
  return Result::kUnreadable;
}

namespace {

// The folder that holds the venue: that of the shallowest venue.geojson (or
// venue.json), else the one folder everything is in, else the top.
std::string venueFolder(const std::vector<std::string>& paths, ImportReport& report,
                        const std::string& where) {
  std::vector<std::string> venues;
  std::vector<std::string> tops;
  for (const std::string& p : paths) {
    if (inIgnoredFolder(p)) continue;
    const std::string base = lowerAscii(baseName(p));
    if (base == "venue.geojson" || base == "venue.json") venues.push_back(folderOf(p));
    const size_t first = p.find('/');
    if (first != std::string::npos) tops.push_back(p.substr(0, first + 1));
  }
  auto depth = [](const std::string& f) { return std::count(f.begin(), f.end(), '/'); };
  // Shallowest first, then by name, so the choice does not depend on the listing order: "b/" comes
  // before "a/old/", having one slash against two.
  std::sort(venues.begin(), venues.end(), [&](const std::string& a, const std::string& b) {
    return depth(a) != depth(b) ? depth(a) < depth(b) : a < b;
  });
  // A folder with both venue.geojson and venue.json was added twice; without this step it would be
  // reported below as two venues.
  venues.erase(std::unique(venues.begin(), venues.end()), venues.end());
  if (!venues.empty()) {
    // Only a tie at the shallowest depth is an error; deeper venues are passed over silently. Even
    // after a tie the first folder by name is returned, and the caller goes on with it.
    if (venues.size() > 1 && depth(venues[0]) == depth(venues[1])) {
      report.error(where, "",
                   "the folders " + venues[0] + " and " + venues[1] +
                       " both hold a venue; import one of them");
    }
    return venues.front();
  }
  std::sort(tops.begin(), tops.end());
  tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
  // Paths without a slash added nothing to tops, so a single folder with content is chosen even
  // when loose files lie beside it. With none or several, the top itself is used.
  return tops.size() == 1 ? tops.front() : "";
}

}  // namespace

// Returns the normalized name under which the entry will be stored, or an empty string to skip it.
// With folder "Mall/" and the type "level", "Mall/Level.GeoJSON" becomes "level.geojson" and the
// change of case is reported. The types must be given in lower case, because the stem is lowered
// before it is compared.
std::string ImdfArchive::wanted(const Entry& entry, const std::string& folder,
                                ImportReport& report) {
  if (entry.path.compare(0, folder.size(), folder) != 0) return "";
  const std::string name = entry.path.substr(folder.size());
  // Only files directly in the venue's folder count; anything in a subfolder is skipped without a
  // report.
  if (name.empty() || name.find('/') != std::string::npos) return "";
  // "._venue.geojson" beside venue.geojson: the Finder's metadata of it,
  // left wherever macOS copied the folder; nothing of the venue.
  if (name.compare(0, 2, "._") == 0) return "";
  const std::string lower = lowerAscii(name);
  if (lower == "manifest.json") {
    if (lower != name) {
      report.changed(entry.path, "", "file name matched without regard to case: read as " + lower);
      report.count("changed", "file name case");
    }
    // The manifest is accepted whatever types were asked for, and keeps its .json ending.
    return lower;
  }
  const bool geojson = endsWith(lower, ".geojson");
  if (!geojson && !endsWith(lower, ".json")) return "";
  // Cut at the last dot, so "unit.old.geojson" has the stem "unit.old" and is not mistaken for
  // "unit".
  const std::string stem = lower.substr(0, lower.rfind('.'));
  if (std::find(mTypes.begin(), mTypes.end(), stem) == mTypes.end()) {
    // Never read: a file of a kind the import does not use may be anything
    // and any size.
    report.leftOut(
        entry.path, "",
        "not a feature type this tool imports; not read (" + bytesText(entry.size) + ")");
    report.count("not imported", lower);
    return "";
  }
  const std::string key = stem + ".geojson";
  if (!geojson) {
    report.changed(entry.path, "", "a .json file named like a feature type: read as " + key);
    report.count("changed", "file name .json");
  } else if (lower != name) {
    report.changed(entry.path, "", "file name matched without regard to case: read as " + key);
    report.count("changed", "file name case");
  }
  return key;
}

// Maps each normalized name to an index in entries, so that vector must not be reordered while the
// result is in use. Between equals the first entry wins: for a folder that is the first by path,
// for an archive the first in its directory.
std::map<std::string, size_t> ImdfArchive::choose(const std::vector<Entry>& entries,
                                                  const std::string& folder, ImportReport& report) {
  std::map<std::string, size_t> byKey;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string key = wanted(entries[i], folder, report);
    if (key.empty()) continue;
    auto it = byKey.find(key);
    if (it == byKey.end()) {
      byKey[key] = i;
      continue;
    }
    // A .geojson is the file itself; a .json of the same type a copy.
    const bool replace = endsWith(lowerAscii(entries[it->second].path), ".json") &&
                         endsWith(lowerAscii(entries[i].path), ".geojson");
    // If unit.json is at index 3 and unit.geojson at 5, 5 is kept and 3 reported. In the opposite
    // order the .geojson is already in the map and stays.
    const size_t kept = replace ? i : it->second;
    const size_t other = replace ? it->second : i;
    report.changed(entries[other].path, "",
                   "a second file for " + key + "; " + entries[kept].path + " is read");
    it->second = kept;
  }
  return byKey;
}

// A size equal to its limit still passes. All files that are too large are reported, not just the
// first.
bool ImdfArchive::sizesFit(const std::vector<Entry>& entries,
                           const std::map<std::string, size_t>& chosen, const std::string& where,
                           ImportReport& report) const {
  uint64_t total = 0;
  bool ok = true;
  for (const auto& c : chosen) {
    const Entry& e = entries[c.second];
    if (e.size > mLimits.fileBytes) {
      report.error(e.path, "",
                   "is " + bytesText(e.size) + "; the import reads at most " +
                       bytesText(mLimits.fileBytes) + " of one file");
      ok = false;
    }
    total += e.size;
  }
  // Checked only when each file fits alone. That avoids a second message for the same cause, and a
  // sum that wrapped around because of a huge claimed size is never consulted.
  if (ok && total > mLimits.totalBytes) {
    report.error(where, "",
                 "the venue's files come to " + bytesText(total) + "; the import reads at most " +
                     bytesText(mLimits.totalBytes) + " in all");
    ok = false;
  }
  return ok;
}

ImdfArchive::Result ImdfArchive::listDirectory(const std::string& root, std::vector<Entry>& entries,
                                               ImportReport& report) const {
  // Folders still to be listed, as a path relative to the root and its depth. An explicit stack
  // replaces recursion, and only one directory is open at a time.
  std::vector<std::pair<std::string, int>> pending = {{"", 0}};
  while (!pending.empty()) {
    const std::string relative = pending.back().first;
    const int depth = pending.back().second;
    pending.pop_back();
    const std::string dir = relative.empty() ? root : root + "/" + relative;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
      if (relative.empty()) {
        report.error(root, "", std::string("cannot read the directory: ") + std::strerror(errno));
        return Result::kUnreadable;
      }
      continue;  // a subfolder that cannot be listed holds nothing the venue needs
    }
    while (dirent* item = readdir(d)) {
      const std::string name = item->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = relative.empty() ? name : relative + "/" + name;
      struct stat st;
      // lstat: a link to a folder could lead round in a circle.
      if (lstat((root + "/" + path).c_str(), &st) != 0) continue;
      // lstat describes a link itself, so a link to a folder goes to the other branch and is never
      // entered.
      if (S_ISDIR(st.st_mode)) {
        // The root has depth 0, so folders down to depth 16 are listed; those below them are
        // recorded but not opened.
        if (!ignoredFolder(name) && depth < kMaxDepth) pending.emplace_back(path, depth + 1);
        // A folder is an entry too: one named like a venue file is refused.
        entries.push_back({path, 0, false});
      } else {
        // Here the link is followed: one that leads to a regular file is read like a file, with
        // the target's size. A broken link, or one to a folder or device, is kept as not regular
        // with size 0.
        struct stat target;
        const bool regular =
            stat((root + "/" + path).c_str(), &target) == 0 && S_ISREG(target.st_mode);
        entries.push_back({path, regular ? static_cast<uint64_t>(target.st_size) : 0, regular});
      }
      // Tested after every addition, so a huge folder stops the listing at once instead of filling
      // memory first. The directory handle has no owner object and must be closed by hand on this
      // path.
      if (entries.size() > kMaxEntries) {
        closedir(d);
        report.error(
            root, "",
            "holds more than " + std::to_string(kMaxEntries) + " files and folders; not a venue");
        return Result::kUnreadable;
      }
    }
    closedir(d);
  }
  // readdir gives no fixed order. Sorting makes the choice between two files for the same name,
  // and the order of the messages, the same on every run.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.path < b.path; });
  return Result::kRead;
}

ImdfArchive::Result ImdfArchive::readDirectory(const std::string& path, ImportReport& report) {
  std::vector<Entry> entries;
  if (listDirectory(path, entries, report) != Result::kRead) return Result::kUnreadable;
  std::vector<std::string> paths;
  for (const Entry& e : entries) paths.push_back(e.path);
  const std::string folder = venueFolder(paths, report, path);
  if (!folder.empty()) {
    report.changed(path, "", "the venue's files are in the subfolder " + folder);
  }
  const std::map<std::string, size_t> chosen = choose(entries, folder, report);
  for (const auto& c : chosen) {
    // Checked for all chosen entries before any is opened, because opening a named pipe, for
    // example, could block. Other entries in the folder may be of any kind.
    if (!entries[c.second].regular) {
      report.error(entries[c.second].path, "",
                   "cannot read " + path + "/" + entries[c.second].path + ": not a regular file");
      return Result::kUnreadable;
    }
  }
  if (!sizesFit(entries, chosen, path, report)) return Result::kUnreadable;
  for (const auto& c : chosen) {
    const Entry& entry = entries[c.second];
    const std::string full = path + "/" + entry.path;
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(full.c_str(), "rb"), std::fclose);
    if (!in) {
      report.error(entry.path, "", "cannot read " + full + ": " + std::strerror(errno));
      return Result::kUnreadable;
    }
    // The file may have grown since its size was checked: the limits hold
    // for what is read, not for what was listed.
    const uint64_t cap = std::min(mLimits.fileBytes, mLimits.totalBytes - mBytesRead);
    std::string text;
    // Reserving no more than the cap keeps a large listed size from claiming memory that the
    // limits would not allow.
    text.reserve(static_cast<size_t>(std::min<uint64_t>(entry.size, cap)));
    char buffer[kChunkBytes];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) {
      // Tested before appending, so text never exceeds the cap. With 100 bytes allowed in all, 50
      // per file and 70 already read, the cap is min(50, 30) = 30.
      if (text.size() + got > cap) {
        report.error(entry.path, "",
                     "grew while it was read, past the " + bytesText(cap) + " the import reads");
        return Result::kUnreadable;
      }
      text.append(buffer, got);
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    if (std::ferror(in.get())) {
      report.error(entry.path, "", "error while reading " + full);
      return Result::kUnreadable;
    }
    // Must come before the move, which empties text. Since each text is within its cap, the sum
    // never passes totalBytes, and the subtraction for the next cap cannot wrap around.
    mBytesRead += text.size();
    mFiles[c.first] = {entry.path, std::move(text)};
  }
  return Result::kRead;
}

ImdfArchive::Result ImdfArchive::readZip(const std::string& path, ImportReport& report) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (archive == nullptr) {
    // zip_open leaves no archive to ask for a message when it fails, so one is made from the code;
    // the error object has to be released afterwards.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    report.error(path, "",
                 std::string("not a directory, and not a zip archive that can be read: ") +
                     zip_error_strerror(&error));
    zip_error_fini(&error);
    return Result::kUnreadable;
  }
  // zip_discard closes without writing anything back. The entry handles below are declared later,
  // so on an early return they are closed before the archive.
  std::unique_ptr<zip_t, void (*)(zip_t*)> owner(archive, zip_discard);
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0 || static_cast<uint64_t>(count) > kMaxEntries) {
    report.error(path, "", "holds more than " + std::to_string(kMaxEntries) + " entries");
    return Result::kUnreadable;
  }
  std::vector<Entry> entries;
  // Runs parallel to entries and holds each one's number in the archive. The two differ once
  // something is skipped: if number 0 is "Mall/" and number 1 "Mall/unit.geojson", then indexOf[0]
  // is 1.
  std::vector<zip_uint64_t> indexOf;
  for (zip_int64_t i = 0; i < count; ++i) {
    const zip_uint64_t index = static_cast<zip_uint64_t>(i);
    const char* name = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    // A name ending in a slash is a folder. It is not needed here, because the paths of the files
    // show the folders.
    if (name == nullptr || endsWith(name, "/")) continue;
    zip_stat_t st;
    zip_stat_init(&st);
    // An entry without a valid size field is listed with size 0 and not believable, which keeps it
    // out of the check made in advance.
    const bool sized = zip_stat_index(archive, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE);
    Entry entry{name, sized ? st.size : 0, true};
    entry.sizeBelievable = sized && believableSize(st);
    entries.push_back(entry);
    indexOf.push_back(index);
  }
  std::vector<std::string> paths;
  for (const Entry& e : entries) paths.push_back(e.path);
  const std::string folder = venueFolder(paths, report, path);
  if (!folder.empty()) {
    report.changed(path, "", "the venue's files are in the archive's folder " + folder);
  }
  const std::map<std::string, size_t> chosen = choose(entries, folder, report);
  // Sizes the compressed data can hold are checked before anything is read;
  // the others are read in pieces below and reported as lies.
  std::map<std::string, size_t> believable;
  for (const auto& c : chosen) {
    if (entries[c.second].sizeBelievable) believable.insert(c);
  }
  if (!sizesFit(entries, believable, path, report)) return Result::kUnreadable;
  for (const auto& c : chosen) {
    const Entry& entry = entries[c.second];
    // The size field is the archive's word only: the entry is read in
    // pieces and never past what the limits allow, whatever it claims.
    const uint64_t cap = std::min(mLimits.fileBytes, mLimits.totalBytes - mBytesRead);
    // Opened by its number rather than its name, since an archive may hold the same name twice and
    // the choice was made for one particular entry.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(
        zip_fopen_index(archive, indexOf[c.second], 0), zip_fclose);
    if (!file) {
      report.error(entry.path, "", "cannot read it from " + path + ": " + zip_strerror(archive));
      return Result::kUnreadable;
    }
    std::string text;
    // Only a little on the size field's word: it may lie.
    text.reserve(static_cast<size_t>(std::min<uint64_t>({entry.size, cap, kChunkBytes * 16})));
    char buffer[kChunkBytes];
    zip_int64_t got = 0;
    // The count is signed: 0 ends the entry, and a negative value means a read or decompression
    // error, handled after the loop.
    while ((got = zip_fread(file.get(), buffer, sizeof buffer)) > 0) {
      if (text.size() + static_cast<uint64_t>(got) > cap) {
        // True when the claimed size would have fitted but the data does not. With a cap of 5000,
        // a claim of 1000 is quoted in the message, while a claim of 9000 is not, as it already
        // admits the excess.
        const bool lies = entry.size <= cap;
        report.error(entry.path, "",
                     "cannot read it from " + path + ": it holds more than " + bytesText(cap) +
                         ", the most the import reads " +
                         (cap == mLimits.fileBytes ? "of one file" : "in all") +
                         (lies ? ", though its size field says " + bytesText(entry.size) : ""));
        return Result::kUnreadable;
      }
      text.append(buffer, static_cast<size_t>(got));
    }
    if (got < 0) {
      report.error(entry.path, "",
                   "cannot read it from " + path + ": " + zip_file_strerror(file.get()));
      return Result::kUnreadable;
    }
    // The data must match the claim exactly, so an entry that ends early is refused as well as one
    // that runs on within the cap.
    if (text.size() != entry.size) {
      report.error(entry.path, "",
                   "cannot read it from " + path + ": its size field says " +
                       bytesText(entry.size) + " but it holds " + bytesText(text.size()) +
                       " (a damaged or crafted archive)");
      return Result::kUnreadable;
    }
    // The checksum is verified when the entry is closed.
    if (zip_fclose(file.release()) != 0) {
      // The handle was released from its owner before closing, so this return does not close it a
      // second time.
      report.error(entry.path, "", "cannot read it from " + path + ": the archive is damaged");
      return Result::kUnreadable;
    }
    // Files are read in the order of their normalized names, not in archive order, so the order in
    // which they use up the total is fixed by the names.
    mBytesRead += text.size();
    mFiles[c.first] = {entry.path, std::move(text)};
  }
  return Result::kRead;
}

}  // namespace imdf
