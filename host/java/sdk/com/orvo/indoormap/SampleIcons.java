package com.orvo.indoormap;

import java.awt.BasicStroke;
import java.awt.Color;
import java.awt.Font;
import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.geom.Ellipse2D;
import java.awt.geom.GeneralPath;
import java.awt.geom.Line2D;
import java.awt.geom.Rectangle2D;
import java.awt.geom.RoundRectangle2D;
import java.awt.image.BufferedImage;
import java.util.List;

/**
 * The icons of the sample style drawn with Java2D, as a phone app would ship them: small
 * white pictograms on coloured discs, plus the marker images the engine uses
 * for the location point and the popups of selected shops, search results and
 * route ends. Everything is drawn with Java2D; no image file is read.
 *
 * <p>{@link #sampleAtlas()} lays the bitmaps out the way {@code jniSetIconsImage}
 * takes them ({@link IconAtlas}).
 */
public final class SampleIcons implements IconSet {
  /** Side of an ordinary icon in pixels. */
  public static final int ICON_SIZE = 32;

  /**
   * The icon names of the sample style and of the IMDF venue style (rooms of
   * schools, offices and labs), then the engine's marker images.
   */
  public static final String[] SAMPLE_NAMES = {
    "ic_fashion", "ic_shoes", "ic_jewellery", "ic_beauty", "ic_electronics", "ic_home",
    "ic_kids", "ic_sports", "ic_books", "ic_supermarket", "ic_restaurant", "ic_cafe",
    "ic_fastfood", "ic_cinema", "ic_arcade", "ic_ktv", "ic_escape", "ic_fitness", "ic_services",
    "ic_department",
    "ic_brand_freshway", "ic_brand_meridian", "ic_toilet", "ic_accessible", "ic_nursery",
    "ic_info", "ic_atm", "ic_lift", "ic_escalator", "ic_stairs", "ic_entrance", "ic_parking",
    "ic_classroom", "ic_lecture", "ic_office", "ic_meeting", "ic_lab", "ic_library", "ic_room",
    "ic_lobby", "ic_staff", "ic_marker", "ic_zone", "LocationUI", "SelectedUI", "SearchResult", "RouteStart", "RouteStop",
  };

  /** The sample set; its pictures are drawn when asked for. */
  public SampleIcons() {}

  /** The names of {@link #SAMPLE_NAMES}. */
  @Override
  public List<String> names() {
    return List.of(SAMPLE_NAMES);
  }

  /** The icon of that name; an unknown name gets a plain disc. */
  @Override
  public Bitmap icon(String name) {
    return Bitmap.of(paint(name));
  }

  /** The sample set packed as jniSetIconsImage takes it. */
  public static IconAtlas sampleAtlas() {
    return IconAtlas.of(new SampleIcons());
  }

  /** One icon or marker image by name. */
  public static BufferedImage paint(String name) {
    switch (name) {
      case "LocationUI":
        return locationDot();
      case "SelectedUI":
        return pin(new Color(0xE53935), false);
      case "SearchResult":
        return pin(new Color(0x1E88E5), false);
      case "RouteStart":
        return pin(new Color(0x43A047), false);
      case "RouteStop":
        return pin(new Color(0xF4511E), true);
      default:
        return pictogram(name);
    }
  }

  private static Graphics2D begin(BufferedImage image) {
    Graphics2D g = image.createGraphics();
    g.setRenderingHint(RenderingHints.KEY_ANTIALIASING, RenderingHints.VALUE_ANTIALIAS_ON);
    g.setRenderingHint(RenderingHints.KEY_STROKE_CONTROL, RenderingHints.VALUE_STROKE_PURE);
    g.setRenderingHint(RenderingHints.KEY_TEXT_ANTIALIASING,
        RenderingHints.VALUE_TEXT_ANTIALIAS_ON);
    return g;
  }

  // A disc in the category's colour with a white pictogram drawn on a 32-unit grid.
  private static BufferedImage pictogram(String name) {
    BufferedImage image = new BufferedImage(ICON_SIZE, ICON_SIZE, BufferedImage.TYPE_INT_ARGB);
    Graphics2D g = begin(image);
    g.setColor(new Color(255, 255, 255, 230));
    g.fill(new Ellipse2D.Float(0, 0, 32, 32));
    g.setColor(discColour(name));
    g.fill(new Ellipse2D.Float(1.5f, 1.5f, 29, 29));
    g.setColor(Color.WHITE);
    g.setStroke(new BasicStroke(2.2f, BasicStroke.CAP_ROUND, BasicStroke.JOIN_ROUND));
    drawGlyph(g, name);
    g.dispose();
    return image;
  }

