// mkfonts <font file> <folder> [<symbols> [<pixel glyphs>]]: rasterises a TrueType face into the
// flight's fonts and writes the members FONT078, FONT098, FONT128 (viewport outline fonts) and
// FONT9, FONT12 (buffer fonts) into <folder>. Glyphs are rendered as one-bit bitmaps (no
// smoothing: the game draws single palette colours), so the output depends only on the face, the
// sizes below, the head-up display's symbols (symbol_glyphs.h), which take the place of their
// characters in the outline fonts, and the letters set by hand for the smallest size
// (pixel_glyphs.h), which take the place of the face's letters in the fonts of their size.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <string>
#include <vector>

#include <fstream>
#include <sstream>

#include "file_output.h"
#include "font_writer.h"
#include "pixel_glyphs.h"
#include "symbol_glyphs.h"

namespace {

// Renders one character at the face's current size; false when the face has no glyph for it.
bool Render(FT_Face face, unsigned code, GlyphBitmap* out, int32_t* advance) {
  const FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0) return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME))
    return false;
  const FT_GlyphSlot g = face->glyph;
  *advance = int32_t((g->advance.x + 32) >> 6);
  const FT_Bitmap& bm = g->bitmap;
  out->width = int32_t(bm.width);
  out->height = int32_t(bm.rows);
  out->left = g->bitmap_left;
  out->top = g->bitmap_top;
  out->ink.assign(size_t(bm.width) * bm.rows, 0);
  for (unsigned row = 0; row < bm.rows; ++row) {
    const unsigned char* src = bm.buffer + long(row) * bm.pitch;
    for (unsigned col = 0; col < bm.width; ++col) {
      const bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (src[col >> 3] >> (7 - (col & 7))) & 1
                                                          : src[col] >= 128;
      out->ink[size_t(row) * bm.width + col] = on ? 1 : 0;
    }
  }
  return true;
}

// A letter at `pixels` pixels: the hand-set glyph of that size when there is one (it keeps the
// face's advance), else the face's.
bool RenderLetter(FT_Face face, unsigned code, int pixels, const std::vector<PixelGlyph>& set,
                  GlyphBitmap* out, int32_t* advance) {
  if (!Render(face, code, out, advance)) return false;
  if (const GlyphBitmap* own = FindPixelGlyph(set, pixels, char(code))) *out = *own;
  return true;
}

bool OutlineFont(FT_Face face, int pixels, const std::vector<SymbolSource>& symbols,
                 const std::vector<PixelGlyph>& set, const std::string& path) {
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels))) return false;
  OutlineFontSource font;
  font.glyphs.resize(127);
  int32_t advance = 0;
  for (unsigned c = 33; c < 127; ++c) {
    int32_t a = 0;
    if (RenderLetter(face, c, pixels, set, &font.glyphs[c], &a) && a > advance) advance = a;
  }
  font.advance = advance;
  // The ascent is the height of the capitals above the baseline.
  for (unsigned c = 'A'; c <= 'Z'; ++c)
    if (font.glyphs[c].top > font.ascent) font.ascent = font.glyphs[c].top;
  // The symbols keep the letters' advance: a symbol is drawn on its own at its point.
  for (const SymbolSource& symbol : symbols) {
    GlyphBitmap& g = font.glyphs[size_t(symbol.code)];
    int32_t a = 0;
    if (symbol.letter != 0) {
      if (!Render(face, symbol.letter, &g, &a)) return false;
    } else {
      g = RasteriseSymbol(symbol, pixels);
    }
  }
  return WriteBinaryFile(path, WriteViewportFont(font));
}

bool ReadText(const char* path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "mkfonts: cannot read %s\n", path);
    return false;
  }
  std::stringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

bool ReadPixelGlyphs(const char* path, std::vector<PixelGlyph>* glyphs) {
  std::string text, error;
  if (!ReadText(path, &text)) return false;
  if (!ParsePixelGlyphText(text, glyphs, &error)) {
    std::fprintf(stderr, "mkfonts: %s: %s\n", path, error.c_str());
    return false;
  }
  return true;
}

