// Natives of the optional host class com/orvo/api/im/mapcore/IMCacheStatus,
// which tells a host whether the building it received last was kept in the
// cache. JNI_OnLoad calls registerCacheStatusNatives after the engine's own
// natives: an app that does not ship this class loads exactly as before.
#pragma once

#include <jni.h>

// Registers the natives when the class is on the class path; otherwise
// clears the lookup's exception and does nothing. Never fails the load.
void registerCacheStatusNatives(JNIEnv* env);
