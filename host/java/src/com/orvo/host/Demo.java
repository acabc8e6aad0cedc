package com.orvo.host;

import com.orvo.indoormap.Bitmap;
import com.orvo.indoormap.Building;
import com.orvo.indoormap.Floor;
import com.orvo.indoormap.IndoorMap;
import com.orvo.indoormap.LoadResult;
import com.orvo.indoormap.MapOptions;
import com.orvo.indoormap.MapStyle;
import com.orvo.indoormap.Place;
import com.orvo.indoormap.Route;
import com.orvo.indoormap.RouteResult;
import com.orvo.indoormap.SearchHit;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;

/**
 * Renders floors of a building to PNGs through the SDK's facade
 * ({@link IndoorMap}), as a phone app would show them: the building blob,
 * the styles, the sample icons and label texts painted with Java2D, an
 * offscreen GL surface, frames until the labels settle.
 *
 * <p>Usage: Demo BLOB STYLE_DIR OUT_PNG [FLOOR|all [WIDTH HEIGHT]]. With "all"
 * every floor is drawn, each to OUT_PNG with "-floor" and its number in the
 * name, then the selected, route, planned-route, custom-shape and extension
 * views of floor 1 and a contact sheet of every floor.
 *
 * <p>Demo --imdf BLOB STYLE_DIR OUT_PNG WORDS: a venue imported from IMDF,
 * every floor from above and tilted, then a search for WORDS (a name from
 * the venue, in its own language) and the toilets nearest to the first hit.
 */
public final class Demo {
  private Demo() {}

  public static void main(String[] args) throws Exception {
    if (args.length > 0 && args[0].equals("--imdf")) {
      VenueDemo.run(args);
      return;
    }
    if (args.length < 3) {
      System.err.println("usage: Demo BLOB STYLE_DIR OUT_PNG [FLOOR|all [WIDTH HEIGHT]]");
      System.exit(2);
    }
    Path blobPath = Path.of(args[0]);
    Path styleDir = Path.of(args[1]);
    Path out = Path.of(args[2]);
    boolean allFloors = args.length > 3 && args[3].equals("all");
    int floor = args.length > 3 && !allFloors ? Integer.parseInt(args[3]) : 1;
    int width = args.length > 5 ? Integer.parseInt(args[4]) : 1280;
    int height = args.length > 5 ? Integer.parseInt(args[5]) : 960;

    try (IndoorMap map = startApp(blobPath, styleDir, width, height)) {
      Building building = map.building();
      Path parent = out.toAbsolutePath().getParent();
      if (parent != null) Files.createDirectories(parent);
      if (!allFloors) {
        showFloor(map, floor);
        drawFloor(map, out);
        return;
      }
      for (Floor f : building.floors) {
        showFloor(map, f.number);
        map.resetView();
        drawFloor(map, sibling(out, "-floor" + floorName(f.number)));
      }
      showFloor(map, 1);
      drawSelection(map, sibling(out, "-floor1-selected"));
      map.clearSelection();
      map.clearColour(SELECTED_SHOP);
      Path route = styleDir.resolve("route.json");
      if (Files.exists(route)) drawRoute(map, read(route), out);
      drawPlannedRoute(map, "CBM-S0026", "CBM-S0117", out);
      drawCustomShapes(map, sibling(out, "-floor1-custom"));
      Path extension = blobPath.resolveSibling("sample-extension.bin");
      if (Files.exists(extension)) {
        drawExtension(map, Files.readAllBytes(extension), sibling(out, "-floor1-extension"));
      }
      writeContactSheet(out, building.floors);
      double[] middle = map.screenToLonLat(width / 2.0, height / 2.0);
      printSearches(map, building.floors, middle[0], middle[1]);
      System.out.println();
      System.out.println("demo: the pictures are in " + parent + "/; open "
          + sibling(out, "-floors").getFileName() + " first (every floor side by side), then "
          + sibling(out, "-floor1-planned").getFileName() + " (a route the engine planned)");
    }
  }

