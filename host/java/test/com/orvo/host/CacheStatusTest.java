package com.orvo.host;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.orvo.api.im.mapcore.IMCacheStatus;
import com.orvo.api.im.mapcore.IMJniWrapper;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** The cache status class tells the host whether its download was kept. */
class CacheStatusTest {
  private static final String SAMPLE = "CBM0001";

  @TempDir Path appData;

  private static byte[] sampleBlob;

  @BeforeAll
  static void loadLibrary() throws Exception {
    System.loadLibrary("indoormap");
    sampleBlob = Files.readAllBytes(Path.of(System.getenv("IM_DATA_BUILD_DIR"), "sample.imb"));
  }

  @Test
  void aKeptDownloadThenARefusedOneThenNoBuilding() throws Exception {
    IMJniWrapper.jniSetAppDataPath(appData.toString());
    IMJniWrapper.jniParseBuildingData(sampleBlob, false);
    assertEquals(IMCacheStatus.WRITTEN, IMCacheStatus.jniGetLastCacheWriteResult());
    assertEquals(SAMPLE, IMCacheStatus.jniGetLastCacheWriteBuildingId());
    int version = IMJniWrapper.jniGetBuildingDataVersion(SAMPLE);
    assertEquals(version, IMCacheStatus.jniGetLastCacheWriteVersion());
    String kept = IMCacheStatus.jniGetLastCacheWriteMessage();
    assertTrue(kept.contains(SAMPLE + " version " + version + " cached"), kept);

    // A folder where the file belongs: the file system refuses the rename
    // as a full disk refuses the write, and the host can tell.
    Path entry = appData.resolve("cache").resolve(SAMPLE);
    Files.delete(entry);
    Files.createDirectory(entry);
    IMJniWrapper.jniParseBuildingData(sampleBlob, false);
    assertEquals(IMCacheStatus.WRITE_FAILED, IMCacheStatus.jniGetLastCacheWriteResult());
    assertEquals(SAMPLE, IMCacheStatus.jniGetLastCacheWriteBuildingId());
    String refused = IMCacheStatus.jniGetLastCacheWriteMessage();
    assertTrue(refused.contains("not cached") && refused.contains(entry.toString()), refused);
    assertTrue(Files.isDirectory(entry));
    Files.delete(entry);

    IMJniWrapper.jniParseBuildingData(new byte[] {0, 4, 0, 0, 0, 1, 2, 3, 4}, false);
    assertEquals(IMCacheStatus.NO_BUILDING, IMCacheStatus.jniGetLastCacheWriteResult());
    assertEquals("", IMCacheStatus.jniGetLastCacheWriteBuildingId());
    assertEquals(0, IMCacheStatus.jniGetLastCacheWriteVersion());
  }

  @Test
  void aDataPathOutsideTheBasicPlaneComesBackWhole() throws Exception {
    Path folder = Files.createDirectory(appData.resolve("maps-\uD83D\uDDFA"));
    IMJniWrapper.jniSetAppDataPath(folder.toString());
    IMJniWrapper.jniParseBuildingData(sampleBlob, false);
    assertEquals(IMCacheStatus.WRITTEN, IMCacheStatus.jniGetLastCacheWriteResult());
    String message = IMCacheStatus.jniGetLastCacheWriteMessage();
    assertTrue(message.contains(folder.resolve("cache").resolve(SAMPLE).toString()), message);
    IMJniWrapper.jniClearAllCache();
  }
}
