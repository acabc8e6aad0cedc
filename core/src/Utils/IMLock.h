// Recursive mutex that counts the holds taken through it, so destroying it
// while held releases every hold instead of leaving the mutex locked.
#pragma once

#include <pthread.h>

class IMLock {
 public:
  explicit IMLock(bool lockNow = false);
  // Releases as many holds as are still counted; the mutex itself is not
  // destroyed.
  ~IMLock();
  IMLock(const IMLock&) = delete;
  IMLock& operator=(const IMLock&) = delete;

  // The owning thread may lock again; each lock needs its unlock.
  void lock();
  // Unlocking a lock this thread does not hold changes nothing.
  void unlock();

  // Holds currently taken (meaningful on the owning thread).
  int lockCount() const { return mLockCount; }
  pthread_mutex_t* nativeHandle() { return &mMutex; }

 private:
  bool release();

  pthread_mutex_t mMutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
  int mLockCount;
};

namespace IndoorMap {
using ::IMLock;
}  // namespace IndoorMap
