/*
 * Counts the holds taken through one guard, so its destructor gives back exactly those still open.
 */
#include "IMAutoLock.h"

IMAutoLock::IMAutoLock(IMLock* lock) : mLock(lock), mCount(0) { this->lock(); }

IMAutoLock::~IMAutoLock() {
  while (mCount > 0) unlock();
}

void IMAutoLock::lock() {
  ++mCount;
  if (mLock != nullptr) mLock->lock();
}

void IMAutoLock::unlock() {
  if (mCount <= 0) return;
  if (mLock != nullptr) mLock->unlock();
  --mCount;
}