  private static Color discColour(String name) {
    switch (name) {
      case "ic_fashion": case "ic_shoes": case "ic_jewellery": case "ic_beauty":
        return new Color(0xD81B60);
      case "ic_electronics": case "ic_home": case "ic_books":
        return new Color(0x3949AB);
      case "ic_kids": case "ic_sports": case "ic_fitness":
        return new Color(0xFB8C00);
      case "ic_supermarket": case "ic_brand_freshway":
        return new Color(0x2E7D32);
      case "ic_restaurant": case "ic_cafe": case "ic_fastfood":
        return new Color(0xE65100);
      case "ic_cinema": case "ic_arcade": case "ic_ktv": case "ic_escape":
      case "ic_department": case "ic_brand_meridian":
        return new Color(0x6A1B9A);
      case "ic_toilet": case "ic_accessible": case "ic_nursery": case "ic_info":
        return new Color(0x00838F);
      case "ic_atm": case "ic_services":
        return new Color(0x546E7A);
      case "ic_lift": case "ic_escalator": case "ic_stairs": case "ic_entrance":
      case "ic_parking":
        return new Color(0x1565C0);
      case "ic_classroom": case "ic_lecture": case "ic_library":
        return new Color(0x558B2F);
      case "ic_office": case "ic_meeting": case "ic_room":
        return new Color(0x455A64);
      case "ic_lab":
        return new Color(0x00897B);
      case "ic_lobby":
        return new Color(0x8D6E63);
      default:
        return new Color(0x757575);
    }
  }

  private static GeneralPath path(float... xy) {
    GeneralPath p = new GeneralPath();
    p.moveTo(xy[0], xy[1]);
    for (int i = 2; i + 1 < xy.length; i += 2) p.lineTo(xy[i], xy[i + 1]);
    return p;
  }

  private static void letter(Graphics2D g, String text, int size) {
    g.setFont(new Font("DejaVu Sans", Font.BOLD, size));
    var metrics = g.getFontMetrics();
    float x = 16 - metrics.stringWidth(text) / 2f;
    float y = 16 + (metrics.getAscent() - metrics.getDescent()) / 2f;
    g.drawString(text, x, y);
  }

