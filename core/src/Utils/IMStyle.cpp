/*
 * Gives a drawing style its default values and its short forms for a flat fill, separate walls, an
 * outline with a height, or an icon. The short forms build on the default constructor, directly or
 * through another form, so no member is left unset, and those that take a top colour derive the
 * highlight from it again.
 */
#include "IMStyle.h"

#include "IndoorLog.h"

namespace IndoorMap {

namespace {

_GLKVector4f grey(double level, float alpha) {
  float c = static_cast<float>(level / 255.0);
  _GLKVector4f v = {{c, c, c, alpha}};
  return v;
}

}  // namespace

// Members are initialised in the order the class declares them, so mTopColor must stay declared
// before mHighlightColor, which is computed from it.
IMStyle::IMStyle()
    : mHeight(0.0f),
      mLineColor(grey(100.0, 0.2f)),
      mTopColor(grey(200.0, 0.2f)),
      mSideColor(grey(200.0, 0.2f)),
      mSideColor2(grey(200.0, 0.2f)),
      mHighlightColor(makeHighlight(mTopColor)),
      mTextSize(0.0f),
      mTextColor(grey(10.0, 0.8f)),
      mLabelParams{0, 0, 0, 0, 0},
      mImageRect(0.0f, 0.0f, 0.0f, 0.0f),
      mIconName(),
      mLineSize(0.0f),
      // -1 is what icon placement stores for a name it does not know.
      mIconIndex(-1),
      mIconRect{0, 0, 0, 0},
      mAtlasWidth(0),
      mAtlasHeight(0),
      mLevel(0) {}

IMStyle::IMStyle(const _GLKVector4f& top) : IMStyle() {
  mTopColor = top;
  mSideColor = top;
  mSideColor2 = top;
  mHighlightColor = makeHighlight(top);
}

IMStyle::IMStyle(const _GLKVector4f& top, const _GLKVector4f& side) : IMStyle() {
  mTopColor = top;
  mSideColor = side;
  mSideColor2 = side;
  mHighlightColor = makeHighlight(top);
}

IMStyle::IMStyle(const _GLKVector4f& top, const _GLKVector4f& side, const _GLKVector4f& line,
                 float height)
    : IMStyle(top, side) {
  mLineColor = line;
  mHeight = height;
}

IMStyle::IMStyle(tessaryn_indoor::string iconName) : IMStyle() { mIconName = iconName; }

_GLKVector4f IMStyle::makeHighlight(_GLKVector4f color) {
  for (int i = 0; i < 3; ++i) {
    // A channel of 0.5 becomes 0.6, while 0.9 would give 1.08 and is capped at 1.
    float brighter = static_cast<float>(static_cast<double>(color.v[i]) * 1.2);
    // Only cap: a dark or negative channel stays as computed.
    color.v[i] = brighter > 1.0f ? 1.0f : brighter;
  }
  return color;
}

void IMStyle::debug() const {
  // c_str() is null for a name without storage, and %s must not receive a null pointer.
  const char* icon = mIconName.c_str();
  IMLOGD("%d: %f, %f,%f,%f,%f, %f,%f,%f,%f, %f, %f, %s", mLevel, mHeight, mLineColor.r,
         mLineColor.g, mLineColor.b, mLineColor.a, mTopColor.r, mTopColor.g, mTopColor.b,
         mTopColor.a, mTextSize, mLineSize, icon ? icon : "");
}

}  // namespace IndoorMap
