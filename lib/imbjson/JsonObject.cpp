/*
 * Turns cJSON values into checked C++ values and reports each refusal together with its JSON path.
 * The JsonObject accessors fetch a member through member(), which also notes the key in mAsked,
 * and leave the checks of type, range and width to the free read functions; boolean() does its own
 * check. An output is written only after its value has passed, so a refused value leaves it as it
 * was. finish() compares the object's members with mAsked and therefore has to run after the last
 * accessor, or keys still to be read are reported as unknown.
 */
#include "JsonObject.h"

#include <strings.h>
#include <cmath>

#include <cstring>
#include <map>

#include "Utf8.h"

namespace imbjson {

namespace {

const char* typeName(const cJSON* value) {
  if (value == nullptr) return "nothing";
  if (cJSON_IsString(value)) return "a string";
  if (cJSON_IsNumber(value)) return "a number";
  if (cJSON_IsBool(value)) return "a boolean";
  if (cJSON_IsNull(value)) return "null";
  if (cJSON_IsArray(value)) return "an array";
  if (cJSON_IsObject(value)) return "an object";
  return "an unknown value";
}

// Empty text passes but a lone "-" does not: there the scan would start at 1, which equals the
// size, and text.empty() is false. Leading zeros are accepted and the length is not limited here.
bool isDecimalText(const std::string& text) {
  size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
  if (i == text.size()) return text.empty();
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// Gives 0 to 15, or -1 for any other character, so callers only test the sign.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

bool readTextValue(const cJSON* value, const std::string& path, size_t width,
                   Diagnostics& diagnostics, std::string& out) {
  if (!cJSON_IsString(value) || value->valuestring == nullptr) {
    diagnostics.error(path, std::string("must be a string, found ") + typeName(value));
    return false;
  }
  const std::string text = value->valuestring;
  size_t bad = 0;
  // Validity comes before the width check because utf8FitLength() expects valid UTF-8, and the
  // message below quotes the prefix it finds.
  if (!isValidUtf8(text, &bad)) {
    diagnostics.error(path, "is not valid UTF-8 (bad byte at offset " + std::to_string(bad) + ")");
    return false;
  }
  if (text.size() > width) {
    // With width 4 and the text "abcé" (5 bytes, the last two for "é") the cut would fall inside
    // "é", so fit is 3 and the message quotes "abc".
    const size_t fit = utf8FitLength(text, width);
    diagnostics.error(
        path, "is " + std::to_string(text.size()) + " bytes of UTF-8 but the field holds at most " +
                  std::to_string(width) + " bytes; shorten it (the first " + std::to_string(fit) +
                  " bytes that fit are " + quoted(text.substr(0, fit)) + ")");
    return false;
  }
  out = text;
  return true;
}

bool readHexValue(const cJSON* value, const std::string& path, size_t maxBytes,
                  Diagnostics& diagnostics, imbwriter::Bytes& out) {
  if (!cJSON_IsString(value) || value->valuestring == nullptr) {
    diagnostics.error(
        path, std::string("must be a string of hexadecimal digits, found ") + typeName(value));
    return false;
  }
  const std::string text = value->valuestring;
  imbwriter::Bytes bytes;
  // Holds the first digit of a pair, or -1 between bytes. For "0a 1b" the '0' sets it to 0, the
  // 'a' pushes 0 * 16 + 10 = 10 and resets it, so the blank that follows is accepted.
  int high = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\n' || c == '\t') {
      // A blank inside a pair is refused: "0 a" fails at character 1.
      if (high >= 0) {
        diagnostics.error(path, "splits a byte at character " + std::to_string(i));
        return false;
      }
      continue;
    }
    const int digit = hexDigit(c);
    if (digit < 0) {
      diagnostics.error(
          path, "has a character that is not a hexadecimal digit at position " + std::to_string(i));
      return false;
    }
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  // A first digit still waiting at the end of the text has no partner.
  if (high >= 0) {
    diagnostics.error(path, "has an odd number of hexadecimal digits");
    return false;
  }
  // Checked after the whole text is read, so the message can give the full byte count.
  if (bytes.size() > maxBytes) {
    diagnostics.error(path, "holds " + std::to_string(bytes.size()) +
                                " bytes but the record holds at most " + std::to_string(maxBytes));
    return false;
  }
  out = std::move(bytes);
  return true;
}

bool readNumberValue(const cJSON* value, const std::string& path, double min, double max,
                     Diagnostics& diagnostics, double& out) {
  if (!cJSON_IsNumber(value)) {
    diagnostics.error(path, std::string("must be a number, found ") + typeName(value));
    return false;
  }
  const double v = value->valuedouble;
  // isfinite() is needed for NaN, which compares false with both limits and would otherwise pass.
  if (!std::isfinite(v) || v < min || v > max) {
    diagnostics.error(path, "is " + std::to_string(v) + ", outside the range " +
                                std::to_string(min) + " to " + std::to_string(max));
    return false;
  }
  out = v;
  return true;
}

bool readIntegerValue(const cJSON* value, const std::string& path, long long min, long long max,
                      Diagnostics& diagnostics, long long& out) {
  if (!cJSON_IsNumber(value)) {
    diagnostics.error(path, std::string("must be an integer, found ") + typeName(value));
    return false;
  }
  // Taken from valuedouble because cJSON clamps valueint to the range of int, which would hide how
  // large the number really was.
  const double v = value->valuedouble;
  // 3.0 equals its floor and passes as an integer; 3.5 has floor 3 and is refused.
  if (!std::isfinite(v) || std::floor(v) != v) {
    diagnostics.error(path, "must be a whole number");
    return false;
  }
  if (v < static_cast<double>(min) || v > static_cast<double>(max)) {
    diagnostics.error(path, "is " + std::to_string(static_cast<long long>(v)) +
                                ", outside the range " + std::to_string(min) + " to " +
                                std::to_string(max));
    return false;
  }
  out = static_cast<long long>(v);
  return true;
}

JsonObject::JsonObject(const cJSON* node, std::string path, Diagnostics& diagnostics)
    : mNode(node),
      mPath(std::move(path)),
      mDiagnostics(diagnostics),
      mIsObject(cJSON_IsObject(node)) {
  if (!mIsObject) {
    mDiagnostics.error(mPath, std::string("must be an object, found ") + typeName(node));
    return;
  }
  // cJSON keeps repeated keys; only the first would be read, so a repeat is
  // almost certainly a copy-and-paste slip that would lose data.
  std::map<std::string, int> seen;
  for (const cJSON* child = node->child; child != nullptr; child = child->next) {
    // Testing for exactly 2 reports a key once, even when it appears three times or more.
    if (child->string != nullptr && ++seen[child->string] == 2) {
      mDiagnostics.error(memberPath(child->string), "appears more than once in the object");
    }
  }
}

std::string JsonObject::memberPath(const char* key) const { return mPath + "." + key; }

const cJSON* JsonObject::member(const char* key, bool required) {
  // Noted before the lookup, so a key that is absent still counts as known and finish() can
  // suggest it for a misspelt one.
  mAsked.insert(key);
  // The constructor has already reported the wrong type; reporting each required member as missing
  // too would only bury that error.
  if (!mIsObject) return nullptr;
  const cJSON* value = cJSON_GetObjectItemCaseSensitive(mNode, key);
  if (value == nullptr && required) {
    mDiagnostics.error(memberPath(key), "is missing");
  }
  return value;
}

bool JsonObject::text(const char* key, size_t width, bool required, std::string& out) {
  const cJSON* value = member(key, required);
  // A JSON null is a present value: it is not nullptr here, so it goes on to readTextValue() and
  // is refused as a wrong type, even for an optional member.
  if (value == nullptr) return !required;
  return readTextValue(value, memberPath(key), width, mDiagnostics, out);
}

bool JsonObject::decimalText(const char* key, size_t width, bool required, std::string& out) {
  const cJSON* value = member(key, required);
  if (value == nullptr) return !required;
  std::string text;
  if (cJSON_IsNumber(value)) {
    long long v = 0;
    // A JSON number has to fit a signed 32-bit integer, while digits given as a string are bounded
    // by the width alone: "12345678901" passes in a field of 11 bytes or more, but the number
    // 12345678901 does not.
    if (!readIntegerValue(value, memberPath(key), -2147483648LL, 2147483647LL, mDiagnostics, v)) {
      return false;
    }
    text = std::to_string(v);
    // The width applies to the written form, sign included: -2147483648 needs 11 bytes. For
    // strings readTextValue() makes this check.
    if (text.size() > width) {
      mDiagnostics.error(memberPath(key), "has " + std::to_string(text.size()) +
                                              " digits but the field holds at most " +
                                              std::to_string(width) + " bytes");
      return false;
    }
  } else if (!readTextValue(value, memberPath(key), width, mDiagnostics, text)) {
    return false;
  }
  // This matters for strings; std::to_string() of an integer already has the accepted form.
  if (!isDecimalText(text)) {
    mDiagnostics.error(memberPath(key),
                       "must be a decimal number (digits, optionally after "
                       "'-'), found " +
                           quoted(text));
    return false;
  }
  out = text;
  return true;
}

bool JsonObject::integer(const char* key, long long min, long long max, bool required,
                         long long& out) {
  const cJSON* value = member(key, required);
  if (value == nullptr) return !required;
  return readIntegerValue(value, memberPath(key), min, max, mDiagnostics, out);
}

bool JsonObject::number(const char* key, double min, double max, bool required, double& out) {
  const cJSON* value = member(key, required);
  if (value == nullptr) return !required;
  return readNumberValue(value, memberPath(key), min, max, mDiagnostics, out);
}

bool JsonObject::hexBytes(const char* key, size_t maxBytes, bool required, imbwriter::Bytes& out) {
  const cJSON* value = member(key, required);
  if (value == nullptr) return !required;
  return readHexValue(value, memberPath(key), maxBytes, mDiagnostics, out);
}

bool JsonObject::boolean(const char* key, bool required, bool& out) {
  const cJSON* value = member(key, required);
  if (value == nullptr) return !required;
  // The numbers 0 and 1 and the string "true" are refused, not converted.
  if (!cJSON_IsBool(value)) {
    mDiagnostics.error(memberPath(key),
                       std::string("must be true or false, found ") + typeName(value));
    return false;
  }
  out = cJSON_IsTrue(value) != 0;
  return true;
}

void JsonObject::finish() {
  if (!mIsObject) return;
  for (const cJSON* child = mNode->child; child != nullptr; child = child->next) {
    // A member asked for under its exact name is skipped here, so a match in the loop below
    // differs from the known key in case only, such as "Name" for "name".
    if (child->string == nullptr || mAsked.count(child->string) != 0) continue;
    std::string message = "is not a known key here and is ignored";
    for (const std::string& known : mAsked) {
      if (strcasecmp(known.c_str(), child->string) == 0) {
        message += " (did you mean \"" + known + "\"?)";
      }
    }
    // Raised as a warning, so an unknown key fails the input only under strict checking.
    mDiagnostics.warning(memberPath(child->string), message);
  }
}

}  // namespace imbjson
