package com.orvo.indoormap;

import java.util.List;

/** A building the engine knows (current or cached), with its floors from the lowest up. */
public final class Building {
  /** The building's identifier, as the building-data service names it ("CBM0001"). */
  public final String id;
  /** The building's name. */
  public final String name;
  /** Its second name, often in another language (may be empty). */
  public final String altName;
  /** The floor shown when none is asked for. */
  public final int defaultFloor;
  /** Its floors, the lowest first. */
  public final List<Floor> floors;

  Building(String id, String name, String altName, int defaultFloor, List<Floor> floors) {
    this.id = id;
    this.name = name;
    this.altName = altName;
    this.defaultFloor = defaultFloor;
    this.floors = List.copyOf(floors);
  }

  /** The floor of that number, or null when the building has none. */
  public Floor floor(int number) {
    for (Floor f : floors) if (f.number == number) return f;
    return null;
  }

  /** Its name, identifier and floor count, for logs. */
  @Override
  public String toString() {
    return name + " (" + id + ", " + floors.size() + " floors)";
  }
}
