package com.orvo.indoormap;

/** The outcome of loading or showing a building: the building, or why not. */
public final class LoadResult {
  /** Why a load failed. */
  public enum Failure {
    /** It did not fail. */
    NONE,
    /** The file could not be read (missing, not a file, no permission); the message says which. */
    UNREADABLE_FILE,
    /** No bytes at all. */
    EMPTY,
    /** The service's status byte (the blob's first byte) says the answer holds no building. */
    SERVICE_STATUS,
    /**
     * The blob did not decode: damaged, cut short, not a building blob, or
     * scrambled with another key ({@link IndoorMap#setScrambleKey}).
     */
    NOT_DECODED,
    /**
     * The blob decoded but could not be kept in the cache (a full or
     * read-only file system, an identifier that cannot name a cache file);
     * the message gives the system's reason. The previous copy, if any, stays.
     */
    NOT_KEPT,
    /** The building is neither current nor in the cache (or its identifier cannot name a cache file). */
    NOT_CACHED,
    /** Its cached copy no longer decodes (clear it and download again). */
    CACHE_DAMAGED,
    /** The map has no surface size yet (the GL surface was not created). */
    NO_SURFACE,
    /** No style was loaded, or the last one was refused before any was taken. */
    NO_STYLE,
    /** The building has no floor with that number. */
    NO_SUCH_FLOOR
  }

  /** Why it failed; {@link Failure#NONE} on success. */
  public final Failure failure;
  /** The building, when the load succeeded. */
  public final Building building;
  /** What happened, in words ("" on success). */
  public final String message;

  private LoadResult(Failure failure, Building building, String message) {
    this.failure = failure;
    this.building = building;
    this.message = message;
  }

  static LoadResult of(Building building) {
    return new LoadResult(Failure.NONE, building, "");
  }

  static LoadResult failed(Failure failure, String message) {
    return new LoadResult(failure, null, message);
  }

  /** True when the building loaded. */
  public boolean ok() {
    return failure == Failure.NONE;
  }

  /** The building, or the failure and its message, for logs. */
  @Override
  public String toString() {
    return ok() ? "loaded " + building : failure + ": " + message;
  }
}
