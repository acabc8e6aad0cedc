#include "IMLock.h"

IMLock::IMLock(bool lockNow) : mLockCount(0) {
  if (lockNow) lock();
}

IMLock::~IMLock() {
  while (mLockCount > 0 && release()) {
  }
}

// The count changes only while the mutex is held, so it is never raced by a
// thread that is still waiting for the lock.
void IMLock::lock() {
  pthread_mutex_lock(&mMutex);
  ++mLockCount;
}

void IMLock::unlock() { release(); }

// Releases one hold of the calling thread. The extra try-lock proves that this
// thread owns the mutex before the count is touched, so a stray unlock from
// another thread neither races the count nor unlocks someone else's hold.
bool IMLock::release() {
  if (pthread_mutex_trylock(&mMutex) != 0) return false;
  bool held = mLockCount > 0;
  if (held) {
    --mLockCount;
    pthread_mutex_unlock(&mMutex);
  }
  pthread_mutex_unlock(&mMutex);
  return held;
}
