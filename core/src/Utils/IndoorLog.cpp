/*
 * Formats trace and message lines and hands them to the Android log while the switch
 * debugIndoorMap is on. A scope object takes its start time and prints an entry line on
 * construction, can report steps in between, and prints its duration on destruction. Nesting depth
 * and switch are process-wide atomics, while the statistics records are changed under one mutex.
 * Every line goes through macro_log_print, which tests the switch, so timing and counting go on
 * while nothing is printed.
 */
#include "IndoorLog.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

#include <mutex>

std::atomic<int> debugIndoorMap(0);

std::atomic<int> IndoorLog::mDepth(0);

namespace {

const char kTag[] = "IndoorLog";

// Statistics records are shared by every thread that runs the traced
// function; their fields change together under this lock.
std::mutex sStatMutex;

// Relaxed order is enough because the flag guards no other data; a thread may just see a flip a
// little late.
bool loggingOn() { return debugIndoorMap.load(std::memory_order_relaxed) != 0; }

// Printing an empty string with width mDepth indents by mDepth spaces; a
// negative depth (unbalanced scopes across threads) must not left-align.
int indent() {
  // Read once, so that the test and the returned width use the same value even if another thread
  // changes the depth in between.
  int depth = IndoorLog::mDepth.load(std::memory_order_relaxed);
  return depth > 0 ? depth : 0;
}

}  // namespace

// The object keeps the text pointers without copying them, so the texts must outlive the scope;
// string literals and __FILE__ do. mStepTime copies mStartTime, which works because mStartTime is
// declared first and members are initialised in declaration order.
IndoorLog::IndoorLog(const char* file, int line, const char* name, const char* signature,
                     IndoorLogStat* stat)
    : mFile(filename(file ? file : "")),
      mLine(line),
      mName(name ? name : ""),
      mSignature(signature ? signature : ""),
      mStartTime(getTime()),
      mStepTime(mStartTime),
      mStat(stat) {
  macro_log_print(ANDROID_LOG_DEBUG, kTag, "%*s-> at (%s:%d)[%s]%s %s", indent(), "", mFile, mLine,
                  mName, mSignature, compileTime());
  // Raised after the entry line and lowered before the exit line, so both get the same indent: at
  // depth 2 they are indented by 2 and nested lines by 3. It moves even with logging off, which
  // keeps the indentation right when logging is switched on inside a scope.
  mDepth.fetch_add(1, std::memory_order_relaxed);
}

IndoorLog::~IndoorLog() {
  mDepth.fetch_sub(1, std::memory_order_relaxed);
  // Taken before the statistics lock, so waiting for other threads does not count towards the
  // duration.
  double now = getTime();
  double elapsed = now - mStartTime;
  if (mStat != nullptr) {
    printExitWithStat(elapsed, now);
  } else {
    printExit(elapsed);
  }
}

void IndoorLog::printExit(double elapsed) {
  macro_log_print(ANDROID_LOG_DEBUG, kTag, "%*s<- at (%s:%d)[%s]%s\t%g %s", indent(), "", mFile,
                  mLine, mName, mSignature, elapsed, compileTime());
}

// Statistics are kept whether or not logging is on.
void IndoorLog::printExitWithStat(double elapsed, double now) {
  // Held across the print too, so the total, count and average in one line belong together.
  // Recursive runs are each added in full: an outer run of 5 s around an inner one of 2 s adds 7
  // s.
  std::lock_guard<std::mutex> guard(sStatMutex);
  mStat->mCount += 1;
  mStat->mTotal += elapsed;
  // Zero means that no run has completed yet, which is why the record must start zero-initialised.
  if (mStat->mFirstStart == 0) {
    mStat->mFirstStart = mStartTime;
    mStat->mLastStart = mStartTime;
  }
  macro_log_print(ANDROID_LOG_DEBUG, kTag, "%*s<- Time\t%f %f\t%d %f\t%s  at (%s:%d)[%s] %s",
                  indent(), "", elapsed, mStat->mTotal, mStat->mCount,
                  mStat->mTotal / mStat->mCount, mSignature, mFile, mLine, mName, compileTime());
  mStat->mLastEnd = now;
  mStat->mLastStart = mStartTime;
}

// Measures from the previous step, or from construction for the first: steps 1.0 s and 1.5 s after
// the start report 1.0 and 0.5. The fallback label is cut at 127 characters.
void IndoorLog::IndoorLogStep(const char* /*file*/, int line, const char* signature,
                              const char* text, IndoorLogStat* stepStat) {
  char where[128];
  const char* label = text;
  if (label == nullptr || label[0] == '\0') {
    snprintf(where, sizeof where, "%s:%d", signature ? signature : "", line);
    label = where;
  }
  double now = getTime();
  double elapsed = now - mStepTime;
  mStepTime = now;
  // IMLOG_STEP passes a step record in either case, so mStat decides: under IMLOG_TRACE it is null
  // and the step is printed without being counted.
  if (mStat != nullptr && stepStat != nullptr) {
    std::lock_guard<std::mutex> guard(sStatMutex);
    stepStat->mCount += 1;
    stepStat->mTotal += elapsed;
    macro_log_print(ANDROID_LOG_DEBUG, kTag,
                    "%*s<- TimeStep\t%f %f   %d %f\t%s\tat (%s:%d)[%s]%s %s", indent(), "", elapsed,
                    stepStat->mTotal, stepStat->mCount, stepStat->mTotal / stepStat->mCount, label,
                    mFile, mLine, mName, mSignature, compileTime());
  } else {
    macro_log_print(ANDROID_LOG_DEBUG, kTag, "%*s<- at (%s:%d)[%s]%s %s\t%g %s", indent(), "",
                    mFile, mLine, mName, mSignature, label, elapsed, compileTime());
  }
}

