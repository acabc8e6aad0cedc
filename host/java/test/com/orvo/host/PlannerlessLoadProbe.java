package com.orvo.host;

import com.orvo.api.im.mapcore.IMJniWrapper;

/**
 * Loads the engine library into a JVM whose class path has the engine's host
 * class but none of the optional ones (route planner, cache status, frame
 * statistics, version, scrambling key, style status), and calls
 * one native. Prints "loaded" and exits 0 when that works; exit 3 when the
 * load is refused, 4 when an optional class is there after all.
 */
public final class PlannerlessLoadProbe {
  private PlannerlessLoadProbe() {}

  public static void main(String[] args) {
    for (String optional : new String[] {"com.orvo.api.im.mapcore.IMRoutePlanner",
             "com.orvo.api.im.mapcore.IMCacheStatus", "com.orvo.api.im.mapcore.IMFrameStats",
             "com.orvo.api.im.mapcore.IMVersion", "com.orvo.api.im.mapcore.IMScrambleKey",
             "com.orvo.api.im.mapcore.IMStyleStatus"}) {
      try {
        Class.forName(optional);
        System.out.println(optional + " is on the class path");
        System.exit(4);
      } catch (ClassNotFoundException expected) {
        // what this probe is for
      }
    }
    try {
      System.load(args[0]);
    } catch (UnsatisfiedLinkError e) {
      System.out.println("refused: " + e.getMessage());
      System.exit(3);
    }
    System.out.println("loaded, jniClearRouteData=" + IMJniWrapper.jniClearRouteData());
  }
}
