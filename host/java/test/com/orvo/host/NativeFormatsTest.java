package com.orvo.host;

import com.orvo.indoormap.OffscreenSurface;
import static com.orvo.host.TestApp.text;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.orvo.api.im.mapcore.IMJniWrapper;
import com.orvo.api.im.util.IMSearchResult;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.TreeSet;
import java.util.concurrent.Callable;
import java.util.function.Supplier;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The result formats of the natives as a host parses them: coordinate pairs,
 * feature lists with their parallel arrays, joined identifier lists, floor
 * and building texts, lists split at ";", texts the VM could not take, and
 * host arrays that are shorter or longer than what the engine has to say.
 */
class NativeFormatsTest {
  static final String SAMPLE = "CBM0001";
  // The sample with its department store renamed to a text that needs
  // four-byte UTF-8, which the VM's string functions do not accept.
  static final String VARIANT = "CBM0002";
  static final String STORE = "CBM-S0025";
  static final String STORE_NAME = "Meridian Department Store 子午线百货";
  static final String WIDE_NAME = "Meridian \uD83D\uDE00 Store";
  // ... and with one shop left without a name.
  static final String UNNAMED = "CBM-S0027";
  static final String UNNAMED_NAME = "Bamboo Apparel 竹服饰";
  static final String PAIR = "-?\\d+\\.\\d{6},-?\\d+\\.\\d{6}";
  static final int SENTINEL = -7;

  static TestApp app;
  static OffscreenSurface gl;
  static Path appData;
  static byte[] sampleBlob;
  static byte[] variantBlob;
  // What frames did before any building was ready for drawing.
  static int framesBeforeLoad;
  static int[] arrayBeforeLoad;

  static <T> T onGl(Callable<T> work) throws Exception {
    return app.onGl(work);
  }

  static byte[] packVariant() throws Exception {
    String json = text("data/sample/building.json")
        .replaceFirst("\"buildingId\"\\s*:\\s*\"" + SAMPLE + "\"",
            "\"buildingId\": \"" + VARIANT + "\"")
        .replace("\"sourceId\": \"B100200300\"", "\"sourceId\": \"B100200399\"")
        .replace(STORE_NAME, WIDE_NAME)
        .replace("\"" + UNNAMED_NAME + "\"", "\"\"");
    Path dir = TestApp.tempFolder("native-formats");
    Path in = dir.resolve("variant.json");
    Path out = dir.resolve("variant.imb");
    Files.write(in, json.getBytes(StandardCharsets.UTF_8));
    Path packer = Path.of(System.getenv("IM_DATA_BUILD_DIR")).getParent()
        .resolve("tools/imb-pack/imb-pack");
    Process p = new ProcessBuilder(packer.toString(), "--quiet", in.toString(), out.toString())
        .redirectErrorStream(true).start();
    String log = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertEquals(0, p.waitFor(), log);
    byte[] blob = Files.readAllBytes(out);
    in.toFile().delete();
    out.toFile().delete();
    return blob;
  }

  @BeforeAll
  static void start() throws Exception {
    appData = TestApp.loadLibrary("native-formats-data");
    sampleBlob = TestApp.built("sample.imb");
    variantBlob = packVariant();
    TestApp.loadSampleStyles();
    app = TestApp.startGl(480, 360);
    gl = app.gl;
    onGl(() -> {
      // Downloads that are only cached never start drawing.
      IMJniWrapper.jniParseBuildingData(sampleBlob, false);
      IMJniWrapper.jniParseBuildingData(variantBlob, false);
      arrayBeforeLoad = new int[16];
      Arrays.fill(arrayBeforeLoad, SENTINEL);
      IMJniWrapper.jniOperateBeforDraw();
      framesBeforeLoad = IMJniWrapper.jniDrawFrame(arrayBeforeLoad);
      return null;
    });
  }

  @AfterAll
  static void stop() throws Exception {
    app.stop();
  }

