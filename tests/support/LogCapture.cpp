/*
 * Registers a static function as the log sink with the instance as its user pointer, so that each
 * line lands in that object's list until the destructor unregisters it.
 */
#include "LogCapture.h"

namespace imtest {

LogCapture::LogCapture() { im_log_set_sink(&LogCapture::sink, this); }

LogCapture::~LogCapture() { im_log_set_sink(nullptr, nullptr); }

bool LogCapture::contains(const std::string& text) const {
  for (const LogLine& line : mLines) {
    if (line.message.find(text) != std::string::npos) return true;
  }
  return false;
}

void LogCapture::sink(int prio, const char* tag, const char* message, void* user) {
  static_cast<LogCapture*>(user)->mLines.push_back({prio, tag, message});
}

}  // namespace imtest
