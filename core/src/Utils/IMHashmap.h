// Open-addressing hash map of the engine with linear probing. Keys are never
// removed one by one; clear() empties the map but keeps its buckets. The load
// stays at or below three quarters, and the table doubles when it would not.
// Iteration follows bucket order, which the hashers below fix exactly.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "IMReport.h"
#include "IMString.h"

namespace tessaryn_indoor {

// Robert Jenkins' integer mix, carried out on 64-bit values without
// truncation between the steps (bucket order depends on exactly this).
inline uint64_t jenkins_mix64(uint64_t a) {
  a = a + 0x7ed55d16 + (a << 12);
  a = a ^ 0xc761c23c ^ (a >> 19);
  a = a + 0x165667b1 + (a << 5);
  a = (a + 0xd3a2646c) ^ (a << 9);
  a = a + 0xfd7046c5 + (a << 3);
  a = a ^ 0xb55a4f09 ^ (a >> 16);
  return a;
}

template <typename K>
struct DefaultHasher;

template <>
struct DefaultHasher<int> {
  // The key is sign-extended to 64 bits first.
  static uint64_t hash(int key) {
    return jenkins_mix64(static_cast<uint64_t>(static_cast<int64_t>(key)));
  }
};

template <>
struct DefaultHasher<long> {
  static uint64_t hash(long key) { return jenkins_mix64(static_cast<uint64_t>(key)); }
};

// int64_t keys are long long where long has 32 bits (wasm32, 32-bit ARM).
template <>
struct DefaultHasher<long long> {
  static uint64_t hash(long long key) { return jenkins_mix64(static_cast<uint64_t>(key)); }
};

struct StringHasher {
  // h = h * 131 + byte in 32 bits, top bit cleared. A null key hashes as "".
  static uint64_t hash(const char* key) {
    uint32_t h = 0;
    if (key != nullptr) {
      for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p; ++p)
        h = h * 131 + *p;
    }
    return h & 0x7fffffff;
  }

  // Each byte is shifted into the byte positions of a 32-bit word in turn and
  // the sign-extended word is summed, so a high byte in the top position
  // subtracts.
  static uint64_t hash(const string& key) {
    uint64_t h = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(key.text());
    for (size_t i = 0; p[i] != 0; ++i) {
      uint32_t word = static_cast<uint32_t>(p[i]) << (8 * (i % 4));
      h += static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(word)));
    }
    return h;
  }
};

// How keys compare and are stored. `const char*` keys compare by text but the
// map keeps the pointer itself, so its text must outlive the map.
template <typename K>
struct HashmapKey {
  static bool equal(const K& a, const K& b) { return a == b; }
};

template <>
struct HashmapKey<const char*> {
  static bool equal(const char* a, const char* b) { return strcmp(a ? a : "", b ? b : "") == 0; }
};

template <class K, class V, class Hasher>
class Hashmap {
 public:
  struct Entry {
    K key;
    V value;
  };

  class iterator;

  Hashmap()
      : default_value_(), bucket_count_(16), size_(0), entries_(nullptr), used_bits_(nullptr) {
    allocate_table(bucket_count_, &entries_, &used_bits_);
  }
  // default_value is what operator[] gives a key it inserts.
  explicit Hashmap(const V& default_value) : Hashmap() { default_value_ = default_value; }
  Hashmap(const Hashmap& other) : Hashmap() { *this = other; }
  ~Hashmap() {
    delete[] entries_;
    free(used_bits_);
  }

  // Deep copy: same buckets, same keys and values, hence the same iteration.
  Hashmap& operator=(const Hashmap& other) {
    if (this == &other) return *this;
    Entry* entries = nullptr;
    unsigned char* bits = nullptr;
    allocate_table(other.bucket_count_, &entries, &bits);
    for (uint64_t i = 0; i < other.bucket_count_; ++i) {
      if (!other.used(i)) continue;
      entries[i].key = other.entries_[i].key;
      entries[i].value = other.entries_[i].value;
    }
    memcpy(bits, other.used_bits_, bitmap_bytes(other.bucket_count_));
    delete[] entries_;
    free(used_bits_);
    entries_ = entries;
    used_bits_ = bits;
    bucket_count_ = other.bucket_count_;
    size_ = other.size_;
    default_value_ = other.default_value_;
    return *this;
  }

