/*
 * Formats log lines printf-style and hands each to the installed sink, or to stderr when there is
 * none. The variadic function forwards to the va_list one, so formatting and delivery happen in
 * one place; the sink and its user pointer are process-wide.
 */
#include "android/log.h"

#include <stdio.h>
#include <stdlib.h>

namespace {

im_log_sink gSink = nullptr;
void* gSinkUser = nullptr;

char priorityLetter(int prio) {
  // Indexed by priority: 4 (INFO) gives I, 8 (SILENT) gives S.
  static const char kLetters[] = "??VDIWEFS";
  return (prio >= 0 && prio <= ANDROID_LOG_SILENT) ? kLetters[prio] : '?';
}

}  // namespace

extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap) {
  if (fmt == nullptr) return 0;
  char stackLine[1024];
  // The first pass uses up a copy, because a long line needs ap again.
  va_list copy;
  va_copy(copy, ap);
  int needed = vsnprintf(stackLine, sizeof stackLine, fmt, copy);
  va_end(copy);
  if (needed < 0) return needed;

  // Long lines (large dumps) are formatted again into a buffer of their size
  // rather than cut, so captured lines are always whole.
  char* line = stackLine;
  // 1023 characters still fit with the terminator; 1024 do not.
  if (static_cast<size_t>(needed) >= sizeof stackLine) {
    line = static_cast<char*>(malloc(static_cast<size_t>(needed) + 1));
    if (line == nullptr) return -1;
    vsnprintf(line, static_cast<size_t>(needed) + 1, fmt, ap);
  }

  const char* safeTag = tag ? tag : "";
  if (gSink != nullptr) {
    // The text lives only during this call, so a sink that keeps it must copy it.
    gSink(prio, safeTag, line, gSinkUser);
  } else {
    fprintf(stderr, "%c/%s: %s\n", priorityLetter(prio), safeTag, line);
  }
  if (line != stackLine) free(line);
  return needed;
}

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int rc = __android_log_vprint(prio, tag, fmt, ap);
  va_end(ap);
  return rc;
}

extern "C" void im_log_set_sink(im_log_sink sink, void* user) {
  gSink = sink;
  gSinkUser = user;
}
