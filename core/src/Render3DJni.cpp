// The library's whole interface to the Java host: registration of the natives
// of com/orvo/api/im/mapcore/IMJniWrapper, the process-wide engine objects and
// the conversion of every native's arguments and results.
//
// Conventions shared by every native: Java strings are read as standard UTF-8
// (a null string reads as empty); primitive arrays are released with mode 0 so
// what the engine wrote reaches the host; strings handed back pass through the
// UTF-8 correction where the result may hold building texts; the engine never
// writes more entries into a host array than the array holds.
#include <EGL/egl.h>
#include <jni.h>

#include <stdarg.h>
#include <stdio.h>

#include <atomic>

#include "CacheStatusJni.h"
#include "FrameStatsJni.h"
#include "IMArray.h"
#include "IMAutoLock.h"
#include "IMDataManager.h"
#include "IMHostArguments.h"
#include "IMHostText.h"
#include "IMRenderEngine.h"
#include "IMSearch.h"
#include "IMString.h"
#include "IndoorLog.h"
#include "RoutePlannerJni.h"
#include "ScrambleKeyJni.h"
#include "StyleStatusJni.h"
#include "VersionJni.h"
#include "customVector.h"

using IMData::IMSearchResultItem;
using IndoorMap::IMFeature;
using IndoorMap::IMHostArguments;
using IndoorMap::IMRenderEngine;
using IndoorMap::IMVector3X;
using tessaryn_indoor::string;
using tessaryn_indoor::vector;

// Process-wide objects, created before JNI_OnLoad runs (the engine first)
// and deleted by JNI_OnUnload.
IMRenderEngine* gRenderEngine = new IMRenderEngine();
// Globals of one source file are constructed in the order they are defined, so this line has to
// stay below the engine's. The two objects are not connected yet: JniLoadStyle stores this pointer
// in the engine.
IMData::IMDataManager* gDataManager = new IMData::IMDataManager();
// 1 once a building has been loaded for drawing; frames draw only then.
// Written by the loading natives and read by the GL thread's frame.
std::atomic<int> gBuildingLoaded(0);
// Text requests of the last frame, copied into the host's array.
vector<int> gFrameResult;
// Extension text requests of the last jniDrawExtension, read by
// jniGetOutDoorText on the same thread.
vector<IndoorMap::REExtensionTextParam> gExtensionResult;