  // The value of key, inserting key with a copy of the default value when it
  // is missing. Use `map[key] = value` to insert or overwrite.
  V& operator[](const K& key) {
    size_t index = 0;
    if (_findInsertPosition(key, &index) != 0) {
      // Not reachable while doubling can succeed; the caller gets a scratch value.
      static V sLost;
      sLost = default_value_;
      return sLost;
    }
    if (!used(index)) {
      ++size_;
      entries_[index].key = key;
      entries_[index].value = default_value_;
      set_used(index);
    }
    return entries_[index].value;
  }

  // Bucket of key, or -1 when it is not in the map.
  long _find(const K& key) const {
    if (size_ == 0) return -1;
    uint64_t index = Hasher::hash(key) % bucket_count_;
    for (uint64_t probes = 0; probes < size_; ++probes) {
      if (!used(index)) return -1;
      if (HashmapKey<K>::equal(entries_[index].key, key)) return static_cast<long>(index);
      index = index + 1 == bucket_count_ ? 0 : index + 1;
    }
    return -1;
  }

  bool contains(const K& key) const { return _find(key) >= 0; }
  // The value of key, or null when it is missing (never inserts).
  V* find_value(const K& key) {
    long bucket = _find(key);
    return bucket < 0 ? nullptr : &entries_[bucket].value;
  }
  const V* find_value(const K& key) const {
    long bucket = _find(key);
    return bucket < 0 ? nullptr : &entries_[bucket].value;
  }

  // Key and value of a bucket returned by _find.
  const K& key_at(long bucket) const { return entries_[bucket].key; }
  V& value_at(long bucket) { return entries_[bucket].value; }
  const V& value_at(long bucket) const { return entries_[bucket].value; }

  // Empties the map; the buckets and their old contents stay until reused.
  void clear() {
    memset(used_bits_, 0, bitmap_bytes(bucket_count_));
    size_ = 0;
  }

  uint64_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint64_t bucket_count() const { return bucket_count_; }
  const V& default_value() const { return default_value_; }
  void set_default_value(const V& value) { default_value_ = value; }

  // Bucket where key lives or would be placed: 0, or -2 when the map is too
  // full for one more key (or no probe stops).
  int _hash(const K& key, size_t* index) const {
    if (bucket_count_ == 0 || bucket_count_ / 2 + bucket_count_ / 4 < size_ + 1) return -2;
    uint64_t bucket = Hasher::hash(key) % bucket_count_;
    for (uint64_t probes = 0; probes < bucket_count_; ++probes) {
      if (!used(bucket) || HashmapKey<K>::equal(entries_[bucket].key, key)) {
        *index = static_cast<size_t>(bucket);
        return 0;
      }
      bucket = bucket + 1 == bucket_count_ ? 0 : bucket + 1;
    }
    return -2;
  }

  // Like _hash, doubling the table until the key has a place. The fullness
  // test comes first, so even a present key can trigger the doubling.
  int _findInsertPosition(const K& key, size_t* index) {
    while (_hash(key, index) == -2) {
      if (!_rehash()) {
        reportBroken("Quillondecoder hashmap _findInsertPosition() : _rehash() failed !!!");
        return -1;
      }
    }
    return 0;
  }

  // Doubles the buckets and re-inserts every key in increasing bucket order.
  // False when the table cannot grow any further.
  bool _rehash() {
    uint64_t count = bucket_count_ * 2;
    if (count == 0 || count / 2 != bucket_count_ || count > SIZE_MAX / sizeof(Entry)) return false;
    Entry* entries = nullptr;
    unsigned char* bits = nullptr;
    allocate_table(count, &entries, &bits);
    uint64_t placed = 0;
    for (uint64_t i = 0; i < bucket_count_; ++i) {
      if (!used(i)) continue;
      uint64_t bucket = Hasher::hash(entries_[i].key) % count;
      while (bits[bucket / 8] & (1u << (bucket % 8))) bucket = bucket + 1 == count ? 0 : bucket + 1;
      entries[bucket].key = entries_[i].key;
      entries[bucket].value = entries_[i].value;
      bits[bucket / 8] |= static_cast<unsigned char>(1u << (bucket % 8));
      ++placed;
    }
    delete[] entries_;
    free(used_bits_);
    entries_ = entries;
    used_bits_ = bits;
    bucket_count_ = count;
    size_ = placed;
    return true;
  }

