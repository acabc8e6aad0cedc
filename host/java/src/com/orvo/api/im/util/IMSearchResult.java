package com.orvo.api.im.util;

/** One hit of a search, as the engine builds it. */
public final class IMSearchResult {
  public final String sourceId;
  public final String name;
  public final String address;
  public final String naviId;
  public final String brandId;
  public final int floor;
  public final double score;
  public final String type;
  public final String category;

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

  @Override
  public String toString() {
    return sourceId + " " + name + " (floor " + floor + ", score " + score + ")";
  }
}