void IndoorLog::macro_log_print(int priority, const char* tag, const char* format, ...) {
  if (!loggingOn()) return;
  va_list args;
  va_start(args, format);
  __android_log_vprint(priority, tag, format, args);
  va_end(args);
}

void IndoorLog::printAt(int priority, const char* file, int line, const char* func,
                        const char* format, ...) {
  if (!loggingOn() || format == nullptr) return;
  va_list args;
  va_start(args, format);
  va_list copy;
  // Formatting consumes an argument list, so the first pass works on a copy and args stays unread
  // for a possible second pass.
  va_copy(copy, args);
  char small[512];
  int needed = vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  char* message = small;
  // Long messages (dumps) are formatted again at their full size, never cut.
  if (needed >= static_cast<int>(sizeof small)) {
    // The needed length excludes the NUL: 511 characters still fit the stack buffer, 512 already
    // take this path.
    message = static_cast<char*>(malloc(static_cast<size_t>(needed) + 1));
    if (message != nullptr) vsnprintf(message, static_cast<size_t>(needed) + 1, format, args);
  }
  va_end(args);
  // A format error or a failed allocation drops the line.
  if (needed < 0 || message == nullptr) return;
  // The finished text goes in as a "%s" argument, so percent signs in it are not interpreted
  // again.
  macro_log_print(priority, kTag, "%s (%s:%d)[%s] %s", message, filename(file ? file : ""), line,
                  func ? func : "", compileTime());
  if (message != small) free(message);
}

void IndoorLog::setDebug(bool on) { debugIndoorMap.store(on ? 1 : 0, std::memory_order_relaxed); }

bool IndoorLog::getDebug() { return loggingOn(); }

// The result points into path and lives as long as path does; a path ending in '/' gives an empty
// text.
const char* IndoorLog::filename(const char* path) {
  if (path == nullptr) return nullptr;
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void IndoorLog::formatBuildStamp(const char* date, const char* time, char stamp[15]) {
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  // The zeros stay wherever nothing is written later: all 14 digits for null or short input, the
  // month when unknown, and the tens digit of a space-padded day. "Jan  7 2017" with "09:05:03"
  // gives 20170107090503.
  memset(stamp, '0', 14);
  stamp[14] = '\0';
  // date: "Mmm dd yyyy" with the day padded by a space; time: "hh:mm:ss".
  if (date == nullptr || strlen(date) < 11 || time == nullptr || strlen(time) < 8) return;
  memcpy(stamp, date + 7, 4);
  for (int month = 0; month < 12; ++month) {
    if (strncmp(date, kMonths + 3 * month, 3) == 0) {
      stamp[4] = static_cast<char>('0' + (month + 1) / 10);
      stamp[5] = static_cast<char>('0' + (month + 1) % 10);
    }
  }
  if (date[4] != ' ') stamp[6] = date[4];
  stamp[7] = date[5];
  // Positions of the digits in "hh:mm:ss", skipping the colons at 2 and 5.
  const int kTimeDigits[6] = {0, 1, 3, 4, 6, 7};
  for (int i = 0; i < 6; ++i) stamp[8 + i] = time[kTimeDigits[i]];
}

const char* IndoorLog::compileTime() {
  // Filled once by whichever thread asks first; the language makes that
  // initialisation thread-safe, so later calls only read the buffer.
  struct Stamp {
    // Both macros expand when this source file is compiled, so rebuilding other files alone leaves
    // the stamp as it was.
    Stamp() { formatBuildStamp(__DATE__, __TIME__, text); }
    char text[15];
  };
  static const Stamp sStamp;
  return sStamp.text;
}

double IndoorLog::getTime() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
}

const char* IndoorLog::getTimeString() {
  // One buffer per thread: a text handed to one thread is never rewritten
  // by another thread's call.
  static thread_local char sBuffer[64];
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  time_t seconds = tv.tv_sec;
  struct tm local;
  localtime_r(&seconds, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets. Milliseconds are truncated, so
  // 999999 microseconds give 999 and never a fourth digit.
  snprintf(sBuffer, sizeof sBuffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
           local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
           static_cast<int>(tv.tv_usec / 1000));
  return sBuffer;
}

tessaryn_indoor::string IndoorLog::toString(const char* bytes, int length) {
  tessaryn_indoor::string result;
  if (bytes == nullptr || length <= 0) return result;
  static const char kHex[] = "0123456789ABCDEF";
  size_t n = 3 * static_cast<size_t>(length);
  char* text = new char[n];
  for (int i = 0; i < length; ++i) {
    // Where char is signed, a byte such as 0xAF would be negative and index outside kHex without
    // this cast.
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    text[3 * i] = kHex[b >> 4];
    text[3 * i + 1] = kHex[b & 0xF];
    text[3 * i + 2] = ' ';
  }
  // The text has no NUL, so the length is passed along. The blank after the last byte stays: bytes
  // 0A FF give the 6 characters "0A FF ".
  result.assign(text, n);
  delete[] text;
  return result;
}

const char* IndoorLog::getThreadName() { return ""; }

void IndoorLog::setThreadName(const char* /*name*/) {}
