// The natives of com/orvo/api/im/mapcore/IMCacheStatus: the outcome of the
// last cache write, which jniParseBuildingData (a void native) cannot
// return. They only read what the data manager recorded.
#include "CacheStatusJni.h"

#include "IMCacheWriteOutcome.h"
#include "IMDataManager.h"
#include "IMHostText.h"
#include "IndoorLog.h"

// Each native fetches the data manager's record of the last cache write afresh and hands back one
// field, so nothing ties two calls to the same write. The Java methods reach these functions
// through the table that registerCacheStatusNatives binds.
extern IMData::IMDataManager* gDataManager;

namespace {

const char kCacheStatusClass[] = "com/orvo/api/im/mapcore/IMCacheStatus";

// Without a manager the caller gets a default-constructed outcome, so the natives need no null
// check.
IMData::IMCacheWriteOutcome lastWrite() {
  return gDataManager != nullptr ? gDataManager->lastCacheWrite() : IMData::IMCacheWriteOutcome();
}

// NewStringUTF expects modified UTF-8: a character above U+FFFF takes 4 bytes in standard UTF-8
// but 6 here, as two 3-byte surrogates.
jstring newText(JNIEnv* env, const tessaryn_indoor::string& text) {
  return env->NewStringUTF(IndoorMap::modifiedUtf8FromStandard(text).text());
}

jint JniGetLastCacheWriteResult(JNIEnv*, jclass) { return lastWrite().code; }

jstring JniGetLastCacheWriteBuildingId(JNIEnv* env, jclass) {
  return newText(env, lastWrite().buildingId);
}

jint JniGetLastCacheWriteVersion(JNIEnv*, jclass) { return lastWrite().dataVersion; }

jstring JniGetLastCacheWriteMessage(JNIEnv* env, jclass) {
  return newText(env, lastWrite().message);
}

// Names and signatures must match the Java declarations, or RegisterNatives fails.
JNINativeMethod gCacheStatusMethods[] = {
    {const_cast<char*>("jniGetLastCacheWriteResult"), const_cast<char*>("()I"),
     reinterpret_cast<void*>(JniGetLastCacheWriteResult)},
    {const_cast<char*>("jniGetLastCacheWriteBuildingId"), const_cast<char*>("()Ljava/lang/String;"),
     reinterpret_cast<void*>(JniGetLastCacheWriteBuildingId)},
    {const_cast<char*>("jniGetLastCacheWriteVersion"), const_cast<char*>("()I"),
     reinterpret_cast<void*>(JniGetLastCacheWriteVersion)},
    {const_cast<char*>("jniGetLastCacheWriteMessage"), const_cast<char*>("()Ljava/lang/String;"),
     reinterpret_cast<void*>(JniGetLastCacheWriteMessage)},
};

}  // namespace

void registerCacheStatusNatives(JNIEnv* env) {
  jclass status = env->FindClass(kCacheStatusClass);
  if (status == nullptr) {
    // A failed FindClass leaves an exception pending, which must be cleared before further JNI
    // calls; a missing class is tolerated without a log entry.
    env->ExceptionClear();
    return;
  }
  const jint count = static_cast<jint>(sizeof gCacheStatusMethods / sizeof gCacheStatusMethods[0]);
  if (env->RegisterNatives(status, gCacheStatusMethods, count) != 0) {
    env->ExceptionClear();
    IndoorLog::printAt(ANDROID_LOG_ERROR, __FILE__, __LINE__, "registerCacheStatusNatives",
                       "\"%s\"=%s", "RegisterNatives failed", kCacheStatusClass);
  }
  // Reached after success and failure alike, so the local reference is released either way.
  env->DeleteLocalRef(status);
}
