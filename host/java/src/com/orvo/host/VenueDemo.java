package com.orvo.host;

import com.orvo.indoormap.Building;
import com.orvo.indoormap.Floor;
import com.orvo.indoormap.IndoorMap;
import com.orvo.indoormap.SearchHit;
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

    try (IndoorMap map = Demo.startApp(blobPath, styleDir, width, height)) {
      Building building = map.building();
      Path parent = out.toAbsolutePath().getParent();
      if (parent != null) Files.createDirectories(parent);
      System.out.printf("demo: %s, %d floors; drawing each from above and tilted%n", building.name,
          building.floors.size());
      for (Floor f : building.floors) {
        Demo.showFloor(map, f.number);
        map.resetView();
        Demo.drawFloor(map, Demo.sibling(out, "-floor" + Demo.floorName(f.number)));
      }
      search(map, building.floors, words, out);
    }
  }

  // The search an app runs first, the toilets nearest to its first hit
  // (which lies inside a building whatever the shape of the venue), and the
  // walking route the engine plans from the hit to one of them, preferring
  // one on another floor so the route shows a floor change.
  private static void search(IndoorMap map, List<Floor> floors, String words, Path out)
      throws Exception {
    map.indexSearch();
    List<SearchHit> hits = map.search(words);
    System.out.printf("demo: search \"%s\": %d results%n", words, hits.size());
    for (SearchHit r : hits) System.out.printf("        floor %2d  %s%n", r.floor, r.name);
    if (hits.isEmpty()) return;
    SearchHit first = hits.get(0);
    if (!map.showFloor(first.floor).ok()) return;
    map.resetView();
    // The map centred on the hit: the middle of the screen is then the room.
    map.centreOn(first.id);
    map.drawUntilSettled(IndoorMap.SETTLE_FRAMES);
    double[] at = map.screenToLonLat(map.width() / 2.0, map.height() / 2.0);
    List<SearchHit> toilets = new ArrayList<>();
    for (Floor f : floors) toilets.addAll(map.near(at[0], at[1], f.number, 500, 5, 601, 602));
    toilets.sort(Comparator.comparingDouble(r -> r.score));
    if (toilets.size() > 5) toilets = toilets.subList(0, 5);
    System.out.printf("demo: the %d toilets nearest to %s:%n", toilets.size(), first.name);
    for (SearchHit r : toilets) {
      System.out.printf("        %6.1f m  %s (floor %d)%n", r.score, r.name, r.floor);
    }
    SearchHit to = routeDestination(map, at[0], at[1], first, floors);
    if (to != null && Demo.drawPlannedRoute(map, first.id, to.id, out)) return;
    if (!toilets.isEmpty()) Demo.drawPlannedRoute(map, first.id, toilets.get(0).id, out);
  }

  // Where the demo's planned route goes first from the hit: the nearest
  // named place on another floor, so the route shows a floor change. Where
  // there is none (or no floor link), the route goes to the nearest toilet.
  private static SearchHit routeDestination(IndoorMap map, double lon, double lat, SearchHit from,
      List<Floor> floors) {
    for (Floor f : floors) {
      if (f.number == from.floor) continue;
      for (SearchHit r : map.near(lon, lat, f.number, 500, 10)) {
        if (!r.name.isEmpty()) return r;
      }
    }
    return null;
  }
}
