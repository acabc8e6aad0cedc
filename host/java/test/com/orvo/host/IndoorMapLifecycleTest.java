package com.orvo.host;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.orvo.api.im.mapcore.IMJniWrapper;
import com.orvo.indoormap.IndoorMap;
import com.orvo.indoormap.LabelTexts;
import com.orvo.indoormap.MapStyle;
import com.orvo.indoormap.OffscreenSurface;
import com.orvo.indoormap.SampleIcons;
import java.awt.image.BufferedImage;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;

/**
 * A map's life: its GL context lost and made anew (a phone app's pause and
 * resume destroys the context), and what closing it leaves behind.
 */
class IndoorMapLifecycleTest {
  static final int WIDTH = 400;
  static final int HEIGHT = 300;

  // Share of pixels that differ by more than a few levels in any channel.
  static double differing(int[] a, int[] b) {
    int n = 0;
    for (int i = 0; i < a.length; i++) {
      int d = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        d = Math.max(d, Math.abs(((a[i] >>> shift) & 255) - ((b[i] >>> shift) & 255)));
      }
      n += d > 8 ? 1 : 0;
    }
    return n / (double) a.length;
  }

  static int[] pixels(BufferedImage image) {
    return image.getRGB(0, 0, image.getWidth(), image.getHeight(), null, 0, image.getWidth());
  }

  // The floor, its labels and icons, a selection pin and a route all draw
  // from GL objects of the old context; after the new one they must all be
  // made again.
  @Test
  void afterANewContextTheMapDrawsAsBefore() throws Exception {
    IndoorMap.loadLibrary();
    try (IndoorMap map = IndoorMap.offscreen(WIDTH, HEIGHT)) {
      assertTrue(map.loadStyle(MapStyle.fromFolder(TestApp.source("data/sample"))));
      assertTrue(map.loadBuilding(TestApp.built("sample.imb")).ok());
      map.select("CBM-S0025");
      map.showRoute(com.orvo.indoormap.Route.parse(TestApp.text("data/sample/route.json")).route);
      // The route's floor-change marks are placed when a floor is built: the
      // floor is built again so that both pictures hold them.
      assertTrue(map.showFloor(1).ok());
      int[] before = pixels(map.renderToImage());
      map.recreateSurface();
      int[] after = pixels(map.renderToImage());
      double share = differing(before, after);
      assertTrue(share < 0.002, "pixels that differ after the new context: " + share);
      // The pictures show something: a blank frame twice would also agree.
      assertTrue(differing(before, new int[before.length]) > 0.5);
    }
  }

  // The same through the natives alone, as an app without the facade
  // handles its GLSurfaceView: a new context, jniSurfaceChanged with the same
  // size, and the label exchange again.
  @Test
  void theNativesAloneDrawAsBeforeAfterANewContext() throws Exception {
    TestApp app = TestApp.startSample("context-loss", WIDTH, HEIGHT);
    try {
      LabelTexts texts = new LabelTexts();
      int[] before = app.onGl(() -> {
        SampleIcons.sampleAtlas().install();
        IMJniWrapper.jniLoadBuildingData("CBM0001", 1);
        texts.loadFloor();
        texts.drawUntilSettled(200);
        return app.gl.readArgb();
      });
      int[] after = app.onGl(() -> {
        app.gl.close();
        try (OffscreenSurface fresh = new OffscreenSurface(WIDTH, HEIGHT)) {
          // The engine keeps the icons' pixels and uploads them again itself.
          IMJniWrapper.jniSurfaceChanged(WIDTH, HEIGHT);
          texts.loadFloor();
          texts.drawUntilSettled(200);
          return fresh.readArgb();
        }
      });
      assertTrue(differing(before, after) < 0.002, "differing: " + differing(before, after));
    } finally {
      app.stopWithoutContext();
    }
  }

  // The facade announces its surface before the app loads a style, as the
  // guide's order has it: the style's background must still be the one
  // drawn, not the engine's default grey.
  @Test
  void aStyleLoadedAfterTheSurfaceGivesTheBackground() throws Exception {
    IndoorMap.loadLibrary();
    try (IndoorMap map = IndoorMap.offscreen(64, 48)) {
      assertTrue(map.loadStyle(MapStyle.fromFolder(TestApp.source("data/sample"))));
      assertTrue(map.loadBuilding(TestApp.built("sample.imb")).ok());
      // The sample style's background (category 1902): FFE9EDF2.
      assertEquals(0xFFE9EDF2, map.renderToImage().getRGB(0, 0));
    }
  }

  // A service that scrambles with a key of its own: its blobs decode once the
  // app set that key at run time, and not before.
  @Test
  void theScrambleKeySetFromJavaDecidesWhatDecodes() throws Exception {
    IndoorMap.loadLibrary();
    long key = com.orvo.api.im.mapcore.IMScrambleKey.jniGetScrambleKey();
    try (IndoorMap map = IndoorMap.offscreen(64, 48)) {
      IndoorMap.setScrambleKey(key ^ 0x5A5A5A5A5A5A5A5AL);
      assertEquals(key ^ 0x5A5A5A5A5A5A5A5AL,
          com.orvo.api.im.mapcore.IMScrambleKey.jniGetScrambleKey());
      assertEquals(com.orvo.indoormap.LoadResult.Failure.NOT_DECODED,
          map.parseBuilding(TestApp.built("sample.imb")).failure);
      IndoorMap.setScrambleKey(key);
      assertTrue(map.parseBuilding(TestApp.built("sample.imb")).ok());
    } finally {
      IndoorMap.setScrambleKey(key);
    }
  }

  // Extension objects are drawn before the map in the same frame: a point of
  // the road south of the mall (data/sample/extension.json, Crescent Road)
  // shows the road, not the background.
  @Test
  void extensionObjectsAreDrawnUnderTheMap() throws Exception {
    IndoorMap.loadLibrary();
    try (IndoorMap map = IndoorMap.offscreen(WIDTH, HEIGHT)) {
      assertTrue(map.loadStyle(MapStyle.fromFolder(TestApp.source("data/sample"))));
      assertTrue(map.loadBuilding(TestApp.built("sample.imb")).ok());
      map.setZoom(0.8f);
      int background = map.renderToImage().getRGB(0, 0);
      map.setExtensionData(TestApp.built("sample-extension.bin"));
      BufferedImage image = map.renderToImage();
      double[] road = map.lonLatToScreen(113.937000, 22.530820);
      int x = (int) Math.round(road[0]), y = (int) Math.round(road[1]);
      assertTrue(x > 0 && x < WIDTH && y > 0 && y < HEIGHT, x + "," + y);
      assertTrue(image.getRGB(x, y) != background,
          "the road at " + x + "," + y + " is " + Integer.toHexString(image.getRGB(x, y)));
    }
  }

  @Test
  void closingAMapRemovesTheDataFolderItMade() throws Exception {
    IndoorMap.loadLibrary();
    Path folder;
    try (IndoorMap map = IndoorMap.offscreen(64, 48)) {
      folder = map.dataFolder();
      assertTrue(map.loadStyle(MapStyle.fromFolder(TestApp.source("data/sample"))));
      assertTrue(map.loadBuilding(TestApp.built("sample.imb")).ok());
      assertTrue(Files.isRegularFile(folder.resolve("cache").resolve("CBM0001")));
    }
    assertFalse(Files.exists(folder), folder + " is left behind");
    // The engine stays loaded: the next map opens and shows the building.
    try (IndoorMap again = IndoorMap.offscreen(64, 48)) {
      assertTrue(again.loadStyle(MapStyle.fromFolder(TestApp.source("data/sample"))));
      assertEquals("CBM0001", again.loadBuilding(TestApp.built("sample.imb")).building.id);
    }
  }
}
