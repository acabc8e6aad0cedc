package com.orvo.host;

import com.orvo.api.im.mapcore.IMFrameStats;
import com.orvo.api.im.mapcore.IMJniWrapper;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Renders floors of a building to PNGs through the engine's Java interface,
 * as a phone app would show them: the building blob, the type map and style
 * table, the icons ({@link IconPainter}), a GL surface, frames until the
 * camera rests with every requested label text rendered by
 * {@link TextRenderer}.
 *
 * <p>Usage: Demo BLOB STYLE_DIR OUT_PNG [FLOOR|all [WIDTH HEIGHT]]. With "all"
 * every floor is drawn, each to OUT_PNG with "-floor" and its number in the
 * name; the first floor's selected-shop view is written beside it.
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

    String building = startApp(blobPath, styleDir);
    TextRenderer texts = new TextRenderer();

    // This thread owns the GL context, as an app's GL thread does.
    try (HeadlessGL gl = new HeadlessGL(width, height)) {
      IMJniWrapper.jniSurfaceChanged(width, height);
      int rc = IMJniWrapper.jniLoadBuildingData(building, floor);
      if (rc != 0) {
        System.err.println("demo: building " + building + " floor " + floor + " did not load (" + rc + ")");
        System.exit(1);
      }
      Path parent = out.toAbsolutePath().getParent();
      if (parent != null) Files.createDirectories(parent);
      String[] info = IMJniWrapper.jniGetBuildingInfosString(building).split(",");
      String name = info.length > 1 ? info[1] : building;
      if (!allFloors) {
        drawFloor(gl, texts, name, out);
        return;
      }
      String[] floors = IMJniWrapper.jniGetBuildingFloorIndexesString(building).split(";");
      for (String number : floors) {
        int f = Integer.parseInt(number);
        if (IMJniWrapper.jniSwitchFloor(f) != 0) {
          System.err.println("demo: floor " + f + " did not load");
          System.exit(1);
        }
        IMJniWrapper.jniResetMap();
        drawFloor(gl, texts, name, sibling(out, "-floor" + (f < 0 ? "B" + (-f) : "" + f)));
      }
      IMJniWrapper.jniSwitchFloor(1);
      drawSelection(gl, texts, sibling(out, "-floor1-selected"));
      IMJniWrapper.jniClearSelected();
      IMJniWrapper.jniClearFeatureColor("CBM-S0025");
      Path route = styleDir.resolve("route.json");
      if (Files.exists(route)) drawRoute(gl, texts, building, read(route), out);
      drawPlannedRoute(gl, texts, building, "CBM-S0026", "CBM-S0117", out);
      drawCustomShapes(gl, texts, sibling(out, "-floor1-custom"));
      Path extension = blobPath.resolveSibling("sample-extension.bin");
      if (Files.exists(extension)) {
        drawExtension(gl, texts, building, Files.readAllBytes(extension),
            sibling(out, "-floor1-extension"));
      }
      writeContactSheet(out, floors);
      String[] middle =
          IMJniWrapper.jniConvertScreenToWorld(gl.width() / 2.0, gl.height() / 2.0).split(",");
      printSearches(floors, Double.parseDouble(middle[0]), Double.parseDouble(middle[1]));
    }
  }

  // What both demos do first, as an app starts: the library, the building
  // made current from its blob, the styles, and the icons (before the
  // floors are built, so the styles name them). Ends the program when the
  // blob holds no building; else the building's identifier.
  static String startApp(Path blobPath, Path styleDir) throws Exception {
    System.loadLibrary("indoormap");
    IMJniWrapper.jniSetLogOpen(false);
    IMJniWrapper.jniParseBuildingData(Files.readAllBytes(blobPath), true);
    String building = IMJniWrapper.jniGetCurrentBuildingId();
    if (building.isEmpty()) {
      System.err.println("demo: " + blobPath + " holds no building the engine can read");
      System.exit(1);
    }
    IMJniWrapper.jniLoadStyle(read(styleDir.resolve("typemap.txt")),
        read(styleDir.resolve("style.json")));
    IconPainter.Atlas icons = IconPainter.sampleAtlas();
    IMJniWrapper.jniSetIconsImage(icons.pixels, icons.widths, icons.heights, icons.count(),
        icons.names);
    return building;
  }

  // The sample route: each floor shows its own part, its start and its end
  // marked with the sample's route icons.
  private static void drawRoute(HeadlessGL gl, TextRenderer texts, String building, String json,
      Path out) {
    // A fresh load fits the whole floor again after the zoomed selection; it
    // also drops any route, so the route is set after it.
    IMJniWrapper.jniLoadBuildingData(building, 1);
    IMJniWrapper.jniSetRouteData(json);
    String start = routeEnd(json, "start");
    String stop = routeEnd(json, "end");
    if (!start.isEmpty()) IMJniWrapper.jniSetRouteStart(start);
    if (!stop.isEmpty()) IMJniWrapper.jniSetRouteStop(stop);
    for (int f : new int[] {1, 2}) {
      IMJniWrapper.jniSwitchFloor(f);
      IMJniWrapper.jniResetMap();
      texts.loadFloor();
      int frames = Framing.frame(gl, texts);
      Path file = sibling(out, "-floor" + f + "-route");
      gl.writePng(file.toString());
      System.out.printf(
          "demo: floor %d with its part of the sample route, start and end marked (%d labels, %d"
              + " frames) -> %s%n",
          f, IMFrameStats.jniGetDrawnLabelCount(), frames, file);
    }
    IMJniWrapper.jniClearRouteStart();
    IMJniWrapper.jniClearRouteStop();
    IMJniWrapper.jniClearRouteData();
    IMJniWrapper.jniSwitchFloor(1);
    IMJniWrapper.jniResetMap();
  }

  // A route the engine plans itself, from the building alone: planned on a
  // worker thread as an app would (the graph is built on the first call),
  // then each floor it passes drawn with its part. False when the planner
  // found no route (it says why).
  static boolean drawPlannedRoute(HeadlessGL gl, TextRenderer texts, String building,
      String from, String to, Path out) throws Exception {
    String[] planned = new String[1];
    Thread planner = new Thread(() -> {
      com.orvo.api.im.mapcore.IMRoutePlanner.jniPrepareRoutes();
      planned[0] = com.orvo.api.im.mapcore.IMRoutePlanner.jniPlanRoute(from, to, false, null);
    });
    planner.start();
    planner.join();
    String json = planned[0];
    if (json == null || !json.contains("\"status\":\"0\"")) {
      System.out.println("demo: no planned route from " + from + " to " + to + ": " + json);
      return false;
    }
    java.util.regex.Matcher step =
        java.util.regex.Pattern.compile("\"floor\":\"(-?\\d+)\"").matcher(json);
    java.util.TreeSet<Integer> floors = new java.util.TreeSet<>();
    while (step.find()) floors.add(Integer.parseInt(step.group(1)));
    java.util.regex.Matcher length =
        java.util.regex.Pattern.compile("\"distance\":([0-9.]+),\"duration\":([0-9.]+)")
            .matcher(json);
    String summary = length.find() ? length.group(1) + " m, " + length.group(2) + " s" : "";
    IMJniWrapper.jniLoadBuildingData(building, floors.first());
    IMJniWrapper.jniSetRouteData(json);
    IMJniWrapper.jniSetRouteStart(from);
    IMJniWrapper.jniSetRouteStop(to);
    for (int f : floors) {
      IMJniWrapper.jniSwitchFloor(f);
      IMJniWrapper.jniResetMap();
      texts.loadFloor();
      int frames = Framing.frame(gl, texts);
      Path file = sibling(out, "-floor" + (f < 0 ? "B" + (-f) : "" + f) + "-planned");
      gl.writePng(file.toString());
      System.out.printf("demo: floor %d with its part of the route planned from %s to %s (%s, %d"
          + " labels, %d frames) -> %s%n", f, from, to, summary,
          IMFrameStats.jniGetDrawnLabelCount(), frames, file);
    }
    IMJniWrapper.jniClearRouteStart();
    IMJniWrapper.jniClearRouteStop();
    IMJniWrapper.jniClearRouteData();
    IMJniWrapper.jniSwitchFloor(1);
    IMJniWrapper.jniResetMap();
    return true;
  }

  // The identifier of the route's "start" or "end" place, "" when missing.
  static String routeEnd(String json, String which) {
    java.util.regex.Matcher m = java.util.regex.Pattern
        .compile("\"" + which + "\"\\s*:\\s*\\{\\s*\"id\"\\s*:\\s*\"([^\"]*)\"")
        .matcher(json);
    return m.find() ? m.group(1) : "";
  }

  // A polygon and an image marker the host adds in the ground floor's main
  // corridor (16 m by 7 m about the point 100 m east and 26 m north of the
  // plan's south-west corner, between the kiosks), so both lie on the floor.
  private static void drawCustomShapes(HeadlessGL gl, TextRenderer texts, Path out) {
    texts.loadFloor();
    Framing.frame(gl, texts);
    double lon = 113.936973;
    double lat = 22.531234;
    double d = 0.00008;
    IMJniWrapper.jniCreateCustomPolygon(new double[] {lon - d, lon - d, lon + d, lon + d},
        new double[] {lat - 0.00003, lat + 0.00003, lat + 0.00003, lat - 0.00003}, 1, "demo-area");
    IMJniWrapper.jniModifyCustomShape("demo-area", 0, "0x8000A0FF");
    int size = 40;
    int[] pin = new int[size * size];
    for (int y = 0; y < size; y++) {
      for (int x = 0; x < size; x++) {
        double dx = x - size / 2.0 + 0.5, dy = y - size / 2.0 + 0.5;
        double r = Math.sqrt(dx * dx + dy * dy);
        pin[y * size + x] = r < size / 2.0 - 1 ? (r < size / 5.0 ? 0xFFFFFFFF : 0xFFE53935) : 0;
      }
    }
    IMJniWrapper.jniCreateCustomPointImage(
        "demo-pin", pin, size, size, size / 2, size / 2, lon + d, lat, 1, "demo-marker");
    texts.loadFloor();
    int frames = texts.drawUntilSettled(200);
    gl.writePng(out.toString());
    System.out.printf("demo: floor 1 with a custom polygon and marker (%d frames) -> %s%n", frames,
        out);
    IMJniWrapper.jniDeleteCustomShape("demo-marker");
    IMJniWrapper.jniDeleteCustomShape("demo-area");
  }

  // The sample extension objects (roads, areas, points) on floor 1, drawn
  // before the map in every frame with their texts rendered by the host.
  private static void drawExtension(HeadlessGL gl, TextRenderer texts, String building,
      byte[] data, Path out) {
    // A fresh load fits the whole floor again after the zoomed views.
    IMJniWrapper.jniLoadBuildingData(building, 1);
    texts.loadFloor();
    IMJniWrapper.jniSetExtensionData(data);
    // The objects reach beyond the building (the plaza east of it, the roads
    // and stops south and west), which the fitted view frames alone.
    IMJniWrapper.jniSetMapScale(0.8f);
    ExtensionTextRenderer extensionTexts = new ExtensionTextRenderer(32);
    int[] requests = new int[4096];
    int frames = 0;
    for (int quiet = 0; quiet < 3 && frames < 200; frames++) {
      IMJniWrapper.jniOperateBeforDraw();
      int delivered = extensionTexts.exchange();
      int n = IMJniWrapper.jniDrawFrame(requests);
      texts.answer(requests, n);
      quiet = n == 0 && delivered == 0 && IMJniWrapper.jniGetAnimationDistance() == 0
          ? quiet + 1 : 0;
    }
    gl.writePng(out.toString());
    System.out.printf("demo: floor 1 with the sample extension objects (%d frames) -> %s%n",
        frames, out);
  }

  // Every floor from above in one picture: two columns of tiles at three
  // quarters of the full size, so label texts stay about 16 px high, each
  // tile captioned with its floor.
  private static void writeContactSheet(Path out, String[] floors) throws Exception {
    java.util.List<java.awt.image.BufferedImage> images = new java.util.ArrayList<>();
    for (String number : floors) {
      images.add(javax.imageio.ImageIO.read(sibling(out, "-floor" + floorName(number)).toFile()));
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
      g.drawString("Floor " + floorName(floors[i]), x + 4, y + caption - 12);
      g.drawImage(images.get(i), x, y + caption, w, h, null);
    }
    g.dispose();
    Path file = sibling(out, "-floors");
    javax.imageio.ImageIO.write(sheet, "png", file.toFile());
    System.out.printf("demo: all %d floors, captioned, %d x %d px -> %s%n", images.size(),
        sheet.getWidth(), sheet.getHeight(), file);
  }

  // "B1" for floor -1, "2" for floor 2: the floor's part of the file names.
  private static String floorName(String number) {
    int f = Integer.parseInt(number);
    return f < 0 ? "B" + (-f) : "" + f;
  }

  // Searches an app would run, printed from the same session: names in
  // English and Chinese, and the toilets nearest to a point (lon, lat).
  private static void printSearches(String[] floors, double lon, double lat) {
    IMJniWrapper.jniSetupBuildingSearch();
    for (String words : new String[] {"coffee", "咖啡"}) {
      java.util.List<com.orvo.api.im.util.IMSearchResult> hits =
          IMJniWrapper.jniSearchByName(words, 0);
      System.out.printf("demo: search \"%s\": %d shops%n", words, hits.size());
      for (com.orvo.api.im.util.IMSearchResult r : hits) {
        System.out.printf("        floor %2d  %s%n", r.floor, r.name);
      }
    }
    // Distance searches answer per floor; the five nearest over all floors
    // are merged here (distance on the ground plan, as the engine measures).
    java.util.List<com.orvo.api.im.util.IMSearchResult> toilets = new java.util.ArrayList<>();
    for (String number : floors) {
      toilets.addAll(IMJniWrapper.jniSearchByDistanceAndCat(
          lon, lat, Integer.parseInt(number), 500, "'601';'602'", 5));
    }
    toilets.sort(java.util.Comparator.comparingDouble(r -> r.score));
    if (toilets.size() > 5) toilets = toilets.subList(0, 5);
    System.out.printf("demo: the %d toilets nearest to the middle of the mall (%.6f, %.6f):%n",
        toilets.size(), lon, lat);
    for (com.orvo.api.im.util.IMSearchResult r : toilets) {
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
  private static void drawFloor(HeadlessGL gl, TextRenderer texts, String name, Path out) {
    texts.loadFloor();
    int frames = Framing.frame(gl, texts);
    gl.writePng(out.toString());
    System.out.printf(
        "demo: %s floor %d from above (%d x %d px, %.3f m per px, %d labels, %d frames) -> %s%n",
        name, IMJniWrapper.jniGetCurrentFloorNo(), gl.width(), gl.height(),
        IMJniWrapper.jniGetScaleUnit(), IMFrameStats.jniGetDrawnLabelCount(), frames, out);

    // The same floor turned and tilted, the way a user looks across it.
    IMJniWrapper.jniSetMapRotate(0.35f);
    IMJniWrapper.jniSetMapIncline(-0.75f);
    frames = Framing.frame(gl, texts);
    Path tilted = sibling(out, "-tilted");
    gl.writePng(tilted.toString());
    System.out.printf("demo: %s floor %d turned and tilted (%d labels, %d frames) -> %s%n", name,
        IMJniWrapper.jniGetCurrentFloorNo(), IMFrameStats.jniGetDrawnLabelCount(), frames, tilted);
  }

  // The department store selected and highlighted, seen from above, the map
  // centred on it and zoomed in until its label shows its name.
  private static void drawSelection(HeadlessGL gl, TextRenderer texts, Path out) {
    IMJniWrapper.jniResetMap();
    texts.loadFloor();
    String shop = "CBM-S0025";
    IMJniWrapper.jniSelectFeature(shop);
    IMJniWrapper.jniSetFeatureColor(shop, "FFFFB300");
    IMJniWrapper.jniSetFeatureCenter(shop);
    int frames = zoomUntilNamed(gl, texts);
    gl.writePng(out.toString());
    System.out.printf("demo: floor %d with %s selected, highlighted and centred (%d frames) -> %s%n",
        IMJniWrapper.jniGetCurrentFloorNo(), shop, frames, out);
  }

  // Zooms in about the screen centre, step by step, until the label standing
  // there shows its text (a shop's name is drawn once it fits inside the
  // shop), keeping the centred shop centred: labels cut at the frame edge
  // are what a zoomed map shows. Returns the frames drawn.
  static int zoomUntilNamed(HeadlessGL gl, TextRenderer texts) {
    int frames = texts.drawUntilSettled(200);
    for (int step = 0; step < 24 && !Framing.namedAtCentre(gl.width(), gl.height()); step++) {
      IMJniWrapper.jniSetMapScale(IMJniWrapper.jniGetMapScale() * 1.1f);
      frames += texts.drawUntilSettled(200);
    }
    return frames;
  }

  private static String read(Path path) throws Exception {
    return new String(Files.readAllBytes(path), StandardCharsets.UTF_8);
  }
}
