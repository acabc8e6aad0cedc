package com.orvo.host;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.awt.BasicStroke;
import java.awt.Color;
import java.awt.Font;
import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.Shape;
import java.awt.font.FontRenderContext;
import java.awt.font.TextAttribute;
import java.awt.font.TextLayout;
import java.awt.geom.AffineTransform;
import java.awt.image.BufferedImage;
import java.text.AttributedString;
import java.util.ArrayList;
import java.util.List;

/**
 * Renders the engine's label texts as a phone app does: the engine asks for
 * texts by number after each frame, the app draws each one into a block of
 * one text row and hands the blocks back, packed where the engine packs them
 * in its text texture.
 *
 * <p>Each label is one line: Latin runs in DejaVu Sans, Chinese runs in
 * WenQuanYi Micro Hei ("Amber Bank 琥珀银行"), in the style's text colour with a
 * white halo so it reads over any floor colour. One line keeps the engine's
 * size estimate (one row height per character) close to the real width, so
 * labels are not held back by an estimate far wider than their text. Call {@link #loadFloor()} after every floor load (it lists the
 * texts and sets the texture parameters) and {@link #answer(int[], int)} after
 * every frame.
 */
public final class TextRenderer {
  /** Height of one text row in the text texture; the engine scales by size / 30. */
  public static final int LINE_HEIGHT = 34;
  public static final int TEXTURE_WIDTH = 2048;
  public static final int TEXTURE_HEIGHT = 2048;

  private static final Font LATIN = new Font("DejaVu Sans", Font.BOLD, 22);
  private static final Font CHINESE = new Font("WenQuanYi Micro Hei", Font.BOLD, 23);
  private static final float HALO = 4f;
  private static final FontRenderContext CONTEXT = new FontRenderContext(null, true, true);

  private List<String> texts = new ArrayList<>();
  private int[] colours = new int[0];
  // Where the engine puts the next text: the same rule as its packing.
  private int cursorX;
  private int cursorY;
  private int delivered;

  /** The label texts of the floor just loaded, by text number. */
  public List<String> texts() {
    return texts;
  }

  /** Texts handed to the engine since the floor was loaded. */
  public int delivered() {
    return delivered;
  }

  /** Lists the floor's texts and colours and gives the engine a new text texture. */
  public void loadFloor() {
    texts = parseNames(IMJniWrapper.jniLoadFeatureNames());
    int n = texts.size();
    float[] sizes = new float[n];
    colours = new int[n];
    int[] values = new int[n];
    int[] counts = new int[n];
    IMJniWrapper.jniLoadFeatureAttrib(sizes, colours, values, counts);
    IMJniWrapper.jniSetTextureParas(LINE_HEIGHT, TEXTURE_WIDTH, TEXTURE_HEIGHT);
    cursorX = 0;
    cursorY = 0;
    delivered = 0;
  }

  /** Every name followed by " ;", as jniLoadFeatureNames lists them. */
  public static List<String> parseNames(String list) {
    List<String> names = new ArrayList<>();
    int at = 0;
    while (at < list.length()) {
      int end = list.indexOf(" ;", at);
      if (end < 0) break;
      names.add(list.substring(at, end));
      at = end + 2;
    }
    return names;
  }

  /** Renders the requested texts (text numbers) and delivers them. */
  public void answer(int[] requests, int count) {
    if (count <= 0) return;
    List<BufferedImage> blocks = new ArrayList<>();
    float[] widths = new float[count];
    int[] rects = new int[3 * count];
    int pixelCount = 0;
    for (int i = 0; i < count; i++) {
      int text = requests[i];
      String name = text >= 0 && text < texts.size() ? texts.get(text) : "";
      int colour = text >= 0 && text < colours.length ? colours[text] : 0xFF333333;
      BufferedImage block = render(name, colour);
      int w = block.getWidth();
      if (cursorX + w > TEXTURE_WIDTH) {
        cursorX = 0;
        cursorY += LINE_HEIGHT;
      }
      widths[i] = w;
      rects[3 * i] = cursorX;
      rects[3 * i + 1] = cursorY;
      rects[3 * i + 2] = w;
      cursorX += w;
      pixelCount += w * LINE_HEIGHT;
      blocks.add(block);
    }
    int[] pixels = new int[pixelCount];
    int at = 0;
    for (BufferedImage block : blocks) {
      block.getRGB(0, 0, block.getWidth(), LINE_HEIGHT, pixels, at, block.getWidth());
      at += block.getWidth() * LINE_HEIGHT;
    }
    IMJniWrapper.jniUpdateTextTexture(pixels, widths, rects);
    delivered += count;
  }

  /**
   * Draws frames, answering each frame's text requests, until the camera
   * rests and a few frames in a row asked for no text (labels that only fit
   * once their real size is known are tried on the following frames).
   * Returns the number of frames drawn.
   */
  public int drawUntilSettled(int maxFrames) {
    int[] requests = new int[4096];
    int frames = 0;
    int quiet = 0;
    while (quiet < 3 && frames < maxFrames) {
      IMJniWrapper.jniOperateBeforDraw();
      int n = IMJniWrapper.jniDrawFrame(requests);
      answer(requests, n);
      frames++;
      quiet = n == 0 && IMJniWrapper.jniGetAnimationDistance() == 0 ? quiet + 1 : 0;
    }
    return frames;
  }

