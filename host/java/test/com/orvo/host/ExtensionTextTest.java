package com.orvo.host;

import com.orvo.indoormap.OffscreenSurface;
import com.orvo.indoormap.ExtensionTexts;
import static com.orvo.host.TestApp.text;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.Callable;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * The extension text exchange with the real text renderer: the sample extension objects on the
 * ground floor ask for their names once, the host renders them into one bitmap, and the next frames
 * show them beside their objects.
 */
class ExtensionTextTest {
  static final int WIDTH = 480;
  static final int HEIGHT = 360;
  // Styles of the sample extension objects, added to the sample CSV table.
  static final String EXTENSION_TYPEMAP =
      "910001,0,2901,3901\n920001,1911,0,3902\n920002,1912,0,3902\n930001,0,0,3903\n"
          + "930002,0,0,3903\n";
  static final String EXTENSION_STYLES =
      "1911,ext plaza,12,0.3,FF4E7D4C,FFA8D5A0,FF8FBF88,FF8FBF88,FFC8E6C0\n"
          + "1912,ext event,12,0.3,FF7D4C6B,FFE0B0D0,FFC890B8,FFC890B8,FFF0D0E8\n"
          + "2901,ext road,12,6,FF606060,FFB4B4B4,FFD0D0D0\n"
          + "3901,ext road text,12,30,FF202020,0,0,0,0,0,\n"
          + "3902,ext area text,12,30,FF1E4A1E,0,0,0,0,0,\n"
          + "3903,ext point text,12,30,FFC01010,0,0,0,0,0,\n";

  static TestApp app;
  static OffscreenSurface gl;
  static final ExtensionTexts texts = new ExtensionTexts(32);
  static int delivered;

  static <T> T onGl(Callable<T> work) throws Exception {
    return app.onGl(work);
  }

  @BeforeAll
  static void startApp() throws Exception {
    TestApp.loadLibrary("extension-text-test");
    TestApp.parseSample();
    IMJniWrapper.jniLoadStyle(
        text("data/sample/typemap.txt") + EXTENSION_TYPEMAP,
        text("data/sample/style.csv") + EXTENSION_STYLES);
    app = TestApp.startGl(WIDTH, HEIGHT);
    gl = app.gl;
  }

  @AfterAll
  static void stopApp() throws Exception {
    app.stop();
  }

  // The host's frame: extension geometry and text exchange, then the map.
  static int[] frame() throws Exception {
    return onGl(
        () -> {
          IMJniWrapper.jniOperateBeforDraw();
          delivered += texts.exchange();
          IMJniWrapper.jniDrawFrame(new int[1024]);
          return gl.readArgb();
        });
  }

  static int[] settle() throws Exception {
    int[] pixels = frame();
    for (int i = 0; i < 120 && IMJniWrapper.jniGetAnimationDistance() != 0; i++) pixels = frame();
    return frame();
  }

  // Pixels of a colour (within a small tolerance for glyph edges) in the
  // box of half size r around (x, y).
  static int pixelsNear(int[] pixels, int x, int y, int r, int argb) {
    int n = 0;
    for (int py = Math.max(0, y - r); py < Math.min(HEIGHT, y + r); py++) {
      for (int px = Math.max(0, x - r); px < Math.min(WIDTH, x + r); px++) {
        int p = pixels[py * WIDTH + px];
        int d = Math.abs(((p >> 16) & 0xFF) - ((argb >> 16) & 0xFF))
            + Math.abs(((p >> 8) & 0xFF) - ((argb >> 8) & 0xFF))
            + Math.abs((p & 0xFF) - (argb & 0xFF));
        if (d < 60) n++;
      }
    }
    return n;
  }

  static int[] screenOf(double lon, double lat) {
    String[] xy = IMJniWrapper.jniConvertWorldToScreen(lon, lat).split(",");
    return new int[] {
      (int) Math.round(Double.parseDouble(xy[0])), (int) Math.round(Double.parseDouble(xy[1]))
    };
  }

  @Test
  void textListsAreSplitAtTheirSeparators() {
    assertArrayEquals(new String[] {"a", "", "b"}, ExtensionTexts.splitTexts("a;;b;"));
    assertArrayEquals(new String[0], ExtensionTexts.splitTexts(""));
    assertArrayEquals(new String[] {""}, ExtensionTexts.splitTexts(";"));
  }

  @Test
  void textsArePackedInRowsTheWayTheEngineCutsThem() {
    String wide = "W".repeat(40);
    ExtensionTexts.Result r =
        texts.render(new String[] {wide, wide, "", "Bus Stop", "\u4e1c\u5e7f\u573a"}, null);
    assertEquals(ExtensionTexts.TEXTURE_WIDTH, r.width);
    assertEquals(0, r.widths[2], "an empty text takes no room");
    assertTrue(r.widths[4] > 0, "CJK text is measured with the CJK font");
    // Replay the engine's packing: every text lies inside the bitmap.
    float x = 0;
    float y = 0;
    for (float w : r.widths) {
      if (x + w > r.width) {
        x = 0;
        y += r.textHeight;
      }
      assertTrue(x + w <= r.width && y + r.textHeight <= r.height);
      x += w;
    }
    assertEquals(r.width * r.height, r.pixels.length);
  }

  @Test
  void sampleExtensionTextsAreRequestedOnceAndShownBesideTheirObjects() throws Exception {
    assertEquals(0, (int) onGl(() -> IMJniWrapper.jniLoadBuildingData("CBM0001", 1)));
    // An empty icon set and the label text texture, as an app sets them up
    // after a floor load: frames draw past the floor only then.
    onGl(
        () -> {
          IMJniWrapper.jniSetIconsImage(new int[0], new int[0], new int[0], 0, "");
          IMJniWrapper.jniSetTextureParas(20, 256, 256);
          return null;
        });
    IMJniWrapper.jniSetExtensionData(
        Files.readAllBytes(Path.of(System.getenv("IM_DATA_BUILD_DIR"), "sample-extension.bin")));
    delivered = 0;
    int[] pixels = settle();
    String out = System.getenv("IM_OUT_DIR");
    if (out != null) {
      Files.createDirectories(Path.of(out));
      onGl(
          () -> {
            gl.writePng(Path.of(out, "extension-texts.png").toString());
            return null;
          });
    }
    assertEquals(6, delivered, "one text per extension object, delivered once");
    int[] colours = new int[6];
    // The last exchange asked for nothing new.
    assertEquals("", IMJniWrapper.jniGetOutDoorText(colours));

    // "East Plaza" in the area text colour on its plaza, "Bus Stop" in the
    // point text colour at its stop.
    int[] plaza = screenOf(113.937975, 22.531225);
    assertTrue(pixelsNear(pixels, plaza[0], plaza[1], 40, 0xFF1E4A1E) > 20,
        "plaza text at " + plaza[0] + "," + plaza[1]);
    int[] stop = screenOf(113.936900, 22.530760);
    assertTrue(pixelsNear(pixels, stop[0], stop[1], 40, 0xFFC01010) > 20,
        "bus stop text at " + stop[0] + "," + stop[1]);

    // Drawing switched off: the texts go.
    IMJniWrapper.jniSetDrawExtensionEnable(false);
    int[] off = frame();
    assertEquals(0, pixelsNear(off, stop[0], stop[1], 40, 0xFFC01010));
    IMJniWrapper.jniSetDrawExtensionEnable(true);
  }
}
