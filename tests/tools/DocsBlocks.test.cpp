// Every fenced code block of the reference pages in docs/ is used the way a
// reader would use it: command lines run against the built tools, building
// and extension descriptions are packed and decoded back, tool output is
// reproduced, style texts are loaded by the style table and route text by the
// data manager. kBlocks lists each page's blocks in order with their check;
// a block that is not in the table fails DocsBlocks.EveryBlockOfThePagesHasACheck.
//
// What a block may use, and how the checks read it:
// - Command lines run verbatim in a scratch directory in which `build` is the
//   build tree and `data` the source tree's data/. Inputs a reader brings
//   (my-mall.json, my-objects.json) are made there first (kInputs).
// - In a JSON block a bare `...` (outside strings) as the last element of an
//   array stands for more elements; the rest must match exactly.
// - In a block of tool output `...` and `…` stand for any text within a line;
//   the block's lines must appear in the tool's output in their order.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../DataManager/DataManagerTestSupport.h"
#include "IMDataManager.h"
#include "IMRoutePlanning.h"
#include "IMStyleMap.h"
#include "TestPaths.h"

#if defined(IMB_PACK_PATH) && defined(IMB_INFO_PATH) && defined(IMEXT_PACK_PATH) && \
    defined(IMDF2IMB_PATH)

namespace {

using IndoorMap::IMFeature;
using IndoorMap::IMStyle;
using IndoorMap::IMStyleMap;

const char* const kPages[] = {"building-json.md", "styles.md", "extension-blob.md",
                              "imdf-import.md", "routes.md"};

struct DocBlock {
  int line;  // of the opening fence, 1-based
  std::string text;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool isFence(const std::string& line) {
  size_t first = line.find_first_not_of(' ');
  return first != std::string::npos && line.compare(first, 3, "```") == 0;
}

// The fenced blocks of docs/<page>; an unclosed block is reported in `error`.
std::vector<DocBlock> fencedBlocks(const std::string& page, std::string* error) {
  std::vector<std::string> lines = linesOf(readFile(imtest::sourcePath("docs/" + page)));
  std::vector<DocBlock> blocks;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!isFence(lines[i])) continue;
    DocBlock block{static_cast<int>(i + 1), ""};
    size_t end = i + 1;
    for (; end < lines.size() && !isFence(lines[end]); ++end) block.text += lines[end] + "\n";
    if (end == lines.size()) {
      *error = page + ":" + std::to_string(i + 1) + ": the code block is not closed";
      break;
    }
    blocks.push_back(block);
    i = end;
  }
  return blocks;
}

std::string blockText(const std::string& page, size_t index) {
  std::string error;
  std::vector<DocBlock> blocks = fencedBlocks(page, &error);
  return index < blocks.size() ? blocks[index].text : std::string();
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// --- JSON -----------------------------------------------------------------

struct JsonDeleter {
  void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

const char kElided[] = "<elided>";

// The block with every bare `...` turned into the string kElided.
std::string withElisionsMarked(const std::string& text) {
  std::string out;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      out += c;
      if (c == '\\' && i + 1 < text.size()) {
        out += text[++i];
      } else if (c == '"') {
        inString = false;
      }
    } else if (text.compare(i, 3, "...") == 0) {
      out += std::string("\"") + kElided + "\"";
      i += 2;
    } else {
      inString = c == '"';
      out += c;
    }
  }
  return out;
}

Json parseJson(const std::string& text) { return Json(cJSON_Parse(text.c_str())); }

bool isElided(const cJSON* j) {
  return cJSON_IsString(j) && std::strcmp(j->valuestring, kElided) == 0;
}

// True when every member of `want` is in `got` with the same value, arrays
// element by element (an array of `want` ending in kElided may be shorter).
// `why` names the first difference.
bool jsonContains(const cJSON* want, const cJSON* got, const std::string& path, std::string* why) {
  if (got == nullptr || (want->type & 0xFF) != (got->type & 0xFF)) {
    *why = path + ": missing or of another type";
    return false;
  }
  if (cJSON_IsObject(want)) {
    for (const cJSON* member = want->child; member != nullptr; member = member->next) {
      const cJSON* other = cJSON_GetObjectItemCaseSensitive(got, member->string);
      if (!jsonContains(member, other, path + "." + member->string, why)) return false;
    }
    return true;
  }
  if (cJSON_IsArray(want)) {
    const cJSON* other = got->child;
    int i = 0;
    for (const cJSON* item = want->child; item != nullptr; item = item->next, ++i) {
      if (isElided(item) && item->next == nullptr) return true;
      std::string at = path + "[" + std::to_string(i) + "]";
      if (!jsonContains(item, other, at, why)) return false;
      other = other->next;
    }
    if (other != nullptr) *why = path + ": has more elements than the page shows";
    return other == nullptr;
  }
  if (cJSON_Compare(want, got, true)) return true;
  char* shown = cJSON_PrintUnformatted(got);
  *why = path + ": is " + (shown ? shown : "?");
  cJSON_free(shown);
  return false;
}

