package com.orvo.host;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.orvo.api.im.mapcore.IMJniWrapper;
import com.orvo.api.im.util.IMSearchResult;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** The search and building-query natives on the sample building. */
class SearchNativesTest {
  @BeforeAll
  static void loadSampleBuilding() throws Exception {
    System.loadLibrary("indoormap");
    byte[] blob = Files.readAllBytes(Path.of(System.getenv("IM_DATA_BUILD_DIR"), "sample.imb"));
    IMJniWrapper.jniParseBuildingData(blob, true);
    IMJniWrapper.jniSetupBuildingSearch();
  }

  private static List<String> names(List<IMSearchResult> results) {
    List<String> out = new ArrayList<>();
    for (IMSearchResult r : results) out.add(r.name);
    return out;
  }

  @Test
  void latinAndChineseNameSearchesFindTheSameShops() {
    List<IMSearchResult> latin = IMJniWrapper.jniSearchByName("coffee", 0);
    List<IMSearchResult> chinese = IMJniWrapper.jniSearchByName("咖啡", 0);
    assertEquals(5, latin.size(), names(latin).toString());
    assertEquals(names(latin), names(chinese));
    int previousFloor = Integer.MIN_VALUE;
    for (IMSearchResult r : latin) {
      assertTrue(r.name.contains("Coffee"), r.name);
      assertTrue(r.address.startsWith("Crescent Bay Mall") && r.address.endsWith("层"), r.address);
      assertTrue(r.floor >= previousFloor, "sorted by floor");
      previousFloor = r.floor;
    }
  }

  @Test
  void nameSearchKeepsToItsFloor() {
    for (IMSearchResult r : IMJniWrapper.jniSearchByName("tea", 3)) assertEquals(3, r.floor);
    assertEquals(2, IMJniWrapper.jniSearchByName("tea", 3).size());
  }

  @Test
  void categoriesSearchTakesASemicolonList() {
    List<IMSearchResult> toilets = IMJniWrapper.jniSearchByCategories("'601';'602'", 1);
    assertEquals(4, toilets.size());
    for (IMSearchResult r : toilets) {
      assertTrue(r.category.equals("601") || r.category.equals("602"), r.category);
    }
  }

  @Test
  void nearestToiletsAroundAPlaceStartWithThePlace() {
    List<IMSearchResult> near = IMJniWrapper.jniSearchByIDAndCat("'CBM-P0012'", 500, "'601'", 5);
    assertFalse(near.isEmpty());
    assertEquals("CBM-P0012", near.get(0).sourceId);
    assertEquals(0.0, near.get(0).score, 1e-6);
    for (int i = 1; i < near.size(); i++) {
      assertTrue(near.get(i).score >= near.get(i - 1).score, "ascending distance");
    }
  }

  @Test
  void hostilTextsFindNothingAndBreakNothing() {
    assertTrue(IMJniWrapper.jniSearchByType("'T' or 1=1", 0).isEmpty());
    assertTrue(IMJniWrapper.jniSearchByID("'x'); DROP TABLE idpoi; --").isEmpty());
    assertTrue(IMJniWrapper.jniSearchByName("' or 1=1 --", 0).isEmpty());
    assertEquals(5, IMJniWrapper.jniSearchByName("coffee", 0).size());
  }

  @Test
  void nullArgumentsReadAsEmpty() {
    // Empty words list every row of every floor.
    assertTrue(IMJniWrapper.jniSearchByName(null, 0).size() > 100);
    assertTrue(IMJniWrapper.jniSearchByCategories(null, 0).isEmpty());
    assertEquals("", IMJniWrapper.jniGetBuildingInfosString(null));
  }

  @Test
  void buildingQueriesAnswerInTheirFormats() {
    assertEquals("CBM0001,Crescent Bay Mall,新月湾购物中心,4,1",
        IMJniWrapper.jniGetBuildingInfosString("CBM0001"));
    assertEquals("-1;1;2;3", IMJniWrapper.jniGetBuildingFloorIndexesString("CBM0001"));
    String floors = IMJniWrapper.jniGetBuildingFloorInfosString("CBM0001");
    assertEquals(4, floors.split(";").length, floors);
    assertTrue(floors.startsWith("-1,"), floors);
    String types = IMJniWrapper.jniGetAllSearchType();
    assertFalse(types.isEmpty());
    assertFalse(types.endsWith(";"));
  }

  @Test
  void degreesAndMetresRoundTrip() {
    List<IMSearchResult> atm = IMJniWrapper.jniSearchByID("'CBM-P0017'");
    assertEquals(1, atm.size());
    String metres = IMJniWrapper.jniLngLatToMeter(114.0, 22.0);
    String[] xy = metres.split(",");
    String back = IMJniWrapper.jniMeterToLngLat(Double.parseDouble(xy[0]), Double.parseDouble(xy[1]));
    String[] lonLat = back.split(",");
    assertEquals(114.0, Double.parseDouble(lonLat[0]), 1e-6);
    assertEquals(22.0, Double.parseDouble(lonLat[1]), 1e-6);
  }
}
