// The head-up display's symbols as glyphs of the viewport fonts: the flight path marker, the
// gear-down waterline, the seeker, pipper and reticle rings, the designation diamond and so on
// are characters of the fonts ("v", "w", "s", ...), drawn where the HUD puts the character's pen
// and baseline. They are described as strokes in a text file and rasterised at each font size.
//
// Text: "symbol <character> [# comment]" starts a symbol; the strokes that follow are
//   line x1 y1 x2 y2      a one-pixel line
//   ring x y radius       a one-pixel circle
//   arc x y radius a b    the part of that circle from angle a to angle b (degrees,
//                         anticlockwise from the x axis)
//   letter <code>         the face's glyph of Unicode code point <code> (hex) instead of strokes
// in units of the font's pixel size, x to the right of the pen and y up from the baseline (a
// symbol is centred on the point it marks). '#' starts a comment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "font_writer.h"

struct SymbolStroke {
  enum Kind { Line, Ring, Arc } kind;
  double a, b, c, d, e;  // line: x1 y1 x2 y2; ring: x y radius; arc: x y radius from to
};

struct SymbolSource {
  char code = 0;
  uint32_t letter = 0;  // non-zero: a glyph of the face stands for the character
  std::vector<SymbolStroke> strokes;
};

bool ParseSymbolText(const std::string& text, std::vector<SymbolSource>* symbols,
                     std::string* error);

// The strokes of a symbol as a glyph bitmap of a font of `pixels` pixels.
GlyphBitmap RasteriseSymbol(const SymbolSource& symbol, int32_t pixels);
