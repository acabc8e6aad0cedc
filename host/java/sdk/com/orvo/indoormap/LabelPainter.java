package com.orvo.indoormap;

/**
 * Paints the label texts the engine asks for (the engine draws no glyphs).
 * {@link Java2DLabelPainter} is the desktop implementation; an Android app
 * paints with its own {@code Canvas} and {@code Paint}. Called on the GL
 * thread, between frames, once per text the engine places.
 */
public interface LabelPainter {
  /**
   * One label text as a bitmap exactly {@code lineHeight} pixels high and as
   * wide as the text needs (the engine shows it at the width it gets, so a
   * text wider than the text texture, 2048 pixels, is cut there).
   *
   * @param text the label, one line, possibly mixing scripts ("Amber Bank 琥珀银行")
   * @param argb the style's text colour, 0xAARRGGBB
   * @param bold the style asks for a bold face (its first label parameter is 1)
   * @param lineHeight the height of a row of the text texture, in pixels
   */
  Bitmap paint(String text, int argb, boolean bold, int lineHeight);
}
