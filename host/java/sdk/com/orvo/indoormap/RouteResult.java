package com.orvo.indoormap;

/** A planned route, or why there is none. */
public final class RouteResult {
  /** The route; null when there is none. */
  public final Route route;
  /**
   * 0 with a route; else the planner's status (docs/wayfinding.md: 1 no
   * building, 3 unknown place, 7 no floor link, 8 no walkable way, ...) or -1
   * when the answer could not be read or the planner is not in the jar.
   */
  public final int status;
  /** Why there is no route ("" with a route). */
  public final String message;

  private RouteResult(Route route, int status, String message) {
    this.route = route;
    this.status = status;
    this.message = message;
  }

  static RouteResult of(Route route) {
    return new RouteResult(route, 0, "");
  }

  static RouteResult failed(int status, String message) {
    return new RouteResult(null, status, message);
  }

  /** True with a route. */
  public boolean ok() {
    return route != null;
  }

  /** The route, or why there is none, for logs. */
  @Override
  public String toString() {
    return ok() ? route.toString() : "no route (" + status + "): " + message;
  }
}
