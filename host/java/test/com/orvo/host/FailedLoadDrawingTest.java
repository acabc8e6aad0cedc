package com.orvo.host;

import com.orvo.indoormap.OffscreenSurface;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.util.concurrent.Callable;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * A building load that fails stops the previous building from being drawn,
 * by pixels: the frames after it show the background alone until a load
 * succeeds again. (Without label textures a frame answers 0 text requests
 * either way, so only the pixels tell.)
 */
class FailedLoadDrawingTest {
  static final int WIDTH = 320;
  static final int HEIGHT = 240;
  static final String SAMPLE = "CBM0001";

  static TestApp app;
  static OffscreenSurface gl;

  static <T> T onGl(Callable<T> work) throws Exception {
    return app.onGl(work);
  }

  @BeforeAll
  static void startApp() throws Exception {
    app = TestApp.startSample("failed-load", WIDTH, HEIGHT);
    gl = app.gl;
  }

  @AfterAll
  static void stopApp() throws Exception {
    app.stop();
  }

  // Pixels of a frame that differ from its corner, where only the
  // background shows.
  static int drawnPixels() throws Exception {
    int[] argb =
        onGl(
            () -> {
              IMJniWrapper.jniOperateBeforDraw();
              IMJniWrapper.jniDrawFrame(new int[256]);
              return gl.readArgb();
            });
    int n = 0;
    for (int p : argb) n += p != argb[0] ? 1 : 0;
    return n;
  }

  static int load(String building) throws Exception {
    return onGl(() -> IMJniWrapper.jniLoadBuildingData(building, 1));
  }

  @Test
  void thePreviousBuildingStopsDrawingAfterAFailedLoad() throws Exception {
    assertEquals(0, load(SAMPLE));
    int shown = drawnPixels();
    assertTrue(shown > WIDTH * HEIGHT / 10, "the sample covers the view: " + shown);

    assertEquals(2, load("NOT-CACHED"), "a building that was never downloaded");
    assertEquals(0, drawnPixels(), "nothing but the background after the failed load");
    assertEquals(0, drawnPixels(), "and on every frame after it");

    assertEquals(0, load(SAMPLE));
    assertTrue(drawnPixels() > WIDTH * HEIGHT / 10, "a good load draws again");
  }
}
