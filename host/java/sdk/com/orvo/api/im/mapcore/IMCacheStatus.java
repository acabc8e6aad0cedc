package com.orvo.api.im.mapcore;

/**
 * Whether the building last handed to {@link IMJniWrapper#jniParseBuildingData}
 * was kept in the disk cache. That native returns nothing, so without this
 * class a download that a full or read-only file system refused looks like
 * one that was kept. libindoormap.so registers these natives when the class is
 * present; an app without it loads the library as before.
 *
 * <p>The record is process-wide and describes the last response received on
 * any thread, so read it on the thread that called jniParseBuildingData, right
 * after it, and compare {@link #jniGetLastCacheWriteBuildingId} when several
 * threads receive buildings at once. Any thread may call these natives.
 */
public final class IMCacheStatus {
  /** No response received since the library was loaded. */
  public static final int NONE = -1;
  /** The payload is now the cached copy of its building. */
  public static final int WRITTEN = 0;
  /** No application data path is set ({@link IMJniWrapper#jniSetAppDataPath}): nothing is cached. */
  public static final int NO_DATA_PATH = 1;
  /** The response held no building: an error status, or a payload that does not decode. */
  public static final int NO_BUILDING = 2;
  /** The building identifier or the cache path cannot name a cache file. */
  public static final int REFUSED = 3;
  /**
   * The file system refused the write (full, read-only, a folder in the way...). The previous
   * cached copy, if any, is unchanged and no partial file is left.
   */
  public static final int WRITE_FAILED = 4;

  private IMCacheStatus() {}

  /** One of the constants above for the last response received. */
  public static native int jniGetLastCacheWriteResult();

  /** The identifier of that response's building; "" when it held none. */
  public static native String jniGetLastCacheWriteBuildingId();

  /** The data version of that response's building; 0 when it held none. */
  public static native int jniGetLastCacheWriteVersion();

  /**
   * One line that says what happened, with the file and the system's reason for a failed write,
   * for example "HB0042 version 12 not cached: could not write .../cache/HB0042: No space left on
   * device (the previous copy, if any, stays)"; "" before the first response.
   */
  public static native String jniGetLastCacheWriteMessage();
}
