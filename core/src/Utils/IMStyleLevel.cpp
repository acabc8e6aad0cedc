#include "IMStyleLevel.h"

#include "IMUtils.h"

namespace IndoorMap {

namespace {

void copyAreaMembers(const IMStyle& from, IMStyle& to) {
  to.mHeight = from.mHeight;
  to.mLineColor = from.mLineColor;
  to.mTopColor = from.mTopColor;
  to.mSideColor = from.mSideColor;
  to.mSideColor2 = from.mSideColor2;
  to.mHighlightColor = from.mHighlightColor;
}

void copyLineMembers(const IMStyle& from, IMStyle& to) {
  to.mLineColor = from.mLineColor;
  to.mTopColor = from.mTopColor;
  to.mLineSize = from.mLineSize;
  to.mHighlightColor = from.mHighlightColor;
}

void copyLabelMembers(const IMStyle& from, IMStyle& to) {
  to.mTextSize = from.mTextSize;
  to.mTextColor = from.mTextColor;
  for (int i = 0; i < 5; ++i) to.mLabelParams[i] = from.mLabelParams[i];
  to.mIconName = from.mIconName;
  to.mImageRect = from.mImageRect;
  to.mIconIndex = from.mIconIndex;
  for (int i = 0; i < 4; ++i) to.mIconRect[i] = from.mIconRect[i];
  to.mAtlasWidth = from.mAtlasWidth;
  to.mAtlasHeight = from.mAtlasHeight;
}

// mLevel is never copied: the result carries the level that was asked for.
void copyFacetMembers(int facet, const IMStyle& from, IMStyle& to) {
  switch (facet) {
    case IMStyleLevel::kArea:
      copyAreaMembers(from, to);
      break;
    case IMStyleLevel::kLine:
      copyLineMembers(from, to);
      break;
    case IMStyleLevel::kLabel:
      copyLabelMembers(from, to);
      break;
    default:
      copyAreaMembers(from, to);
      copyLineMembers(from, to);
      copyLabelMembers(from, to);
      break;
  }
}

// The candidate with the highest level not above `level`, the last added
// among equals; null when none qualifies. The search starts from level 0, so
// negative levels never apply.
const IMStyle* bestCandidate(const tessaryn_indoor::vector<IMStyle>& candidates, int level) {
  const IMStyle* best = nullptr;
  int bestLevel = 0;
  for (unsigned int i = 0; i < candidates.size(); ++i) {
    const IMStyle& r = candidates[i];
    if (bestLevel <= r.mLevel && r.mLevel <= level) {
      best = &r;
      bestLevel = r.mLevel;
    }
  }
  return best;
}

}  // namespace

int IMStyleLevel::facetOfCode(long code) {
  long facet = ((code % 10000) / 1000 + 3) % 4;
  // Negative codes would give a negative remainder; wrap it into 0..3 so it
  // can never index outside mFacets.
  return static_cast<int>(facet < 0 ? facet + 4 : facet);
}

void IMStyleLevel::addStyle(long code, const IMStyle& style) {
  mFacets[facetOfCode(code)].push_back(style);
}

IMStyle IMStyleLevel::getStyle(float scale) const {
  const tessaryn_indoor::vector<IMStyle>* facets[kFacetCount];
  for (int facet = 0; facet < kFacetCount; ++facet) facets[facet] = &mFacets[facet];
  return styleOfFacets(facets, scale);
}

IMStyle IMStyleLevel::styleOfFacets(const tessaryn_indoor::vector<IMStyle>* const* facets,
                                    float scale) {
  IMStyle result;
  result.mLevel = getScaleLevel(scale);
  const IMStyle defaults;
  for (int facet = 0; facet < kFacetCount; ++facet) {
    if (facets[facet] == nullptr || facets[facet]->empty()) continue;
    // A facet whose candidates all lie above the level falls back to the
    // defaults rather than keeping what an earlier facet set.
    const IMStyle* best = bestCandidate(*facets[facet], result.mLevel);
    copyFacetMembers(facet, best ? *best : defaults, result);
  }
  return result;
}

}  // namespace IndoorMap
