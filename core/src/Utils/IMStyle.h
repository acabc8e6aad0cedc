// How one feature is drawn: extrusion, colours, line width, label, icon, and
// the scale level from which the record applies. Every feature embeds one;
// the style table fills it facet by facet (area, line, label, full), so each
// table entry only ever sets the members of its own facet.
#pragma once

#include "GLKTypes.h"
#include "IMString.h"
#include "IMVectorX.h"

namespace IndoorMap {

class IMStyle {
 public:
  // Every member at its default; the highlight follows the default top colour.
  IMStyle();
  // A flat fill: top and both wall colours are `top`.
  explicit IMStyle(const _GLKVector4f& top);
  IMStyle(const _GLKVector4f& top, const _GLKVector4f& side);
  IMStyle(const _GLKVector4f& top, const _GLKVector4f& side, const _GLKVector4f& line,
          float height);
  // A record that only names an icon.
  explicit IMStyle(tessaryn_indoor::string iconName);

  // Copies are full values (the icon name too), so a feature keeps its style
  // when the table it came from is replaced.
  IMStyle(const IMStyle&) = default;
  IMStyle& operator=(const IMStyle&) = default;
  ~IMStyle() = default;

  // The colour of a highlighted feature: red, green and blue brightened by a
  // fifth and capped at 1, alpha kept.
  static _GLKVector4f makeHighlight(_GLKVector4f color);

  // One log line with the level, height, line and top colours, text and line
  // sizes and the icon name.
  void debug() const;

  // Extrusion: below 0.2 flat, 0.2 and more a block with walls, below 0 a hollow.
  float mHeight;
  _GLKVector4f mLineColor;
  // Fill of flat areas and block tops (for the background category, the clear colour).
  _GLKVector4f mTopColor;
  _GLKVector4f mSideColor;
  // Second wall colour; every constructor makes it equal to mSideColor.
  _GLKVector4f mSideColor2;
  _GLKVector4f mHighlightColor;
  // Below 0.001 the feature shows no text.
  float mTextSize;
  _GLKVector4f mTextColor;
  // 0: third text attribute handed to the host, 1: carried along, 2: text
  // placement relative to the icon, 3: priority mode, 4: label priority.
  int mLabelParams[5];
  // Carried with label records; the style table never fills it.
  IMVector4X<float> mImageRect;
  // Non-empty means the feature shows this icon.
  tessaryn_indoor::string mIconName;
  float mLineSize;
  // Position of mIconName in the engine's icon list; -1 while unknown.
  int mIconIndex;
  // The icon's rectangle in the atlas and the atlas size, set with mIconIndex.
  int mIconRect[4];
  int mAtlasWidth;
  int mAtlasHeight;
  // In the table: the level the entry applies from. Returned by a lookup: the
  // level of the scale that was asked for.
  int mLevel;
};

}  // namespace IndoorMap
