package com.orvo.host;

import com.orvo.indoormap.OffscreenSurface;
import com.orvo.indoormap.LabelTexts;
import com.orvo.indoormap.IconAtlas;
import com.orvo.indoormap.SampleIcons;
import com.orvo.indoormap.ViewFitting;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.awt.image.BufferedImage;
import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.Callable;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * Labels, icons, selection, colour overrides and centring through the natives,
 * with the texts rendered by the Java host as an app renders them. The
 * labelled floors are compared with expected images under tests/render/expected
 * (same thresholds as the C++ render tests; IM_RENDER_UPDATE=1 rewrites them).
 */
class LabelsTest {
  static final int WIDTH = 480;
  static final int HEIGHT = 360;
  static final String BUILDING = "CBM0001";
  static final String STORE = "CBM-S0025";

  static TestApp app;
  static OffscreenSurface gl;
  static final LabelTexts texts = new LabelTexts();

  static <T> T onGl(Callable<T> work) throws Exception {
    return app.onGl(work);
  }

  @BeforeAll
  static void startApp() throws Exception {
    TestApp.loadLibrary("labels-test");
    TestApp.parseSample();
    TestApp.loadSampleStyles();
    IconAtlas icons = SampleIcons.sampleAtlas();
    IMJniWrapper.jniSetIconsImage(icons.pixels, icons.widths, icons.heights, icons.count(),
        icons.names);
    app = TestApp.startGl(WIDTH, HEIGHT);
    gl = app.gl;
  }

  @AfterAll
  static void stopApp() throws Exception {
    app.stop();
  }

