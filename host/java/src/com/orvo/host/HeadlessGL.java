package com.orvo.host;

/**
 * An offscreen OpenGL ES 2 context: the desktop stand-in for the GL surface of
 * a phone app. Create it on the thread that will call the engine's GL natives;
 * it is current on that thread from then on.
 */
public final class HeadlessGL implements AutoCloseable {
  static {
    System.loadLibrary("imhostgl");
  }

  private long handle;
  private final int width;
  private final int height;

  public HeadlessGL(int width, int height) {
    handle = nativeCreate(width, height);
    if (handle == 0) {
      throw new IllegalStateException("no headless GL context: " + nativeLastError());
    }
    this.width = width;
    this.height = height;
  }

  public int width() {
    return width;
  }

  public int height() {
    return height;
  }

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

  public void writePng(String path) {
    if (!nativeWritePng(handle, path)) {
      throw new IllegalStateException("cannot write " + path + ": " + nativeLastError());
    }
  }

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
