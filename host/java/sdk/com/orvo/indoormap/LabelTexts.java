package com.orvo.indoormap;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.util.ArrayList;
import java.util.List;

/**
 * The label text exchange with the engine, on the GL thread: after each
 * scene change (a building load, floor switch or surface change) it lists
 * the floor's texts and gives the engine a fresh text texture
 * ({@link #loadFloor()}); after each frame it paints the texts the frame
 * asked for with a {@link LabelPainter} and hands them back, packed where
 * the engine packs them ({@link #answer(int[], int)}). {@link IndoorMap}
 * runs it for you; use it directly only when you drive the natives
 * yourself.
 */
public final class LabelTexts {
  /** Height of one text row in the text texture; the engine scales by size / 30. */
  public static final int LINE_HEIGHT = 34;
  /** Sides of the text texture: 60 rows of texts, far more than a floor shows at once. */
  public static final int TEXTURE_WIDTH = 2048;
  /** Height of the text texture. */
  public static final int TEXTURE_HEIGHT = 2048;
  /** Room for the text requests of one frame; more wait for the next frame. */
  public static final int MAX_REQUESTS = 4096;

  private final LabelPainter painter;
  private final int[] requests = new int[MAX_REQUESTS];
  private List<String> texts = new ArrayList<>();
  private int[] colours = new int[0];
  private int[] styleValues = new int[0];
  // Where the engine puts the next text: the same rule as its packing.
  private int cursorX;
  private int cursorY;
  private int delivered;

  /** Texts painted with {@link Java2DLabelPainter}. */
  public LabelTexts() {
    this(new Java2DLabelPainter());
  }

  /** Texts painted by the app's painter. */
  public LabelTexts(LabelPainter painter) {
    if (painter == null) throw new IllegalArgumentException("painter is null");
    this.painter = painter;
  }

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
    styleValues = new int[n];
    int[] counts = new int[n];
    IMJniWrapper.jniLoadFeatureAttrib(sizes, colours, styleValues, counts);
    IMJniWrapper.jniSetTextureParas(LINE_HEIGHT, TEXTURE_WIDTH, TEXTURE_HEIGHT);
    cursorX = 0;
    cursorY = 0;
    delivered = 0;
  }

  /** Every name followed by " ;", as jniLoadFeatureNames lists them. */
  public static List<String> parseNames(String list) {
    List<String> names = new ArrayList<>();
    int at = 0;
    while (list != null && at < list.length()) {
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
    Bitmap[] blocks = new Bitmap[count];
    float[] widths = new float[count];
    int[] rects = new int[3 * count];
    int pixelCount = 0;
    for (int i = 0; i < count; i++) {
      int text = requests[i];
      boolean known = text >= 0 && text < texts.size();
      String name = known ? texts.get(text) : "";
      int colour = known && text < colours.length ? colours[text] : 0xFF333333;
      boolean bold = known && text < styleValues.length && styleValues[text] == 1;
      Bitmap block = fit(painter.paint(name, colour, bold, LINE_HEIGHT));
      int w = block.width;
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
      blocks[i] = block;
    }
    int[] pixels = new int[pixelCount];
    int at = 0;
    for (Bitmap block : blocks) {
      System.arraycopy(block.argb, 0, pixels, at, block.argb.length);
      at += block.argb.length;
    }
    IMJniWrapper.jniUpdateTextTexture(pixels, widths, rects);
    delivered += count;
  }

  // A painter's block cut or padded to one row and at most the texture's
  // width, so that the packing stays the engine's.
  private static Bitmap fit(Bitmap block) {
    if (block.height == LINE_HEIGHT && block.width <= TEXTURE_WIDTH) return block;
    int w = Math.min(block.width, TEXTURE_WIDTH);
    int[] pixels = new int[w * LINE_HEIGHT];
    for (int y = 0; y < Math.min(LINE_HEIGHT, block.height); y++) {
      System.arraycopy(block.argb, y * block.width, pixels, y * w, w);
    }
    return new Bitmap(w, LINE_HEIGHT, pixels);
  }

  /**
   * One frame with its text exchange: jniOperateBeforDraw, jniDrawFrame, and
   * the texts it asked for. Returns how many texts it asked for.
   */
  public int drawFrame() {
    IMJniWrapper.jniOperateBeforDraw();
    return drawPrepared();
  }

  /**
   * jniDrawFrame and the texts it asked for, after the app called
   * jniOperateBeforDraw itself (it clears the frame, so whatever is drawn
   * between the two, such as the extension objects of jniDrawExtension, must
   * come after it). Returns how many texts the frame asked for.
   */
  public int drawPrepared() {
    int n = IMJniWrapper.jniDrawFrame(requests);
    answer(requests, n);
    return n;
  }

  /**
   * Draws frames, answering each frame's text requests, until the camera
   * rests and a few frames in a row asked for no text (labels that only fit
   * once their real size is known are tried on the following frames).
   * Returns the number of frames drawn.
   */
  public int drawUntilSettled(int maxFrames) {
    int frames = 0;
    int quiet = 0;
    while (quiet < 3 && frames < maxFrames) {
      int n = drawFrame();
      frames++;
      quiet = n == 0 && IMJniWrapper.jniGetAnimationDistance() == 0 ? quiet + 1 : 0;
    }
    return frames;
  }
}
