package com.orvo.docs;

import com.orvo.api.im.mapcore.IMJniWrapper;

/**
 * The app's own drawings on a floor: a polyline, a polygon and an image
 * marker, each under an identifier the app chooses. Points are longitude and
 * latitude; any thread. They go when another building is loaded.
 */
public final class CustomShapes {
  private CustomShapes() {}

  /** 0 when all three were created. */
  public static int draw(double lon, double lat, int floor) {
    double d = 0.00008; // about 9 m
    int rc = IMJniWrapper.jniCreateCustomPolyline(new double[] {lon - d, lon, lon + d},
        new double[] {lat - d, lat + d, lat - d}, floor, "walk");
    rc |= IMJniWrapper.jniCreateCustomPolygon(new double[] {lon - d, lon + d, lon + d, lon - d},
        new double[] {lat - d, lat - d, lat + d, lat + d}, floor, "zone");
    // Colours are "0x" + AARRGGBB: property 0 the fill, 1 the line; 2 the line width.
    rc |= IMJniWrapper.jniModifyCustomShape("zone", 0, "0x800080FF");
    rc |= IMJniWrapper.jniModifyCustomShape("walk", 1, "0xFFE03020");
    rc |= IMJniWrapper.jniModifyCustomShape("walk", 2, "4");
    // A 16 x 24 pin standing on its bottom centre; markers with the same image
    // name share the first call's pixels.
    int[] pin = new int[16 * 24];
    java.util.Arrays.fill(pin, 0xFFD02020);
    rc |= IMJniWrapper.jniCreateCustomPointImage("pin", pin, 16, 24, 8, 24, lon, lat, floor, "me");
    return rc;
  }

  /** Moves the marker, possibly to another floor. */
  public static int moveMarker(double lon, double lat, int floor) {
    return IMJniWrapper.jniModifyMarkerPosition("me", lon, lat, floor);
  }

  public static void remove() {
    IMJniWrapper.jniDeleteCustomShape("walk");
    IMJniWrapper.jniDeleteCustomShape("zone");
    IMJniWrapper.jniDeleteCustomShape("me");
  }
}
