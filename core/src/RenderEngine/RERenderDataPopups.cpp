// Popups: marker images of the icon atlas standing on feature positions.
// Host threads replace and clear them; the GL thread draws them; both under
// mPopupLock.
#include <GLES2/gl2.h>
#include <float.h>
#include <math.h>

#include "IMAutoLock.h"
#include "IndoorLog.h"
#include "REProgram.h"
#include "RERenderData.h"
#include "RERenderTranslator.h"

namespace IndoorMap {

// Replaces the popups of one kind, taken from the first entry. The list is expected to hold a
// single kind, since entries of another kind would be added beside those already stored.
// clearPopupData takes mPopupLock again while it is held here, so the lock must let one thread
// take it twice.
void RERenderData::setPopupData(tessaryn_indoor::vector<IMPopUpData> popups) {
  IMAutoLock guard(&mPopupLock);
  // An empty list names no kind, so nothing is removed; clearPopupData is the way to empty a kind.
  if (popups.empty()) return;
  clearPopupData(popups[0].kind);
  for (unsigned i = 0; i < popups.size(); ++i) mPopUpdata.push_back(popups[i]);
  IMLOGD("mPopUpdata.size()=%d", static_cast<int>(mPopUpdata.size()));
}

void RERenderData::clearPopupData(int kind) {
  IMAutoLock guard(&mPopupLock);
  unsigned kept = 0;
  for (unsigned i = 0; i < mPopUpdata.size(); ++i) {
    // Entries that stay slide forward in their old order. kept never passes i, so no unread entry
    // is overwritten: clearing kind 1 from kinds 1, 2, 1 moves the 2 to slot 0 and ends with kept
    // at 1.
    if (mPopUpdata[i].kind != kind) mPopUpdata[kept++] = mPopUpdata[i];
  }
  mPopUpdata.resize(kept);
}

void RERenderData::drawPopUP(REProgram* program, RERenderTranslator* camera) {
  if (program == nullptr || camera == nullptr) return;
  if (mIconImage == nullptr || mIconImage->textureID == 0) return;
  IMAutoLock guard(&mPopupLock);
  if (mPopUpdata.empty()) return;
  // corners and uv below lie in client memory; with a buffer bound, GL would read their pointers
  // as offsets into it.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (program->mPositionSlot >= 0) glEnableVertexAttribArray(program->mPositionSlot);
  if (program->mTexCoordSlot >= 0) glEnableVertexAttribArray(program->mTexCoordSlot);
  if (program->mColorSlot >= 0) glDisableVertexAttribArray(program->mColorSlot);
  glActiveTexture(GL_TEXTURE0 + kIconTextureUnit);
  glBindTexture(GL_TEXTURE_2D, mIconImage->textureID);
  glUniform1i(program->mSamplerUniform, kIconTextureUnit);
  for (unsigned i = 0; i < mPopUpdata.size(); ++i) {
    IMPopUpData& popup = mPopUpdata[i];
    IMVector3X<double> anchor = popupAnchor(popup);
    IMVector3X<double> screen = camera->convertTextPosToScreen(anchor);
    // The position goes into the stored entry, even for a popup that the depth test below then
    // skips.
    popup.screenX = static_cast<float>(screen.x);
    popup.screenY = static_cast<float>(screen.y);
    if (fabs(screen.z - FLT_MAX) < 0.0001) continue;
    float left = static_cast<float>(popup.atlasX) / kAtlasSize;
    float top = static_cast<float>(popup.atlasY) / kAtlasSize;
    float right = left + static_cast<float>(popup.width) / kAtlasSize;
    float bottom = top + static_cast<float>(popup.height) / kAtlasSize;
    // To the rows the atlas texture has (exact: a power of two).
    top *= atlasRowScale();
    bottom *= atlasRowScale();
    const float uv[8] = {left, top, right, top, left, bottom, right, bottom};
    // The image stands on its anchor, its bottom edge centred on it.
    float x = popup.screenX, y = popup.screenY, z = static_cast<float>(-screen.z);
    float hw = static_cast<float>(popup.width / 2);
    float h = static_cast<float>(popup.height);
    // Same corner order as uv, as the strip needs. An image of 32 x 40 anchored at (100, 50) spans
    // x 84 to 116 and y 50 to 90.
    const float corners[12] = {x - hw, y + h, z, x + hw, y + h, z, x - hw, y, z, x + hw, y, z};
    glUniform1f(program->mTextureFlagUniform, 1.0f);
    glVertexAttribPointer(program->mPositionSlot, 3, GL_FLOAT, GL_FALSE, 0, corners);
    if (program->mTexCoordSlot >= 0) {
      glVertexAttribPointer(program->mTexCoordSlot, 2, GL_FLOAT, GL_FALSE, 0, uv);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glUniform1f(program->mTextureFlagUniform, 0.0f);
  }
  glActiveTexture(GL_TEXTURE0);
}

void RERenderData::setPopupAnchor(int kind, bool active, const IMVector3X<double>& from,
                                  const IMVector3X<double>& to) {
  IMAutoLock guard(&mPopupLock);
  unsigned kept = 0;
  for (unsigned i = 0; i < mPopupAnchors.size(); ++i) {
    if (mPopupAnchors[i].kind != kind) mPopupAnchors[kept++] = mPopupAnchors[i];
  }
  mPopupAnchors.resize(kept);
  // The old anchor of this kind is gone by now, so a kind has at most one, and an inactive call
  // only removes.
  if (!active) return;
  PopupAnchor anchor;
  anchor.kind = kind;
  anchor.from = from;
  anchor.to = to;
  mPopupAnchors.push_back(anchor);
}

// Popup positions are feature centres stored as floats, so the match
// allows for their rounding.
IMVector3X<double> RERenderData::popupAnchor(const IMPopUpData& popup) const {
  for (unsigned i = 0; i < mPopupAnchors.size(); ++i) {
    const PopupAnchor& a = mPopupAnchors[i];
    // Half a float step stays below 0.001 for coordinates under 32768.
    if (a.kind == popup.kind && fabs(a.from.x - popup.position.x) < 0.001 &&
        fabs(a.from.y - popup.position.y) < 0.001) {
      // Only x and y move; the popup keeps its own height.
      return IMVector3X<double>(a.to.x, a.to.y, popup.position.z);
    }
  }
  return popup.position;
}

}  // namespace IndoorMap
