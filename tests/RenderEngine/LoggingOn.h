// Turns engine logging on for the life of a test object and back to what it
// was afterwards, so log lines can be captured.
#pragma once

#include "IndoorLog.h"

namespace imtest {

class LoggingOn {
 public:
  LoggingOn() : mWasOn(IndoorLog::getDebug()) { IndoorLog::setDebug(true); }
  ~LoggingOn() { IndoorLog::setDebug(mWasOn); }
  LoggingOn(const LoggingOn&) = delete;
  LoggingOn& operator=(const LoggingOn&) = delete;

 private:
  bool mWasOn;
};

}  // namespace imtest
