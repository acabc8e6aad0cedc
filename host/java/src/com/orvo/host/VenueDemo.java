package com.orvo.host;

import com.orvo.api.im.mapcore.IMFrameStats;
import com.orvo.api.im.mapcore.IMJniWrapper;
import com.orvo.api.im.util.IMSearchResult;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;

/**
 * The demo's --imdf mode: a venue a venue owner imported from IMDF, drawn
 * floor by floor with the venue style (data/imdf-venue) as an app would show
 * it, then searched by a name in the venue's own language. Progress goes to
 * standard output as each picture is written.
 */
final class VenueDemo {
  private VenueDemo() {}

  /** args: --imdf BLOB STYLE_DIR OUT_PNG WORDS [WIDTH HEIGHT]. */
  static void run(String[] args) throws Exception {
    if (args.length < 5) {
      System.err.println("usage: Demo --imdf BLOB STYLE_DIR OUT_PNG WORDS [WIDTH HEIGHT]");
      System.exit(2);
    }
    Path blobPath = Path.of(args[1]);
    Path styleDir = Path.of(args[2]);
    Path out = Path.of(args[3]);
    String words = args[4];
    int width = args.length > 6 ? Integer.parseInt(args[5]) : 1280;
    int height = args.length > 6 ? Integer.parseInt(args[6]) : 960;

    String building = Demo.startApp(blobPath, styleDir);
    TextRenderer texts = new TextRenderer();
    try (HeadlessGL gl = new HeadlessGL(width, height)) {
      IMJniWrapper.jniSurfaceChanged(width, height);
      String[] floors = IMJniWrapper.jniGetBuildingFloorIndexesString(building).split(";");
      int first = Integer.parseInt(floors[0]);
      if (IMJniWrapper.jniLoadBuildingData(building, first) != 0) {
        System.err.println("demo: building " + building + " did not load");
        System.exit(1);
      }
      Path parent = out.toAbsolutePath().getParent();
      if (parent != null) Files.createDirectories(parent);
      String[] info = IMJniWrapper.jniGetBuildingInfosString(building).split(",");
      String name = info.length > 1 ? info[1] : building;
      System.out.printf("demo: %s, %d floors; drawing each from above and tilted%n", name,
          floors.length);
      for (String number : floors) {
        int f = Integer.parseInt(number);
        if (IMJniWrapper.jniSwitchFloor(f) != 0) {
          System.err.println("demo: floor " + f + " did not load");
          System.exit(1);
        }
        IMJniWrapper.jniResetMap();
        drawFloor(gl, texts, name, Demo.sibling(out, "-floor" + (f < 0 ? "B" + (-f) : "" + f)));
      }
      search(gl, texts, building, floors, words, out);
    }
  }

  // Each view framed so the floor fills it and no label is cut.
  private static void drawFloor(HeadlessGL gl, TextRenderer texts, String name, Path out) {
    texts.loadFloor();
    int frames = Framing.frame(gl, texts);
    gl.writePng(out.toString());
    System.out.printf("demo: %s floor %d from above (%.3f m per px, %d labels, %d frames) -> %s%n",
        name, IMJniWrapper.jniGetCurrentFloorNo(), IMJniWrapper.jniGetScaleUnit(),
        IMFrameStats.jniGetDrawnLabelCount(), frames, out);
    IMJniWrapper.jniSetMapRotate(0.35f);
    IMJniWrapper.jniSetMapIncline(-0.75f);
    frames = Framing.frame(gl, texts);
    Path tilted = Demo.sibling(out, "-tilted");
    gl.writePng(tilted.toString());
    System.out.printf("demo: %s floor %d turned and tilted (%d labels, %d frames) -> %s%n", name,
        IMJniWrapper.jniGetCurrentFloorNo(), IMFrameStats.jniGetDrawnLabelCount(), frames, tilted);
  }

  // The search an app runs first, the toilets nearest to its first hit
  // (which lies inside a building whatever the shape of the venue), and the
  // walking route the engine plans from the hit to one of them, preferring
  // one on another floor so the route shows a floor change.
  private static void search(HeadlessGL gl, TextRenderer texts, String building,
      String[] floors, String words, Path out) throws Exception {
    IMJniWrapper.jniSetupBuildingSearch();
    List<IMSearchResult> hits = IMJniWrapper.jniSearchByName(words, 0);
    System.out.printf("demo: search \"%s\": %d results%n", words, hits.size());
    for (IMSearchResult r : hits) System.out.printf("        floor %2d  %s%n", r.floor, r.name);
    if (hits.isEmpty()) return;
    IMSearchResult first = hits.get(0);
    if (IMJniWrapper.jniSwitchFloor(first.floor) != 0) return;
    IMJniWrapper.jniResetMap();
    // The map centred on the hit: the middle of the screen is then the room.
    texts.loadFloor();
    IMJniWrapper.jniSetFeatureCenter(first.sourceId);
    texts.drawUntilSettled(200);
    String[] at =
        IMJniWrapper.jniConvertScreenToWorld(gl.width() / 2.0, gl.height() / 2.0).split(",");
    double lon = Double.parseDouble(at[0]);
    double lat = Double.parseDouble(at[1]);
    List<IMSearchResult> toilets = new ArrayList<>();
    for (String number : floors) {
      toilets.addAll(IMJniWrapper.jniSearchByDistanceAndCat(
          lon, lat, Integer.parseInt(number), 500, "'601';'602'", 5));
    }
    toilets.sort(Comparator.comparingDouble(r -> r.score));
    if (toilets.size() > 5) toilets = toilets.subList(0, 5);
    System.out.printf("demo: the %d toilets nearest to %s:%n", toilets.size(), first.name);
    for (IMSearchResult r : toilets) {
      System.out.printf("        %6.1f m  %s (floor %d)%n", r.score, r.name, r.floor);
    }
    IMSearchResult to = routeDestination(lon, lat, first, floors);
    if (to != null
        && Demo.drawPlannedRoute(gl, texts, building, first.sourceId, to.sourceId, out)) {
      return;
    }
    if (!toilets.isEmpty()) {
      Demo.drawPlannedRoute(gl, texts, building, first.sourceId, toilets.get(0).sourceId, out);
    }
  }

  // Where the demo's planned route goes first from the hit: the nearest
  // named place on another floor, so the route shows a floor change. Where
  // there is none (or no floor link), the route goes to the nearest toilet.
  private static IMSearchResult routeDestination(double lon, double lat, IMSearchResult from,
      String[] floors) {
    for (String number : floors) {
      int floor = Integer.parseInt(number);
      if (floor == from.floor) continue;
      for (IMSearchResult r : IMJniWrapper.jniSearchByDistance(lon, lat, floor, 500, 10)) {
        if (r.name != null && !r.name.isEmpty()) return r;
      }
    }
    return null;
  }
}