// --- Output of the tools --------------------------------------------------

// `line` matches `pattern`, in which "..." and "…" stand for any text.
bool matchesLine(const std::string& pattern, const std::string& line) {
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 3, "...") == 0 || pattern.compare(i, 3, "\xE2\x80\xA6") == 0) {
      pieces.emplace_back();
      i += 2;
    } else {
      pieces.back() += pattern[i];
    }
  }
  if (pieces.size() == 1) return pattern == line;
  const std::string& head = pieces.front();
  const std::string& tail = pieces.back();
  if (line.size() < head.size() + tail.size() || line.compare(0, head.size(), head) != 0 ||
      line.compare(line.size() - tail.size(), tail.size(), tail) != 0) {
    return false;
  }
  size_t at = head.size();
  const size_t end = line.size() - tail.size();
  for (size_t i = 1; i + 1 < pieces.size(); ++i) {
    at = line.find(pieces[i], at);
    if (at == std::string::npos || at + pieces[i].size() > end) return false;
    at += pieces[i].size();
  }
  return true;
}

void expectLinesInOrder(const std::string& block, const std::string& output) {
  std::vector<std::string> actual = linesOf(output);
  size_t next = 0;
  for (const std::string& want : linesOf(block)) {
    size_t i = next;
    while (i < actual.size() && !matchesLine(want, actual[i])) ++i;
    if (i == actual.size()) {
      ADD_FAILURE() << "the tool did not print, in this order:\n  " << want << "\noutput:\n"
                    << output;
      return;
    }
    next = i + 1;
  }
}

// --- The scratch directory commands run in --------------------------------

// A temporary directory with `build` and `data` linked in, in which command
// lines of the pages run as they are written. Removing it removes the links,
// never what they point to (remove_all does not follow symbolic links).
class Workspace {
 public:
  Workspace() {
    std::string data = IM_DATA_BUILD_DIR;
    std::string buildTree = data.substr(0, data.rfind("/data"));
    std::error_code ec;
    std::filesystem::create_directory_symlink(buildTree, path("build"), ec);
    EXPECT_FALSE(ec) << "cannot link the build tree: " << ec.message();
    std::filesystem::create_directory_symlink(imtest::sourcePath("data"), path("data"), ec);
    EXPECT_FALSE(ec) << "cannot link data/: " << ec.message();
  }
  std::string path(const std::string& name) const { return mDir.path() + "/" + name; }
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(path(name), std::ios::binary) << content;
  }
  std::string read(const std::string& name) const { return readFile(path(name)); }
  bool exists(const std::string& name) const { return access(path(name).c_str(), F_OK) == 0; }

  // Runs one command line in the directory; its exit status (-1 when it did
  // not exit), with standard output and error kept in out() and err().
  int run(const std::string& line) {
    std::string command = "cd '" + mDir.path() + "' && (" + line + ") >.out 2>.err";
    int status = std::system(command.c_str());
    mOut = read(".out");
    mErr = read(".err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& out() const { return mOut; }
  const std::string& err() const { return mErr; }

  // Runs every line of a block of command lines, each of which must succeed.
  void runCommandLines(const std::string& block);

 private:
  imtest::TempDir mDir;
  std::string mOut;
  std::string mErr;
};

// Inputs that command lines name but a reader brings: the sample building
// for a mall of one's own, and the extension page's own description.
struct PlaceholderInput {
  const char* name;
  const char* sourceFile;  // under the source tree, or null
  const char* page;        // else the page block whose text it is
  int block;
};
const PlaceholderInput kInputs[] = {
    {"my-mall.json", "data/sample/building.json", nullptr, 0},
    {"my-objects.json", nullptr, "extension-blob.md", 2},
};

void Workspace::runCommandLines(const std::string& block) {
  for (const PlaceholderInput& input : kInputs) {
    write(input.name, input.sourceFile ? readFile(imtest::sourcePath(input.sourceFile))
                                       : blockText(input.page, input.block));
  }
  for (const std::string& line : linesOf(block)) {
    if (line.empty()) continue;
    EXPECT_EQ(run(line), 0) << line << "\n" << err();
  }
}

Json imbInfoJson(Workspace& ws, const std::string& blob, const std::string& options = "") {
  EXPECT_EQ(ws.run("build/tools/imb-info/imb-info --json " + options + " " + blob), 0) << ws.err();
  Json summary = parseJson(ws.out());
  EXPECT_NE(summary, nullptr) << ws.out();
  return summary;
}

// The imb-info --json summary a building description must decode to: the
// members the description gives, and per floor its counts and shops.
Json summaryOf(const cJSON* description) {
  Json summary(cJSON_CreateObject());
  for (const char* key : {"buildingId", "sourceId", "name", "altName", "defaultFloor",
                          "dataVersion", "formatVariant"}) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(description, key);
    if (v != nullptr) cJSON_AddItemToObject(summary.get(), key, cJSON_Duplicate(v, true));
  }
  cJSON* floors = cJSON_AddArrayToObject(summary.get(), "floors");
  const cJSON* floor = nullptr;
  cJSON_ArrayForEach(floor, cJSON_GetObjectItemCaseSensitive(description, "floors")) {
    cJSON* f = cJSON_CreateObject();
    for (const char* key : {"number", "name", "shortName", "floorId"}) {
      const cJSON* v = cJSON_GetObjectItemCaseSensitive(floor, key);
      if (v != nullptr) cJSON_AddItemToObject(f, key, cJSON_Duplicate(v, true));
    }
    const char* const lists[][2] = {{"regions", "regionCount"},
                                    {"shops", "shopCount"},
                                    {"pubs", "pubCount"},
                                    {"cons", "conCount"}};
    for (const auto& list : lists) {
      cJSON_AddNumberToObject(f, list[1],
                              cJSON_GetArraySize(cJSON_GetObjectItemCaseSensitive(floor, list[0])));
    }
    cJSON* shops = cJSON_AddArrayToObject(f, "shops");
    const cJSON* shop = nullptr;
    cJSON_ArrayForEach(shop, cJSON_GetObjectItemCaseSensitive(floor, "shops")) {
      cJSON* s = cJSON_CreateObject();
      for (const char* key : {"sourceId", "name"}) {
        const cJSON* v = cJSON_GetObjectItemCaseSensitive(shop, key);
        if (v != nullptr) cJSON_AddItemToObject(s, key, cJSON_Duplicate(v, true));
      }
      cJSON_AddItemToArray(shops, s);
    }
    cJSON_AddItemToArray(floors, f);
  }
  return summary;
}

