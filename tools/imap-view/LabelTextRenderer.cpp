/*
 * Turns text numbers requested by the engine into pixel blocks and their places in the text
 * texture. answer looks up each text and colour, has render draw it, and advances a cursor that
 * persists between calls, so later answers continue where earlier ones stopped. render uses layOut
 * to split the text into runs by font and place their glyphs on one line. setFloorTexts must come
 * before the requests for a floor, as it replaces the texts and rewinds the cursor.
 */
#include "LabelTextRenderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "RgbaPixels.h"
#include "TextRuns.h"

namespace imapview {

namespace {

constexpr double kLatinSize = 22.0;
constexpr double kChineseSize = 23.0;
// Serves both as pen width and as the margin on each side of the text.
constexpr double kHalo = 4.0;
constexpr uint32_t kDefaultColour = 0xFF333333;

// Unhinted outlines and fractional advances, as the host's rendering
// context asks for: widths then match the phone's to the sub-pixel.
cairo_scaled_font_t* scaledFont(cairo_font_face_t* face, double size) {
  // The identity matrix matches the untransformed context in render; scaling that context would
  // require a matching matrix here.
  cairo_matrix_t fontMatrix;
  cairo_matrix_t identity;
  cairo_matrix_init_scale(&fontMatrix, size, size);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_scaled_font_t* font = cairo_scaled_font_create(face, &fontMatrix, &identity, options);
  cairo_font_options_destroy(options);
  return font;
}

// A text laid out on one line from x = 0: its glyphs run by run, the widest
// ascent and descent of the fonts it uses, and its advance.
struct LineLayout {
  // Entry i of fonts belongs to entry i of glyphs. Each font is a reference released by the
  // destructor, so a copied layout would release it twice.
  std::vector<cairo_scaled_font_t*> fonts;
  std::vector<std::vector<cairo_glyph_t>> glyphs;
  double ascent = 0;
  double descent = 0;
  double advance = 0;

  ~LineLayout() {
    for (cairo_scaled_font_t* font : fonts) cairo_scaled_font_destroy(font);
  }
};

void layOut(const HostFonts& fonts, const std::string& text, LineLayout& line) {
  for (const TextRun& run : splitRuns(text, fonts)) {
    cairo_scaled_font_t* font = run.chinese ? scaledFont(fonts.chinese(), kChineseSize)
                                            : scaledFont(fonts.latin(), kLatinSize);
    line.fonts.push_back(font);
    cairo_font_extents_t extents;
    cairo_scaled_font_extents(font, &extents);
    line.ascent = std::max(line.ascent, extents.ascent);
    line.descent = std::max(line.descent, extents.descent);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    std::string piece = text.substr(run.start, run.length);
    std::vector<cairo_glyph_t> placed;
    // Starting at the advance so far puts each run right after the one before. On failure the run
    // keeps an empty glyph list, so the indices still match.
    if (cairo_scaled_font_text_to_glyphs(font, line.advance, 0, piece.data(),
                                         static_cast<int>(piece.size()), &glyphs, &count, nullptr,
                                         nullptr, nullptr) == CAIRO_STATUS_SUCCESS) {
      placed.assign(glyphs, glyphs + count);
      cairo_glyph_free(glyphs);
    }
    cairo_text_extents_t runExtents;
    cairo_scaled_font_text_extents(font, piece.c_str(), &runExtents);
    // The advance, unlike the ink width, counts spaces at the ends of a run.
    line.advance += runExtents.x_advance;
    line.glyphs.push_back(placed);
  }
}

}  // namespace

void LabelTextRenderer::setFloorTexts(std::vector<std::string> texts,
                                      std::vector<uint32_t> colours) {
  mTexts = std::move(texts);
  mColours = std::move(colours);
  mCursorX = 0;
  mCursorY = 0;
  mDelivered = 0;
}

LabelTextRenderer::Delivery LabelTextRenderer::answer(const int* requests, int count) {
  Delivery out;
  for (int i = 0; i < count; i++) {
    int text = requests[i];
    bool known = text >= 0 && static_cast<size_t>(text) < mTexts.size();
    // Checked apart from the text, since the two lists may differ in length.
    uint32_t colour =
        text >= 0 && static_cast<size_t>(text) < mColours.size() ? mColours[text] : kDefaultColour;
    // Unknown numbers are rendered too, so the reply keeps one block per request, in request
    // order.
    Block block = render(known ? mTexts[text] : std::string(), colour);
    // A block ending exactly at the edge still fits: at x 2000 a width of 48 stays, while 49
    // starts the next row, 34 lower.
    if (mCursorX + block.width > kTextureWidth) {
      mCursorX = 0;
      mCursorY += kLineHeight;
    }
    out.widths.push_back(static_cast<float>(block.width));
    out.rects.push_back(mCursorX);
    out.rects.push_back(mCursorY);
    out.rects.push_back(block.width);
    mCursorX += block.width;
    out.rgba.insert(out.rgba.end(), block.rgba.begin(), block.rgba.end());
  }
  // A negative count renders nothing and must not lower the total.
  mDelivered += count > 0 ? count : 0;
  return out;
}

LabelTextRenderer::Block LabelTextRenderer::render(const std::string& name, uint32_t argb) const {
  // An empty label still gets a block, one space wide.
  std::string text = name.empty() ? std::string(" ") : name;
  LineLayout line;
  layOut(mFonts, text, line);
  Block block;
  // Rounded up so the last column is not cut: an advance of 50.3 gives 59 pixels.
  block.width = static_cast<int>(std::ceil(line.advance + 2 * kHalo));
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, block.width, kLineHeight);
  cairo_t* cr = cairo_create(surface);
  // Centres the line in the row: ascent 21 and descent 5 give (34 - 26) / 2 + 21 = 25.
  double baseline = (kLineHeight - (line.ascent + line.descent)) / 2.0 + line.ascent;
  for (size_t r = 0; r < line.fonts.size(); r++) {
    std::vector<cairo_glyph_t> glyphs = line.glyphs[r];
    for (cairo_glyph_t& g : glyphs) {
      g.x += kHalo;
      g.y += baseline;
    }
    cairo_set_scaled_font(cr, line.fonts[r]);
    // All runs join one path, so the whole halo is painted before any letter; run by run, a halo
    // would cover its neighbour's glyphs.
    cairo_glyph_path(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  }
  // The halo is the outline stroked wide in translucent white, then the
  // glyphs are filled over it.
  cairo_set_source_rgba(cr, 1, 1, 1, 235 / 255.0);
  // Half the pen falls inside the outline and is covered by the fill, leaving 2 pixels visible
  // outside.
  cairo_set_line_width(cr, kHalo);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Preserve keeps the path for the fill below.
  cairo_stroke_preserve(cr);
  cairo_set_source_rgb(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                       (argb & 0xFF) / 255.0);
  cairo_fill(cr);
  cairo_destroy(cr);
  appendStraightRgba(surface, kLineHeight, block.rgba);
  cairo_surface_destroy(surface);
  return block;
}

}  // namespace imapview
