// Allocator of the engine's vectors. The raw memory operations are virtual so
// a vector can be given an allocator that places its array elsewhere.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <new>

namespace tessaryn_indoor {

template <typename T>
class irrAllocator {
 public:
  virtual ~irrAllocator() {}

  // Raw memory for cnt elements. A count whose byte size would overflow asks
  // for the largest size instead, which fails in operator new's usual way.
  T* allocate(size_t cnt) { return static_cast<T*>(internal_new(bytes_for(cnt))); }
  void deallocate(T* ptr) { internal_delete(ptr); }
  void construct(T* ptr, const T& e) { new (static_cast<void*>(ptr)) T(e); }
  void construct(T* ptr) { new (static_cast<void*>(ptr)) T(); }
  void destruct(T* ptr) { ptr->~T(); }

  static size_t bytes_for(size_t cnt) {
    return cnt > SIZE_MAX / sizeof(T) ? SIZE_MAX : cnt * sizeof(T);
  }

 protected:
  virtual void* internal_new(size_t bytes) { return ::operator new(bytes); }
  virtual void internal_delete(void* ptr) { ::operator delete(ptr); }
};

}  // namespace tessaryn_indoor
