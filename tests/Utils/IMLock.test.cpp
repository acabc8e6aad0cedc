/*
 * Tests a recursive mutex wrapper that counts its holds, and a scope guard that counts the holds
 * it took itself. A helper thread probes the native mutex from outside, which shows whether it is
 * really free whatever the counters say.
 */
#include "IMLock.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <new>
#include <thread>

#include "IMAutoLock.h"

namespace {

// Whether another thread can take the mutex right now.
bool freeForOtherThread(pthread_mutex_t* mutex) {
  bool acquired = false;
  // The probe needs its own thread: on the owning thread a recursive mutex would simply be taken
  // again.
  std::thread other([&] {
    if (pthread_mutex_trylock(mutex) == 0) {
      acquired = true;
      pthread_mutex_unlock(mutex);
    }
  });
  // Joining first makes the result safe to read and keeps the captured locals alive for the
  // thread.
  other.join();
  return acquired;
}

}  // namespace

TEST(IMLock, RecursiveOnOneThread) {
  IMLock lock;
  lock.lock();
  lock.lock();
  EXPECT_EQ(lock.lockCount(), 2);
  EXPECT_FALSE(freeForOtherThread(lock.nativeHandle()));
  lock.unlock();
  // One of two holds is left, so other threads must still be kept out.
  EXPECT_FALSE(freeForOtherThread(lock.nativeHandle()));
  lock.unlock();
  EXPECT_EQ(lock.lockCount(), 0);
  EXPECT_TRUE(freeForOtherThread(lock.nativeHandle()));
}

TEST(IMLock, LockNowHoldsAtOnce) {
  IMLock lock(true);
  EXPECT_EQ(lock.lockCount(), 1);
  EXPECT_FALSE(freeForOtherThread(lock.nativeHandle()));
  lock.unlock();
}

TEST(IMLock, DestructionReleasesEveryHold) {
  // The mutex outlives the object's destructor (it is not destroyed), so the
  // storage is kept to look at it afterwards.
  alignas(IMLock) unsigned char storage[sizeof(IMLock)];
  IMLock* lock = new (storage) IMLock(false);
  lock->lock();
  lock->lock();
  // The handle is fetched while the object still exists, for use after its destructor has run.
  pthread_mutex_t* mutex = lock->nativeHandle();
  lock->~IMLock();
  EXPECT_TRUE(freeForOtherThread(mutex));
}

TEST(IMLock, UnlockWithoutHoldChangesNothing) {
  IMLock lock;
  lock.unlock();
  EXPECT_EQ(lock.lockCount(), 0);
  lock.lock();
  std::thread other([&] { lock.unlock(); });  // not the owner
  other.join();
  EXPECT_EQ(lock.lockCount(), 1);
  EXPECT_FALSE(freeForOtherThread(lock.nativeHandle()));
  lock.unlock();
}

TEST(IMLock, SerialisesThreads) {
  IMLock lock;
  int counter = 0;
  auto work = [&] {
    for (int i = 0; i < 10000; ++i) {
      // Each pass takes and drops the lock. Without it the two threads would race on counter and
      // could lose increments.
      IMAutoLock guard(&lock);
      ++counter;
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(counter, 20000);
}

TEST(IMAutoLock, ReleasesAllItsHoldsOnScopeExit) {
  IMLock lock;
  {
    IMAutoLock guard(&lock);
    guard.lock();
    // The constructor took one hold and guard.lock() a second.
    EXPECT_EQ(guard.count(), 2);
    EXPECT_EQ(lock.lockCount(), 2);
    EXPECT_FALSE(freeForOtherThread(lock.nativeHandle()));
  }
  EXPECT_EQ(lock.lockCount(), 0);
  EXPECT_TRUE(freeForOtherThread(lock.nativeHandle()));
}

TEST(IMAutoLock, EarlyUnlockIsNotRepeated) {
  IMLock lock;
  lock.lock();  // a hold of the caller, outside the guard
  {
    IMAutoLock guard(&lock);
    guard.unlock();
    guard.unlock();  // holds none any more
    EXPECT_EQ(guard.count(), 0);
  }
  // The guard's extra unlock did not use up the caller's own hold.
  EXPECT_EQ(lock.lockCount(), 1);
  lock.unlock();
}

TEST(IMAutoLock, NullLockIsAllowed) {
  IMAutoLock guard(nullptr);
  guard.lock();
  // The guard counts even without a lock: one from construction and one from lock().
  EXPECT_EQ(guard.count(), 2);
  guard.unlock();
  EXPECT_EQ(guard.count(), 1);
}
