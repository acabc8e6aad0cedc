package com.orvo.api.im.mapcore;

/**
 * The 64-bit key that unscrambles building payloads, for hosts whose
 * building-data service scrambles with a key other than the one the library
 * was built with. libindoormap.so registers these natives when the class is
 * present; an app without it loads the library as before.
 */
public final class IMScrambleKey {
  private IMScrambleKey() {}

  /**
   * Sets the key for every later decode: blobs handed to
   * {@link IMJniWrapper#jniParseBuildingData} and buildings read back from
   * the disk cache alike, so cached blobs written under an old key stop
   * decoding when it changes (clear the cache then). Call it once at start
   * up, before the first blob; any thread. All 64 bits are used (a Java long
   * holds them unchanged, so {@code 0x9E3779B97F4A7C15L} is a valid key).
   */
  public static native void jniSetScrambleKey(long key);

  /** The key in use: the build's default until {@link #jniSetScrambleKey} changed it. */
  public static native long jniGetScrambleKey();
}
