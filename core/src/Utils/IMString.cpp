/*
 * Implements a string that keeps length, capacity and characters together in one heap block, or
 * has no block at all. Copies duplicate the characters instead of sharing the block. Content
 * changes run through assign and append, which reuse the block when it fits and otherwise fill a
 * fresh one before releasing the old. Broken preconditions are reported and then answered with an
 * empty string or a NUL character.
 */
#include "IMString.h"

#include <string.h>

#include <new>

#include "IMReport.h"

namespace tessaryn_indoor {

namespace {

size_t safe_strlen(const char* s) { return s ? strlen(s) : 0; }

// A short text assigned into a much larger block gets a block of its own, so
// big buffers do not linger behind small values.
bool block_reusable(uint64_t capacity, size_t n) {
  // For n = 10 a block of capacity 10 to 54 is kept (3 * 10 + 24 = 54); a larger one is replaced.
  return capacity >= n && 3 * static_cast<uint64_t>(n) + 24 >= capacity;
}

// Target of the writable accessors for a bad index. It is shared by all strings and set back to
// NUL on each such access, so an earlier stray write is not read back.
char gScratch = 0;

}  // namespace

size_t string::block_bytes(size_t capacity) {
  // Near the top of the range the sum below would wrap to a tiny block; SIZE_MAX makes the
  // allocation fail instead. Otherwise the size is a multiple of 4, for example 32 bytes for
  // capacity 5.
  if (capacity > SIZE_MAX - 27) return SIZE_MAX;
  return 4 * ((capacity + 27) / 4);
}

string::Rep* string::allocate(size_t capacity) {
  Rep* rep = reinterpret_cast<Rep*>(new char[block_bytes(capacity)]);
  rep->length_ = 0;
  rep->capacity_ = capacity;
  rep->chars()[0] = '\0';
  return rep;
}

// Must match the new char[] in allocate. A null rep is fine, since delete[] ignores it, so callers
// need no check.
void string::release(Rep* rep) { delete[] reinterpret_cast<char*>(rep); }

// Null is reported and leaves the string without a block, while "" is accepted silently and gets a
// block of length 0.
string::string(const char* s) : rep_(nullptr) {
  if (s == nullptr) {
    reportBroken("Quillondecoder m_string len == 0 !!!");
    return;
  }
  init(s, strlen(s));
}

string::string(const char* s, size_t n) : rep_(nullptr) {
  if (s == nullptr) {
    reportBroken("Quillondecoder m_string len == 0 !!!");
    return;
  }
  // Exactly n bytes are copied without looking for a terminator, so s must have n readable bytes.
  init(s, n);
}

void string::init(const char* s, size_t n) {
  rep_ = allocate(n);
  if (n > 0) memcpy(rep_->chars(), s, n);
  rep_->length_ = n;
  rep_->chars()[n] = '\0';
}

string::string(const string& other) : rep_(nullptr) { init(other.text(), other.length()); }

string::~string() { release(rep_); }

string& string::operator=(const string& other) {
  if (this != &other) assign(other.c_str(), other.length());
  return *this;
}

string& string::operator=(const char* s) {
  assign(s, safe_strlen(s));
  return *this;
}

void string::assign(const char* s, size_t n) {
  if (n == 0 || s == nullptr) {
    reportBroken("Quillondecoder m_string len == 0 !!!");
    release(rep_);
    rep_ = nullptr;
    return;
  }
  if (rep_ != nullptr && block_reusable(rep_->capacity_, n)) {
    memmove(rep_->chars(), s, n);  // the source may lie inside this block
  } else {
    // Allocate and copy before releasing, because s may point into the current block.
    Rep* fresh = allocate(n);
    memcpy(fresh->chars(), s, n);
    release(rep_);
    rep_ = fresh;
  }
  rep_->length_ = n;
  rep_->chars()[n] = '\0';
}

void string::append(const char* s, size_t n) {
  if (s == nullptr) n = 0;
  // Nothing to add: a string with storage already ends in its NUL, one
  // without stays without (and no null source reaches memmove).
  if (n == 0) return;
  size_t old = length();
  size_t needed = old + n;
  if (rep_ == nullptr) {
    rep_ = allocate(n);
  } else if (rep_->capacity_ < needed) {
    // Adding the old capacity on top of the need keeps repeated appends from reallocating every
    // time: length 8, capacity 10 and 5 more bytes need 13 and get 23.
    size_t grown = needed + rep_->capacity_;
    if (grown < needed) grown = SIZE_MAX;  // turned into a failing request
    Rep* fresh = allocate(grown);
    memcpy(fresh->chars(), rep_->chars(), old);
    fresh->length_ = old;
    // The appended bytes may come from the old block: copy them before it goes.
    memcpy(fresh->chars() + old, s, n);
    release(rep_);
    rep_ = fresh;
    // Comes after the new block is in place, because set_size clamps to the capacity of rep_ and
    // writes the terminator there.
    set_size(needed);
    return;
  }
  memmove(rep_->chars() + old, s, n);
  set_size(needed);
}

string& string::operator+=(const string& other) {
  if (other.rep_ != nullptr) append(other.rep_->chars(), other.rep_->length_);
  return *this;
}

string& string::operator+=(const char* s) {
  append(s, safe_strlen(s));
  return *this;
}

string& string::operator+=(char c) {
  append(&c, 1);
  return *this;
}

void string::set_size(size_t n) {
  if (rep_ == nullptr) {
    reportBroken("Quillondecoder m_string set_size() : rep_ == NULL !!!");
    return;
  }
  // Never allocates: a larger n is cut to the capacity. Raising the length does not fill the added
  // characters, so the caller must have written them first, as append does.
  if (n > rep_->capacity_) n = rep_->capacity_;
  rep_->length_ = n;
  rep_->chars()[n] = '\0';
}

char string::at(size_t i) const {
  if (!index_ok(i)) {
    reportBroken("Quillondecoder m_string at() : index < length() || rep_ !!!");
    return '\0';
  }
  return rep_->chars()[i];
}

char& string::at(size_t i) {
  if (!index_ok(i)) {
    reportBroken("Quillondecoder m_string at() : index < length() || rep_ !!!");
    gScratch = '\0';
    return gScratch;
  }
  return rep_->chars()[i];
}

char string::operator[](size_t i) const {
  if (!index_ok(i)) {
    reportBroken("Quillondecoder m_string operator []() : index < length() || rep_ !!!");
    return '\0';
  }
  return rep_->chars()[i];
}

char& string::operator[](size_t i) {
  if (!index_ok(i)) {
    reportBroken("Quillondecoder m_string operator []() : index < length() || rep_ !!!");
    gScratch = '\0';
    return gScratch;
  }
  return rep_->chars()[i];
}

// One block of exactly the total length, then both texts in order.
string concat(const char* a, size_t na, const char* b, size_t nb) {
  string result;
  size_t total = na + nb;
  if (total == 0) return result;
  if (total < na) total = SIZE_MAX;
  // With the whole capacity reserved up front, neither append has to grow: "ab" + "cde" gets
  // capacity 5 and fills it exactly. A null operand comes with length 0 and adds nothing.
  result.rep_ = string::allocate(total);
  result.rep_->length_ = 0;
  result.append(a, na);
  result.append(b, nb);
  return result;
}

string operator+(const string& a, const string& b) {
  return concat(a.c_str(), a.length(), b.c_str(), b.length());
}

string operator+(const string& a, const char* b) {
  return concat(a.c_str(), a.length(), b, b ? strlen(b) : 0);
}

string operator+(const char* a, const string& b) {
  return concat(a, a ? strlen(a) : 0, b.c_str(), b.length());
}

bool operator==(const string& a, const string& b) {
  return a.length() == b.length() && strcmp(a.text(), b.text()) == 0;
}

bool operator==(const string& a, const char* b) {
  // A null pointer compares as the empty text, so it equals a string of length 0.
  const char* t = b ? b : "";
  return a.length() == strlen(t) && strcmp(a.text(), t) == 0;
}

bool operator==(const char* a, const string& b) { return b == a; }

bool operator!=(const string& a, const string& b) { return !(a == b); }

bool operator!=(const string& a, const char* b) { return !(a == b); }

bool operator<(const string& a, const string& b) { return strcmp(a.text(), b.text()) < 0; }

}  // namespace tessaryn_indoor
