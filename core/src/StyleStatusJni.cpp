// The natives of com/orvo/api/im/mapcore/IMStyleStatus: the outcome of the
// last jniLoadStyle, which any host thread may read while another loads.
#include "StyleStatusJni.h"

#include <atomic>

#include "IndoorLog.h"

namespace {

const char kStyleStatusClass[] = "com/orvo/api/im/mapcore/IMStyleStatus";

// 1 until the first style load; then that load's answer.
std::atomic<int> gLastStyleLoad(1);

jint JniGetLastStyleLoad(JNIEnv*, jclass) { return gLastStyleLoad.load(); }

JNINativeMethod gStyleStatusMethods[] = {
    {const_cast<char*>("jniGetLastStyleLoad"), const_cast<char*>("()I"),
     reinterpret_cast<void*>(JniGetLastStyleLoad)},
};

}  // namespace

void recordStyleLoad(int result) { gLastStyleLoad.store(result == 0 ? 0 : -1); }

void registerStyleStatusNatives(JNIEnv* env) {
  jclass status = env->FindClass(kStyleStatusClass);
  if (status == nullptr) {
    env->ExceptionClear();
    return;
  }
  const jint count = static_cast<jint>(sizeof gStyleStatusMethods / sizeof gStyleStatusMethods[0]);
  if (env->RegisterNatives(status, gStyleStatusMethods, count) != 0) {
    env->ExceptionClear();
    IndoorLog::printAt(ANDROID_LOG_ERROR, __FILE__, __LINE__, "registerStyleStatusNatives",
                       "\"%s\"=%s", "RegisterNatives failed", kStyleStatusClass);
  }
  env->DeleteLocalRef(status);
}
