// Draws the icons of the sample style as the Java host ships them
// (host/java/.../IconPainter.java): white pictograms on coloured discs, and
// the marker images the engine uses for the location point and the popups
// of the selected shop, search results and route ends. Everything is drawn
// with cairo; no image file is read.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "HostFonts.h"

namespace imapview {

// What the engine's setIconsImage takes: the straight RGBA pixels of each
// icon one after another, their widths and heights, and the names joined
// with ';'.
struct IconAtlas {
  std::vector<unsigned char> rgba;
  std::vector<int> widths;
  std::vector<int> heights;
  std::string names;
  int count() const { return static_cast<int>(widths.size()); }
};

class IconPainter {
 public:
  // Side of an ordinary icon in pixels.
  static constexpr int kIconSize = 32;

  explicit IconPainter(const HostFonts& fonts) : mFonts(fonts) {}

  // The icon names of the sample style, then the engine's marker images.
  static const std::vector<std::string>& sampleNames();
  IconAtlas sampleAtlas() const;

 private:
  void paint(const std::string& name, IconAtlas& atlas) const;
  void pictogram(cairo_t* cr, const std::string& name) const;
  void glyph(cairo_t* cr, const std::string& name) const;
  void letter(cairo_t* cr, const char* text, double size) const;

  const HostFonts& mFonts;
};

}  // namespace imapview
