// The natives of com/orvo/api/im/mapcore/IMRoutePlanner: route planning on
// the device over the data manager's current building. The planner's graph
// is built on the thread that asks first (the host calls jniPrepareRoutes
// from a worker thread, never from its GL thread) and kept until the
// current building changes; queries share it and may run on any thread, and
// none waits for another thread's build (IMWayfinderCache).
#include "RoutePlannerJni.h"

#include <memory>
#include <string>
#include <vector>

#include "IMDataManager.h"
#include "IMHostText.h"
#include "IMWayfinder.h"
#include "IMWayfinderCache.h"
#include "IndoorLog.h"
#include "indoorparser.h"

extern IMData::IMDataManager* gDataManager;

namespace {

const char kPlannerClass[] = "com/orvo/api/im/mapcore/IMRoutePlanner";

// One cache for the process; it outlives every native call.
IMData::IMWayfinderCache& cache() {
  static IMData::IMWayfinderCache* c = new IMData::IMWayfinderCache(gDataManager);
  return *c;
}

std::string readUtf(JNIEnv* env, jstring value) {
  if (value == nullptr) return std::string();
  const char* chars = env->GetStringUTFChars(value, nullptr);
  std::string text;
  if (chars != nullptr) {
    text = IndoorMap::standardUtf8FromModified(chars).text();
    env->ReleaseStringUTFChars(value, chars);
  }
  return text;
}

jint JniPrepareRoutes(JNIEnv*, jclass) {
  std::string why;
  IMData::IMWayfinderCache::Readiness readiness;
  return cache().prepare(readiness, why) ? 0 : -1;
}

jstring JniPlanRoute(JNIEnv* env, jclass, jstring from, jstring to, jboolean stepFree,
                     jintArray avoid) {
  IMData::IMRouteOptions options;
  options.stepFree = stepFree == JNI_TRUE;
  if (avoid != nullptr) {
    const jsize n = env->GetArrayLength(avoid);
    std::vector<jint> values(static_cast<size_t>(n));
    if (n > 0) env->GetIntArrayRegion(avoid, 0, n, values.data());
    options.avoidCategories.assign(values.begin(), values.end());
  }
  std::string why;
  IMData::IMWayfinderCache::Readiness readiness;
  // A query plans on the graph of the building current when it asks; while
  // another thread builds that graph it answers "preparing" at once.
  std::string preparingId;
  std::shared_ptr<const IMData::IMWayfinder> planner =
      cache().forQuery(readiness, why, &preparingId);
  IMData::IMRouteResult result;
  if (planner) {
    result = planner->plan(readUtf(env, from), readUtf(env, to), options);
  } else if (readiness == IMData::IMWayfinderCache::kPreparing) {
    result = IMData::IMWayfinderCache::preparingResult(preparingId);
  } else {
    result = IMData::IMWayfinder().plan(std::string(), std::string(), options);
  }
  // Names and echoed places come from the building and the host: the
  // conversion every result text takes keeps characters outside the basic
  // plane whole and bytes NewStringUTF refuses away from the VM.
  return env->NewStringUTF(
      IndoorMap::modifiedUtf8FromStandard(tessaryn_indoor::string(result.json.c_str())).text());
}

JNINativeMethod gPlannerMethods[] = {
    {const_cast<char*>("jniPrepareRoutes"), const_cast<char*>("()I"),
     reinterpret_cast<void*>(JniPrepareRoutes)},
    {const_cast<char*>("jniPlanRoute"),
     const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Z[I)Ljava/lang/String;"),
     reinterpret_cast<void*>(JniPlanRoute)},
};

}  // namespace

void registerRoutePlannerNatives(JNIEnv* env) {
  jclass planner = env->FindClass(kPlannerClass);
  if (planner == nullptr) {
    env->ExceptionClear();
    return;
  }
  const jint count = static_cast<jint>(sizeof gPlannerMethods / sizeof gPlannerMethods[0]);
  if (env->RegisterNatives(planner, gPlannerMethods, count) != 0) {
    env->ExceptionClear();
    IndoorLog::printAt(ANDROID_LOG_ERROR, __FILE__, __LINE__, "registerRoutePlannerNatives",
                       "\"%s\"=%s", "RegisterNatives failed", kPlannerClass);
  }
  env->DeleteLocalRef(planner);
}
