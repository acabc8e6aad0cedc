/*
 * Keeps the drawing styles of map features and finds the ones that apply to a feature. Two tables
 * lead from a number (brand or category) or a name to a composite key, whose four-digit groups are
 * style codes; a third holds the style records of each code. A load reads both texts into a
 * staging table and merges it in only when it succeeded. A lookup picks a key by id, brand,
 * category or symbol type, walks its groups from the right and lets IMStyleLevel choose the
 * records for the scale. Styles set at run time are appended to the same tables.
 */
#include "IMStyleMap.h"

#include <cjson/cJSON.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "IMFeature.h"
#include "IMParser.h"
#include "IndoorLog.h"

namespace IndoorMap {

namespace {

// Texts are addressed with int lengths by the parser; anything longer cannot
// be read safely and is refused.
const size_t kMaxTextLength = INT_MAX - 2;

// Composite keys the special categories are given by every load.
const int64_t kFloorKey = 190100000000LL;
// Read as three groups of four digits this is 1902, 0000, 0000: one area code, and two empty
// groups that the lookups skip.
const int64_t kBackgroundKey = 190200000000LL;

// Codes above these keep a near-zero height flat: the floor (1901) may lie
// at 0 in the CSV form, while JSON entries lift every small height up to
// this larger bound.
const int64_t kCsvHeightRuleLimit = 1899;
const int64_t kJsonHeightRuleLimit = 18999999;

// The decimal conversion of the parser, but saturating instead of wrapping, so
// an over-long field cannot turn into an unrelated small number.
long long readInt(const IMBuffer& field) {
  // An empty field counts as 0, and so does one that starts with anything but a minus sign or a
  // digit.
  if (field.isEmpty()) return 0;
  const char* p = field.getBuffer();
  int n = field.getLength();
  int i = 0;
  bool negative = false;
  if (p[0] == '-') {
    negative = true;
    i = 1;
  }
  long long value = 0;
  for (; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') break;
    int digit = p[i] - '0';
    // Tested before multiplying, because signed overflow is undefined. The value stops at
    // LLONG_MAX, and negating that still fits a long long.
    if (value > (LLONG_MAX - digit) / 10) {
      value = LLONG_MAX;
      break;
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

int clampToInt(long long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// Doubles outside the float range would be undefined as floats.
float clampToFloat(double v) {
  // NaN compares false with both bounds below, so it needs a test of its own.
  if (std::isnan(v)) return 0.0f;
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(v);
}

float readFloat(const IMBuffer& field) { return clampToFloat(field.toDouble()); }

// AARRGGBB; six digits leave alpha 0.
_GLKVector4f readColor(const IMBuffer& field) {
  // FF336699, for example, gives alpha 1, red 51/255 = 0.2, green 0.4 and blue 0.6.
  unsigned long long v = field.toHex();
  _GLKVector4f c;
  c.r = static_cast<float>(((v >> 16) & 0xFF) / 255.0);
  c.g = static_cast<float>(((v >> 8) & 0xFF) / 255.0);
  c.b = static_cast<float>((v & 0xFF) / 255.0);
  c.a = static_cast<float>(((v >> 24) & 0xFF) / 255.0);
  return c;
}

// Near-zero heights of area codes are lifted so that those areas still get a
// fill above the floor.
float readHeight(const IMBuffer& field, int64_t code, int64_t limit) {
  float h = readFloat(field);
  // With the CSV limit of 1899, code 1801 at height 0 becomes 0.1 while 1901 stays at 0; with the
  // JSON limit 1901 is lifted too. The lifted 0.1 is still below the 0.2 from which an area is
  // drawn as a block.
  if (std::fabs(h) < 0.01f && code <= limit) h = 0.1f;
  return h;
}

// Eight columns: text size, text colour, five parameters, icon. Each getWord call moves the parser
// on, so the order of the statements is the column order of the table and must not change.
void readLabelColumns(IMParser& fields, IMStyle& s) {
  s.mTextSize = readFloat(fields.getWord(','));
  s.mTextColor = readColor(fields.getWord(','));
  for (int i = 0; i < 5; ++i) s.mLabelParams[i] = clampToInt(readInt(fields.getWord(',')));
  IMBuffer icon = fields.getWord(',');
  // An empty column leaves the icon name at its default, which shows no icon.
  if (!icon.isEmpty()) s.mIconName = icon.toString();
}

// Six columns, read in table order. The parser is taken by reference, so a full record can go on
// with its line size and label columns where this stops.
void readAreaColumns(IMParser& fields, int64_t code, int64_t heightLimit, IMStyle& s) {
  s.mHeight = readHeight(fields.getWord(','), code, heightLimit);
  s.mLineColor = readColor(fields.getWord(','));
  s.mTopColor = readColor(fields.getWord(','));
  s.mSideColor = readColor(fields.getWord(','));
  s.mSideColor2 = readColor(fields.getWord(','));
  s.mHighlightColor = readColor(fields.getWord(','));
}

// The columns of the facet of `code`, in table order, from the parser's
// current position.
IMStyle readColumns(int64_t code, int level, IMParser& fields, int64_t heightLimit) {
  // Starts from the defaults, so members outside the facet of the code keep them. IMStyleLevel
  // copies only the members of that facet into a result anyway.
  IMStyle s;
  s.mLevel = level;
  switch (IMStyleMap::facetOf(code)) {
    case IMStyleLevel::kArea:
      readAreaColumns(fields, code, heightLimit, s);
      break;
    case IMStyleLevel::kLine:
      s.mLineSize = readFloat(fields.getWord(','));
      s.mLineColor = readColor(fields.getWord(','));
      s.mTopColor = readColor(fields.getWord(','));
      s.mHighlightColor = readColor(fields.getWord(','));
      break;
    case IMStyleLevel::kLabel:
      readLabelColumns(fields, s);
      break;
    case IMStyleLevel::kFull:
      readAreaColumns(fields, code, heightLimit, s);
      s.mLineSize = readFloat(fields.getWord(','));
      readLabelColumns(fields, s);
      break;
    default:
      break;
  }
  return s;
}

// A JSON member name read like atoi (leading blanks, a sign, digits, anything
// after them ignored), but it must hold a digit and fit an int.
bool readIntName(const char* name, int* out) {
  if (name == nullptr) return false;
  const char* p = name;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  // The sign is compared before the pointer moves on; a plus is skipped without effect.
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // One more than INT_MAX is let through here so that -2147483648 can be read; the check after
    // the sign is applied refuses 2147483648 itself. Stopping inside the loop also keeps long
    // digit runs from overflowing the long long.
    if (value > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return false;
  *out = static_cast<int>(value);
  return true;
}

// A cheap guess: all four characters must occur somewhere, in any order, otherwise the text goes
// to the CSV reader. A wrong yes does little harm, because loadStyleJson hands text that does not
// parse to the CSV reader as well.
bool looksLikeJson(const char* text) {
  return strchr(text, '[') && strchr(text, '{') && strchr(text, '"') && strchr(text, ':');
}

// The length is compared first, so memcmp never reads past a line shorter than the prefix;
// endsWith relies on the same order to keep its start pointer inside the line.
bool startsWith(const IMBuffer& line, const char* prefix) {
  int n = static_cast<int>(strlen(prefix));
  return line.getLength() >= n && memcmp(line.getBuffer(), prefix, n) == 0;
}

bool endsWith(const IMBuffer& line, const char* suffix) {
  int n = static_cast<int>(strlen(suffix));
  return line.getLength() >= n && memcmp(line.getBuffer() + line.getLength() - n, suffix, n) == 0;
}

}  // namespace

// Run-time keys are handed out from 4000, the first code of the 4xxx full range. The two special
// categories are registered here so that they have a key before any load.
IMStyleMap::IMStyleMap() : mStyleCount(0), mNextKey(4000) {
  _GLKVector4f background = {{239 / 255.0f, 239 / 255.0f, 239 / 255.0f, 1.0f}};
  _GLKVector4f floorTop = {{226 / 255.0f, 226 / 255.0f, 226 / 255.0f, 1.0f}};
  _GLKVector4f floorSide = {{220 / 255.0f, 220 / 255.0f, 220 / 255.0f, 1.0f}};
  _GLKVector4f floorLine = {{224 / 255.0f, 180 / 255.0f, 135 / 255.0f, 1.0f}};
  setStyle(kBackgroundCategory, IMStyle(background));
  setStyle(kFloorCategory, IMStyle(floorTop, floorSide, floorLine, -1.0f));
}

IMStyleMap::~IMStyleMap() {}

// The thousands digit chooses the facet: 1801 gives (1 + 3) % 4 = 0, area, and 4000 gives (4 + 3)
// % 4 = 3, full. A negative remainder, as for -4000 with (-4 + 3) % 4 = -1, is returned as -1,
// which the readers take as no facet and skip the entry.
int IMStyleMap::facetOf(int64_t code) {
  int64_t facet = ((code % 10000) / 1000 + 3) % 4;
  return facet < 0 ? -1 : static_cast<int>(facet);
}

int IMStyleMap::loadStyle(const char* csv, const char* styleStr) {
  // Cleared before any check, so after a failed load the count is 0 although the entries of
  // earlier loads are still in place.
  mStyleCount = 0;
  if (csv == nullptr) {
    IMLOGD("csv%c=NULL", '=');
    return -1;
  }
  if (styleStr == nullptr) {
    IMLOGD("styleStr%c=NULL", '=');
    return -1;
  }
  // Read into a table of its own first, so that a failed load leaves this
  // one exactly as it was.
  IMStyleMap staged;
  staged.readTypeMap(csv);
  char* text = formatJson(styleStr);
  if (text == nullptr) return -1;
  // The choice is made on the cleaned text, so characters inside whole-line comments do not
  // influence it.
  int result = looksLikeJson(text) ? staged.loadStyleJson(text) : staged.loadStyleCsv(text);
  free(text);
  if (result != 0) return -1;
  mergeFrom(staged);
  mStyleCount = staged.mStyleCount;
  return 0;
}

// Keys of the staged table replace equal ones here, but style records are appended to those
// already present. As the last added wins among records of equal level, a newly loaded record
// overrides an older one of the same code and level.
void IMStyleMap::mergeFrom(const IMStyleMap& staged) {
  TypeMap::iterator types(&staged.mTypeMap);
  while (types.next()) mTypeMap[types.key()] = types.value();
  NameMap::iterator names(&staged.mNameMap);
  while (names.next()) mNameMap[names.key()] = names.value();
  LevelMap::iterator levels(&staged.mStyleLevels);
  while (levels.next()) {
    IMStyleLevel& target = mStyleLevels[levels.key()];
    for (int f = 0; f < IMStyleLevel::kFacetCount; ++f) {
      const tessaryn_indoor::vector<IMStyle>& records = levels.value().mFacets[f];
      for (unsigned i = 0; i < records.size(); ++i) target.mFacets[f].push_back(records[i]);
    }
  }
}

void IMStyleMap::readTypeMap(const char* text) {
  size_t length = strlen(text);
  if (length <= kMaxTextLength) {
    IMParser parser(text, static_cast<int>(length));
    while (parser.getLeft() > 0) readTypeMapLine(parser.getLine());
  } else {
    IMLOGD("length<=kMaxTextLength=%d", 0);
  }
  // Written after the lines are read, so a line that names one of these two categories cannot
  // change its key. They are set even when the text was too long to read.
  mTypeMap[kFloorCategory] = kFloorKey;
  mTypeMap[kBackgroundCategory] = kBackgroundKey;
}

void IMStyleMap::readTypeMapLine(const IMBuffer& line) {
  IMParser fields(line);
  IMBuffer key = fields.getWord(',');
  long long a = readInt(fields.getWord(','));
  long long b = readInt(fields.getWord(','));
  long long c = readInt(fields.getWord(','));
  // Packs the three codes into one number: 1001, 2002 and 3003 become 100120023003. The remainders
  // keep each code within its four digits, so it cannot spill into its neighbour.
  long long composite = ((a % 10000) * 10000 + (b % 10000)) * 10000 + (c % 10000);
  // Below 1000 the first two codes are 0 and the last has no thousands digit, so the line is
  // logged and dropped. This also catches lines whose code columns are missing or not numeric.
  if (composite < 1000) {
    IMLOGD("line=%.*s", line.getLength(), line.getBuffer() ? line.getBuffer() : "");
    return;
  }
  if (key.isEmpty()) return;
  if (key.isInt()) {
    long long number = readInt(key);
    // A number outside this range is not stored as a type; it goes on to the identifier test
    // below. Of several lines with the same key the last one counts.
    if (number >= INT_MIN && number <= 999999) {
      mTypeMap[static_cast<int>(number)] = composite;
      return;
    }
  }
  if (key.isIdent()) mNameMap[key.toString()] = composite;
}

// Returns a cleaned copy that the caller must release with free. Lines are trimmed, and whole
// comment lines and comment blocks are dropped; a comment that follows other text on its line is
// kept.
char* IMStyleMap::formatJson(const char* text) {
  if (text == nullptr) {
    IMLOGD("str%c=NULL", '=');
    return nullptr;
  }
  size_t length = strlen(text);
  if (length > kMaxTextLength) {
    IMLOGD("length<=kMaxTextLength=%d", 0);
    return nullptr;
  }
  // One byte more than the input for the line feed a last line without one
  // receives, and one for the terminating NUL.
  char* out = static_cast<char*>(calloc(length + 2, 1));
  if (out == nullptr) return nullptr;
  size_t used = 0;
  bool inBlock = false;
  IMParser parser(text, static_cast<int>(length));
  while (parser.getLeft() > 0) {
    IMBuffer line = parser.getLine().trim();
    if (inBlock) {
      // A block ends only at a line whose last characters close it, and that line is dropped as a
      // whole.
      if (endsWith(line, "*/")) inBlock = false;
      continue;
    }
    if (startsWith(line, "//")) continue;
    if (startsWith(line, "/*")) {
      // "/* ... */" on one line closes itself; "/*/" does not.
      inBlock = !(line.getLength() >= 4 && endsWith(line, "*/"));
      continue;
    }
    // An empty line may come without a buffer, so nothing is copied for it; it still gets its line
    // feed.
    if (line.getLength() > 0) memcpy(out + used, line.getBuffer(), line.getLength());
    used += line.getLength();
    out[used++] = '\n';
  }
  return out;
}

int IMStyleMap::loadStyleCsv(const char* text) {
  if (text == nullptr) {
    IMLOGD("text%c=NULL", '=');
    return -1;
  }
  size_t length = strlen(text);
  if (length > kMaxTextLength) {
    IMLOGD("length<=kMaxTextLength=%d", 0);
    return -1;
  }
  IMParser parser(text, static_cast<int>(length));
  while (parser.getLeft() > 0) readCsvLine(parser.getLine());
  // The count is not reset here but adds to what the table already has; loadStyle relies on its
  // staging table starting at 0.
  return mStyleCount < 1 ? -1 : 0;
}

bool IMStyleMap::readCsvLine(const IMBuffer& line) {
  // A line without any byte has no fields at all, not an empty code field.
  if (line.isEmpty()) return false;
  IMParser fields(line);
  IMBuffer codeField = fields.getWord(',');
  // Lines whose first field is no integer, such as column headings, are passed over without
  // failing the load.
  if (!codeField.isInt()) return false;
  long long code = readInt(codeField);
  if (facetOf(code) < 0) return false;
  fields.getWord(',');  // the name is for the reader of the table only
  int level = clampToInt(readInt(fields.getWord(',')));
  addRecord(code, readColumns(code, level, fields, kCsvHeightRuleLimit));
  ++mStyleCount;
  return true;
}

// The text holds only the columns of the facet, without the code, name and level that start a CSV
// line. Null text or a code without a facet gives the defaults with the level set.
IMStyle IMStyleMap::parsePara(int code, int level, const char* text) {
  if (text == nullptr || facetOf(code) < 0) {
    IMStyle s;
    s.mLevel = level;
    return s;
  }
  size_t length = strlen(text);
  IMParser fields(text, static_cast<int>(length < kMaxTextLength ? length : kMaxTextLength));
  return readColumns(code, level, fields, kJsonHeightRuleLimit);
}

int IMStyleMap::loadStyleJson(const char* text) {
  if (text == nullptr) {
    IMLOGD("text%c=NULL", '=');
    return -1;
  }
  cJSON* root = cJSON_Parse(text);
  if (root == nullptr) {
    IMLOGD("root%c=NULL", '=');
    // The fallback makes the shape test in loadStyle uncritical: a CSV text that happens to
    // contain the four characters is still read as CSV.
    return loadStyleCsv(text);
  }
  bool container = cJSON_IsArray(root) || cJSON_IsObject(root);
  IMLOGD("typeCount=%d", container ? cJSON_GetArraySize(root) : 0);
  if (container) {
    for (cJSON* group = root->child; group != nullptr; group = group->next) {
      // Array elements have no names, so they cannot say which code they are.
      if (!cJSON_IsObject(group)) continue;
      IMLOGD("count=%d", cJSON_GetArraySize(group));
      for (cJSON* entry = group->child; entry != nullptr; entry = entry->next) readJsonEntry(entry);
    }
  }
  cJSON_Delete(root);
  return mStyleCount < 1 ? -1 : 0;
}

// The member name is the code. Its "para" is either one string of columns, which becomes a level 0
// record, or an object with one such string per level, as in {"0": "...", "3": "..."}.
void IMStyleMap::readJsonEntry(const cJSON* entry) {
  int code = 0;
  if (!readIntName(entry->string, &code) || facetOf(code) < 0) return;
  const cJSON* para = cJSON_GetObjectItemCaseSensitive(entry, "para");
  if (para == nullptr) {
    // Counted although it adds no record, so a document made only of such entries still loads
    // successfully.
    ++mStyleCount;
    return;
  }
  if (cJSON_IsString(para) && para->valuestring != nullptr) {
    IMLOGD("levelCount=%d", 0);
    addRecord(code, parsePara(code, 0, para->valuestring));
    ++mStyleCount;
    return;
  }
  if (!cJSON_IsObject(para)) return;
  IMLOGD("levelCount=%d", cJSON_GetArraySize(para));
  for (const cJSON* level = para->child; level != nullptr; level = level->next) {
    int value = 0;
    if (!cJSON_IsString(level) || level->valuestring == nullptr) continue;
    if (!readIntName(level->string, &value)) continue;
    addRecord(code, parsePara(code, value, level->valuestring));
  }
  // One count per code however many levels it has, whereas the CSV form counts each line, that is
  // each code and level.
  ++mStyleCount;
}

void IMStyleMap::addRecord(int64_t code, const IMStyle& style) {
  // The entry is created on first use. All records under one code share its facet, which is why
  // the lookups read just that one list.
  mStyleLevels[code].addStyle(code, style);
}

int64_t IMStyleMap::findKey(const tessaryn_indoor::string& id, int brand, int category,
                            const tessaryn_indoor::string& symbolType, const char* name) const {
  bool traced = category == kTracedCategory;
  if (traced) IMLOGD("%d, %s, %s", category, name ? name : "", id.text());
  int64_t key = 0;
  // The first match in the order id, brand, category, symbol type decides. An id that is not in
  // the table falls through to the brand, but a category of 1 or more without an entry ends the
  // search with key 0, and the symbol type is tried only for category 0.
  int64_t bucket = id.empty() ? -1 : mNameMap._find(id);
  if (bucket >= 0) {
    key = mNameMap.value_at(bucket);
    if (traced) {
      IMLOGD("feature->mId.c_str()=%s,typeIndex=%lld", id.text(), static_cast<long long>(key));
      IMLOGD("typeIndex=%lld", static_cast<long long>(key));
    }
  } else if (brand > 0 && (bucket = mTypeMap._find(brand)) >= 0) {
    key = mTypeMap.value_at(bucket);
    if (traced) IMLOGD("typeIndex=%lld,feature->mBrand=%d", static_cast<long long>(key), brand);
  } else if (category >= 1) {
    bucket = mTypeMap._find(category);
    if (bucket >= 0) {
      key = mTypeMap.value_at(bucket);
      if (traced)
        IMLOGD("typeIndex=%lld,feature->mCategory=%d", static_cast<long long>(key), category);
    }
    if (traced) IMLOGD("typeIndex=%lld", static_cast<long long>(key));
  } else if (category == 0 && !symbolType.empty()) {
    bucket = mNameMap._find(symbolType);
    if (bucket >= 0) key = mNameMap.value_at(bucket);
  }
  // A negative key would give negative codes when it is split into groups; 0 means no key and
  // leads to the default style.
  return key < 0 ? 0 : key;
}

// For 100120023003 the walk meets 3003 (label), 2002 (line) and then 1001 (area). When two groups
// share a facet the leftmost one is met last and replaces the other's list.
IMStyleLevel IMStyleMap::levelsOfKey(int64_t key) const {
  IMStyleLevel result;
  while (key != 0) {
    int64_t code = key % 10000;
    key /= 10000;
    if (code == 0) continue;
    int64_t bucket = mStyleLevels._find(code);
    if (bucket < 0) continue;
    int facet = IMStyleLevel::facetOfCode(code);
    result.mFacets[facet] = mStyleLevels.value_at(bucket).mFacets[facet];
  }
  return result;
}

IMStyleLevel IMStyleMap::getStyleLevel(const char* id, int brand, int category,
                                       const char* symbolType, const char* name) const {
  tessaryn_indoor::string idText;
  tessaryn_indoor::string symbolText;
  // Null and empty text both leave the string empty, so findKey does not look it up.
  if (id != nullptr && *id != '\0') idText = id;
  if (symbolType != nullptr && *symbolType != '\0') symbolText = symbolType;
  return levelsOfKey(findKey(idText, brand, category, symbolText, name));
}

IMStyleLevel IMStyleMap::getStyle(const IMFeature* feature) const {
  if (feature == nullptr) {
    IMLOGD("feature%c=NULL", '=');
    return IMStyleLevel();
  }
  return levelsOfKey(findKey(feature->mId, feature->mBrand, feature->mCategory,
                             feature->mExtensionInfo.symbolType, feature->mName.text()));
}

IMStyle IMStyleMap::styleOfKey(int64_t key, float scale) const {
  // The same walk as levelsOfKey: a later group of the key replaces the
  // facet an earlier one set.
  const tessaryn_indoor::vector<IMStyle>* facets[IMStyleLevel::kFacetCount] = {};
  while (key != 0) {
    int64_t code = key % 10000;
    key /= 10000;
    if (code == 0) continue;
    int64_t bucket = mStyleLevels._find(code);
    if (bucket < 0) continue;
    int facet = IMStyleLevel::facetOfCode(code);
    // Only a pointer into the table is kept, which spares copying the records. It stays valid
    // because the table is not changed before styleOfFacets has built its result.
    facets[facet] = &mStyleLevels.value_at(bucket).mFacets[facet];
  }
  return IMStyleLevel::styleOfFacets(facets, scale);
}

IMStyle IMStyleMap::getStyle(const IMFeature* feature, float scale) const {
  // A null feature goes through the overload that logs it and returns no candidates, so the result
  // is the default style with the level of the scale.
  IMStyle style =
      feature == nullptr
          ? getStyle(feature).getStyle(scale)
          : styleOfKey(findKey(feature->mId, feature->mBrand, feature->mCategory,
                               feature->mExtensionInfo.symbolType, feature->mName.text()),
                       scale);
  if (feature != nullptr && feature->mCategory == kTracedCategory) {
    IMLOGD("%d, %s, %s, LineSize=%g, TextSize=%g, Level=%d, ScaleUnit=%g", kTracedCategory,
           feature->mName.text(), feature->mId.text(), style.mLineSize, style.mTextSize,
           style.mLevel, scale);
  }
  return style;
}

IMStyle IMStyleMap::getStyle(int category, float scale) const {
  return getStyleLevel(nullptr, 0, category, nullptr).getStyle(scale);
}

IMStyle IMStyleMap::getStyle(int category) const { return getStyle(category, 0.01f); }

IMStyle IMStyleMap::getExtensionSymbolStyle(const char* symbolType) const {
  if (symbolType != nullptr && strcmp(symbolType, "A001") == 0) {
    IMStyle style = getStyle(kSymbolA001Category);
    // A size below 0.001 suppresses the text, so this symbol keeps the rest of its category style
    // but shows no label.
    style.mTextSize = 0.0f;
    return style;
  }
  return mDefaultStyle;
}

void IMStyleMap::setStyle(int type, IMStyle style) {
  (void)style;
  // The number serves as its own key, so a lookup splits it into codes directly. A composite key
  // the type had before is replaced.
  mTypeMap[type] = type;
}

// A type that already has a key gets the record added to every code in it, so other types whose
// keys contain one of those codes change as well. A type without a key receives a fresh code of
// its own. Returns -1 when no code is left.
int IMStyleMap::setStyle(int type, int level, IMStyle style) {
  int64_t bucket = mTypeMap._find(type);
  int64_t key = bucket >= 0 ? mTypeMap.value_at(bucket) : 0;
  if (key <= 0) {
    key = takeNextKey();
    if (key == 0) return -1;
    mTypeMap[type] = key;
  }
  addToCodes(key, level, style);
  return 0;
}

int IMStyleMap::setStyle(tessaryn_indoor::string name, int level, IMStyle style) {
  int64_t bucket = mNameMap._find(name);
  int64_t key = bucket >= 0 ? mNameMap.value_at(bucket) : 0;
  // A stored key of 0 or less leads to no usable code, so it is treated like a missing one and
  // replaced.
  if (key <= 0) {
    key = takeNextKey();
    if (key == 0) return -1;
    mNameMap[name] = key;
  }
  addToCodes(key, level, style);
  return 0;
}

void IMStyleMap::addToCodes(int64_t key, int level, const IMStyle& style) {
  IMStyle record(style);
  // Set on a copy, since the level decides in bestCandidate when the record applies; the level
  // inside the given style is ignored.
  record.mLevel = level;
  while (key != 0) {
    int64_t code = key % 10000;
    key /= 10000;
    if (code != 0) addRecord(code, record);
  }
}

// Only full codes are handed out, because such a key has a single code and only the full facet
// carries area, line and label members together. From 4000 that leaves 4000 to 4999 and 8000 to
// 8999, minus the codes that already have records. The counter never goes back, and 0 reports that
// the range is used up.
int64_t IMStyleMap::takeNextKey() {
  while (mNextKey <= 9999) {
    int64_t code = mNextKey++;
    if (facetOf(code) == IMStyleLevel::kFull && !mStyleLevels.contains(code)) return code;
  }
  IMLOGD("mNextKey<=9999=%d", 0);
  return 0;
}

void IMStyleMap::setImageInfo(int code, IMVector4X<float> rect) {
  (void)code;
  (void)rect;
}

}  // namespace IndoorMap
