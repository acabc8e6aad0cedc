package com.orvo.indoormap;

import java.util.List;

/** The part of a route on one floor, in travel order. */
public final class RouteLeg {
  /** The floor number. */
  public final int floor;
  /** The floor's name as the route names it ("1F"). */
  public final String floorName;
  /** What to do, for example "Walk 52 m on 1F to Escalator 扶梯 and take the escalator up to floor 2". */
  public final String action;
  /** Metres walked on this floor. */
  public final double distance;
  /** The leg's points, longitude and latitude in degrees, in travel order. */
  public final List<double[]> points;

  RouteLeg(int floor, String floorName, String action, double distance, List<double[]> points) {
    this.floor = floor;
    this.floorName = floorName;
    this.action = action;
    this.distance = distance;
    this.points = List.copyOf(points);
  }

  /** The floor and the action, for logs. */
  @Override
  public String toString() {
    return floorName + ": " + action;
  }
}
