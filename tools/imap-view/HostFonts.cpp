#include "HostFonts.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

namespace imapview {

namespace {

// cairo keeps the FreeType face until the font face dies; this key ties the
// face's release to it.
const cairo_user_data_key_t kFaceKey = {};

void releaseFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

}  // namespace

HostFonts::~HostFonts() {
  // cairo's font faces own their FreeType faces (see kFaceKey); those must
  // go before the library.
  if (mLatin != nullptr) cairo_font_face_destroy(mLatin);
  if (mChinese != nullptr) cairo_font_face_destroy(mChinese);
  // A face opened before a later step failed has no font face to own it.
  if (mLatin == nullptr && mLatinFace != nullptr) FT_Done_Face(mLatinFace);
  if (mChinese == nullptr && mChineseFace != nullptr) FT_Done_Face(mChineseFace);
  if (mLatinCharset != nullptr) FcCharSetDestroy(mLatinCharset);
  if (mChineseCharset != nullptr) FcCharSetDestroy(mChineseCharset);
  // Faces cached by cairo's glyph caches are released with its static data.
  cairo_debug_reset_static_data();
  if (mLibrary != nullptr) FT_Done_FreeType(mLibrary);
  FcFini();
}

bool HostFonts::open() {
  if (FT_Init_FreeType(&mLibrary) != 0) {
    mError = "FreeType does not start";
    return false;
  }
  if (!openFace("DejaVu Sans:bold", "DejaVu Sans", &mLatinFace, &mLatinCharset)) return false;
  if (!openFace("WenQuanYi Micro Hei", "WenQuanYi Micro Hei", &mChineseFace, &mChineseCharset)) {
    return false;
  }
  mLatin = cairo_ft_font_face_create_for_ft_face(mLatinFace, 0);
  cairo_font_face_set_user_data(mLatin, &kFaceKey, mLatinFace, releaseFace);
  mChinese = cairo_ft_font_face_create_for_ft_face(mChineseFace, 0);
  cairo_font_face_set_user_data(mChinese, &kFaceKey, mChineseFace, releaseFace);
  // The Java host asks for a bold Chinese font it does not have and gets
  // the regular face emboldened; so do we.
  cairo_ft_font_face_set_synthesize(mChinese, CAIRO_FT_SYNTHESIZE_BOLD);
  return true;
}

bool HostFonts::latinCovers(unsigned codePoint) const {
  return mLatinCharset != nullptr && FcCharSetHasChar(mLatinCharset, codePoint);
}

// Asks fontconfig for the pattern and accepts only the named family: a
// substitute would change every label's width.
bool HostFonts::openFace(const char* pattern, const char* family, FT_Face* face,
                         FcCharSet** charset) {
  FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
  FcDefaultSubstitute(wanted);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, wanted, &result);
  FcPatternDestroy(wanted);
  FcChar8* foundFamily = nullptr;
  FcChar8* file = nullptr;
  int index = 0;
  FcCharSet* found = nullptr;
  bool ok = match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &foundFamily) == 0 &&
            strcmp(reinterpret_cast<const char*>(foundFamily), family) == 0 &&
            FcPatternGetString(match, FC_FILE, 0, &file) == 0 &&
            FcPatternGetInteger(match, FC_INDEX, 0, &index) == 0 &&
            FcPatternGetCharSet(match, FC_CHARSET, 0, &found) == 0;
  if (ok && FT_New_Face(mLibrary, reinterpret_cast<const char*>(file), index, face) != 0) {
    mError = std::string("cannot open ") + reinterpret_cast<const char*>(file);
    ok = false;
  } else if (!ok) {
    mError = std::string("font \"") + family + "\" not found (scripts/setup installs it)";
  }
  if (ok) *charset = FcCharSetCopy(found);
  if (match != nullptr) FcPatternDestroy(match);
  return ok;
}

}  // namespace imapview
