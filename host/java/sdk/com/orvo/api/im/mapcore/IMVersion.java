package com.orvo.api.im.mapcore;

/**
 * The release of the engine library that was loaded. libindoormap.so
 * registers this native when the class is present; an app without it loads
 * the library as before. The number is the one the SDK's jar is named after
 * ({@code indoormap-X.Y.Z.jar}), so a host can check that its jar and its
 * library belong together.
 */
public final class IMVersion {
  private IMVersion() {}

  /**
   * The library's release as "MAJOR.MINOR.PATCH", for example "1.0.0". Any
   * thread, at any time after the library was loaded; never null.
   */
  public static native String jniGetVersion();
}
