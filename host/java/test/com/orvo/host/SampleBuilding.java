package com.orvo.host;

import com.orvo.indoormap.Json;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;

/**
 * A building as its JSON source describes it (the file the packer turns into
 * a blob), with the ground geometry the tests need to check the engine's
 * answers independently: spherical Mercator metres, distances on the
 * ellipsoid near a point, and record centres.
 */
final class SampleBuilding {
  /** A shop or facility, as the search index holds it. */
  record Place(String sourceId, String name, String type, int floor, List<double[]> points) {
    // The index places a record at the middle of its bounding box.
    double[] centre() {
      double minLon = Double.MAX_VALUE, maxLon = -Double.MAX_VALUE;
      double minLat = Double.MAX_VALUE, maxLat = -Double.MAX_VALUE;
      for (double[] p : points) {
        minLon = Math.min(minLon, p[0]);
        maxLon = Math.max(maxLon, p[0]);
        minLat = Math.min(minLat, p[1]);
        maxLat = Math.max(maxLat, p[1]);
      }
      return new double[] {(minLon + maxLon) / 2, (minLat + maxLat) / 2};
    }
  }

  record Floor(int number, List<List<double[]>> regions, List<Place> places) {}

  final String sourceId;
  final double originLon;
  final double originLat;
  final List<Floor> floors = new ArrayList<>();

  @SuppressWarnings("unchecked")
  private SampleBuilding(Map<String, Object> json) {
    sourceId = (String) json.get("sourceId");
    Map<String, Object> origin = (Map<String, Object>) json.get("origin");
    originLon = (Double) origin.get("lon");
    originLat = (Double) origin.get("lat");
    for (Object f : (List<Object>) json.get("floors")) {
      Map<String, Object> floor = (Map<String, Object>) f;
      int number = ((Double) floor.get("number")).intValue();
      List<List<double[]>> regions = new ArrayList<>();
      for (Object r : (List<Object>) floor.get("regions")) regions.add(points(r));
      List<Place> places = new ArrayList<>();
      for (String list : new String[] {"shops", "pubs", "cons"}) {
        Object records = floor.get(list);
        if (records == null) continue;
        for (Object o : (List<Object>) records) {
          Map<String, Object> record = (Map<String, Object>) o;
          String name = (String) record.get("name");
          // Shops without a name stay out of the index; facilities do not.
          if (list.equals("shops") && (name == null || name.isEmpty())) continue;
          Object geometry =
              list.equals("shops") ? record.get("outline") : List.of(record.get("location"));
          places.add(new Place((String) record.get("sourceId"), name,
              (String) record.get("typeCode"), number, points(geometry)));
        }
      }
      floors.add(new Floor(number, regions, places));
    }
  }

  static SampleBuilding read(Path json) throws Exception {
    return of(readJson(json));
  }

  static SampleBuilding of(Map<String, Object> json) {
    return new SampleBuilding(json);
  }

  @SuppressWarnings("unchecked")
  static Map<String, Object> readJson(Path json) throws Exception {
    return (Map<String, Object>) Json.parse(Files.readString(json, StandardCharsets.UTF_8));
  }

  // The blob stores each point as whole millionths of a degree from the
  // origin; the engine sees the point at that grid position.
  @SuppressWarnings("unchecked")
  private List<double[]> points(Object list) {
    List<double[]> out = new ArrayList<>();
    for (Object p : (List<Object>) list) {
      List<Object> pair = (List<Object>) p;
      double lon = (Double) pair.get(0);
      double lat = (Double) pair.get(1);
      out.add(new double[] {originLon + Math.round((lon - originLon) * 1e6) * 1e-6,
          originLat + Math.round((lat - originLat) * 1e6) * 1e-6});
    }
    return out;
  }

  Floor floor(int number) {
    for (Floor f : floors) if (f.number() == number) return f;
    throw new AssertionError("the building has no floor " + number);
  }

  /** Every indexed record in the order the index is built: floor by floor. */
  List<Place> places() {
    List<Place> out = new ArrayList<>();
    for (Floor f : floors) out.addAll(f.places());
    return out;
  }

  // Spherical Mercator with the constants the engine's projection uses
  // (its value of pi is rounded, which moves points by metres).
  static final double HALF_WORLD = 20037508.342789285;
  static final double PI = 3.14159264;

  static double[] mercator(double lon, double lat) {
    double x = lon * HALF_WORLD / 180;
    double y = Math.log(Math.tan((lat + 90) * PI / 360)) / (PI / 180) * HALF_WORLD / 180;
    return new double[] {x, y};
  }

  /**
   * Ground distance in metres on the WGS-84 ellipsoid for points a few
   * hundred metres apart: the local radii of curvature at the mean latitude
   * make the plane approximation exact to far below a millimetre there.
   */
  static double groundDistance(double lon1, double lat1, double lon2, double lat2) {
    double a = 6378137.0;
    double e2 = 0.00669437999014;
    double phi = Math.toRadians((lat1 + lat2) / 2);
    double w = 1 - e2 * Math.sin(phi) * Math.sin(phi);
    double meridian = a * (1 - e2) / Math.pow(w, 1.5);
    double normal = a / Math.sqrt(w);
    double dx = Math.toRadians(lon2 - lon1) * normal * Math.cos(phi);
    double dy = Math.toRadians(lat2 - lat1) * meridian;
    return Math.hypot(dx, dy);
  }
}
