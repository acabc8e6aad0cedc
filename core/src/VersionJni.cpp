// The natives of com/orvo/api/im/mapcore/IMVersion. The release number is the
// CMake project's version, compiled in, so the library and the jar an SDK
// build writes always name the same release.
#include "VersionJni.h"

#include "IndoorLog.h"

#ifndef IM_VERSION
#error "IM_VERSION must come from the build (the CMake project's version)"
#endif

namespace {

const char kVersionClass[] = "com/orvo/api/im/mapcore/IMVersion";

// "MAJOR.MINOR.PATCH" of the library that was loaded.
jstring JniGetVersion(JNIEnv* env, jclass) { return env->NewStringUTF(IM_VERSION); }

JNINativeMethod gVersionMethods[] = {
    {const_cast<char*>("jniGetVersion"), const_cast<char*>("()Ljava/lang/String;"),
     reinterpret_cast<void*>(JniGetVersion)},
};

}  // namespace

void registerVersionNatives(JNIEnv* env) {
  jclass version = env->FindClass(kVersionClass);
  if (version == nullptr) {
    env->ExceptionClear();
    return;
  }
  const jint count = static_cast<jint>(sizeof gVersionMethods / sizeof gVersionMethods[0]);
  if (env->RegisterNatives(version, gVersionMethods, count) != 0) {
    env->ExceptionClear();
    IndoorLog::printAt(ANDROID_LOG_ERROR, __FILE__, __LINE__, "registerVersionNatives", "\"%s\"=%s",
                       "RegisterNatives failed", kVersionClass);
  }
  env->DeleteLocalRef(version);
}
