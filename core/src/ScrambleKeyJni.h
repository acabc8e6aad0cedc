// Natives of the optional host class com/orvo/api/im/mapcore/IMScrambleKey,
// through which a Java host whose building-data service scrambles with its
// own key sets that key at run time. JNI_OnLoad calls
// registerScrambleKeyNatives once it found the engine's host class: an app
// that does not ship this class loads exactly as before.
#pragma once

#include <jni.h>

// Registers the natives when the class is on the class path; otherwise
// clears the lookup's exception and does nothing. Never fails the load.
void registerScrambleKeyNatives(JNIEnv* env);
