// Fonts through fontconfig (which face file is the family) and FreeType (the glyphs). Each open
// font is one FreeType face at one pixel size with its glyphs cached by character byte, so a
// run is measured and rendered from the cache after the first time.
#include "host/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace host {
namespace {

// Windows-1252 code points of the bytes 0x80..0x9F (0 where the code page has none); every other
// byte is its own Latin-1 code point.
constexpr std::array<uint16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};


// The families tried for each kind, in order; the last is a generic name that any installed
// face answers.
const char* const kFixedFamilies[] = {"Liberation Mono", "DejaVu Sans Mono", "monospace"};
const char* const kSansFamilies[] = {"Liberation Sans", "DejaVu Sans", "sans-serif"};
const char* const kDefaultFamilies[] = {"DejaVu Sans", "Liberation Sans", "sans-serif"};
const char* const kNarrowFamilies[] = {"Liberation Sans Narrow", "Liberation Sans", "DejaVu Sans",
                                       "sans-serif"};

// One byte's cached picture and spacing in one rendering mode. A default Glyph has no advance and
// no pixels, which is also what a control character or a failed load leaves behind.
struct Glyph {
  // Set on the first attempt, whether or not it succeeded, so a face that cannot supply a glyph is
  // asked only once.
  bool loaded = false;
  int32_t advance = 0;
  // The bitmap relative to the pen on the baseline: left edge and top edge (up is positive).
  int32_t left = 0, top = 0;
  int32_t width = 0, rows = 0;
  // One byte per pixel, rows from the top with no padding, so pixel (col, row) is at row * width +
  // col.
  std::vector<uint8_t> coverage;
};

// Owns an FT_Face but has no destructor of its own: CloseFont and ~FontSystem must release `face`
// before the Font goes away.
struct Font {
  FT_Face face = nullptr;
  std::string path;
  FontMetrics metrics{};
  // Both caches are indexed by the raw text byte and filled by GlyphOf. Measuring uses `smooth`
  // alone, in monochrome runs too.
  std::array<Glyph, 256> smooth{};
  std::array<Glyph, 256> mono{};
};

// State shared by the whole module. The library starts with the first OpenFont that has a valid
// size, and a failed start is remembered in `triedLibrary` and not tried again.
struct FontSystem {
  FT_Library library = nullptr;
  bool triedLibrary = false;
  bool fontconfigReady = false;
  // The Font objects sit behind pointers, so a Font* from Find survives other fonts being opened
  // and ends only when its own handle is closed.
  std::map<int, std::unique_ptr<Font>> fonts;
  int nextHandle = 1;
  std::set<std::string> reported;

  // Faces belong to the library, so they are released first; FT_Done_FreeType destroys the faces
  // still open, and a later FT_Done_Face would touch freed memory.
  ~FontSystem() {
    for (auto& entry : fonts) FT_Done_Face(entry.second->face);
    fonts.clear();
    if (library != nullptr) FT_Done_FreeType(library);
    // Fontconfig's own tables go with the process; letting them go here keeps leak checks clean.
    if (fontconfigReady) FcFini();
  }
};

FontSystem& System() {
  static FontSystem system;
  return system;
}

// The whole message is the key, so texts that differ in a path or a size are each printed once.
void ReportOnce(const std::string& what) {
  if (System().reported.insert(what).second) std::fprintf(stderr, "veska: %s\n", what.c_str());
}

// Folds ASCII letters only and ignores the locale; other bytes must match exactly.
bool EqualsFolded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = (a[i] >= 'A' && a[i] <= 'Z') ? char(a[i] - 'A' + 'a') : a[i];
    const char y = (b[i] >= 'A' && b[i] <= 'Z') ? char(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

// The face file fontconfig gives for `family`; empty when the match is another family and
// `exact` is asked.
std::string MatchFamily(const char* family, bool bold, bool exact, int* index) {
  std::string path;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return path;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions have to run before FcFontMatch: they apply the configured aliases, which
  // resolve names such as "monospace", and fill in the properties left unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  if (match != nullptr && result == FcResultMatch) {
    FcChar8* file = nullptr;
    FcChar8* matchedFamily = nullptr;
    // FcFontMatch answers with the nearest face even when the family is not installed, so the name
    // that came back is compared with the one asked for.
    const bool sameFamily =
        FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
        EqualsFolded(reinterpret_cast<const char*>(matchedFamily), family);
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && (sameFamily || !exact)) {
      // `file` points into `match`, so the path is copied before the pattern is destroyed below.
      path = reinterpret_cast<const char*>(file);
      int faceIndex = 0;
      if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch) faceIndex = 0;
      *index = faceIndex;
    }
  }
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return path;
}

