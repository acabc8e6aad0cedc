/*
 * Draws every icon of the atlas with cairo and collects pixels, sizes and names in one IconAtlas.
 * sampleAtlas walks sampleNames in order; for each name paint makes a fresh image, hands it to
 * pin, locationDot or pictogram, and appends the result. pictogram lays down the disc and sets the
 * white colour and pen that glyph then relies on. The shape helpers only add to the current path,
 * while colour and stroke only set state, so nothing shows until a cairo fill or stroke, which
 * also empties the path. The fonts are held by reference and must be open before an icon with a
 * letter is drawn.
 */
#include "IconPainter.h"

#include <cmath>
#include <initializer_list>

#include "RgbaPixels.h"

namespace imapview {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Takes the colour as 0xRRGGBB and ignores any higher bits; opacity comes from alpha alone, 0 to
// 255.
void colour(cairo_t* cr, unsigned rgb, int alpha = 255) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                        (rgb & 0xFF) / 255.0, alpha / 255.0);
}

// Java's Color.darker(): every channel times 0.7, truncated.
unsigned darker(unsigned rgb) {
  // Truncating each channel on its own matters for matching pixels: 0xE53935 gives 160.3, 39.9 and
  // 37.1, so 0xA02725.
  unsigned r = static_cast<unsigned>(((rgb >> 16) & 0xFF) * 0.7);
  unsigned g = static_cast<unsigned>(((rgb >> 8) & 0xFF) * 0.7);
  unsigned b = static_cast<unsigned>((rgb & 0xFF) * 0.7);
  return (r << 16) | (g << 8) | b;
}

// Sets the pen without drawing anything. The settings stay on the context until the next call.
void stroke(cairo_t* cr, double width, cairo_line_cap_t cap = CAIRO_LINE_CAP_ROUND,
            cairo_line_join_t join = CAIRO_LINE_JOIN_ROUND) {
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, cap);
  cairo_set_line_join(cr, join);
  // Zero dashes means a solid line, so a dash pattern set earlier does not carry over.
  cairo_set_dash(cr, nullptr, 0, 0);
}

// Shapes in Java2D's terms: a box (x, y, w, h) and, for arcs, degrees
// counter-clockwise from three o'clock as seen on screen.
void ellipse(cairo_t* cr, double x, double y, double w, double h) {
  // The unit circle is stretched to the box while the path is built, and the matrix is restored
  // before anyone strokes it. Stroking under the scale would make the line thicker along the
  // longer axis. Width and height must not be zero, as cairo cannot invert such a matrix.
  cairo_save(cr);
  cairo_translate(cr, x + w / 2, y + h / 2);
  cairo_scale(cr, w / 2, h / 2);
  // Without a new sub-path cairo would join the previous point to the circle's start with a
  // straight line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_close_path(cr);
  cairo_restore(cr);
}

void arc(cairo_t* cr, double x, double y, double w, double h, double start, double extent,
         bool chord) {
  cairo_save(cr);
  cairo_translate(cr, x + w / 2, y + h / 2);
  cairo_scale(cr, w / 2, h / 2);
  cairo_new_sub_path(cr);
  // The angles are negated because cairo's y axis points down and its angles grow clockwise. The
  // ball's seam, box (11, 8, 10, 16) from 90 over 180 degrees, runs from -90 to -270: from the top
  // (16, 8) through the left (11, 16) to the bottom (16, 24).
  double a0 = -start * kPi / 180;
  double a1 = -(start + extent) * kPi / 180;
  // The direction follows the sign of the extent; the wrong call would draw the rest of the
  // ellipse instead.
  if (extent >= 0) {
    cairo_arc_negative(cr, 0, 0, 1, a0, a1);
  } else {
    cairo_arc(cr, 0, 0, 1, a0, a1);
  }
  // Closing joins the two ends directly, giving a flat edge rather than a wedge to the centre.
  if (chord) cairo_close_path(cr);
  cairo_restore(cr);
}

