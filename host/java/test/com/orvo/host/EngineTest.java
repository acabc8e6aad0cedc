package com.orvo.host;

import com.orvo.indoormap.OffscreenSurface;
import static com.orvo.host.TestApp.text;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.assertFalse;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.Callable;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * The engine driven the way a phone app drives it: one GL thread owns the
 * context and makes every GL call (surface, frames, building loads, floor
 * switches); the test thread stands for the UI thread (gestures, taps) and a
 * third thread runs queries while frames are drawn.
 */
class EngineTest {
  static final int WIDTH = 480;
  static final int HEIGHT = 360;
  static final String BUILDING = "CBM0001";
  // Background of the sample style (code 1902), as the framebuffer holds it.
  static final int BACKGROUND = 0xFFE9EDF2;

  static TestApp app;
  static OffscreenSurface gl;

  static <T> T onGl(Callable<T> work) throws Exception {
    return app.onGl(work);
  }

  @BeforeAll
  static void startApp() throws Exception {
    // The sample arrives as a download that is only cached, as from a worker thread.
    app = TestApp.startSample("engine-test", WIDTH, HEIGHT);
    gl = app.gl;
  }

  @AfterAll
  static void stopApp() throws Exception {
    app.stop();
  }

  // Every test starts from the building freshly loaded on floor 1.
  @BeforeEach
  void loadBuilding() throws Exception {
    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniLoadBuildingData(BUILDING, 1)));
  }

  static int[] frame() throws Exception {
    return app.frame();
  }

  static int[] settle() throws Exception {
    return app.settle();
  }

  static double[] pair(String text) {
    String[] parts = text.split(",");
    assertEquals(2, parts.length, text);
    return new double[] {Double.parseDouble(parts[0]), Double.parseDouble(parts[1])};
  }

  static int differing(int[] a, int[] b) {
    int n = 0;
    for (int i = 0; i < a.length; i++) if (a[i] != b[i]) n++;
    return n;
  }

  // Screen position of a feature of the current floor, by identifier.
  static double[] screenOf(String id) {
    String[] ids = IMJniWrapper.jniGetAllFeatureNameOnFloor().split(";", -1);
    double[] xs = new double[ids.length];
    double[] ys = new double[ids.length];
    int[] categories = new int[ids.length];
    String[] sourceIds =
        IMJniWrapper.jniGetAllFeaturePropertyOnFloor(xs, ys, categories).split(";", -1);
    for (int i = 0; i < sourceIds.length; i++) {
      if (sourceIds[i].equals(id)) {
        double[] lonLat = pair(IMJniWrapper.jniMeterToLngLat(xs[i], ys[i]));
        return pair(IMJniWrapper.jniConvertWorldToScreen(lonLat[0], lonLat[1]));
      }
    }
    throw new AssertionError(id + " is not on floor " + IMJniWrapper.jniGetCurrentFloorNo());
  }

  @Test
  void drawsFloorOneOverTheStyledBackground() throws Exception {
    int[] pixels = frame();
    assertEquals(WIDTH * HEIGHT, pixels.length);
    assertEquals(BACKGROUND, pixels[0], Integer.toHexString(pixels[0]));
    int floorPixels = 0;
    for (int p : pixels) if (p != BACKGROUND) floorPixels++;
    assertTrue(floorPixels > pixels.length / 4, "floor covers " + floorPixels + " pixels");
    assertEquals(1, IMJniWrapper.jniGetCurrentFloorNo());
    assertEquals(BUILDING, IMJniWrapper.jniGetCurrentBuildingId());
    String out = System.getenv("IM_OUT_DIR");
    if (out != null) {
      Files.createDirectories(Path.of(out));
      onGl(() -> {
        gl.writePng(Path.of(out, "engine-floor1.png").toString());
        return null;
      });
    }
  }

  // The style table in its CSV form draws the same map as the JSON form;
  // a new table applies to the scenes built after it.
  @Test
  void csvAndJsonStylesDrawTheSameFloor() throws Exception {
    int[] json = settle();
    IMJniWrapper.jniLoadStyle(text("data/sample/typemap.txt"), text("data/sample/style.csv"));
    assertEquals(0, differing(json, frame()), "the scene on screen keeps its table");
    try {
      assertEquals(0, (int) onGl(() -> IMJniWrapper.jniSwitchFloor(1)));
      int[] csv = settle();
      assertEquals(0, differing(json, csv));
      // The comparison can see a table change: fashion shops' tops in green.
      IMJniWrapper.jniLoadStyle(text("data/sample/typemap.txt"),
          text("data/sample/style.csv").replace("FFF7CAD6", "FF00C000"));
      assertEquals(0, (int) onGl(() -> IMJniWrapper.jniSwitchFloor(1)));
      assertTrue(differing(json, settle()) > 100, "green fashion shops show");
    } finally {
      TestApp.loadSampleStyles();
    }
  }

  @Test
  void aTapOnTheDepartmentStoreNamesIt() throws Exception {
    frame();
    double[] store = screenOf("CBM-S0025");
    assertTrue(store[0] > 0 && store[0] < WIDTH && store[1] > 0 && store[1] < HEIGHT);
    assertEquals("CBM-S0025", IMJniWrapper.jniSelectXY((float) store[0], (float) store[1]));
    // The corner of the screen shows no building.
    assertEquals("", IMJniWrapper.jniSelectXY(1, 1));
  }

  @Test
  void gesturesFromTheUiThreadMoveTheMap() throws Exception {
    int[] before = settle();
    IMJniWrapper.jniMapTranslate(70, 0);
    int[] panned = settle();
    assertTrue(differing(before, panned) > WIDTH * HEIGHT / 20, "the pan shows");

    IMJniWrapper.jniMapScale(WIDTH / 2f, HEIGHT / 2f, 1.5f);
    assertEquals(1.5f, IMJniWrapper.jniGetMapScale(), 1e-4);
    IMJniWrapper.jniSetMapRotate(0.5f);
    assertEquals(0.5f, IMJniWrapper.jniGetMapRotate(), 1e-5);
    IMJniWrapper.jniSetMapIncline(-0.6f);
    assertEquals(-0.6f, IMJniWrapper.jniGetMapIncline(), 1e-5);
    IMJniWrapper.jniMapIncline(0, 0, -5f);
    assertEquals(-1.3962634f, IMJniWrapper.jniGetMapIncline(), 1e-5);
    int[] turned = settle();
    assertTrue(differing(panned, turned) > WIDTH * HEIGHT / 20, "zoom, turn and tilt show");

    IMJniWrapper.jniResetMap();
    assertEquals(0f, IMJniWrapper.jniGetMapRotate(), 1e-5);
    assertEquals(0f, IMJniWrapper.jniGetMapIncline(), 1e-5);
    assertTrue(IMJniWrapper.jniGetMapTranslate().matches("-?\\d+\\.\\d{6},-?\\d+\\.\\d{6}"),
        IMJniWrapper.jniGetMapTranslate());
  }

  @Test
  void screenAndWorldCoordinatesConvertBothWays() throws Exception {
    frame();
    double[] world = pair(IMJniWrapper.jniConvertScreenToWorld(WIDTH / 2.0, HEIGHT / 2.0));
    assertEquals(113.936, world[0], 0.01);
    assertEquals(22.531, world[1], 0.01);
    double[] back = pair(IMJniWrapper.jniConvertWorldToScreen(world[0], world[1]));
    assertEquals(WIDTH / 2.0, back[0], 0.01);
    assertEquals(HEIGHT / 2.0, back[1], 0.01);
    double unit = IMJniWrapper.jniGetScaleUnit();
    assertTrue(unit > 0.004 && unit < 10, "metres per pixel " + unit);

    // Centering on a place brings it to the screen centre.
    double[] store = pair(IMJniWrapper.jniConvertScreenToWorld(screenOf("CBM-S0025")[0],
        screenOf("CBM-S0025")[1]));
    assertEquals(0, IMJniWrapper.jniSetLocationCenter(store[0], store[1]));
    settle();
    double[] centred = pair(IMJniWrapper.jniConvertWorldToScreen(store[0], store[1]));
    assertEquals(WIDTH / 2.0, centred[0], 0.5);
    assertEquals(HEIGHT / 2.0, centred[1], 0.5);
    assertTrue(IMJniWrapper.jniPositionInBuilding(store[0], store[1]));
    assertFalse(IMJniWrapper.jniPositionInBuilding(0, 0));
  }

  @Test
  void floorsSwitchOnTheGlThreadAndKeepTheView() throws Exception {
    String floor1 = IMJniWrapper.jniGetAllFeatureNameOnFloor();
    IMJniWrapper.jniSetMapRotate(0.4f);
    IMJniWrapper.jniSetMapScale(1.2f);
    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniSwitchFloor(2)));
    assertEquals(2, IMJniWrapper.jniGetCurrentFloorNo());
    assertNotEquals(floor1, IMJniWrapper.jniGetAllFeatureNameOnFloor());
    assertEquals(0.4f, IMJniWrapper.jniGetMapRotate(), 1e-5);
    assertEquals(1.2f, IMJniWrapper.jniGetMapScale(), 1e-4);
    frame();
    // A floor the building lacks falls back to the default floor.
    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniSwitchFloor(7)));
    assertEquals(1, IMJniWrapper.jniGetCurrentFloorNo());
    assertEquals(floor1, IMJniWrapper.jniGetAllFeatureNameOnFloor());
    frame();
  }

  @Test
  void queriesRunBesideTheFrames() throws Exception {
    ExecutorService queries = Executors.newSingleThreadExecutor(r -> new Thread(r, "Query"));
    try {
      Future<Integer> answered = queries.submit(() -> {
        int n = 0;
        for (int i = 0; i < 50; i++) {
          if (!IMJniWrapper.jniGetAllFeatureNameOnFloor().isEmpty()) n++;
          pair(IMJniWrapper.jniConvertScreenToWorld(10 * i, 5 * i));
          IMJniWrapper.jniGetBuildingFloorIndexesString(BUILDING);
        }
        return n;
      });
      for (int i = 0; i < 20; i++) frame();
      assertEquals(50, (int) answered.get(60, TimeUnit.SECONDS));
    } finally {
      queries.shutdown();
    }
  }

  // A user keeps panning, zooming and tapping while the app switches floors:
  // the swap of scenes on the GL thread must never pull a scene from under
  // the UI thread.
  @Test
  void gesturesAndTapsDuringFloorSwitches() throws Exception {
    final int switches = 80;
    // The switches start once both touch threads have touched and tapped
    // once: on a loaded machine the switches could otherwise be over before
    // a touch thread ran at all, and the test would check nothing.
    CountDownLatch touching = new CountDownLatch(2);
    Future<Integer> gl = app.submit(() -> {
      touching.await(60, TimeUnit.SECONDS);
      int switched = 0;
      for (int i = 0; i < switches; i++) {
        if (IMJniWrapper.jniSwitchFloor(i % 2 == 0 ? 2 : 1) == 0) switched++;
        if (i % 8 == 0) {
          IMJniWrapper.jniOperateBeforDraw();
          IMJniWrapper.jniDrawFrame(new int[1024]);
        }
      }
      return switched;
    });
    ExecutorService second = Executors.newSingleThreadExecutor(r -> new Thread(r, "Touch"));
    try {
      Future<Integer> touches = second.submit(() -> touchUntil(gl, touching));
      int taps = touchUntil(gl, touching);
      assertEquals(switches, (int) gl.get(60, TimeUnit.SECONDS));
      assertTrue(taps + touches.get(60, TimeUnit.SECONDS) > 0);
    } finally {
      second.shutdown();
    }
    assertEquals(1, IMJniWrapper.jniGetCurrentFloorNo());
  }

  // Pans, zooms, turns, taps and conversions until the work is done (at least
  // once; started is counted down after the first round); the number of taps
  // answered.
  static int touchUntil(Future<?> work, CountDownLatch started) {
    int taps = 0;
    boolean counted = false;
    do {
      IMJniWrapper.jniMapTranslate(3, -2);
      IMJniWrapper.jniMapTranslate(-3, 2);
      IMJniWrapper.jniMapScale(WIDTH / 2f, HEIGHT / 2f, 1.001f);
      IMJniWrapper.jniMapRotate(WIDTH / 2f, HEIGHT / 2f, 0.001f);
      if (IMJniWrapper.jniSelectXY(WIDTH / 2f, HEIGHT / 2f) != null) taps++;
      pair(IMJniWrapper.jniConvertScreenToWorld(WIDTH / 3.0, HEIGHT / 3.0));
      IMJniWrapper.jniGetScaleUnit();
      if (!counted) {
        started.countDown();
        counted = true;
      }
    } while (!work.isDone());
    return taps;
  }

  @Test
  void theLocationPointIsDrawnOnItsFloorOnly() throws Exception {
    int[] plain = settle();
    double[] world = pair(IMJniWrapper.jniConvertScreenToWorld(WIDTH / 2.0, HEIGHT / 2.0));
    assertEquals(0, IMJniWrapper.jniSetLocatingPosition(world[0], world[1], 2, 90, 0));
    assertEquals(0, differing(plain, frame()), "a position on floor 2 is not shown on floor 1");
    assertEquals(0, IMJniWrapper.jniSetLocatingPosition(world[0], world[1], 1, 90, 0));
    frame();
    IMJniWrapper.jniClearLocatingPosition();
    assertEquals(0, differing(plain, frame()));
  }

  @Test
  void nullArgumentsAreEmptyValues() throws Exception {
    IMJniWrapper.jniLoadStyle(null, null);
    assertEquals(BACKGROUND, frame()[0], "a failed style load keeps the style");
    assertNotEquals(0, (int) onGl(() -> IMJniWrapper.jniLoadBuildingData(null, 1)));
    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniDrawFrame(null)));
    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniLoadBuildingData(BUILDING, 1)));
    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniDrawFrame(null)));
    IMJniWrapper.jniParseBuildingData(null, true);
    assertEquals(BUILDING, IMJniWrapper.jniGetCurrentBuildingId());
  }
}
