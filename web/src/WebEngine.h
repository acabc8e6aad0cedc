// The page's one map: the engine objects the natives of WebNatives.cpp
// drive, for the other parts of the binding (route planning, data checks).
#pragma once

#include "IMDataManager.h"

// The data manager of the page's map; never null, lives as long as the page.
IMData::IMDataManager* webDataManager();
