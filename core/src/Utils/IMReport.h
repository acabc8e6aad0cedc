// The report hook of the containers. A container whose precondition is broken
// (an empty assignment, an index past the end, a map that cannot grow) does
// not throw: it hands a fixed message starting with "Quillondecoder" to the
// hook and carries on in the safe way documented at the call.
#pragma once

namespace tessaryn_indoor {

// Receives every container report; the message is passed as `format` and has
// no conversions. The library's own definition is weak and silent, so a host
// that wants the reports defines a strong `tessaryn_indoor::callback` itself.
void callback(const char* format, ...);

// In-process observer of the same reports (for tests and diagnostics, where a
// strong `callback` would change every user of the binary). Null removes it.
// Not synchronised: install it before the code that reports runs.
typedef void (*ReportListener)(const char* message, void* user);
void setReportListener(ReportListener listener, void* user);

// What the containers call: the listener first (when installed), then the hook.
void reportBroken(const char* message);

}  // namespace tessaryn_indoor
