package com.orvo.api.im.mapcore;

/**
 * What the last frame drew, for hosts that report it (a demo, a test, a
 * debugging overlay). libindoormap.so registers these natives when the class
 * is present; an app without it loads the library as before. Call them on
 * the GL thread after {@link IMJniWrapper#jniDrawFrame}.
 */
public final class IMFrameStats {
  private IMFrameStats() {}

  /**
   * The labels the last frame drew: each label with its text, its icon or
   * both counts once. Labels hidden by the collision test, out of view or
   * still waiting for their text are not counted; 0 before the first frame.
   */
  public static native int jniGetDrawnLabelCount();

  /**
   * The screen boxes of the labels the last frame drew: left, top, right and
   * bottom in pixels (origin top left), four floats per label, as many as
   * {@code boxes} holds. Returns the number of labels drawn.
   */
  public static native int jniGetDrawnLabelBoxes(float[] boxes);
}
