// The library's whole interface to the Java host: registration of the natives
// of com/orvo/api/im/mapcore/IMJniWrapper, the process-wide engine objects and
// the conversion of every native's arguments and results.
//
// Conventions shared by every native: Java strings are read as standard UTF-8
// (a null string reads as empty); primitive arrays are released with mode 0 so
// what the engine wrote reaches the host; strings handed back pass through the
// UTF-8 correction where the result may hold building texts; the engine never
// writes more entries into a host array than the array holds.
#include <jni.h>

#include <stdio.h>

#include "IMArray.h"
#include "IMDataManager.h"
#include "IMHostText.h"
#include "IMSearch.h"
#include "IMString.h"
#include "IndoorLog.h"

using IMData::IMSearchResultItem;
using IndoorMap::IMFeature;
using IndoorMap::IMVector3X;
using tessaryn_indoor::string;
using tessaryn_indoor::vector;

// Process-wide objects, created before JNI_OnLoad runs and deleted by
// JNI_OnUnload.
IMData::IMDataManager* gDataManager = new IMData::IMDataManager();
// 1 once a building has been loaded for drawing; frames draw only then.
int gBuildingLoaded = 0;

namespace {

const char kHostClass[] = "com/orvo/api/im/mapcore/IMJniWrapper";
const char kResultClass[] = "com/orvo/api/im/util/IMSearchResult";
const char kResultConstructor[] =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/"
    "String;IDLjava/lang/String;Ljava/lang/String;)V";

// --- Arguments -------------------------------------------------------------

// Reads a Java string argument and lets go of it (release and local
// reference). The JVM's modified UTF-8 is turned into standard UTF-8 so that
// texts compare equal to the building's; a null string reads as empty.
string readString(JNIEnv* env, jstring value) {
  if (value == nullptr) return string();
  const char* chars = env->GetStringUTFChars(value, nullptr);
  string text;
  if (chars != nullptr) {
    text = IndoorMap::standardUtf8FromModified(chars);
    env->ReleaseStringUTFChars(value, chars);
  }
  env->DeleteLocalRef(value);
  return text;
}

// --- Results ---------------------------------------------------------------

jstring newPlainString(JNIEnv* env, const string& text) { return env->NewStringUTF(text.text()); }

jstring newCorrectedString(JNIEnv* env, const string& text) {
  return env->NewStringUTF(IndoorMap::correctUTFChar(text).text());
}

// F-list: every entry followed by the separator.
string formatList(const vector<string>& entries, const char* separator) {
  string out;
  for (unsigned i = 0; i < entries.size(); i++) {
    out += entries[i];
    out += separator;
  }
  return out;
}

// F-join: entries with ";" between them.
string formatJoin(const vector<string>& entries) {
  string out;
  for (unsigned i = 0; i < entries.size(); i++) {
    if (i > 0) out += ";";
    out += entries[i];
  }
  return out;
}

string formatPair(double a, double b) {
  char buffer[128];
  snprintf(buffer, sizeof buffer, "%lf,%lf", a, b);
  return string(buffer);
}

jobject newResultList(JNIEnv* env, const vector<IMSearchResultItem>* items) {
  jclass listClass = env->FindClass("java/util/ArrayList");
  if (listClass == nullptr) return nullptr;
  jmethodID listInit = env->GetMethodID(listClass, "<init>", "()V");
  jobject list = listInit ? env->NewObject(listClass, listInit) : nullptr;
  if (list == nullptr || items == nullptr || items->size() == 0) {
    env->DeleteLocalRef(listClass);
    return list;
  }
  jmethodID add = env->GetMethodID(listClass, "add", "(Ljava/lang/Object;)Z");
  jclass resultClass = env->FindClass(kResultClass);
  jmethodID resultInit =
      resultClass ? env->GetMethodID(resultClass, "<init>", kResultConstructor) : nullptr;
  if (add == nullptr || resultInit == nullptr) {
    // The host lacks the result class: an exception is pending for it.
    if (resultClass) env->DeleteLocalRef(resultClass);
    env->DeleteLocalRef(listClass);
    return list;
  }
  for (unsigned i = 0; i < items->size(); i++) {
    const IMSearchResultItem& item = (*items)[i];
    jstring sourceId = newPlainString(env, item.mSourceId);
    jstring name = newCorrectedString(env, item.mName);
    jstring addr = newCorrectedString(env, item.mAddr);
    jstring naviId = newPlainString(env, item.mNaviId);
    jstring brandId = newPlainString(env, item.mBrandId);
    jstring type = newPlainString(env, item.mType);
    jstring category = newPlainString(env, item.mCategory);
    jobject result = env->NewObject(resultClass, resultInit, sourceId, name, addr, naviId, brandId,
                                    static_cast<jint>(item.mFloor),
                                    static_cast<jdouble>(item.mScore), type, category);
    if (result != nullptr) {
      env->CallBooleanMethod(list, add, result);
      env->DeleteLocalRef(result);
    }
    env->DeleteLocalRef(sourceId);
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(addr);
    env->DeleteLocalRef(naviId);
    env->DeleteLocalRef(brandId);
    env->DeleteLocalRef(type);
    env->DeleteLocalRef(category);
    if (env->ExceptionCheck()) break;
  }
  env->DeleteLocalRef(resultClass);
  env->DeleteLocalRef(listClass);
  return list;
}

// Categories from the host as one ';'-separated text; corrected first where
// the native says so.
vector<string> readList(JNIEnv* env, jstring value, bool correct) {
  string text = readString(env, value);
  if (correct) text = IndoorMap::correctUTFChar(text);
  return IndoorMap::splitHostList(text.text());
}

// --- Features of the current floor (1 to 3) --------------------------------

enum FeatureText { kFeatureName, kFeatureCmsId, kFeatureId };

string featureList(FeatureText which) {
  vector<IMFeature*> features = gDataManager->getAllFeaturesOnCurrentFloor();
  vector<string> entries;
  for (unsigned i = 0; i < features.size(); i++) {
    IMFeature* f = features[i];
    if (f == nullptr) {
      entries.push_back(string());
    } else {
      entries.push_back(which == kFeatureName    ? f->mName
                        : which == kFeatureCmsId ? f->mCmsId
                                                 : f->mId);
    }
  }
  return formatList(entries, ";");
}

jstring JniGetAllFeatureNameOnFloor(JNIEnv* env, jclass) {
  return newCorrectedString(env, featureList(kFeatureName));
}

jstring JniGetAllFeatureCMSIDOnFloor(JNIEnv* env, jclass) {
  return newCorrectedString(env, featureList(kFeatureCmsId));
}

jstring JniGetAllFeaturePropertyOnFloor(JNIEnv* env, jclass, jdoubleArray xs, jdoubleArray ys,
                                        jintArray categories) {
  vector<IMFeature*> features = gDataManager->getAllFeaturesOnCurrentFloor();
  jsize nx = xs ? env->GetArrayLength(xs) : 0;
  jsize ny = ys ? env->GetArrayLength(ys) : 0;
  jsize nc = categories ? env->GetArrayLength(categories) : 0;
  jdouble* x = xs ? env->GetDoubleArrayElements(xs, nullptr) : nullptr;
  jdouble* y = ys ? env->GetDoubleArrayElements(ys, nullptr) : nullptr;
  jint* c = categories ? env->GetIntArrayElements(categories, nullptr) : nullptr;
  vector<string> ids;
  for (unsigned i = 0; i < features.size(); i++) {
    IMFeature* f = features[i];
    ids.push_back(f ? f->mId : string());
    if (f == nullptr) continue;
    jsize k = static_cast<jsize>(i);
    if (x && k < nx) x[k] = f->mCenter.x;
    if (y && k < ny) y[k] = f->mCenter.y;
    if (c && k < nc) c[k] = f->mCategory;
  }
  if (x) env->ReleaseDoubleArrayElements(xs, x, 0);
  if (y) env->ReleaseDoubleArrayElements(ys, y, 0);
  if (c) env->ReleaseIntArrayElements(categories, c, 0);
  if (xs) env->DeleteLocalRef(xs);
  if (ys) env->DeleteLocalRef(ys);
  if (categories) env->DeleteLocalRef(categories);
  return newCorrectedString(env, formatList(ids, ";"));
}

// --- Building data, cache and queries (27 to 38) ----------------------------

void JniParseBuildingData(JNIEnv* env, jclass, jbyteArray data, jboolean makeCurrent) {
  if (data == nullptr) return;
  jsize length = env->GetArrayLength(data);
  jbyte* bytes = env->GetByteArrayElements(data, nullptr);
  if (bytes != nullptr) {
    int rc = gDataManager->parseResponseData(reinterpret_cast<unsigned char*>(bytes), length,
                                             makeCurrent == JNI_TRUE);
    // Only a building that really became current may be drawn.
    if (makeCurrent == JNI_TRUE && rc == 0 && gDataManager->mCurrentBuilding != nullptr) {
      gBuildingLoaded = 1;
    }
    env->ReleaseByteArrayElements(data, bytes, 0);
  }
  env->DeleteLocalRef(data);
}

void JniSetAppDataPath(JNIEnv* env, jclass, jstring path) {
  string text = readString(env, path);
  if (gDataManager) gDataManager->setAppDataPath(text.text());
}

void JniClearAllCache(JNIEnv*, jclass) {
  if (gDataManager) gDataManager->clearCache();
}

void JniClearCache(JNIEnv* env, jclass, jstring buildingId) {
  string id = readString(env, buildingId);
  if (gDataManager) gDataManager->clearBuildingCache(id);
}

jstring JniGetCachedBuildingIds(JNIEnv* env, jclass) {
  if (gDataManager == nullptr) return nullptr;
  return newCorrectedString(env, formatJoin(gDataManager->getCachedBuildingIds()));
}

jint JniGetBuildingDataVersion(JNIEnv* env, jclass, jstring buildingId) {
  return gDataManager->getBuildingDataVersion(readString(env, buildingId));
}

void JniSetupBuildingSearch(JNIEnv*, jclass) { gDataManager->setupSearch(""); }

void JniSetupSearchStop(JNIEnv*, jclass, jboolean stop) {
  gDataManager->setSetupSearchStop(stop == JNI_TRUE);
}

jstring JniGetBuildingFloorInfosString(JNIEnv* env, jclass, jstring buildingId) {
  string id = readString(env, buildingId);
  string out;
  if (gDataManager != nullptr) {
    vector<IMData::IMFloorInfo> floors = gDataManager->getBuildingFloors(id);
    IMLOGE("#######floorIndex %d", static_cast<int>(floors.size()));
    for (unsigned i = 0; i < floors.size(); i++) {
      char number[16];
      snprintf(number, sizeof number, "%d,", floors[i].floorNumber);
      if (i > 0) out += ";";
      out += string(number) + floors[i].shortName + "," + floors[i].longName;
    }
  }
  return newCorrectedString(env, out);
}

jstring JniGetBuildingInfosString(JNIEnv* env, jclass, jstring buildingId) {
  string id = readString(env, buildingId);
  string out;
  if (gDataManager != nullptr) {
    IMData::IMBuildingInfo info = gDataManager->getBuildingInfo(id);
    if (info.floorCount != 0) {
      char numbers[32];
      snprintf(numbers, sizeof numbers, ",%d,%d", info.floorCount, info.defaultFloor);
      out = info.buildingId + "," + info.name + "," + info.altName + numbers;
    }
  }
  return newCorrectedString(env, out);
}

jstring JniGetBuildingFloorIndexesString(JNIEnv* env, jclass, jstring buildingId) {
  string id = readString(env, buildingId);
  vector<int> numbers = gDataManager->getBuildingFloorIndexes(id);
  IMLOGE("#######floorIndex %d", static_cast<int>(numbers.size()));
  string out;
  for (unsigned i = 0; i < numbers.size(); i++) {
    char number[16];
    snprintf(number, sizeof number, i > 0 ? ";%d" : "%d", numbers[i]);
    out += number;
  }
  return newCorrectedString(env, out);
}

// --- Route (45 to 47, 90) ----------------------------------------------------
// The route natives reach the data manager through the engine's
// mDataManager, which is gDataManager itself; calling it directly also works
// before the host has loaded styles.

// The route text goes back as the host gave it. The argument reader turned
// the host's surrogate pairs into four-byte sequences, which NewStringUTF
// does not take, so they become pairs of three-byte surrogates again.
string modifiedUtf8FromStandard(const string& text) {
  string out;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.text());
  size_t n = text.length();
  for (size_t i = 0; i < n;) {
    bool four = s[i] >= 0xF0 && s[i] <= 0xF4 && i + 3 < n && (s[i + 1] & 0xC0) == 0x80 &&
                (s[i + 2] & 0xC0) == 0x80 && (s[i + 3] & 0xC0) == 0x80;
    unsigned long c = four ? ((s[i] & 0x07UL) << 18) | ((s[i + 1] & 0x3FUL) << 12) |
                                 ((s[i + 2] & 0x3FUL) << 6) | (s[i + 3] & 0x3FUL)
                           : 0;
    if (c < 0x10000 || c > 0x10FFFF) {
      out += static_cast<char>(s[i++]);
      continue;
    }
    unsigned long units[2] = {0xD800 + ((c - 0x10000) >> 10), 0xDC00 + ((c - 0x10000) & 0x3FF)};
    for (unsigned long u : units) {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
    i += 4;
  }
  // Lossless for what the host sent; anything else still reaches Java safely.
  return IndoorMap::correctUTFChar(out);
}

jint JniSetRouteData(JNIEnv* env, jclass, jstring json) {
  string text = readString(env, json);
  IMLOGD("#######setRouteData:%s", text.text());
  gDataManager->setRouteData(text.text());
  return -1;
}

jint JniClearRouteData(JNIEnv*, jclass) {
  gDataManager->clearRouteData();
  return 0;
}

jstring JniGetRouteData(JNIEnv* env, jclass) {
  return newPlainString(env, modifiedUtf8FromStandard(gDataManager->getRouteJson()));
}

jstring JniGetRouteDataForAR(JNIEnv* env, jclass, jstring text, jint floor) {
  return newPlainString(env, gDataManager->getRoutedataOnFloorForAR(readString(env, text), floor));
}

// --- Search (61 to 67, 71) ---------------------------------------------------

jobject JniSearchByName(JNIEnv* env, jclass, jstring name, jint floor) {
  return newResultList(env, gDataManager->searchByName(readString(env, name), floor));
}

jobject JniSearchByType(JNIEnv* env, jclass, jstring type, jint floor) {
  return newResultList(env, gDataManager->searchByType(readString(env, type), floor));
}

jobject JniSearchByID(JNIEnv* env, jclass, jstring id) {
  return newResultList(env, gDataManager->searchByID(readString(env, id)));
}

jobject JniSearchByDistance(JNIEnv* env, jclass, jdouble lon, jdouble lat, jint floor,
                            jdouble distance, jint count) {
  vector<IMSearchResultItem> items;
  gDataManager->searchByDistance(items, floor, lon, lat, distance, count);
  return newResultList(env, &items);
}

jobject JniSearchByDistanceAndCat(JNIEnv* env, jclass, jdouble lon, jdouble lat, jint floor,
                                  jdouble distance, jstring categoryText, jint count) {
  vector<string> categories = readList(env, categoryText, true);
  vector<IMSearchResultItem> items;
  gDataManager->searchByDistance(items, floor, lon, lat, distance, categories, count);
  return newResultList(env, &items);
}

jobject JniSearchByIDAndCat(JNIEnv* env, jclass, jstring id, jdouble distance, jstring categoryText,
                            jint count) {
  string place = readString(env, id);
  vector<string> categories = readList(env, categoryText, true);
  vector<IMSearchResultItem> items;
  gDataManager->searchByDistance(items, place, distance, categories, count);
  return newResultList(env, &items);
}

jobject JniSearchByCategories(JNIEnv* env, jclass, jstring categoryText, jint floor) {
  vector<string> categories = readList(env, categoryText, false);
  return newResultList(env, gDataManager->searchByCategories(categories, floor));
}

jstring JniGetAllSearchType(JNIEnv* env, jclass) {
  return newCorrectedString(env, formatJoin(gDataManager->getAllSearchTypes()));
}

// --- Switches, conversions and floor texts (79, 88 to 92) --------------------

void JniSetLogOpen(JNIEnv*, jclass, jboolean on) { IndoorLog::setDebug(on == JNI_TRUE); }

jstring JniLngLatToMeter(JNIEnv* env, jclass, jdouble lon, jdouble lat) {
  IMVector3X<double> p = gDataManager->longLatToMeters(lon, lat, 0);
  return newPlainString(env, formatPair(p.x, p.y));
}

jstring JniMeterToLngLat(JNIEnv* env, jclass, jdouble x, jdouble y) {
  IMVector3X<double> p = gDataManager->meterToLongLat(IMVector3X<double>(x, y, 0));
  return newPlainString(env, formatPair(p.x, p.y));
}

jstring JniGetDoorCoords(JNIEnv* env, jclass, jstring doorText) {
  string text = IndoorMap::correctUTFChar(readString(env, doorText));
  return newPlainString(env, gDataManager->parseDoorData(text));
}

jstring JniGetFloorOutline(JNIEnv* env, jclass) {
  return newPlainString(env, gDataManager->getCurrentFloorOutline());
}

#define IM_NATIVE(name, signature, function) \
  { const_cast<char*>(name), const_cast<char*>(signature), reinterpret_cast<void*>(function) }

// The registration table, in the order of the host class's declarations.
JNINativeMethod gNativeMethods[] = {
    IM_NATIVE("jniGetAllFeatureNameOnFloor", "()Ljava/lang/String;", JniGetAllFeatureNameOnFloor),
    IM_NATIVE("jniGetAllFeatureCMSIDOnFloor", "()Ljava/lang/String;", JniGetAllFeatureCMSIDOnFloor),
    IM_NATIVE("jniGetAllFeaturePropertyOnFloor", "([D[D[I)Ljava/lang/String;",
              JniGetAllFeaturePropertyOnFloor),
    IM_NATIVE("jniParseBuildingData", "([BZ)V", JniParseBuildingData),
    IM_NATIVE("jniSetAppDataPath", "(Ljava/lang/String;)V", JniSetAppDataPath),
    IM_NATIVE("jniClearAllCache", "()V", JniClearAllCache),
    IM_NATIVE("jniClearCache", "(Ljava/lang/String;)V", JniClearCache),
    IM_NATIVE("jniGetCachedBuildingIds", "()Ljava/lang/String;", JniGetCachedBuildingIds),
    IM_NATIVE("jniGetBuildingDataVersion", "(Ljava/lang/String;)I", JniGetBuildingDataVersion),
    IM_NATIVE("jniSetupBuildingSearch", "()V", JniSetupBuildingSearch),
    IM_NATIVE("jniSetupSearchStop", "(Z)V", JniSetupSearchStop),
    IM_NATIVE("jniGetBuildingFloorInfosString", "(Ljava/lang/String;)Ljava/lang/String;",
              JniGetBuildingFloorInfosString),
    IM_NATIVE("jniGetBuildingInfosString", "(Ljava/lang/String;)Ljava/lang/String;",
              JniGetBuildingInfosString),
    IM_NATIVE("jniGetBuildingFloorIndexesString", "(Ljava/lang/String;)Ljava/lang/String;",
              JniGetBuildingFloorIndexesString),
    IM_NATIVE("jniSetRouteData", "(Ljava/lang/String;)I", JniSetRouteData),
    IM_NATIVE("jniClearRouteData", "()I", JniClearRouteData),
    IM_NATIVE("jniGetRouteData", "()Ljava/lang/String;", JniGetRouteData),
    IM_NATIVE("jniSearchByName", "(Ljava/lang/String;I)Ljava/util/List;", JniSearchByName),
    IM_NATIVE("jniSearchByType", "(Ljava/lang/String;I)Ljava/util/List;", JniSearchByType),
    IM_NATIVE("jniSearchByID", "(Ljava/lang/String;)Ljava/util/List;", JniSearchByID),
    IM_NATIVE("jniSearchByDistance", "(DDIDI)Ljava/util/List;", JniSearchByDistance),
    IM_NATIVE("jniSearchByDistanceAndCat", "(DDIDLjava/lang/String;I)Ljava/util/List;",
              JniSearchByDistanceAndCat),
    IM_NATIVE("jniSearchByIDAndCat", "(Ljava/lang/String;DLjava/lang/String;I)Ljava/util/List;",
              JniSearchByIDAndCat),
    IM_NATIVE("jniSearchByCategories", "(Ljava/lang/String;I)Ljava/util/List;",
              JniSearchByCategories),
    IM_NATIVE("jniGetAllSearchType", "()Ljava/lang/String;", JniGetAllSearchType),
    IM_NATIVE("jniSetLogOpen", "(Z)V", JniSetLogOpen),
    IM_NATIVE("jniLngLatToMeter", "(DD)Ljava/lang/String;", JniLngLatToMeter),
    IM_NATIVE("jniMeterToLngLat", "(DD)Ljava/lang/String;", JniMeterToLngLat),
    IM_NATIVE("jniGetRouteDataForAR", "(Ljava/lang/String;I)Ljava/lang/String;",
              JniGetRouteDataForAR),
    IM_NATIVE("jniGetDoorCoords", "(Ljava/lang/String;)Ljava/lang/String;", JniGetDoorCoords),
    IM_NATIVE("jniGetFloorOutline", "()Ljava/lang/String;", JniGetFloorOutline),
};

void logAt(int line, const char* message) {
  IndoorLog::printAt(ANDROID_LOG_DEBUG, __FILE__, line, "JNI_OnLoad", "\"%s\"=%s", message,
                     message);
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  JNIEnv* env = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return -1;
  jclass host = env->FindClass(kHostClass);
  if (host == nullptr) {
    env->ExceptionClear();
    logAt(1460, "findClass failed: com/orvo/api/im/mapcore/IMJniWrapper");
    return -1;
  }
  jint count = static_cast<jint>(sizeof gNativeMethods / sizeof gNativeMethods[0]);
  if (env->RegisterNatives(host, gNativeMethods, count) != 0) {
    logAt(1466, "RegisterNatives falied");
    return -1;
  }
  env->DeleteLocalRef(host);
  return JNI_VERSION_1_6;
}

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM*, void*) {
  delete gDataManager;
  gDataManager = nullptr;
}