// Walks the list of the kind and takes the first hit. `index` is written only when a path is
// found.
std::string FindFace(FontFamily family, bool bold, int* index) {
  // The sans list serves SansSerif and any value not tested below.
  const char* const* names = kSansFamilies;
  size_t count = std::size(kSansFamilies);
  if (family == FontFamily::FixedPitch) {
    names = kFixedFamilies;
    count = std::size(kFixedFamilies);
  } else if (family == FontFamily::Default) {
    names = kDefaultFamilies;
    count = std::size(kDefaultFamilies);
  } else if (family == FontFamily::NarrowSans) {
    names = kNarrowFamilies;
    count = std::size(kNarrowFamilies);
  }
  for (size_t i = 0; i < count; ++i) {
    // Only the last name may be answered by a different family. Were the earlier ones inexact too,
    // the first would accept whatever came nearest and the rest would never be tried.
    const bool generic = i + 1 == count;
    std::string path = MatchFamily(names[i], bold, !generic, index);
    if (!path.empty()) return path;
  }
  return std::string();
}

// Converts font units to pixels, rounding to nearest for values that are not negative. With 1854
// units at 16 pixels and 2048 units per em: (29664 + 1024) / 2048 gives 14. The product is taken
// in 64 bits so it cannot overflow.
int32_t RoundScaled(int32_t units, int32_t ppem, int32_t unitsPerEm) {
  if (unitsPerEm <= 0) return 0;
  return int32_t((int64_t(units) * ppem + unitsPerEm / 2) / unitsPerEm);
}

FontMetrics MetricsOf(FT_Face face, int pixelHeight) {
  FontMetrics m{};
  // The cell of the classic text calls: the face's own "Windows" ascent and descent when it has
  // them, else the hinted typographic ones.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent > 0) {
    m.ascent = RoundScaled(os2->usWinAscent, pixelHeight, face->units_per_EM);
    m.descent = RoundScaled(os2->usWinDescent, pixelHeight, face->units_per_EM);
  } else {
    // FreeType's size metrics are in 1/64 pixel; adding 63 before the shift rounds up, so 900
    // (14.06 pixels) becomes 15. The descender is negative below the baseline, hence the sign
    // change in the next line.
    m.ascent = int32_t((face->size->metrics.ascender + 63) >> 6);
    m.descent = int32_t((-face->size->metrics.descender + 63) >> 6);
  }
  // Keeps the cell at least one pixel high, whatever the face reports.
  m.ascent = std::max<int32_t>(m.ascent, 1);
  m.descent = std::max<int32_t>(m.descent, 0);
  m.height = m.ascent + m.descent;
  return m;
}

// The one handle lookup behind measuring and rendering; null for 0, closed and unknown handles.
Font* Find(int handle) {
  auto it = System().fonts.find(handle);
  return it == System().fonts.end() ? nullptr : it->second.get();
}