// aw and ah are the full width and height of the corner ellipse, as in Java2D, so 3 means a radius
// of 1.5.
void roundRect(cairo_t* cr, double x, double y, double w, double h, double aw, double ah) {
  double rx = aw / 2;
  double ry = ah / 2;
  cairo_new_sub_path(cr);
  auto corner = [cr, rx, ry](double cx, double cy, double from) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, from, from + kPi / 2);
    cairo_restore(cr);
  };
  // The corners go clockwise from the top right. The straight sides are never drawn explicitly:
  // cairo_arc adds a line from the current point to its start, so this order must stay.
  corner(x + w - rx, y + ry, -kPi / 2);
  corner(x + w - rx, y + h - ry, 0);
  corner(x + rx, y + h - ry, kPi / 2);
  corner(x + rx, y + ry, kPi);
  cairo_close_path(cr);
}

// The list holds x, y pairs and needs at least one pair. Closing matters only for strokes, since a
// fill closes each outline by itself.
void polyline(cairo_t* cr, std::initializer_list<double> xy, bool close) {
  auto p = xy.begin();
  cairo_new_sub_path(cr);
  cairo_move_to(cr, p[0], p[1]);
  for (size_t i = 2; i + 1 < xy.size(); i += 2) cairo_line_to(cr, p[i], p[i + 1]);
  if (close) cairo_close_path(cr);
}

void line(cairo_t* cr, double x1, double y1, double x2, double y2) {
  cairo_new_sub_path(cr);
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
}

// A quadratic segment from the current point, as cairo has only cubics.
void quadTo(cairo_t* cr, double qx, double qy, double x, double y) {
  // Each cubic control point lies two thirds of the way from its end to the quadratic one. From
  // (8, 24) by way of (8, 8) to (25, 7) they are (8, 13.33) and (13.67, 7.67). The caller must
  // have set a current point.
  double x0, y0;
  cairo_get_current_point(cr, &x0, &y0);
  cairo_curve_to(cr, x0 + 2.0 / 3 * (qx - x0), y0 + 2.0 / 3 * (qy - y0), x + 2.0 / 3 * (qx - x),
                 y + 2.0 / 3 * (qy - y), x, y);
}

// Names are compared whole. ic_staff, ic_marker, ic_zone and unknown names match no group and get
// the grey at the end.
unsigned discColour(const std::string& n) {
  auto is = [&n](std::initializer_list<const char*> names) {
    for (const char* name : names) {
      if (n == name) return true;
    }
    return false;
  };
  if (is({"ic_fashion", "ic_shoes", "ic_jewellery", "ic_beauty"})) return 0xD81B60;
  if (is({"ic_electronics", "ic_home", "ic_books"})) return 0x3949AB;
  if (is({"ic_kids", "ic_sports", "ic_fitness"})) return 0xFB8C00;
  if (is({"ic_supermarket", "ic_brand_freshway"})) return 0x2E7D32;
  if (is({"ic_restaurant", "ic_cafe", "ic_fastfood"})) return 0xE65100;
  if (is({"ic_cinema", "ic_department", "ic_brand_meridian"})) return 0x6A1B9A;
  if (is({"ic_toilet", "ic_accessible", "ic_nursery", "ic_info"})) return 0x00838F;
  if (is({"ic_atm", "ic_services"})) return 0x546E7A;
  if (is({"ic_lift", "ic_escalator", "ic_stairs", "ic_entrance", "ic_parking"})) return 0x1565C0;
  if (is({"ic_classroom", "ic_lecture", "ic_library"})) return 0x558B2F;
  if (is({"ic_office", "ic_meeting", "ic_room"})) return 0x455A64;
  if (is({"ic_lab"})) return 0x00897B;
  if (is({"ic_lobby"})) return 0x8D6E63;
  return 0x757575;
}

