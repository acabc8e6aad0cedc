// Logging of the engine: one print function that writes to the Android log
// while logging is switched on, a scope object that traces entry, steps and
// exit of a function with durations and optional statistics, and helpers for
// time and build stamps. Logging is off until the host switches it on.
#pragma once

#include <android/log.h>

#include <atomic>

#include "IMString.h"

// The logging switch: no line is printed while it is 0. Any thread may flip
// it while others log; a relaxed load keeps a call with logging off at one
// test.
extern std::atomic<int> debugIndoorMap;

// Statistics of one traced function over the whole process; keep one
// zero-initialised function-local static record per function.
struct IndoorLogStat {
  double mFirstStart;  // start of the first completed run
  double mLastStart;   // start of the last completed run
  double mLastEnd;     // end of the last completed run
  double mTotal;       // summed duration of all runs, seconds
  int mCount;          // completed runs
};

class IndoorLog {
 public:
  // Prints the entry line, then deepens the indentation of later trace lines.
  IndoorLog(const char* file, int line, const char* name, const char* signature,
            IndoorLogStat* stat);
  // Restores the indentation, prints the exit line and updates the statistics.
  virtual ~IndoorLog();
  IndoorLog(const IndoorLog&) = delete;
  IndoorLog& operator=(const IndoorLog&) = delete;

  // Prints the time since construction or the last step, labelled with text
  // (or "signature:line" when text is empty), and restarts the step clock.
  // stepStat counts the step when this scope keeps statistics.
  void IndoorLogStep(const char* file, int line, const char* signature, const char* text,
                     IndoorLogStat* stepStat);

  // The one print function: forwards to the Android log while logging is on.
  static void macro_log_print(int priority, const char* tag, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
  // Prints format with the location suffix " (file:line)[func] stamp" under
  // the tag "IndoorLog"; file may be a full path.
  static void printAt(int priority, const char* file, int line, const char* func,
                      const char* format, ...) __attribute__((format(printf, 5, 6)));

  static void setDebug(bool on);
  static bool getDebug();

  // The part of path after the last '/', or path itself.
  static const char* filename(const char* path);
  // Build stamp "YYYYMMDDhhmmss" of the library, filled on first use.
  static const char* compileTime();
  // Writes the 14-digit stamp and a NUL into stamp from preprocessor texts
  // such as "Jan  7 2017" and "09:05:03"; an unknown month reads "00".
  static void formatBuildStamp(const char* date, const char* time, char stamp[15]);
  // Wall-clock seconds with microsecond resolution.
  static double getTime();
  // Local time "YYYY-MM-DD hh:mm:ss.mmm" in a buffer of the calling thread,
  // valid until that thread's next call.
  static const char* getTimeString();
  // Every byte as "%02X " (3 characters per byte).
  static tessaryn_indoor::string toString(const char* bytes, int length);
  static const char* getThreadName();
  static void setThreadName(const char* name);

  // Nesting depth of live trace scopes, used as the indentation of trace
  // lines. Shared by all threads (their traces interleave), hence atomic.
  static std::atomic<int> mDepth;

 private:
  void printExit(double elapsed);
  void printExitWithStat(double elapsed, double now);

  const char* mFile;
  int mLine;
  const char* mName;
  const char* mSignature;
  double mStartTime;
  double mStepTime;
  IndoorLogStat* mStat;
};

namespace IndoorMap {
using ::IndoorLog;
using ::IndoorLogStat;
}  // namespace IndoorMap

// Location-suffixed lines, tag "IndoorLog". Arguments are evaluated even while
// logging is off.
// Debug line (priority 3): printf-style text.
#define IMLOGD(fmt, ...) \
  ::IndoorLog::printAt(ANDROID_LOG_DEBUG, __FILE__, __LINE__, __func__, fmt, ##__VA_ARGS__)
// Error line (priority 6): printf-style text.
#define IMLOGE(fmt, ...) \
  ::IndoorLog::printAt(ANDROID_LOG_ERROR, __FILE__, __LINE__, __func__, fmt, ##__VA_ARGS__)
// Quoted message (priority 3): IMLOG_MSG("dealloc") prints "\"dealloc\"=dealloc".
#define IMLOG_MSG(text) \
  ::IndoorLog::printAt(ANDROID_LOG_DEBUG, __FILE__, __LINE__, __func__, "\"%s\"=%s", text, text)
// Check (priority 3): IMLOG_CHECK(w>0) prints "w>0=1" or "w>0=0".
#define IMLOG_CHECK(expr)                                                               \
  ::IndoorLog::printAt(ANDROID_LOG_DEBUG, __FILE__, __LINE__, __func__, "%s=%d", #expr, \
                       static_cast<int>(expr))
// Missing collaborator (priority 3): IMLOG_NULL(mScene) prints "mScene==NULL".
#define IMLOG_NULL(member) \
  ::IndoorLog::printAt(ANDROID_LOG_DEBUG, __FILE__, __LINE__, __func__, "%s%c=NULL", #member, '=')
// Traces the rest of the enclosing block as a scope named name.
#define IMLOG_TRACE(name) \
  ::IndoorLog imLogTrace_(::IndoorLog::filename(__FILE__), __LINE__, name, "", nullptr)
// Like IMLOG_TRACE, keeping statistics in a function-local record.
#define IMLOG_TRACE_STAT(name)                 \
  static ::IndoorLogStat imLogTraceStat_ = {}; \
  ::IndoorLog imLogTrace_(::IndoorLog::filename(__FILE__), __LINE__, name, "", &imLogTraceStat_)
// Step line of the scope opened by IMLOG_TRACE or IMLOG_TRACE_STAT in this block.
#define IMLOG_STEP(text)                                                            \
  do {                                                                              \
    static ::IndoorLogStat imLogStepStat_ = {};                                     \
    imLogTrace_.IndoorLogStep(__FILE__, __LINE__, __func__, text, &imLogStepStat_); \
  } while (0)
