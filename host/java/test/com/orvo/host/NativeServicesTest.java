package com.orvo.host;

import com.orvo.indoormap.OffscreenSurface;
import com.orvo.indoormap.Json;
import static com.orvo.host.TestApp.source;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.orvo.api.im.mapcore.IMJniWrapper;
import com.orvo.api.im.util.IMSearchResult;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
import java.util.TreeSet;
import java.util.concurrent.Callable;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The view-placing, distance-search, search-stop, door and outline natives on
 * the sample building, with the answers checked against the building's JSON
 * source and against plain geometry rather than against the engine.
 */
class NativeServicesTest {
  static final int WIDTH = 480;
  static final int HEIGHT = 360;
  static final String SAMPLE = "CBM0001";
  // The sample with the first region of every floor moved east by a floor's
  // own amount (and one point doubled on floor 2), so that each floor has an
  // outline of its own; its other source identifier also gives the search
  // index a second building to switch to.
  static final String VARIANT = "CBM0006";
  static final String STORE = "CBM-S0025";
  static final String NUMBER = "-?\\d+\\.\\d{6}";

  static TestApp app;
  static OffscreenSurface gl;
  static SampleBuilding sample;
  static SampleBuilding variant;
  static byte[] sampleBlob;
  static byte[] variantBlob;
  // What the natives answered before any building was there.
  static final Map<String, Object> beforeLoad = new HashMap<>();

  static <T> T onGl(Callable<T> work) throws Exception {
    return app.onGl(work);
  }

  @SuppressWarnings("unchecked")
  static Map<String, Object> variantJson() throws Exception {
    Map<String, Object> json = SampleBuilding.readJson(source("data/sample/building.json"));
    json.put("buildingId", VARIANT);
    json.put("sourceId", "B100200306");
    List<Object> floors = (List<Object>) json.get("floors");
    for (int i = 0; i < floors.size(); i++) {
      Map<String, Object> floor = (Map<String, Object>) floors.get(i);
      List<Object> region = (List<Object>) ((List<Object>) floor.get("regions")).get(0);
      for (Object p : region) {
        List<Object> point = (List<Object>) p;
        point.set(0, (Double) point.get(0) + (i + 1) * 20e-6);
      }
      if (i == 2) region.add(3, new ArrayList<>((List<Object>) region.get(3)));
    }
    return json;
  }

  static byte[] pack(Map<String, Object> json) throws Exception {
    Path dir = TestApp.tempFolder("native-services");
    Path in = dir.resolve("building.json");
    Path out = dir.resolve("building.imb");
    Files.writeString(in, Json.write(json), StandardCharsets.UTF_8);
    Path packer = Path.of(System.getenv("IM_DATA_BUILD_DIR")).getParent()
        .resolve("tools/imb-pack/imb-pack");
    Process p = new ProcessBuilder(packer.toString(), "--quiet", in.toString(), out.toString())
        .redirectErrorStream(true).start();
    String log = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertEquals(0, p.waitFor(), log);
    byte[] blob = Files.readAllBytes(out);
    Files.delete(in);
    Files.delete(out);
    Files.delete(dir);
    return blob;
  }

  @BeforeAll
  static void start() throws Exception {
    TestApp.loadLibrary("native-services-data");
    recordAnswersWithoutABuilding();
    sample = SampleBuilding.read(source("data/sample/building.json"));
    Map<String, Object> json = variantJson();
    variant = SampleBuilding.of(json);
    variantBlob = pack(json);
    sampleBlob = TestApp.built("sample.imb");
    IMJniWrapper.jniParseBuildingData(sampleBlob, false);
    IMJniWrapper.jniParseBuildingData(variantBlob, false);
    TestApp.loadSampleStyles();
    app = TestApp.startGl(WIDTH, HEIGHT);
    gl = app.gl;
  }

  static void recordAnswersWithoutABuilding() {
    beforeLoad.put("screen centre", IMJniWrapper.jniSetScreenCenter(100, 80));
    IMJniWrapper.jniSetMapTranslate(30, 20, 0);
    beforeLoad.put("translation", IMJniWrapper.jniGetMapTranslate());
    beforeLoad.put("outline", IMJniWrapper.jniGetFloorOutline());
    beforeLoad.put("distance search",
        IMJniWrapper.jniSearchByDistance(113.9365, 22.5312, 1, 500, 10));
    IMJniWrapper.jniSetupSearchStop(true);
    IMJniWrapper.jniSetupBuildingSearch();
    IMJniWrapper.jniSetupSearchStop(false);
    beforeLoad.put("doors", IMJniWrapper.jniGetDoorCoords("d1,b,c,d,e,f,10.5,20.5"));
  }