// The image starts fully transparent. The caller owns both the surface and the context and must
// release both.
cairo_surface_t* newImage(int w, int h, cairo_t** cr) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  *cr = cairo_create(surface);
  cairo_set_antialias(*cr, CAIRO_ANTIALIAS_GRAY);
  return surface;
}

// A map pin standing on its lower tip, where the engine anchors popups; the
// route end carries a flag instead of a dot.
void pin(cairo_t* cr, unsigned rgb, bool flag) {
  // The outline is a path of its own because it is filled twice, and each fill uses it up.
  auto body = [cr]() {
    cairo_new_path(cr);
    cairo_move_to(cr, 18, 47);
    cairo_curve_to(cr, 10, 34, 2, 27, 2, 17);
    cairo_curve_to(cr, 2, 7, 9, 1, 18, 1);
    cairo_curve_to(cr, 27, 1, 34, 7, 34, 17);
    cairo_curve_to(cr, 34, 27, 26, 34, 18, 47);
    cairo_close_path(cr);
  };
  // The full-size body in the darker shade becomes the rim around the smaller one drawn over it.
  colour(cr, darker(rgb));
  body();
  cairo_fill(cr);
  cairo_save(cr);
  // Shift and scale together keep the pin centred: x 18 maps to 18 * 33/36 + 1.5 = 18, while the
  // tip moves from y 47 to about 44.6. That leaves a rim of about 1.3 pixels at the sides and 2.4
  // at the tip.
  cairo_translate(cr, 1.5, 1.5);
  cairo_scale(cr, 33.0 / 36.0, 44.0 / 48.0);
  colour(cr, rgb);
  body();
  cairo_fill(cr);
  cairo_restore(cr);
  colour(cr, 0xFFFFFF);
  cairo_new_path(cr);
  if (flag) {
    // Pole and cloth overlap by half a pixel but run the same way round, so the single fill leaves
    // no hole or seam.
    cairo_rectangle(cr, 12, 8, 2.5, 18);
    polyline(cr, {14, 8, 25, 12, 14, 16}, true);
  } else {
    ellipse(cr, 11, 10, 14, 14);
  }
  cairo_fill(cr);
}

void locationDot(cairo_t* cr) {
  // Three discs share the centre (14, 14) and go from largest to smallest, as each covers the
  // middle of the one before. The white one shows as a ring 2.5 pixels wide.
  colour(cr, 0x1E88E5, 70);
  ellipse(cr, 0, 0, 28, 28);
  cairo_fill(cr);
  colour(cr, 0xFFFFFF);
  ellipse(cr, 6, 6, 16, 16);
  cairo_fill(cr);
  colour(cr, 0x1E88E5);
  ellipse(cr, 8.5, 8.5, 11, 11);
  cairo_fill(cr);
}

}  // namespace

const std::vector<std::string>& IconPainter::sampleNames() {
  // Built on the first call and shared afterwards. The order fixes each icon's index in the atlas.
  static const std::vector<std::string> names = {
      "ic_fashion",        "ic_shoes",
      "ic_jewellery",      "ic_beauty",
      "ic_electronics",    "ic_home",
      "ic_kids",           "ic_sports",
      "ic_books",          "ic_supermarket",
      "ic_restaurant",     "ic_cafe",
      "ic_fastfood",       "ic_cinema",
      "ic_fitness",        "ic_services",
      "ic_department",     "ic_brand_freshway",
      "ic_brand_meridian", "ic_toilet",
      "ic_accessible",     "ic_nursery",
      "ic_info",           "ic_atm",
      "ic_lift",           "ic_escalator",
      "ic_stairs",         "ic_entrance",
      "ic_parking",        "ic_classroom",
      "ic_lecture",        "ic_office",
      "ic_meeting",        "ic_lab",
      "ic_library",        "ic_room",
      "ic_lobby",          "ic_staff",
      "ic_marker",         "ic_zone",
      "LocationUI",        "SelectedUI",
      "SearchResult",      "RouteStart",
      "RouteStop",
  };
  return names;
}

