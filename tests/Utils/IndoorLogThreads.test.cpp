// Logging state shared by every thread: the trace depth, the statistics
// records of traced functions and the time text. Counters that lose updates
// show up here as a wrong count in any build; the ThreadSanitizer build
// (build-tsan) also reports the unguarded access itself.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "IndoorLog.h"

namespace {

constexpr int kThreads = 4;
constexpr int kRunsPerThread = 4000;

void onEveryThread(void (*work)()) {
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
}

// Reset by the test that uses it, so that a repeated or reordered run
// counts only its own runs.
IndoorLogStat sCounted = {};

// Logging off for a test, and back as it was after it.
class LogOff {
 public:
  LogOff() : mWas(IndoorLog::getDebug()) { IndoorLog::setDebug(false); }
  ~LogOff() { IndoorLog::setDebug(mWas); }

 private:
  bool mWas;
};

void countedRuns() {
  for (int i = 0; i < kRunsPerThread; ++i) {
    IndoorLog scope("T.cpp", 1, "counted", "", &sCounted);
  }
}

void nestedScopes() {
  for (int i = 0; i < kRunsPerThread; ++i) {
    IMLOG_TRACE("outer");
    IndoorLog inner("T.cpp", 2, "inner", "", nullptr);
  }
}

}  // namespace

TEST(IndoorLogThreads, ScopesOnManyThreadsLeaveTheDepthAtZero) {
  LogOff off;
  ASSERT_EQ(IndoorLog::mDepth.load(), 0);
  onEveryThread(nestedScopes);
  EXPECT_EQ(IndoorLog::mDepth.load(), 0);
}

TEST(IndoorLogThreads, StatisticsCountEveryRunOfEveryThread) {
  LogOff off;
  sCounted = IndoorLogStat{};
  onEveryThread(countedRuns);
  EXPECT_EQ(sCounted.mCount, kThreads * kRunsPerThread);
  EXPECT_GE(sCounted.mTotal, 0.0);
  EXPECT_GE(sCounted.mLastEnd, sCounted.mFirstStart);
}

// A time text handed to one thread stays as it was when another thread asks
// for the time later (the texts differ by then: they have milliseconds).
TEST(IndoorLogThreads, TimeTextIsNotRewrittenByAnotherThread) {
  const char* mine = IndoorLog::getTimeString();
  std::string copy = mine;
  std::string theirs;
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    theirs = IndoorLog::getTimeString();
  });
  other.join();
  EXPECT_NE(theirs, copy);
  EXPECT_EQ(std::string(mine), copy);
}
