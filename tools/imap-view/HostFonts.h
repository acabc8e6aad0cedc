// The two fonts the Java host draws label texts with, found through
// fontconfig and opened with FreeType for cairo: DejaVu Sans Bold for Latin
// text and WenQuanYi Micro Hei (emboldened, it has no bold face) for Chinese
// text and anything DejaVu cannot show. The viewer refuses to start without
// them rather than draw labels in some other font that the phone never uses.
#pragma once

#include <cairo.h>

#include <string>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct _FcCharSet FcCharSet;

namespace imapview {

class HostFonts {
 public:
  HostFonts() = default;
  ~HostFonts();
  HostFonts(const HostFonts&) = delete;
  HostFonts& operator=(const HostFonts&) = delete;

  // Finds and opens both fonts. False with a reason in error() when one is
  // missing (scripts/setup installs fonts-dejavu-core and fonts-wqy-microhei).
  bool open();
  const std::string& error() const { return mError; }

  cairo_font_face_t* latin() const { return mLatin; }
  cairo_font_face_t* chinese() const { return mChinese; }
  // True when the Latin font has a glyph for the code point.
  bool latinCovers(unsigned codePoint) const;

 private:
  bool openFace(const char* pattern, const char* family, FT_Face* face, FcCharSet** charset);

  FT_Library mLibrary = nullptr;
  FT_Face mLatinFace = nullptr;
  FT_Face mChineseFace = nullptr;
  FcCharSet* mLatinCharset = nullptr;
  FcCharSet* mChineseCharset = nullptr;
  cairo_font_face_t* mLatin = nullptr;
  cairo_font_face_t* mChinese = nullptr;
  std::string mError;
};

}  // namespace imapview
