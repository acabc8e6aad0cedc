// Renders the engine's label texts the way the Java host does
// (host/java/.../TextRenderer.java): after each frame the engine asks for
// texts by number; each one is drawn as a single line into a block one text
// row high and handed back, packed where the engine packs it in its text
// texture.
//
// Latin runs are DejaVu Sans Bold 22 px, Chinese runs WenQuanYi Micro Hei
// 23 px (emboldened), in the style's text colour with a 4 px white halo so a
// label reads over any floor colour. A run the Latin font cannot show is set
// in the Chinese font, as Java's font fallback does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "HostFonts.h"

namespace imapview {

class LabelTextRenderer {
 public:
  // Height of one text row; the engine scales texts by their size / 30.
  static constexpr int kLineHeight = 34;
  static constexpr int kTextureWidth = 2048;
  static constexpr int kTextureHeight = 2048;

  // One rendered text: `width` x kLineHeight straight RGBA pixels.
  struct Block {
    int width = 0;
    std::vector<unsigned char> rgba;
  };

  // What the engine's updateTextTexture takes: the blocks one after another,
  // one width per text and one (x, y, width) triple per block.
  struct Delivery {
    std::vector<unsigned char> rgba;
    std::vector<float> widths;
    std::vector<int> rects;
  };

  explicit LabelTextRenderer(const HostFonts& fonts) : mFonts(fonts) {}

  // The label texts and colours (0xAARRGGBB) of the floor just loaded, by
  // text number; the engine's text texture starts empty again.
  void setFloorTexts(std::vector<std::string> texts, std::vector<uint32_t> colours);
  const std::vector<std::string>& texts() const { return mTexts; }
  // Texts delivered since the floor was loaded.
  int delivered() const { return mDelivered; }

  // Renders the requested text numbers and packs them: left to right, a new
  // row of kLineHeight when a text does not fit the row's remaining width,
  // the same rule the engine follows. An unknown number renders an empty text.
  Delivery answer(const int* requests, int count);

  // One text in one colour (the alpha of `argb` is ignored, as in the host).
  Block render(const std::string& text, uint32_t argb) const;

 private:
  const HostFonts& mFonts;
  std::vector<std::string> mTexts;
  std::vector<uint32_t> mColours;
  int mCursorX = 0;
  int mCursorY = 0;
  int mDelivered = 0;
};

}  // namespace imapview
