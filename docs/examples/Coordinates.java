package com.orvo.docs;

import com.orvo.api.im.mapcore.IMJniWrapper;

/**
 * The three coordinate spaces: longitude/latitude in degrees, map metres from
 * the centre of the building outline (spherical Mercator, x east, y north),
 * and screen pixels (origin top left, y down). Results come as "a,b" with six
 * decimals.
 */
public final class Coordinates {
  private Coordinates() {}

  static double[] pair(String text) {
    String[] parts = text.split(",");
    return new double[] {Double.parseDouble(parts[0]), Double.parseDouble(parts[1])};
  }

  /** Where a tap lands, in degrees. */
  public static double[] screenToLonLat(float x, float y) {
    return pair(IMJniWrapper.jniConvertScreenToWorld(x, y));
  }

  /** Where a place is on screen, in pixels. */
  public static double[] lonLatToScreen(double lon, double lat) {
    return pair(IMJniWrapper.jniConvertWorldToScreen(lon, lat));
  }

  /** Map metres from the building's centre, as the engine's features hold them. */
  public static double[] lonLatToMetres(double lon, double lat) {
    return pair(IMJniWrapper.jniLngLatToMeter(lon, lat));
  }

  public static double[] metresToLonLat(double x, double y) {
    return pair(IMJniWrapper.jniMeterToLngLat(x, y));
  }

  /** Metres on the ground one pixel covers across the screen's middle, right now. */
  public static double metresPerPixel() {
    return IMJniWrapper.jniGetScaleUnit();
  }
}
