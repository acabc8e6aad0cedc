package com.orvo.indoormap;

import java.util.concurrent.Callable;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;

/**
 * Work for the GL thread: the engine's natives that create, use or delete GL
 * objects (loading a building or floor, frames, text textures, surface
 * changes) must run on the one thread whose GL context is current. Any
 * thread may hand work to the queue; the GL thread runs it.
 *
 * <p>On a phone the GL thread is the {@code GLSurfaceView}'s render thread:
 * bind the queue in {@code onSurfaceCreated} and {@link #runPending()} at the
 * start of every {@code onDrawFrame} ({@link IndoorMap#onDrawFrame()} does
 * both); work waits for the next frame, so ask the view for one
 * ({@code requestRender()}) when it draws on demand. On the desktop,
 * {@link IndoorMap#offscreen} runs a thread of its own that takes work as it
 * comes ({@link #runUntilClosed()}).
 */
public final class GlQueue {
  /** How long {@link #call} waits for the GL thread before it gives up. */
  public static final long CALL_TIMEOUT_SECONDS = 120;

  private final LinkedBlockingQueue<Runnable> work = new LinkedBlockingQueue<>();
  private final Runnable onWork;
  private volatile Thread glThread;
  private volatile boolean closed;

  /** A queue whose GL thread looks for work on its own (each frame, or {@link #runUntilClosed}). */
  public GlQueue() {
    this(null);
  }

  /**
   * A queue that calls {@code onWork} after work was queued from another
   * thread: a {@code GLSurfaceView} that draws on demand passes its
   * {@code requestRender}, so that the work runs with the next frame.
   */
  public GlQueue(Runnable onWork) {
    this.onWork = onWork;
  }

  /** Makes the calling thread the GL thread (the one whose context is current). */
  public void bindToCurrentThread() {
    glThread = Thread.currentThread();
  }

  /** True once a thread was bound as the GL thread. */
  public boolean isBound() {
    return glThread != null;
  }

  /** True on the GL thread. */
  public boolean isGlThread() {
    return Thread.currentThread() == glThread;
  }

  /** Queues work for the GL thread without waiting; on the GL thread it runs at once. */
  public void post(Runnable task) {
    if (isGlThread()) {
      task.run();
      return;
    }
    if (closed) throw new IllegalStateException("the GL queue is closed");
    work.add(task);
    if (onWork != null) onWork.run();
  }

  /** True while work waits for the GL thread. */
  public boolean hasPending() {
    return !work.isEmpty();
  }

  /**
   * Runs work on the GL thread and returns its result: at once on the GL
   * thread, else queued, waiting at most {@link #CALL_TIMEOUT_SECONDS}.
   *
   * @throws IllegalStateException when the queue is closed, the GL thread
   *     did not run the work in time, or the calling thread was interrupted
   * @throws RuntimeException what the work threw (checked exceptions wrapped)
   */
  public <T> T call(Callable<T> task) {
    if (isGlThread()) return runHere(task);
    CompletableFuture<T> result = new CompletableFuture<>();
    post(() -> {
      try {
        result.complete(task.call());
      } catch (Throwable t) {
        result.completeExceptionally(t);
      }
    });
    try {
      return result.get(CALL_TIMEOUT_SECONDS, TimeUnit.SECONDS);
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
      throw new IllegalStateException("interrupted while waiting for the GL thread", e);
    } catch (TimeoutException e) {
      throw new IllegalStateException("the GL thread did not run the work within "
          + CALL_TIMEOUT_SECONDS + " s (is it drawing frames?)", e);
    } catch (ExecutionException e) {
      Throwable cause = e.getCause();
      if (cause instanceof RuntimeException) throw (RuntimeException) cause;
      if (cause instanceof Error) throw (Error) cause;
      throw new RuntimeException(cause);
    }
  }

  private static <T> T runHere(Callable<T> task) {
    try {
      return task.call();
    } catch (RuntimeException e) {
      throw e;
    } catch (Exception e) {
      throw new RuntimeException(e);
    }
  }

  /** On the GL thread: runs the work queued so far. Returns how many tasks ran. */
  public int runPending() {
    int ran = 0;
    for (Runnable task; (task = work.poll()) != null; ran++) task.run();
    return ran;
  }

  /** On a thread that exists only to be the GL thread: runs work until {@link #close()}. */
  public void runUntilClosed() {
    bindToCurrentThread();
    while (!closed || !work.isEmpty()) {
      try {
        Runnable task = work.poll(100, TimeUnit.MILLISECONDS);
        if (task != null) task.run();
      } catch (InterruptedException e) {
        Thread.currentThread().interrupt();
        return;
      }
    }
  }

  /** No more work is taken; work queued before still runs. */
  public void close() {
    closed = true;
  }
}
