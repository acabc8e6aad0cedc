package com.orvo.host;

import com.orvo.indoormap.OffscreenSurface;
import static com.orvo.host.TestApp.text;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.util.concurrent.Callable;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * The sample route set the way an app sets it, from the UI thread while the
 * GL thread draws: each floor shows its own part of the route, and clearing
 * the route removes it from the next frame.
 */
class RouteDrawingTest {
  static final int WIDTH = 480;
  static final int HEIGHT = 360;

  static TestApp app;
  static OffscreenSurface gl;
  static String route;

  static <T> T onGl(Callable<T> work) throws Exception {
    return app.onGl(work);
  }

  @BeforeAll
  static void startApp() throws Exception {
    TestApp.loadLibrary("route-test");
    TestApp.parseSample();
    TestApp.loadSampleStyles();
    route = text("data/sample/route.json");
    app = TestApp.startGl(WIDTH, HEIGHT);
    gl = app.gl;
  }

  @AfterAll
  static void stopApp() throws Exception {
    app.stop();
  }

  static int[] frame() throws Exception {
    return app.frame();
  }

  static int[] settle() throws Exception {
    return app.settle();
  }

  // The ribbon runs from blue at its edges to green along its middle; no
  // floor colour of the sample style is without red.
  static boolean isRibbon(int argb) {
    int r = (argb >> 16) & 0xFF;
    int g = (argb >> 8) & 0xFF;
    int b = argb & 0xFF;
    return r < 40 && g + b > 180;
  }

  static int ribbonPixels(int[] pixels) {
    int n = 0;
    for (int p : pixels) if (isRibbon(p)) n++;
    return n;
  }

  // Whether the ribbon covers the screen position of (lon, lat) or a pixel
  // right beside it.
  static boolean ribbonAt(int[] pixels, double lon, double lat) {
    String[] xy = IMJniWrapper.jniConvertWorldToScreen(lon, lat).split(",");
    int x = (int) Math.round(Double.parseDouble(xy[0]));
    int y = (int) Math.round(Double.parseDouble(xy[1]));
    for (int dy = -1; dy <= 1; dy++) {
      for (int dx = -1; dx <= 1; dx++) {
        int px = x + dx;
        int py = y + dy;
        if (px >= 0 && py >= 0 && px < WIDTH && py < HEIGHT && isRibbon(pixels[py * WIDTH + px])) {
          return true;
        }
      }
    }
    return false;
  }

  @Test
  void eachFloorShowsItsPartOfTheRouteUntilItIsCleared() throws Exception {
    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniLoadBuildingData("CBM0001", 1)));
    assertEquals(0, ribbonPixels(settle()));

    // Set from this thread, drawn from the next frame on.
    assertEquals(-1, IMJniWrapper.jniSetRouteData(route));
    int[] floor1 = frame();
    assertTrue(ribbonPixels(floor1) > 300, "ribbon pixels " + ribbonPixels(floor1));
    // The way north from the south entrance is on floor 1, the corridor east
    // of the escalator is not.
    assertTrue(ribbonAt(floor1, 113.936681, 22.531150));
    assertFalse(ribbonAt(floor1, 113.937000, 22.531261));

    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniSwitchFloor(2)));
    int[] floor2 = settle();
    assertTrue(ribbonAt(floor2, 113.937000, 22.531261));
    assertFalse(ribbonAt(floor2, 113.936681, 22.531150));

    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniSwitchFloor(3)));
    assertEquals(0, ribbonPixels(settle()));

    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniSwitchFloor(2)));
    assertTrue(ribbonPixels(settle()) > 300);
    assertEquals(0, IMJniWrapper.jniClearRouteData());
    assertEquals(0, ribbonPixels(frame()));
  }

  @Test
  void loadingTheBuildingAgainDropsTheRoute() throws Exception {
    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniLoadBuildingData("CBM0001", 2)));
    IMJniWrapper.jniSetRouteData(route);
    assertTrue(ribbonPixels(settle()) > 300);
    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniLoadBuildingData("CBM0001", 2)));
    assertEquals("", IMJniWrapper.jniGetRouteData());
    assertEquals(0, ribbonPixels(settle()));
  }
}
