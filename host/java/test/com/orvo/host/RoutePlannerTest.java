package com.orvo.host;

import com.orvo.indoormap.Json;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.orvo.api.im.mapcore.IMJniWrapper;
import com.orvo.api.im.mapcore.IMRoutePlanner;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** The route planner's natives on the sample building. */
class RoutePlannerTest {
  private static final String ENTRANCE = "CBM-P0025"; // South Entrance, floor 1
  private static final String AUDIO = "CBM-S0075"; // Red Kite Audio, floor 2

  @BeforeAll
  static void loadSampleBuilding() throws Exception {
    System.loadLibrary("indoormap");
    byte[] blob = Files.readAllBytes(Path.of(System.getenv("IM_DATA_BUILD_DIR"), "sample.imb"));
    IMJniWrapper.jniParseBuildingData(blob, true);
  }

  @SuppressWarnings("unchecked")
  private static Map<String, Object> route(String json) {
    Map<String, Object> doc = (Map<String, Object>) Json.parse(json);
    return (Map<String, Object>) ((List<Object>) doc.get("route")).get(0);
  }

  @SuppressWarnings("unchecked")
  private static List<Object> steps(Map<String, Object> route) {
    return (List<Object>) ((Map<String, Object>) route.get("path")).get("naviInfoList");
  }

  @Test
  void aRouteBetweenFloorsIsRouteJsonTheRouteNativesTake() {
    assertEquals(0, IMRoutePlanner.jniPrepareRoutes());
    String json = IMRoutePlanner.jniPlanRoute(ENTRANCE, AUDIO, false, null);
    Map<String, Object> route = route(json);
    assertEquals("0", route.get("status"), json);
    assertEquals("CBM0001", route.get("buildingId"));
    List<Object> steps = steps(route);
    assertEquals(2, steps.size(), json);
    @SuppressWarnings("unchecked")
    Map<String, Object> first = (Map<String, Object>) steps.get(0);
    assertEquals("1", first.get("floor"));
    // The two places are about 60 m apart as the crow flies.
    double distance = (Double) route.get("distance");
    assertTrue(distance > 60 && distance < 200, json);
    assertTrue((Double) route.get("duration") >= distance / 1.2, json);

    assertEquals(-1, IMJniWrapper.jniSetRouteData(json));
    assertEquals(json, IMJniWrapper.jniGetRouteData());
    String ar = IMJniWrapper.jniGetRouteDataForAR(json, 2);
    assertTrue(ar.split(";").length >= 6, ar);
    IMJniWrapper.jniClearRouteData();
  }

  @Test
  @SuppressWarnings("unchecked")
  void stepFreeRoutesChangeFloorsByLift() {
    Map<String, Object> route = route(IMRoutePlanner.jniPlanRoute(ENTRANCE, AUDIO, true, null));
    assertEquals("0", route.get("status"));
    List<Object> steps = steps(route);
    for (int i = 0; i + 1 < steps.size(); ++i) {
      String action = (String) ((Map<String, Object>) steps.get(i)).get("action");
      assertTrue(action.contains("take the lift"), action);
    }
  }

  @Test
  void noRouteComesWithItsReason() {
    Map<String, Object> unknown = route(IMRoutePlanner.jniPlanRoute("NOPE", AUDIO, false, null));
    assertEquals("3", unknown.get("status"));
    assertTrue(((String) unknown.get("message")).contains("'NOPE'"));
    Map<String, Object> walled =
        route(IMRoutePlanner.jniPlanRoute(ENTRANCE, AUDIO, false, new int[] {701, 702, 703}));
    assertEquals("7", walled.get("status"));
    assertTrue(((String) walled.get("message")).contains("floor 1 with floor 2"));
    Map<String, Object> nowhere =
        route(IMRoutePlanner.jniPlanRoute("113.9366,22.5312,9", AUDIO, false, null));
    assertEquals("4", nowhere.get("status"));
    assertFalse(IMRoutePlanner.jniPlanRoute(null, null, false, null).isEmpty());
  }

  @Test
  void echoedPlacesKeepTheirCharactersAndAreCut() {
    String rocket = "shop-\uD83D\uDE80"; // a character outside the basic plane
    Map<String, Object> unknown = route(IMRoutePlanner.jniPlanRoute(rocket, AUDIO, false, null));
    assertEquals("3", unknown.get("status"));
    String message = (String) unknown.get("message");
    assertTrue(message.contains("'" + rocket + "'"), message);

    String huge = "x".repeat(1 << 20);
    String json = IMRoutePlanner.jniPlanRoute(huge, AUDIO, false, null);
    assertTrue(json.length() < 400, () -> json.substring(0, 400));
    assertTrue(((String) route(json).get("message")).contains("'" + "x".repeat(64) + "\u2026'"));
  }

  @Test
  void threadsPlanOnTheSameGraphAtOnce() throws Exception {
    String expected = IMRoutePlanner.jniPlanRoute(AUDIO, "CBM-S0001", false, null);
    ExecutorService pool = Executors.newFixedThreadPool(4);
    try {
      List<Future<String>> answers = new ArrayList<>();
      for (int i = 0; i < 16; ++i) {
        answers.add(pool.submit(() -> IMRoutePlanner.jniPlanRoute(AUDIO, "CBM-S0001", false, null)));
      }
      for (Future<String> answer : answers) assertEquals(expected, answer.get());
    } finally {
      pool.shutdown();
    }
  }
}
