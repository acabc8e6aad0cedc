// Records the container reports made while an instance is alive.
#pragma once

#include <string>
#include <vector>

#include "IMReport.h"

namespace imtest {

class ContainerReports {
 public:
  ContainerReports() { tessaryn_indoor::setReportListener(&ContainerReports::record, this); }
  // Copying is deleted because a copy's destructor would run this same reset while the original
  // was still listening.
  ~ContainerReports() { tessaryn_indoor::setReportListener(nullptr, nullptr); }
  ContainerReports(const ContainerReports&) = delete;
  ContainerReports& operator=(const ContainerReports&) = delete;

  const std::vector<std::string>& messages() const { return mMessages; }
  void clear() { mMessages.clear(); }

 private:
  // Static, so it fits a plain callback; user is the this pointer given at registration. The text
  // is copied, so message need only last for the call.
  static void record(const char* message, void* user) {
    static_cast<ContainerReports*>(user)->mMessages.push_back(message);
  }
  std::vector<std::string> mMessages;
};

}  // namespace imtest
