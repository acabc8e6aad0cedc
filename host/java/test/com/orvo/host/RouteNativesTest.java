package com.orvo.host;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** The route natives on the sample building with the sample route. */
class RouteNativesTest {
  private static String route;

  @BeforeAll
  static void loadSampleBuilding() throws Exception {
    System.loadLibrary("indoormap");
    byte[] blob = Files.readAllBytes(Path.of(System.getenv("IM_DATA_BUILD_DIR"), "sample.imb"));
    IMJniWrapper.jniParseBuildingData(blob, true);
    route =
        Files.readString(
            Path.of(System.getenv("IM_SOURCE_DIR"), "data", "sample", "route.json"),
            StandardCharsets.UTF_8);
  }

  @Test
  void setRouteIsKeptAndAnsweredAsSet() {
    assertEquals(-1, IMJniWrapper.jniSetRouteData(route));
    assertEquals(route, IMJniWrapper.jniGetRouteData());
    assertEquals(0, IMJniWrapper.jniClearRouteData());
    assertEquals("", IMJniWrapper.jniGetRouteData());
  }

  @Test
  void nullOrEmptyTextClearsTheRoute() {
    for (String empty : new String[] {"", null}) {
      IMJniWrapper.jniSetRouteData(route);
      assertEquals(-1, IMJniWrapper.jniSetRouteData(empty));
      assertEquals("", IMJniWrapper.jniGetRouteData());
    }
  }

  @Test
  void textThatIsNoRouteIsStillAnsweredAsSet() {
    assertEquals(-1, IMJniWrapper.jniSetRouteData("{\"route\":["));
    assertEquals("{\"route\":[", IMJniWrapper.jniGetRouteData());
    assertEquals("", IMJniWrapper.jniGetRouteDataForAR("{\"route\":[", 1));
  }

  @Test
  void textsOutsideTheBasicPlaneComeBackUnchanged() {
    String named = route.replace("Red Kite Audio", "红鸢音响 \uD83C\uDFA7 Ä");
    IMJniWrapper.jniSetRouteData(named);
    assertEquals(named, IMJniWrapper.jniGetRouteData());
    IMJniWrapper.jniClearRouteData();
  }

  @Test
  void arPointsOfEachFloorEndAtTheDestination() {
    assertEquals(
        "113.936681;22.531009;113.936681;22.531261;113.936447;22.531261;"
            + "113.936447;22.531261;113.937210;22.531290",
        IMJniWrapper.jniGetRouteDataForAR(route, 1));
    assertEquals(
        "113.936447;22.531261;113.937210;22.531261;113.937210;22.531290;113.937210;22.531290",
        IMJniWrapper.jniGetRouteDataForAR(route, 2));
    assertEquals("113.937210;22.531290", IMJniWrapper.jniGetRouteDataForAR(route, -1));
    assertEquals("", IMJniWrapper.jniGetRouteDataForAR(null, 1));
  }
}
