package com.orvo.indoormap;

import com.orvo.api.im.mapcore.IMFrameStats;
import com.orvo.api.im.mapcore.IMJniWrapper;
import java.util.ArrayList;
import java.util.List;

/**
 * Frames the current floor for a picture: the floor outline as the camera
 * sees it (flat or tilted) and every label the engine draws fill the frame,
 * centred, with a margin, so that no label is cut at the frame edge. The
 * engine's fitted view fits the building's envelope, which leaves wide
 * labels near an edge hanging out and a tilted floor in the lower part of
 * the frame; the engine itself only hides labels wholly out of view.
 *
 * <p>Every method runs on the GL thread and needs the optional class
 * {@link IMFrameStats}. {@link IndoorMap#fitToFloor()} and
 * {@link IndoorMap#zoomUntilNamed()} call them for you; use them directly
 * only when you drive the natives yourself, with your own frame loop as
 * {@code drawUntilSettled} (it draws frames until the labels settle and
 * returns how many it drew).
 */
public final class ViewFitting {
  /** Free pixels kept between the framed content and each frame edge. */
  public static final int MARGIN = 12;
  // Rounds of zooming and recentring: labels do not scale with the map, so
  // each round's guess is refined once the labels it lets in are drawn.
  private static final int ROUNDS = 6;

  private ViewFitting() {}

  /**
   * Centres and zooms the current view until the floor and its drawn labels
   * lie inside the frame less the margin. Draws frames (answering their text
   * requests) and returns how many.
   */
  public static int frame(int width, int height, java.util.function.IntSupplier drawUntilSettled) {
    List<double[]> outline = floorOutline();
    int frames = drawUntilSettled.getAsInt();
    if (outline.isEmpty()) return frames;
    float[] boxes = new float[4 * 1024];
    for (int round = 0; round < ROUNDS; round++) {
      double[] box = outlineOnScreen(outline);
      int drawn = Math.min(IMFrameStats.jniGetDrawnLabelBoxes(boxes), boxes.length / 4);
      for (int i = 0; i < drawn; i++) {
        box[0] = Math.min(box[0], boxes[4 * i]);
        box[1] = Math.min(box[1], boxes[4 * i + 1]);
        box[2] = Math.max(box[2], boxes[4 * i + 2]);
        box[3] = Math.max(box[3], boxes[4 * i + 3]);
      }
      double w = width - 2.0 * MARGIN, h = height - 2.0 * MARGIN;
      double factor = Math.min(w / (box[2] - box[0]), h / (box[3] - box[1]));
      boolean inside = box[0] >= MARGIN && box[1] >= MARGIN && box[2] <= width - MARGIN
          && box[3] <= height - MARGIN;
      // Done when nothing is cut and the content fills the frame closely.
      if (inside && factor < 1.03) break;
      IMJniWrapper.jniSetScreenCenter((box[0] + box[2]) / 2, (box[1] + box[3]) / 2);
      // Labels keep their pixel size: zoom in cautiously, out in full.
      double step = factor > 1 ? 1 + (factor - 1) * 0.8 : factor;
      IMJniWrapper.jniSetMapScale((float) (IMJniWrapper.jniGetMapScale() * step));
      frames += drawUntilSettled.getAsInt();
    }
    return frames;
  }

  /**
   * True when a label the last frame drew covers the screen centre and is
   * wider than three icons: it shows its text, not only its icon.
   */
  public static boolean namedAtCentre(int width, int height) {
    float[] boxes = new float[4 * 1024];
    int drawn = Math.min(IMFrameStats.jniGetDrawnLabelBoxes(boxes), boxes.length / 4);
    for (int i = 0; i < drawn; i++) {
      float left = boxes[4 * i], top = boxes[4 * i + 1];
      float right = boxes[4 * i + 2], bottom = boxes[4 * i + 3];
      boolean atCentre = left <= width / 2f && right >= width / 2f && top <= height / 2f
          && bottom >= height / 2f;
      if (atCentre && right - left > 3 * SampleIcons.ICON_SIZE) return true;
    }
    return false;
  }

  /**
   * Zooms in about the screen centre, step by step, until the label standing
   * there shows its text (a shop's name is drawn once it fits inside the
   * shop), keeping what is centred centred: labels cut at the frame edge are
   * what a zoomed map shows. Returns the frames drawn.
   */
  public static int zoomUntilNamed(int width, int height,
      java.util.function.IntSupplier drawUntilSettled) {
    int frames = drawUntilSettled.getAsInt();
    for (int step = 0; step < 24 && !namedAtCentre(width, height); step++) {
      IMJniWrapper.jniSetMapScale(IMJniWrapper.jniGetMapScale() * 1.1f);
      frames += drawUntilSettled.getAsInt();
    }
    return frames;
  }

  /** True when every label the last frame drew lies wholly inside the frame. */
  public static boolean noLabelCut(int width, int height) {
    float[] boxes = new float[4 * 1024];
    int drawn = Math.min(IMFrameStats.jniGetDrawnLabelBoxes(boxes), boxes.length / 4);
    for (int i = 0; i < drawn; i++) {
      if (boxes[4 * i] < 0 || boxes[4 * i + 1] < 0 || boxes[4 * i + 2] > width
          || boxes[4 * i + 3] > height) {
        return false;
      }
    }
    return true;
  }

  // The current floor's outline in longitude and latitude. The engine gives
  // it in spherical Mercator metres.
  static List<double[]> floorOutline() {
    String[] numbers = IMJniWrapper.jniGetFloorOutline().split(";");
    List<double[]> points = new ArrayList<>();
    final double half = 20037508.342789244;
    for (int i = 0; i + 1 < numbers.length; i += 2) {
      if (numbers[i].isEmpty()) continue;
      double x = Double.parseDouble(numbers[i]);
      double y = Double.parseDouble(numbers[i + 1]);
      double lon = x / half * 180.0;
      double lat = Math.toDegrees(2 * Math.atan(Math.exp(y / half * Math.PI)) - Math.PI / 2);
      points.add(new double[] {lon, lat});
    }
    return points;
  }

  // Left, top, right, bottom of the outline on the screen the camera is
  // heading for.
  private static double[] outlineOnScreen(List<double[]> outline) {
    double[] box = {Double.MAX_VALUE, Double.MAX_VALUE, -Double.MAX_VALUE, -Double.MAX_VALUE};
    for (double[] p : outline) {
      String[] xy = IMJniWrapper.jniConvertWorldToScreen(p[0], p[1]).split(",");
      double x = Double.parseDouble(xy[0]), y = Double.parseDouble(xy[1]);
      box[0] = Math.min(box[0], x);
      box[1] = Math.min(box[1], y);
      box[2] = Math.max(box[2], x);
      box[3] = Math.max(box[3], y);
    }
    return box;
  }
}