  @BeforeEach
  void loadBuilding() throws Exception {
    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniLoadBuildingData(BUILDING, 1)));
    onGl(() -> {
      texts.loadFloor();
      return null;
    });
  }

  static int[] settle() throws Exception {
    return onGl(() -> {
      texts.drawUntilSettled(200);
      return gl.readArgb();
    });
  }

  static double[] pair(String text) {
    String[] parts = text.split(",");
    return new double[] {Double.parseDouble(parts[0]), Double.parseDouble(parts[1])};
  }

  // Screen position of a feature of the current floor, by identifier.
  static double[] screenOf(String id) {
    String[] names = IMJniWrapper.jniGetAllFeatureNameOnFloor().split(";", -1);
    double[] xs = new double[names.length];
    double[] ys = new double[names.length];
    String[] ids =
        IMJniWrapper.jniGetAllFeaturePropertyOnFloor(xs, ys, new int[names.length]).split(";", -1);
    for (int i = 0; i < ids.length; i++) {
      if (ids[i].equals(id)) {
        double[] lonLat = pair(IMJniWrapper.jniMeterToLngLat(xs[i], ys[i]));
        return pair(IMJniWrapper.jniConvertWorldToScreen(lonLat[0], lonLat[1]));
      }
    }
    throw new AssertionError(id + " is not on this floor");
  }

  static int differingNear(int[] a, int[] b, double[] at, int radius) {
    int n = 0;
    for (int y = (int) at[1] - radius; y <= (int) at[1] + radius; y++) {
      for (int x = (int) at[0] - radius; x <= (int) at[0] + radius; x++) {
        if (x < 0 || y < 0 || x >= WIDTH || y >= HEIGHT) continue;
        if (a[y * WIDTH + x] != b[y * WIDTH + x]) n++;
      }
    }
    return n;
  }

  // Compares with the expected image the way the C++ render tests do.
  static void compareWithExpected(String name, int[] argb) throws Exception {
    File expected = Path.of(System.getenv("IM_SOURCE_DIR"), "tests/render/expected", name,
        "expected.png").toFile();
    BufferedImage actual = new BufferedImage(WIDTH, HEIGHT, BufferedImage.TYPE_INT_ARGB);
    actual.setRGB(0, 0, WIDTH, HEIGHT, argb, 0, WIDTH);
    if ("1".equals(System.getenv("IM_RENDER_UPDATE"))) {
      expected.getParentFile().mkdirs();
      ImageIO.write(actual, "png", expected);
      return;
    }
    assertTrue(expected.exists(), "no " + expected + "; run with IM_RENDER_UPDATE=1");
    BufferedImage want = ImageIO.read(expected);
    int differing = 0;
    for (int y = 0; y < HEIGHT; y++) {
      for (int x = 0; x < WIDTH; x++) {
        int p = argb[y * WIDTH + x];
        int q = want.getRGB(x, y);
        for (int shift = 0; shift < 24; shift += 8) {
          if (Math.abs(((p >> shift) & 255) - ((q >> shift) & 255)) > 16) {
            differing++;
            break;
          }
        }
      }
    }
    if (differing > WIDTH * HEIGHT * 0.002) {
      Path out = Path.of(System.getenv("IM_OUT_DIR"), name);
      Files.createDirectories(out);
      ImageIO.write(actual, "png", out.resolve("actual.png").toFile());
      throw new AssertionError(name + ": " + differing + " pixels differ; see " + out);
    }
  }

  @Test
  void theFloorListsItsLabelTextsAndTheirParameters() throws Exception {
    String list = IMJniWrapper.jniLoadFeatureNames();
    assertTrue(list.endsWith(" ;"), list);
    List<String> names = LabelTexts.parseNames(list);
    assertTrue(names.contains("Service Desk 服务台"), list);
    int n = names.size();
    float[] sizes = new float[n + 2];
    int[] colours = new int[n + 2];
    int[] values = new int[n + 2];
    int[] counts = new int[n + 2];
    IMJniWrapper.jniLoadFeatureAttrib(sizes, colours, values, counts);
    int desk = names.indexOf("Service Desk 服务台");
    assertEquals("Service Desk 服务台".codePointCount(0, 16), counts[desk]);
    assertTrue(sizes[desk] > 10, "text size " + sizes[desk]);
    assertEquals(0xFF, colours[desk] >>> 24, Integer.toHexString(colours[desk]));
    assertEquals(0, counts[n], "nothing is written past the labels");
    // Arrays shorter than the list are filled as far as they go.
    IMJniWrapper.jniLoadFeatureAttrib(new float[1], new int[1], new int[1], new int[1]);
  }

  @Test
  void labelledFloorsLookAsExpected() throws Exception {
    int[] plain = onGl(() -> {
      IMJniWrapper.jniOperateBeforDraw();
      IMJniWrapper.jniDrawFrame(new int[16]);
      return gl.readArgb();
    });
    int[] labelled = settle();
    assertTrue(texts.delivered() > 3, "texts delivered: " + texts.delivered());
    int changed = 0;
    for (int i = 0; i < plain.length; i++) if (plain[i] != labelled[i]) changed++;
    assertTrue(changed > 2000, "labels changed " + changed + " pixels");
    compareWithExpected("labels-floor-1", labelled);
    // Once every placed label has its text, frames ask for nothing more.
    assertEquals(0, (int) onGl(() -> {
      IMJniWrapper.jniOperateBeforDraw();
      return IMJniWrapper.jniDrawFrame(new int[16]);
    }));

    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniSwitchFloor(2)));
    onGl(() -> {
      texts.loadFloor();
      return null;
    });
    compareWithExpected("labels-floor-2", settle());
  }

  @Test
  void aSelectedShopShowsItsPopupUntilCleared() throws Exception {
    IMJniWrapper.jniSetFeatureCenter(STORE);
    IMJniWrapper.jniSetMapScale(2.0f);
    int[] before = settle();
    double[] store = screenOf(STORE);
    assertEquals(WIDTH / 2.0, store[0], 1.0);
    assertEquals(HEIGHT / 2.0, store[1], 1.0);
    assertEquals(-1, IMJniWrapper.jniSelectFeature(STORE));
    int[] selected = settle();
    // The pin stands on the shop's centre: its body is above it.
    double[] pin = {store[0], store[1] - 30};
    assertTrue(differingNear(before, selected, pin, 12) > 100, "the popup shows");
    compareWithExpected("labels-selected-store", selected);
    IMJniWrapper.jniClearSelected();
    assertEquals(0, differingNear(before, settle(), pin, 12), "the popup is gone");

    // Search results and route ends are popups of their own kinds.
    assertEquals(0, IMJniWrapper.jniSelectSearch(STORE + ";"));
    assertTrue(differingNear(before, settle(), pin, 12) > 100);
    IMJniWrapper.jniClearSearchResult();
    IMJniWrapper.jniSetRouteStart(STORE);
    assertTrue(differingNear(before, settle(), pin, 12) > 100);
    IMJniWrapper.jniClearRouteStart();
    IMJniWrapper.jniSetRouteStop(STORE);
    int[] stop = settle();
    IMJniWrapper.jniClearRouteStop();
    assertTrue(differingNear(before, stop, pin, 12) > 100);
    assertEquals(0, differingNear(before, settle(), pin, 12));
    assertEquals(-1, IMJniWrapper.jniSelectFeatures("nothing;" + STORE));
  }

  // The demo's selected view: centred on the store and zoomed in until the
  // store's label shows its name, the store stays centred (a zoom step does
  // not frame the whole floor again) and its name lies inside it.
  @Test
  void theDemosSelectedViewIsCentredOnTheStoreWithItsName() throws Exception {
    IMJniWrapper.jniSetMapRotate(0.35f);
    IMJniWrapper.jniSetMapIncline(-0.75f);
    settle();
    IMJniWrapper.jniResetMap();
    IMJniWrapper.jniSelectFeature(STORE);
    IMJniWrapper.jniSetFeatureCenter(STORE);
    float fitted = IMJniWrapper.jniGetMapScale();
    onGl(() -> ViewFitting.zoomUntilNamed(WIDTH, HEIGHT, () -> texts.drawUntilSettled(200)));
    assertTrue(IMJniWrapper.jniGetMapScale() > fitted * 1.5f, "zoomed in");
    double[] store = screenOf(STORE);
    assertEquals(WIDTH / 2.0, store[0], 2.0);
    assertEquals(HEIGHT / 2.0, store[1], 2.0);
    assertTrue(ViewFitting.namedAtCentre(WIDTH, HEIGHT), "the store's label shows its name");
    IMJniWrapper.jniClearSelected();
  }

  @Test
  void aColourOverrideRecoloursTheShopUntilCleared() throws Exception {
    IMJniWrapper.jniSetFeatureCenter(STORE);
    IMJniWrapper.jniSetMapScale(2.0f);
    settle();
    double[] store = screenOf(STORE);
    // A point of the store's top above its icon, away from its text.
    int x = (int) store[0] + 20;
    int y = (int) store[1] - 25;
    int plain = settle()[y * WIDTH + x];
    IMJniWrapper.jniSetFeatureColor(STORE + ";nothing", "FFFF0000");
    int red = settle()[y * WIDTH + x];
    assertEquals(0xFFFF0000, red, Integer.toHexString(red));
    IMJniWrapper.jniClearFeatureColor(STORE);
    assertEquals(plain, settle()[y * WIDTH + x]);
  }

  @Test
  void centringOnSeveralShopsFitsThemAll() throws Exception {
    String other = "CBM-S0001";
    String ids = IMJniWrapper.jniGetAllFeaturePropertyOnFloor(new double[200], new double[200],
        new int[200]);
    String first = null;
    for (String id : ids.split(";")) {
      if (id.startsWith("CBM-S") && !id.equals(STORE)) {
        first = id;
        break;
      }
    }
    other = first != null ? first : other;
    IMJniWrapper.jniSetFeatureCenter(STORE + ";" + other);
    settle();
    double[] a = screenOf(STORE);
    double[] b = screenOf(other);
    assertEquals(WIDTH / 2.0, (a[0] + b[0]) / 2, WIDTH / 4.0);
    for (double[] p : new double[][] {a, b}) {
      assertTrue(p[0] > 0 && p[0] < WIDTH && p[1] > 0 && p[1] < HEIGHT, "both on screen");
    }
    // An empty list changes nothing.
    String before = IMJniWrapper.jniGetMapTranslate();
    IMJniWrapper.jniSetFeatureCenter("");
    settle();
    assertEquals(before, IMJniWrapper.jniGetMapTranslate());
  }

  @Test
  void pixelArraysComeBackWithRedAndBlueExchanged() throws Exception {
    int[] pixels = {0x11223344, 0xAABBCCDD};
    IMJniWrapper.jniSetIconsImage(pixels, new int[] {2}, new int[] {1}, 1, "only");
    assertArrayEquals(new int[] {0x11443322, 0xAADDCCBB}, pixels);
    // The sample icons again, for the other tests.
    IconAtlas icons = SampleIcons.sampleAtlas();
    IMJniWrapper.jniSetIconsImage(icons.pixels, icons.widths, icons.heights, icons.count(),
        icons.names);
  }
}
