package com.orvo.indoormap;

import java.nio.file.Path;

/** How an {@link IndoorMap} is set up. Every setting has a default; setters chain. */
public final class MapOptions {
  Path dataFolder;
  LabelPainter labelPainter;
  IconSet icons;
  boolean logging;

  /**
   * The app's data folder: buildings are cached in its {@code cache/}
   * folder and shown from there, even after a restart. Default: a fresh
   * temporary folder that {@link IndoorMap#close()} removes.
   */
  public MapOptions dataFolder(Path folder) {
    this.dataFolder = folder;
    return this;
  }

  /** Who paints label texts. Default: {@link Java2DLabelPainter} (desktop only). */
  public MapOptions labelPainter(LabelPainter painter) {
    this.labelPainter = painter;
    return this;
  }

  /** The icons the styles name. Default: {@link SampleIcons}, the sample style's set (desktop only). */
  public MapOptions icons(IconSet icons) {
    this.icons = icons;
    return this;
  }

  /** The engine's log lines (tag "IndoorLog"; logcat on a phone, stderr here). Default: off. */
  public MapOptions logging(boolean on) {
    this.logging = on;
    return this;
  }
}
