package com.orvo.indoormap;

/**
 * Told when the selection changed: a tap selected a place or cleared the
 * selection, or the app called {@link IndoorMap#select} or
 * {@link IndoorMap#clearSelection}. Called on the thread that made the
 * change; keep it short and hand longer work to another thread.
 */
@FunctionalInterface
public interface OnSelectionListener {
  /** @param id the selected place's identifier, "" when nothing is selected any more */
  void onSelectionChanged(String id);
}
