package com.orvo.indoormap;

import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Loads the engine library, and on the desktop its offscreen GL helper, once
 * per process: from a folder (an unpacked SDK) or from java.library.path.
 */
final class NativeLibraries {
  private static boolean engineLoaded;
  private static boolean helperLoaded;
  private static Path folder;

  private NativeLibraries() {}

  /** libindoormap.so from java.library.path (an Android app's lib/ folder). */
  static synchronized void loadEngine() {
    if (engineLoaded) return;
    System.loadLibrary("indoormap");
    engineLoaded = true;
  }

  /** libindoormap.so from the folder; its helpers are taken from there too. */
  static synchronized void loadEngine(Path from) {
    if (engineLoaded) return;
    Path library = from.toAbsolutePath().resolve("libindoormap.so");
    if (!Files.isRegularFile(library)) {
      throw new UnsatisfiedLinkError("no libindoormap.so in " + from.toAbsolutePath());
    }
    System.load(library.toString());
    folder = from.toAbsolutePath();
    engineLoaded = true;
  }

  /** libimhostgl.so, beside the engine when it came from a folder. */
  static synchronized void loadGlHelper() {
    if (helperLoaded) return;
    Path library = folder != null ? folder.resolve("libimhostgl.so") : null;
    if (library != null && Files.isRegularFile(library)) {
      System.load(library.toString());
    } else {
      System.loadLibrary("imhostgl");
    }
    helperLoaded = true;
  }
}
