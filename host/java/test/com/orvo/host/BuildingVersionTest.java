package com.orvo.host;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.orvo.api.im.mapcore.IMJniWrapper;
import com.orvo.api.im.util.IMSearchResult;
import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * A new data version of the building on screen, downloaded without being shown, is what the
 * next load of that building shows: its name, its floor's features and its search.
 */
class BuildingVersionTest {
  private static final String SAMPLE = "CBM0001";

  @TempDir static Path appData;

  private static TestApp app;

  @BeforeAll
  static void start() throws Exception {
    System.loadLibrary("indoormap");
    IMJniWrapper.jniSetLogOpen(false);
    IMJniWrapper.jniSetAppDataPath(appData.toString());
    TestApp.parseSample();
    TestApp.loadSampleStyles();
    app = TestApp.startGl(320, 240);
  }

  @AfterAll
  static void stop() throws Exception {
    app.stop();
    IMJniWrapper.jniClearAllCache();
  }

  @SuppressWarnings("unchecked")
  private static Map<String, Object> renamedVersion(int version) throws Exception {
    Map<String, Object> json = SampleBuilding.readJson(TestApp.source("data/sample/building.json"));
    json.put("dataVersion", version);
    json.put("name", "Crescent Bay Renewed");
    for (Object f : (List<Object>) json.get("floors")) {
      Map<String, Object> floor = (Map<String, Object>) f;
      if (((Number) floor.get("number")).intValue() != 1) continue;
      Map<String, Object> shop = (Map<String, Object>) ((List<Object>) floor.get("shops")).get(0);
      shop.put("name", "Lantern Corner Renewed");
    }
    return json;
  }

  @Test
  void theNextLoadShowsTheNewVersion() throws Exception {
    assertEquals(0, (int) app.onGl(() -> IMJniWrapper.jniLoadBuildingData(SAMPLE, 1)));
    app.frame();
    int shown = IMJniWrapper.jniGetBuildingDataVersion(SAMPLE);
    assertTrue(IMJniWrapper.jniGetBuildingInfosString(SAMPLE).contains("Crescent Bay Mall"));

    IMJniWrapper.jniParseBuildingData(NativeServicesTest.pack(renamedVersion(shown + 1)), false);
    assertEquals(shown + 1, IMJniWrapper.jniGetBuildingDataVersion(SAMPLE));

    assertEquals(0, (int) app.onGl(() -> IMJniWrapper.jniLoadBuildingData(SAMPLE, 1)));
    app.frame();
    // The load itself shows it (the info query, asked later, would read it again too).
    String names = IMJniWrapper.jniGetAllFeatureNameOnFloor();
    assertTrue(names.contains("Lantern Corner Renewed"), names);
    IMJniWrapper.jniSetupBuildingSearch();
    List<IMSearchResult> hits = IMJniWrapper.jniSearchByName("Lantern Corner Renewed", 0);
    assertEquals(1, hits.size());
    assertEquals("Lantern Corner Renewed", hits.get(0).name);
    String info = IMJniWrapper.jniGetBuildingInfosString(SAMPLE);
    assertTrue(info.contains("Crescent Bay Renewed"), info);
  }
}
