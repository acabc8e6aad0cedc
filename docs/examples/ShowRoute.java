package com.orvo.docs;

import com.orvo.api.im.mapcore.IMJniWrapper;

/** A route from the routing service drawn on the map (docs/routes.md). */
public final class ShowRoute {
  private ShowRoute() {}

  /** Any thread. The route shows on each floor it passes through. */
  public static void show(String routeJson, String startId, String stopId) {
    IMJniWrapper.jniSetRouteData(routeJson); // always answers -1: read the route back instead
    IMJniWrapper.jniSetRouteStart(startId);
    IMJniWrapper.jniSetRouteStop(stopId);
  }

  /** "lon;lat;lon;lat;..." of the route's points on one floor, then its end point. */
  public static String pointsForAr(int floor) {
    return IMJniWrapper.jniGetRouteDataForAR(IMJniWrapper.jniGetRouteData(), floor);
  }

  public static void clear() {
    IMJniWrapper.jniClearRouteStart();
    IMJniWrapper.jniClearRouteStop();
    IMJniWrapper.jniClearRouteData();
  }
}
