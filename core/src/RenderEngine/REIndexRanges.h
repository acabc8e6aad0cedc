// Sub-ranges of the primitive-type ranges that group a floor's indices by
// what they belong to, so that culling can submit only the visible pieces.
// Starts are index slots in the whole index array; counts are slots.
#pragma once

namespace IndoorMap {

// One area cut out of the floor: its caps go to the stencil only.
struct REHollowIndexRange {
  int mPartIndex = 0;    // floor part the hollow lies in
  int mHollowIndex = 0;  // running number within the floor, also its list position
  int mStart = 0;        // within the hollow-cap type
  int mCount = 0;
};

// The fill and outline of one floor part.
struct RELayerIndexRange {
  int mPartIndex = 0;
  int mFillStart = 0;  // within the part-fill type
  int mFillCount = 0;
  int mLineStart = 0;  // within the part-outline type
  int mLineCount = 0;
};

// The shops of one group: a half of a part, or the part's straddle group.
struct REShopIndexRange {
  int mPartIndex = 0;
  int mGroupIndex = 0;
  int mTopStart = 0;  // within the shop-top type
  int mTopCount = 0;
  int mSideStart = 0;  // within the wall type
  int mSideCount = 0;
  int mLineStart = 0;  // within the shop-outline type
  int mLineCount = 0;
};

}  // namespace IndoorMap
