package com.orvo.host;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Renders floors of a building to PNGs through the engine's Java interface,
 * as a phone app would show them: the building blob, the type map and style
 * table, the icons ({@link IconPainter}), a GL surface, frames until the
 * camera rests with every requested label text rendered by
 * {@link TextRenderer}.
 *
 * <p>Usage: Demo BLOB STYLE_DIR OUT_PNG [FLOOR|all [WIDTH HEIGHT]]. With "all"
 * every floor is drawn, each to OUT_PNG with "-floor" and its number in the
 * name; the first floor's selected-shop view is written beside it.
 */
public final class Demo {
  private Demo() {}

  public static void main(String[] args) throws Exception {
    if (args.length < 3) {
      System.err.println("usage: Demo BLOB STYLE_DIR OUT_PNG [FLOOR|all [WIDTH HEIGHT]]");
      System.exit(2);
    }
    Path blobPath = Path.of(args[0]);
    Path styleDir = Path.of(args[1]);
    Path out = Path.of(args[2]);
    boolean allFloors = args.length > 3 && args[3].equals("all");
    int floor = args.length > 3 && !allFloors ? Integer.parseInt(args[3]) : 1;
    int width = args.length > 5 ? Integer.parseInt(args[4]) : 1280;
    int height = args.length > 5 ? Integer.parseInt(args[5]) : 960;

    System.loadLibrary("indoormap");
    IMJniWrapper.jniSetLogOpen(false);
    IMJniWrapper.jniParseBuildingData(Files.readAllBytes(blobPath), true);
    String building = IMJniWrapper.jniGetCurrentBuildingId();
    if (building.isEmpty()) {
      System.err.println("demo: " + blobPath + " holds no building the engine can read");
      System.exit(1);
    }
    IMJniWrapper.jniLoadStyle(read(styleDir.resolve("typemap.txt")),
        read(styleDir.resolve("style.json")));
    // Icons go in before the floors are built, so the styles name them.
    IconPainter.Atlas icons = IconPainter.sampleAtlas();
    IMJniWrapper.jniSetIconsImage(icons.pixels, icons.widths, icons.heights, icons.count(),
        icons.names);
    TextRenderer texts = new TextRenderer();

    // This thread owns the GL context, as an app's GL thread does.
    try (HeadlessGL gl = new HeadlessGL(width, height)) {
      IMJniWrapper.jniSurfaceChanged(width, height);
      int rc = IMJniWrapper.jniLoadBuildingData(building, floor);
      if (rc != 0) {
        System.err.println("demo: building " + building + " floor " + floor + " did not load (" + rc + ")");
        System.exit(1);
      }
      Path parent = out.toAbsolutePath().getParent();
      if (parent != null) Files.createDirectories(parent);
      String[] info = IMJniWrapper.jniGetBuildingInfosString(building).split(",");
      String name = info.length > 1 ? info[1] : building;
      if (!allFloors) {
        drawFloor(gl, texts, name, out);
        return;
      }
      String[] floors = IMJniWrapper.jniGetBuildingFloorIndexesString(building).split(";");
      for (String number : floors) {
        int f = Integer.parseInt(number);
        if (IMJniWrapper.jniSwitchFloor(f) != 0) {
          System.err.println("demo: floor " + f + " did not load");
          System.exit(1);
        }
        IMJniWrapper.jniResetMap();
        drawFloor(gl, texts, name, sibling(out, "-floor" + (f < 0 ? "B" + (-f) : "" + f)));
      }
      IMJniWrapper.jniSwitchFloor(1);
      drawSelection(gl, texts, sibling(out, "-floor1-selected"));
    }
  }

  private static Path sibling(Path out, String suffix) {
    String file = out.getFileName().toString();
    String stem = file.endsWith(".png") ? file.substring(0, file.length() - 4) : file;
    return out.resolveSibling(stem + suffix + ".png");
  }

  // The floor from above, then turned and tilted, with its labels.
  private static void drawFloor(HeadlessGL gl, TextRenderer texts, String name, Path out) {
    texts.loadFloor();
    int frames = texts.drawUntilSettled(200);
    gl.writePng(out.toString());
    System.out.printf(
        "demo: %s floor %d from above (%d x %d px, %.3f m per px, %d labels, %d frames) -> %s%n",
        name, IMJniWrapper.jniGetCurrentFloorNo(), gl.width(), gl.height(),
        IMJniWrapper.jniGetScaleUnit(), texts.texts().size(), frames, out);

    // The same floor turned and tilted, the way a user looks across it.
    IMJniWrapper.jniSetMapRotate(0.35f);
    IMJniWrapper.jniSetMapIncline(-0.75f);
    frames = texts.drawUntilSettled(200);
    Path tilted = sibling(out, "-tilted");
    gl.writePng(tilted.toString());
    System.out.printf("demo: %s floor %d turned and tilted (%d frames) -> %s%n", name,
        IMJniWrapper.jniGetCurrentFloorNo(), frames, tilted);
  }

  // The department store selected and highlighted, the map centred on it.
  private static void drawSelection(HeadlessGL gl, TextRenderer texts, Path out) {
    texts.loadFloor();
    String shop = "CBM-S0025";
    IMJniWrapper.jniSelectFeature(shop);
    IMJniWrapper.jniSetFeatureColor(shop, "FFFFB300");
    IMJniWrapper.jniSetFeatureCenter(shop);
    IMJniWrapper.jniSetMapScale(2.0f);
    int frames = texts.drawUntilSettled(200);
    gl.writePng(out.toString());
    System.out.printf("demo: floor %d with %s selected, highlighted and centred (%d frames) -> %s%n",
        IMJniWrapper.jniGetCurrentFloorNo(), shop, frames, out);
  }

  private static String read(Path path) throws Exception {
    return new String(Files.readAllBytes(path), StandardCharsets.UTF_8);
  }
}
