package com.orvo.api.im.mapcore;

/**
 * Whether the last style load was taken, for hosts that must tell a bad style
 * from a good one ({@link IMJniWrapper#jniLoadStyle} returns nothing).
 * libindoormap.so registers this native when the class is present; an app
 * without it loads the library as before.
 */
public final class IMStyleStatus {
  private IMStyleStatus() {}

  /**
   * The outcome of the last {@link IMJniWrapper#jniLoadStyle}: 0 when its
   * table was taken (floors loaded from now on use it), -1 when it was
   * refused (a null text, JSON that does not parse, or a table without a
   * single style record the engine can read) and the previous table stays in
   * use, 1
   * when no style was loaded yet. Any thread.
   */
  public static native int jniGetLastStyleLoad();
}
