// The scene's side of the overlays drawn over its floor: the extension
// geometry and texts, and the custom shapes, each in its place in the frame.
#include "IndoorLog.h"
#include "REProgram.h"
#include "RERenderLayer.h"
#include "RERenderScene.h"

namespace IndoorMap {

int RERenderScene::drawExtension(REProgram* program,
                                 tessaryn_indoor::vector<REExtensionTextParam>& out) {
  for (unsigned i = 0; i < mRenderLayers.size(); ++i) {
    mTranslator.prepareDraw(program);
    mRenderLayers[i]->drawExtentShape(program, out, mScaleUnit);
  }
  return 0;
}

int RERenderScene::updateExtensionTextTexture(unsigned char* pixels, float* widths,
                                              float textHeight, int textureWidth, int textureHeight,
                                              int widthCount) {
  if (mRenderLayers.empty()) return 0;
  mRenderLayers[0]->updateExtensionTextTexture(pixels, widths, textHeight, textureWidth,
                                               textureHeight, widthCount);
  return 0;
}

// Surface texts on screen, then road texts in the map plane; road texts
// avoid the surface texts of the same frame. The road text size follows
// the camera's scale as read after the floor pass.
void RERenderScene::drawExtensionTexts(REProgram* program) {
  if (mRenderLayers.empty()) return;
  float scale = static_cast<float>(mTranslator.mScreenWidth / 2) * mTranslator.mFixedScale.x *
                mTranslator.getScale();
  mTranslator.prepareDrawOrtho(program);
  for (unsigned i = 0; i < mRenderLayers.size(); ++i)
    mRenderLayers[i]->drawExtentSurfaceText(program);
  mTranslator.prepareDraw(program);
  for (unsigned i = 0; i < mRenderLayers.size(); ++i) {
    mRenderLayers[i]->drawExtentRoadText(program, scale);
  }
}

void RERenderScene::drawCustomShapes(REProgram* program) {
  mTranslator.prepareDraw(program);
  for (unsigned i = 0; i < mRenderLayers.size(); ++i) mRenderLayers[i]->drawCustomFeature(program);
}

}  // namespace IndoorMap
