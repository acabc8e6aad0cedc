// Dynamic array of the engine. Elements are copy-constructed into raw memory
// from the allocator; growth is geometric by default so appends stay cheap.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "IMAllocator.h"

namespace tessaryn_indoor {

template <class T, typename TAlloc = irrAllocator<T> >
class vector {
 public:
  typedef uint32_t u32;

  vector() : data_(nullptr), capacity_(0), size_(0), growth_(1), owns_data_(1) {}
  explicit vector(u32 capacity) : vector() { set_capacity(capacity); }
  vector(const vector& other) : vector() { *this = other; }
  ~vector() { clear(); }

  // Takes the other's growth policy and a copy of its elements; the copy
  // always owns its array.
  vector& operator=(const vector& other) {
    if (this == &other) return *this;
    growth_ = other.growth_;
    clear();
    if (other.capacity_ > 0) data_ = allocator_.allocate(other.capacity_);
    capacity_ = other.capacity_;
    for (u32 i = 0; i < other.size_; ++i) allocator_.construct(&data_[i], other.data_[i]);
    size_ = other.size_;
    owns_data_ = 1;
    return *this;
  }

  void push_back(const T& e) { insert(e, size_); }

  // Inserts e before index (index <= size). e may be an element of this vector.
  void insert(const T& e, u32 index) {
    if (index > size_) index = size_;
    if (size_ + 1 > capacity_) {
      insert_growing(e, index);
    } else if (index < size_) {
      insert_shifting(e, index);
    } else {
      allocator_.construct(&data_[index], e);
    }
    ++size_;
  }

  // Removes the element at index (nothing when index is past the end).
  void erase(u32 index) { erase(index, 1); }

  // Removes count elements from index on, keeping the order of the rest.
  void erase(u32 index, u32 count) {
    if (index >= size_ || count == 0) return;
    if (count > size_ - index) count = size_ - index;
    for (u32 i = index; i + count < size_; ++i) data_[i] = data_[i + count];
    for (u32 i = size_ - count; i < size_; ++i) allocator_.destruct(&data_[i]);
    size_ -= count;
  }

  // Reallocates to exactly n elements, keeping the first min(size, n).
  void set_capacity(u32 n) {
    if (n == capacity_) return;
    T* old = data_;
    data_ = n > 0 ? allocator_.allocate(n) : nullptr;
    u32 kept = size_ < n ? size_ : n;
    for (u32 i = 0; i < kept; ++i) allocator_.construct(&data_[i], old[i]);
    for (u32 i = 0; i < size_; ++i) allocator_.destruct(&old[i]);
    if (old != nullptr) allocator_.deallocate(old);
    capacity_ = n;
    size_ = kept;
  }

  // Grows or shrinks to n elements; new ones are value-initialised.
  void resize(u32 n) {
    if (n > capacity_) set_capacity(n);
    for (u32 i = size_; i < n; ++i) allocator_.construct(&data_[i]);
    for (u32 i = n; i < size_; ++i) allocator_.destruct(&data_[i]);
    size_ = n;
  }

  // Releases the elements (when owned) and forgets the array.
  void clear() {
    if (owns_data_) {
      for (u32 i = 0; i < size_; ++i) allocator_.destruct(&data_[i]);
      if (data_ != nullptr) allocator_.deallocate(data_);
    }
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
  }

  // 1: geometric growth (default); 0: grow to exactly the needed size.
  void set_growth(unsigned growth) { growth_ = growth & 0xF; }
  unsigned growth() const { return growth_; }
  // Cleared: clear() and destruction leave the array to whoever took pointer().
  void set_owns_data(bool owns) { owns_data_ = owns ? 1 : 0; }
  bool owns_data() const { return owns_data_ != 0; }

  T& operator[](u32 index) { return data_[index]; }
  const T& operator[](u32 index) const { return data_[index]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }

  T* pointer() { return data_; }
  const T* const_pointer() const { return data_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  u32 size() const { return size_; }
  u32 capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }

 private:
  // Capacity after growing by one element under the current policy.
  u32 grown_capacity() const {
    uint64_t needed = static_cast<uint64_t>(size_) + 1;
    uint64_t extra = 0;
    if (growth_ == 1) extra = capacity_ < 500 ? (capacity_ < 5 ? 5 : size_) : size_ / 4;
    uint64_t n = needed + extra;
    return n > UINT32_MAX ? UINT32_MAX : static_cast<u32>(n);
  }

  void insert_growing(const T& e, u32 index) {
    const T saved(e);  // e may live in the array about to be replaced
    set_capacity(grown_capacity());
    for (u32 i = size_; i > index; --i) {
      if (i < size_) allocator_.destruct(&data_[i]);
      allocator_.construct(&data_[i], data_[i - 1]);
    }
    if (index < size_) allocator_.destruct(&data_[index]);
    allocator_.construct(&data_[index], saved);
  }

  void insert_shifting(const T& e, u32 index) {
    // e may be one of the elements that are about to move.
    const T saved(e);
    allocator_.construct(&data_[size_], data_[size_ - 1]);
    for (u32 i = size_ - 1; i > index; --i) data_[i] = data_[i - 1];
    data_[index] = saved;
  }

  T* data_;
  u32 capacity_;
  u32 size_;
  TAlloc allocator_;
  u32 growth_ : 4;
  u32 owns_data_ : 1;
};

}  // namespace tessaryn_indoor