void expectContains(const cJSON* want, const cJSON* got) {
  ASSERT_NE(want, nullptr);
  ASSERT_NE(got, nullptr);
  std::string why;
  EXPECT_TRUE(jsonContains(want, got, "$", &why)) << why;
}

// The sample building, current, in a data manager.
bool adoptSample(IMData::IMDataManager& dm) {
  std::string blob = readFile(imtest::buildDataPath("sample.imb"));
  std::vector<unsigned char> bytes(blob.begin(), blob.end());
  return !bytes.empty() &&
         dm.parseResponseData(bytes.data(), static_cast<int>(bytes.size()), true) == 0;
}

// --- building-json.md -----------------------------------------------------

void packAndInfo(const std::string& block) {
  Workspace ws;
  ws.runCommandLines(block);
  Json input = parseJson(ws.read("my-mall.json"));
  Json summary = imbInfoJson(ws, "my-mall.imb", "--shops all");
  expectContains(summaryOf(input.get()).get(), summary.get());
}

void generatedBuildings(const std::string& block) {
  Workspace ws;
  ws.runCommandLines(block);
  // The sizes the page gives: the defaults for large.imb, those asked for small.imb.
  struct Generated {
    const char* file;
    const char* seed;
    int floors;
    int shopsPerFloor;
  };
  for (const Generated& g :
       {Generated{"large.imb", "1", 10, 2000}, Generated{"small.imb", "7", 3, 500}}) {
    SCOPED_TRACE(g.file);
    Json summary = imbInfoJson(ws, g.file, "--shops 0");
    ASSERT_NE(summary, nullptr);
    EXPECT_STREQ(cJSON_GetObjectItem(summary.get(), "buildingId")->valuestring,
                 (std::string("G") + g.seed).c_str());
    const cJSON* floors = cJSON_GetObjectItem(summary.get(), "floors");
    ASSERT_EQ(cJSON_GetArraySize(floors), g.floors);
    const cJSON* floor = nullptr;
    cJSON_ArrayForEach(floor, floors) {
      int number = cJSON_GetObjectItem(floor, "number")->valueint;
      EXPECT_EQ(cJSON_GetObjectItem(floor, "shopCount")->valueint, g.shopsPerFloor);
      EXPECT_EQ(std::string(cJSON_GetObjectItem(floor, "floorId")->valuestring),
                std::string("G") + g.seed + "-" + std::to_string(number) + "F");
    }
  }
}

void completeDescription(const std::string& block) {
  Workspace ws;
  ws.write("shape.json", block);
  ASSERT_EQ(ws.run("build/tools/imb-pack/imb-pack --strict shape.json shape.imb"), 0) << ws.err();
  Json description = parseJson(block);
  Json summary = imbInfoJson(ws, "shape.imb", "--shops all");
  expectContains(summaryOf(description.get()).get(), summary.get());
}

