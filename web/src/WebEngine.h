// The page's one map: the engine objects the natives of WebNatives.cpp
// drive, for the other parts of the binding (route planning, data checks,
// the camera).
#pragma once

#include "IMDataManager.h"
#include "IMRenderEngine.h"

// The data manager of the page's map; never null, lives as long as the page.
IMData::IMDataManager* webDataManager();
// The render engine of the page's map; never null, lives as long as the page.
IndoorMap::IMRenderEngine* webRenderEngine();
