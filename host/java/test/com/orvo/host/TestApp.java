package com.orvo.host;

import com.orvo.indoormap.OffscreenSurface;
import com.orvo.api.im.mapcore.IMJniWrapper;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import com.orvo.indoormap.GlQueue;
import java.util.concurrent.Callable;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.Future;

/**
 * The app a JVM test stands for, set up the way a phone app sets itself up:
 * the library loaded with logging off, an app data folder of its own, and
 * one GL thread that owns an offscreen context and makes every GL call, run
 * by the SDK's GL queue as an app's map does. The test thread plays the UI
 * thread. Also finds the source tree and the build's
 * data files for the tests.
 */
final class TestApp {
  /** Time a piece of GL work may take before the test fails instead of hanging. */
  static final long GL_TIMEOUT_SECONDS = 120;

  private final GlQueue glThread;
  /** The context and framebuffer of the app's surface. */
  final OffscreenSurface gl;

  private TestApp(GlQueue glThread, OffscreenSurface gl) {
    this.glThread = glThread;
    this.gl = gl;
  }

  /** Loads the library with logging off and gives the app a fresh data folder. */
  static Path loadLibrary(String dataPrefix) throws Exception {
    System.loadLibrary("indoormap");
    IMJniWrapper.jniSetLogOpen(false);
    Path data = tempFolder(dataPrefix);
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
    GlQueue queue = new GlQueue();
    Thread thread = new Thread(queue::runUntilClosed, "GLThread");
    thread.setDaemon(true);
    thread.start();
    OffscreenSurface gl = queue.call(() -> new OffscreenSurface(width, height));
    return new TestApp(queue, gl);
  }

  /** Runs work on the GL thread and waits for its answer. */
  <T> T onGl(Callable<T> work) throws Exception {
    return glThread.call(work);
  }

  /** Queues work on the GL thread without waiting, for tests that overlap threads. */
  <T> Future<T> submit(Callable<T> work) {
    CompletableFuture<T> result = new CompletableFuture<>();
    glThread.post(() -> {
      try {
        result.complete(work.call());
      } catch (Throwable t) {
        result.completeExceptionally(t);
      }
    });
    return result;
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

  /** Ends the GL thread of an app whose context the test closed itself. */
  void stopWithoutContext() {
    glThread.close();
  }

  /** Releases the context on its own thread and ends the thread. */
  void stop() throws Exception {
    onGl(() -> {
      gl.close();
      return null;
    });
    glThread.close();
  }

  /**
   * A fresh temporary folder that goes, with everything in it (the engine's
   * cache files too), when the test JVM ends.
   */
  static Path tempFolder(String prefix) throws java.io.IOException {
    Path folder = Files.createTempDirectory(prefix);
    Runtime.getRuntime().addShutdownHook(new Thread(() -> deleteTree(folder)));
    return folder;
  }

  /** Removes a folder and everything in it. */
  static void deleteTree(Path root) {
    if (!Files.exists(root)) return;
    try (java.util.stream.Stream<Path> all = Files.walk(root)) {
      all.sorted(java.util.Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
    } catch (java.io.IOException e) {
      // Nothing more can be removed.
    }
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
