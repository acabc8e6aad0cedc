// Natives of the optional host class com/orvo/api/im/mapcore/IMFrameStats,
// which tells a host what the last frame drew. JNI_OnLoad calls
// registerFrameStatsNatives once it found the engine's host class: an app
// that does not ship this class loads exactly as before.
#pragma once

#include <jni.h>

// Registers the natives when the class is on the class path; otherwise
// clears the lookup's exception and does nothing. Never fails the load.
void registerFrameStatsNatives(JNIEnv* env);
