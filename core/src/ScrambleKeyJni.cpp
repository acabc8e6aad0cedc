// The natives of com/orvo/api/im/mapcore/IMScrambleKey: the 64-bit key that
// unscrambles building payloads, for every later decode (downloads and the
// disk cache alike). Java's long carries the key's 64 bits unchanged.
#include "ScrambleKeyJni.h"

#include <stdint.h>

#include "IndoorLog.h"
#include "indoorparser.h"

namespace {

const char kScrambleKeyClass[] = "com/orvo/api/im/mapcore/IMScrambleKey";

void JniSetScrambleKey(JNIEnv*, jclass, jlong key) {
  indoor_parser::setScrambleKey(static_cast<uint64_t>(key));
}

jlong JniGetScrambleKey(JNIEnv*, jclass) {
  return static_cast<jlong>(indoor_parser::getScrambleKey());
}

JNINativeMethod gScrambleKeyMethods[] = {
    {const_cast<char*>("jniSetScrambleKey"), const_cast<char*>("(J)V"),
     reinterpret_cast<void*>(JniSetScrambleKey)},
    {const_cast<char*>("jniGetScrambleKey"), const_cast<char*>("()J"),
     reinterpret_cast<void*>(JniGetScrambleKey)},
};

}  // namespace

void registerScrambleKeyNatives(JNIEnv* env) {
  jclass keyClass = env->FindClass(kScrambleKeyClass);
  if (keyClass == nullptr) {
    env->ExceptionClear();
    return;
  }
  const jint count = static_cast<jint>(sizeof gScrambleKeyMethods / sizeof gScrambleKeyMethods[0]);
  if (env->RegisterNatives(keyClass, gScrambleKeyMethods, count) != 0) {
    env->ExceptionClear();
    IndoorLog::printAt(ANDROID_LOG_ERROR, __FILE__, __LINE__, "registerScrambleKeyNatives",
                       "\"%s\"=%s", "RegisterNatives failed", kScrambleKeyClass);
  }
  env->DeleteLocalRef(keyClass);
}
