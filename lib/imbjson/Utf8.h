// UTF-8 checks for texts that go into fixed-width record fields. A field is
// never filled with part of a character: a text that does not fit is refused.
#pragma once

#include <cstddef>
#include <string>

namespace imbjson {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF). On failure `badOffset` receives the byte offset of
// the first byte that does not start a valid character.
bool isValidUtf8(const std::string& text, size_t* badOffset);

// Length of the longest prefix of the valid UTF-8 `text` that is at most
// `width` bytes and ends on a character boundary.
size_t utf8FitLength(const std::string& text, size_t width);

// Number of characters (code points) of the valid UTF-8 `text`.
size_t utf8Length(const std::string& text);

// `text` made safe to print: each byte that does not start a valid character
// becomes U+FFFD and, with `escapeControls`, control characters become \xNN,
// so text from an untrusted blob can neither break a terminal nor the JSON
// it is put into (JSON escapes control characters itself).
std::string printableUtf8(const std::string& text, bool escapeControls = true);

// Columns `text` takes on a terminal: East Asian wide characters take two.
size_t utf8DisplayWidth(const std::string& text);

}  // namespace imbjson
