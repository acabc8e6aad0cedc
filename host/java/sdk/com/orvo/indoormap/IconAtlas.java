package com.orvo.indoormap;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.util.List;

/**
 * Icons in the layout {@link IMJniWrapper#jniSetIconsImage} takes: the ARGB
 * pixels of each icon one after another (each row by row), their widths and
 * heights, and their names joined by ';'. The engine packs them, in this
 * order, into rows of a 1024 × 1024 atlas; what falls outside it is cut.
 */
public final class IconAtlas {
  /** The icons' ARGB pixels, one icon after another, each row by row. */
  public final int[] pixels;
  /** Each icon's width in pixels. */
  public final int[] widths;
  /** Each icon's height in pixels. */
  public final int[] heights;
  /** The names joined by ";", in the icons' order. */
  public final String names;

  private IconAtlas(int[] pixels, int[] widths, int[] heights, String names) {
    this.pixels = pixels;
    this.widths = widths;
    this.heights = heights;
    this.names = names;
  }

  /** Every icon of the set, in its order. */
  public static IconAtlas of(IconSet icons) {
    List<String> names = icons.names();
    Bitmap[] bitmaps = new Bitmap[names.size()];
    long total = 0;
    for (int i = 0; i < bitmaps.length; i++) {
      String name = names.get(i);
      if (name == null || name.isEmpty() || name.indexOf(';') >= 0) {
        throw new IllegalArgumentException("icon name must be non-empty without ';': " + name);
      }
      bitmaps[i] = icons.icon(name);
      total += (long) bitmaps[i].width * bitmaps[i].height;
    }
    if (total > Integer.MAX_VALUE) throw new IllegalArgumentException("icons too large");
    int[] pixels = new int[(int) total];
    int[] widths = new int[bitmaps.length];
    int[] heights = new int[bitmaps.length];
    int at = 0;
    for (int i = 0; i < bitmaps.length; i++) {
      widths[i] = bitmaps[i].width;
      heights[i] = bitmaps[i].height;
      System.arraycopy(bitmaps[i].argb, 0, pixels, at, bitmaps[i].argb.length);
      at += bitmaps[i].argb.length;
    }
    return new IconAtlas(pixels, widths, heights, String.join(";", names));
  }

  /** The number of icons. */
  public int count() {
    return widths.length;
  }

  /**
   * Hands the icons to the engine (any thread; after every style load, since
   * it writes each icon's place into the loaded styles). The engine converts
   * the pixel array in place, so this sends a copy and the atlas can be
   * installed again.
   */
  public void install() {
    IMJniWrapper.jniSetIconsImage(pixels.clone(), widths, heights, count(), names);
  }
}
