// The style table of the engine: which style codes a category, a brand, a
// feature identifier or an extension symbol type uses (the type map), and the
// records of every style code at its scale levels (the style table, CSV or
// JSON). The renderer asks it for the style of any feature at any scale.
//
// Style codes. The thousands digit of a code picks the facet its records set:
// 1xxx area, 2xxx line, 3xxx label, 4xxx and 0xxx full (repeating every 4000,
// so 5xxx is area again). A composite key packs up to three codes a, b, c as
// a*10^8 + b*10^4 + c; lookups read c, then b, then a, so a overrides a code
// of the same facet in b or c. Zero groups are not codes and are skipped.
//
// What the readers accept (a rejected line, entry or level adds nothing):
// - Fields are taken literally, separated by ','; a blank ends a number.
//   Numbers that do not fit are saturated, never wrapped: a type-map key
//   outside -2147483648..999999 is an identifier, levels and label
//   parameters are clamped to the int range, floats to the float range.
// - Codes whose facet comes out negative (-4000..-6999, -8000..-9999 and
//   the same within every ten thousand) are rejected: the CSV line or the
//   JSON entry adds nothing and is not counted.
// - Type map: a line whose key field is empty has no effect.
// - CSV: a line without any byte is skipped (it has no empty code field).
// - JSON: the root must be an array or an object of groups; a group must be
//   an object whose members are the entries (array elements have no name and
//   are rejected). Entry and level names are read like atoi, but a name
//   without a digit, or whose number does not fit an int, is rejected.
//   "para" must be a string (one level-0 record) or an object of levels
//   whose values are strings; an array or any other value rejects the entry
//   (not counted), a level that is not a string is skipped. An entry
//   without "para" is counted and adds nothing.
// - JSON full-facet entries read the full column list, like the CSV form.
// - Comment stripping: a line that begins with "/*" and ends with "*/" is a
//   complete one-line block comment and closes itself.
// - A load into a table that already holds records adds to it; a failed
//   load changes nothing.
#pragma once

#include "IMHashmap.h"
#include "IMString.h"
#include "IMStyle.h"
#include "IMStyleLevel.h"
#include "IMVectorX.h"

struct cJSON;

namespace IndoorMap {

class IMBuffer;
class IMFeature;

class IMStyleMap {
 public:
  typedef tessaryn_indoor::Hashmap<int64_t, IMStyleLevel, tessaryn_indoor::DefaultHasher<int64_t>>
      LevelMap;
  typedef tessaryn_indoor::Hashmap<int, int64_t, tessaryn_indoor::DefaultHasher<int>> TypeMap;
  typedef tessaryn_indoor::Hashmap<tessaryn_indoor::string, int64_t, tessaryn_indoor::StringHasher>
      NameMap;

  // The background category: the engine clears the screen with the top
  // colour of its style. Loading a table maps it to code 1902.
  static constexpr int kBackgroundCategory = 1000000002;
  // The category of floor regions. Loading a table maps it to code 1901.
  static constexpr int kFloorCategory = 200000001;
  // Category whose style extension symbols "A001" take (without text).
  static constexpr int kSymbolA001Category = 980421;
  // Lookups of this category are traced in the log.
  static constexpr int kTracedCategory = 4017;

  IMStyleMap();
  ~IMStyleMap();
  IMStyleMap(const IMStyleMap&) = delete;
  IMStyleMap& operator=(const IMStyleMap&) = delete;

  // Loads the type map text `csv` and the style table text `styleStr` (CSV,
  // or JSON when it holds '[', '{', '"' and ':'). 0 on success; -1 when a
  // text is null or no style entry was read, and then the table keeps what it
  // held before the call.
  int loadStyle(const char* csv, const char* styleStr);
  // The two style table readers; they add to the table. 0 when the table has
  // counted at least one entry, else -1. JSON that does not parse is read as CSV.
  int loadStyleCsv(const char* text);
  int loadStyleJson(const char* text);

  // A copy of `text` without comment lines ("//" lines and "/*" ... "*/"
  // blocks, whole lines only) and with every kept line trimmed; the caller
  // frees it with free(). Null for null input.
  static char* formatJson(const char* text);