IconAtlas IconPainter::sampleAtlas() const {
  IconAtlas atlas;
  for (const std::string& name : sampleNames()) {
    // Pixels and sizes are added by paint and the name here, in the same pass, so index i means
    // the same icon in all of them.
    paint(name, atlas);
    // The separator goes before every name but the first, so the list has no trailing ';'.
    if (!atlas.names.empty()) atlas.names += ";";
    atlas.names += name;
  }
  return atlas;
}

void IconPainter::paint(const std::string& name, IconAtlas& atlas) const {
  bool marker =
      name == "SelectedUI" || name == "SearchResult" || name == "RouteStart" || name == "RouteStop";
  // Pins are 36 x 48, the location dot is 28 x 28 and other names, known or not, get the ordinary
  // square. The drawing code uses fixed coordinates, so a size changed here needs new shapes too.
  int w = marker ? 36 : name == "LocationUI" ? 28 : kIconSize;
  int h = marker ? 48 : name == "LocationUI" ? 28 : kIconSize;
  cairo_t* cr = nullptr;
  cairo_surface_t* surface = newImage(w, h, &cr);
  if (name == "LocationUI") {
    locationDot(cr);
  } else if (name == "SelectedUI") {
    pin(cr, 0xE53935, false);
  } else if (name == "SearchResult") {
    pin(cr, 0x1E88E5, false);
  } else if (name == "RouteStart") {
    pin(cr, 0x43A047, false);
  } else if (name == "RouteStop") {
    pin(cr, 0xF4511E, true);
  } else {
    pictogram(cr, name);
  }
  // The surface holds its own reference and outlives the context; it must stay alive until its
  // pixels are copied.
  cairo_destroy(cr);
  appendStraightRgba(surface, h, atlas.rgba);
  cairo_surface_destroy(surface);
  atlas.widths.push_back(w);
  atlas.heights.push_back(h);
}

// A disc in the category's colour with a white pictogram on a 32-unit grid.
void IconPainter::pictogram(cairo_t* cr, const std::string& name) const {
  // The nearly opaque white disc fills the image, and the coloured one, inset by 1.5, leaves it
  // visible as a thin rim.
  colour(cr, 0xFFFFFF, 230);
  ellipse(cr, 0, 0, 32, 32);
  cairo_fill(cr);
  colour(cr, discColour(name));
  ellipse(cr, 1.5, 1.5, 29, 29);
  cairo_fill(cr);
  // glyph sets no colour and mostly no pen, so both must be ready before it is called.
  colour(cr, 0xFFFFFF);
  stroke(cr, 2.2);
  glyph(cr, name);
}

// Draws in the current colour and centres by advance and font height, not by the ink of the
// letter.
void IconPainter::letter(cairo_t* cr, const char* text, double size) const {
  cairo_set_font_face(cr, mFonts.latin());
  cairo_set_font_size(cr, size);
  cairo_font_extents_t font;
  cairo_text_extents_t extents;
  cairo_font_extents(cr, &font);
  cairo_text_extents(cr, text, &extents);
  // Java's font metrics are whole pixels.
  double x = 16 - std::round(extents.x_advance) / 2;
  // Puts the middle of the ascent-descent span at y 16: an ascent of 20 and a descent of 5 give a
  // baseline at 23.5.
  double y = 16 + (std::round(font.ascent) - std::round(font.descent)) / 2;
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text);
}

