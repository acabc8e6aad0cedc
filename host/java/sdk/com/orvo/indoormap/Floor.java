package com.orvo.indoormap;

/** One floor of a building, as the building lists it. */
public final class Floor {
  /** The floor number: 1 the ground floor, 2 above it, -1 the first basement (never 0). */
  public final int number;
  /** Its short name, as lift buttons show it: "1", "B1" (may be empty). */
  public final String shortName;
  /** Its name: "1F", "B1" (may be empty). */
  public final String name;

  Floor(int number, String shortName, String name) {
    this.number = number;
    this.shortName = shortName;
    this.name = name;
  }

  /** The floor's name, else its short name, else "floor N". */
  @Override
  public String toString() {
    return !name.isEmpty() ? name : !shortName.isEmpty() ? shortName : "floor " + number;
  }
}
