package com.orvo.indoormap;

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

/**
 * Label texts painted with Java2D, for desktop hosts, kiosks and tests. Each
 * label is one line: Latin runs in DejaVu Sans, Chinese runs in WenQuanYi
 * Micro Hei ("Amber Bank 琥珀银行"), bold, in the style's text colour with a
 * white halo so that it reads over any floor colour. One line keeps the
 * engine's size estimate (one row height per character) close to the real
 * width, so labels are not held back by an estimate far wider than their
 * text. Fonts that are not installed fall back to Java's logical fonts.
 */
public final class Java2DLabelPainter implements LabelPainter {
  /** The row height the fonts are sized for; other heights scale them. */
  static final int DESIGN_HEIGHT = 34;

  private static final Font LATIN = new Font("DejaVu Sans", Font.BOLD, 22);
  private static final Font CHINESE = new Font("WenQuanYi Micro Hei", Font.BOLD, 23);
  private static final float HALO = 4f;
  private static final FontRenderContext CONTEXT = new FontRenderContext(null, true, true);

  /** The text in the label style (always bold), scaled to the row height. */
  @Override
  public Bitmap paint(String text, int argb, boolean bold, int lineHeight) {
    return Bitmap.of(render(text, argb, lineHeight));
  }

  /** One block of {@code lineHeight} rows holding the text, centred vertically. */
  public static BufferedImage render(String text, int argb, int lineHeight) {
    float scale = lineHeight / (float) DESIGN_HEIGHT;
    TextLayout layout = layout(text == null ? "" : text, scale);
    int w = Math.max(1, width(layout, scale));
    BufferedImage block = new BufferedImage(w, lineHeight, BufferedImage.TYPE_INT_ARGB);
    Graphics2D g = block.createGraphics();
    draw(g, layout, 0, 0, lineHeight, scale, argb);
    g.dispose();
    return block;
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

  /**
   * The text laid out in the label fonts, scaled by {@code scale} (1 for rows
   * of {@link #DESIGN_HEIGHT} pixels). Every text the host renders for the
   * engine uses this style, so extension texts read like labels.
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