  // The department store of the selected view.
  private static final String SELECTED_SHOP = "CBM-S0025";

  // What both demos do first, as an app starts: the library, an offscreen
  // map, the styles with the sample icons, and the building from its blob,
  // shown at its default floor. Ends the program when the building does not
  // load, saying why.
  static IndoorMap startApp(Path blobPath, Path styleDir, int width, int height)
      throws Exception {
    IndoorMap.loadLibrary();
    IndoorMap map = IndoorMap.offscreen(width, height, new MapOptions());
    if (!map.loadStyle(MapStyle.fromFolder(styleDir))) {
      System.err.println("demo: the style in " + styleDir + " was refused");
      System.exit(1);
    }
    LoadResult loaded = map.loadBuilding(blobPath);
    if (!loaded.ok()) {
      System.err.println("demo: " + blobPath + " did not load: " + loaded.message);
      System.exit(1);
    }
    return map;
  }

  static void showFloor(IndoorMap map, int floor) {
    LoadResult shown = map.showFloor(floor);
    if (!shown.ok()) {
      System.err.println("demo: " + shown.message);
      System.exit(1);
    }
  }

  // The sample route: each floor shows its own part, its start and end
  // marked with the sample's route icons.
  private static void drawRoute(IndoorMap map, String json, Path out) {
    RouteResult parsed = Route.parse(json);
    if (!parsed.ok()) {
      System.out.println("demo: the sample route was not read: " + parsed.message);
      return;
    }
    Route route = parsed.route;
    // A fresh load fits the whole floor again after the zoomed selection; it
    // also drops any route, so the route is set after it.
    map.showBuilding(map.building().id, 1);
    map.showRoute(route);
    for (int f : route.floors()) {
      showFloor(map, f);
      map.resetView();
      map.fitToFloor();
      Path file = sibling(out, "-floor" + floorName(f) + "-route");
      map.writePng(file);
      System.out.printf("demo: floor %s with its part of the sample route from %s to %s, start and"
          + " end marked -> %s%n", floorName(f), route.fromName, route.toName, file);
    }
    map.clearRoute();
    showFloor(map, 1);
    map.resetView();
  }

  // A route the engine plans itself, from the building alone: planned on a
  // worker thread as an app would (the graph is built on the first call),
  // then each floor it passes drawn with its part. False when the planner
  // found no route (it says why).
  static boolean drawPlannedRoute(IndoorMap map, String from, String to, Path out)
      throws Exception {
    RouteResult[] planned = new RouteResult[1];
    Thread planner = new Thread(() -> planned[0] = map.planRoute(from, to, false));
    planner.start();
    planner.join();
    if (!planned[0].ok()) {
      System.out.println("demo: no planned route from " + from + " to " + to + ": "
          + planned[0].message);
      return false;
    }
    Route route = planned[0].route;
    List<Integer> floors = route.floors();
    map.showBuilding(map.building().id, floors.get(0));
    map.showRoute(route);
    for (int f : floors) {
      showFloor(map, f);
      map.resetView();
      map.fitToFloor();
      Path file = sibling(out, "-floor" + floorName(f) + "-planned");
      map.writePng(file);
      System.out.printf("demo: floor %s with its part of the route the engine planned from %s to"
          + " %s (%.0f m, about %.0f min) -> %s%n", floorName(f), placeName(route.fromName, from),
          placeName(route.toName, to), route.distance, Math.ceil(route.duration / 60), file);
    }
    map.clearRoute();
    showFloor(map, 1);
    map.resetView();
    return true;
  }

  private static String placeName(String name, String id) {
    return name.isEmpty() ? id : name;
  }

