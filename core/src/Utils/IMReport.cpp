#include "IMReport.h"

namespace tessaryn_indoor {

namespace {
ReportListener gListener = nullptr;
void* gListenerUser = nullptr;
}  // namespace

// Weak so that a host's own definition replaces it at link time; silent
// because the engine itself has nothing useful to do with the reports.
__attribute__((weak)) void callback(const char* /*format*/, ...) {}

void setReportListener(ReportListener listener, void* user) {
  gListener = listener;
  gListenerUser = user;
}

void reportBroken(const char* message) {
  if (gListener != nullptr) gListener(message, gListenerUser);
  callback(message);
}

}  // namespace tessaryn_indoor