  static void load(String building) throws Exception {
    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniLoadBuildingData(building, 1)));
  }

  @BeforeEach
  void loadSample() throws Exception {
    load(SAMPLE);
  }

  // Tests that empty the cache put the downloads back.
  @AfterEach
  void keepBothCached() {
    IMJniWrapper.jniParseBuildingData(sampleBlob, false);
    IMJniWrapper.jniParseBuildingData(variantBlob, false);
  }

  @Test
  void framesBeforeAnyLoadDrawNothingAndLeaveTheArray() {
    assertEquals(0, framesBeforeLoad);
    int[] untouched = new int[16];
    Arrays.fill(untouched, SENTINEL);
    assertArrayEquals(untouched, arrayBeforeLoad);
  }

  // --- Coordinate pairs ------------------------------------------------------

  static Stream<Arguments> pairNatives() {
    return Stream.of(
        Arguments.of("jniGetMapTranslate", (Supplier<String>) IMJniWrapper::jniGetMapTranslate),
        Arguments.of("jniConvertScreenToWorld",
            (Supplier<String>) () -> IMJniWrapper.jniConvertScreenToWorld(100, 80)),
        Arguments.of("jniConvertWorldToScreen",
            (Supplier<String>) () -> IMJniWrapper.jniConvertWorldToScreen(113.9365, 22.5311)),
        Arguments.of("jniLngLatToMeter",
            (Supplier<String>) () -> IMJniWrapper.jniLngLatToMeter(113.9365, 22.5311)),
        Arguments.of("jniMeterToLngLat",
            (Supplier<String>) () -> IMJniWrapper.jniMeterToLngLat(-12.5, 40.25)));
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("pairNatives")
  void pairsAreTwoNumbersWithSixDecimals(String name, Supplier<String> pair) {
    String text = pair.get();
    assertTrue(text.matches(PAIR), name + " gave " + text);
  }

  // Six decimals of a degree are about a decimetre on the ground.
  @Test
  void metresSurviveTheRoundTripThroughDegrees() {
    String[] lonLat = IMJniWrapper.jniMeterToLngLat(1.5, 2.25).split(",");
    String[] back = IMJniWrapper.jniLngLatToMeter(
        Double.parseDouble(lonLat[0]), Double.parseDouble(lonLat[1])).split(",");
    assertEquals(1.5, Double.parseDouble(back[0]), 0.12);
    assertEquals(2.25, Double.parseDouble(back[1]), 0.12);
  }

  // --- Features of the floor ---------------------------------------------------

  static String[] entries(String list) {
    assertTrue(list.endsWith(";"), "every entry is followed by ';': " + list);
    return list.substring(0, list.length() - 1).split(";", -1);
  }

  @Test
  void theThreeFeatureListsRunInParallel() {
    String[] names = entries(IMJniWrapper.jniGetAllFeatureNameOnFloor());
    String[] cmsIds = entries(IMJniWrapper.jniGetAllFeatureCMSIDOnFloor());
    String[] ids = entries(IMJniWrapper.jniGetAllFeaturePropertyOnFloor(null, null, null));
    assertEquals(names.length, cmsIds.length);
    assertEquals(names.length, ids.length);
    int store = Arrays.asList(ids).indexOf(STORE);
    assertTrue(store >= 0, Arrays.toString(ids));
    assertEquals(STORE_NAME, names[store]);
    assertEquals("C000036", cmsIds[store]);
    assertEquals(UNNAMED_NAME, names[Arrays.asList(ids).indexOf(UNNAMED)]);
  }

  @Test
  void anUnnamedShopKeepsItsPlaceInTheNameList() throws Exception {
    load(VARIANT);
    try {
      String list = IMJniWrapper.jniGetAllFeatureNameOnFloor();
      String[] names = entries(list);
      String[] ids = entries(IMJniWrapper.jniGetAllFeaturePropertyOnFloor(null, null, null));
      assertEquals(ids.length, names.length);
      int unnamed = Arrays.asList(ids).indexOf(UNNAMED);
      assertEquals("", names[unnamed]);
      assertTrue(list.contains(";;") || unnamed == 0, list);
    } finally {
      load(SAMPLE);
    }
  }

  // Array lengths relative to the number of features on the floor.
  @ParameterizedTest
  @ValueSource(ints = {-1000, -1, 0, 1, 5})
  void propertyArraysAreFilledUpToTheirLength(int extra) {
    String full = IMJniWrapper.jniGetAllFeaturePropertyOnFloor(null, null, null);
    int n = entries(full).length;
    double[] refX = new double[n];
    double[] refY = new double[n];
    int[] refC = new int[n];
    assertEquals(full, IMJniWrapper.jniGetAllFeaturePropertyOnFloor(refX, refY, refC));

    int length = Math.max(0, n + extra);
    double[] xs = new double[length];
    double[] ys = new double[length];
    int[] cs = new int[length];
    Arrays.fill(xs, SENTINEL);
    Arrays.fill(ys, SENTINEL);
    Arrays.fill(cs, SENTINEL);
    assertEquals(full, IMJniWrapper.jniGetAllFeaturePropertyOnFloor(xs, ys, cs));
    for (int i = 0; i < length; i++) {
      assertEquals(i < n ? refX[i] : SENTINEL, xs[i], 0.0, "x " + i);
      assertEquals(i < n ? refY[i] : SENTINEL, ys[i], 0.0, "y " + i);
      assertEquals(i < n ? refC[i] : SENTINEL, cs[i], "category " + i);
    }
  }

  @Test
  void theStoreCentreLiesInsideTheStoreOutline() {
    String[] ids = entries(IMJniWrapper.jniGetAllFeaturePropertyOnFloor(null, null, null));
    double[] xs = new double[ids.length];
    double[] ys = new double[ids.length];
    int[] cs = new int[ids.length];
    IMJniWrapper.jniGetAllFeaturePropertyOnFloor(xs, ys, cs);
    int store = Arrays.asList(ids).indexOf(STORE);
    String[] lonLat = IMJniWrapper.jniMeterToLngLat(xs[store], ys[store]).split(",");
    // The outline of the store spans these degrees in the sample building.
    double lon = Double.parseDouble(lonLat[0]);
    double lat = Double.parseDouble(lonLat[1]);
    assertTrue(lon > 113.937364 && lon < 113.937697, "lon " + lon);
    assertTrue(lat > 22.531002 && lat < 22.531447, "lat " + lat);
    assertEquals(501, cs[store]);
  }

  // --- Building texts ----------------------------------------------------------

  static Stream<Arguments> buildingTexts() {
    List<Arguments> cases = new ArrayList<>();
    for (String id : new String[] {"NOPE", "", null, "../" + SAMPLE}) {
      cases.add(Arguments.of("floor infos of " + id,
          (Supplier<String>) () -> IMJniWrapper.jniGetBuildingFloorInfosString(id)));
      cases.add(Arguments.of("building info of " + id,
          (Supplier<String>) () -> IMJniWrapper.jniGetBuildingInfosString(id)));
      cases.add(Arguments.of("floor numbers of " + id,
          (Supplier<String>) () -> IMJniWrapper.jniGetBuildingFloorIndexesString(id)));
    }
    return cases.stream();
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("buildingTexts")
  void anUnknownBuildingHasEmptyTexts(String name, Supplier<String> query) {
    assertEquals("", query.get(), name);
  }

  @Test
  void floorInfosAreNumberAndTwoNamesPerFloor() {
    String floors = IMJniWrapper.jniGetBuildingFloorInfosString(SAMPLE);
    assertFalse(floors.endsWith(";"), floors);
    String[] triples = floors.split(";", -1);
    String[] numbers = IMJniWrapper.jniGetBuildingFloorIndexesString(SAMPLE).split(";");
    assertEquals(numbers.length, triples.length, floors);
    for (int i = 0; i < triples.length; i++) {
      String[] parts = triples[i].split(",", -1);
      assertEquals(3, parts.length, triples[i]);
      assertEquals(numbers[i], parts[0]);
    }
    assertEquals("1,1,1F", triples[1]);
  }

  @Test
  void cachedIdentifiersAreJoinedWithoutATrailingSeparator() {
    String ids = IMJniWrapper.jniGetCachedBuildingIds();
    assertEquals(new TreeSet<>(List.of(SAMPLE, VARIANT)),
        new TreeSet<>(Arrays.asList(ids.split(";", -1))), ids);
    IMJniWrapper.jniClearCache(VARIANT);
    assertEquals(SAMPLE, IMJniWrapper.jniGetCachedBuildingIds());
    IMJniWrapper.jniClearAllCache();
    assertEquals("", IMJniWrapper.jniGetCachedBuildingIds());
  }

  @Test
  void dataVersionComesFromTheCachedBlob() throws Exception {
    int version = IMJniWrapper.jniGetBuildingDataVersion(SAMPLE);
    assertTrue(text("data/sample/building.json").matches("(?s).*\"dataVersion\"\\s*:\\s*"
        + version + "\\b.*"), "version " + version);
    assertEquals(version, IMJniWrapper.jniGetBuildingDataVersion(VARIANT));
  }

  // --- Texts the VM would refuse -----------------------------------------------

  static Stream<Arguments> storeNameReaders() {
    return Stream.of(
        Arguments.of("jniGetAllFeatureNameOnFloor", (Supplier<String>) () -> {
          String[] names = entries(IMJniWrapper.jniGetAllFeatureNameOnFloor());
          String[] ids = entries(IMJniWrapper.jniGetAllFeaturePropertyOnFloor(null, null, null));
          return names[Arrays.asList(ids).indexOf(STORE)];
        }),
        Arguments.of("jniSearchByID", (Supplier<String>) () -> {
          IMJniWrapper.jniSetupBuildingSearch();
          List<IMSearchResult> hits = IMJniWrapper.jniSearchByID("'" + STORE + "'");
          assertEquals(1, hits.size());
          assertEquals(STORE, hits.get(0).sourceId);
          return hits.get(0).name;
        }));
  }

  // A character outside the basic plane is four bytes in the file, which the
  // VM's string functions do not take; it reaches Java whole all the same.
  @ParameterizedTest(name = "{0}")
  @MethodSource("storeNameReaders")
  void charactersOutsideTheBasicPlaneReachJavaWhole(String name, Supplier<String> read)
      throws Exception {
    assertEquals(STORE_NAME, read.get(), name);
    load(VARIANT);
    try {
      assertEquals(WIDE_NAME, read.get(), name);
    } finally {
      load(SAMPLE);
    }
  }

  // --- Lists split at ';' --------------------------------------------------------

  static List<String> sourceIds(List<IMSearchResult> results) {
    List<String> ids = new ArrayList<>();
    for (IMSearchResult r : results) ids.add(r.sourceId);
    return ids;
  }

  // A trailing separator adds no entry; the order of the categories does
  // not change which places are found.
  @ParameterizedTest
  @ValueSource(strings = {"'601';'602';", "'602';'601'", "'602';'601';"})
  void categoryListsIgnoreATrailingSeparator(String categories) {
    IMJniWrapper.jniSetupBuildingSearch();
    String canonical = "'601';'602'";
    assertEquals(new TreeSet<>(sourceIds(IMJniWrapper.jniSearchByCategories(canonical, 1))),
        new TreeSet<>(sourceIds(IMJniWrapper.jniSearchByCategories(categories, 1))));
    List<IMSearchResult> near =
        IMJniWrapper.jniSearchByDistanceAndCat(113.9365, 22.5311, 1, 500, canonical, 50);
    assertFalse(near.isEmpty());
    assertEquals(sourceIds(near), sourceIds(
        IMJniWrapper.jniSearchByDistanceAndCat(113.9365, 22.5311, 1, 500, categories, 50)));
  }

  @Test
  void anEmptyCategoryListFindsNothing() {
    IMJniWrapper.jniSetupBuildingSearch();
    assertTrue(IMJniWrapper.jniSearchByCategories("", 1).isEmpty());
    assertTrue(IMJniWrapper.jniSearchByDistanceAndCat(113.9365, 22.5311, 1, 500, "", 5).isEmpty());
    assertTrue(IMJniWrapper.jniSearchByIDAndCat("'" + STORE + "'", 500, null, 5).isEmpty());
  }

  // --- Extension texts ------------------------------------------------------------

  // The texts of the last extension drawing and their colours: the text
  // lists every one, the colours fill the host array as far as it goes.
  @ParameterizedTest
  @ValueSource(ints = {0, 2, 6, 10})
  void extensionColoursFitTheHostArray(int length) throws Exception {
    byte[] extension = Files.readAllBytes(
        Path.of(System.getenv("IM_DATA_BUILD_DIR"), "sample-extension.bin"));
    int[] colours = new int[length];
    Arrays.fill(colours, SENTINEL);
    String[] answer = onGl(() -> {
      IMJniWrapper.jniSetIconsImage(new int[0], new int[0], new int[0], 0, "");
      IMJniWrapper.jniSetTextureParas(20, 256, 256);
      IMJniWrapper.jniSetExtensionData(extension);
      IMJniWrapper.jniOperateBeforDraw();
      IMJniWrapper.jniDrawFrame(new int[1024]);
      int n = IMJniWrapper.jniDrawExtension();
      return new String[] {Integer.toString(n), IMJniWrapper.jniGetOutDoorText(colours)};
    });
    IMJniWrapper.jniSetExtensionData(new byte[0]);
    int n = Integer.parseInt(answer[0]);
    assertTrue(n > 0, "the sample's extension objects ask for their texts");
    assertEquals(n, entries(answer[1]).length, answer[1]);
    for (int i = 0; i < length; i++) {
      if (i < n) {
        assertTrue(colours[i] != SENTINEL && (colours[i] >>> 24) != 0, "colour " + i);
      } else {
        assertEquals(SENTINEL, colours[i], "entry " + i);
      }
    }
  }

  // --- Frame requests --------------------------------------------------------------

  @ParameterizedTest
  @ValueSource(ints = {0, 1, 2, 4096})
  void frameRequestsNeverPassTheHostArray(int length) throws Exception {
    int[] requests = new int[length];
    Arrays.fill(requests, SENTINEL);
    int n = onGl(() -> {
      IMJniWrapper.jniOperateBeforDraw();
      return IMJniWrapper.jniDrawFrame(requests);
    });
    assertTrue(n >= 0 && n <= length, "returned " + n);
    for (int i = n; i < length; i++) assertEquals(SENTINEL, requests[i], "entry " + i);
  }

  @Test
  void aFailedLoadStopsDrawing() throws Exception {
    assertTrue((int) onGl(() -> IMJniWrapper.jniLoadBuildingData("NOPE", 1)) != 0);
    int[] requests = new int[8];
    Arrays.fill(requests, SENTINEL);
    assertEquals(0, (int) onGl(() -> {
      IMJniWrapper.jniOperateBeforDraw();
      return IMJniWrapper.jniDrawFrame(requests);
    }));
    assertTrue(Arrays.stream(requests).allMatch(v -> v == SENTINEL));
    // A cached-only download does not start drawing either.
    IMJniWrapper.jniParseBuildingData(sampleBlob, false);
    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniDrawFrame(requests)));
    assertTrue(Arrays.stream(requests).allMatch(v -> v == SENTINEL));
  }
}