// The fragment goes into the page's complete description; imb-info must
// count what it describes.
void sectionsFragment(const std::string& block) {
  Json fragment = parseJson("{" + block + "}");
  ASSERT_NE(fragment, nullptr) << "the fragment is no JSON member";
  Json description = parseJson(blockText("building-json.md", 2));
  ASSERT_NE(description, nullptr);
  cJSON* sections = cJSON_DetachItemFromObject(fragment.get(), "sections");
  ASSERT_NE(sections, nullptr);
  cJSON_AddItemToObject(description.get(), "sections", sections);
  Workspace ws;
  char* text = cJSON_Print(description.get());
  ws.write("sections.json", text);
  cJSON_free(text);
  ASSERT_EQ(ws.run("build/tools/imb-pack/imb-pack --strict sections.json sections.imb"), 0)
      << ws.err();

  const cJSON* aux1 = cJSON_GetObjectItem(cJSON_GetObjectItem(sections, "aux1"), "content");
  const cJSON* aux2 = cJSON_GetObjectItem(cJSON_GetObjectItem(sections, "aux2"), "content");
  std::string expected =
      "aux1 with " + std::to_string(cJSON_GetArraySize(cJSON_GetObjectItem(aux1, "values"))) +
      " values and " + std::to_string(cJSON_GetArraySize(cJSON_GetObjectItem(aux1, "groups"))) +
      " groups; aux2 with " +
      std::to_string(cJSON_GetArraySize(cJSON_GetObjectItem(aux2, "first"))) + " + " +
      std::to_string(cJSON_GetArraySize(cJSON_GetObjectItem(aux2, "second"))) + " records";
  ASSERT_EQ(ws.run("build/tools/imb-info/imb-info sections.imb"), 0) << ws.err();
  expectLinesInOrder("  sections   " + expected, ws.out());
}

// The error and the warning of the page, from the sample with one shop name
// too long and one region turned round.
void packErrors(const std::string& block) {
  Workspace ws;
  Json mall = parseJson(readFile(imtest::sourcePath("data/sample/building.json")));
  ASSERT_NE(mall, nullptr);
  cJSON* floors = cJSON_GetObjectItem(mall.get(), "floors");
  cJSON* shop = cJSON_GetArrayItem(cJSON_GetObjectItem(cJSON_GetArrayItem(floors, 1), "shops"), 4);
  ASSERT_NE(shop, nullptr);
  // 70 bytes, of which 63 fit without cutting the third Chinese character.
  std::string name = std::string(60, 'A') + "中文字" + "B";
  cJSON_ReplaceItemInObject(shop, "name", cJSON_CreateString(name.c_str()));
  cJSON* regions = cJSON_GetObjectItem(cJSON_GetArrayItem(floors, 0), "regions");
  cJSON* ring = cJSON_GetArrayItem(regions, 1);
  ASSERT_NE(ring, nullptr);
  cJSON* reversed = cJSON_CreateArray();
  for (int i = cJSON_GetArraySize(ring) - 1; i >= 0; --i) {
    cJSON_AddItemToArray(reversed, cJSON_Duplicate(cJSON_GetArrayItem(ring, i), true));
  }
  cJSON_ReplaceItemInArray(regions, 1, reversed);
  char* text = cJSON_Print(mall.get());
  ws.write("my-mall.json", text);
  cJSON_free(text);

  EXPECT_EQ(ws.run("build/tools/imb-pack/imb-pack my-mall.json my-mall.imb"), 1);
  expectLinesInOrder(block, ws.err());
  EXPECT_FALSE(ws.exists("my-mall.imb")) << "errors write nothing";
}

void infoJsonOfTheSample(const std::string& block) {
  Json shown = parseJson(withElisionsMarked(block));
  ASSERT_NE(shown, nullptr) << "not JSON once the elisions are marked";
  Workspace ws;
  Json summary = imbInfoJson(ws, "build/data/sample.imb");
  expectContains(shown.get(), summary.get());
}

// --- styles.md ------------------------------------------------------------

int64_t keyOf(const IMStyleMap& map, const std::string& key) {
  char* end = nullptr;
  long number = std::strtol(key.c_str(), &end, 10);
  if (!key.empty() && *end == '\0' && number >= INT_MIN && number <= 999999) {
    const int64_t* found = map.mTypeMap.find_value(static_cast<int>(number));
    return found ? *found : 0;
  }
  const int64_t* found = map.mNameMap.find_value(tessaryn_indoor::string(key.c_str()));
  return found ? *found : 0;
}

std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  return fields;
}

// The type map's line packs its three codes into the key of category 101;
// the header line adds nothing.
void typeMapLines(const std::string& block) {
  IMStyleMap map;
  ASSERT_EQ(map.loadStyle(block.c_str(), blockText("styles.md", 1).c_str()), 0);
  EXPECT_EQ(map.mNameMap.find_value(tessaryn_indoor::string("key")), nullptr)
      << "the header line is a key";
  std::vector<std::string> line = fieldsOf(linesOf(block).at(1));
  ASSERT_EQ(line.size(), 4u);
  EXPECT_EQ(keyOf(map, line[0]),
            std::stoll(line[1]) * 100000000LL + std::stoll(line[2]) * 10000LL + std::stoll(line[3]));
}