  // Whether a bucket holds a key (for tests and diagnostics of the layout).
  bool bucket_used(uint64_t bucket) const { return bucket < bucket_count_ && used(bucket); }

 private:
  static size_t bitmap_bytes(uint64_t count) { return static_cast<size_t>((count + 7) / 8); }

  // Entries come from array new (every entry constructed); the bitmap starts
  // clear. A failed bitmap allocation fails like operator new does.
  static void allocate_table(uint64_t count, Entry** entries, unsigned char** bits) {
    Entry* table = new Entry[count]();
    size_t bytes = bitmap_bytes(count) > 0 ? bitmap_bytes(count) : 1;
    unsigned char* used = static_cast<unsigned char*>(calloc(bytes, 1));
    if (used == nullptr) {
      delete[] table;
      throw std::bad_alloc();
    }
    *entries = table;
    *bits = used;
  }

  bool used(uint64_t i) const { return (used_bits_[i / 8] >> (i % 8)) & 1u; }
  void set_used(uint64_t i) { used_bits_[i / 8] |= static_cast<unsigned char>(1u << (i % 8)); }

  V default_value_;
  uint64_t bucket_count_;
  uint64_t size_;
  Entry* entries_;
  unsigned char* used_bits_;

  friend class iterator;
};

// Walks the occupied buckets once each in circular bucket order, starting at
// the first bucket that begins a cluster, so a cluster that wraps past the last
// bucket is visited in one piece. Call next() and read key()/value() after each
// true answer; they are copies, safe to keep. The map must not grow meanwhile.
template <class K, class V, class Hasher>
class Hashmap<K, V, Hasher>::iterator {
 public:
  explicit iterator(const Hashmap* map)
      : bucket_count_(map->bucket_count_),
        m_data(map->entries_),
        used_bits_(map->used_bits_),
        index_(0),
        stop_(0),
        ended_(map->size_ == 0 || map->bucket_count_ == 0),
        key_(),
        value_() {
    if (ended_ || m_data == nullptr) return;
    uint64_t start = find_start();
    stop_ = start == 0 ? bucket_count_ - 1 : start - 1;
    index_ = stop_;
    key_ = m_data[start].key;
    value_ = m_data[start].value;
  }

  bool next() {
    if (m_data == nullptr) {
      reportBroken("Quillondecoder hashmap next() : m_data == NULL !!!");
      return false;
    }
    if (ended_) return false;
    for (;;) {
      index_ = index_ + 1 == bucket_count_ ? 0 : index_ + 1;
      if (index_ == stop_) {
        ended_ = true;
        return false;
      }
      if (used(index_)) {
        key_ = m_data[index_].key;
        value_ = m_data[index_].value;
        return true;
      }
    }
  }

  const K& key() const { return key_; }
  const V& value() const { return value_; }
  // Bucket of the current key.
  uint64_t bucket() const { return index_; }

 private:
  bool used(uint64_t i) const { return (used_bits_[i / 8] >> (i % 8)) & 1u; }

  // First occupied bucket when bucket 0 is free; otherwise the first occupied
  // bucket after a free one, which starts the cluster holding bucket 0.
  uint64_t find_start() const {
    uint64_t i = 0;
    if (used(0)) {
      while (i < bucket_count_ && used(i)) ++i;
    }
    while (i < bucket_count_ && !used(i)) ++i;
    return i < bucket_count_ ? i : 0;
  }

  uint64_t bucket_count_;
  const Entry* m_data;
  const unsigned char* used_bits_;
  uint64_t index_;
  uint64_t stop_;
  bool ended_;
  K key_;
  V value_;
};

}  // namespace tessaryn_indoor