  // One record of the facet of `code` from a parameter string of columns
  // (the CSV columns after code, name and level); null reads no columns.
  static IMStyle parsePara(int code, int level, const char* text);

  // The candidate records of a feature, found by its identifier, brand,
  // category or extension symbol type, the first that has a key winning.
  // Empty facets (so defaults) when none has or for a null feature.
  IMStyleLevel getStyle(const IMFeature* feature) const;
  // The record of a feature at `scale`; the lookup the renderer uses.
  IMStyle getStyle(const IMFeature* feature, float scale) const;
  // The same lookup from the fields of a feature; null texts count as empty.
  // `name` only appears in the trace of the traced category.
  IMStyleLevel getStyleLevel(const char* id, int brand, int category, const char* symbolType,
                             const char* name = nullptr) const;
  // The record of a category at `scale`, as for a default feature of that category.
  IMStyle getStyle(int category, float scale) const;
  // The record of a category at level 22 (used for the background).
  IMStyle getStyle(int category) const;
  // "A001": the style of category 980421 at level 22 without text; any other
  // symbol type (or null): the default record.
  IMStyle getExtensionSymbolStyle(const char* symbolType) const;

  // Enters `type` into the type map with itself as key; the record is not
  // stored (the special categories are remapped by every load anyway).
  void setStyle(int type, IMStyle style);
  // Add one record programmatically at `level` for a type or an identifier.
  // A type or name without a key gets a fresh full-facet code of its own
  // (4000..4999, then 8000..8999, skipping codes the table already uses); a
  // type or name that has a key adds the record to each code of its key,
  // next to the loaded records (codes are shared by design, so every type
  // using those codes sees it). 0, or -1 when no free code is left.
  int setStyle(int type, int level, IMStyle style);
  int setStyle(tessaryn_indoor::string name, int level, IMStyle style);
  // Accepted for hosts that pass image rectangles; it has no effect.
  void setImageInfo(int code, IMVector4X<float> rect);

  // The facet of a style code, or -1 for codes outside the format.
  static int facetOf(int64_t code);

  // Style code -> the candidate records of that code. The engine walks it to
  // write icon positions into the records.
  LevelMap mStyleLevels;
  // Style entries read by the last load.
  int mStyleCount;
  // Category or brand number -> composite key.
  TypeMap mTypeMap;
  // Feature identifier or extension symbol type -> composite key.
  NameMap mNameMap;
  // Record returned for extension symbols other than "A001".
  IMStyle mDefaultStyle;
  // Next code handed out by setStyle for a type or name that has none.
  int mNextKey;

 private:
  // Reads the type map text into mTypeMap and mNameMap.
  void readTypeMap(const char* text);
  void readTypeMapLine(const IMBuffer& line);
  // Reads one CSV style line; true when it was counted.
  bool readCsvLine(const IMBuffer& line);
  // Reads one JSON entry (a member named by its style code) of a group.
  void readJsonEntry(const cJSON* entry);
  // Appends `style` to the facet vector of `code` in its entry.
  void addRecord(int64_t code, const IMStyle& style);
  // Composite key of a feature by the lookup rules; 0 when none.
  int64_t findKey(const tessaryn_indoor::string& id, int brand, int category,
                  const tessaryn_indoor::string& symbolType, const char* name) const;
  // Candidates of the codes of a composite key.
  IMStyleLevel levelsOfKey(int64_t key) const;
  // levelsOfKey(key).getStyle(scale) without copying the candidates: floor
  // builds look up every feature's style several times.
  IMStyle styleOfKey(int64_t key, float scale) const;
  // Moves what `staged` loaded into this table, as if it had been read here.
  void mergeFrom(const IMStyleMap& staged);
  // Appends `style` (at `level`) to every code of `key`.
  void addToCodes(int64_t key, int level, const IMStyle& style);
  // A fresh full-facet code for setStyle, or 0 when none is left.
  int64_t takeNextKey();
};

}  // namespace IndoorMap