// Returns the cached glyph, loading it on first use. The reference points into the Font's own
// array, so it stays good while other bytes are loaded and ends with CloseFont.
const Glyph& GlyphOf(Font& font, unsigned char byte, bool monochrome) {
  Glyph& glyph = monochrome ? font.mono[byte] : font.smooth[byte];
  if (glyph.loaded) return glyph;
  glyph.loaded = true;
  const uint32_t code = CharsetCodePoint(byte);
  // Control characters take no room, as they show nothing.
  if (code < 0x20 || code == 0x7F || code == 0) return glyph;
  FT_UInt index = FT_Get_Char_Index(font.face, code);
  // Index 0 means the face lacks the character, so a question mark is shown in its place.
  if (index == 0) index = FT_Get_Char_Index(font.face, '?');
  // The advance is always the one of normal hinting, so a run is laid out alike in both modes.
  if (FT_Load_Glyph(font.face, index, FT_LOAD_DEFAULT) == 0) {
    // Read before the second load, which overwrites the face's single glyph slot. The advance is
    // in 1/64 pixel and is rounded to nearest: 470 becomes 7.
    glyph.advance = int32_t((font.face->glyph->advance.x + 32) >> 6);
  }
  const FT_Int32 flags = FT_LOAD_RENDER | (monochrome ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
  // On failure the glyph keeps its advance but has no pixels, so the text after it stays in place.
  if (FT_Load_Glyph(font.face, index, flags) != 0) return glyph;
  const FT_GlyphSlot slot = font.face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = int32_t(bitmap.width);
  glyph.rows = int32_t(bitmap.rows);
  glyph.coverage.assign(size_t(glyph.width) * size_t(glyph.rows), 0);
  for (int32_t row = 0; row < glyph.rows; ++row) {
    // `pitch` is the signed step in bytes between rows and may exceed the width because of
    // padding, so it cannot be replaced by `width`.
    const uint8_t* src = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
    for (int32_t col = 0; col < glyph.width; ++col) {
      uint8_t value = 0;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        // Monochrome rows hold eight pixels per byte, leftmost in the highest bit: column 10 is
        // bit 5 of src[1].
        value = ((src[col >> 3] >> (7 - (col & 7))) & 1) ? 255 : 0;
      } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        value = src[col];
      }
      glyph.coverage[size_t(row) * size_t(glyph.width) + size_t(col)] = value;
    }
  }
  return glyph;
}

}  // namespace

// For example 0x41 stays 0x41, 0x80 becomes 0x20AC and 0x81 gives 0, which GlyphOf treats as a
// character without width.
uint32_t CharsetCodePoint(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
  return byte;
}

// Inverse of CharsetCodePoint. 0x2019 is found at table position 18 and gives 0x92; the code
// points 0x80..0x9F themselves are not in the set and give -1.
int CharsetByte(uint32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return int(codePoint);
  for (size_t i = 0; i < kCp1252High.size(); ++i) {
    if (kCp1252High[i] != 0 && kCp1252High[i] == codePoint) return int(0x80 + i);
  }
  return -1;
}

// Each successful call creates a new face and handle; equal requests are not looked up here, so
// reuse is up to the caller.
int OpenFont(FontFamily family, int pixelHeight, bool bold) {
  if (pixelHeight < 1 || pixelHeight > 256) return 0;
  FontSystem& system = System();
  if (!system.triedLibrary) {
    system.triedLibrary = true;
    if (FT_Init_FreeType(&system.library) != 0) {
      system.library = nullptr;
      ReportOnce("the font renderer could not be started: no text will be drawn");
    }
    system.fontconfigReady = FcInit() == FcTrue;
  }
  if (system.library == nullptr) return 0;
  const char* kind = family == FontFamily::FixedPitch ? "fixed-pitch"
                     : family == FontFamily::SansSerif  ? "sans-serif"
                     : family == FontFamily::NarrowSans ? "narrow sans-serif"
                                                        : "default";
  const std::string what = std::string(kind) + (bold ? " bold" : " regular");
  int index = 0;
  // `index` picks the face inside a file that holds several and must go to FT_New_Face together
  // with the path.
  const std::string path = system.fontconfigReady ? FindFace(family, bold, &index) : std::string();
  if (path.empty()) {
    ReportOnce("no " + what + " font is installed: its texts are left out");
    return 0;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(system.library, path.c_str(), index, &face) != 0) {
    ReportOnce("the " + what + " font " + path + " could not be read: its texts are left out");
    return 0;
  }
  // A width of 0 tells FreeType to use the height for both. This must come before MetricsOf, whose
  // fallback reads the scaled size.
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelHeight)) != 0 || face->size == nullptr) {
    ReportOnce("the " + what + " font " + path + " has no size " + std::to_string(pixelHeight));
    FT_Done_Face(face);
    return 0;
  }
  auto font = std::make_unique<Font>();
  font->face = face;
  font->path = path;
  font->metrics = MetricsOf(face, pixelHeight);
  // Handles count up and are not handed out again after a close, so an old handle does not reach a
  // newer font.
  const int handle = system.nextHandle++;
  system.fonts[handle] = std::move(font);
  return handle;
}

