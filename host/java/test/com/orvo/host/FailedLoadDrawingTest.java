package com.orvo.host;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;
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

  static ExecutorService glThread;
  static HeadlessGL gl;

  static <T> T onGl(Callable<T> work) throws Exception {
    return glThread.submit(work).get(60, TimeUnit.SECONDS);
  }

  static String text(String relative) throws Exception {
    return new String(
        Files.readAllBytes(Path.of(System.getenv("IM_SOURCE_DIR"), relative)),
        StandardCharsets.UTF_8);
  }

  @BeforeAll
  static void startApp() throws Exception {
    System.loadLibrary("indoormap");
    IMJniWrapper.jniSetLogOpen(false);
    Path data = Files.createTempDirectory("failed-load");
    data.toFile().deleteOnExit();
    IMJniWrapper.jniSetAppDataPath(data.toString());
    byte[] blob = Files.readAllBytes(Path.of(System.getenv("IM_DATA_BUILD_DIR"), "sample.imb"));
    IMJniWrapper.jniParseBuildingData(blob, false);
    IMJniWrapper.jniLoadStyle(text("data/sample/typemap.txt"), text("data/sample/style.json"));
    glThread = Executors.newSingleThreadExecutor(r -> new Thread(r, "GLThread"));
    onGl(
        () -> {
          gl = new HeadlessGL(WIDTH, HEIGHT);
          IMJniWrapper.jniSurfaceChanged(WIDTH, HEIGHT);
          return null;
        });
  }

  @AfterAll
  static void stopApp() throws Exception {
    onGl(
        () -> {
          gl.close();
          return null;
        });
    glThread.shutdown();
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
