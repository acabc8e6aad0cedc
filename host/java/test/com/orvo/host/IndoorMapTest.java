package com.orvo.host;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.orvo.api.im.mapcore.IMJniWrapper;
import com.orvo.indoormap.Building;
import com.orvo.indoormap.Floor;
import com.orvo.indoormap.IndoorMap;
import com.orvo.indoormap.LoadResult;
import com.orvo.indoormap.MapOptions;
import com.orvo.indoormap.MapStyle;
import com.orvo.indoormap.Place;
import com.orvo.indoormap.RouteLeg;
import com.orvo.indoormap.RouteResult;
import com.orvo.indoormap.SearchHit;
import com.orvo.indoormap.Tap;
import java.awt.image.BufferedImage;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.concurrent.atomic.AtomicInteger;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * The SDK's facade as an app uses it on the sample building: loads that say
 * why they failed, floors, places, search hits, taps, planned routes and the
 * listeners, offscreen pictures, and the GL rules it keeps for the app.
 */
class IndoorMapTest {
  static final int WIDTH = 480;
  static final int HEIGHT = 360;
  static final String SAMPLE = "CBM0001";

  static IndoorMap map;
  static Path data;
  static final List<String> selections = new CopyOnWriteArrayList<>();
  static final List<Integer> floorsShown = new CopyOnWriteArrayList<>();
  static final AtomicInteger settled = new AtomicInteger();

  @BeforeAll
  static void start() throws Exception {
    IndoorMap.loadLibrary();
    data = TestApp.tempFolder("indoormap-test");
    map = IndoorMap.offscreen(WIDTH, HEIGHT, new MapOptions().dataFolder(data));
    map.addOnSelectionListener(selections::add);
    map.addOnFloorChangeListener((b, f) -> floorsShown.add(f.number));
    map.addOnLabelsSettledListener(n -> settled.incrementAndGet());
    assertTrue(map.loadStyle(MapStyle.fromFolder(TestApp.source("data/sample"))));
    LoadResult loaded = map.loadBuilding(TestApp.built("sample.imb"));
    assertTrue(loaded.ok(), loaded.toString());
  }

  @AfterAll
  static void stop() {
    map.close();
  }

  @Test
  void theBuildingComesWithItsFloorsLowestFirst() {
    Building b = map.building();
    assertEquals(SAMPLE, b.id);
    assertEquals("Crescent Bay Mall", b.name);
    List<Integer> numbers = new ArrayList<>();
    for (Floor f : b.floors) numbers.add(f.number);
    assertEquals(List.of(-1, 1, 2, 3), numbers);
    assertEquals("1F", b.floor(1).name);
    assertEquals(b.defaultFloor, map.currentFloor().number);
  }

  // Each way a load fails, with the failure it reports.
  @Test
  void aFailedLoadSaysWhy() throws Exception {
    byte[] sample = TestApp.built("sample.imb");
    byte[] status = sample.clone();
    status[0] = 2;
    byte[] damaged = Arrays.copyOf(sample, sample.length / 2);
    Object[][] cases = {
      {new byte[0], LoadResult.Failure.EMPTY},
      {status, LoadResult.Failure.SERVICE_STATUS},
      {damaged, LoadResult.Failure.NOT_DECODED},
    };
    for (Object[] c : cases) {
      LoadResult r = map.parseBuilding((byte[]) c[0]);
      assertEquals(c[1], r.failure, r.toString());
      assertFalse(r.message.isEmpty());
    }
    assertEquals(LoadResult.Failure.UNREADABLE_FILE,
        map.loadBuilding(data.resolve("no-such.imb")).failure);
    assertEquals(LoadResult.Failure.NOT_CACHED, map.showBuilding("NOPE0001", 0).failure);
    assertEquals(LoadResult.Failure.NO_SUCH_FLOOR, map.showFloor(7).failure);
    // None of them took the building on screen away.
    assertEquals(SAMPLE, map.building().id);
    assertEquals(SAMPLE, IMJniWrapper.jniGetCurrentBuildingId());
  }

