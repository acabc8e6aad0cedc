package com.orvo.indoormap;

import java.util.ArrayList;
import java.util.List;
import java.util.Map;

/**
 * A walking route through the building: its legs floor by floor, its length
 * and time, its two ends, and the route-planning JSON it came from
 * (docs/routes.md), which {@link IndoorMap#showRoute} draws.
 */
public final class Route {
  /** Where the route starts and ends: the place's identifier ("" for a bare point) and name. */
  public final String fromId;
  /** The start's display name ("" for none). */
  public final String fromName;
  /** The end's identifier ("" for a bare point). */
  public final String toId;
  /** The end's display name ("" for none). */
  public final String toName;
  /** Walking distance in metres. */
  public final double distance;
  /** Estimated time in seconds (walking and rides); 0 when the document gives none. */
  public final double duration;
  /** The legs floor by floor, in travel order. */
  public final List<RouteLeg> legs;
  /** The route-planning JSON. */
  public final String json;

  private Route(String fromId, String fromName, String toId, String toName, double distance,
      double duration, List<RouteLeg> legs, String json) {
    this.fromId = fromId;
    this.fromName = fromName;
    this.toId = toId;
    this.toName = toName;
    this.distance = distance;
    this.duration = duration;
    this.legs = List.copyOf(legs);
    this.json = json;
  }

  /** The floors the route passes, in travel order, each once. */
  public List<Integer> floors() {
    List<Integer> floors = new ArrayList<>();
    for (RouteLeg leg : legs) if (!floors.contains(leg.floor)) floors.add(leg.floor);
    return floors;
  }

  /**
   * Reads route-planning JSON. Returns a result with the route, or the
   * document's own message (or what was wrong with it) when it holds none.
   */
  @SuppressWarnings("unchecked")
  public static RouteResult parse(String json) {
    if (json == null || json.isEmpty()) return RouteResult.failed(-1, "no route document");
    Object document;
    try {
      document = Json.parse(json);
    } catch (IllegalArgumentException e) {
      return RouteResult.failed(-1, "the route document is not JSON: " + e.getMessage());
    }
    Map<String, Object> route = firstRoute(document);
    if (route == null) return RouteResult.failed(-1, "the document has no \"route\" object");
    String status = text(route.get("status"));
    if (!status.isEmpty() && !status.equals("0")) {
      int code;
      try {
        code = (int) Double.parseDouble(status);
      } catch (NumberFormatException e) {
        code = -1;
      }
      String message = text(route.get("message"));
      return RouteResult.failed(code, message.isEmpty() ? "status " + status : message);
    }
    Object pathValue = route.get("path");
    if (!(pathValue instanceof Map)) return RouteResult.failed(-1, "the route has no \"path\"");
    Map<String, Object> path = (Map<String, Object>) pathValue;
    Map<String, Object> start = object(path.get("start"));
    Map<String, Object> end = object(path.get("end"));
    List<RouteLeg> legs = new ArrayList<>();
    Object steps = path.get("naviInfoList");
    if (steps instanceof List) {
      for (Object s : (List<Object>) steps) {
        Map<String, Object> step = object(s);
        List<double[]> points = new ArrayList<>();
        Object geometry = step.get("geometry");
        if (geometry instanceof List) {
          for (Object p : (List<Object>) geometry) {
            Map<String, Object> point = object(p);
            points.add(new double[] {number(point.get("x")), number(point.get("y"))});
          }
        }
        int floor = (int) number(step.get("floor"));
        legs.add(new RouteLeg(floor, text(step.get("fn")), text(step.get("action")),
            number(step.get("segDistance")), points));
      }
    }
    return RouteResult.of(new Route(text(start.get("id")), text(start.get("dsp")),
        text(end.get("id")), text(end.get("dsp")), number(route.get("distance")),
        number(route.get("duration")), legs, json));
  }

  @SuppressWarnings("unchecked")
  private static Map<String, Object> firstRoute(Object document) {
    if (!(document instanceof Map)) return null;
    Object routes = ((Map<String, Object>) document).get("route");
    if (!(routes instanceof List) || ((List<Object>) routes).isEmpty()) return null;
    Object first = ((List<Object>) routes).get(0);
    return first instanceof Map ? (Map<String, Object>) first : null;
  }

  @SuppressWarnings("unchecked")
  private static Map<String, Object> object(Object value) {
    return value instanceof Map ? (Map<String, Object>) value : Map.of();
  }

  private static String text(Object value) {
    if (value == null) return "";
    if (value instanceof Double) {
      double d = (Double) value;
      return d == Math.rint(d) ? Long.toString((long) d) : Double.toString(d);
    }
    return value.toString();
  }

  private static double number(Object value) {
    if (value instanceof Double) return (Double) value;
    if (value instanceof String) {
      try {
        return Double.parseDouble((String) value);
      } catch (NumberFormatException e) {
        return 0;
      }
    }
    return 0;
  }

  /** Its ends, length, time and floors, for logs. */
  @Override
  public String toString() {
    return String.format("%s to %s, %.1f m, %.0f s, floors %s", fromName.isEmpty() ? fromId : fromName,
        toName.isEmpty() ? toId : toName, distance, duration, floors());
  }
}
