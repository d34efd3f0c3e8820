/*
 * Turns stroke descriptions into one-bit glyph bitmaps in two separate stages. Parsing reads the
 * text line by line into symbols whose strokes stay in fractions of the font size, so one parsed
 * list serves every size. Rasterising scales the strokes to a pixel size, collects the touched
 * pixels in a set and crops that set to its bounding box. Arcs and rings become chains of short
 * lines, so all ink comes from the one line routine.
 */
#include "symbol_glyphs.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <sstream>
#include <utility>

namespace {

using Pixel = std::pair<int32_t, int32_t>;  // x right, y up from the baseline

int32_t Round(double v) { return int32_t(std::lround(v)); }

// Integer error-stepping line with both ends included; equal ends give one pixel. From (0,0) to
// (2,1) it inks (0,0), (1,1) and (2,1).
void LinePixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1, std::set<Pixel>* out) {
  const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int32_t err = dx + dy;
  for (;;) {
    out->insert({x0, y0});
    if (x0 == x1 && y0 == y1) return;
    // Taken once before either update, so both tests judge the same error and a diagonal step can
    // move x and y together.
    const int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void ArcPixels(double cx, double cy, double radius, double from, double to,
               std::set<Pixel>* out) {
  // Enough points along the arc that neighbours touch, joined by lines.
  const double span = (to - from) * std::numbers::pi / 180;
  // A full ring of radius 5 gets ceil(31.4 * 1.3) = 41 steps, each about 0.77 pixel long; tiny
  // arcs still get 4.
  const int32_t steps = std::max(4, int32_t(std::ceil(std::fabs(span) * radius * 1.3)));
  const double start = from * std::numbers::pi / 180;
  int32_t px = Round(cx + radius * std::cos(start)), py = Round(cy + radius * std::sin(start));
  for (int32_t i = 1; i <= steps; ++i) {
    const double a = start + span * i / steps;
    const int32_t x = Round(cx + radius * std::cos(a)), y = Round(cy + radius * std::sin(a));
    LinePixels(px, py, x, y, out);
    px = x;
    py = y;
  }
}

}  // namespace

// Appends to the caller's list without clearing it; on failure the symbols read so far remain
// there.
bool ParseSymbolText(const std::string& text, std::vector<SymbolSource>* symbols,
                     std::string* error) {
  std::istringstream in(text);
  std::string line;
  int32_t number = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    if (key == "symbol") {
      std::string code;
      if (!(words >> code) || code.size() != 1 || code[0] < 33 || code[0] > 126)
        return fail("a symbol is one printable character");
      SymbolSource s;
      s.code = code[0];
      symbols->push_back(s);
      continue;
    }
    if (symbols->empty()) return fail("a stroke before the first symbol");
    // The reference stays valid because only the symbol branch grows the vector, and it continues
    // before reaching here.
    SymbolSource& s = symbols->back();
    if (key == "letter") {
      words >> std::hex >> s.letter;
      if (!words || s.letter == 0) return fail("letter wants a hexadecimal code point");
    } else if (key == "line") {
      SymbolStroke k{SymbolStroke::Line, 0, 0, 0, 0, 0};
      if (!(words >> k.a >> k.b >> k.c >> k.d)) return fail("line wants x1 y1 x2 y2");
      s.strokes.push_back(k);
    } else if (key == "ring") {
      SymbolStroke k{SymbolStroke::Ring, 0, 0, 0, 0, 0};
      if (!(words >> k.a >> k.b >> k.c) || k.c <= 0) return fail("ring wants x y radius");
      s.strokes.push_back(k);
    } else if (key == "arc") {
      SymbolStroke k{SymbolStroke::Arc, 0, 0, 0, 0, 0};
      if (!(words >> k.a >> k.b >> k.c >> k.d >> k.e) || k.c <= 0)
        return fail("arc wants x y radius from to");
      s.strokes.push_back(k);
    } else {
      return fail("unknown stroke '" + key + "'");
    }
    std::string rest;
    if (words >> rest) return fail("more words than the stroke takes");
  }
  return true;
}

GlyphBitmap RasteriseSymbol(const SymbolSource& symbol, int32_t pixels) {
  std::set<Pixel> ink;
  for (const SymbolStroke& k : symbol.strokes) {
    if (k.kind == SymbolStroke::Line) {
      LinePixels(Round(k.a * pixels), Round(k.b * pixels), Round(k.c * pixels),
                 Round(k.d * pixels), &ink);
    } else if (k.kind == SymbolStroke::Ring) {
      ArcPixels(k.a * pixels, k.b * pixels, k.c * pixels, 0, 360, &ink);
    } else {
      ArcPixels(k.a * pixels, k.b * pixels, k.c * pixels, k.d, k.e, &ink);
    }
  }
  GlyphBitmap g;
  // Without ink the limits below would keep their extreme starting values and the width would
  // overflow.
  if (ink.empty()) return g;
  int32_t left = INT32_MAX, right = INT32_MIN, bottom = INT32_MAX, top = INT32_MIN;
  for (const Pixel& p : ink) {
    left = std::min(left, p.first);
    right = std::max(right, p.first);
    bottom = std::min(bottom, p.second);
    top = std::max(top, p.second);
  }
  // Pixel (x, y) covers the column x and the line y above the baseline line; the bitmap's top
  // row lies `top` lines above the baseline.
  g.width = right - left + 1;
  g.height = top - bottom + 1;
  g.left = left;
  g.top = top;
  g.ink.assign(size_t(g.width) * size_t(g.height), 0);
  // Rows run downwards while y runs up: with left -3, top 3 and width 7, pixel (0,0) lands at 3 *
  // 7 + 3 = 24.
  for (const Pixel& p : ink) g.ink[size_t(top - p.second) * size_t(g.width) + size_t(p.first - left)] = 1;
  return g;
}
