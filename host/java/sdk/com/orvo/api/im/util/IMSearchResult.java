package com.orvo.api.im.util;

/** One hit of a search, as the engine builds it. */
public final class IMSearchResult {
  /** The place's identifier in the building ("CBM-S0025"), the one taps, selection and routes use. */
  public final String sourceId;
  /** Its name, English and Chinese as the building holds it. */
  public final String name;
  /** The building's and floor's names. */
  public final String address;
  /** The identifier the routing service knows the place by (may be empty). */
  public final String naviId;
  /** The brand's identifier (may be empty). */
  public final String brandId;
  /** The floor number. */
  public final int floor;
  /** Name searches: the rank (smaller is better; hits come floor by floor, best first). Searches near a place: the distance in metres on the ground (nearest first). */
  public final double score;
  /** The place's type code, as jniGetAllSearchType lists them. */
  public final String type;
  /** The place's category code ("601" toilets). */
  public final String category;

  /** Built by the engine for each hit; the argument order is fixed (the library looks the constructor up by its signature). */
  public IMSearchResult(String sourceId, String name, String address, String naviId,
      String brandId, int floor, double score, String type, String category) {
    this.sourceId = sourceId;
    this.name = name;
    this.address = address;
    this.naviId = naviId;
    this.brandId = brandId;
    this.floor = floor;
    this.score = score;
    this.type = type;
    this.category = category;
  }

  /** The identifier, name, floor and score, for logs. */
  @Override
  public String toString() {
    return sourceId + " " + name + " (floor " + floor + ", score " + score + ")";
  }
}
