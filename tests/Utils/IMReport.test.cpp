/*
 * Checks that a report reaches both the hook function defined here and a listener set at run time,
 * and that a removed listener receives nothing. The hook's counter is global and carries over
 * between tests, so they compare it with a value taken beforehand.
 */
#include "IMReport.h"

#include <gtest/gtest.h>

#include <string>

#include "ContainerReports.h"
#include "IMString.h"

namespace {
int gHookCalls = 0;
std::string gHookFormat;
}  // namespace

// A host-style strong definition. It links only because the library's own
// definition is weak, and it then receives every report.
void tessaryn_indoor::callback(const char* format, ...) {
  ++gHookCalls;
  // Assigning a null pointer to a std::string is undefined, so a null format is stored as empty
  // text.
  gHookFormat = format ? format : "";
}

TEST(IMReport, StrongHookReplacesSilentDefault) {
  int before = gHookCalls;
  tessaryn_indoor::string s("x");
  s = "";
  EXPECT_EQ(gHookCalls, before + 1);
  EXPECT_EQ(gHookFormat, "Quillondecoder m_string len == 0 !!!");
}

TEST(IMReport, ListenerSeesReportBeforeHook) {
  imtest::ContainerReports reports;
  int before = gHookCalls;
  tessaryn_indoor::string s;
  s.set_size(1);
  ASSERT_EQ(reports.messages().size(), 1u);
  EXPECT_EQ(reports.messages()[0], gHookFormat);
  EXPECT_EQ(gHookCalls, before + 1);
}

TEST(IMReport, RemovedListenerSeesNothing) {
  std::string seen;
  tessaryn_indoor::setReportListener(
      [](const char* message, void* user) { *static_cast<std::string*>(user) = message; }, &seen);
  tessaryn_indoor::setReportListener(nullptr, nullptr);
  tessaryn_indoor::reportBroken("Quillondecoder test");
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(gHookFormat, "Quillondecoder test");
}
