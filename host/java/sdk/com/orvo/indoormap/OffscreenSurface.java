package com.orvo.indoormap;

/**
 * An offscreen OpenGL ES 2 context with a colour, depth and stencil buffer:
 * the desktop stand-in for a phone's GL surface, for kiosks and tests. It is
 * made by libimhostgl.so (Mesa's surfaceless EGL platform; no display
 * needed), which ships beside libindoormap.so in the SDK.
 *
 * <p>Create it on the thread that will call the engine's GL natives; it is
 * current on that thread from then on. {@link IndoorMap#offscreen} does that
 * on a GL thread of its own; use this class directly only when you drive the
 * natives yourself. Closing it destroys the context, as a phone does when
 * the app is paused: the engine draws again after a new surface is created
 * and announced with {@code jniSurfaceChanged}.
 */
public final class OffscreenSurface implements AutoCloseable {
  static {
    NativeLibraries.loadGlHelper();
  }

  private long handle;
  private final int width;
  private final int height;

  /**
   * @throws IllegalStateException when no context can be made (no EGL
   *     driver, a side not from 1 to the driver's limit); the message says why
   */
  public OffscreenSurface(int width, int height) {
    handle = nativeCreate(width, height);
    if (handle == 0) {
      throw new IllegalStateException("no offscreen GL context: " + nativeLastError());
    }
    this.width = width;
    this.height = height;
  }

  /** Width in pixels. */
  public int width() {
    return width;
  }

  /** Height in pixels. */
  public int height() {
    return height;
  }

  /** Makes the context current on the calling thread. */
  public void makeCurrent() {
    if (!nativeMakeCurrent(handle)) {
      throw new IllegalStateException("cannot make GL context current: " + nativeLastError());
    }
  }

  /** The framebuffer as ARGB pixels, top row first. */
  public int[] readArgb() {
    int[] pixels = nativeReadArgb(handle);
    if (pixels == null) {
      throw new IllegalStateException("cannot read pixels: " + nativeLastError());
    }
    return pixels;
  }

  /** The framebuffer as an image. */
  public java.awt.image.BufferedImage readImage() {
    return new Bitmap(width, height, readArgb()).toImage();
  }

  /** Writes the framebuffer to a PNG file. */
  public void writePng(String path) {
    if (!nativeWritePng(handle, path)) {
      throw new IllegalStateException("cannot write " + path + ": " + nativeLastError());
    }
  }

  /** Destroys the context; on the thread it is current on. */
  @Override
  public void close() {
    if (handle != 0) {
      nativeDestroy(handle);
      handle = 0;
    }
  }

  private static native long nativeCreate(int width, int height);

  private static native boolean nativeMakeCurrent(long handle);

  private static native int[] nativeReadArgb(long handle);

  private static native boolean nativeWritePng(long handle, String path);

  private static native void nativeDestroy(long handle);

  private static native String nativeLastError();
}