bool ReadSymbols(const char* path, std::vector<SymbolSource>* symbols) {
  std::string text, error;
  if (!ReadText(path, &text)) return false;
  if (!ParseSymbolText(text, symbols, &error)) {
    std::fprintf(stderr, "mkfonts: %s: %s\n", path, error.c_str());
    return false;
  }
  return true;
}

bool BufferFont(FT_Face face, int cellHeight, const std::vector<PixelGlyph>& set,
                const std::string& path) {
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(cellHeight))) return false;
  const int ascender = int((face->size->metrics.ascender + 63) >> 6);
  std::vector<GlyphBitmap> glyphs(128);
  int32_t width = 0;
  for (unsigned c = 32; c < 127; ++c) {
    int32_t a = 0;
    if (RenderLetter(face, c, cellHeight, set, &glyphs[c], &a) && a > width) width = a;
  }
  BufferFontSource font;
  for (int r = 0; r < 3; ++r) {
    font.width[r] = uint32_t(width);
    font.height[r] = uint32_t(cellHeight);
  }
  font.cells.resize(256);
  const int baselineRow = std::min(ascender, cellHeight - 1);  // rows from the top
  for (unsigned c = 33; c < 127; ++c) {
    const GlyphBitmap& g = glyphs[c];
    std::vector<uint8_t> cell(size_t(width) * cellHeight, 0);
    bool any = false;
    for (int row = 0; row < g.height; ++row) {
      const int y = baselineRow - g.top + row;
      if (y < 0 || y >= cellHeight) continue;
      for (int col = 0; col < g.width; ++col) {
        const int x = g.left + col;
        if (x < 0 || x >= width || !g.ink[size_t(row) * g.width + col]) continue;
        cell[size_t(y) * width + x] = 1;
        any = true;
      }
    }
    if (any) font.cells[c] = std::move(cell);
  }
  // The panel fields' glyph set: the characters ' ' to 'o' again from code 176 on, with the
  // blank glyph 208 (in place of '@') a solid cell that erases a character in the field's
  // erase colour.
  for (unsigned c = 32; c < 112; ++c) {
    const unsigned code = c + 144;
    if (code == 208) {
      font.cells[code] = std::vector<uint8_t>(size_t(width) * cellHeight, 1);
    } else if (!font.cells[c].empty()) {
      font.cells[code] = font.cells[c];
    }
  }
  return WriteBinaryFile(path, WriteBufferFont(font));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: mkfonts <font file> <folder> [<symbols> [<pixel glyphs>]]\n");
    return 2;
  }
  std::vector<SymbolSource> symbols;
  if (argc >= 4 && !ReadSymbols(argv[3], &symbols)) return 1;
  std::vector<PixelGlyph> set;
  if (argc == 5 && !ReadPixelGlyphs(argv[4], &set)) return 1;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face)) {
    std::fprintf(stderr, "mkfonts: cannot open the face %s\n", argv[1]);
    return 1;
  }
  const std::string folder = argv[2];
  // Outline fonts for the head-up display and instruments, and buffer fonts for the 640/800 and
  // 1024 wide 2D buffers. The instruments' layouts are made for small fonts: the weapons
  // display's thirteen engine rows fit its pane at 640 wide only with capitals of at most six
  // pixels in font 0, and its two value columns stay inside it at 1024 wide only with an advance
  // of at most six pixels in font 1.
  const bool ok = OutlineFont(face, 8, symbols, set, folder + "/FONT078") &&
                  OutlineFont(face, 10, symbols, set, folder + "/FONT098") &&
                  OutlineFont(face, 14, symbols, set, folder + "/FONT128") &&
                  BufferFont(face, 9, set, folder + "/FONT9") &&
                  BufferFont(face, 12, set, folder + "/FONT12");
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (!ok) {
    std::fprintf(stderr, "mkfonts: cannot write the fonts into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