  // A polygon and an image marker the host adds in the ground floor's main
  // corridor (16 m by 7 m about the point 100 m east and 26 m north of the
  // plan's south-west corner, between the kiosks), so both lie on the floor.
  private static void drawCustomShapes(IndoorMap map, Path out) {
    map.fitToFloor();
    double lon = 113.936973;
    double lat = 22.531234;
    double d = 0.00008;
    map.addPolygon("demo-area", 1, new double[] {lon - d, lon - d, lon + d, lon + d},
        new double[] {lat - 0.00003, lat + 0.00003, lat + 0.00003, lat - 0.00003}, 0x8000A0FF,
        0x8000A0FF);
    int size = 40;
    int[] pin = new int[size * size];
    for (int y = 0; y < size; y++) {
      for (int x = 0; x < size; x++) {
        double dx = x - size / 2.0 + 0.5, dy = y - size / 2.0 + 0.5;
        double r = Math.sqrt(dx * dx + dy * dy);
        pin[y * size + x] = r < size / 2.0 - 1 ? (r < size / 5.0 ? 0xFFFFFFFF : 0xFFE53935) : 0;
      }
    }
    map.addMarker("demo-marker", 1, lon + d, lat, "demo-pin", new Bitmap(size, size, pin),
        size / 2, size / 2);
    map.writePng(out);
    System.out.printf("demo: floor 1 with a polygon and an image marker the app added -> %s%n",
        out);
    map.removeShape("demo-marker");
    map.removeShape("demo-area");
  }

  // The sample extension objects (roads, areas, points) on floor 1, drawn
  // before the map in every frame with their texts painted by the host.
  private static void drawExtension(IndoorMap map, byte[] data, Path out) {
    // A fresh load fits the whole floor again after the zoomed views.
    map.showBuilding(map.building().id, 1);
    map.setExtensionData(data);
    // The objects reach beyond the building (the plaza east of it, the roads
    // and stops south and west), which the fitted view frames alone.
    map.setZoom(0.8f);
    map.writePng(out);
    System.out.printf("demo: floor 1 with the sample's extension objects (roads and a plaza"
        + " around the mall) -> %s%n", out);
    map.setExtensionData(null);
  }

  // Every floor from above in one picture: two columns of tiles at three
  // quarters of the full size, so label texts stay about 16 px high, each
  // tile captioned with its floor.
  private static void writeContactSheet(Path out, List<Floor> floors) throws Exception {
    List<java.awt.image.BufferedImage> images = new ArrayList<>();
    for (Floor f : floors) {
      images.add(javax.imageio.ImageIO.read(sibling(out, "-floor" + floorName(f.number)).toFile()));
    }
    int w = images.get(0).getWidth() * 3 / 4, h = images.get(0).getHeight() * 3 / 4;
    int caption = 44, gap = 8, columns = Math.min(2, images.size());
    int rows = (images.size() + columns - 1) / columns;
    java.awt.image.BufferedImage sheet = new java.awt.image.BufferedImage(
        columns * w + (columns + 1) * gap, rows * (h + caption) + (rows + 1) * gap,
        java.awt.image.BufferedImage.TYPE_INT_RGB);
    java.awt.Graphics2D g = sheet.createGraphics();
    g.setColor(java.awt.Color.WHITE);
    g.fillRect(0, 0, sheet.getWidth(), sheet.getHeight());
    g.setRenderingHint(java.awt.RenderingHints.KEY_INTERPOLATION,
        java.awt.RenderingHints.VALUE_INTERPOLATION_BICUBIC);
    g.setRenderingHint(java.awt.RenderingHints.KEY_TEXT_ANTIALIASING,
        java.awt.RenderingHints.VALUE_TEXT_ANTIALIAS_ON);
    g.setFont(new java.awt.Font("DejaVu Sans", java.awt.Font.BOLD, 26));
    for (int i = 0; i < images.size(); i++) {
      int x = gap + (i % columns) * (w + gap), y = gap + (i / columns) * (h + caption + gap);
      g.setColor(new java.awt.Color(0x33, 0x33, 0x33));
      g.drawString("Floor " + floorName(floors.get(i).number), x + 4, y + caption - 12);
      g.drawImage(images.get(i), x, y + caption, w, h, null);
    }
    g.dispose();
    Path file = sibling(out, "-floors");
    javax.imageio.ImageIO.write(sheet, "png", file.toFile());
    System.out.printf("demo: all %d floors side by side, captioned, %d x %d px -> %s%n",
        images.size(), sheet.getWidth(), sheet.getHeight(), file);
  }

