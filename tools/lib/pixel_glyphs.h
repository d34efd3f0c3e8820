// Glyphs set by hand, pixel by pixel, for the fonts of one pixel size: at the smallest sizes a
// face's outlines fall between the pixels and letters with many strokes close up (an "M" five
// pixels wide renders as a solid block), so the font tool takes those letters from a text file
// that a modder can edit instead of from the face.
//
// Text: "size <pixels>" chooses the fonts that the following glyphs replace letters of (the
// viewport and buffer fonts rasterised at that pixel size); "glyph <character> [<left>]" starts a
// glyph, drawn <left> pixels right of the pen (default 0); its rows follow from the top, 'X' for
// ink and '.' for none, all of one length; the last row stands on the baseline, unless a row
// "-" marks where the baseline is (the rows after it hang below, as a descender does). '#'
// starts a comment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "font_writer.h"

struct PixelGlyph {
  int32_t pixels = 0;  // the font size it serves
  char code = 0;
  GlyphBitmap bitmap;
};

bool ParsePixelGlyphText(const std::string& text, std::vector<PixelGlyph>* glyphs,
                         std::string* error);

// The hand-set glyph of `code` for fonts of `pixels` pixels, or null.
const GlyphBitmap* FindPixelGlyph(const std::vector<PixelGlyph>& glyphs, int32_t pixels, char code);