// Each record of the CSV block holds from its level up to the next record of
// its code: category 101 (type map block) gets the area height and the label
// size and icon of the record in force at every level.
void csvTable(const std::string& block) {
  IMStyleMap map;
  ASSERT_EQ(map.loadStyle(blockText("styles.md", 0).c_str(), block.c_str()), 0);
  std::vector<std::vector<std::string>> records;
  for (const std::string& line : linesOf(block)) {
    std::vector<std::string> f = fieldsOf(line);
    if (f.size() > 3 && std::isdigit(static_cast<unsigned char>(f[0][0]))) records.push_back(f);
  }
  EXPECT_EQ(map.mStyleCount, static_cast<int>(records.size()));
  for (int level = 12; level <= 23; ++level) {
    IMStyle style = map.getStyle(101, static_cast<float>(level));
    const std::vector<std::string>* area = nullptr;
    const std::vector<std::string>* label = nullptr;
    for (const std::vector<std::string>& r : records) {
      if (std::stoi(r[2]) > level) continue;
      const int facet = IMStyleMap::facetOf(std::stol(r[0]));
      if (facet == IndoorMap::IMStyleLevel::kArea) area = &r;
      if (facet == IndoorMap::IMStyleLevel::kLabel) label = &r;
    }
    ASSERT_TRUE(area && label) << "level " << level;
    EXPECT_FLOAT_EQ(style.mHeight, std::stof((*area)[3])) << "level " << level;
    EXPECT_FLOAT_EQ(style.mTextSize, std::stof((*label)[3])) << "level " << level;
    EXPECT_EQ(std::string(style.mIconName.text()), label->back()) << "level " << level;
  }
}

