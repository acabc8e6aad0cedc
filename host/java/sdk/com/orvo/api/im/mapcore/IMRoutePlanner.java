package com.orvo.api.im.mapcore;

/**
 * Walking routes planned on the device from the current building alone, for
 * venues without a routing service. The result is route-planning JSON, the
 * text {@link IMJniWrapper#jniSetRouteData} takes. libindoormap.so registers
 * these natives when the class is present; an app without it loads the
 * library as before.
 *
 * <p>The planner's graph is built once per building, by the first call after
 * the building became current, and kept until the building changes. Building
 * it takes milliseconds for a mall and about a second for one of 20,000 shops:
 * call {@link #jniPrepareRoutes} from a worker thread after loading a
 * building, never from the GL thread. Queries may run on any thread at once
 * and never wait for another thread's build: while one runs they answer at
 * once with status "9" ("preparing"; ask again shortly).
 */
public final class IMRoutePlanner {
  private IMRoutePlanner() {}

  /**
   * Builds the graph of the current building, or waits for the build another thread runs; 0 when
   * it is ready, -1 without a building.
   */
  public static native int jniPrepareRoutes();

  /**
   * The shortest walking route between two places: a shop's or facility's
   * identifier, or "LON,LAT,FLOOR" (degrees and a floor number). With
   * stepFree only lifts change floors; facilities whose category is in
   * avoidCategories (may be null) are never used. Returns route-planning JSON
   * whose status is "0" with "distance" (metres) and "duration" (seconds), or
   * a non-zero status with a "message" saying why there is no route; "9"
   * means the graph is being prepared on another thread.
   */
  public static native String jniPlanRoute(
      String from, String to, boolean stepFree, int[] avoidCategories);
}
