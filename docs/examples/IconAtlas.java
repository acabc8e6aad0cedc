package com.orvo.docs;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.awt.Color;
import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.image.BufferedImage;

/**
 * Hands the engine every icon the styles name. An app decodes its own image
 * files; here each icon is a coloured badge drawn on the spot.
 */
public final class IconAtlas {
  static final int SIZE = 32;

  private IconAtlas() {}

  /**
   * After jniLoadStyle (the atlas writes icon positions into the loaded
   * styles) and before the first floor is shown; again after every style load.
   */
  public static void install(String... names) {
    int[] widths = new int[names.length];
    int[] heights = new int[names.length];
    // Icon i is heights[i] rows of widths[i] ARGB pixels, right after icon i - 1.
    int[] pixels = new int[names.length * SIZE * SIZE];
    for (int i = 0; i < names.length; i++) {
      widths[i] = SIZE;
      heights[i] = SIZE;
      badge(Color.getHSBColor(i / (float) names.length, 0.6f, 0.85f))
          .getRGB(0, 0, SIZE, SIZE, pixels, i * SIZE * SIZE, SIZE);
    }
    // One name per icon, in the same order, separated by ';'.
    IMJniWrapper.jniSetIconsImage(pixels, widths, heights, names.length, String.join(";", names));
  }

  private static BufferedImage badge(Color colour) {
    BufferedImage image = new BufferedImage(SIZE, SIZE, BufferedImage.TYPE_INT_ARGB);
    Graphics2D g = image.createGraphics();
    g.setRenderingHint(RenderingHints.KEY_ANTIALIASING, RenderingHints.VALUE_ANTIALIAS_ON);
    g.setColor(Color.WHITE);
    g.fillOval(0, 0, SIZE, SIZE);
    g.setColor(colour);
    g.fillOval(3, 3, SIZE - 6, SIZE - 6);
    g.dispose();
    return image;
  }
}
