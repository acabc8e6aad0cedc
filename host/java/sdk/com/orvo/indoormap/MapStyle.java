package com.orvo.indoormap;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * A style: the type map (which style each kind of feature takes) and the
 * style table (CSV or JSON), as docs/styles.md describes them.
 */
public final class MapStyle {
  /** The type map text. */
  public final String typeMap;
  /** The style table text, CSV or JSON. */
  public final String styleTable;

  /** A style from its two texts; the engine checks them when it is loaded. */
  public MapStyle(String typeMap, String styleTable) {
    if (typeMap == null || styleTable == null) {
      throw new IllegalArgumentException("a style needs a type map and a style table");
    }
    this.typeMap = typeMap;
    this.styleTable = styleTable;
  }

  /**
   * The style of a folder holding {@code typemap.txt} and {@code style.json}
   * (or {@code style.csv}), as the SDK's {@code sample/} folder does.
   *
   * @throws IOException when a file is missing or unreadable
   */
  public static MapStyle fromFolder(Path folder) throws IOException {
    Path table = folder.resolve("style.json");
    if (!Files.exists(table)) table = folder.resolve("style.csv");
    return new MapStyle(Files.readString(folder.resolve("typemap.txt"), StandardCharsets.UTF_8),
        Files.readString(table, StandardCharsets.UTF_8));
  }
}
