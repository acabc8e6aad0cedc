package com.orvo.docs;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

/** What an app does once, on any thread, before it shows a map. */
public final class StartUp {
  private StartUp() {}

  /** Returns "id,name,altName,floorCount,defaultFloor" of the building. */
  public static String start(Path appData, byte[] downloadedBlob, Path styleDir, String buildingId)
      throws IOException {
    // Registers the natives of IMJniWrapper; the library needs that class and
    // com.orvo.api.im.util.IMSearchResult on the class path.
    System.loadLibrary("indoormap");
    // Log lines (tag "IndoorLog") are off until you switch them on.
    IMJniWrapper.jniSetLogOpen(false);
    // Buildings are cached in <appData>/cache/, one file per building.
    IMJniWrapper.jniSetAppDataPath(appData.toString());
    // The building service's answer: decoded, checked and cached, not drawn yet.
    IMJniWrapper.jniParseBuildingData(downloadedBlob, false);
    // The type map and the style table (CSV or JSON), see docs/styles.md.
    IMJniWrapper.jniLoadStyle(
        read(styleDir.resolve("typemap.txt")), read(styleDir.resolve("style.json")));
    // "" when the blob could not be decoded.
    return IMJniWrapper.jniGetBuildingInfosString(buildingId);
  }

  static String read(Path file) throws IOException {
    return new String(Files.readAllBytes(file), StandardCharsets.UTF_8);
  }
}
