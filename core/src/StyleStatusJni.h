// Natives of the optional host class com/orvo/api/im/mapcore/IMStyleStatus,
// which tells a host whether its last style load was taken (jniLoadStyle
// itself returns nothing). JNI_OnLoad calls registerStyleStatusNatives once
// it found the engine's host class: an app that does not ship this class
// loads exactly as before.
#pragma once

#include <jni.h>

// Registers the natives when the class is on the class path; otherwise
// clears the lookup's exception and does nothing. Never fails the load.
void registerStyleStatusNatives(JNIEnv* env);

// Called by jniLoadStyle with the engine's answer (0 taken, -1 refused).
void recordStyleLoad(int result);
