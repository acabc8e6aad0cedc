package com.orvo.host;

import com.orvo.indoormap.OffscreenSurface;
import static com.orvo.host.TestApp.source;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.orvo.api.im.mapcore.IMJniWrapper;
import com.orvo.api.im.util.IMSearchResult;
import com.orvo.docs.Coordinates;
import com.orvo.docs.CustomShapes;
import com.orvo.docs.FindShops;
import com.orvo.docs.IconAtlas;
import com.orvo.docs.MapRenderer;
import com.orvo.docs.ShowRoute;
import com.orvo.docs.StartUp;
import com.orvo.docs.Taps;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;
import java.util.concurrent.Callable;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * Runs the examples of docs/ (docs/examples/) the way the guide strings them
 * together, and keeps the pages and the example files identical.
 */
class DocsExamplesTest {
  static final int WIDTH = 480;
  static final int HEIGHT = 360;
  static final String BUILDING = "CBM0001";
  static final String[] SAMPLE_ICONS = {"ic_fashion", "ic_shoes", "ic_jewellery", "ic_beauty",
      "ic_electronics", "ic_home", "ic_kids", "ic_sports", "ic_books", "ic_supermarket",
      "ic_restaurant", "ic_cafe", "ic_fastfood", "ic_cinema", "ic_fitness", "ic_services",
      "ic_department", "ic_brand_freshway", "ic_brand_meridian", "ic_toilet", "ic_accessible",
      "ic_nursery", "ic_info", "ic_atm", "ic_lift", "ic_escalator", "ic_stairs", "ic_entrance",
      "ic_parking", "ic_marker", "ic_zone", "LocationUI", "SelectedUI", "SearchResult",
      "RouteStart", "RouteStop"};
  // Pages whose every code block must be an example file.
  static final Set<String> PAGES_OF_EXAMPLES = Set.of("getting-started.md", "README.md");

  static TestApp app;
  static OffscreenSurface gl;
  static MapRenderer renderer;
  static String buildingInfo;

  static <T> T onGl(Callable<T> work) throws Exception {
    return app.onGl(work);
  }

  @BeforeAll
  static void startApp() throws Exception {
    Path appData = TestApp.tempFolder("docs-examples");
    buildingInfo = StartUp.start(appData, TestApp.built("sample.imb"), source("data/sample"), BUILDING);
    app = TestApp.startContext(WIDTH, HEIGHT);
    gl = app.gl;
    renderer = new MapRenderer();
    onGl(() -> {
      IconAtlas.install(SAMPLE_ICONS);
      renderer.onSurfaceChanged(WIDTH, HEIGHT);
      return null;
    });
  }

  @AfterAll
  static void stopApp() throws Exception {
    app.stop();
  }

  @BeforeEach
  void showFloorOne() throws Exception {
    assertEquals(0, (int) onGl(() -> renderer.showBuilding(BUILDING, 1)));
  }

  static int[] still() throws Exception {
    return onGl(() -> {
      renderer.drawUntilStill(200);
      renderer.onDrawFrame();
      return gl.readArgb();
    });
  }

  static int differing(int[] a, int[] b) {
    int n = 0;
    for (int i = 0; i < a.length; i++) {
      if (a[i] != b[i]) {
        n++;
      }
    }
    return n;
  }

  static void save(String name) throws Exception {
    String out = System.getenv("IM_OUT_DIR");
    if (out == null) {
      return;
    }
    Files.createDirectories(Path.of(out));
    onGl(() -> {
      gl.writePng(Path.of(out, name).toString());
      return null;
    });
  }