  private static void drawGlyph(Graphics2D g, String name) {
    switch (name) {
      case "ic_fashion": { // a T-shirt
        GeneralPath shirt = path(11, 8, 7, 11, 9, 15, 11, 14, 11, 24, 21, 24, 21, 14, 23, 15, 25, 11,
            21, 8, 19, 10, 13, 10);
        shirt.closePath();
        g.fill(shirt);
        break;
      }
      case "ic_shoes": { // a sneaker
        GeneralPath shoe = path(7, 12, 7, 22, 25, 22, 25, 19, 17, 16, 13, 12);
        shoe.closePath();
        g.fill(shoe);
        break;
      }
      case "ic_jewellery": { // a cut diamond
        GeneralPath gem = path(10, 11, 22, 11, 26, 15, 16, 25, 6, 15);
        gem.closePath();
        g.fill(gem);
        break;
      }
      case "ic_beauty": // a lipstick
        g.fill(new RoundRectangle2D.Float(12, 17, 8, 9, 2, 2));
        g.fill(path(13, 17, 13, 10, 19, 7, 19, 17));
        break;
      case "ic_electronics": // a phone
        g.draw(new RoundRectangle2D.Float(11, 6, 10, 20, 3, 3));
        g.fill(new Ellipse2D.Float(15, 22, 2, 2));
        break;
      case "ic_home": { // a house
        GeneralPath house = path(6, 16, 16, 7, 26, 16, 23, 16, 23, 25, 9, 25, 9, 16);
        house.closePath();
        g.fill(house);
        break;
      }
      case "ic_kids": // a balloon on a string
        g.fill(new Ellipse2D.Float(10, 6, 12, 14));
        g.draw(new Line2D.Float(16, 20, 15, 27));
        break;
      case "ic_sports": // a ball
        g.draw(new Ellipse2D.Float(8, 8, 16, 16));
        g.draw(new Line2D.Float(8, 16, 24, 16));
        g.draw(new java.awt.geom.Arc2D.Float(11, 8, 10, 16, 90, 180, java.awt.geom.Arc2D.OPEN));
        break;
      case "ic_books": // an open book
        g.fill(path(16, 11, 7, 9, 7, 23, 16, 25));
        g.fill(path(16, 11, 25, 9, 25, 23, 16, 25));
        break;
      case "ic_supermarket": // a cart
        g.draw(path(6, 9, 9, 9, 12, 20, 23, 20, 25, 12, 10, 12));
        g.fill(new Ellipse2D.Float(12, 22, 3.5f, 3.5f));
        g.fill(new Ellipse2D.Float(20, 22, 3.5f, 3.5f));
        break;
      case "ic_restaurant": // fork and knife
        g.draw(new Line2D.Float(12, 7, 12, 25));
        g.draw(path(9, 7, 9, 13, 15, 13, 15, 7));
        g.fill(path(20, 7, 23, 9, 23, 17, 21, 17, 21, 25, 20, 25));
        break;
      case "ic_cafe": // a cup
        g.fill(new RoundRectangle2D.Float(8, 12, 13, 12, 4, 4));
        g.draw(new Ellipse2D.Float(19, 14, 6, 6));
        g.draw(new Line2D.Float(12, 6, 12, 9));
        g.draw(new Line2D.Float(17, 6, 17, 9));
        break;
      case "ic_fastfood": // a burger
        g.fill(new java.awt.geom.Arc2D.Float(7, 8, 18, 12, 0, 180, java.awt.geom.Arc2D.CHORD));
        g.fill(new Rectangle2D.Float(7, 16, 18, 3));
        g.fill(new RoundRectangle2D.Float(7, 21, 18, 4, 3, 3));
        break;
      case "ic_cinema": // a film frame
        g.draw(new Rectangle2D.Float(8, 9, 16, 14));
        for (int i = 0; i < 3; i++) {
          g.fill(new Rectangle2D.Float(9.5f + 5 * i, 10.5f, 3, 2));
          g.fill(new Rectangle2D.Float(9.5f + 5 * i, 19.5f, 3, 2));
        }
        break;
      case "ic_arcade": // a game pad
        g.fill(new RoundRectangle2D.Float(6, 11, 20, 11, 8, 8));
        g.setColor(discColour(name));
        g.fill(new Rectangle2D.Float(9.5f, 15.5f, 6, 2));
        g.fill(new Rectangle2D.Float(11.5f, 13.5f, 2, 6));
        g.fill(new Ellipse2D.Float(19, 13.5f, 2.5f, 2.5f));
        g.fill(new Ellipse2D.Float(21.5f, 17, 2.5f, 2.5f));
        g.setColor(Color.WHITE);
        break;
      case "ic_ktv": // a microphone
        g.fill(new RoundRectangle2D.Float(12.5f, 6, 7, 12, 7, 7));
        g.draw(new java.awt.geom.Arc2D.Float(9.5f, 9, 13, 13, 180, 180, java.awt.geom.Arc2D.OPEN));
        g.draw(new Line2D.Float(16, 22, 16, 26));
        g.draw(new Line2D.Float(12, 26, 20, 26));
        break;
      case "ic_escape": // a key
        g.draw(new Ellipse2D.Float(7, 9, 9, 9));
        g.draw(new Line2D.Float(16, 13.5f, 26, 13.5f));
        g.draw(new Line2D.Float(22, 13.5f, 22, 18));
        g.draw(new Line2D.Float(25, 13.5f, 25, 17));
        break;
      case "ic_fitness": // a dumbbell
        g.fill(new Rectangle2D.Float(6, 11, 4, 10));
        g.fill(new Rectangle2D.Float(22, 11, 4, 10));
        g.fill(new Rectangle2D.Float(10, 15, 12, 2));
        break;
      case "ic_services": // a wrench
        g.setStroke(new BasicStroke(3.5f, BasicStroke.CAP_ROUND, BasicStroke.JOIN_ROUND));
        g.draw(new Line2D.Float(10, 22, 19, 13));
        g.draw(new java.awt.geom.Arc2D.Float(16, 7, 9, 9, 200, 250, java.awt.geom.Arc2D.OPEN));
        break;
      case "ic_department": // a shopping bag
        g.fill(new RoundRectangle2D.Float(9, 13, 14, 13, 2, 2));
        g.draw(new java.awt.geom.Arc2D.Float(12, 7, 8, 10, 0, 180, java.awt.geom.Arc2D.OPEN));
        break;
      case "ic_brand_freshway": { // a leaf
        GeneralPath leaf = new GeneralPath();
        leaf.moveTo(8, 24);
        leaf.quadTo(8, 8, 25, 7);
        leaf.quadTo(24, 24, 8, 24);
        g.fill(leaf);
        break;
      }
      case "ic_brand_meridian": { // a star
        GeneralPath star = new GeneralPath();
        for (int i = 0; i < 10; i++) {
          double r = i % 2 == 0 ? 10 : 4.2;
          double a = Math.PI / 2 + i * Math.PI / 5;
          float x = (float) (16 + r * Math.cos(a));
          float y = (float) (17 - r * Math.sin(a));
          if (i == 0) star.moveTo(x, y);
          else star.lineTo(x, y);
        }
        star.closePath();
        g.fill(star);
        break;
      }
      case "ic_toilet": // two figures
        g.fill(new Ellipse2D.Float(9, 6, 4, 4));
        g.fill(new Rectangle2D.Float(9, 11, 4, 13));
        g.fill(new Ellipse2D.Float(19, 6, 4, 4));
        g.fill(path(21, 11, 25, 20, 17, 20));
        g.fill(new Rectangle2D.Float(19.5f, 20, 3, 4));
        g.draw(new Line2D.Float(16, 7, 16, 25));
        break;
      case "ic_accessible": // a wheelchair user
        g.fill(new Ellipse2D.Float(13, 5, 4, 4));
        g.draw(path(15, 11, 15, 18, 21, 18, 23, 24));
        g.draw(new java.awt.geom.Arc2D.Float(8, 14, 12, 12, 110, 260, java.awt.geom.Arc2D.OPEN));
        break;
      case "ic_nursery": // a baby bottle
        g.fill(new RoundRectangle2D.Float(11, 12, 10, 14, 4, 4));
        g.fill(new Rectangle2D.Float(12, 9, 8, 3));
        g.fill(new Ellipse2D.Float(14, 5, 4, 5));
        break;
      case "ic_info":
        letter(g, "i", 22);
        break;
      case "ic_atm":
        letter(g, "$", 20);
        break;
      case "ic_lift": // a car with arrows up and down
        g.draw(new Rectangle2D.Float(9, 7, 14, 18));
        g.fill(path(13, 14, 16, 10, 19, 14));
        g.fill(path(13, 18, 16, 22, 19, 18));
        break;
      case "ic_escalator": // a rising step line
        g.setStroke(new BasicStroke(2.6f, BasicStroke.CAP_ROUND, BasicStroke.JOIN_ROUND));
        g.draw(path(6, 23, 11, 23, 21, 11, 26, 11));
        g.fill(new Ellipse2D.Float(14, 8, 4, 4));
        break;
      case "ic_stairs":
        g.fill(path(7, 25, 7, 21, 12, 21, 12, 16, 17, 16, 17, 11, 22, 11, 22, 7, 26, 7, 26, 25));
        break;
      case "ic_entrance": // a door with an arrow into it
        g.draw(new Rectangle2D.Float(16, 7, 9, 18));
        g.draw(new Line2D.Float(6, 16, 14, 16));
        g.fill(path(11, 12, 15, 16, 11, 20));
        break;
      case "ic_parking":
        letter(g, "P", 20);
        break;
      case "ic_classroom": // a blackboard on its stand
        g.draw(new Rectangle2D.Float(7, 7, 18, 12));
        g.draw(new Line2D.Float(12, 19, 10, 26));
        g.draw(new Line2D.Float(20, 19, 22, 26));
        g.draw(new Line2D.Float(10, 11, 17, 11));
        break;
      case "ic_lecture": { // a graduation cap
        GeneralPath board = path(4, 13, 16, 8, 28, 13, 16, 18);
        board.closePath();
        g.fill(board);
        g.fill(path(10, 16, 10, 22, 16, 25, 22, 22, 22, 16, 16, 19));
        g.draw(new Line2D.Float(26, 14, 26, 21));
        break;
      }
      case "ic_office": // a briefcase
        g.fill(new RoundRectangle2D.Float(6, 12, 20, 13, 3, 3));
        g.draw(new RoundRectangle2D.Float(12.5f, 8, 7, 5, 2, 2));
        break;
      case "ic_meeting": // three people round a table
        g.fill(new Ellipse2D.Float(6, 8, 5, 5));
        g.fill(new Ellipse2D.Float(13.5f, 6, 5, 5));
        g.fill(new Ellipse2D.Float(21, 8, 5, 5));
        g.fill(new RoundRectangle2D.Float(5, 16, 22, 4, 2, 2));
        g.draw(new Line2D.Float(9, 20, 9, 26));
        g.draw(new Line2D.Float(23, 20, 23, 26));
        break;
      case "ic_lab": { // a flask
        GeneralPath flask = path(13, 6, 19, 6, 19, 8, 18, 8, 18, 14, 25, 25, 7, 25, 14, 14, 14, 8,
            13, 8);
        flask.closePath();
        g.fill(flask);
        break;
      }
      case "ic_library": // books on a shelf
        g.fill(new Rectangle2D.Float(7, 9, 4, 15));
        g.fill(new Rectangle2D.Float(12, 7, 4, 17));
        g.fill(path(17, 10, 21, 9, 25, 23, 21, 24));
        g.fill(new Rectangle2D.Float(6, 25, 20, 2));
        break;
      case "ic_room": // a door with its handle
        g.draw(new Rectangle2D.Float(10, 6, 12, 20));
        g.fill(new Ellipse2D.Float(17, 15, 3, 3));
        break;
      case "ic_lobby": // an armchair
        g.fill(new RoundRectangle2D.Float(9, 8, 14, 10, 3, 3));
        g.fill(new RoundRectangle2D.Float(6, 14, 20, 7, 3, 3));
        g.draw(new Line2D.Float(8, 21, 8, 25));
        g.draw(new Line2D.Float(24, 21, 24, 25));
        break;
      case "ic_staff": // a padlock: staff only
        g.fill(new RoundRectangle2D.Float(9, 15, 14, 11, 2, 2));
        g.draw(new java.awt.geom.Arc2D.Float(11, 7, 10, 12, 0, 180, java.awt.geom.Arc2D.OPEN));
        g.draw(new Line2D.Float(11, 13, 11, 15));
        g.draw(new Line2D.Float(21, 13, 21, 15));
        break;
      case "ic_zone": {
        g.setStroke(new BasicStroke(2f, BasicStroke.CAP_BUTT, BasicStroke.JOIN_MITER, 1f,
            new float[] {3f, 2f}, 0f));
        g.draw(new Rectangle2D.Float(8, 8, 16, 16));
        break;
      }
      default: // ic_marker and names the style does not know: a dot
        g.fill(new Ellipse2D.Float(11, 11, 10, 10));
        break;
    }
  }

