// Natives of the optional route-planner host class. JNI_OnLoad calls
// registerRoutePlannerNatives after the engine's own natives: an app that
// does not ship the class loads exactly as before.
#pragma once

#include <jni.h>

// Registers the natives when the class is on the class path; otherwise
// clears the lookup's exception and does nothing. Never fails the load.
void registerRoutePlannerNatives(JNIEnv* env);
