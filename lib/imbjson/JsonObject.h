// Reads the members of one JSON object into checked values. Every accessor
// records what it looked at, so finish() can point out members nobody asked
// for: in hand-written data those are nearly always misspelt keys.
#pragma once

#include <cJSON.h>

#include <cstddef>
#include <set>
#include <string>

#include "Diagnostics.h"
#include "imbwriter.h"

namespace imbjson {

class JsonObject {
 public:
  // `node` may be null or of another type: the object then reads as empty
  // and an error names `path`.
  JsonObject(const cJSON* node, std::string path, Diagnostics& diagnostics);

  bool isObject() const { return mIsObject; }
  const std::string& path() const { return mPath; }
  std::string memberPath(const char* key) const;

  // The member named `key` (exact case), or null; a required member that is
  // missing is reported.
  const cJSON* member(const char* key, bool required);

  // A text of at most `width` bytes of UTF-8. Absent optional texts leave
  // `out` unchanged. Returns false when the value was present but refused.
  bool text(const char* key, size_t width, bool required, std::string& out);
  // A decimal number held as text (an optional '-' and digits, or empty),
  // given either as a JSON string or as a JSON integer.
  bool decimalText(const char* key, size_t width, bool required, std::string& out);
  bool integer(const char* key, long long min, long long max, bool required, long long& out);
  bool number(const char* key, double min, double max, bool required, double& out);
  // Bytes written as hexadecimal text ("0a1b..."; blanks between bytes
  // allowed), at most `maxBytes` of them.
  bool hexBytes(const char* key, size_t maxBytes, bool required, imbwriter::Bytes& out);
  bool boolean(const char* key, bool required, bool& out);

  // Reports members that were never asked for.
  void finish();

 private:
  const cJSON* mNode;
  std::string mPath;
  Diagnostics& mDiagnostics;
  bool mIsObject;
  std::set<std::string> mAsked;
};

// Checks one JSON value against a text field of `width` bytes; shared with
// readers of values that are not object members.
bool readTextValue(const cJSON* value, const std::string& path, size_t width,
                   Diagnostics& diagnostics, std::string& out);
// Checks one JSON value as an integer in [min, max].
bool readIntegerValue(const cJSON* value, const std::string& path, long long min, long long max,
                      Diagnostics& diagnostics, long long& out);
// Checks one JSON value as hexadecimal text of at most `maxBytes` bytes.
bool readHexValue(const cJSON* value, const std::string& path, size_t maxBytes,
                  Diagnostics& diagnostics, imbwriter::Bytes& out);
// Checks one JSON value as a finite number in [min, max].
bool readNumberValue(const cJSON* value, const std::string& path, double min, double max,
                     Diagnostics& diagnostics, double& out);

}  // namespace imbjson