  static boolean isChinese(int codePoint) {
    Character.UnicodeScript script = Character.UnicodeScript.of(codePoint);
    return script == Character.UnicodeScript.HAN
        || Character.UnicodeBlock.of(codePoint) == Character.UnicodeBlock.CJK_SYMBOLS_AND_PUNCTUATION
        || Character.UnicodeBlock.of(codePoint)
            == Character.UnicodeBlock.HALFWIDTH_AND_FULLWIDTH_FORMS;
  }

  // The text with each run in the font that has its glyphs.
  static AttributedString styled(String text) {
    AttributedString styled = new AttributedString(text);
    int start = 0;
    while (start < text.length()) {
      boolean chinese = isChinese(text.codePointAt(start));
      int end = start;
      while (end < text.length() && isChinese(text.codePointAt(end)) == chinese) {
        end += Character.charCount(text.codePointAt(end));
      }
      Font font = chinese || LATIN.canDisplayUpTo(text.substring(start, end)) != -1 ? CHINESE : LATIN;
      styled.addAttribute(TextAttribute.FONT, font, start, end);
      start = end;
    }
    return styled;
  }

  /** One block of LINE_HEIGHT rows holding the text, centred. */
  public static BufferedImage render(String name, int argb) {
    TextLayout layout = layout(name, 1f);
    int w = width(layout, 1f);
    BufferedImage block = new BufferedImage(w, LINE_HEIGHT, BufferedImage.TYPE_INT_ARGB);
    Graphics2D g = block.createGraphics();
    draw(g, layout, 0, 0, LINE_HEIGHT, 1f, argb);
    g.dispose();
    return block;
  }

  /**
   * The text laid out in the label fonts, scaled by {@code scale} (1 for rows
   * of LINE_HEIGHT pixels). Every text the host renders for the engine uses
   * this style, so extension texts read like labels.
   */
  static TextLayout layout(String name, float scale) {
    String text = name.isEmpty() ? " " : name;
    AttributedString styled = styled(text);
    if (scale != 1f) {
      AttributedString scaled = new AttributedString(text);
      java.text.AttributedCharacterIterator it = styled.getIterator();
      for (int start = 0; start < text.length(); start = it.getRunLimit()) {
        it.setIndex(start);
        Font font = (Font) it.getAttribute(TextAttribute.FONT);
        scaled.addAttribute(TextAttribute.FONT, font.deriveFont(font.getSize2D() * scale), start,
            it.getRunLimit());
      }
      styled = scaled;
    }
    return new TextLayout(styled.getIterator(), CONTEXT);
  }

  /** Pixels a text laid out at {@code scale} takes, its halo included. */
  static int width(TextLayout layout, float scale) {
    return (int) Math.ceil(layout.getAdvance() + 2 * HALO * scale);
  }

  /**
   * The halo also fills the gaps between words (and between a Latin and a
   * Chinese run), so a wall line under a label does not show through them
   * like a strike-through: each gap between the ink of two neighbouring
   * characters is covered at the height both of them share.
   */
  static void fillWordGaps(Graphics2D g, TextLayout layout, float x, float y, float halo) {
    java.awt.geom.Rectangle2D previous = null;
    for (int i = 0; i < layout.getCharacterCount(); i++) {
      java.awt.geom.Rectangle2D ink = layout.getBlackBoxBounds(i, i + 1).getBounds2D();
      if (ink.getWidth() <= 0 || ink.getHeight() <= 0) continue;
      if (previous != null && ink.getMinX() - previous.getMaxX() > halo / 2) {
        double top = Math.max(previous.getMinY(), ink.getMinY()) - halo / 2;
        double bottom = Math.min(previous.getMaxY(), ink.getMaxY()) + halo / 2;
        if (bottom > top) {
          g.fill(new java.awt.geom.Rectangle2D.Double(x + previous.getMaxX(), y + top,
              ink.getMinX() - previous.getMaxX(), bottom - top));
        }
      }
      previous = ink;
    }
  }

  /** Draws the text with its halo, vertically centred in the row at (x, top). */
  static void draw(Graphics2D g, TextLayout layout, float x, float top, int rowHeight, float scale,
      int argb) {
    g.setRenderingHint(RenderingHints.KEY_ANTIALIASING, RenderingHints.VALUE_ANTIALIAS_ON);
    g.setRenderingHint(RenderingHints.KEY_STROKE_CONTROL, RenderingHints.VALUE_STROKE_PURE);
    float textHeight = layout.getAscent() + layout.getDescent();
    float y = top + (rowHeight - textHeight) / 2f + layout.getAscent();
    Shape outline = layout.getOutline(AffineTransform.getTranslateInstance(x + HALO * scale, y));
    g.setColor(new Color(255, 255, 255, 235));
    g.setStroke(new BasicStroke(HALO * scale, BasicStroke.CAP_ROUND, BasicStroke.JOIN_ROUND));
    g.draw(outline);
    fillWordGaps(g, layout, x + HALO * scale, y, HALO * scale);
    g.setColor(new Color(argb | 0xFF000000, false));
    g.fill(outline);
  }
}
