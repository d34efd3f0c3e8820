// Writers of the flight's two font formats from pixel bitmaps (the font rasteriser makes the
// bitmaps; tests make small ones by hand).
//
// Viewport outline fonts (FONT078, FONT098, FONT128), big-endian: u32 advance (pixels << 20),
// u32 ascent, 127 u32 glyph offsets (codes 0-126, 0 = none), then per glyph a u16 edge count and
// edges of five u32 (x << 20 from the pen, start line, unused 0, end line, slope). Lines are
// relative to the baseline line, negative above it. A glyph is the even-odd fill of its edges.
//
// Buffer fonts (FONT9, FONT12), big-endian: three (u32 width, u32 height) pairs for the codes
// 0-127, 128-175 and 176-255, 256 u32 glyph offsets (0 = none), glyphs of width x height bytes,
// rows from the bottom up, non-zero = ink.
#pragma once

#include <cstdint>
#include <vector>

// One glyph bitmap: rows from the top, `ink[row * width + column]` non-zero where inked; the
// top row lies `top` lines above the baseline, the left column `left` pixels right of the pen.
struct GlyphBitmap {
  int32_t width = 0, height = 0;
  int32_t left = 0, top = 0;
  std::vector<uint8_t> ink;
};

struct OutlineGlyphEdge {
  int32_t x, startLine, endLine;  // x on the start line
  int32_t slope;                  // columns a line: 0, 1 or -1
};

// The edges of a bitmap: an edge at every ink boundary of every row, merged over rows where the
// boundary stays in its column or moves one column a row the same way.
std::vector<OutlineGlyphEdge> TraceGlyphEdges(const GlyphBitmap& glyph);

struct OutlineFontSource {
  int32_t advance = 0;              // pixels
  int32_t ascent = 0;               // pixels
  std::vector<GlyphBitmap> glyphs;  // codes 0-126 (missing or empty: no glyph)
};
std::vector<uint8_t> WriteViewportFont(const OutlineFontSource& font);

struct BufferFontSource {
  uint32_t width[3] = {}, height[3] = {};
  // Per code 0-255: width x height bytes of the code's range, rows from the top; empty: none.
  std::vector<std::vector<uint8_t>> cells;
};
std::vector<uint8_t> WriteBufferFont(const BufferFontSource& font);
