package com.orvo.host;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Renders one floor of a building to a PNG through the engine's Java
 * interface, as a phone app would show it: the building blob, the type map
 * and style table, a GL surface, frames until the camera rests.
 *
 * <p>Usage: Demo BLOB STYLE_DIR OUT_PNG [FLOOR [WIDTH HEIGHT]]
 */
public final class Demo {
  private Demo() {}

  public static void main(String[] args) throws Exception {
    if (args.length < 3) {
      System.err.println("usage: Demo BLOB STYLE_DIR OUT_PNG [FLOOR [WIDTH HEIGHT]]");
      System.exit(2);
    }
    Path blobPath = Path.of(args[0]);
    Path styleDir = Path.of(args[1]);
    Path out = Path.of(args[2]);
    int floor = args.length > 3 ? Integer.parseInt(args[3]) : 1;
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
      int frames = drawUntilStill();
      gl.writePng(out.toString());
      System.out.printf("demo: %s floor %d from above (%d x %d px, %.3f m per px, %d frames) -> %s%n",
          name, IMJniWrapper.jniGetCurrentFloorNo(), width, height, IMJniWrapper.jniGetScaleUnit(),
          frames, out);

      // The same floor turned and tilted, the way a user looks across it.
      IMJniWrapper.jniSetMapRotate(0.35f);
      IMJniWrapper.jniSetMapIncline(-0.75f);
      frames = drawUntilStill();
      String file = out.getFileName().toString();
      String stem = file.endsWith(".png") ? file.substring(0, file.length() - 4) : file;
      Path tilted = out.resolveSibling(stem + "-tilted.png");
      gl.writePng(tilted.toString());
      System.out.printf("demo: %s floor %d turned and tilted (%d frames) -> %s%n", name,
          IMJniWrapper.jniGetCurrentFloorNo(), frames, tilted);
    }
  }

  // Frames until the camera has arrived where it was sent.
  private static int drawUntilStill() {
    int frames = 0;
    do {
      IMJniWrapper.jniOperateBeforDraw();
      IMJniWrapper.jniDrawFrame(new int[4096]);
      frames++;
    } while (IMJniWrapper.jniGetAnimationDistance() != 0 && frames < 200);
    return frames;
  }

  private static String read(Path path) throws Exception {
    return new String(Files.readAllBytes(path), StandardCharsets.UTF_8);
  }
}
