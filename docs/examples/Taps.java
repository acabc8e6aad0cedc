package com.orvo.docs;

import com.orvo.api.im.mapcore.IMJniWrapper;

/** Gestures and taps from the UI thread. */
public final class Taps {
  private Taps() {}

  /**
   * A finger dragged by (dx, dy) screen pixels (y down), a pinch about (x, y), a two-finger
   * turn by an angle in radians.
   */
  public static void gestures(float dx, float dy, float x, float y, float pinch, float radians) {
    // The engine's pan takes y upward: the map follows the finger with -dy.
    IMJniWrapper.jniMapTranslate(dx, -dy);
    IMJniWrapper.jniMapScale(x, y, pinch);
    IMJniWrapper.jniMapRotate(x, y, radians);
  }

  /**
   * The identifier of the shop or facility under the finger, "" for none;
   * a custom marker's identifier comes with ";" appended. The hit is selected.
   */
  public static String tap(float x, float y) {
    String id = IMJniWrapper.jniSelectXY(x, y);
    if (id == null || id.isEmpty()) {
      IMJniWrapper.jniClearSelected();
      return "";
    }
    // Shops and facilities show as selected; the native always answers -1.
    if (!id.endsWith(";")) {
      IMJniWrapper.jniSelectFeature(id);
    }
    return id;
  }
}
