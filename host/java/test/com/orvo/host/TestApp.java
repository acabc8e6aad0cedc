package com.orvo.host;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;

/**
 * The app a JVM test stands for, set up the way a phone app sets itself up:
 * the library loaded with logging off, an app data folder of its own, and
 * one GL thread that owns a headless context and makes every GL call. The
 * test thread plays the UI thread. Also finds the source tree and the build's
 * data files for the tests.
 */
final class TestApp {
  /** Time a piece of GL work may take before the test fails instead of hanging. */
  static final long GL_TIMEOUT_SECONDS = 120;

  private final ExecutorService glThread;
  /** The context and framebuffer of the app's surface. */
  final HeadlessGL gl;

  private TestApp(ExecutorService glThread, HeadlessGL gl) {
    this.glThread = glThread;
    this.gl = gl;
  }

  /** Loads the library with logging off and gives the app a fresh data folder. */
  static Path loadLibrary(String dataPrefix) throws Exception {
    System.loadLibrary("indoormap");
    IMJniWrapper.jniSetLogOpen(false);
    Path data = Files.createTempDirectory(dataPrefix);
    data.toFile().deleteOnExit();
    IMJniWrapper.jniSetAppDataPath(data.toString());
    return data;
  }

  /**
   * The usual start of a test class: the library with its own data folder,
   * the sample building cached as a download, the sample styles, and the GL
   * thread with an announced surface.
   */
  static TestApp startSample(String dataPrefix, int width, int height) throws Exception {
    loadLibrary(dataPrefix);
    parseSample();
    loadSampleStyles();
    return startGl(width, height);
  }

  /** Starts the GL thread with a surface of the given size, already announced to the engine. */
  static TestApp startGl(int width, int height) throws Exception {
    TestApp app = startContext(width, height);
    app.onGl(() -> {
      IMJniWrapper.jniSurfaceChanged(width, height);
      return null;
    });
    return app;
  }

  /** Starts the GL thread with a context of the given size that the engine has not been told of. */
  static TestApp startContext(int width, int height) throws Exception {
    ExecutorService thread = Executors.newSingleThreadExecutor(r -> new Thread(r, "GLThread"));
    HeadlessGL gl = thread.submit(() -> new HeadlessGL(width, height))
                        .get(GL_TIMEOUT_SECONDS, TimeUnit.SECONDS);
    return new TestApp(thread, gl);
  }

  /** Runs work on the GL thread and waits for its answer. */
  <T> T onGl(Callable<T> work) throws Exception {
    return glThread.submit(work).get(GL_TIMEOUT_SECONDS, TimeUnit.SECONDS);
  }

  /** Queues work on the GL thread without waiting, for tests that overlap threads. */
  <T> Future<T> submit(Callable<T> work) {
    return glThread.submit(work);
  }

  /** One frame as the host draws it (without a text exchange); the framebuffer as ARGB. */
  int[] frame() throws Exception {
    return onGl(() -> {
      IMJniWrapper.jniOperateBeforDraw();
      IMJniWrapper.jniDrawFrame(new int[4096]);
      return gl.readArgb();
    });
  }

  /** Frames until the camera has arrived where the gestures sent it; the last frame. */
  int[] settle() throws Exception {
    frame();
    for (int i = 0; i < 200 && IMJniWrapper.jniGetAnimationDistance() != 0; i++) frame();
    if (IMJniWrapper.jniGetAnimationDistance() != 0) {
      throw new AssertionError("the camera is still moving after 200 frames");
    }
    return frame();
  }

  /** Releases the context on its own thread and ends the thread. */
  void stop() throws Exception {
    onGl(() -> {
      gl.close();
      return null;
    });
    glThread.shutdown();
  }

  static Path source(String relative) {
    return Path.of(System.getenv("IM_SOURCE_DIR"), relative);
  }

  static String text(String relative) throws Exception {
    return Files.readString(source(relative), StandardCharsets.UTF_8);
  }

  /** A file the build made under build/data (sample.imb, imdf-sample.imb, ...). */
  static byte[] built(String name) throws Exception {
    return Files.readAllBytes(Path.of(System.getenv("IM_DATA_BUILD_DIR"), name));
  }

  /** The sample building, as the download of a worker thread that caches it. */
  static byte[] parseSample() throws Exception {
    byte[] blob = built("sample.imb");
    IMJniWrapper.jniParseBuildingData(blob, false);
    return blob;
  }

  static void loadSampleStyles() throws Exception {
    IMJniWrapper.jniLoadStyle(text("data/sample/typemap.txt"), text("data/sample/style.json"));
  }
}
