package com.orvo.indoormap;

import java.util.List;

/**
 * The icons an app ships for its styles, by the names the styles use
 * (docs/styles.md), plus the five marker images the engine draws itself:
 * "LocationUI" (the user's position), "SelectedUI", "SearchResult",
 * "RouteStart" and "RouteStop" (the pop-up pins). {@link SampleIcons} draws
 * the sample style's set with Java2D.
 */
public interface IconSet {
  /** Every icon name, in the order the atlas packs them. */
  List<String> names();

  /**
   * The icon of that name: at most 1024 pixels wide and, with the icons
   * before it, within the 1024 × 1024 atlas (icons fill it in rows, left to
   * right). Ordinary icons are drawn centred on their label's anchor; the
   * pop-up pins stand with their bottom centre on the place they mark.
   */
  Bitmap icon(String name);
}
