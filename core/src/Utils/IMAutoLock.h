// Holds an IMLock for the lifetime of a scope; a null lock is allowed and
// makes the guard do nothing.
#pragma once

#include "IMLock.h"

class IMAutoLock {
 public:
  // Takes one hold at once.
  explicit IMAutoLock(IMLock* lock);
  // Releases every hold still taken through this guard.
  ~IMAutoLock();
  IMAutoLock(const IMAutoLock&) = delete;
  IMAutoLock& operator=(const IMAutoLock&) = delete;

  void lock();
  // Releases one hold of this guard; nothing when it holds none.
  void unlock();

  int count() const { return mCount; }

 private:
  IMLock* mLock;
  int mCount;
};

namespace IndoorMap {
using ::IMAutoLock;
}  // namespace IndoorMap
