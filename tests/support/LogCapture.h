// Collects the log lines the engine prints while an instance is alive, so a
// test can check that a failure was reported with the right text.
#pragma once

#include <android/log.h>

#include <string>
#include <vector>

namespace imtest {

struct LogLine {
  int priority;
  std::string tag;
  std::string message;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& lines() const { return mLines; }
  // True when some captured message contains `text`.
  bool contains(const std::string& text) const;
  void clear() { mLines.clear(); }

 private:
  static void sink(int prio, const char* tag, const char* message, void* user);
  std::vector<LogLine> mLines;
};

}  // namespace imtest