  // Screen position of a feature of the current floor.
  static double[] screenOf(String id) {
    String[] ids = IMJniWrapper.jniGetAllFeatureNameOnFloor().split(";", -1);
    double[] xs = new double[ids.length];
    double[] ys = new double[ids.length];
    String[] sourceIds =
        IMJniWrapper.jniGetAllFeaturePropertyOnFloor(xs, ys, new int[ids.length]).split(";", -1);
    for (int i = 0; i < sourceIds.length; i++) {
      if (!sourceIds[i].equals(id)) {
        continue;
      }
      double[] lonLat = Coordinates.metresToLonLat(xs[i], ys[i]);
      return Coordinates.lonLatToScreen(lonLat[0], lonLat[1]);
    }
    throw new AssertionError(id + " is not on the floor");
  }

  @Test
  void startUpCachesTheBuildingAndReportsIt() {
    assertEquals("CBM0001,Crescent Bay Mall,新月湾购物中心,4,1", buildingInfo);
    assertEquals("CBM0001", IMJniWrapper.jniGetCachedBuildingIds());
  }

  // The engine asks for the texts it places, the host's bitmaps show from the
  // next frame on, and answered texts are not asked for again.
  @Test
  void labelTextsAreAskedForOnceAndThenDrawn() throws Exception {
    int[] requested = new int[4096];
    int[] withoutTexts = onGl(() -> {
      IMJniWrapper.jniOperateBeforDraw();
      assertTrue(IMJniWrapper.jniDrawFrame(requested) > 0, "a fresh floor asks for texts");
      return gl.readArgb();
    });
    int[] withTexts = still();
    assertTrue(differing(withoutTexts, withTexts) > 500,
        "texts show: " + differing(withoutTexts, withTexts));
    assertEquals(0, (int) onGl(() -> renderer.onDrawFrame()), "every text was answered");
    save("docs-floor1.png");
    // A floor switch is a new scene with new texts.
    assertEquals(0, (int) onGl(() -> renderer.switchFloor(2)));
    assertTrue(onGl(() -> renderer.onDrawFrame()) > 0);
    still();
    assertEquals(0, (int) onGl(() -> renderer.onDrawFrame()));
  }

  @Test
  void theIconAtlasPutsIconsOnTheLabels() throws Exception {
    int[] withIcons = still();
    try {
      onGl(() -> {
        IconAtlas.install();
        renderer.onSurfaceChanged(WIDTH, HEIGHT);
        return null;
      });
      assertEquals(0, (int) onGl(() -> renderer.showBuilding(BUILDING, 1)));
      int[] withoutIcons = still();
      assertTrue(differing(withIcons, withoutIcons) > 300,
          "icons show: " + differing(withIcons, withoutIcons));
    } finally {
      onGl(() -> {
        IconAtlas.install(SAMPLE_ICONS);
        return null;
      });
    }
  }

  @Test
  void searchesFindShopsAndNearbyToilets() throws Exception {
    FindShops.index();
    List<IMSearchResult> coffee = FindShops.byName("coffee");
    assertEquals(5, coffee.size());
    for (IMSearchResult hit : coffee) assertTrue(hit.name.contains("Coffee"), hit.name);
    List<IMSearchResult> toilets = FindShops.toiletsNear(coffee.get(0).sourceId);
    assertFalse(toilets.isEmpty());
    double previous = 0;
    for (IMSearchResult toilet : toilets) {
      assertEquals("601", toilet.category);
      assertTrue(toilet.score >= previous && toilet.score <= 80.0, "metres " + toilet.score);
      previous = toilet.score;
    }
    assertTrue(FindShops.toiletsNear("x' or 1=1 --").isEmpty());
    String before = IMJniWrapper.jniGetMapTranslate();
    List<IMSearchResult> onFloor = new ArrayList<>();
    for (IMSearchResult hit : coffee) {
      if (hit.floor == 1) {
        onFloor.add(hit);
      }
    }
    assertFalse(onFloor.isEmpty());
    FindShops.show(onFloor);
    still();
    assertNotEquals(before, IMJniWrapper.jniGetMapTranslate(), "the view moved to the hits");
    for (IMSearchResult hit : onFloor) {
      double[] p = screenOf(hit.sourceId);
      assertTrue(p[0] >= 0 && p[0] <= WIDTH && p[1] >= 0 && p[1] <= HEIGHT, hit.sourceId);
    }
  }

