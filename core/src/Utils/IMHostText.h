// Text handling at the host boundary: every string handed to the Java VM must
// be acceptable to NewStringUTF, and lists arrive from the host as one text
// with ";" between the entries.
#pragma once

#include "IMArray.h"
#include "IMString.h"

namespace IndoorMap {

// Replaces, in place up to the terminating NUL, every byte that does not
// start a well-formed one-, two- or three-byte UTF-8 sequence by '?'. The
// length never changes, so a four-byte character becomes four '?'.
void correctUtfBytes(char* text);

// A corrected copy of `text` (see correctUtfBytes).
tessaryn_indoor::string correctUTFChar(const tessaryn_indoor::string& text);

// Cuts `text` at every ';'. Each piece before a ';' becomes an entry, empty
// ones included; the piece after the last ';' only when it is not empty:
// "a;b" and "a;b;" give [a, b], "a;;b" gives [a, "", b], "" gives [].
tessaryn_indoor::vector<tessaryn_indoor::string> splitHostList(const char* text);

}  // namespace IndoorMap

namespace IndoorMap {

// Turns the modified UTF-8 of a Java string (GetStringUTFChars) into standard
// UTF-8: a supplementary character arrives as two three-byte surrogates and
// leaves as one four-byte sequence, so it compares equal to building texts.
// Everything else, including the two-byte form of NUL, passes unchanged.
tessaryn_indoor::string standardUtf8FromModified(const char* text);

// The other way, for every text handed to NewStringUTF: a four-byte sequence
// becomes the pair of three-byte surrogates the VM takes, so characters
// outside the basic plane come back whole; any other byte NewStringUTF does
// not accept becomes '?' (see correctUtfBytes).
tessaryn_indoor::string modifiedUtf8FromStandard(const tessaryn_indoor::string& text);

}  // namespace IndoorMap