namespace {

// JNI class names use slashes instead of dots. JNI_OnLoad looks this class up, and the library
// does not load without it.
const char kHostClass[] = "com/orvo/api/im/mapcore/IMJniWrapper";
const char kResultClass[] = "com/orvo/api/im/util/IMSearchResult";
// Nine parameters: five strings, an int, a double and two more strings. newResultList passes
// source id, name, address, navi id, brand id, floor, score, type and category in this order.
// NewObject takes them as variable arguments that nothing checks, so the signature and that call
// must change together.
const char kResultConstructor[] =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/"
    "String;IDLjava/lang/String;Ljava/lang/String;)V";

// --- Arguments -------------------------------------------------------------

// Reads a Java string argument and lets go of it (release and local
// reference). The JVM's modified UTF-8 is turned into standard UTF-8 so that
// texts compare equal to the building's; a null string reads as empty.
string readString(JNIEnv* env, jstring value) {
  if (value == nullptr) return string();
  // GetStringUTFChars gives null when the VM cannot allocate the copy. The text then stays empty,
  // and the release is skipped because there is nothing to release.
  const char* chars = env->GetStringUTFChars(value, nullptr);
  string text;
  if (chars != nullptr) {
    text = IndoorMap::standardUtf8FromModified(chars);
    env->ReleaseStringUTFChars(value, chars);
  }
  // The caller's jstring is dead from here on. Each string argument may therefore be passed to
  // readString once and must not be used afterwards.
  env->DeleteLocalRef(value);
  return text;
}

// --- Results ---------------------------------------------------------------

// Every result text goes through one conversion: characters outside the
// basic plane become the surrogate pairs NewStringUTF takes, so names,
// identifiers and details from building files, blobs and the host come back
// whole, and any other byte NewStringUTF does not accept becomes '?'.
jstring newResultString(JNIEnv* env, const string& text) {
  // The converted temporary lives until the end of the full expression, long enough for
  // NewStringUTF to copy its characters. The new string is a local reference: a native that
  // returns it need not free it, but a loop that makes many has to.
  return env->NewStringUTF(IndoorMap::modifiedUtf8FromStandard(text).text());
}

// This and newCorrectedString lead to the same conversion, so choosing one or the other at a call
// makes no difference to the text the host gets.
jstring newPlainString(JNIEnv* env, const string& text) { return newResultString(env, text); }

jstring newCorrectedString(JNIEnv* env, const string& text) { return newResultString(env, text); }

// F-list: every entry followed by the separator.
string formatList(const vector<string>& entries, const char* separator) {
  // Entries "A" and "B" with ";" give "A;B;". An empty entry still leaves its separator, so "A",
  // "" and "B" give "A;;B;" and positions are kept. No entries give an empty string.
  string out;
  for (unsigned i = 0; i < entries.size(); i++) {
    out += entries[i];
    out += separator;
  }
  return out;
}

// F-join: entries with ";" between them.
string formatJoin(const vector<string>& entries) {
  // Entries "A" and "B" give "A;B", without the trailing separator of formatList; one entry stands
  // alone and none give an empty string.
  string out;
  for (unsigned i = 0; i < entries.size(); i++) {
    if (i > 0) out += ";";
    out += entries[i];
  }
  return out;
}

// Prints both numbers with six decimals: 1.5 and 2 become "1.500000,2.000000". Very large doubles
// can need more room than the buffer has; snprintf then cuts the text at 127 characters instead of
// writing past the end.
string formatPair(double a, double b) {
  char buffer[128];
  snprintf(buffer, sizeof buffer, "%lf,%lf", a, b);
  return string(buffer);
}

// Turns search hits into a java.util.ArrayList of host result objects. Null or empty items give an
// empty list; null comes back only when the list itself cannot be created. Items are read one by
// one while Java objects are made, so a caller that passes the shared result list must hold the
// search lock for the whole call.
jobject newResultList(JNIEnv* env, const vector<IMSearchResultItem>* items) {
  jclass listClass = env->FindClass("java/util/ArrayList");
  if (listClass == nullptr) return nullptr;
  jmethodID listInit = env->GetMethodID(listClass, "<init>", "()V");
  jobject list = listInit ? env->NewObject(listClass, listInit) : nullptr;
  if (list == nullptr || items == nullptr || items->size() == 0) {
    env->DeleteLocalRef(listClass);
    return list;
  }
  // Looked up only when there is something to add, so an empty result does not depend on the host
  // having the result class.
  jmethodID add = env->GetMethodID(listClass, "add", "(Ljava/lang/Object;)Z");
  jclass resultClass = env->FindClass(kResultClass);
  jmethodID resultInit =
      resultClass ? env->GetMethodID(resultClass, "<init>", kResultConstructor) : nullptr;
  if (add == nullptr || resultInit == nullptr) {
    // The host lacks the result class: an exception is pending for it.
    if (resultClass) env->DeleteLocalRef(resultClass);
    // DeleteLocalRef is among the few JNI calls that are allowed while an exception is pending, so
    // this cleanup may run before the exception reaches the host.
    env->DeleteLocalRef(listClass);
    return list;
  }
  for (unsigned i = 0; i < items->size(); i++) {
    const IMSearchResultItem& item = (*items)[i];
    // Every round creates seven strings and one result object as local references. They are
    // released at the end of the same round, because the VM guarantees only a small number of them
    // and the list may be long.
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
      // The ArrayList keeps its own reference to the object, so the local one can be dropped right
      // after the call.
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
    // Most JNI functions must not be called with an exception pending, so the loop ends here
    // instead of starting another round. The hits added so far stay in the list.
    if (env->ExceptionCheck()) break;
  }
  env->DeleteLocalRef(resultClass);
  env->DeleteLocalRef(listClass);
  return list;
}

// Categories from the host as one ';'-separated text; corrected first where
// the native says so.
vector<string> readList(JNIEnv* env, jstring value, bool correct) {
  // Also used for lists of feature identifiers, not only for categories. The value is consumed by
  // readString, so the caller must not touch it again.
  string text = readString(env, value);
  // The correction runs on the whole text before it is split. The two distance searches with
  // categories ask for it; the search by categories alone and the lists of feature identifiers do
  // not.
  if (correct) text = IndoorMap::correctUTFChar(text);
  return IndoorMap::splitHostList(text.text());
}

// --- Features of the current floor (1 to 3) --------------------------------

enum FeatureText { kFeatureName, kFeatureCmsId, kFeatureId };

// The features belong to the current floor's tree, which the GL thread may
// replace and free meanwhile: the release lock keeps it until the texts are
// copied.
string featureList(FeatureText which) {
  IMAutoLock treeGuard(&gDataManager->mReleaseLock);
  // The vector holds borrowed pointers into the floor's tree. Only the texts copied into entries
  // may outlive the guard, which is released when this function returns.
  vector<IMFeature*> features = gDataManager->getAllFeaturesOnCurrentFloor();
  vector<string> entries;
  for (unsigned i = 0; i < features.size(); i++) {
    IMFeature* f = features[i];
    if (f == nullptr) {
      // A null slot still produces an empty entry, so the n-th text belongs to the n-th feature in
      // this list as well as in the arrays of JniGetAllFeaturePropertyOnFloor.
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
  // The Java string is made after featureList has returned, so the release lock is not held during
  // this VM call.
  return newCorrectedString(env, featureList(kFeatureName));
}

jstring JniGetAllFeatureCMSIDOnFloor(JNIEnv* env, jclass) {
  return newCorrectedString(env, featureList(kFeatureCmsId));
}

// Returns the identifiers as an F-list and fills the host arrays by the same index: entry i of the
// list, xs[i], ys[i] and categories[i] describe one feature. Each array is optional and may have
// its own length. The list always covers every feature, so the host can see from it how many there
// were.
jstring JniGetAllFeaturePropertyOnFloor(JNIEnv* env, jclass, jdoubleArray xs, jdoubleArray ys,
                                        jintArray categories) {
  // The feature pointers below are read throughout the loop, so the lock has to be taken before
  // they are fetched and kept until the last of them has been read.
  IMAutoLock treeGuard(&gDataManager->mReleaseLock);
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
    // A feature that is null has an empty identifier, and its array slots keep the values the host
    // put there.
    if (f == nullptr) continue;
    // The index is turned into a signed jsize so that it compares with the array lengths without
    // mixing signs. With 5 features and an array of length 3, slots 0 to 2 are written and
    // features 3 and 4 appear only in the identifier list.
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

// --- Log lines at fixed source lines -----------------------------------------

// The lifecycle natives report at the source lines hosts know them by.
void logAtLine(int priority, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void logAtLine(int priority, int line, const char* function, const char* format, ...) {
  // Tested before anything is formatted, so with the debug switch off a call costs no more than
  // this check. JniSetLogOpen changes that switch.
  if (!IndoorLog::getDebug()) return;
  char message[512];
  va_list args;
  va_start(args, format);
  // Messages longer than 511 characters are cut. The finished text is then passed as an argument
  // of "%s", so a percent sign inside it is not taken for a format again.
  vsnprintf(message, sizeof message, format, args);
  va_end(args);
  IndoorLog::printAt(priority, __FILE__, line, function, "%s", message);
}

// --- Style, surface and frame (4 to 6, 80) -----------------------------------

void JniLoadStyle(JNIEnv* env, jclass, jstring typeMap, jstring styleTable) {
  // Both strings are copied before the engine sees them, so the pointers given to loadStyle stay
  // valid for the whole call but not beyond it.
  string types = readString(env, typeMap);
  string styles = readString(env, styleTable);
  // Connects the engine to its data manager, ahead of the style load. No other native in this
  // table sets this member.
  gRenderEngine->mDataManager = gDataManager;
  // The native returns nothing, so the outcome of the load does not go back to the host here; it
  // is handed to recordStyleLoad instead.
  recordStyleLoad(gRenderEngine->loadStyle(types.text(), styles.text()));
}

// A new surface size rebuilds the floor on screen for it.
void JniSurfaceChanged(JNIEnv*, jclass, jint width, jint height) {
  logAtLine(ANDROID_LOG_DEBUG, 193, __func__, "#######JniSurfaceChanged");
  if (gRenderEngine == nullptr) return;
  // The engine is set up before it is given the new size, and both happen whether or not a floor
  // is loaded.
  gRenderEngine->setup();
  logAtLine(ANDROID_LOG_DEBUG, 196, __func__, "###### --------------- width:%d, height:%d", width,
            height);
  gRenderEngine->setScreenWidthHeight(width, height);
  // A floor value of 0 means there is nothing on screen to rebuild, so only the size is passed on.
  if (gDataManager->mCurrentFloor == 0) return;
  // JniSwitchFloor ends with the same three steps in the same order, and JniLoadBuildingData has
  // loadBuilding in place of loadFloor. Keep the three sequences alike when one of them changes.
  gRenderEngine->loadFloor();
  gRenderEngine->loadDraw();
  gRenderEngine->createFeaturesIndex();
}

// The number of text requests copied into the host's array: never more than
// it holds, so the host reads exactly the entries that were written.
jint JniDrawFrame(JNIEnv* env, jclass, jintArray out) {
  // Any value but 1 skips the frame. JniLoadBuildingData sets the flag to 0 at its start and back
  // to 1 at its end, so after a failed load nothing is drawn until a later load or parse raises it
  // again.
  if (gBuildingLoaded != 1) return 0;
  // The frame is drawn even when the host passes no array; only the handover of the text requests
  // below depends on one.
  gRenderEngine->drawIndoorMap(gFrameResult);
  if (gFrameResult.size() == 0 || out == nullptr) return 0;
  jsize capacity = env->GetArrayLength(out);
  jint* values = env->GetIntArrayElements(out, nullptr);
  jsize n = 0;
  // With 12 values and room for 10, ten are copied and 10 is returned. When the elements cannot be
  // obtained, n stays 0 and the host reads nothing.
  if (values != nullptr) {
    for (; n < capacity && static_cast<unsigned>(n) < gFrameResult.size(); n++) {
      values[n] = gFrameResult[n];
    }
    env->ReleaseIntArrayElements(out, values, 0);
  }
  env->DeleteLocalRef(out);
  return n;
}

void JniOperateBeforDraw(JNIEnv*, jclass) { gRenderEngine->operationBeforeDraw(); }

// --- Gestures and the camera (7 to 19) ----------------------------------------

void JniMapRotate(JNIEnv*, jclass, jfloat x, jfloat y, jfloat angle) {
  gRenderEngine->updateRotation(x, y, angle);
}

void JniMapTranslate(JNIEnv*, jclass, jfloat dx, jfloat dy) {
  // A drag on the screen has two components, so the third is given as 0. JniSetMapTranslate is the
  // native that takes all three from the host.
  gRenderEngine->updateTranslation(dx, dy, 0);
}

void JniMapScale(JNIEnv*, jclass, jfloat x, jfloat y, jfloat factor) {
  gRenderEngine->updateScale(x, y, factor);
}

void JniMapIncline(JNIEnv*, jclass, jfloat x, jfloat y, jfloat angle) {
  gRenderEngine->updateIncline(x, y, angle);
}

void JniSetMapRotate(JNIEnv*, jclass, jfloat rotation) { gRenderEngine->setRotation(rotation); }

void JniSetMapTranslate(JNIEnv*, jclass, jfloat x, jfloat y, jfloat z) {
  gRenderEngine->setTranslation(x, y, z);
}

void JniSetMapScale(JNIEnv*, jclass, jfloat scale) { gRenderEngine->setScale(scale); }

void JniSetMapIncline(JNIEnv*, jclass, jfloat incline) { gRenderEngine->setIncline(incline); }

void JniResetMap(JNIEnv*, jclass) {
  // Only rotation and incline are set to 0; this native does not touch the scale or the
  // translation.
  gRenderEngine->setRotation(0);
  gRenderEngine->setIncline(0);
}

jfloat JniGetMapRotate(JNIEnv*, jclass) { return gRenderEngine->getRotation(); }

jfloat JniGetMapIncline(JNIEnv*, jclass) { return gRenderEngine->getIncline(); }

jfloat JniGetMapScale(JNIEnv*, jclass) { return gRenderEngine->getScale(); }

jstring JniGetMapTranslate(JNIEnv* env, jclass) {
  // The vector has three components but the host gets only "x,y", so a value read here is not
  // enough to call JniSetMapTranslate with.
  _GLKVector3f t = gRenderEngine->getTranslation();
  return newPlainString(env, formatPair(t.x, t.y));
}

// --- Positions and conversions (20 to 23, 25, 26) -----------------------------

jboolean JniPositionInBuilding(JNIEnv*, jclass, jdouble lon, jdouble lat) {
  // Every non-zero answer counts as inside. The comparison reduces the engine's number to the two
  // values a jboolean may have.
  return gRenderEngine->positionInBuilding(lon, lat) != 0 ? JNI_TRUE : JNI_FALSE;
}

jdouble JniGetScaleUnit(JNIEnv*, jclass) { return gRenderEngine->getScaleUnit(); }

jint JniSetLocationCenter(JNIEnv*, jclass, jdouble lon, jdouble lat) {
  // World points carry the longitude in x and the latitude in y throughout this file, and
  // formatPair writes them out in that order. Swapping the two would compile without a warning.
  return gRenderEngine->setWorldCenter(IMVector3X<double>(lon, lat, 0));
}

jint JniSetScreenCenter(JNIEnv*, jclass, jdouble x, jdouble y) {
  return gRenderEngine->setScreenCenter(IMVector3X<double>(x, y, 0));
}

jstring JniConvertScreenToWorld(JNIEnv* env, jclass, jdouble x, jdouble y) {
  // The point goes in as screen coordinates and comes back with the longitude in x and the
  // latitude in y, the reverse of JniConvertWorldToScreen.
  IMVector3X<double> p = gRenderEngine->convertScreenToWorld(IMVector3X<double>(x, y, 0));
  return newPlainString(env, formatPair(p.x, p.y));
}

jstring JniConvertWorldToScreen(JNIEnv* env, jclass, jdouble lon, jdouble lat) {
  IMVector3X<double> p =
      gRenderEngine->convertWorldToScreen(IMVector3X<double>(lon, lat, 0), false);
  return newPlainString(env, formatPair(p.x, p.y));
}

// --- Loading and floors (33, 39) -------------------------------------------------

jint JniLoadBuildingData(JNIEnv* env, jclass, jstring buildingId, jint floor) {
  logAtLine(ANDROID_LOG_DEBUG, 489, __func__, "###### ---- JniLoadBuildingData in");
  // Lowered before the data is touched, so that JniDrawFrame on the GL thread starts no new frame
  // while the building is being replaced.
  gBuildingLoaded = 0;
  string id = readString(env, buildingId);
  // Zero means success. Any other code goes back to the host unchanged, the engine steps below do
  // not run, and the flag stays at 0.
  int rc = gDataManager->loadDataForRender(id, floor);
  if (rc != 0) {
    logAtLine(ANDROID_LOG_DEBUG, 504, __func__, "#######loadData ERROR");
    return rc;
  }
  logAtLine(ANDROID_LOG_DEBUG, 496, __func__, "#######loadData OK");
  gRenderEngine->loadBuilding();
  gRenderEngine->loadDraw();
  gRenderEngine->createFeaturesIndex();
  // Raised last, after the three engine steps. Moving it up would let the GL thread start a frame
  // on a scene that is not complete.
  gBuildingLoaded = 1;
  return rc;
}

// A floor is built into GL buffers: from a thread without a current context
// the buffers would silently stay empty and the floor on screen would be
// lost, so such a call is refused and changes nothing.
jint JniSwitchFloor(JNIEnv*, jclass, jint floor) {
  IMLOG_TRACE("Time --------------  JniSwitchFloor");
  IMLOGE("#######floorIndex:%d", floor);
  if (eglGetCurrentContext() == EGL_NO_CONTEXT) {
    IndoorLog::printAt(ANDROID_LOG_ERROR, __FILE__, __LINE__, __func__, "\"%s\"=%d",
                       "no GL context is current on this thread: floor not switched", floor);
    return -1;
  }
  // The engine's loadFloor takes no floor number, so the floor has to be chosen in the data
  // manager first. When that fails, the host gets -1 and none of the engine steps run.
  if (gDataManager->loadFloor(floor) == nullptr) return -1;
  // The code of this step is what the host receives; the two steps after it run regardless of it.
  int rc = gRenderEngine->loadFloor();
  gRenderEngine->loadDraw();
  gRenderEngine->createFeaturesIndex();
  return rc;
}

// --- Taps, animation, current building and floor (44, 56 to 58) ----------------

// The identifier of the feature under the point; a custom marker image is
// marked with a trailing ";". A hit without an identifier gives null.
jstring JniSelectXY(JNIEnv* env, jclass, jfloat x, jfloat y) {
  IMLOGD("#######selectXY, x:%f, y:%f", x, y);
  IMVector3X<double> point(x, y, 0);
  // The feature's tree may be retired by a floor switch on the GL thread;
  // the scene lock keeps it alive until its identifier is copied.
  IMAutoLock sceneGuard(&gRenderEngine->mSceneLock);
  // Deleted custom shapes are freed by the GL thread once its lists let go
  // of them, and replaced extension objects at once: their list locks keep
  // a hit alive until its identifier is copied.
  IMAutoLock customGuard(&gDataManager->getCurrentCustomFeature()->mLock);
  // The locks are taken in the order scene, custom shapes, extension objects, and the guards
  // release them in reverse on every return. Code that needs more than one of them has to keep
  // this order, or two threads could wait for each other.
  IMAutoLock extensionGuard(&gDataManager->getCurrentExtensionFeature()->mLock);
  IMFeature* feature = gRenderEngine->hitTest(point);
  // Nothing under the point gives an empty string, which the host can tell apart from the null of
  // a hit without an identifier.
  if (feature == nullptr) return newPlainString(env, string());
  // The type is remembered first because it decides both the answer for a missing identifier and
  // the suffix.
  bool marker = feature->mType == IndoorMap::kFeatureCustomImage;
  // A null character pointer is what counts as having no identifier. A custom image then gives ";"
  // alone and any other feature gives null, while a custom image with identifier "m1" gives "m1;".
  if (feature->mId.c_str() == nullptr) return marker ? newPlainString(env, string(";")) : nullptr;
  // This copy has to be made while the three guards are held; the feature itself must not be used
  // after the function returns.
  string text = feature->mId;
  if (marker) text += ";";
  return newPlainString(env, text);
}

jint JniGetAnimationDistance(JNIEnv*, jclass) { return gRenderEngine->getAnimationDistance(); }

jstring JniGetCurrentBuildingId(JNIEnv* env, jclass) {
  return newPlainString(env, gDataManager->getCurrentBuildingId());
}

jint JniGetCurrentFloorNo(JNIEnv*, jclass) { return gRenderEngine->getFloorNo(); }

// --- Location point (59, 60) ------------------------------------------------------

jint JniSetLocatingPosition(JNIEnv*, jclass, jdouble lon, jdouble lat, jint floor, jdouble heading,
                            jdouble extra) {
  IMLOGD("#######lng:%lf, lat:%lf, floor:%d, direct:%lf", lon, lat, floor, heading);
  // The floor number travels in the z component of the point and is not a height. Heading and
  // extra arrive as doubles and are narrowed to float.
  gRenderEngine->setLocationPoint(IMVector3X<double>(lon, lat, floor), static_cast<float>(heading),
                                  static_cast<float>(extra));
  return 0;
}

void JniClearLocatingPosition(JNIEnv*, jclass) { gRenderEngine->clearLocationPoint(); }

// --- Building data, cache and queries (27 to 38) ----------------------------

void JniParseBuildingData(JNIEnv* env, jclass, jbyteArray data, jboolean makeCurrent) {
  if (data == nullptr) return;
  jsize length = env->GetArrayLength(data);
  jbyte* bytes = env->GetByteArrayElements(data, nullptr);
  if (bytes != nullptr) {
    // The byte pointer is valid only until ReleaseByteArrayElements, so the parser has to be done
    // with the bytes when it returns.
    int rc = gDataManager->parseResponseData(reinterpret_cast<unsigned char*>(bytes), length,
                                             makeCurrent == JNI_TRUE);
    // Only a building that really became current may be drawn.
    if (makeCurrent == JNI_TRUE && rc == 0 && gDataManager->hasCurrentBuilding()) {
      // The flag is only raised in this native and never lowered. After a failed parse, or one
      // that was not to become current, it keeps its value, so a building already on screen goes
      // on being drawn.
      gBuildingLoaded = 1;
    }
    env->ReleaseByteArrayElements(data, bytes, 0);
  }
  env->DeleteLocalRef(data);
}

void JniSetAppDataPath(JNIEnv* env, jclass, jstring path) {
  string text = readString(env, path);
  // In this file the pointer becomes null only in JNI_OnUnload. The argument is read before the
  // test, so its reference is let go in either case.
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
  // Null tells the host that there is no data manager. With a manager but nothing cached,
  // formatJoin gives an empty string instead.
  if (gDataManager == nullptr) return nullptr;
  return newCorrectedString(env, formatJoin(gDataManager->getCachedBuildingIds()));
}

jint JniGetBuildingDataVersion(JNIEnv* env, jclass, jstring buildingId) {
  // The host gets the data manager's number unchanged; this native adds no error code of its own.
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
    // Each floor becomes "number,short name,long name", and ";" stands between floors: -1 with
    // "B1" and "Basement", then 1 with "F1" and "Ground", give "-1,B1,Basement;1,F1,Ground". A
    // building without floors gives an empty string.
    for (unsigned i = 0; i < floors.size(); i++) {
      // The longest int, -2147483648, takes 11 characters; with the comma and the terminator that
      // is 13 of the 16 bytes.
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
    // A floor count of 0 is taken to mean that there is no information about the building, and the
    // host receives an empty string.
    if (info.floorCount != 0) {
      // Two ints of at most 11 characters, two commas and the terminator need 25 bytes. A building
      // "b7" named "Mall" and "Centre" with 4 floors and default floor 1 becomes
      // "b7,Mall,Centre,4,1".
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
    // The separator is part of the format for every entry but the first, so -1, 1 and 2 give
    // "-1;1;2". The longest entry needs 13 bytes including the terminator.
    snprintf(number, sizeof number, i > 0 ? ";%d" : "%d", numbers[i]);
    out += number;
  }
  return newCorrectedString(env, out);
}

// --- Route (45 to 47, 90) ----------------------------------------------------
// The route natives reach the data manager through the engine's
// mDataManager, which is gDataManager itself; calling it directly also works
// before the host has loaded styles.

jint JniSetRouteData(JNIEnv* env, jclass, jstring json) {
  string text = readString(env, json);
  IMLOGD("#######setRouteData:%s", text.text());
  // The pointer belongs to the local text, which lives until this native returns.
  gDataManager->setRouteData(text.text());
  // The result is -1 whatever the data manager did with the text, so the host must not read it as
  // a failure. JniClearRouteData likewise returns a fixed value, 0.
  return -1;
}

jint JniClearRouteData(JNIEnv*, jclass) {
  gDataManager->clearRouteData();
  return 0;
}

jstring JniGetRouteData(JNIEnv* env, jclass) {
  return newPlainString(env, gDataManager->getRouteJson());
}

jstring JniGetRouteDataForAR(JNIEnv* env, jclass, jstring text, jint floor) {
  return newPlainString(env, gDataManager->getRoutedataOnFloorForAR(readString(env, text), floor));
}

// --- Search (61 to 67, 71) ---------------------------------------------------

// The searches hand back the search object's shared result list; its lock
// stays held until the list is converted, so a search on another host thread
// cannot replace the list meanwhile.
jobject JniSearchByName(JNIEnv* env, jclass, jstring name, jint floor) {
  // The argument is converted before the lock is taken, so the lock covers just the search and the
  // conversion of its list. The same order is used in every search here that returns the shared
  // list.
  string words = readString(env, name);
  IMAutoLock searchGuard(gDataManager->searchLock());
  // The Java list is finished before searchGuard is destroyed, because the return value is
  // computed first. Releasing the lock between the search and the conversion would leave the
  // pointer open to a search on another thread.
  return newResultList(env, gDataManager->searchByName(words, floor));
}

jobject JniSearchByType(JNIEnv* env, jclass, jstring type, jint floor) {
  string text = readString(env, type);
  IMAutoLock searchGuard(gDataManager->searchLock());
  return newResultList(env, gDataManager->searchByType(text, floor));
}

jobject JniSearchByID(JNIEnv* env, jclass, jstring id) {
  string text = readString(env, id);
  IMAutoLock searchGuard(gDataManager->searchLock());
  return newResultList(env, gDataManager->searchByID(text));
}

jobject JniSearchByDistance(JNIEnv* env, jclass, jdouble lon, jdouble lat, jint floor,
                            jdouble distance, jint count) {
  // This search fills a vector that belongs to the call instead of the shared result list, so no
  // search lock is taken here.
  vector<IMSearchResultItem> items;
  // The floor comes ahead of the position in this call, while the host passes it after the
  // position.
  gDataManager->searchByDistance(items, floor, lon, lat, distance, count);
  return newResultList(env, &items);
}

jobject JniSearchByDistanceAndCat(JNIEnv* env, jclass, jdouble lon, jdouble lat, jint floor,
                                  jdouble distance, jstring categoryText, jint count) {
  vector<string> categories = readList(env, categoryText, true);
  vector<IMSearchResultItem> items;
  // The overload with categories takes them between the distance and the count; the rest matches
  // JniSearchByDistance.
  gDataManager->searchByDistance(items, floor, lon, lat, distance, categories, count);
  return newResultList(env, &items);
}

jobject JniSearchByIDAndCat(JNIEnv* env, jclass, jstring id, jdouble distance, jstring categoryText,
                            jint count) {
  string place = readString(env, id);
  vector<string> categories = readList(env, categoryText, true);
  vector<IMSearchResultItem> items;
  // A place identifier stands in for the floor and position that the other distance searches pass.
  // The results again go into a vector of this call.
  gDataManager->searchByDistance(items, place, distance, categories, count);
  return newResultList(env, &items);
}

jobject JniSearchByCategories(JNIEnv* env, jclass, jstring categoryText, jint floor) {
  vector<string> categories = readList(env, categoryText, false);
  // This variant returns the shared list, unlike the distance searches with categories above, so
  // it needs the lock until the conversion is done.
  IMAutoLock searchGuard(gDataManager->searchLock());
  return newResultList(env, gDataManager->searchByCategories(categories, floor));
}

jstring JniGetAllSearchType(JNIEnv* env, jclass) {
  return newCorrectedString(env, formatJoin(gDataManager->getAllSearchTypes()));
}

// --- Extension data (75, 77, 78) --------------------------------------------

void JniSetExtensionData(JNIEnv* env, jclass, jbyteArray data) {
  if (data == nullptr) {
    // A null array is passed on as null data of length 0 and not ignored, unlike in
    // JniParseBuildingData, so the data manager does hear about it.
    gDataManager->setExtensionData(nullptr, 0);
    return;
  }
  jsize length = env->GetArrayLength(data);
  jbyte* bytes = env->GetByteArrayElements(data, nullptr);
  // When the bytes cannot be obtained the data manager is not called, so a failed access is not
  // mistaken for the null array that is passed on above.
  if (bytes != nullptr) {
    gDataManager->setExtensionData(reinterpret_cast<unsigned char*>(bytes), length);
    env->ReleaseByteArrayElements(data, bytes, 0);
  }
  env->DeleteLocalRef(data);
}

void JniSetDrawExtensionEnable(JNIEnv*, jclass, jboolean on) {
  gDataManager->setDrawExtensionEnable(on == JNI_TRUE);
}

jstring JniGetExtensionDetail(JNIEnv* env, jclass, jstring id) {
  return newPlainString(env, gDataManager->getExtensionDetail(readString(env, id)));
}

// --- Custom shapes (82 to 87) ------------------------------------------------

// Turns host ARGB pixels into RGBA bytes in place (defined with the icon natives).
void swapPixelChannels(jint* pixels, jsize count);

// Lets createPolyShape handle the arrays once for lines and polygons. The parameters are
// longitudes, latitudes, floor, point count and identifier. Floor and count are both ints, so the
// compiler would not notice if they were swapped.
typedef int (IMData::IMDataManager::*PolyCreator)(double*, double*, int, int, string);

// The point count is the length of the longitudes; latitudes that do not
// cover it are refused rather than read past.
jint createPolyShape(JNIEnv* env, jdoubleArray xs, jdoubleArray ys, jint floor, jstring id,
                     PolyCreator create) {
  // Read ahead of the null test, so that the string's local reference is let go on the early
  // return too.
  string text = readString(env, id);
  if (xs == nullptr || ys == nullptr) return -1;
  jsize n = env->GetArrayLength(xs);
  jint rc = -1;
  // Three longitudes with four latitudes are accepted, and the count passed on is 3. Four
  // longitudes with three latitudes are refused and leave the result at -1.
  if (env->GetArrayLength(ys) >= n) {
    jdouble* lons = env->GetDoubleArrayElements(xs, nullptr);
    jdouble* lats = env->GetDoubleArrayElements(ys, nullptr);
    if (lons != nullptr && lats != nullptr)
      rc = (gDataManager->*create)(lons, lats, floor, n, text);
    // Each array is released on its own, because one may have been obtained while the other was
    // not.
    if (lons != nullptr) env->ReleaseDoubleArrayElements(xs, lons, 0);
    if (lats != nullptr) env->ReleaseDoubleArrayElements(ys, lats, 0);
  }
  env->DeleteLocalRef(xs);
  env->DeleteLocalRef(ys);
  return rc;
}

jint JniCreateCustomPolyline(JNIEnv* env, jclass, jdoubleArray xs, jdoubleArray ys, jint floor,
                             jstring id) {
  return createPolyShape(env, xs, ys, floor, id, &IMData::IMDataManager::createCustomPolyline);
}

jint JniCreateCustomPolygon(JNIEnv* env, jclass, jdoubleArray xs, jdoubleArray ys, jint floor,
                            jstring id) {
  return createPolyShape(env, xs, ys, floor, id, &IMData::IMDataManager::createCustomPolygon);
}

jint JniCreateCustomPointImage(JNIEnv* env, jclass, jstring imageName, jintArray pixels, jint width,
                               jint height, jint anchorX, jint anchorY, jdouble lon, jdouble lat,
                               jint floor, jstring id) {
  // Both strings are read before the test for missing pixels, so their references are let go on
  // that path as well.
  string name = readString(env, imageName);
  string marker = readString(env, id);
  if (pixels == nullptr) return -1;
  jsize count = env->GetArrayLength(pixels);
  IMLOGD("datalen+0=%d", static_cast<int>(count));
  // This stays the answer when the array is too short or its elements cannot be obtained;
  // otherwise the data manager's code replaces it.
  jint rc = -1;
  // The engine copies width x height pixels: a shorter array is refused.
  if (IMHostArguments::pixelsCover(width, height, count)) {
    jint* elements = env->GetIntArrayElements(pixels, nullptr);
    if (elements != nullptr) {
      swapPixelChannels(elements, count);
      // The marker identifier comes before the position in this call, although it is the last
      // argument the host passes. The pixel pointer is valid only until the release below.
      rc = gDataManager->createCustomPointImage(name, reinterpret_cast<unsigned char*>(elements),
                                                width, height, anchorX, anchorY, marker, lon, lat,
                                                floor);
      env->ReleaseIntArrayElements(pixels, elements, 0);
    }
  }
  env->DeleteLocalRef(pixels);
  return rc;
}

jint JniModifyCustomShape(JNIEnv* env, jclass, jstring id, jint property, jstring value) {
  string shape = readString(env, id);
  // The value stays text here: this native does not look at what the property number selects, it
  // only hands both on.
  return gDataManager->modifyCustomShape(shape, property, readString(env, value));
}

jint JniDeleteCustomShape(JNIEnv* env, jclass, jstring id) {
  return gDataManager->deleteCustomShape(readString(env, id));
}

jint JniModifyMarkerPosition(JNIEnv* env, jclass, jstring id, jdouble lon, jdouble lat,
                             jint floor) {
  return gDataManager->modifyMarkerPosition(readString(env, id), lon, lat, floor);
}

// --- Extension texts (73, 74, 76) -------------------------------------------

// The texts of the last jniDrawExtension as an F-list; their colours go into
// the host's array, as many as it holds.
jstring JniGetOutDoorText(JNIEnv* env, jclass, jintArray colours) {
  vector<string> texts;
  // All texts are returned, even when the colour array is shorter. Entry i of the list belongs to
  // colours[i] as far as that array reaches.
  for (unsigned i = 0; i < gExtensionResult.size(); i++) texts.push_back(gExtensionResult[i].text);
  if (colours != nullptr) {
    jsize capacity = env->GetArrayLength(colours);
    jint* values = env->GetIntArrayElements(colours, nullptr);
    if (values != nullptr) {
      for (jsize i = 0; i < capacity && static_cast<unsigned>(i) < gExtensionResult.size(); i++) {
        values[i] = static_cast<jint>(gExtensionResult[i].color);
      }
      env->ReleaseIntArrayElements(colours, values, 0);
    }
    env->DeleteLocalRef(colours);
  }
  return newCorrectedString(env, formatList(texts, ";"));
}

// The host's rendered extension texts: width x height ARGB pixels and one
// width per text. A pixel array smaller than the texture is refused; the
// engine reads no more widths than the host sent.
void JniSetOutDoorText(JNIEnv* env, jclass, jintArray pixels, jfloatArray widths, jfloat textHeight,
                       jint width, jint height) {
  // A missing array counts as length 0, which lets both checks below run without a separate null
  // case.
  jsize pixelCount = pixels != nullptr ? env->GetArrayLength(pixels) : 0;
  jsize widthCount = widths != nullptr ? env->GetArrayLength(widths) : 0;
  // Rows of texts are textHeight apart: a height that is not a finite,
  // non-negative number of pixels would place every text nowhere.
  bool fits = IMHostArguments::pixelsCover(width, height, pixelCount) &&
              IMHostArguments::usableTextHeight(textHeight);
  if (!fits) {
    IMLOGD("pixels=%d,width=%d,height=%d", static_cast<int>(pixelCount), width, height);
  } else {
    jint* elements = env->GetIntArrayElements(pixels, nullptr);
    // The widths are optional. Without them the engine gets a null pointer together with a count
    // of 0, so the pointer and the count always agree.
    jfloat* values = widths != nullptr ? env->GetFloatArrayElements(widths, nullptr) : nullptr;
    if (elements != nullptr) {
      // Swaps the whole array and not just the width x height pixels the texture needs; an array
      // longer than that comes back to the host swapped to its end.
      swapPixelChannels(elements, pixelCount);
      gRenderEngine->updateExtensionTextTexture(reinterpret_cast<unsigned char*>(elements), values,
                                                textHeight, width, height,
                                                values != nullptr ? widthCount : 0);
      env->ReleaseIntArrayElements(pixels, elements, 0);
    }
    if (values != nullptr) env->ReleaseFloatArrayElements(widths, values, 0);
  }
  if (pixels != nullptr) env->DeleteLocalRef(pixels);
  if (widths != nullptr) env->DeleteLocalRef(widths);
}

jint JniDrawExtension(JNIEnv*, jclass) {
  // Fills the list that JniGetOutDoorText reads, so the host has to call this native first. The
  // count returned here tells it how many colours to make room for.
  gRenderEngine->drawExtension(gExtensionResult);
  return static_cast<jint>(gExtensionResult.size());
}

// --- Switches, conversions and floor texts (79, 88 to 92) --------------------

void JniSetLogOpen(JNIEnv*, jclass, jboolean on) { IndoorLog::setDebug(on == JNI_TRUE); }

jstring JniLngLatToMeter(JNIEnv* env, jclass, jdouble lon, jdouble lat) {
  IMVector3X<double> p = gDataManager->longLatToMeters(lon, lat, 0);
  return newPlainString(env, formatPair(p.x, p.y));
}

jstring JniMeterToLngLat(JNIEnv* env, jclass, jdouble x, jdouble y) {
  IMVector3X<double> p = gDataManager->meterToLongLat(IMVector3X<double>(x, y, 0));
  // Gives "longitude,latitude" with six decimals. A step in the last decimal of the latitude is
  // about 0.11 m on the ground, so a point converted to degrees and back through these texts can
  // shift by that order.
  return newPlainString(env, formatPair(p.x, p.y));
}

jstring JniGetDoorCoords(JNIEnv* env, jclass, jstring doorText) {
  // The result conversion makes the words safe for the VM; correcting the
  // argument first would turn characters outside the basic plane into '?'.
  return newPlainString(env, gDataManager->parseDoorData(readString(env, doorText)));
}

jstring JniGetFloorOutline(JNIEnv* env, jclass) {
  return newPlainString(env, gDataManager->getCurrentFloorOutline());
}

// --- Labels, icons, feature marks and centring (24, 40 to 44, 48 to 55, 68 to
// 70, 72, 81) ---------------------------------------------------------------

// Host pixels are ARGB integers; the engine reads RGBA bytes. Swapping bytes
// 0 and 2 of each element turns one into the other in place, so the host's
// array holds the swapped values after the release.
void swapPixelChannels(jint* pixels, jsize count) {
  // On a little-endian machine the pixel 0xFF102030 lies in memory as 30 20 10 FF; after the swap
  // it reads 10 20 30 FF, which is red, green, blue, alpha. Green and alpha stay where they are. A
  // second call on the same array undoes the first.
  unsigned char* bytes = reinterpret_cast<unsigned char*>(pixels);
  for (jsize i = 0; i < count; i++) {
    // The index is widened before it is multiplied. As a 32-bit int, 4 * i would overflow from i =
    // 536870912 on.
    unsigned char* p = bytes + 4 * static_cast<size_t>(i);
    unsigned char t = p[0];
    p[0] = p[2];
    p[2] = t;
  }
}

// setFeatureStatus takes a list of identifiers; this wraps the single one that the route and
// selection natives receive.
vector<string> oneId(const string& id) {
  vector<string> ids;
  ids.push_back(id);
  return ids;
}

void JniSetFeatureCenter(JNIEnv* env, jclass, jstring idText) {
  vector<string> ids = readList(env, idText, false);
  // A list of several identifiers and a single one go to different engine calls. An empty list
  // makes neither.
  if (ids.size() > 1) {
    for (unsigned i = 0; i < ids.size(); i++) IMLOGE("####### feature:%s", ids[i].text());
    gRenderEngine->setFeaturesCenter(ids);
  } else if (ids.size() == 1) {
    gRenderEngine->setFeatureCenter(ids[0]);
  }
  // Called in every case, also after an empty list, and its value is dropped.
  gRenderEngine->getScaleUnit();
}

jstring JniLoadFeatureNames(JNIEnv* env, jclass) {
  vector<string> names;
  gRenderEngine->getShopNames(names);
  // The separator is a blank and a semicolon here, so "A" and "B" give "A ;B ;". A host that
  // splits at ";" alone is left with the blank at the end of each name.
  return newCorrectedString(env, formatList(names, " ;"));
}

// The four lists go into the host's arrays from index 0, never past the end
// of an array.
void JniLoadFeatureAttrib(JNIEnv* env, jclass, jfloatArray sizes, jintArray colours,
                          jintArray styleValues, jintArray charCounts) {
  // Local copies of the engine's values, so the host's arrays are written only after the engine
  // call has finished.
  vector<float> sizeList;
  vector<unsigned> colourList;
  vector<int> valueList;
  vector<int> countList;
  gRenderEngine->getShopNameParams(sizeList, colourList, valueList, countList);
  // The number of sizes sets the upper limit for all four arrays.
  jsize n = static_cast<jsize>(sizeList.size());
  // Gives the number of entries to copy: the smallest of n, the host array's length and the list's
  // own length. With 8 sizes, 7 colours and a host array of 6, it is 6. A null array gives 0, and
  // the copy is skipped.
  auto fit = [env, n](jarray array, jsize available) {
    if (array == nullptr) return static_cast<jsize>(0);
    jsize length = env->GetArrayLength(array);
    jsize k = n < length ? n : length;
    return k < available ? k : available;
  };
  jsize k = fit(sizes, n);
  // SetFloatArrayRegion throws when the range does not fit the array, which the limit from fit
  // rules out. It copies directly, so there are no elements to release afterwards.
  if (k > 0) env->SetFloatArrayRegion(sizes, 0, k, sizeList.data());
  // Colours are unsigned here, while Java has only a signed int. The cast below passes the same
  // bits, so 0xFF000000 arrives in the host as -16777216.
  k = fit(colours, static_cast<jsize>(colourList.size()));
  if (k > 0)
    env->SetIntArrayRegion(colours, 0, k, reinterpret_cast<const jint*>(colourList.data()));
  k = fit(styleValues, static_cast<jsize>(valueList.size()));
  if (k > 0) env->SetIntArrayRegion(styleValues, 0, k, valueList.data());
  k = fit(charCounts, static_cast<jsize>(countList.size()));
  if (k > 0) env->SetIntArrayRegion(charCounts, 0, k, countList.data());
  if (sizes) env->DeleteLocalRef(sizes);
  if (colours) env->DeleteLocalRef(colours);
  if (styleValues) env->DeleteLocalRef(styleValues);
  if (charCounts) env->DeleteLocalRef(charCounts);
}

void JniSetTextureParas(JNIEnv*, jclass, jfloat charHeight, jint width, jint height) {
  gRenderEngine->setTexureParams(charHeight, width, height);
  // Both restore steps run on each call, after the new texture parameters are in place.
  gRenderEngine->restoreFeaturePopStatus();
  gRenderEngine->restoreFeatureColor();
}

// The pixel array must hold every icon the sizes describe; a shorter one is
// refused rather than read past.
void JniSetIconsImage(JNIEnv* env, jclass, jintArray pixels, jintArray widths, jintArray heights,
                      jint count, jstring names) {
  string nameText = readString(env, names);
  jsize nw = widths ? env->GetArrayLength(widths) : 0;
  jsize nh = heights ? env->GetArrayLength(heights) : 0;
  jsize np = pixels ? env->GetArrayLength(pixels) : 0;
  // Becomes the smallest of the count and the two array lengths, with a negative count taken as 0:
  // a count of 5 with 4 widths and 6 heights gives 4. The engine therefore never gets a count that
  // reaches past either array.
  jint n = count < 0 ? 0 : count;
  if (n > nw) n = nw;
  if (n > nh) n = nh;
  jint* w = widths ? env->GetIntArrayElements(widths, nullptr) : nullptr;
  jint* h = heights ? env->GetIntArrayElements(heights, nullptr) : nullptr;
  // Missing widths or heights give -1, which the test below refuses in the same way as a negative
  // answer from iconPixels.
  long long needed = w && h ? IMHostArguments::iconPixels(w, h, n, np) : -1;
  if (w && h && needed >= 0 && needed <= np) {
    // Without a pixel array np is 0, so this point is reached only when needed is 0 too; the
    // engine then gets a null pixel pointer.
    jint* p = pixels ? env->GetIntArrayElements(pixels, nullptr) : nullptr;
    if (p) swapPixelChannels(p, np);
    gRenderEngine->setIconsImage(p, w, h, n, nameText.text());
    if (p) env->ReleaseIntArrayElements(pixels, p, 0);
  } else {
    IMLOGE("icon pixels=%d, needed=%lld", static_cast<int>(np), needed);
  }
  // Outside the branch on purpose: the widths and heights were obtained before the test and have
  // to be released whether or not the icons were accepted.
  if (w) env->ReleaseIntArrayElements(widths, w, 0);
  if (h) env->ReleaseIntArrayElements(heights, h, 0);
  if (pixels) env->DeleteLocalRef(pixels);
  if (widths) env->DeleteLocalRef(widths);
  if (heights) env->DeleteLocalRef(heights);
}

void JniSetRouteStart(JNIEnv* env, jclass, jstring id) {
  string text = readString(env, id);
  // Cleared first so that the mark moves to the new feature; without this the earlier start could
  // keep it as well.
  gRenderEngine->clearFeatureStatus(IMRenderEngine::kStatusRouteStart);
  gRenderEngine->setFeatureStatus(oneId(text), IMRenderEngine::kStatusRouteStart);
}

void JniClearRouteStart(JNIEnv*, jclass) {
  gRenderEngine->clearFeatureStatus(IMRenderEngine::kStatusRouteStart);
}

void JniSetRouteStop(JNIEnv* env, jclass, jstring id) {
  string text = readString(env, id);
  // Works like JniSetRouteStart with the status of the destination, so setting one end of the
  // route names only that end's status.
  gRenderEngine->clearFeatureStatus(IMRenderEngine::kStatusRouteStop);
  gRenderEngine->setFeatureStatus(oneId(text), IMRenderEngine::kStatusRouteStop);
}

void JniClearRouteStop(JNIEnv*, jclass) {
  gRenderEngine->clearFeatureStatus(IMRenderEngine::kStatusRouteStop);
}

void JniClearSelected(JNIEnv*, jclass) {
  gRenderEngine->clearFeatureStatus(IMRenderEngine::kStatusSelected);
}

void JniSetFeatureColor(JNIEnv* env, jclass, jstring idText, jstring colour) {
  // One colour applies to the whole list of identifiers. JniClearFeatureColor, in contrast, passes
  // its text on as one identifier and does not split it.
  vector<string> ids = readList(env, idText, false);
  string colourText = readString(env, colour);
  gRenderEngine->setFeatureColor(ids, colourText);
}

void JniClearFeatureColor(JNIEnv* env, jclass, jstring id) {
  gRenderEngine->clearFeatureColor(readString(env, id));
}

void JniClearSearchResult(JNIEnv*, jclass) {
  gRenderEngine->clearFeatureStatus(IMRenderEngine::kStatusSearchResult);
}

jint JniSelectFeature(JNIEnv* env, jclass, jstring id) {
  string text = readString(env, id);
  // The selection is replaced and not extended: the old mark goes before the new one is set.
  // JniSelectFeatures is the native for marking several at once.
  gRenderEngine->clearFeatureStatus(IMRenderEngine::kStatusSelected);
  gRenderEngine->setFeatureStatus(oneId(text), IMRenderEngine::kStatusSelected);
  // A fixed value that does not say whether the feature was found, so the host must not take it
  // for an error.
  return -1;
}

jint JniSelectFeatures(JNIEnv* env, jclass, jstring idText) {
  IndoorLog::printAt(ANDROID_LOG_ERROR, __FILE__, __LINE__, __func__, "\"%s\"=%s",
                     "###### ----  in", "###### ----  in");
  vector<string> ids = readList(env, idText, false);
  // Cleared once for the whole list. Clearing for each identifier would leave only the last one
  // selected.
  gRenderEngine->clearFeatureStatus(IMRenderEngine::kStatusSelected);
  gRenderEngine->setFeatureStatus(ids, IMRenderEngine::kStatusSelected);
  return -1;
}

jint JniSelectSearch(JNIEnv* env, jclass, jstring idText) {
  vector<string> ids = readList(env, idText, false);
  // Search results have a status of their own, so this call does not name the selection or the
  // route marks.
  gRenderEngine->clearFeatureStatus(IMRenderEngine::kStatusSearchResult);
  gRenderEngine->setFeatureStatus(ids, IMRenderEngine::kStatusSearchResult);
  // Always 0, where the two selection natives always return -1; none of these values reports how
  // the call went.
  return 0;
}

void JniUpdateTextTexture(JNIEnv* env, jclass, jintArray pixels, jfloatArray widths,
                          jintArray rects) {
  // All three arrays are optional, so a missing one is counted as empty from the start.
  jsize np = pixels ? env->GetArrayLength(pixels) : 0;
  jsize nw = widths ? env->GetArrayLength(widths) : 0;
  jsize nr = rects ? env->GetArrayLength(rects) : 0;
  jint* p = pixels ? env->GetIntArrayElements(pixels, nullptr) : nullptr;
  jfloat* w = widths ? env->GetFloatArrayElements(widths, nullptr) : nullptr;
  jint* r = rects ? env->GetIntArrayElements(rects, nullptr) : nullptr;
  if (p) swapPixelChannels(p, np);
  // Every pointer travels with its own size, and a null pointer with size 0. The pixel size is
  // given in bytes, the other two as numbers of elements. The call is made even when all three
  // arrays are missing.
  gRenderEngine->updateTextTexture(reinterpret_cast<unsigned char*>(p),
                                   p ? IMHostArguments::pixelBytes(np) : 0, w, w ? nw : 0, r,
                                   r ? nr : 0);
  if (p) env->ReleaseIntArrayElements(pixels, p, 0);
  if (w) env->ReleaseFloatArrayElements(widths, w, 0);
  if (r) env->ReleaseIntArrayElements(rects, r, 0);
  if (pixels) env->DeleteLocalRef(pixels);
  if (widths) env->DeleteLocalRef(widths);
  if (rects) env->DeleteLocalRef(rects);
}

// The pixel array must cover width x height pixels.
jint JniSetIconByInterface(JNIEnv* env, jclass, jintArray pixels, jint width, jint height,
                           jstring name) {
  // Read before the null test so that its reference is let go on the early return.
  string id = readString(env, name);
  if (pixels == nullptr) return -1;
  jsize np = env->GetArrayLength(pixels);
  // Remains the answer when the array does not cover the icon or its elements cannot be obtained.
  jint rc = -1;
  if (IMHostArguments::pixelsCover(width, height, np)) {
    jint* p = env->GetIntArrayElements(pixels, nullptr);
    if (p) {
      swapPixelChannels(p, np);
      rc =
          gRenderEngine->setIconByInterface(reinterpret_cast<unsigned char*>(p), width, height, id);
      env->ReleaseIntArrayElements(pixels, p, 0);
    }
  }
  env->DeleteLocalRef(pixels);
  return rc;
}

// The casts are needed because JNINativeMethod takes non-const names and untyped function
// pointers. They also hide mismatches: a signature such as "(DD)Z" has to agree by hand with a
// function that takes two jdouble after the environment and class and returns jboolean.
#define IM_NATIVE(name, signature, function) \
  { const_cast<char*>(name), const_cast<char*>(signature), reinterpret_cast<void*>(function) }

// The registration table, in the order of the host class's declarations.
JNINativeMethod gNativeMethods[] = {
    IM_NATIVE("jniGetAllFeatureNameOnFloor", "()Ljava/lang/String;", JniGetAllFeatureNameOnFloor),
    IM_NATIVE("jniGetAllFeatureCMSIDOnFloor", "()Ljava/lang/String;", JniGetAllFeatureCMSIDOnFloor),
    IM_NATIVE("jniGetAllFeaturePropertyOnFloor", "([D[D[I)Ljava/lang/String;",
              JniGetAllFeaturePropertyOnFloor),
    IM_NATIVE("jniLoadStyle", "(Ljava/lang/String;Ljava/lang/String;)V", JniLoadStyle),
    IM_NATIVE("jniSurfaceChanged", "(II)V", JniSurfaceChanged),
    IM_NATIVE("jniDrawFrame", "([I)I", JniDrawFrame),
    IM_NATIVE("jniMapRotate", "(FFF)V", JniMapRotate),
    IM_NATIVE("jniMapTranslate", "(FF)V", JniMapTranslate),
    IM_NATIVE("jniMapScale", "(FFF)V", JniMapScale),
    IM_NATIVE("jniMapIncline", "(FFF)V", JniMapIncline),
    IM_NATIVE("jniSetMapRotate", "(F)V", JniSetMapRotate),
    IM_NATIVE("jniSetMapTranslate", "(FFF)V", JniSetMapTranslate),
    IM_NATIVE("jniSetMapScale", "(F)V", JniSetMapScale),
    IM_NATIVE("jniSetMapIncline", "(F)V", JniSetMapIncline),
    IM_NATIVE("jniResetMap", "()V", JniResetMap),
    IM_NATIVE("jniGetMapRotate", "()F", JniGetMapRotate),
    IM_NATIVE("jniGetMapIncline", "()F", JniGetMapIncline),
    IM_NATIVE("jniGetMapScale", "()F", JniGetMapScale),
    IM_NATIVE("jniGetMapTranslate", "()Ljava/lang/String;", JniGetMapTranslate),
    IM_NATIVE("jniPositionInBuilding", "(DD)Z", JniPositionInBuilding),
    IM_NATIVE("jniGetScaleUnit", "()D", JniGetScaleUnit),
    IM_NATIVE("jniSetLocationCenter", "(DD)I", JniSetLocationCenter),
    IM_NATIVE("jniSetScreenCenter", "(DD)I", JniSetScreenCenter),
    IM_NATIVE("jniSetFeatureCenter", "(Ljava/lang/String;)V", JniSetFeatureCenter),
    IM_NATIVE("jniConvertScreenToWorld", "(DD)Ljava/lang/String;", JniConvertScreenToWorld),
    IM_NATIVE("jniConvertWorldToScreen", "(DD)Ljava/lang/String;", JniConvertWorldToScreen),
    IM_NATIVE("jniParseBuildingData", "([BZ)V", JniParseBuildingData),
    IM_NATIVE("jniSetAppDataPath", "(Ljava/lang/String;)V", JniSetAppDataPath),
    IM_NATIVE("jniClearAllCache", "()V", JniClearAllCache),
    IM_NATIVE("jniClearCache", "(Ljava/lang/String;)V", JniClearCache),
    IM_NATIVE("jniGetCachedBuildingIds", "()Ljava/lang/String;", JniGetCachedBuildingIds),
    IM_NATIVE("jniGetBuildingDataVersion", "(Ljava/lang/String;)I", JniGetBuildingDataVersion),
    IM_NATIVE("jniLoadBuildingData", "(Ljava/lang/String;I)I", JniLoadBuildingData),
    IM_NATIVE("jniSetupBuildingSearch", "()V", JniSetupBuildingSearch),
    IM_NATIVE("jniSetupSearchStop", "(Z)V", JniSetupSearchStop),
    IM_NATIVE("jniGetBuildingFloorInfosString", "(Ljava/lang/String;)Ljava/lang/String;",
              JniGetBuildingFloorInfosString),
    IM_NATIVE("jniGetBuildingInfosString", "(Ljava/lang/String;)Ljava/lang/String;",
              JniGetBuildingInfosString),
    IM_NATIVE("jniGetBuildingFloorIndexesString", "(Ljava/lang/String;)Ljava/lang/String;",
              JniGetBuildingFloorIndexesString),
    IM_NATIVE("jniSwitchFloor", "(I)I", JniSwitchFloor),
    IM_NATIVE("jniLoadFeatureNames", "()Ljava/lang/String;", JniLoadFeatureNames),
    IM_NATIVE("jniLoadFeatureAttrib", "([F[I[I[I)V", JniLoadFeatureAttrib),
    IM_NATIVE("jniSetTextureParas", "(FII)V", JniSetTextureParas),
    IM_NATIVE("jniSetIconsImage", "([I[I[IILjava/lang/String;)V", JniSetIconsImage),
    IM_NATIVE("jniSelectXY", "(FF)Ljava/lang/String;", JniSelectXY),
    IM_NATIVE("jniSetRouteData", "(Ljava/lang/String;)I", JniSetRouteData),
    IM_NATIVE("jniClearRouteData", "()I", JniClearRouteData),
    IM_NATIVE("jniGetRouteData", "()Ljava/lang/String;", JniGetRouteData),
    IM_NATIVE("jniSetRouteStart", "(Ljava/lang/String;)V", JniSetRouteStart),
    IM_NATIVE("jniClearRouteStart", "()V", JniClearRouteStart),
    IM_NATIVE("jniSetRouteStop", "(Ljava/lang/String;)V", JniSetRouteStop),
    IM_NATIVE("jniClearRouteStop", "()V", JniClearRouteStop),
    IM_NATIVE("jniClearSelected", "()V", JniClearSelected),
    IM_NATIVE("jniSetFeatureColor", "(Ljava/lang/String;Ljava/lang/String;)V", JniSetFeatureColor),
    IM_NATIVE("jniClearFeatureColor", "(Ljava/lang/String;)V", JniClearFeatureColor),
    IM_NATIVE("jniClearSearchResult", "()V", JniClearSearchResult),
    IM_NATIVE("jniGetAnimationDistance", "()I", JniGetAnimationDistance),
    IM_NATIVE("jniGetCurrentBuildingId", "()Ljava/lang/String;", JniGetCurrentBuildingId),
    IM_NATIVE("jniGetCurrentFloorNo", "()I", JniGetCurrentFloorNo),
    IM_NATIVE("jniSetLocatingPosition", "(DDIDD)I", JniSetLocatingPosition),
    IM_NATIVE("jniClearLocatingPosition", "()V", JniClearLocatingPosition),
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
    IM_NATIVE("jniSelectFeature", "(Ljava/lang/String;)I", JniSelectFeature),
    IM_NATIVE("jniSelectFeatures", "(Ljava/lang/String;)I", JniSelectFeatures),
    IM_NATIVE("jniSelectSearch", "(Ljava/lang/String;)I", JniSelectSearch),
    IM_NATIVE("jniGetAllSearchType", "()Ljava/lang/String;", JniGetAllSearchType),
    IM_NATIVE("jniUpdateTextTexture", "([I[F[I)V", JniUpdateTextTexture),
    IM_NATIVE("jniGetOutDoorText", "([I)Ljava/lang/String;", JniGetOutDoorText),
    IM_NATIVE("jniSetOutDoorText", "([I[FFII)V", JniSetOutDoorText),
    IM_NATIVE("jniSetExtensionData", "([B)V", JniSetExtensionData),
    IM_NATIVE("jniDrawExtension", "()I", JniDrawExtension),
    IM_NATIVE("jniSetDrawExtensionEnable", "(Z)V", JniSetDrawExtensionEnable),
    IM_NATIVE("jniGetExtensionDetail", "(Ljava/lang/String;)Ljava/lang/String;",
              JniGetExtensionDetail),
    IM_NATIVE("jniSetLogOpen", "(Z)V", JniSetLogOpen),
    IM_NATIVE("jniOperateBeforDraw", "()V", JniOperateBeforDraw),
    IM_NATIVE("jniSetIconByInterface", "([IIILjava/lang/String;)I", JniSetIconByInterface),
    IM_NATIVE("jniCreateCustomPolyline", "([D[DILjava/lang/String;)I", JniCreateCustomPolyline),
    IM_NATIVE("jniCreateCustomPolygon", "([D[DILjava/lang/String;)I", JniCreateCustomPolygon),
    IM_NATIVE("jniCreateCustomPointImage", "(Ljava/lang/String;[IIIIIDDILjava/lang/String;)I",
              JniCreateCustomPointImage),
    IM_NATIVE("jniModifyCustomShape", "(Ljava/lang/String;ILjava/lang/String;)I",
              JniModifyCustomShape),
    IM_NATIVE("jniDeleteCustomShape", "(Ljava/lang/String;)I", JniDeleteCustomShape),
    IM_NATIVE("jniModifyMarkerPosition", "(Ljava/lang/String;DDI)I", JniModifyMarkerPosition),
    IM_NATIVE("jniLngLatToMeter", "(DD)Ljava/lang/String;", JniLngLatToMeter),
    IM_NATIVE("jniMeterToLngLat", "(DD)Ljava/lang/String;", JniMeterToLngLat),
    IM_NATIVE("jniGetRouteDataForAR", "(Ljava/lang/String;I)Ljava/lang/String;",
              JniGetRouteDataForAR),
    IM_NATIVE("jniGetDoorCoords", "(Ljava/lang/String;)Ljava/lang/String;", JniGetDoorCoords),
    IM_NATIVE("jniGetFloorOutline", "()Ljava/lang/String;", JniGetFloorOutline),
};

// One row per native the host class declares: a missing row would surface
// only when the host first calls that native.
static_assert(sizeof gNativeMethods / sizeof gNativeMethods[0] == 92,
              "the registration table has one row for each of the 92 natives");

// Uses the line number it is given and, unlike logAtLine, does not test the debug switch itself.
// The message fills both places of the format, so it shows up as name and as value.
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
    // The failed lookup leaves an exception pending. It is cleared so that the failure is reported
    // through the return value alone.
    env->ExceptionClear();
    logAt(1460, "findClass failed: com/orvo/api/im/mapcore/IMJniWrapper");
    return -1;
  }
  registerFrameStatsNatives(env);
  jint count = static_cast<jint>(sizeof gNativeMethods / sizeof gNativeMethods[0]);
  // The VM checks each name and signature against the host class here, so one row that does not
  // match makes the whole load fail.
  if (env->RegisterNatives(host, gNativeMethods, count) != 0) {
    logAt(1466, "RegisterNatives falied");
    return -1;
  }
  env->DeleteLocalRef(host);
  registerRoutePlannerNatives(env);
  registerCacheStatusNatives(env);
  registerVersionNatives(env);
  registerScrambleKeyNatives(env);
  registerStyleStatusNatives(env);
  return JNI_VERSION_1_6;
}

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM*, void*) {
  // The engine goes first because it may hold a pointer to the data manager, which then stays
  // valid while the engine is destroyed. Both pointers are set to null so that the natives which
  // test them see that the objects are gone.
  delete gRenderEngine;
  gRenderEngine = nullptr;
  delete gDataManager;
  gDataManager = nullptr;
}