bool sameColor(const _GLKVector4f& a, const _GLKVector4f& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The JSON form holds the records of the CSV block.
void jsonTable(const std::string& block) {
  const std::string typeMap = blockText("styles.md", 0);
  IMStyleMap fromJson;
  IMStyleMap fromCsv;
  ASSERT_EQ(fromJson.loadStyle(typeMap.c_str(), block.c_str()), 0);
  ASSERT_EQ(fromCsv.loadStyle(typeMap.c_str(), blockText("styles.md", 1).c_str()), 0);
  for (int level = 12; level <= 23; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    IMStyle a = fromJson.getStyle(101, static_cast<float>(level));
    IMStyle b = fromCsv.getStyle(101, static_cast<float>(level));
    EXPECT_FLOAT_EQ(a.mHeight, b.mHeight);
    EXPECT_TRUE(sameColor(a.mLineColor, b.mLineColor));
    EXPECT_TRUE(sameColor(a.mTopColor, b.mTopColor));
    EXPECT_TRUE(sameColor(a.mSideColor, b.mSideColor));
    EXPECT_TRUE(sameColor(a.mSideColor2, b.mSideColor2));
    EXPECT_TRUE(sameColor(a.mHighlightColor, b.mHighlightColor));
    EXPECT_FLOAT_EQ(a.mTextSize, b.mTextSize);
    EXPECT_TRUE(sameColor(a.mTextColor, b.mTextColor));
    EXPECT_EQ(std::memcmp(a.mLabelParams, b.mLabelParams, sizeof a.mLabelParams), 0);
    EXPECT_EQ(std::string(a.mIconName.text()), b.mIconName.text());
  }
}

// Lines of the sample type map: each is in typemap.txt, names codes that the
// sample style table has, and gives its key what the whole sample gives it.
void sampleTypeMapLines(const std::string& block) {
  const std::string sampleMap = readFile(imtest::sourcePath("data/sample/typemap.txt"));
  const std::string sampleStyle = readFile(imtest::sourcePath("data/sample/style.json"));
  std::vector<std::string> sampleLines = linesOf(sampleMap);
  IMStyleMap excerpt;
  IMStyleMap whole;
  ASSERT_EQ(excerpt.loadStyle(block.c_str(), sampleStyle.c_str()), 0);
  ASSERT_EQ(whole.loadStyle(sampleMap.c_str(), sampleStyle.c_str()), 0);
  for (const std::string& line : linesOf(block)) {
    SCOPED_TRACE(line);
    EXPECT_NE(std::find(sampleLines.begin(), sampleLines.end(), line), sampleLines.end())
        << "not a line of typemap.txt";
    std::vector<std::string> f = fieldsOf(line);
    ASSERT_EQ(f.size(), 4u);
    EXPECT_NE(keyOf(excerpt, f[0]), 0);
    EXPECT_EQ(keyOf(excerpt, f[0]), keyOf(whole, f[0]));
    for (size_t i = 1; i < 4; ++i) {
      long code = std::stol(f[i]);
      if (code != 0) {
        EXPECT_NE(excerpt.mStyleLevels.find_value(code), nullptr) << "code " << code;
      }
    }
  }
}

// --- extension-blob.md ----------------------------------------------------

std::vector<uint8_t> bytesOf(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// The extension objects of a blob as the engine decodes them on the sample.
void expectDecodesTo(const std::string& blob, const cJSON* description) {
  IMData::IMDataManager dm;
  ASSERT_TRUE(adoptSample(dm));
  std::vector<uint8_t> bytes = bytesOf(blob);
  ASSERT_EQ(dm.setExtensionData(bytes.data(), static_cast<int>(bytes.size())), 0);
  const cJSON* objects = cJSON_GetObjectItem(description, "objects");
  ASSERT_EQ(static_cast<int>(dm.mExtensionFeatures.size()), cJSON_GetArraySize(objects));
  const std::vector<std::pair<std::string, int>> kinds = {
      {"point", IndoorMap::kFeatureExtensionPoint},
      {"line", IndoorMap::kFeatureExtensionLine},
      {"polygon", IndoorMap::kFeatureExtensionPolygon}};
  int i = 0;
  const cJSON* o = nullptr;
  cJSON_ArrayForEach(o, objects) {
    const IMFeature* f = dm.mExtensionFeatures[i++];
    auto text = [&](const char* key) {
      const cJSON* v = cJSON_GetObjectItem(o, key);
      return std::string(v ? v->valuestring : "");
    };
    SCOPED_TRACE(text("id"));
    for (const auto& kind : kinds) {
      if (kind.first == text("geometry")) {
        EXPECT_EQ(f->mType, kind.second);
      }
    }
    EXPECT_EQ(std::string(f->mId.text()), text("id"));
    EXPECT_EQ(std::string(f->mName.text()), text("name"));
    EXPECT_EQ(std::string(f->mExtensionInfo.symbolType.text()), text("symbolType"));
    EXPECT_EQ(std::string(f->mExtensionInfo.text.text()), text("text"));
    const cJSON* category = cJSON_GetObjectItem(o, "category");
    EXPECT_EQ(f->mCategory, category ? category->valueint : 0);
    const cJSON* anchors = cJSON_GetObjectItem(o, "anchors");
    ASSERT_EQ(static_cast<int>(f->mExtensionInfo.values.size()), cJSON_GetArraySize(anchors));
    for (int a = 0; a < cJSON_GetArraySize(anchors); ++a) {
      EXPECT_FLOAT_EQ(
          f->mExtensionInfo.values[a],
          static_cast<float>(cJSON_GetArrayItem(cJSON_GetArrayItem(anchors, a), 2)->valuedouble));
    }
    if (text("geometry") != "point") {
      EXPECT_EQ(f->mGeometry.mPointsCount, cJSON_GetArraySize(cJSON_GetObjectItem(o, "points")));
    }
    const cJSON* floors = cJSON_GetObjectItem(description, "floors");
    ASSERT_EQ(static_cast<int>(f->mExtensionInfo.floorIndexes.size()), cJSON_GetArraySize(floors));
    for (int k = 0; k < cJSON_GetArraySize(floors); ++k) {
      EXPECT_EQ(f->mExtensionInfo.floorIndexes[k], cJSON_GetArrayItem(floors, k)->valueint);
    }
  }
}

void extensionPack(const std::string& block) {
  Workspace ws;
  ws.runCommandLines(block);
  EXPECT_EQ(ws.read("sample-extension.bin"),
            readFile(imtest::buildDataPath("sample-extension.bin")))
      << "the build packs the same blob";
  Json sample = parseJson(readFile(imtest::sourcePath("data/sample/extension.json")));
  ASSERT_NE(sample, nullptr);
  expectDecodesTo(ws.read("sample-extension.bin"), sample.get());
}

// The page's error: its description with a second object of geometry "area".
void extensionErrors(const std::string& block) {
  Json description = parseJson(blockText("extension-blob.md", 2));
  ASSERT_NE(description, nullptr);
  cJSON* objects = cJSON_GetObjectItem(description.get(), "objects");
  cJSON* area = cJSON_Duplicate(cJSON_GetArrayItem(objects, 0), true);
  cJSON_ReplaceItemInObject(area, "id", cJSON_CreateString("CBM-EXT-A01"));
  cJSON_ReplaceItemInObject(area, "geometry", cJSON_CreateString("area"));
  cJSON_AddItemToArray(objects, area);
  Workspace ws;
  char* text = cJSON_Print(description.get());
  ws.write("my-objects.json", text);
  cJSON_free(text);
  EXPECT_EQ(ws.run("build/tools/imext-pack/imext-pack my-objects.json my-objects.bin"), 1);
  expectLinesInOrder(block, ws.err());
  EXPECT_FALSE(ws.exists("my-objects.bin")) << "a refused description writes nothing";
}

void extensionDescription(const std::string& block) {
  Json description = parseJson(block);
  ASSERT_NE(description, nullptr);
  Workspace ws;
  ws.write("objects.json", block);
  ASSERT_EQ(ws.run("build/tools/imext-pack/imext-pack --strict objects.json objects.bin"), 0)
      << ws.err();
  expectDecodesTo(ws.read("objects.bin"), description.get());
}

// --- imdf-import.md -------------------------------------------------------

void imdfImport(const std::string& block) {
  Workspace ws;
  ws.runCommandLines(block);
  for (const char* out : {"venue.imb", "venue.json", "venue-ids.tsv"}) {
    EXPECT_FALSE(ws.read(out).empty()) << out;
  }
  // The page: packing the written description gives the very same blob.
  ASSERT_EQ(ws.run("build/tools/imb-pack/imb-pack venue.json repacked.imb"), 0) << ws.err();
  EXPECT_EQ(ws.read("repacked.imb"), ws.read("venue.imb"));
}

void imdfReport(const std::string& block) {
  Workspace ws;
  ASSERT_EQ(ws.run("build/tools/imdf2imb/imdf2imb data/imdf-sample venue.imb"), 0) << ws.err();
  expectLinesInOrder(block, ws.err());
}

void imdfIdentifierTable(const std::string& block) {
  Workspace ws;
  ASSERT_EQ(ws.run("build/tools/imdf2imb/imdf2imb --quiet data/imdf-sample venue.imb --id-map "
                   "venue-ids.tsv"),
            0)
      << ws.err();
  expectLinesInOrder(block, ws.read("venue-ids.tsv"));
}

// --- routes.md ------------------------------------------------------------

std::string arText(const cJSON* route, int floor) {
  std::string text;
  auto add = [&](const cJSON* point) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f;%.6f", cJSON_GetObjectItem(point, "x")->valuedouble,
                  cJSON_GetObjectItem(point, "y")->valuedouble);
    text += (text.empty() ? "" : ";") + std::string(buf);
  };
  const cJSON* path = cJSON_GetObjectItem(route, "path");
  const cJSON* step = nullptr;
  cJSON_ArrayForEach(step, cJSON_GetObjectItem(path, "naviInfoList")) {
    if (std::atoi(cJSON_GetObjectItem(step, "floor")->valuestring) != floor) continue;
    const cJSON* point = nullptr;
    cJSON_ArrayForEach(point, cJSON_GetObjectItem(step, "geometry")) add(point);
  }
  add(cJSON_GetObjectItem(path, "end"));
  return text;
}

