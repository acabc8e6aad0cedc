// The natives of com/orvo/api/im/mapcore/IMFrameStats: read-only figures of
// the frame the current scene drew last. They only read what the frame left
// behind and change nothing the engine draws.
#include "FrameStatsJni.h"

#include "IMAutoLock.h"
#include "IMRenderEngine.h"
#include "IndoorLog.h"
#include "RERenderScene.h"

extern IndoorMap::IMRenderEngine* gRenderEngine;

namespace {

const char kFrameStatsClass[] = "com/orvo/api/im/mapcore/IMFrameStats";

// Labels (text, icon or both) the last frame's placement drew; 0 before the
// first frame of a scene and without a scene. The scene lock keeps a
// building switch from deleting the scene while it is read.
jint JniGetDrawnLabelCount(JNIEnv*, jclass) {
  if (gRenderEngine == nullptr) return 0;
  IndoorMap::IMAutoLock guard(&gRenderEngine->mSceneLock);
  const IndoorMap::RERenderScene* scene = gRenderEngine->mRenderScene;
  return scene != nullptr ? scene->mRenderData.mLabelsDrawn : 0;
}

// The screen boxes (left, top, right, bottom in pixels, origin top left) of
// the labels the last frame drew, four floats each, as far as the array
// holds them; returns the number of labels drawn. A drawn label is shown
// (state 0) with its text there: its tap box was written by this frame's
// placement.
jint JniGetDrawnLabelBoxes(JNIEnv* env, jclass, jfloatArray boxes) {
  if (gRenderEngine == nullptr) return 0;
  IndoorMap::IMAutoLock guard(&gRenderEngine->mSceneLock);
  const IndoorMap::RERenderScene* scene = gRenderEngine->mRenderScene;
  if (scene == nullptr) return 0;
  const IndoorMap::RERenderData& data = scene->mRenderData;
  const jsize room = boxes != nullptr ? env->GetArrayLength(boxes) / 4 : 0;
  jint drawn = 0;
  for (int label = 0; label < data.mTexIconNum; ++label) {
    if (data.mLabelState[label] != 0 || data.mLabelReady[label] == 0) continue;
    if (drawn < room) env->SetFloatArrayRegion(boxes, 4 * drawn, 4, data.mIconBoxes + 4 * label);
    ++drawn;
  }
  return drawn;
}

JNINativeMethod gFrameStatsMethods[] = {
    {const_cast<char*>("jniGetDrawnLabelCount"), const_cast<char*>("()I"),
     reinterpret_cast<void*>(JniGetDrawnLabelCount)},
    {const_cast<char*>("jniGetDrawnLabelBoxes"), const_cast<char*>("([F)I"),
     reinterpret_cast<void*>(JniGetDrawnLabelBoxes)},
};

}  // namespace

void registerFrameStatsNatives(JNIEnv* env) {
  jclass stats = env->FindClass(kFrameStatsClass);
  if (stats == nullptr) {
    env->ExceptionClear();
    return;
  }
  const jint count = static_cast<jint>(sizeof gFrameStatsMethods / sizeof gFrameStatsMethods[0]);
  if (env->RegisterNatives(stats, gFrameStatsMethods, count) != 0) {
    env->ExceptionClear();
    IndoorLog::printAt(ANDROID_LOG_ERROR, __FILE__, __LINE__, "registerFrameStatsNatives",
                       "\"%s\"=%s", "RegisterNatives failed", kFrameStatsClass);
  }
  env->DeleteLocalRef(stats);
}