  @Test
  void theSampleRouteIsDrawnAndListedForAr() throws Exception {
    int[] before = still();
    String json = Files.readString(source("data/sample/route.json"));
    ShowRoute.show(json, "CBM-P0025", "CBM-S0075");
    try {
      assertEquals(json, IMJniWrapper.jniGetRouteData());
      assertTrue(differing(before, still()) > 200, "the route shows");
      assertEquals("113.937210;22.531290", ShowRoute.pointsForAr(3));
      assertTrue(ShowRoute.pointsForAr(1).startsWith("113.936681;22.531009;"));
    } finally {
      ShowRoute.clear();
    }
    assertEquals("", IMJniWrapper.jniGetRouteData());
    int[] after = still();
    assertEquals(0, differing(before, after), "the route is gone");
  }

  @Test
  void coordinatesConvertBetweenTheThreeSpaces() throws Exception {
    still();
    double[] centre = Coordinates.screenToLonLat(WIDTH / 2f, HEIGHT / 2f);
    assertEquals(113.936, centre[0], 0.01);
    assertEquals(22.531, centre[1], 0.01);
    double[] back = Coordinates.lonLatToScreen(centre[0], centre[1]);
    assertEquals(WIDTH / 2.0, back[0], 0.05);
    assertEquals(HEIGHT / 2.0, back[1], 0.05);
    double[] metres = Coordinates.lonLatToMetres(centre[0], centre[1]);
    assertTrue(Math.abs(metres[0]) < 100 && Math.abs(metres[1]) < 100, "near the centre");
    double[] lonLat = Coordinates.metresToLonLat(metres[0], metres[1]);
    assertEquals(centre[0], lonLat[0], 1e-6);
    assertEquals(centre[1], lonLat[1], 1e-6);
    // Ten pixels to the right are ten pixels' worth of ground east; map
    // metres are Mercator metres, longer by 1 / cos(latitude) at the sample.
    double[] right = Coordinates.lonLatToMetres(
        Coordinates.screenToLonLat(WIDTH / 2f + 10, HEIGHT / 2f)[0], centre[1]);
    double ground = 10 * Coordinates.metresPerPixel();
    double mercator = ground / Math.cos(Math.toRadians(centre[1]));
    assertEquals(mercator, right[0] - metres[0], 0.01 * mercator);
  }

  @Test
  void tapsNameWhatIsUnderTheFinger() throws Exception {
    still();
    double[] store = screenOf("CBM-S0025");
    assertEquals("CBM-S0025", Taps.tap((float) store[0], (float) store[1]));
    assertEquals("", Taps.tap(1, 1));
    String before = IMJniWrapper.jniGetMapTranslate();
    Taps.gestures(40, 0, WIDTH / 2f, HEIGHT / 2f, 1.2f, 0.3f);
    still();
    assertNotEquals(before, IMJniWrapper.jniGetMapTranslate());
    assertEquals(1.2f, IMJniWrapper.jniGetMapScale(), 1e-4);
    assertEquals(0.3f, IMJniWrapper.jniGetMapRotate(), 1e-5);
  }

  @Test
  void customShapesAreCreatedTappedMovedAndRemoved() throws Exception {
    still();
    double[] centre = Coordinates.screenToLonLat(WIDTH / 2f, HEIGHT / 2f);
    assertEquals(0, CustomShapes.draw(centre[0], centre[1], 1));
    // Identifiers are unique among the app's shapes.
    assertEquals(-1, CustomShapes.draw(centre[0], centre[1], 1));
    still();
    assertEquals("me;", Taps.tap(WIDTH / 2f, HEIGHT / 2f));
    assertEquals(0, CustomShapes.moveMarker(centre[0], centre[1], 2));
    assertNotEquals("me;", Taps.tap(WIDTH / 2f, HEIGHT / 2f), "the marker left floor 1");
    CustomShapes.remove();
    assertEquals(-1, CustomShapes.moveMarker(centre[0], centre[1], 1), "the marker is gone");
    assertEquals(0, CustomShapes.draw(centre[0], centre[1], 1), "the identifiers are free again");
    CustomShapes.remove();
  }

