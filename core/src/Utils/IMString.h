// Byte string of the engine. One pointer wide: the length and capacity live in
// the heap block in front of the characters, so reading the length never
// scans. A string may have no block at all; it then reads as empty and its
// c_str() is null (use text() where a printable pointer is needed).
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace tessaryn_indoor {

class string {
 public:
  string() : rep_(nullptr) {}
  // A block of exactly the text's length (capacity 0 for ""); a null pointer
  // is reported and gives a string without storage.
  string(const char* s);  // NOLINT: implicit, like a literal
  string(const char* s, size_t n);
  // Always allocates, even for a source without storage, so a copy of an empty
  // string has a block of capacity 0.
  string(const string& other);
  ~string();

  string& operator=(const string& other);
  string& operator=(const char* s);

  // Replaces the text with the n bytes at s (which may point into this
  // string). An empty or null source leaves the string without storage.
  void assign(const char* s, size_t n);
  // Appends n bytes, growing to the needed length plus the old capacity.
  void append(const char* s, size_t n);
  string& operator+=(const string& other);
  string& operator+=(const char* s);
  string& operator+=(char c);

  // Sets the length to n (at most the capacity) and terminates the text there.
  void set_size(size_t n);

  size_t length() const { return rep_ ? rep_->length_ : 0; }
  size_t size() const { return length(); }
  size_t capacity() const { return rep_ ? rep_->capacity_ : 0; }
  bool empty() const { return length() == 0; }
  bool has_storage() const { return rep_ != nullptr; }

  // The text, or null for a string without storage.
  const char* c_str() const { return rep_ ? rep_->chars() : nullptr; }
  char* data() { return rep_ ? rep_->chars() : nullptr; }
  // The text, or "" for a string without storage.
  const char* text() const { return rep_ ? rep_->chars() : ""; }

  // Byte access. Out of range (or without storage) is reported; the const
  // forms then read 0, the writable forms give a scratch byte.
  char at(size_t i) const;
  char& at(size_t i);
  char operator[](size_t i) const;
  char& operator[](size_t i);

  // Byte size of the block for a capacity: 24 + capacity rounded up to a
  // multiple of 4; the largest size when that would overflow.
  static size_t block_bytes(size_t capacity);

 private:
  struct Rep {
    uint64_t length_;
    uint64_t capacity_;
    char* chars() { return reinterpret_cast<char*>(this + 1); }
  };

  static Rep* allocate(size_t capacity);
  static void release(Rep* rep);
  void init(const char* s, size_t n);
  bool index_ok(size_t i) const { return rep_ != nullptr && i < rep_->length_; }

  friend string concat(const char* a, size_t na, const char* b, size_t nb);

  Rep* rep_;
};

string operator+(const string& a, const string& b);
string operator+(const string& a, const char* b);
string operator+(const char* a, const string& b);

// Equal when the lengths match and the texts compare equal; no storage counts
// as the empty text.
bool operator==(const string& a, const string& b);
bool operator==(const string& a, const char* b);
bool operator==(const char* a, const string& b);
bool operator!=(const string& a, const string& b);
bool operator!=(const string& a, const char* b);
// Byte order of the texts (strcmp), for sorting.
bool operator<(const string& a, const string& b);

}  // namespace tessaryn_indoor
