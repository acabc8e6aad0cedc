package com.orvo.host;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.orvo.indoormap.GlQueue;
import com.orvo.indoormap.IndoorMap;
import com.orvo.indoormap.LoadResult;
import com.orvo.indoormap.MapOptions;
import com.orvo.indoormap.MapStyle;
import com.orvo.indoormap.OffscreenSurface;
import java.util.concurrent.Semaphore;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import org.junit.jupiter.api.Test;

/**
 * The facade on a GL thread the app owns, as a phone's GLSurfaceView runs it
 * in RENDERMODE_WHEN_DIRTY: the renderer draws only when asked (the queue's
 * requestRender and needsFrame), work from the UI thread runs with the next
 * frame, and after a pause destroyed the context and a resume made a new one
 * (onSurfaceCreated, onSurfaceChanged) the map draws as before.
 */
class PhoneRendererTest {
  static final int WIDTH = 320;
  static final int HEIGHT = 240;

  // The app's render thread: waits for a frame request, draws one, and asks
  // for the next while the map needs it.
  static final class RenderThread extends Thread {
    final Semaphore requested = new Semaphore(0);
    final AtomicInteger frames = new AtomicInteger();
    volatile IndoorMap map;
    volatile OffscreenSurface surface;
    volatile boolean stop;

    @Override
    public void run() {
      surface = new OffscreenSurface(WIDTH, HEIGHT);
      map.onSurfaceCreated();
      map.onSurfaceChanged(WIDTH, HEIGHT);
      while (!stop) {
        try {
          if (!requested.tryAcquire(50, TimeUnit.MILLISECONDS)) continue;
        } catch (InterruptedException e) {
          return;
        }
        requested.drainPermits();
        map.onDrawFrame();
        frames.incrementAndGet();
        if (map.needsFrame()) requested.release();
      }
      surface.close();
    }
  }

  static int[] settledPicture(RenderThread render) throws Exception {
    // Settling takes a number of frames, not a time: under a loaded machine
    // each frame may take long, so the wait is bounded by a generous deadline.
    long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(60);
    while (render.map.needsFrame() && System.nanoTime() < deadline) {
      render.requested.release();
      Thread.sleep(5);
    }
    assertTrue(!render.map.needsFrame(), "the map settled");
    return render.map.glQueue().call(() -> render.surface.readArgb());
  }

  @Test
  void drawsOnDemandAndAsBeforeAfterPauseAndResume() throws Exception {
    IndoorMap.loadLibrary();
    RenderThread render = new RenderThread();
    GlQueue queue = new GlQueue(render.requested::release);
    try (IndoorMap map = new IndoorMap(queue, new MapOptions())) {
      render.map = map;
      render.start();
      assertTrue(map.loadStyle(MapStyle.fromFolder(TestApp.source("data/sample"))));
      // From the UI thread: queued, run by the next frame the queue asked for.
      LoadResult loaded = map.loadBuilding(TestApp.built("sample.imb"));
      assertTrue(loaded.ok(), loaded.toString());
      int[] before = settledPicture(render);
      // A settled map asks for no frames. A request made while settling may
      // still be queued (under load the render thread takes it late), so the
      // frames are counted after a first quiet spell: none may follow it.
      queue.call(() -> render.frames.get());
      Thread.sleep(200);
      int lastFrame = render.frames.get();
      Thread.sleep(400);
      assertEquals(lastFrame, render.frames.get(), "a settled map asks for no frames");

      // Pause: the context goes. Resume: a new one, announced as a phone does.
      queue.call(() -> {
        render.surface.close();
        render.surface = new OffscreenSurface(WIDTH, HEIGHT);
        map.onSurfaceCreated();
        map.onSurfaceChanged(WIDTH, HEIGHT);
        return null;
      });
      int[] after = settledPicture(render);
      double share = IndoorMapLifecycleTest.differing(before, after);
      assertTrue(share < 0.002, "pixels that differ after resume: " + share);
      assertTrue(IndoorMapLifecycleTest.differing(before, new int[before.length]) > 0.5);
    } finally {
      render.stop = true;
      render.join(10_000);
    }
  }
}
