// Natives of the optional host class com/orvo/api/im/mapcore/IMVersion, which
// tells a host which release of the library it loaded. JNI_OnLoad calls
// registerVersionNatives once it found the engine's host class: an app that
// does not ship this class loads exactly as before.
#pragma once

#include <jni.h>

// Registers the natives when the class is on the class path; otherwise
// clears the lookup's exception and does nothing. Never fails the load.
void registerVersionNatives(JNIEnv* env);