  // A download worker parses another building while the sample is on
  // screen: the sample stays the current building with its shapes, and the
  // other one is shown from the cache when asked for.
  @Test
  void parsingAnotherBuildingLeavesTheOneOnScreenAlone() throws Exception {
    assertTrue(map.showBuilding(SAMPLE, 1).ok());
    double[] lonLat = map.toLonLat(0, 0);
    assertTrue(map.addPolygon("kept", 1, new double[] {lonLat[0], lonLat[0] + 1e-4, lonLat[0]},
        new double[] {lonLat[1], lonLat[1], lonLat[1] + 1e-4}, 0x80FF0000, 0xFFFF0000));
    LoadResult other = map.parseBuilding(TestApp.built("imdf-sample.imb"));
    assertTrue(other.ok(), other.toString());
    assertFalse(other.building.id.equals(SAMPLE));
    assertFalse(other.building.floors.isEmpty());
    assertEquals(SAMPLE, IMJniWrapper.jniGetCurrentBuildingId());
    assertTrue(map.removeShape("kept"), "the sample's shape is still there");
    LoadResult shown = map.showBuilding(other.building.id, 0);
    assertTrue(shown.ok(), shown.toString());
    assertFalse(shown.building.name.isEmpty(), "shown, the building has its name");
    assertTrue(map.showBuilding(SAMPLE, 1).ok());
  }

  @Test
  void aRefusedStyleIsReportedAndTheOldOneStays() throws Exception {
    assertFalse(map.loadStyle(new MapStyle("", "{\"styles\": [")));
    assertTrue(map.loadStyle(MapStyle.fromFolder(TestApp.source("data/sample"))));
  }

  @Test
  void theLibraryAndTheJarNameOneRelease() {
    assertTrue(IndoorMap.libraryVersion().matches("\\d+\\.\\d+\\.\\d+"),
        IndoorMap.libraryVersion());
    assertEquals(IndoorMap.libraryVersion(), IndoorMap.sdkVersion());
  }

  @Test
  void placesSearchHitsAndTapsAreObjects() throws Exception {
    assertTrue(map.showFloor(1).ok());
    Place store = map.place("CBM-S0025");
    assertNotNull(store);
    assertTrue(store.name.startsWith("Meridian Department Store"), store.name);
    map.indexSearch();
    List<SearchHit> coffee = map.search("coffee");
    assertFalse(coffee.isEmpty());
    for (SearchHit h : coffee) assertTrue(h.name.contains("Coffee"), h.name);
    assertTrue(map.search("   ").isEmpty());
    assertTrue(map.search(null).isEmpty());
    List<SearchHit> toilets = map.near("CBM-S0025", 200, 3, 601, 602);
    assertFalse(toilets.isEmpty());
    for (int i = 1; i < toilets.size(); i++) {
      assertTrue(toilets.get(i - 1).score <= toilets.get(i).score, "nearest first");
    }

    map.drawUntilSettled(IndoorMap.SETTLE_FRAMES);
    double[] lonLat = map.toLonLat(store.x, store.y);
    double[] at = map.lonLatToScreen(lonLat[0], lonLat[1]);
    selections.clear();
    Tap tap = map.tap((float) at[0], (float) at[1]);
    assertEquals(Tap.Kind.PLACE, tap.kind, tap.toString());
    assertEquals("CBM-S0025", tap.id);
    assertEquals("CBM-S0025", map.selected());
    Tap outside = map.tap(1, 1);
    assertEquals(Tap.Kind.NOTHING, outside.kind);
    assertEquals(List.of("CBM-S0025", ""), selections);
  }

  @Test
  void floorChangesAndSettledLabelsReachTheListeners() {
    floorsShown.clear();
    assertTrue(map.showFloor(2).ok());
    assertTrue(map.showFloor(1).ok());
    assertEquals(List.of(2, 1), floorsShown);
    int before = settled.get();
    map.drawUntilSettled(IndoorMap.SETTLE_FRAMES);
    assertTrue(settled.get() > before, "labels settled after a floor switch");
    // Told once per change: more frames of a still picture tell nothing.
    int after = settled.get();
    map.drawUntilSettled(20);
    assertEquals(after, settled.get());
  }

  // An app that draws on demand asks for frames while the map needs them.
  @Test
  void theMapSaysWhenItNeedsFrames() {
    assertTrue(map.showFloor(1).ok());
    assertTrue(map.needsFrame(), "a floor just shown has its labels to place");
    map.drawUntilSettled(IndoorMap.SETTLE_FRAMES);
    assertFalse(map.needsFrame());
    map.pinch(WIDTH / 2f, HEIGHT / 2f, 1.2f);
    assertTrue(map.needsFrame(), "the camera moves to the new zoom");
    map.drawUntilSettled(IndoorMap.SETTLE_FRAMES);
    assertFalse(map.needsFrame());
    map.resetView();
  }

