// The candidate style records of one style code, per facet and scale level,
// and the choice of the record that applies at a given map scale.
#pragma once

#include "IMArray.h"
#include "IMStyle.h"

namespace IndoorMap {

class IMStyleLevel {
 public:
  enum Facet { kArea = 0, kLine = 1, kLabel = 2, kFull = 3, kFacetCount = 4 };

  // The facet of a style code: 1xxx area, 2xxx line, 3xxx label, 4xxx and
  // 0xxx full, repeating every 4000 within each group of four digits. Always
  // 0..3, also for negative codes, so the result can index mFacets.
  static int facetOfCode(long code);

  // Appends `style` to the candidates of the facet of `code`.
  void addStyle(long code, const IMStyle& style);

  // The record for `scale` (the engine's scale unit): per facet the
  // candidate with the highest level not above the scale's level (the later
  // one among equals), merged area, line, label, full in that order, so a full
  // record overrides the others. Facets without a fitting candidate keep the
  // defaults. mLevel of the result is the scale's level.
  IMStyle getStyle(float scale) const;
  // getStyle over candidates held elsewhere, one list (or null for none) per
  // facet, so a lookup that assembles its facets from several codes need not
  // copy them first.
  static IMStyle styleOfFacets(const tessaryn_indoor::vector<IMStyle>* const* facets, float scale);

  // Candidates of each facet in the order they were added; levels mixed.
  tessaryn_indoor::vector<IMStyle> mFacets[kFacetCount];
};

}  // namespace IndoorMap