  @AfterAll
  static void stop() throws Exception {
    app.stop();
  }

  // Every test starts on floor 1 of the sample, its index built, the view
  // fitted and untilted.
  @BeforeEach
  void loadSample() throws Exception {
    load(SAMPLE, 1);
    IMJniWrapper.jniSetupBuildingSearch();
    IMJniWrapper.jniResetMap();
    IMJniWrapper.jniSetMapScale(1f);
    IMJniWrapper.jniSetMapTranslate(0, 0, 0);
  }

  static void load(String building, int floor) throws Exception {
    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniLoadBuildingData(building, floor)));
  }

  static void frame() throws Exception {
    onGl(() -> {
      IMJniWrapper.jniOperateBeforDraw();
      IMJniWrapper.jniDrawFrame(new int[4096]);
      return null;
    });
  }

  static void settle() throws Exception {
    for (int i = 0; i < 200 && IMJniWrapper.jniGetAnimationDistance() != 0; i++) frame();
    assertEquals(0, IMJniWrapper.jniGetAnimationDistance());
  }

  static double[] pair(String text) {
    String[] parts = text.split(",");
    assertEquals(2, parts.length, text);
    return new double[] {Double.parseDouble(parts[0]), Double.parseDouble(parts[1])};
  }

  static double[] screenOf(double[] lonLat) {
    return pair(IMJniWrapper.jniConvertWorldToScreen(lonLat[0], lonLat[1]));
  }

  static SampleBuilding.Place place(String id) {
    for (SampleBuilding.Place p : sample.places()) if (p.sourceId().equals(id)) return p;
    throw new AssertionError(id + " is not in the sample");
  }

  static void assertScreen(double x, double y, double[] actual, double tolerance, String what) {
    assertEquals(x, actual[0], tolerance, what + " x");
    assertEquals(y, actual[1], tolerance, what + " y");
  }

  // --- Before any building ---------------------------------------------------

  @Test
  void withoutABuildingTheNativesAnswerEmpty() {
    assertEquals(-1, beforeLoad.get("screen centre"));
    assertEquals("0.000000,0.000000", beforeLoad.get("translation"));
    assertEquals("", beforeLoad.get("outline"));
    Object found = beforeLoad.get("distance search");
    assertNotNull(found);
    assertTrue(((List<?>) found).isEmpty(), found.toString());
    // Door lists are text only and need no building.
    assertEquals("d1;10.5;20.5;", beforeLoad.get("doors"));
  }

  // --- Translation -----------------------------------------------------------

  // Pans in pixels: x to the right, y upward.
  static Stream<Arguments> translations() {
    List<Arguments> cases = new ArrayList<>();
    for (boolean turned : new boolean[] {false, true}) {
      for (float[] t : new float[][] {{40, 25}, {-60, 10}, {0, -30}, {0.5f, 0}, {0, 0}}) {
        cases.add(Arguments.of(turned, t[0], t[1]));
      }
    }
    return cases.stream();
  }

  // The translation is absolute: the building centre first goes to the screen
  // centre, then moves by the given pixels, whatever the rotation and zoom.
  @ParameterizedTest(name = "turned and zoomed {0}: ({1}, {2})")
  @MethodSource("translations")
  void aTranslationPlacesTheBuildingCentreThatFarFromTheScreenCentre(boolean turned, float x,
      float y) {
    if (turned) {
      IMJniWrapper.jniSetMapRotate(0.7f);
      IMJniWrapper.jniSetMapScale(1.5f);
    }
    double[] store = place(STORE).centre();
    IMJniWrapper.jniSetMapTranslate(0, 0, 0);
    double[] centred = screenOf(store);
    double[] origin = pair(IMJniWrapper.jniMeterToLngLat(0, 0));
    // Degrees with six decimals place a point to about a decimetre.
    assertScreen(WIDTH / 2.0, HEIGHT / 2.0, screenOf(origin), 1.0, "centre");

    IMJniWrapper.jniSetMapTranslate(20, -20, 0);
    IMJniWrapper.jniSetMapTranslate(x, y, 0);
    assertScreen(centred[0] + x, centred[1] - y, screenOf(store), 0.01, "store");
    assertScreen(WIDTH / 2.0 + x, HEIGHT / 2.0 - y, screenOf(origin), 1.0, "centre");
    // The getter reports the same offset in screen axes (y downward).
    double[] reported = pair(IMJniWrapper.jniGetMapTranslate());
    assertEquals(x, reported[0], 0.01);
    assertEquals(-y, reported[1], 0.01);
    assertEquals(turned ? 0.7f : 0f, IMJniWrapper.jniGetMapRotate(), 1e-5);
    assertEquals(turned ? 1.5f : 1f, IMJniWrapper.jniGetMapScale(), 1e-4);
  }

  // A pan that would leave the building off the screen is refused, and one
  // without a sideways part (or not a number) moves nothing; the centring
  // that comes first still happens.
  @ParameterizedTest(name = "({0}, {1}, {2})")
  @MethodSource("refusedTranslations")
  void aTranslationThatCannotBeShownOnlyCentres(float x, float y, float z) {
    double[] origin = pair(IMJniWrapper.jniMeterToLngLat(0, 0));
    IMJniWrapper.jniSetMapTranslate(50, 40, 0);
    IMJniWrapper.jniSetMapTranslate(x, y, z);
    assertScreen(WIDTH / 2.0, HEIGHT / 2.0, screenOf(origin), 1.0, "centre");
    double[] reported = pair(IMJniWrapper.jniGetMapTranslate());
    assertEquals(0, reported[0], 0.01);
    assertEquals(0, reported[1], 0.01);
  }

  static Stream<Arguments> refusedTranslations() {
    return Stream.of(Arguments.of(5000f, 0f, 0f), Arguments.of(0f, -4000f, 0f),
        Arguments.of(0f, 0f, 3f), Arguments.of(Float.NaN, 0f, 0f),
        Arguments.of(Float.POSITIVE_INFINITY, 10f, 0f));
  }

  // --- Screen centre ---------------------------------------------------------

  static Stream<Arguments> screenPoints() {
    List<Arguments> cases = new ArrayList<>();
    for (boolean turned : new boolean[] {false, true}) {
      for (double[] p : new double[][] {{100, 80}, {400, 300}, {WIDTH / 2.0, HEIGHT / 2.0},
               {WIDTH / 2.0 + 0.5, HEIGHT / 2.0 - 7.25}, {0, HEIGHT}}) {
        cases.add(Arguments.of(turned, p[0], p[1]));
      }
    }
    return cases.stream();
  }

  // The map point under the given screen point comes to the screen centre;
  // every other point moves with it, and the drawn view glides there.
  @ParameterizedTest(name = "turned and zoomed {0}: ({1}, {2})")
  @MethodSource("screenPoints")
  void theScreenPointComesToTheCentre(boolean turned, double x, double y) throws Exception {
    if (turned) {
      IMJniWrapper.jniSetMapRotate(-1.1f);
      IMJniWrapper.jniSetMapScale(2f);
    }
    settle();
    double[] under = pair(IMJniWrapper.jniConvertScreenToWorld(x, y));
    double[] store = place(STORE).centre();
    double[] before = screenOf(store);
    assertEquals(0, IMJniWrapper.jniSetScreenCenter(x, y));
    assertScreen(WIDTH / 2.0, HEIGHT / 2.0, screenOf(under), 1.0, "point under");
    assertScreen(before[0] + WIDTH / 2.0 - x, before[1] + HEIGHT / 2.0 - y, screenOf(store),
        0.01, "store");
    boolean moved = Math.abs(x - WIDTH / 2.0) > 0.1 || Math.abs(y - HEIGHT / 2.0) > 0.1;
    assertEquals(moved, IMJniWrapper.jniGetAnimationDistance() > 0, "the drawn view follows");
    settle();
  }

  // A point so far out that centring it would push the building off the
  // screen, or one that is not a number, leaves the view as it was.
  @ParameterizedTest(name = "({0}, {1})")
  @MethodSource("refusedScreenPoints")
  void aCentreThatLosesTheBuildingIsRefused(double x, double y) {
    double[] store = place(STORE).centre();
    double[] before = screenOf(store);
    String translation = IMJniWrapper.jniGetMapTranslate();
    assertEquals(0, IMJniWrapper.jniSetScreenCenter(x, y));
    assertScreen(before[0], before[1], screenOf(store), 1e-6, "store");
    assertEquals(translation, IMJniWrapper.jniGetMapTranslate());
  }

  static Stream<Arguments> refusedScreenPoints() {
    return Stream.of(Arguments.of(-5000.0, 180.0), Arguments.of(240.0, 9000.0),
        Arguments.of(Double.NaN, 100.0), Arguments.of(100.0, Double.NEGATIVE_INFINITY));
  }

  // --- Distance search -------------------------------------------------------

  // A facility stands at one point, so its distance from that point is 0.
  static SampleBuilding.Place lastFacilityOfFloor2() {
    List<SampleBuilding.Place> places = sample.floor(2).places();
    SampleBuilding.Place p = places.get(places.size() - 1);
    assertEquals(1, p.points().size(), p.sourceId());
    return p;
  }

  static Stream<Arguments> searchOrigins() {
    double[] store = place(STORE).centre();
    SampleBuilding.Place facility = lastFacilityOfFloor2();
    double[] at = facility.centre();
    return Stream.of(Arguments.of("the store", 1, store[0], store[1]),
        Arguments.of(facility.sourceId() + " on floor 2", 2, at[0], at[1]),
        Arguments.of("the building corner on floor -1", -1, sample.originLon, sample.originLat),
        Arguments.of("100 m west of the building on floor 3", 3, sample.originLon - 0.001,
            sample.originLat + 0.0004));
  }

  // Every place of the asked floor, nearest first, each scored with its
  // ground distance from the asked point.
  @ParameterizedTest(name = "{0}")
  @MethodSource("searchOrigins")
  void aDistanceSearchListsTheFloorNearestFirst(String name, int floor, double lon, double lat) {
    List<IMSearchResult> found = IMJniWrapper.jniSearchByDistance(lon, lat, floor, 10000, 1000);
    Map<String, SampleBuilding.Place> expected = new HashMap<>();
    for (SampleBuilding.Place p : sample.floor(floor).places()) expected.put(p.sourceId(), p);
    Set<String> seen = new HashSet<>();
    double previous = -1;
    for (IMSearchResult r : found) {
      SampleBuilding.Place p = expected.get(r.sourceId);
      assertNotNull(p, r + " is not on floor " + floor);
      assertTrue(seen.add(r.sourceId), r + " twice");
      assertEquals(floor, r.floor, r.toString());
      assertEquals(p.name(), r.name);
      assertEquals(p.type(), r.type);
      double[] c = p.centre();
      double d = SampleBuilding.groundDistance(lon, lat, c[0], c[1]);
      assertEquals(d, r.score, 1e-3 + d * 1e-5, r.toString());
      assertTrue(r.score >= previous, "nearest first: " + r);
      previous = r.score;
    }
    assertEquals(expected.keySet(), seen);
  }

  // The scores agree with the feature centres the floor natives give.
  @Test
  void distancesAgreeWithTheFeatureCentresOfTheFloor() {
    String[] ids = IMJniWrapper.jniGetAllFeatureNameOnFloor().split(";", -1);
    double[] xs = new double[ids.length];
    double[] ys = new double[ids.length];
    String[] sourceIds =
        IMJniWrapper.jniGetAllFeaturePropertyOnFloor(xs, ys, new int[ids.length]).split(";");
    double[] store = place(STORE).centre();
    Map<String, Double> score = new HashMap<>();
    for (IMSearchResult r : IMJniWrapper.jniSearchByDistance(store[0], store[1], 1, 10000, 1000)) {
      score.put(r.sourceId, r.score);
    }
    assertEquals(sample.floor(1).places().size(), score.size());
    int compared = 0;
    for (int i = 0; i < sourceIds.length; i++) {
      if (!score.containsKey(sourceIds[i])) continue;
      double[] at = pair(IMJniWrapper.jniMeterToLngLat(xs[i], ys[i]));
      double d = SampleBuilding.groundDistance(store[0], store[1], at[0], at[1]);
      // Six decimals of a degree are about ten centimetres.
      assertEquals(d, score.get(sourceIds[i]), 0.2, sourceIds[i]);
      compared++;
    }
    assertEquals(score.size(), compared);
  }

  // The count and the distance cut the nearest-first list: the first n stay,
  // and a place exactly at the limit is left out.
  @Test
  void countAndDistanceCutTheNearestFirstList() {
    double[] store = place(STORE).centre();
    List<IMSearchResult> all = IMJniWrapper.jniSearchByDistance(store[0], store[1], 1, 1e9, 1000);
    assertEquals(sample.floor(1).places().size(), all.size());
    for (int n : new int[] {1, 2, 5, 17, all.size() - 1}) {
      assertEquals(ids(all.subList(0, n)),
          ids(IMJniWrapper.jniSearchByDistance(store[0], store[1], 1, 1e9, n)), "count " + n);
      if (all.get(n).score == all.get(n - 1).score) continue;
      assertEquals(ids(all.subList(0, n)),
          ids(IMJniWrapper.jniSearchByDistance(store[0], store[1], 1, all.get(n).score, 1000)),
          "limit at place " + n);
      double between = (all.get(n).score + all.get(n - 1).score) / 2;
      assertEquals(ids(all.subList(0, n)),
          ids(IMJniWrapper.jniSearchByDistance(store[0], store[1], 1, between, 1000)),
          "limit after place " + n);
    }
    assertEquals(ids(all),
        ids(IMJniWrapper.jniSearchByDistance(store[0], store[1], 1, Double.POSITIVE_INFINITY,
            Integer.MAX_VALUE)));
  }

  static List<String> ids(List<IMSearchResult> results) {
    List<String> out = new ArrayList<>();
    for (IMSearchResult r : results) out.add(r.sourceId);
    return out;
  }

  @Test
  void aSearchAtAFacilityStartsWithItAtDistanceZero() {
    SampleBuilding.Place facility = lastFacilityOfFloor2();
    double[] at = facility.centre();
    List<IMSearchResult> found = IMJniWrapper.jniSearchByDistance(at[0], at[1], 2, 50, 3);
    assertFalse(found.isEmpty());
    assertEquals(facility.sourceId(), found.get(0).sourceId);
    assertEquals(0.0, found.get(0).score);
    // Nothing lies nearer than zero metres.
    assertTrue(IMJniWrapper.jniSearchByDistance(at[0], at[1], 2, 0, 3).isEmpty());
  }

  static Stream<Arguments> emptyDistanceSearches() {
    double lon = 113.9365;
    double lat = 22.5312;
    return Stream.of(Arguments.of("a floor the building lacks", lon, lat, 7, 500.0, 10),
        Arguments.of("floor 0", lon, lat, 0, 500.0, 10),
        Arguments.of("no places wanted", lon, lat, 1, 500.0, 0),
        Arguments.of("a negative count", lon, lat, 1, 500.0, -3),
        Arguments.of("a negative distance", lon, lat, 1, -1.0, 10),
        Arguments.of("a distance that is not a number", lon, lat, 1, Double.NaN, 10),
        Arguments.of("a longitude that is not a number", Double.NaN, lat, 1, 500.0, 10),
        Arguments.of("the other side of the earth", lon - 180, -lat, 1, 500.0, 10));
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("emptyDistanceSearches")
  void distanceSearchesThatFindNothing(String name, double lon, double lat, int floor,
      double distance, int count) {
    List<IMSearchResult> found =
        IMJniWrapper.jniSearchByDistance(lon, lat, floor, distance, count);
    assertNotNull(found);
    assertTrue(found.isEmpty(), name + ": " + found);
  }

  // --- Stopping the index build ----------------------------------------------

  static Set<String> indexed() {
    Set<String> out = new HashSet<>();
    for (IMSearchResult r : IMJniWrapper.jniSearchByName("", 0)) out.add(r.sourceId);
    return out;
  }

  static Set<String> firstPlaces(int n) {
    Set<String> out = new HashSet<>();
    for (SampleBuilding.Place p : sample.places().subList(0, n)) out.add(p.sourceId());
    return out;
  }

  // Sets the flags in order, then builds the index of another building.
  static Stream<Arguments> flagsBeforeABuild() {
    return Stream.of(Arguments.of((Object) new boolean[] {true}),
        Arguments.of((Object) new boolean[] {true, false}),
        Arguments.of((Object) new boolean[] {false}),
        Arguments.of((Object) new boolean[] {true, true}));
  }

  // The stop flag ends a running build; a build that starts clears it, so a
  // request to stop that comes before the build stops nothing.
  @ParameterizedTest(name = "{0}")
  @MethodSource("flagsBeforeABuild")
  void aStopBeforeTheBuildDoesNotCutTheIndex(boolean[] flags) {
    IMJniWrapper.jniParseBuildingData(variantBlob, true);
    for (boolean f : flags) IMJniWrapper.jniSetupSearchStop(f);
    IMJniWrapper.jniSetupBuildingSearch();
    assertEquals(firstPlaces(sample.places().size()), indexed());
  }

  // Builds the index of the given building while another thread, from the
  // given delay after the build starts, keeps asking it to stop; the places
  // indexed.
  static Set<String> buildStoppedAfter(byte[] blob, long delayNanos, ExecutorService stopper)
      throws Exception {
    IMJniWrapper.jniParseBuildingData(blob, true);
    AtomicBoolean done = new AtomicBoolean();
    CountDownLatch ready = new CountDownLatch(1);
    CountDownLatch go = new CountDownLatch(1);
    Future<?> stopping = stopper.submit(() -> {
      ready.countDown();
      go.await();
      long from = System.nanoTime();
      while (System.nanoTime() - from < delayNanos && !done.get()) Thread.onSpinWait();
      // The build clears the flag when it starts; keep asking until it ends.
      while (!done.get()) IMJniWrapper.jniSetupSearchStop(true);
      return null;
    });
    assertTrue(ready.await(10, TimeUnit.SECONDS));
    go.countDown();
    IMJniWrapper.jniSetupBuildingSearch();
    done.set(true);
    stopping.get(10, TimeUnit.SECONDS);
    return indexed();
  }

  // A stop from another thread during the build keeps the rows indexed so
  // far: the places in build order up to some point. The stop lands at a
  // different point each time, from the start of the build to its end.
  // A new setup of the stopped building afterwards builds its whole index.
  @Test
  void aStopDuringTheBuildKeepsTheRowsIndexedSoFar() throws Exception {
    int full = sample.places().size();
    IMJniWrapper.jniParseBuildingData(variantBlob, true);
    long begin = System.nanoTime();
    IMJniWrapper.jniSetupBuildingSearch();
    long buildNanos = System.nanoTime() - begin;
    assertEquals(full, indexed().size());

    ExecutorService stopper = Executors.newSingleThreadExecutor(r -> new Thread(r, "Stopper"));
    Set<Integer> sizes = new TreeSet<>();
    byte[] last = null;
    try {
      for (int attempt = 0; attempt < 60; attempt++) {
        // Alternate buildings: the index of the one already indexed is kept.
        last = attempt % 2 == 0 ? sampleBlob : variantBlob;
        Set<String> rows = buildStoppedAfter(last, buildNanos * (attempt % 20) / 20, stopper);
        assertEquals(firstPlaces(rows.size()), rows, "a prefix of the build order");
        sizes.add(rows.size());
        if (sizes.stream().anyMatch(n -> n > 0 && n < full)) break;
      }
    } finally {
      stopper.shutdown();
    }
    assertTrue(sizes.stream().anyMatch(n -> n > 0 && n < full),
        "no build stopped part way; indexed sizes " + sizes);
    IMJniWrapper.jniSetupSearchStop(false);
    IMJniWrapper.jniParseBuildingData(last, true);
    IMJniWrapper.jniSetupBuildingSearch();
    assertEquals(firstPlaces(full), indexed());
  }

  // --- Doors -----------------------------------------------------------------

  // Each line: an identifier, five ignored words, then x and y; only lines
  // with both coordinates count. Words are copied as text.
  static Stream<Arguments> doorLists() {
    return Stream.of(Arguments.of("a,b,c,d,e,f,10.5,20.5", "a;10.5;20.5;"),
        Arguments.of("a,b,c,d,e,f,10.5", ""),
        Arguments.of("a,b,c,d,e,f,,20.5", ""),
        Arguments.of("a,b,c,d,e,f,10.5,", ""),
        Arguments.of("a,b,c,d,e,f,1,2,extra,more", "a;1;2;"),
        Arguments.of(",b,c,d,e,f,1,2", ";1;2;"),
        Arguments.of("a,,,,,,1,2", "a;1;2;"),
        Arguments.of("d1,,,,,,1,2\nd2,,,,,,3\nd3,,,,,,5,6\n", "d1;1;2;d3;5;6;"),
        Arguments.of("d1,,,,,,1,2\r\n\r\n\r\nd2,,,,,,3,4", "d1;1;2;d2;3;4;"),
        Arguments.of("d1,,,,,,1,2\rd2,,,,,,3,4", "d1;1;2;d2;3;4;"),
        Arguments.of("east,,,,,,x,y", "east;x;y;"),
        Arguments.of("东门,,,,,,113.936,22.531", "东门;113.936;22.531;"),
        Arguments.of("gate \uD83D\uDE00,,,,,,1,2", "gate \uD83D\uDE00;1;2;"),
        Arguments.of("", ""),
        Arguments.of(null, ""),
        Arguments.of("\n\n", ""));
  }

  @ParameterizedTest(name = "[{index}] {1}")
  @MethodSource("doorLists")
  void doorListsGiveNameAndCoordinatesPerDoor(String doors, String expected) {
    assertEquals(expected, IMJniWrapper.jniGetDoorCoords(doors));
  }

  // The entrances of the sample's floor 1 as a host would list them.
  @Test
  void theSampleEntrancesReadBackInOrder() {
    StringBuilder doors = new StringBuilder();
    StringBuilder expected = new StringBuilder();
    int entrances = 0;
    for (SampleBuilding.Place p : sample.floor(1).places()) {
      if (!p.type().equals("ENTRANCE")) continue;
      double[] at = p.centre();
      String x = String.format(Locale.ROOT, "%.6f", at[0]);
      String y = String.format(Locale.ROOT, "%.6f", at[1]);
      entrances++;
      doors.append(String.join(",", p.sourceId(), p.name(), "1", "ENTRANCE", "", "", x, y))
          .append('\n');
      expected.append(p.sourceId()).append(';').append(x).append(';').append(y).append(';');
    }
    assertEquals(3, entrances);
    assertEquals(expected.toString(), IMJniWrapper.jniGetDoorCoords(doors.toString()));
  }

  // --- Floor outline ---------------------------------------------------------

  // The first region of the floor, in absolute Mercator metres; a point that
  // repeats the one before it is kept once.
  static List<double[]> outlineOf(SampleBuilding building, int floor) {
    List<double[]> out = new ArrayList<>();
    double[] last = null;
    for (double[] p : building.floor(floor).regions().get(0)) {
      if (last != null && last[0] == p[0] && last[1] == p[1]) continue;
      out.add(SampleBuilding.mercator(p[0], p[1]));
      last = p;
    }
    return out;
  }

  static Stream<Arguments> outlineFloors() {
    return Stream.of(Arguments.of(-1, -1), Arguments.of(1, 1), Arguments.of(2, 2),
        Arguments.of(3, 3), Arguments.of(7, 1));
  }

  // Only the floor's first region, with x and y of each point as "%f;".
  @ParameterizedTest(name = "floor {0} shows floor {1}")
  @MethodSource("outlineFloors")
  void theOutlineIsTheFirstRegionOfTheShownFloor(int asked, int shown) throws Exception {
    load(VARIANT, asked);
    assertEquals(shown, IMJniWrapper.jniGetCurrentFloorNo());
    String outline = IMJniWrapper.jniGetFloorOutline();
    assertTrue(outline.matches("(" + NUMBER + ";" + NUMBER + ";)+"), outline);
    String[] numbers = outline.split(";");
    List<double[]> expected = outlineOf(variant, shown);
    assertEquals(expected.size() * 2, numbers.length, outline);
    for (int i = 0; i < expected.size(); i++) {
      assertEquals(expected.get(i)[0], Double.parseDouble(numbers[2 * i]), 1e-3, "x " + i);
      assertEquals(expected.get(i)[1], Double.parseDouble(numbers[2 * i + 1]), 1e-3, "y " + i);
    }
  }

  // The outline follows floor switches and building loads.
  @Test
  void theOutlineFollowsTheShownFloor() throws Exception {
    String sampleFloor1 = IMJniWrapper.jniGetFloorOutline();
    load(VARIANT, 1);
    String variantFloor1 = IMJniWrapper.jniGetFloorOutline();
    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniSwitchFloor(2)));
    String variantFloor2 = IMJniWrapper.jniGetFloorOutline();
    assertEquals(3, Set.of(sampleFloor1, variantFloor1, variantFloor2).size());
    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniSwitchFloor(1)));
    assertEquals(variantFloor1, IMJniWrapper.jniGetFloorOutline());
    load(SAMPLE, 3);
    assertEquals(sampleFloor1, IMJniWrapper.jniGetFloorOutline(), "one outline on every floor");
  }
}
