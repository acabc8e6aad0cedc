// The Android log interface the engine writes to. On a phone this comes from
// liblog; on desktop Linux our own shim (log.cpp) writes each line to stderr,
// keeping priority and tag, and lets tests capture the lines.
#pragma once

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum android_LogPriority {
  ANDROID_LOG_UNKNOWN = 0,
  ANDROID_LOG_DEFAULT,
  ANDROID_LOG_VERBOSE,
  ANDROID_LOG_DEBUG,
  ANDROID_LOG_INFO,
  ANDROID_LOG_WARN,
  ANDROID_LOG_ERROR,
  ANDROID_LOG_FATAL,
  ANDROID_LOG_SILENT
} android_LogPriority;

int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap);
int __android_log_print(int prio, const char* tag, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Desktop only: a sink that receives every formatted line instead of stderr.
// Pass null to go back to stderr. Not thread-safe against concurrent logging;
// install it before the code under test runs.
typedef void (*im_log_sink)(int prio, const char* tag, const char* message, void* user);
void im_log_set_sink(im_log_sink sink, void* user);

#ifdef __cplusplus
}
#endif
