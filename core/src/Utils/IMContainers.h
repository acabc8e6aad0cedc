// The engine's container library in one include: byte string, vector and its
// allocator, singly linked list, hash map with its hashers, and the report
// hook they call on a broken precondition.
//
// Report hook: `void tessaryn_indoor::callback(const char* format, ...)` is
// declared in IMReport.h. It lives in the containers' namespace so that it
// cannot collide with a host's own global `callback`. The library's definition
// is weak and does nothing; a host replaces it by defining a strong one. Code
// inside one binary that wants to watch the reports (tests, diagnostics)
// installs a listener with `tessaryn_indoor::setReportListener` instead.
#pragma once

#include "IMAllocator.h"
#include "IMArray.h"
#include "IMHashmap.h"
#include "IMList.h"
#include "IMReport.h"
#include "IMString.h"