// The page's document is the sample route cut to its first step, and the
// data manager takes it as the page describes.
void routeDocument(const std::string& block) {
  Json shown = parseJson(block);
  Json sample = parseJson(readFile(imtest::sourcePath("data/sample/route.json")));
  ASSERT_NE(shown, nullptr) << "not JSON";
  ASSERT_NE(sample, nullptr);
  cJSON* route = cJSON_GetArrayItem(cJSON_GetObjectItem(shown.get(), "route"), 0);
  cJSON* sampleRoute = cJSON_GetArrayItem(cJSON_GetObjectItem(sample.get(), "route"), 0);
  cJSON* steps = cJSON_GetObjectItem(cJSON_GetObjectItem(route, "path"), "naviInfoList");
  cJSON* sampleSteps =
      cJSON_GetObjectItem(cJSON_GetObjectItem(sampleRoute, "path"), "naviInfoList");
  ASSERT_EQ(cJSON_GetArraySize(steps), 1);
  EXPECT_TRUE(cJSON_Compare(cJSON_GetArrayItem(steps, 0), cJSON_GetArrayItem(sampleSteps, 0), true))
      << "the step is not the sample's first";

  IMData::IMDataManager dm;
  ASSERT_TRUE(adoptSample(dm));
  ASSERT_EQ(dm.mCurrentFloor, 1);
  dm.setRouteData(block.c_str());
  ASSERT_NE(dm.mRouteFeature, nullptr) << "the text is no route";
  EXPECT_EQ(std::string(dm.getRouteJson().text()), block);
  EXPECT_EQ(std::string(dm.mRouteFeature->mId.text()), "CBM0001");
  EXPECT_EQ(std::string(dm.mRouteFeature->mName.text()), "Crescent Bay Mall");
  const tessaryn_indoor::string* distance = dm.mRouteFeature->mProperties.find_value("distance");
  ASSERT_NE(distance, nullptr);
  EXPECT_EQ(std::string(distance->text()), "133.600000");
  // The step is drawn on floor 1 and nowhere else.
  IndoorMap::customVector* listed = dm.getCurrentRouteFeature();
  ASSERT_EQ(listed->mFeatures.size(), 1u);
  EXPECT_EQ(listed->mFeatures[0]->mGeometry.mPointsCount,
            cJSON_GetArraySize(cJSON_GetObjectItem(cJSON_GetArrayItem(steps, 0), "geometry")));
  ASSERT_NE(dm.loadFloor(2), nullptr);
  EXPECT_EQ(dm.getCurrentRouteFeature()->mFeatures.size(), 0u);
  for (int floor : {1, 2}) {
    EXPECT_EQ(std::string(dm.getRoutedataOnFloorForAR(block.c_str(), floor).text()),
              arText(route, floor))
        << "floor " << floor;
  }
}

// --- The table ------------------------------------------------------------

struct BlockCase {
  const char* name;
  const char* page;
  int index;              // among the page's fenced blocks
  const char* firstLine;  // tells a moved or new block from the one checked
  void (*check)(const std::string& block);
};