  // A map pin standing on its lower tip, which is where the engine anchors
  // popups; the route end carries a flag instead of a dot.
  private static BufferedImage pin(Color colour, boolean flag) {
    BufferedImage image = new BufferedImage(36, 48, BufferedImage.TYPE_INT_ARGB);
    Graphics2D g = begin(image);
    GeneralPath body = new GeneralPath();
    body.moveTo(18, 47);
    body.curveTo(10, 34, 2, 27, 2, 17);
    body.curveTo(2, 7, 9, 1, 18, 1);
    body.curveTo(27, 1, 34, 7, 34, 17);
    body.curveTo(34, 27, 26, 34, 18, 47);
    body.closePath();
    g.setColor(colour.darker());
    g.fill(body);
    g.setColor(colour);
    g.translate(1.5, 1.5);
    g.scale(33.0 / 36.0, 44.0 / 48.0);
    g.fill(body);
    g.setTransform(new java.awt.geom.AffineTransform());
    g.setColor(Color.WHITE);
    if (flag) {
      g.fill(new Rectangle2D.Float(12, 8, 2.5f, 18));
      g.fill(path(14, 8, 25, 12, 14, 16));
    } else {
      g.fill(new Ellipse2D.Float(11, 10, 14, 14));
    }
    g.dispose();
    return image;
  }

  private static BufferedImage locationDot() {
    BufferedImage image = new BufferedImage(28, 28, BufferedImage.TYPE_INT_ARGB);
    Graphics2D g = begin(image);
    g.setColor(new Color(30, 136, 229, 70));
    g.fill(new Ellipse2D.Float(0, 0, 28, 28));
    g.setColor(Color.WHITE);
    g.fill(new Ellipse2D.Float(6, 6, 16, 16));
    g.setColor(new Color(0x1E88E5));
    g.fill(new Ellipse2D.Float(8.5f, 8.5f, 11, 11));
    g.dispose();
    return image;
  }
}
