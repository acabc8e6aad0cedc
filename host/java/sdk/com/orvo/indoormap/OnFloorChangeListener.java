package com.orvo.indoormap;

/**
 * Told when another floor (or another building) is on screen. Called on the
 * GL thread, right after the load or switch; keep it short and hand longer
 * work to another thread.
 */
@FunctionalInterface
public interface OnFloorChangeListener {
  /** The building on screen and the floor now shown. */
  void onFloorChanged(Building building, Floor floor);
}