void CloseFont(int font) {
  auto it = System().fonts.find(font);
  if (it == System().fonts.end()) return;
  // Erasing the entry frees only the Font, so the face is released first.
  FT_Done_Face(it->second->face);
  System().fonts.erase(it);
}

int OpenFontCount() { return int(System().fonts.size()); }

bool GetFontMetrics(int handle, FontMetrics* metrics) {
  Font* font = Find(handle);
  if (font == nullptr || metrics == nullptr) return false;
  *metrics = font->metrics;
  return true;
}

std::string FontFilePath(int handle) {
  Font* font = Find(handle);
  return font != nullptr ? font->path : std::string();
}

// The plain sum of rounded advances, without kerning. It takes them from the smooth cache, so a
// run has the same width in both rendering modes.
int32_t MeasureText(int handle, const char* text, size_t length) {
  Font* font = Find(handle);
  if (font == nullptr || text == nullptr) return 0;
  int32_t width = 0;
  for (size_t i = 0; i < length; ++i) {
    width += GlyphOf(*font, static_cast<unsigned char>(text[i]), false).advance;
  }
  return width;
}

void MeasureTextPositions(int handle, const char* text, size_t length,
                          std::vector<int32_t>* positions) {
  if (positions == nullptr) return;
  // Filled before the handle is checked: a bad handle or null text still yields `length` zeros.
  // Advances of 7, 3 and 7 give 7, 10 and 17.
  positions->assign(length, 0);
  Font* font = Find(handle);
  if (font == nullptr || text == nullptr) return;
  int32_t x = 0;
  for (size_t i = 0; i < length; ++i) {
    x += GlyphOf(*font, static_cast<unsigned char>(text[i]), false).advance;
    (*positions)[i] = x;
  }
}

// Places each glyph at a pen that moves by the advances MeasureText sums. An empty run on an open
// font succeeds with a mask of width 0.
bool RenderText(int handle, const char* text, size_t length, bool monochrome, TextMask* mask) {
  if (mask == nullptr) return false;
  *mask = TextMask{};
  Font* font = Find(handle);
  if (font == nullptr || text == nullptr) return false;
  mask->width = MeasureText(handle, text, length);
  mask->height = font->metrics.height;
  mask->coverage.assign(size_t(std::max(mask->width, 0)) * size_t(mask->height), 0);
  int32_t pen = 0;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    // Taken from the smooth glyph even for monochrome output, so the pen ends exactly at the
    // mask's width.
    const int32_t advance = GlyphOf(*font, byte, false).advance;
    const Glyph& glyph = GlyphOf(*font, byte, monochrome);
    const int32_t x0 = pen + glyph.left;
    // `top` counts upwards from the baseline and mask rows count downwards: with ascent 15 and top
    // 11 the glyph starts in row 4.
    const int32_t y0 = font->metrics.ascent - glyph.top;
    for (int32_t row = 0; row < glyph.rows; ++row) {
      const int32_t y = y0 + row;
      if (y < 0 || y >= mask->height) continue;
      for (int32_t col = 0; col < glyph.width; ++col) {
        const int32_t x = x0 + col;
        // Ink can reach outside the run, for instance left of the first cell when `left` is
        // negative, and must not be written.
        if (x < 0 || x >= mask->width) continue;
        uint8_t& out = mask->coverage[size_t(y) * size_t(mask->width) + size_t(x)];
        // Neighbouring glyphs may overlap; the stronger coverage wins, so the empty pixels of one
        // do not erase the ink of another.
        out = std::max(out, glyph.coverage[size_t(row) * size_t(glyph.width) + size_t(col)]);
      }
    }
    pen += advance;
  }
  return true;
}

}  // namespace host
