package com.orvo.docs;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.awt.Color;
import java.awt.Font;
import java.awt.FontMetrics;
import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.image.BufferedImage;

/**
 * Renders the label texts the engine asks for and hands them back. The engine
 * draws no glyphs: it lists the texts of a floor, asks for the ones it places
 * in a frame, and copies the host's bitmaps into its text texture.
 */
public final class LabelTexts {
  static final int LINE_HEIGHT = 32;
  static final int TEXTURE_WIDTH = 2048;
  static final int TEXTURE_HEIGHT = 2048;

  private String[] names = new String[0];
  private int[] colours = new int[0];
  private int[] styleValues = new int[0];
  private int cursorX;
  private int cursorY;

  /** After every scene change: building load, floor switch, surface change. */
  public void floorLoaded() {
    // Text number t is position t of this list; every name ends with " ;".
    String list = IMJniWrapper.jniLoadFeatureNames();
    names = list.isEmpty() ? new String[0] : list.split(" ;");
    int n = names.length;
    float[] sizes = new float[n];
    colours = new int[n];
    styleValues = new int[n];
    int[] charCounts = new int[n];
    IMJniWrapper.jniLoadFeatureAttrib(sizes, colours, styleValues, charCounts);
    // A new, empty text texture: the engine packs texts into it from (0, 0).
    IMJniWrapper.jniSetTextureParas(LINE_HEIGHT, TEXTURE_WIDTH, TEXTURE_HEIGHT);
    cursorX = 0;
    cursorY = 0;
  }

  /** Renders the requested texts and delivers them, on the GL thread. */
  public void deliver(int[] requests, int count) {
    BufferedImage[] blocks = new BufferedImage[count];
    float[] widths = new float[count];
    int[] rects = new int[3 * count];
    int pixelCount = 0;
    for (int i = 0; i < count; i++) {
      int t = requests[i];
      blocks[i] = render(t < names.length ? names[t] : "", t < colours.length ? colours[t] : 0,
          t < styleValues.length && styleValues[t] == 1);
      int w = blocks[i].getWidth();
      widths[i] = w;
      // The engine packs the answers in rows of LINE_HEIGHT; the host puts
      // each bitmap where that packing puts it.
      if (cursorX + w > TEXTURE_WIDTH) {
        cursorX = 0;
        cursorY += LINE_HEIGHT;
      }
      rects[3 * i] = cursorX;
      rects[3 * i + 1] = cursorY;
      rects[3 * i + 2] = w;
      cursorX += w;
      pixelCount += w * LINE_HEIGHT;
    }
    // The blocks one after another, each row by row, one ARGB int per pixel.
    int[] pixels = new int[pixelCount];
    int offset = 0;
    for (BufferedImage block : blocks) {
      int w = block.getWidth();
      block.getRGB(0, 0, w, LINE_HEIGHT, pixels, offset, w);
      offset += w * LINE_HEIGHT;
    }
    IMJniWrapper.jniUpdateTextTexture(pixels, widths, rects);
  }

  private static BufferedImage render(String text, int argb, boolean bold) {
    Font font = new Font(Font.SANS_SERIF, bold ? Font.BOLD : Font.PLAIN, LINE_HEIGHT * 3 / 4);
    BufferedImage probe = new BufferedImage(1, 1, BufferedImage.TYPE_INT_ARGB);
    FontMetrics metrics = probe.createGraphics().getFontMetrics(font);
    int width = Math.max(1, Math.min(TEXTURE_WIDTH, metrics.stringWidth(text) + 4));
    BufferedImage block = new BufferedImage(width, LINE_HEIGHT, BufferedImage.TYPE_INT_ARGB);
    Graphics2D g = block.createGraphics();
    g.setRenderingHint(
        RenderingHints.KEY_TEXT_ANTIALIASING, RenderingHints.VALUE_TEXT_ANTIALIAS_ON);
    g.setFont(font);
    g.setColor(new Color(argb, true));
    int baseline = (LINE_HEIGHT - metrics.getHeight()) / 2 + metrics.getAscent();
    g.drawString(text, 2, baseline);
    g.dispose();
    return block;
  }
}
