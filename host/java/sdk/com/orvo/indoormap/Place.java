package com.orvo.indoormap;

/**
 * A shop, facility or other feature of the floor on screen, as the engine
 * built it: its identifier, name and category, and its centre in map metres
 * (spherical Mercator metres from the centre of the building outline, x
 * east, y north; {@link IndoorMap#toLonLat} gives degrees).
 */
public final class Place {
  /** The building's identifier of the feature ("CBM-S0025"); may be empty for unnamed parts. */
  public final String id;
  /** Its label text (may be empty). */
  public final String name;
  /** Its category code (601 toilets, 612 lifts, ...; docs/building-json.md). */
  public final int category;
  /** The floor number. */
  public final int floor;
  /** The centre's x in map metres (east). */
  public final double x;
  /** The centre's y in map metres (north). */
  public final double y;

  Place(String id, String name, int category, int floor, double x, double y) {
    this.id = id;
    this.name = name;
    this.category = category;
    this.floor = floor;
    this.x = x;
    this.y = y;
  }

  /** Its name, identifier and floor, for logs. */
  @Override
  public String toString() {
    return (name.isEmpty() ? id : name + " (" + id + ")") + ", floor " + floor;
  }
}