const BlockCase kBlocks[] = {
    {"BuildingJsonPackAndInfo", "building-json.md", 0,
     "build/tools/imb-pack/imb-pack my-mall.json my-mall.imb", packAndInfo},
    {"BuildingJsonGenerate", "building-json.md", 1,
     "build/tools/imb-pack/imb-pack --generate 1 large.imb", generatedBuildings},
    {"BuildingJsonCompleteFile", "building-json.md", 2, "{", completeDescription},
    {"BuildingJsonSections", "building-json.md", 3, "\"sections\": {", sectionsFragment},
    {"BuildingJsonErrors", "building-json.md", 4,
     "my-mall.json: error: $.floors[1].shops[4].name: is 70 bytes of UTF-8 but the field holds at "
     "most 64 bytes; shorten it (the first 63 bytes that fit are \"...\")",
     packErrors},
    {"BuildingJsonInfoJson", "building-json.md", 5, "{", infoJsonOfTheSample},
    {"StylesTypeMap", "styles.md", 0, "key,area,line,label", typeMapLines},
    {"StylesCsv", "styles.md", 1, "code,name,level,columns", csvTable},
    {"StylesJson", "styles.md", 2, "[", jsonTable},
    {"StylesSampleTypeMap", "styles.md", 3, "101,1101,0,3101", sampleTypeMapLines},
    {"ExtensionPack", "extension-blob.md", 0,
     "build/tools/imext-pack/imext-pack data/sample/extension.json sample-extension.bin",
     extensionPack},
    {"ExtensionErrors", "extension-blob.md", 1,
     "my-objects.json: error: $.objects[1].geometry: must be \"point\", \"line\" or \"polygon\", "
     "not \"area\"",
     extensionErrors},
    {"ExtensionDescription", "extension-blob.md", 2, "{", extensionDescription},
    {"ImdfImport", "imdf-import.md", 0,
     "build/tools/imdf2imb/imdf2imb data/imdf-sample venue.imb --json venue.json --id-map "
     "venue-ids.tsv",
     imdfImport},
    {"ImdfReport", "imdf-import.md", 1,
     "level.geojson: 4ed8bab9-\xE2\x80\xA6: dropped: 1 hole lost: the records hold no holes",
     imdfReport},
    {"ImdfIdentifierTable", "imdf-import.md", 2, "kind\tshortId\timdfId", imdfIdentifierTable},
    {"RoutesDocument", "routes.md", 0, "{", routeDocument},
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.page << " block " << c.index; }

class DocsBlocks : public testing::TestWithParam<BlockCase> {};

TEST_P(DocsBlocks, WorksAsThePageSays) {
  const BlockCase& c = GetParam();
  std::string error;
  std::vector<DocBlock> blocks = fencedBlocks(c.page, &error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_LT(static_cast<size_t>(c.index), blocks.size()) << c.page << " has fewer blocks";
  const DocBlock& block = blocks[c.index];
  SCOPED_TRACE(std::string(c.page) + ":" + std::to_string(block.line));
  ASSERT_EQ(firstLine(block.text), c.firstLine) << "another block than the one this check is for";
  c.check(block.text);
}

INSTANTIATE_TEST_SUITE_P(Pages, DocsBlocks, testing::ValuesIn(kBlocks),
                         [](const testing::TestParamInfo<BlockCase>& info) {
                           return std::string(info.param.name);
                         });

// A block added to a page needs its entry in kBlocks, or it would be an
// example that nothing runs.
TEST(DocsBlocksGuard, EveryBlockOfThePagesHasACheck) {
  for (const char* page : kPages) {
    std::string error;
    std::vector<DocBlock> blocks = fencedBlocks(page, &error);
    EXPECT_TRUE(error.empty()) << error;
    std::vector<const BlockCase*> checks;
    for (const BlockCase& c : kBlocks) {
      if (std::strcmp(c.page, page) == 0) checks.push_back(&c);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
      bool checked = i < checks.size() && checks[i]->index == static_cast<int>(i) &&
                     firstLine(blocks[i].text) == checks[i]->firstLine;
      EXPECT_TRUE(checked) << page << ":" << blocks[i].line << ": block " << i
                           << " has no check in kBlocks (first line: " << firstLine(blocks[i].text)
                           << ")";
    }
    EXPECT_EQ(checks.size(), blocks.size()) << page << ": kBlocks names blocks the page lacks";
  }
  for (const BlockCase& c : kBlocks) {
    EXPECT_NE(std::find_if(std::begin(kPages), std::end(kPages),
                           [&](const char* p) { return std::strcmp(p, c.page) == 0; }),
              std::end(kPages))
        << c.name << ": " << c.page << " is not a checked page";
  }
}

}  // namespace

#else

TEST(DocsBlocksGuard, NeedsTheTools) {
  FAIL() << "the docs blocks run imb-pack, imb-info, imext-pack and imdf2imb: build them";
}

#endif