  @Test
  void theShellExamplePacksAndReadsTheSample() throws Exception {
    Path work = TestApp.tempFolder("docs-shell");
    Path build = Path.of(System.getProperty("java.library.path").split(":")[0]);
    Files.createSymbolicLink(work.resolve("build"), build.toAbsolutePath());
    Files.createSymbolicLink(work.resolve("data"), source("data").toAbsolutePath());
    Process p = new ProcessBuilder("bash", source("docs/examples/pack-and-read.sh").toString())
                    .directory(work.toFile())
                    .redirectErrorStream(true)
                    .start();
    String output = readAll(p.getInputStream());
    assertEquals(0, p.waitFor(), output);
    assertTrue(Files.size(work.resolve("out/my-mall.imb")) > 1000);
    assertTrue(output.contains("Crescent Bay Mall"), output);
    assertTrue(output.contains("CBM-S0001"), output);
  }

  static String readAll(InputStream in) throws IOException {
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    in.transferTo(bytes);
    return bytes.toString(StandardCharsets.UTF_8);
  }

  // ---- The pages show the example files exactly --------------------------------

  static final Pattern FENCE = Pattern.compile("(?m)^```");
  static final Pattern MARKER = Pattern.compile("<!-- example: (\\S+) -->\\s*$");

  record Block(String page, int line, String marker, String text) {}

  // Every fenced block of a page, with the example marker on the line before it.
  static List<Block> blocks(Path page) throws IOException {
    List<String> lines = Files.readAllLines(page, StandardCharsets.UTF_8);
    List<Block> found = new ArrayList<>();
    for (int i = 0; i < lines.size(); i++) {
      if (!lines.get(i).startsWith("```")) {
        continue;
      }
      int end = i + 1;
      while (end < lines.size() && !lines.get(end).startsWith("```")) end++;
      assertTrue(end < lines.size(), page + ":" + (i + 1) + " has an unclosed code block");
      StringBuilder text = new StringBuilder();
      for (String l : lines.subList(i + 1, end)) text.append(l).append('\n');
      Matcher m = i > 0 ? MARKER.matcher(lines.get(i - 1)) : null;
      found.add(new Block(page.getFileName().toString(), i + 1,
          m != null && m.find() ? m.group(1) : null, text.toString()));
      i = end;
    }
    return found;
  }

  @Test
  void everyMarkedCodeBlockIsItsExampleFileVerbatim() throws Exception {
    Path docs = source("docs");
    Path examples = docs.resolve("examples");
    Set<String> shown = new TreeSet<>();
    List<Path> pages;
    try (Stream<Path> s = Files.list(docs)) {
      pages = s.filter(p -> p.toString().endsWith(".md")).sorted().toList();
    }
    assertTrue(pages.stream().anyMatch(p -> p.endsWith("getting-started.md")));
    for (Path page : pages) {
      for (Block b : blocks(page)) {
        String where = b.page() + ":" + b.line();
        if (b.marker() == null) {
          assertFalse(PAGES_OF_EXAMPLES.contains(b.page()),
              where + ": a code block without its example file");
          continue;
        }
        Path file = examples.resolve(b.marker()).normalize();
        assertTrue(file.startsWith(examples) && Files.isRegularFile(file), where + ": " + file);
        assertEquals(Files.readString(file), b.text(), where + " differs from " + b.marker());
        shown.add(b.marker());
      }
    }
    Set<String> files = new TreeSet<>();
    try (Stream<Path> s = Files.list(examples)) {
      s.forEach(p -> files.add(p.getFileName().toString()));
    }
    assertEquals(files, shown, "every example file is shown on a page");
  }
}
