package com.orvo.host;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** The custom-shape and extension-data natives on the sample building (ground floor current). */
class CustomShapeNativesTest {
  private static final double LON = 113.9365;
  private static final double LAT = 22.5313;

  @BeforeAll
  static void loadSampleBuilding() throws Exception {
    System.loadLibrary("indoormap");
    byte[] blob = Files.readAllBytes(Path.of(System.getenv("IM_DATA_BUILD_DIR"), "sample.imb"));
    IMJniWrapper.jniParseBuildingData(blob, true);
  }

  private static byte[] sampleExtension() throws Exception {
    return Files.readAllBytes(
        Path.of(System.getenv("IM_DATA_BUILD_DIR"), "sample-extension.bin"));
  }

  private static double[] around(double centre, int n) {
    double[] out = new double[n];
    for (int i = 0; i < n; i++) out[i] = centre + 0.00005 * i;
    return out;
  }

  @Test
  void polylinesAndPolygonsTakeTheirPointsFromBothArrays() {
    assertEquals(0, IMJniWrapper.jniCreateCustomPolyline(around(LON, 3), around(LAT, 3), 1, "jl1"));
    assertEquals(-1, IMJniWrapper.jniCreateCustomPolyline(around(LON, 3), around(LAT, 3), 1, "jl1"));
    assertEquals(0, IMJniWrapper.jniCreateCustomPolygon(around(LON, 4), around(LAT, 4), 2, "jp1"));
    // Latitudes shorter than the longitudes are refused, not read past.
    assertEquals(-1, IMJniWrapper.jniCreateCustomPolygon(around(LON, 4), around(LAT, 3), 1, "jp2"));
    assertEquals(-1, IMJniWrapper.jniCreateCustomPolyline(new double[0], new double[0], 1, "jl2"));
    assertEquals(-1, IMJniWrapper.jniCreateCustomPolyline(null, null, 1, "jl3"));
    assertEquals(0, IMJniWrapper.jniDeleteCustomShape("jl1"));
    assertEquals(-1, IMJniWrapper.jniDeleteCustomShape("jl1"));
    assertEquals(0, IMJniWrapper.jniDeleteCustomShape("jp1"));
  }

  @Test
  void markerPixelsAreTurnedToRgbaInTheHostArray() {
    int[] pixels = new int[2 * 2];
    Arrays.fill(pixels, 0x80112233);
    pixels[3] = 0xFFAABBCC;
    assertEquals(0, IMJniWrapper.jniCreateCustomPointImage(
        "jpin", pixels, 2, 2, 1, 2, LON, LAT, 1, "jm1"));
    // Bytes 0 and 2 of every element exchanged: 0xAARRGGBB reads 0xAABBGGRR.
    assertArrayEquals(new int[] {0x80332211, 0x80332211, 0x80332211, 0xFFCCBBAA}, pixels);
    // Moved to another floor and back.
    assertEquals(0, IMJniWrapper.jniModifyMarkerPosition("jm1", LON + 0.0001, LAT, 2));
    assertEquals(0, IMJniWrapper.jniModifyMarkerPosition("jm1", LON, LAT, 1));
    assertEquals(-1, IMJniWrapper.jniModifyMarkerPosition("nobody", LON, LAT, 1));
    assertEquals(0, IMJniWrapper.jniDeleteCustomShape("jm1"));
  }

  @Test
  void markerArgumentsThatDoNotFitAreRefused() {
    int[] shortArray = new int[3];
    Arrays.fill(shortArray, 0x01020304);
    assertEquals(-1, IMJniWrapper.jniCreateCustomPointImage(
        "jshort", shortArray, 2, 2, 0, 0, LON, LAT, 1, "jm2"));
    assertArrayEquals(new int[] {0x01020304, 0x01020304, 0x01020304}, shortArray);
    assertEquals(-1, IMJniWrapper.jniCreateCustomPointImage(
        "jneg", new int[4], -2, -2, 0, 0, LON, LAT, 1, "jm3"));
    // Floor 5 is not a floor of the sample building.
    assertEquals(-1, IMJniWrapper.jniCreateCustomPointImage(
        "jpin5", new int[4], 2, 2, 0, 0, LON, LAT, 5, "jm4"));
    assertEquals(-1, IMJniWrapper.jniCreateCustomPointImage(
        "jnull", null, 2, 2, 0, 0, LON, LAT, 1, "jm5"));
    assertEquals(-1, IMJniWrapper.jniDeleteCustomShape("jm2"));
  }

  @Test
  void modifyChecksPropertyAndColourText() {
    assertEquals(0, IMJniWrapper.jniCreateCustomPolyline(around(LON, 2), around(LAT, 2), 1, "jl4"));
    assertEquals(0, IMJniWrapper.jniModifyCustomShape("jl4", 1, "0xFF0000FF"));
    assertEquals(0, IMJniWrapper.jniModifyCustomShape("jl4", 2, "3.5"));
    assertEquals(-1, IMJniWrapper.jniModifyCustomShape("jl4", 0, "0xFF0000F"));
    assertEquals(-1, IMJniWrapper.jniModifyCustomShape("jl4", 3, "1"));
    assertEquals(-1, IMJniWrapper.jniModifyCustomShape("nobody", 2, "1"));
    assertEquals(-1, IMJniWrapper.jniModifyCustomShape(null, 2, null));
    assertEquals(0, IMJniWrapper.jniDeleteCustomShape("jl4"));
  }

  @Test
  void extensionDetailsOfTheSampleObjects() throws Exception {
    byte[] blob = sampleExtension();
    IMJniWrapper.jniSetExtensionData(blob);
    assertEquals("Lines 12, 45 and M3.", IMJniWrapper.jniGetExtensionDetail("CBM-EXT-P01"));
    assertEquals("", IMJniWrapper.jniGetExtensionDetail("CBM-EXT-P02"));
    assertEquals("", IMJniWrapper.jniGetExtensionDetail("nobody"));
    assertEquals("", IMJniWrapper.jniGetExtensionDetail(null));
    IMJniWrapper.jniSetDrawExtensionEnable(false);
    assertEquals("Lines 12, 45 and M3.", IMJniWrapper.jniGetExtensionDetail("CBM-EXT-P01"));
    IMJniWrapper.jniSetDrawExtensionEnable(true);

    // A truncated blob replaces the objects and lists none of them.
    IMJniWrapper.jniSetExtensionData(Arrays.copyOf(blob, blob.length - 3));
    assertEquals("", IMJniWrapper.jniGetExtensionDetail("CBM-EXT-P01"));
    IMJniWrapper.jniSetExtensionData(blob);
    assertEquals("Lines 12, 45 and M3.", IMJniWrapper.jniGetExtensionDetail("CBM-EXT-P01"));
    IMJniWrapper.jniSetExtensionData(null);
    assertEquals("", IMJniWrapper.jniGetExtensionDetail("CBM-EXT-P01"));
  }
}
