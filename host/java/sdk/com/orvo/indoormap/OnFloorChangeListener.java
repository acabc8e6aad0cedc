package com.orvo.indoormap;

/**
 * Told when another floor (or another building) is on screen. Called on the
 * thread that showed it ({@link IndoorMap#showFloor},
 * {@link IndoorMap#showBuilding}), right after the GL thread built the floor;
 * keep it short and hand longer work to another thread.
 */
@FunctionalInterface
public interface OnFloorChangeListener {
  /** The building on screen and the floor now shown. */
  void onFloorChanged(Building building, Floor floor);
}
