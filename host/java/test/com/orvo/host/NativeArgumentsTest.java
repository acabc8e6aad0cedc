package com.orvo.host;

import com.orvo.indoormap.OffscreenSurface;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.concurrent.Callable;
import java.util.function.Consumer;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * How the natives treat what the host hands them: pixel arrays converted in
 * place, identifier lists split at ";", the fixed answers of the marking
 * natives, marks that show and go, and the label lists copied into host
 * arrays of any length.
 */
class NativeArgumentsTest {
  static final int WIDTH = 480;
  static final int HEIGHT = 360;
  static final String BUILDING = "CBM0001";
  static final String STORE = "CBM-S0025";
  static final int SENTINEL = -7;
  // Four pixels with distinct bytes, so any misplaced byte shows.
  static final int[] ARGB = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF01};

  static TestApp app;
  static OffscreenSurface gl;

  static <T> T onGl(Callable<T> work) throws Exception {
    return app.onGl(work);
  }

  @BeforeAll
  static void start() throws Exception {
    TestApp.loadLibrary("native-arguments");
    IMJniWrapper.jniParseBuildingData(
        Files.readAllBytes(Path.of(System.getenv("IM_DATA_BUILD_DIR"), "sample.imb")), false);
    TestApp.loadSampleStyles();
    app = TestApp.startGl(WIDTH, HEIGHT);
    gl = app.gl;
  }

  @AfterAll
  static void stop() throws Exception {
    app.stop();
  }

  @BeforeEach
  void loadBuilding() throws Exception {
    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniLoadBuildingData(BUILDING, 1)));
  }

  static int[] frame() throws Exception {
    return app.frame();
  }

  static int[] settle() throws Exception {
    return app.settle();
  }

  // ARGB as the host holds it, RGBA bytes as the engine reads them: the
  // bytes at positions 0 and 2 of each element are exchanged.
  static int rgba(int argb) {
    return (argb & 0xFF00FF00) | ((argb >>> 16) & 0xFF) | ((argb & 0xFF) << 16);
  }

  // --- Pixels --------------------------------------------------------------------

  // Each native with a 2 x 2 image: the whole array, and one pixel short.
  static Stream<Arguments> pixelNatives() {
    Consumer<int[]> icons = p ->
        IMJniWrapper.jniSetIconsImage(p, new int[] {2}, new int[] {2}, 1, "probe");
    Consumer<int[]> icon = p -> IMJniWrapper.jniSetIconByInterface(p, 2, 2, "probe");
    Consumer<int[]> texts = p -> IMJniWrapper.jniUpdateTextTexture(p, new float[0], new int[0]);
    return Stream.of(
        Arguments.of("jniSetIconsImage", 4, true, icons),
        Arguments.of("jniSetIconsImage", 3, false, icons),
        Arguments.of("jniSetIconByInterface", 4, true, icon),
        Arguments.of("jniSetIconByInterface", 3, false, icon),
        Arguments.of("jniUpdateTextTexture", 4, true, texts),
        Arguments.of("jniUpdateTextTexture", 3, true, texts));
  }

  // An array too short for the sizes it comes with is refused and left as
  // it was.
  @ParameterizedTest(name = "{0} with {1} pixels")
  @MethodSource("pixelNatives")
  void pixelsAreTurnedToRgbaInTheHostArray(String name, int length, boolean taken,
      Consumer<int[]> call) throws Exception {
    int[] pixels = Arrays.copyOf(ARGB, length);
    int[] expected = pixels.clone();
    if (taken) for (int i = 0; i < length; i++) expected[i] = rgba(pixels[i]);
    onGl(() -> {
      call.accept(pixels);
      return null;
    });
    assertArrayEquals(expected, pixels, name);
  }

  @Test
  void aShortIconIsRefused() throws Exception {
    assertEquals(-1, (int) onGl(() -> IMJniWrapper.jniSetIconByInterface(new int[3], 2, 2, "x")));
  }

  // --- Marks and their answers ---------------------------------------------------

  // The marking natives answer the same whether or not the feature exists.
  static Stream<Arguments> markAnswers() {
    return Stream.of(
        Arguments.of("jniSelectFeature", -1, (Callable<Integer>) () ->
            IMJniWrapper.jniSelectFeature(STORE)),
        Arguments.of("jniSelectFeature unknown", -1, (Callable<Integer>) () ->
            IMJniWrapper.jniSelectFeature("NOPE")),
        Arguments.of("jniSelectFeatures", -1, (Callable<Integer>) () ->
            IMJniWrapper.jniSelectFeatures("NOPE;" + STORE + ";")),
        Arguments.of("jniSelectFeatures empty", -1, (Callable<Integer>) () ->
            IMJniWrapper.jniSelectFeatures("")),
        Arguments.of("jniSelectSearch", 0, (Callable<Integer>) () ->
            IMJniWrapper.jniSelectSearch(STORE)),
        Arguments.of("jniSelectSearch empty pieces", 0, (Callable<Integer>) () ->
            IMJniWrapper.jniSelectSearch(";;")));
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("markAnswers")
  void markingNativesGiveTheirFixedAnswer(String name, int expected, Callable<Integer> call)
      throws Exception {
    assertEquals(expected, (int) call.call(), name);
    IMJniWrapper.jniClearSelected();
    IMJniWrapper.jniClearSearchResult();
  }

  // A colour override takes a ';' list of identifiers; clearing it by
  // identifier gives back the styled floor.
  @ParameterizedTest
  @ValueSource(strings = {STORE, STORE + ";", "NOPE;" + STORE})
  void aColourOverrideShowsAndItsClearRemovesIt(String ids) throws Exception {
    int[] plain = settle();
    IMJniWrapper.jniSetFeatureColor(ids, "FF00C000");
    int[] coloured = settle();
    assertTrue(differing(plain, coloured) > 100, "the store turns green");
    IMJniWrapper.jniClearFeatureColor(STORE);
    assertEquals(0, differing(plain, settle()));
  }

  @Test
  void aColourForNoFeatureShowsNothing() throws Exception {
    int[] plain = settle();
    IMJniWrapper.jniSetFeatureColor("", "FF00C000");
    IMJniWrapper.jniSetFeatureColor(null, null);
    assertEquals(0, differing(plain, settle()));
  }

  static int differing(int[] a, int[] b) {
    int n = 0;
    for (int i = 0; i < a.length; i++) if (a[i] != b[i]) n++;
    return n;
  }

  // --- Taps on markers -------------------------------------------------------------

  // A tap on a marker image names it with a trailing ';', so the host can
  // tell markers from map features; once deleted, the tap reaches the map.
  @Test
  void aTapOnAMarkerImageEndsWithASemicolon() throws Exception {
    settle();
    double[] centre = pair(IMJniWrapper.jniConvertScreenToWorld(WIDTH / 2.0, HEIGHT / 2.0));
    String under = IMJniWrapper.jniSelectXY(WIDTH / 2f, HEIGHT / 2f);
    int[] pixels = new int[32 * 32];
    Arrays.fill(pixels, 0xFFFF0000);
    assertEquals(0, IMJniWrapper.jniCreateCustomPointImage(
        "tap-pin", pixels, 32, 32, 16, 16, centre[0], centre[1], 1, "m1"));
    try {
      settle();
      assertEquals("m1;", IMJniWrapper.jniSelectXY(WIDTH / 2f, HEIGHT / 2f));
    } finally {
      assertEquals(0, IMJniWrapper.jniDeleteCustomShape("m1"));
    }
    settle();
    assertEquals(under, IMJniWrapper.jniSelectXY(WIDTH / 2f, HEIGHT / 2f));
  }

  // --- Centring on features --------------------------------------------------------

  static double[] pair(String text) {
    String[] parts = text.split(",");
    return new double[] {Double.parseDouble(parts[0]), Double.parseDouble(parts[1])};
  }

  // The point of the floor (metres) under the screen centre once the camera
  // has arrived.
  static double[] centreAfter(String ids) throws Exception {
    IMJniWrapper.jniSetFeatureCenter(ids);
    settle();
    double[] lonLat = pair(IMJniWrapper.jniConvertScreenToWorld(WIDTH / 2.0, HEIGHT / 2.0));
    return pair(IMJniWrapper.jniLngLatToMeter(lonLat[0], lonLat[1]));
  }

  static double distance(double[] a, double[] b) {
    return Math.hypot(a[0] - b[0], a[1] - b[1]);
  }

  @Test
  void centringTakesOneOrSeveralIdentifiers() throws Exception {
    String[] ids = IMJniWrapper.jniGetAllFeaturePropertyOnFloor(null, null, null).split(";");
    double[] xs = new double[ids.length];
    double[] ys = new double[ids.length];
    IMJniWrapper.jniGetAllFeaturePropertyOnFloor(xs, ys, new int[ids.length]);
    int store = Arrays.asList(ids).indexOf(STORE);
    double[] storeCentre = {xs[store], ys[store]};
    // The shop farthest from the store.
    int far = store;
    for (int i = 0; i < ids.length; i++) {
      if (ids[i].startsWith("CBM-S")
          && distance(new double[] {xs[i], ys[i]}, storeCentre)
              > distance(new double[] {xs[far], ys[far]}, storeCentre)) {
        far = i;
      }
    }
    double[] farCentre = {xs[far], ys[far]};
    double apart = distance(storeCentre, farCentre);
    assertTrue(apart > 50, "shops " + apart + " m apart");

    double[] one = centreAfter(STORE);
    assertTrue(distance(one, storeCentre) < 15, "centred on the store: " + Arrays.toString(one));
    assertEquals(0, distance(one, centreAfter(STORE + ";")), 0.05, "a trailing ';' adds nothing");
    assertEquals(0, distance(one, centreAfter("")), 0.05, "no identifier keeps the view");

    double[] both = centreAfter(STORE + ";" + ids[far]);
    double[] middle = {(storeCentre[0] + farCentre[0]) / 2, (storeCentre[1] + farCentre[1]) / 2};
    assertTrue(distance(both, middle) < apart / 4, "between both: " + Arrays.toString(both));
  }

  // --- Label lists -----------------------------------------------------------------

  static String[] labelNames() throws Exception {
    settle();
    String names = IMJniWrapper.jniLoadFeatureNames();
    assertTrue(names.endsWith(" ;"), names);
    return names.substring(0, names.length() - 2).split(" ;", -1);
  }

  @Test
  void labelNamesAreEachFollowedBySpaceAndSemicolon() throws Exception {
    String[] names = labelNames();
    assertTrue(names.length > 10, Arrays.toString(names));
    assertTrue(Arrays.asList(names).contains("Meridian Department Store 子午线百货"),
        Arrays.toString(names));
  }

  // Array lengths relative to the number of labels.
  @ParameterizedTest
  @ValueSource(ints = {-1000, -1, 0, 3})
  void labelAttributesAreCopiedUpToTheArrayLength(int extra) throws Exception {
    int n = labelNames().length;
    float[] refSizes = new float[n];
    int[] refColours = new int[n];
    int[] refValues = new int[n];
    int[] refCounts = new int[n];
    IMJniWrapper.jniLoadFeatureAttrib(refSizes, refColours, refValues, refCounts);
    for (int i = 0; i < n; i++) assertTrue(refSizes[i] > 0 && refCounts[i] > 0, "label " + i);

    int length = Math.max(0, n + extra);
    float[] sizes = new float[length];
    int[] colours = new int[length];
    int[] values = new int[length];
    int[] counts = new int[length];
    Arrays.fill(sizes, SENTINEL);
    Arrays.fill(colours, SENTINEL);
    Arrays.fill(values, SENTINEL);
    Arrays.fill(counts, SENTINEL);
    IMJniWrapper.jniLoadFeatureAttrib(sizes, colours, values, counts);
    for (int i = 0; i < length; i++) {
      assertEquals(i < n ? refSizes[i] : SENTINEL, sizes[i], 0f, "size " + i);
      assertEquals(i < n ? refColours[i] : SENTINEL, colours[i], "colour " + i);
      assertEquals(i < n ? refValues[i] : SENTINEL, values[i], "style value " + i);
      assertEquals(i < n ? refCounts[i] : SENTINEL, counts[i], "characters " + i);
    }
    assertNotEquals(0, n);
  }
}
