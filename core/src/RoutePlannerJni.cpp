// The natives of com/orvo/api/im/mapcore/IMRoutePlanner: route planning on
// the device over the data manager's current building. The planner's graph
// is built on the thread that asks first (the host calls jniPrepareRoutes
// from a worker thread, never from its GL thread) and kept until the
// current building changes; queries share it and may run on any thread.
#include "RoutePlannerJni.h"

#include <pthread.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IMDataManager.h"
#include "IMHostText.h"
#include "IMWayfinder.h"
#include "IndoorLog.h"
#include "indoorparser.h"

extern IMData::IMDataManager* gDataManager;

namespace {

const char kPlannerClass[] = "com/orvo/api/im/mapcore/IMRoutePlanner";

// The planner of the building it was read from; the building's address,
// identifier and data version tell when the current building changed.
struct PlannerCache {
  std::mutex lock;  // held while a planner is built, so only one is
  std::shared_ptr<const IMData::IMWayfinder> planner;
  const void* building = nullptr;
  std::string buildingId;
  int dataVersion = 0;
};

PlannerCache& cache() {
  static PlannerCache* c = new PlannerCache;  // outlives every native call
  return *c;
}

// The planner of the current building, built when missing or stale; null
// when there is no building (why says so).
std::shared_ptr<const IMData::IMWayfinder> currentPlanner(std::string& why) {
  PlannerCache& c = cache();
  std::lock_guard<std::mutex> guard(c.lock);
  if (gDataManager == nullptr) {
    why = "no data manager";
    return nullptr;
  }
  std::unique_ptr<IMData::IMWayfinder> fresh(new IMData::IMWayfinder);
  int read = 0;
  // Only the copy out of the building happens under the building lock;
  // the graph is linked after it is released.
  pthread_mutex_lock(&gDataManager->mBuildingMutex);
  const indoor_parser::Building* b = gDataManager->mCurrentBuilding;
  std::string id;
  int version = 0;
  if (b != nullptr && b->info != nullptr && b->header != nullptr) {
    id.assign(b->info->buildingId,
              indoor_parser::fieldLength(b->info->buildingId, sizeof b->info->buildingId));
    version = b->header->dataVersion;
  }
  const bool same = c.planner && b == c.building && id == c.buildingId && version == c.dataVersion;
  if (!same) read = fresh->read(b, &why);
  pthread_mutex_unlock(&gDataManager->mBuildingMutex);
  if (same) return c.planner;
  c.planner.reset();
  if (read != 0) return nullptr;
  fresh->link();
  c.planner.reset(fresh.release());
  c.building = b;
  c.buildingId = id;
  c.dataVersion = version;
  return c.planner;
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
  return currentPlanner(why) ? 0 : -1;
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
  std::shared_ptr<const IMData::IMWayfinder> planner = currentPlanner(why);
  IMData::IMRouteResult result;
  if (planner) {
    result = planner->plan(readUtf(env, from), readUtf(env, to), options);
  } else {
    result = IMData::IMWayfinder().plan(std::string(), std::string(), options);
  }
  // Names come from the building: the same byte check as every text the
  // engine hands back keeps bytes NewStringUTF refuses away from the VM.
  return env->NewStringUTF(
      IndoorMap::correctUTFChar(tessaryn_indoor::string(result.json.c_str())).text());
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