  // "B1" for floor -1, "2" for floor 2: the floor's part of the file names.
  static String floorName(int f) {
    return f < 0 ? "B" + (-f) : "" + f;
  }

  // Searches an app would run, printed from the same session: names in
  // English and Chinese, and the toilets nearest to a point (lon, lat).
  private static void printSearches(IndoorMap map, List<Floor> floors, double lon, double lat) {
    map.indexSearch();
    for (String words : new String[] {"coffee", "咖啡"}) {
      List<SearchHit> hits = map.search(words);
      System.out.printf("demo: search \"%s\": %d shops%n", words, hits.size());
      for (SearchHit r : hits) System.out.printf("        floor %2d  %s%n", r.floor, r.name);
    }
    // Distance searches answer per floor; the five nearest over all floors
    // are merged here (distance on the ground plan, as the engine measures).
    List<SearchHit> toilets = new ArrayList<>();
    for (Floor f : floors) toilets.addAll(map.near(lon, lat, f.number, 500, 5, 601, 602));
    toilets.sort(Comparator.comparingDouble(r -> r.score));
    if (toilets.size() > 5) toilets = toilets.subList(0, 5);
    System.out.printf("demo: the %d toilets nearest to the middle of the mall (%.6f, %.6f):%n",
        toilets.size(), lon, lat);
    for (SearchHit r : toilets) {
      System.out.printf("        %6.1f m  %s (floor %d)%n", r.score, r.name, r.floor);
    }
  }

  static Path sibling(Path out, String suffix) {
    String file = out.getFileName().toString();
    String stem = file.endsWith(".png") ? file.substring(0, file.length() - 4) : file;
    return out.resolveSibling(stem + suffix + ".png");
  }

  // The floor from above, then turned and tilted, with its labels, each
  // view framed so the floor fills it and no label is cut.
  static void drawFloor(IndoorMap map, Path out) {
    Building building = map.building();
    Floor floor = map.currentFloor();
    map.fitToFloor();
    map.writePng(out);
    System.out.printf("demo: %s, %s from above (%.2f m per pixel, %d labels) -> %s%n",
        building.name, floor, map.metresPerPixel(), map.labelsDrawn(), out);

    // The same floor turned and tilted, the way a user looks across it.
    map.setView(0.35f, -0.75f);
    map.fitToFloor();
    Path tilted = sibling(out, "-tilted");
    map.writePng(tilted);
    System.out.printf("demo: %s, %s turned and tilted (%d labels) -> %s%n", building.name,
        floor, map.labelsDrawn(), tilted);
  }

  // The department store selected and highlighted, seen from above, the map
  // centred on it and zoomed in until its label shows its name.
  private static void drawSelection(IndoorMap map, Path out) {
    map.resetView();
    map.select(SELECTED_SHOP);
    map.colour(0xFFFFB300, SELECTED_SHOP);
    map.centreOn(SELECTED_SHOP);
    map.zoomUntilNamed();
    map.writePng(out);
    Place shop = map.place(SELECTED_SHOP);
    System.out.printf("demo: %s with %s selected, highlighted and centred -> %s%n",
        map.currentFloor(), shop != null ? shop.name : SELECTED_SHOP, out);
  }

  private static String read(Path path) throws Exception {
    return new String(Files.readAllBytes(path), StandardCharsets.UTF_8);
  }
}
