package com.orvo.host;

import com.orvo.indoormap.OffscreenSurface;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.util.concurrent.Callable;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * Taps on custom shapes through the whole engine: a marker or polygon the
 * host puts on a shop answers the tap instead of the shop while it is on the
 * current floor, and the shop answers again once the shape moved away or was
 * deleted.
 */
class CustomShapeTapTest {
  static final int WIDTH = 480;
  static final int HEIGHT = 360;
  static final String STORE = "CBM-S0025";

  static TestApp app;
  static OffscreenSurface gl;

  static <T> T onGl(Callable<T> work) throws Exception {
    return app.onGl(work);
  }

  @BeforeAll
  static void startApp() throws Exception {
    app = TestApp.startSample("custom-tap-test", WIDTH, HEIGHT);
    gl = app.gl;
  }

  @AfterAll
  static void stopApp() throws Exception {
    app.stop();
  }

  // Loading the building drops every custom shape: each test starts clean.
  @BeforeEach
  void loadBuilding() throws Exception {
    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniLoadBuildingData("CBM0001", 1)));
    frame();
  }

  static void frame() throws Exception {
    onGl(() -> {
      IMJniWrapper.jniOperateBeforDraw();
      IMJniWrapper.jniDrawFrame(new int[1024]);
      return null;
    });
  }

  static double[] pair(String text) {
    String[] parts = text.split(",");
    assertEquals(2, parts.length, text);
    return new double[] {Double.parseDouble(parts[0]), Double.parseDouble(parts[1])};
  }

  // Longitude and latitude of the store's label point.
  static double[] storeLonLat() {
    String[] names = IMJniWrapper.jniGetAllFeatureNameOnFloor().split(";", -1);
    double[] xs = new double[names.length];
    double[] ys = new double[names.length];
    int[] categories = new int[names.length];
    String[] ids = IMJniWrapper.jniGetAllFeaturePropertyOnFloor(xs, ys, categories).split(";", -1);
    for (int i = 0; i < ids.length; i++) {
      if (ids[i].equals(STORE)) return pair(IMJniWrapper.jniMeterToLngLat(xs[i], ys[i]));
    }
    throw new AssertionError(STORE + " is not on the ground floor");
  }

  static String tapAt(double[] lonLat) {
    double[] screen = pair(IMJniWrapper.jniConvertWorldToScreen(lonLat[0], lonLat[1]));
    assertTrue(screen[0] > 0 && screen[0] < WIDTH && screen[1] > 0 && screen[1] < HEIGHT);
    return IMJniWrapper.jniSelectXY((float) screen[0], (float) screen[1]);
  }

  @Test
  void aMarkerOnTheStoreAnswersTheTapWhileItIsOnTheFloor() throws Exception {
    double[] at = storeLonLat();
    assertEquals(STORE, tapAt(at));
    int[] pixels = new int[4 * 4];
    assertEquals(0, IMJniWrapper.jniCreateCustomPointImage(
        "pin", pixels, 4, 4, 2, 4, at[0], at[1], 1, "m1"));
    frame();
    assertEquals("m1;", tapAt(at));

    assertEquals(0, IMJniWrapper.jniModifyMarkerPosition("m1", at[0], at[1], 2));
    frame();
    assertEquals(STORE, tapAt(at));
    assertEquals(0, IMJniWrapper.jniModifyMarkerPosition("m1", at[0], at[1], 1));
    frame();
    assertEquals("m1;", tapAt(at));

    assertEquals(0, IMJniWrapper.jniDeleteCustomShape("m1"));
    frame();
    assertEquals(STORE, tapAt(at));
  }

  @Test
  void aPolygonOverTheStoreAnswersWithItsIdentifier() throws Exception {
    double[] at = storeLonLat();
    double d = 0.00002;
    double[] lons = {at[0] - d, at[0] + d, at[0] + d, at[0] - d};
    double[] lats = {at[1] - d, at[1] - d, at[1] + d, at[1] + d};
    assertEquals(0, IMJniWrapper.jniCreateCustomPolygon(lons, lats, 1, "zone"));
    frame();
    assertEquals("zone", tapAt(at));
    assertEquals(0, IMJniWrapper.jniDeleteCustomShape("zone"));
    frame();
    assertEquals(STORE, tapAt(at));
  }

  @Test
  void aBuildingLoadDropsTheShapes() throws Exception {
    double[] at = storeLonLat();
    assertEquals(0, IMJniWrapper.jniCreateCustomPolygon(
        new double[] {at[0] - 0.00002, at[0] + 0.00002, at[0]},
        new double[] {at[1] - 0.00002, at[1] - 0.00002, at[1] + 0.00002}, 1, "zone"));
    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniLoadBuildingData("CBM0001", 1)));
    frame();
    assertEquals(STORE, tapAt(at));
    assertEquals(-1, IMJniWrapper.jniDeleteCustomShape("zone"));
  }
}
