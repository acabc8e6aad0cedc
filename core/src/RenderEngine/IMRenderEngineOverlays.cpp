// The engine's side of the extension text exchange: the host asks for the
// extension geometry to be drawn and receives the texts to render, then
// hands the rendered texts back.
#include "IMAutoLock.h"
#include "IMRenderEngine.h"
#include "IndoorLog.h"
#include "RERenderScene.h"

namespace IndoorMap {

int IMRenderEngine::drawExtension(tessaryn_indoor::vector<REExtensionTextParam>& out) {
  out.clear();
  // Draws with the camera that gestures change on host threads.
  IMAutoLock sceneGuard(&mSceneLock);
  if (mRenderScene == nullptr) {
    IMLOG_NULL(mRenderScene);
    return -1;
  }
  mRenderScene->drawExtension(mShaderProgram, out);
  return 0;
}

int IMRenderEngine::updateExtensionTextTexture(unsigned char* pixels, float* widths,
                                               float textHeight, int width, int height,
                                               int widthCount) {
  IMAutoLock sceneGuard(&mSceneLock);
  if (mRenderScene == nullptr) {
    IMLOG_NULL(mRenderScene);
    return -1;
  }
  mRenderScene->updateExtensionTextTexture(pixels, widths, textHeight, width, height, widthCount);
  return 0;
}

}  // namespace IndoorMap
