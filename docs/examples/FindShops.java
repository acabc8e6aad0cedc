package com.orvo.docs;

import com.orvo.api.im.mapcore.IMJniWrapper;
import com.orvo.api.im.util.IMSearchResult;
import java.util.List;

/** Searches of the building on screen; any thread except the GL thread will do. */
public final class FindShops {
  private FindShops() {}

  /** Builds the search index of the current building (once per building; it takes a moment). */
  public static void index() {
    IMJniWrapper.jniSetupBuildingSearch();
  }

  /** Shops and facilities whose name holds the words, on every floor (floor 0). */
  public static List<IMSearchResult> byName(String words) {
    return IMJniWrapper.jniSearchByName(words, 0);
  }

  /** Up to five toilets (category 601) within 80 m of a place, nearest first. */
  public static List<IMSearchResult> toiletsNear(String sourceId) {
    // Identifiers and categories are SQL literals: single-quoted, ';' between.
    return IMJniWrapper.jniSearchByIDAndCat(
        "'" + sourceId.replace("'", "''") + "'", 80.0, "'601'", 5);
  }

  /** Marks the hits on the map (search-result status) and centres on them. */
  public static void show(List<IMSearchResult> hits) {
    StringBuilder ids = new StringBuilder();
    for (IMSearchResult hit : hits) ids.append(hit.sourceId).append(';');
    IMJniWrapper.jniSelectSearch(ids.toString());
    IMJniWrapper.jniSetFeatureCenter(ids.toString());
  }
}