void IconPainter::glyph(cairo_t* cr, const std::string& n) const {
  // Both helpers clear the path, so every shape after them starts afresh; shapes added before one
  // call are painted together.
  auto fill = [cr]() { cairo_fill(cr); };
  auto draw = [cr]() { cairo_stroke(cr); };
  cairo_new_path(cr);
  if (n == "ic_fashion") {  // a T-shirt
    polyline(cr, {11, 8,  7,  11, 9,  15, 11, 14, 11, 24, 21, 24,
                  21, 14, 23, 15, 25, 11, 21, 8,  19, 10, 13, 10},
             true);
    fill();
  } else if (n == "ic_shoes") {  // a sneaker
    polyline(cr, {7, 12, 7, 22, 25, 22, 25, 19, 17, 16, 13, 12}, true);
    fill();
  } else if (n == "ic_jewellery") {  // a cut diamond
    polyline(cr, {10, 11, 22, 11, 26, 15, 16, 25, 6, 15}, true);
    fill();
  } else if (n == "ic_beauty") {  // a lipstick
    roundRect(cr, 12, 17, 8, 9, 2, 2);
    fill();
    // Left open on purpose of filling: the fill joins the last point to the first. The uneven top
    // points make the slanted tip.
    polyline(cr, {13, 17, 13, 10, 19, 7, 19, 17}, false);
    fill();
  } else if (n == "ic_electronics") {  // a phone
    roundRect(cr, 11, 6, 10, 20, 3, 3);
    draw();
    ellipse(cr, 15, 22, 2, 2);
    fill();
  } else if (n == "ic_home") {  // a house
    polyline(cr, {6, 16, 16, 7, 26, 16, 23, 16, 23, 25, 9, 25, 9, 16}, true);
    fill();
  } else if (n == "ic_kids") {  // a balloon on a string
    ellipse(cr, 10, 6, 12, 14);
    fill();
    line(cr, 16, 20, 15, 27);
    draw();
  } else if (n == "ic_sports") {  // a ball
    ellipse(cr, 8, 8, 16, 16);
    draw();
    line(cr, 8, 16, 24, 16);
    draw();
    arc(cr, 11, 8, 10, 16, 90, 180, false);
    draw();
  } else if (n == "ic_books") {  // an open book
    polyline(cr, {16, 11, 7, 9, 7, 23, 16, 25}, false);
    fill();
    polyline(cr, {16, 11, 25, 9, 25, 23, 16, 25}, false);
    fill();
  } else if (n == "ic_supermarket") {  // a cart
    polyline(cr, {6, 9, 9, 9, 12, 20, 23, 20, 25, 12, 10, 12}, false);
    draw();
    ellipse(cr, 12, 22, 3.5, 3.5);
    fill();
    ellipse(cr, 20, 22, 3.5, 3.5);
    fill();
  } else if (n == "ic_restaurant") {  // fork and knife
    line(cr, 12, 7, 12, 25);
    draw();
    polyline(cr, {9, 7, 9, 13, 15, 13, 15, 7}, false);
    draw();
    polyline(cr, {20, 7, 23, 9, 23, 17, 21, 17, 21, 25, 20, 25}, false);
    fill();
  } else if (n == "ic_cafe") {  // a cup
    roundRect(cr, 8, 12, 13, 12, 4, 4);
    fill();
    // The handle is a whole ring whose left side merges into the cup, as both are white.
    ellipse(cr, 19, 14, 6, 6);
    draw();
    line(cr, 12, 6, 12, 9);
    draw();
    line(cr, 17, 6, 17, 9);
    draw();
  } else if (n == "ic_fastfood") {  // a burger
    arc(cr, 7, 8, 18, 12, 0, 180, true);
    fill();
    cairo_rectangle(cr, 7, 16, 18, 3);
    fill();
    roundRect(cr, 7, 21, 18, 4, 3, 3);
    fill();
  } else if (n == "ic_cinema") {  // a film frame
    cairo_rectangle(cr, 8, 9, 16, 14);
    draw();
    // Holes start at x 9.5, 14.5 and 19.5 in two rows, and one fill paints all six.
    for (int i = 0; i < 3; i++) {
      cairo_rectangle(cr, 9.5 + 5 * i, 10.5, 3, 2);
      cairo_rectangle(cr, 9.5 + 5 * i, 19.5, 3, 2);
    }
    fill();
  } else if (n == "ic_fitness") {  // a dumbbell
    cairo_rectangle(cr, 6, 11, 4, 10);
    cairo_rectangle(cr, 22, 11, 4, 10);
    cairo_rectangle(cr, 10, 15, 12, 2);
    fill();
  } else if (n == "ic_services") {  // a wrench
    stroke(cr, 3.5);
    line(cr, 10, 22, 19, 13);
    draw();
    // Runs from 200 to 450 degrees, leaving the jaw open between 90 and 200, towards the upper
    // left.
    arc(cr, 16, 7, 9, 9, 200, 250, false);
    draw();
  } else if (n == "ic_department") {  // a shopping bag
    roundRect(cr, 9, 13, 14, 13, 2, 2);
    fill();
    // The handle ends at y 12, one pixel above the bag; the round caps of the 2.2 pen bridge the
    // gap.
    arc(cr, 12, 7, 8, 10, 0, 180, false);
    draw();
  } else if (n == "ic_brand_freshway") {  // a leaf
    // quadTo starts from the current point, so this move is required.
    cairo_move_to(cr, 8, 24);
    quadTo(cr, 8, 8, 25, 7);
    quadTo(cr, 24, 24, 8, 24);
    fill();
  } else if (n == "ic_brand_meridian") {  // a star
    // Ten corners 36 degrees apart alternate between radius 10 and 4.2. The first is the top point
    // (16, 7), the second about (13.5, 13.6). The centre is at y 17 because the star reaches 10 up
    // but only 8.1 down.
    for (int i = 0; i < 10; i++) {
      double r = i % 2 == 0 ? 10 : 4.2;
      double a = kPi / 2 + i * kPi / 5;
      double x = static_cast<float>(16 + r * std::cos(a));
      double y = static_cast<float>(17 - r * std::sin(a));
      if (i == 0) {
        cairo_move_to(cr, x, y);
      } else {
        cairo_line_to(cr, x, y);
      }
    }
    cairo_close_path(cr);
    fill();
  } else if (n == "ic_toilet") {  // two figures
    ellipse(cr, 9, 6, 4, 4);
    cairo_rectangle(cr, 9, 11, 4, 13);
    ellipse(cr, 19, 6, 4, 4);
    fill();
    polyline(cr, {21, 11, 25, 20, 17, 20}, false);
    cairo_rectangle(cr, 19.5, 20, 3, 4);
    fill();
    line(cr, 16, 7, 16, 25);
    draw();
  } else if (n == "ic_accessible") {  // a wheelchair user
    ellipse(cr, 13, 5, 4, 4);
    fill();
    polyline(cr, {15, 11, 15, 18, 21, 18, 23, 24}, false);
    draw();
    // Covers 110 to 370 degrees, so the wheel is open at the upper right, where the seat is.
    arc(cr, 8, 14, 12, 12, 110, 260, false);
    draw();
  } else if (n == "ic_nursery") {  // a baby bottle
    roundRect(cr, 11, 12, 10, 14, 4, 4);
    cairo_rectangle(cr, 12, 9, 8, 3);
    ellipse(cr, 14, 5, 4, 5);
    fill();
  } else if (n == "ic_info") {
    letter(cr, "i", 22);
  } else if (n == "ic_atm") {
    letter(cr, "$", 20);
  } else if (n == "ic_lift") {  // a car with arrows up and down
    cairo_rectangle(cr, 9, 7, 14, 18);
    draw();
    // Stroked these would be chevrons; filling closes them into solid arrowheads.
    polyline(cr, {13, 14, 16, 10, 19, 14}, false);
    polyline(cr, {13, 18, 16, 22, 19, 18}, false);
    fill();
  } else if (n == "ic_escalator") {  // a rising step line
    stroke(cr, 2.6);
    polyline(cr, {6, 23, 11, 23, 21, 11, 26, 11}, false);
    draw();
    ellipse(cr, 14, 8, 4, 4);
    fill();
  } else if (n == "ic_stairs") {
    polyline(cr, {7, 25, 7, 21, 12, 21, 12, 16, 17, 16, 17, 11, 22, 11, 22, 7, 26, 7, 26, 25},
             false);
    fill();
  } else if (n == "ic_entrance") {  // a door with an arrow into it
    cairo_rectangle(cr, 16, 7, 9, 18);
    draw();
    line(cr, 6, 16, 14, 16);
    draw();
    polyline(cr, {11, 12, 15, 16, 11, 20}, false);
    fill();
  } else if (n == "ic_parking") {
    letter(cr, "P", 20);
  } else if (n == "ic_classroom") {  // a blackboard on its stand
    cairo_rectangle(cr, 7, 7, 18, 12);
    line(cr, 12, 19, 10, 26);
    line(cr, 20, 19, 22, 26);
    line(cr, 10, 11, 17, 11);
    draw();
  } else if (n == "ic_lecture") {  // a graduation cap
    polyline(cr, {4, 13, 16, 8, 28, 13, 16, 18}, true);
    fill();
    polyline(cr, {10, 16, 10, 22, 16, 25, 22, 22, 22, 16, 16, 19}, false);
    fill();
    line(cr, 26, 14, 26, 21);
    draw();
  } else if (n == "ic_office") {  // a briefcase
    roundRect(cr, 6, 12, 20, 13, 3, 3);
    fill();
    roundRect(cr, 12.5, 8, 7, 5, 2, 2);
    draw();
  } else if (n == "ic_meeting") {  // three people round a table
    ellipse(cr, 6, 8, 5, 5);
    fill();
    ellipse(cr, 13.5, 6, 5, 5);
    fill();
    ellipse(cr, 21, 8, 5, 5);
    fill();
    roundRect(cr, 5, 16, 22, 4, 2, 2);
    fill();
    line(cr, 9, 20, 9, 26);
    line(cr, 23, 20, 23, 26);
    draw();
  } else if (n == "ic_lab") {  // a flask
    polyline(cr, {13, 6, 19, 6, 19, 8, 18, 8, 18, 14, 25, 25, 7, 25, 14, 14, 14, 8, 13, 8}, true);
    fill();
  } else if (n == "ic_library") {  // books on a shelf
    cairo_rectangle(cr, 7, 9, 4, 15);
    cairo_rectangle(cr, 12, 7, 4, 17);
    fill();
    polyline(cr, {17, 10, 21, 9, 25, 23, 21, 24}, false);
    fill();
    cairo_rectangle(cr, 6, 25, 20, 2);
    fill();
  } else if (n == "ic_room") {  // a door with its handle
    cairo_rectangle(cr, 10, 6, 12, 20);
    draw();
    ellipse(cr, 17, 15, 3, 3);
    fill();
  } else if (n == "ic_lobby") {  // an armchair
    roundRect(cr, 9, 8, 14, 10, 3, 3);
    fill();
    roundRect(cr, 6, 14, 20, 7, 3, 3);
    fill();
    line(cr, 8, 21, 8, 25);
    line(cr, 24, 21, 24, 25);
    draw();
  } else if (n == "ic_staff") {  // a padlock: staff only
    roundRect(cr, 9, 15, 14, 11, 2, 2);
    fill();
    arc(cr, 11, 7, 10, 12, 0, 180, false);
    draw();
    // The shackle's arc ends at y 13, so two short posts carry it down to the body at 15.
    line(cr, 11, 13, 11, 15);
    line(cr, 21, 13, 21, 15);
    draw();
  } else if (n == "ic_zone") {
    // Butt caps keep the dashes apart: round caps on a 2 pixel pen add 1 pixel at each end and
    // would close the 2 pixel gaps.
    stroke(cr, 2, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_MITER);
    const double dash[] = {3, 2};
    // Must follow the stroke call, which clears dashes.
    cairo_set_dash(cr, dash, 2, 0);
    cairo_rectangle(cr, 8, 8, 16, 16);
    draw();
  } else {  // ic_marker and names the style does not know: a dot
    ellipse(cr, 11, 11, 10, 10);
    fill();
  }
}

}  // namespace imapview
