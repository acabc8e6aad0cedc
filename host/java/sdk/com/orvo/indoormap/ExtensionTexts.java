package com.orvo.indoormap;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.awt.Graphics2D;
import java.awt.font.TextLayout;
import java.awt.image.BufferedImage;

/**
 * Renders the extension texts the engine asks for into one bitmap and hands it back, on the GL
 * thread. {@link IndoorMap} runs it while extension objects are set.
 *
 * <p>After {@code jniDrawExtension} reports new requests, {@code jniGetOutDoorText} gives the texts
 * (each followed by ";") and their colours (0xAARRGGBB). The texts are laid out in rows of one
 * text height, left to right in request order, a text that does not fit the row's remaining width
 * starting a new row: the engine cuts the bitmap with the same packing from the widths alone. The
 * texts have the labels' style ({@link Java2DLabelPainter}): the same fonts, bold, with a white halo,
 * scaled to the row height.
 */
public final class ExtensionTexts {
  /** Width of the text bitmap in pixels. */
  public static final int TEXTURE_WIDTH = 1024;

  private final int textHeight;
  // The label style's size for rows of this height.
  private final float scale;

  /** The rendered texts: ARGB pixels, the width of each text and the bitmap size. */
  public static final class Result {
    /** The bitmap's ARGB pixels, row by row. */
    public final int[] pixels;
    /** Each text's width in pixels, in request order. */
    public final float[] widths;
    /** The height of a row of texts. */
    public final int textHeight;
    /** The bitmap's width in pixels. */
    public final int width;
    /** The bitmap's height in pixels. */
    public final int height;

    Result(int[] pixels, float[] widths, int textHeight, int width, int height) {
      this.pixels = pixels;
      this.widths = widths;
      this.textHeight = textHeight;
      this.width = width;
      this.height = height;
    }
  }

  /** Texts drawn textHeight pixels high (the engine scales them by the style's text size). */
  public ExtensionTexts(int textHeight) {
    if (textHeight <= 0) throw new IllegalArgumentException("text height must be positive");
    this.textHeight = textHeight;
    this.scale = textHeight / (float) Java2DLabelPainter.DESIGN_HEIGHT;
  }

  /**
   * Splits the engine's text list: each entry is followed by ";", so "a;;b;" holds "a", "" and "b".
   */
  public static String[] splitTexts(String list) {
    if (list == null || list.isEmpty()) return new String[0];
    String body = list.endsWith(";") ? list.substring(0, list.length() - 1) : list;
    return body.split(";", -1);
  }

  /** Renders the texts with their colours; a colour missing from the array draws opaque black. */
  public Result render(String[] texts, int[] colours) {
    float[] widths = new float[texts.length];
    TextLayout[] layouts = new TextLayout[texts.length];
    int[] xs = new int[texts.length];
    int[] ys = new int[texts.length];
    int x = 0;
    int y = 0;
    for (int i = 0; i < texts.length; i++) {
      int w = 0;
      if (!texts[i].isEmpty()) {
        layouts[i] = Java2DLabelPainter.layout(texts[i], scale);
        w = Math.min(TEXTURE_WIDTH, Java2DLabelPainter.width(layouts[i], scale));
      }
      if (x + w > TEXTURE_WIDTH) {
        x = 0;
        y += textHeight;
      }
      widths[i] = w;
      xs[i] = x;
      ys[i] = y;
      x += w;
    }

    int height = Math.max(textHeight, y + textHeight);
    BufferedImage image = new BufferedImage(TEXTURE_WIDTH, height, BufferedImage.TYPE_INT_ARGB);
    Graphics2D g = image.createGraphics();
    for (int i = 0; i < texts.length; i++) {
      if (widths[i] <= 0) continue;
      int argb = colours != null && i < colours.length ? colours[i] : 0xFF000000;
      g.setClip(xs[i], ys[i], (int) widths[i], textHeight);
      Java2DLabelPainter.draw(g, layouts[i], xs[i], ys[i], textHeight, scale, argb);
    }
    g.dispose();
    int[] pixels = image.getRGB(0, 0, TEXTURE_WIDTH, height, null, 0, TEXTURE_WIDTH);
    return new Result(pixels, widths, textHeight, TEXTURE_WIDTH, height);
  }

  /**
   * One round of the exchange on the GL thread: draws the extension geometry and, when the engine
   * asks for texts, renders and delivers them. Returns the number of texts delivered.
   */
  public int exchange() {
    int requests = IMJniWrapper.jniDrawExtension();
    if (requests <= 0) return 0;
    int[] colours = new int[requests];
    String[] texts = splitTexts(IMJniWrapper.jniGetOutDoorText(colours));
    Result r = render(texts, colours);
    IMJniWrapper.jniSetOutDoorText(r.pixels, r.widths, r.textHeight, r.width, r.height);
    return texts.length;
  }
}