  @Test
  void aPlannedRouteHasLegsADistanceAndATime() {
    RouteResult r = map.planRoute("CBM-S0026", "CBM-S0117", false);
    assertTrue(r.ok(), r.toString());
    assertTrue(r.route.distance > 10, r.toString());
    assertTrue(r.route.duration > r.route.distance / 2, "walking at most 2 m/s");
    assertEquals(1, r.route.legs.get(0).floor);
    assertEquals(3, r.route.legs.get(r.route.legs.size() - 1).floor);
    double legs = 0;
    for (RouteLeg leg : r.route.legs) {
      assertTrue(leg.points.size() >= 2, leg.toString());
      legs += leg.distance;
    }
    assertEquals(r.route.distance, legs, 1.0);
    assertTrue(r.route.fromName.startsWith("Pine Hill Gems"), r.route.fromName);

    RouteResult none = map.planRoute("CBM-S0026", "NO-SUCH-PLACE", false);
    assertFalse(none.ok());
    assertEquals(3, none.status);
    assertTrue(none.message.contains("NO-SUCH-PLACE"), none.message);
  }

  @Test
  void anOffscreenMapRendersIntoAnImage() {
    assertTrue(map.showFloor(1).ok());
    BufferedImage image = map.renderToImage();
    assertEquals(WIDTH, image.getWidth());
    assertEquals(HEIGHT, image.getHeight());
    int background = image.getRGB(0, 0), drawn = 0;
    for (int y = 0; y < HEIGHT; y += 4) {
      for (int x = 0; x < WIDTH; x += 4) drawn += image.getRGB(x, y) != background ? 1 : 0;
    }
    assertTrue(drawn > WIDTH * HEIGHT / 16 / 4, "the floor covers a good part: " + drawn);
  }

  @Test
  void glCallsFromOtherThreadsRunOnTheGlThread() throws Exception {
    Thread ui = new Thread(() -> {
      assertFalse(map.glQueue().isGlThread());
      assertTrue(map.showFloor(3).ok());
    });
    ui.start();
    ui.join();
    assertEquals(3, IMJniWrapper.jniGetCurrentFloorNo());
    // The natives themselves refuse a floor switch from a thread without a
    // GL context: it would leave the floor without its GL buffers.
    assertEquals(-1, IMJniWrapper.jniSwitchFloor(2));
    assertEquals(3, IMJniWrapper.jniGetCurrentFloorNo());
    assertTrue(map.showFloor(1).ok());
  }

  @Test
  void theMapFollowsTheFinger() {
    assertTrue(map.showBuilding(SAMPLE, 1).ok());
    map.drawUntilSettled(IndoorMap.SETTLE_FRAMES);
    Place store = map.place("CBM-S0025");
    double[] lonLat = map.toLonLat(store.x, store.y);
    double[] before = map.lonLatToScreen(lonLat[0], lonLat[1]);
    map.pan(30, 40);
    map.drawUntilSettled(IndoorMap.SETTLE_FRAMES);
    double[] after = map.lonLatToScreen(lonLat[0], lonLat[1]);
    assertEquals(before[0] + 30, after[0], 1.0);
    assertEquals(before[1] + 40, after[1], 1.0);
  }

  // The position marker shows on its own floor only, and goes when cleared.
  @Test
  void theUsersPositionShowsOnItsFloor() {
    assertTrue(map.showBuilding(SAMPLE, 1).ok());
    BufferedImage plain = map.renderToImage();
    Place store = map.place("CBM-S0025");
    double[] middle = map.toLonLat(store.x, store.y);
    assertTrue(map.inBuilding(middle[0], middle[1]));
    assertFalse(map.inBuilding(middle[0] + 0.01, middle[1]));
    map.showLocation(middle[0], middle[1], 2, 90);
    assertEquals(0, changed(plain, map.renderToImage()), "floor 2's position is not on floor 1");
    map.showLocation(middle[0], middle[1], 1, 90);
    assertTrue(changed(plain, map.renderToImage()) > 50, "the position marker is drawn");
    map.clearLocation();
    assertEquals(0, changed(plain, map.renderToImage()));
  }

  static int changed(BufferedImage a, BufferedImage b) {
    int n = 0;
    for (int y = 0; y < a.getHeight(); y++) {
      for (int x = 0; x < a.getWidth(); x++) n += a.getRGB(x, y) != b.getRGB(x, y) ? 1 : 0;
    }
    return n;
  }

  @Test
  void oneMapAtATime() {
    assertThrows(IllegalStateException.class, () -> IndoorMap.offscreen(8, 8));
  }
}
