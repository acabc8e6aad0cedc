package com.orvo.host;

import com.orvo.indoormap.OffscreenSurface;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.util.Arrays;
import java.util.concurrent.Callable;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * What the natives do with arguments no sound host sends: rectangles and
 * sizes at the ends of the int range, floats that are not numbers or absurdly
 * large, camera values the map could not come back from. Each must leave the
 * process alive and the map drawn as before.
 */
class HostileArgumentsTest {
  static final int WIDTH = 320;
  static final int HEIGHT = 240;
  static final String BUILDING = "CBM0001";

  static TestApp app;
  static OffscreenSurface gl;

  static <T> T onGl(Callable<T> work) throws Exception {
    return app.onGl(work);
  }

  static void onGl(Runnable work) throws Exception {
    onGl(() -> {
      work.run();
      return null;
    });
  }

  @BeforeAll
  static void start() throws Exception {
    app = TestApp.startSample("hostile-arguments", WIDTH, HEIGHT);
    gl = app.gl;
  }

  @AfterAll
  static void stop() throws Exception {
    app.stop();
  }

  @BeforeEach
  void loadBuilding() throws Exception {
    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniLoadBuildingData(BUILDING, 1)));
    onGl(() -> IMJniWrapper.jniSetTextureParas(20, 256, 256));
  }

  static int[] frame() throws Exception {
    return app.frame();
  }

  // The frame once the camera has arrived.
  static int[] settled() throws Exception {
    frame();
    for (int i = 0; i < 300 && IMJniWrapper.jniGetAnimationDistance() != 0; i++) frame();
    assertEquals(0, IMJniWrapper.jniGetAnimationDistance());
    return frame();
  }

  static int colours(int[] pixels) {
    return (int) Arrays.stream(pixels).distinct().count();
  }

  // --- Camera -------------------------------------------------------------------

  static Stream<Arguments> refusedCameraValues() {
    return Stream.of(
        Arguments.of("pan of 1e12 pixels", (Runnable) () -> IMJniWrapper.jniMapTranslate(1e12f, 1e12f)),
        Arguments.of("pan of -1e9 pixels", (Runnable) () -> IMJniWrapper.jniMapTranslate(-1e9f, 0)),
        Arguments.of("pan by NaN", (Runnable) () -> IMJniWrapper.jniMapTranslate(Float.NaN, 3)),
        Arguments.of("scale -1", (Runnable) () -> IMJniWrapper.jniSetMapScale(-1)),
        Arguments.of("scale 0", (Runnable) () -> IMJniWrapper.jniSetMapScale(0)),
        Arguments.of("scale infinite",
            (Runnable) () -> IMJniWrapper.jniSetMapScale(Float.POSITIVE_INFINITY)),
        Arguments.of("scale NaN", (Runnable) () -> IMJniWrapper.jniSetMapScale(Float.NaN)),
        Arguments.of("zoom by -3", (Runnable) () -> IMJniWrapper.jniMapScale(160, 120, -3)),
        Arguments.of("rotation 1e30", (Runnable) () -> IMJniWrapper.jniSetMapRotate(1e30f)),
        Arguments.of("rotation -infinite",
            (Runnable) () -> IMJniWrapper.jniSetMapRotate(Float.NEGATIVE_INFINITY)),
        Arguments.of("turn by 1e30", (Runnable) () -> IMJniWrapper.jniMapRotate(160, 120, 1e30f)));
  }

  // Where the view is: the screen position of two points of the building,
  // the translation, scale and rotation the getters report.
  static String view() {
    String a = IMJniWrapper.jniConvertWorldToScreen(lonLat(0, 0)[0], lonLat(0, 0)[1]);
    String b = IMJniWrapper.jniConvertWorldToScreen(lonLat(20, 10)[0], lonLat(20, 10)[1]);
    return a + " " + b + " " + IMJniWrapper.jniGetMapTranslate() + " "
        + IMJniWrapper.jniGetMapScale() + " " + IMJniWrapper.jniGetMapRotate();
  }

  static double[] lonLat(double x, double y) {
    String[] parts = IMJniWrapper.jniMeterToLngLat(x, y).split(",");
    return new double[] {Double.parseDouble(parts[0]), Double.parseDouble(parts[1])};
  }

  // Refused: the view, scale and rotation are what they were, and the map
  // is still drawn.
  @ParameterizedTest(name = "{0}")
  @MethodSource("refusedCameraValues")
  void cameraValuesTheMapCannotComeBackFromAreRefused(String name, Runnable call)
      throws Exception {
    onGl(() -> {
      IMJniWrapper.jniSetMapRotate(0.3f);
      IMJniWrapper.jniSetMapScale(1.2f);
    });
    settled();
    String before = view();
    onGl(call);
    int[] after = settled();
    assertEquals(before, view(), name);
    assertEquals(1.2f, IMJniWrapper.jniGetMapScale(), 1e-5f, name);
    assertEquals(0.3f, IMJniWrapper.jniGetMapRotate(), 1e-5f, name);
    assertTrue(colours(after) > 3, "the building is drawn");
  }

  // After the huge pan the map is still there to be moved and centred.
  @Test
  void aHugePanLeavesTheMapRecoverable() throws Exception {
    settled();
    String centred = view();
    onGl(() -> IMJniWrapper.jniMapTranslate(1e12f, 1e12f));
    onGl(() -> IMJniWrapper.jniMapTranslate(25, 0));
    int[] moved = settled();
    assertTrue(colours(moved) > 3, "the building is drawn");
    assertTrue(!centred.equals(view()), "the ordinary pan moved the map");
    onGl(() -> IMJniWrapper.jniSetMapTranslate(0, 0, 0));
    settled();
    assertArrayEquals(numbers(centred), numbers(view()), 1e-3);
  }

  static double[] numbers(String view) {
    return Arrays.stream(view.split("[ ,]")).mapToDouble(Double::parseDouble).toArray();
  }

  // --- Surface ------------------------------------------------------------------

  // A surface size beyond what GL can show (the JVM died of a grid offset
  // that overflowed int) is drawn at the GL viewport limit; the next sound
  // size draws the map as before.
  @ParameterizedTest(name = "{0} x {1}")
  @CsvSource({"2147483647, 1300", "1300, 2147483647", "2147483647, 2147483647"})
  void aSurfaceLargerThanGlCanShowIsDrawnAtItsLimit(int width, int height) throws Exception {
    settled();
    onGl(() -> IMJniWrapper.jniSurfaceChanged(width, height));
    onGl(() -> IMJniWrapper.jniSetTextureParas(20, 256, 256));
    frame();
    frame();
    onGl(() -> IMJniWrapper.jniSurfaceChanged(WIDTH, HEIGHT));
    onGl(() -> IMJniWrapper.jniSetTextureParas(20, 256, 256));
    assertTrue(colours(settled()) > 3, "the map is drawn again");
  }

  // --- Text texture -------------------------------------------------------------

  // Blocks of 10 x 20 pixels whose rectangle sits at the ends of the int
  // range: skipped, and the next well-formed block still goes in.
  @Test
  void textBlocksAtTheEndsOfTheIntRangeAreSkipped() throws Exception {
    settled();
    int[] pixels = new int[10 * 20 * 4];
    Arrays.fill(pixels, 0xFF00FF00);
    int[][] rects = {
        {Integer.MAX_VALUE - 5, 0, 10}, {0, Integer.MAX_VALUE - 5, 10},
        {Integer.MIN_VALUE, 0, 10}, {0, 0, Integer.MAX_VALUE}, {-10, -10, 10}};
    for (int[] r : rects) {
      onGl(() -> IMJniWrapper.jniUpdateTextTexture(pixels.clone(), new float[] {10}, r));
    }
    onGl(() -> IMJniWrapper.jniUpdateTextTexture(pixels.clone(), new float[] {10, 10},
        new int[] {0, 0, 10, 10, 0, 10}));
    assertTrue(colours(settled()) > 3);
  }

  // Widths and parameters that are not numbers or far out of range.
  static Stream<Arguments> hostileTextCalls() {
    return Stream.of(
        Arguments.of("texture parameters NaN",
            (Runnable) () -> IMJniWrapper.jniSetTextureParas(Float.NaN, 256, 256)),
        Arguments.of("texture parameters 1e30",
            (Runnable) () -> IMJniWrapper.jniSetTextureParas(1e30f, 256, 256)),
        Arguments.of("texture parameters -1e30",
            (Runnable) () -> IMJniWrapper.jniSetTextureParas(-1e30f, 256, 256)),
        Arguments.of("texture of INT_MAX x INT_MAX",
            (Runnable) () -> IMJniWrapper.jniSetTextureParas(20, Integer.MAX_VALUE,
                Integer.MAX_VALUE)),
        Arguments.of("texture of negative size",
            (Runnable) () -> IMJniWrapper.jniSetTextureParas(20, -256, Integer.MIN_VALUE)),
        Arguments.of("text widths not numbers",
            (Runnable) () -> IMJniWrapper.jniUpdateTextTexture(new int[800],
                new float[] {Float.NaN, Float.POSITIVE_INFINITY, -1e30f, 1e30f},
                new int[] {0, 0, 10})),
        Arguments.of("extension text height NaN",
            (Runnable) () -> IMJniWrapper.jniSetOutDoorText(new int[16], new float[] {2, 2},
                Float.NaN, 4, 4)),
        Arguments.of("extension text of INT_MAX x 2",
            (Runnable) () -> IMJniWrapper.jniSetOutDoorText(new int[16], new float[] {2},
                10, Integer.MAX_VALUE, 2)));
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("hostileTextCalls")
  void hostileTextArgumentsLeaveTheMapDrawn(String name, Runnable call) throws Exception {
    settled();
    onGl(call);
    assertTrue(colours(settled()) > 3, name);
    // A sound call afterwards is taken as usual.
    onGl(() -> IMJniWrapper.jniSetTextureParas(20, 256, 256));
    assertTrue(colours(settled()) > 3, name);
  }

  // --- Icons --------------------------------------------------------------------

  // Four icons of INT_MAX x INT_MAX pixels and one of 2^17 x 2^17 add up to
  // 2^64 + 4 pixels: a 64-bit sum that wraps would find them in a 4-pixel
  // array. They are refused, as are sides no atlas can hold.
  @Test
  void iconSizesWhoseSumWrapsAreRefused() throws Exception {
    settled();
    int max = Integer.MAX_VALUE;
    int[] sides = {max, max, max, max, 1 << 17};
    int[] pixels = {1, 2, 3, 4};
    onGl(() -> IMJniWrapper.jniSetIconsImage(pixels, sides, sides, 5, "a;b;c;d;e"));
    assertArrayEquals(new int[] {1, 2, 3, 4}, pixels, "refused before the pixels were touched");
    int[] zeroSided = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF01};
    onGl(() -> IMJniWrapper.jniSetIconsImage(zeroSided, new int[] {max, 0, 2},
        new int[] {0, max, 2}, 3, "a;b;c"));
    assertEquals(-1, (int) onGl(() -> IMJniWrapper.jniSetIconByInterface(new int[4], max, 1, "x")));
    assertTrue(colours(settled()) > 3);
  }
}
