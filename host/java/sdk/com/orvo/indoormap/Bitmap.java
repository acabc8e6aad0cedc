package com.orvo.indoormap;

/**
 * An image as the engine takes it: ARGB pixels (0xAARRGGBB, one int each),
 * row by row from the top left. Label texts and icons reach the engine in
 * this form on every platform; Java2D and Android bitmaps convert to it with
 * their own {@code getRGB}/{@code getPixels}.
 */
public final class Bitmap {
  /** Width in pixels, at least 1. */
  public final int width;
  /** Height in pixels, at least 1. */
  public final int height;
  /** width × height ARGB pixels, top row first. */
  public final int[] argb;

  /**
   * @throws IllegalArgumentException when a side is not positive or the
   *     pixels do not hold width × height values
   */
  public Bitmap(int width, int height, int[] argb) {
    if (width <= 0 || height <= 0) {
      throw new IllegalArgumentException("bitmap sides must be positive: " + width + " x " + height);
    }
    if (argb == null || argb.length != (long) width * height) {
      throw new IllegalArgumentException("a " + width + " x " + height + " bitmap needs "
          + (long) width * height + " pixels, got " + (argb == null ? "null" : argb.length));
    }
    this.width = width;
    this.height = height;
    this.argb = argb;
  }

  /** The pixels of a Java2D image. */
  public static Bitmap of(java.awt.image.BufferedImage image) {
    int w = image.getWidth(), h = image.getHeight();
    return new Bitmap(w, h, image.getRGB(0, 0, w, h, null, 0, w));
  }

  /** The pixels as a Java2D image (a copy). */
  public java.awt.image.BufferedImage toImage() {
    java.awt.image.BufferedImage image =
        new java.awt.image.BufferedImage(width, height, java.awt.image.BufferedImage.TYPE_INT_ARGB);
    image.setRGB(0, 0, width, height, argb, 0, width);
    return image;
  }
}
