// The viewport outline fonts.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/overlay2d.h"
#include "platform/archive.h"
#include "platform/bytes.h"
#include "platform/fixed_math.h"

namespace {

// Owned here and null until loaded. The getters below lend these pointers out, so they go stale
// when the fonts are freed or reloaded.
ViewportFont* gFonts[3] = {};

// Limits that keep every edge of a drawn glyph inside the rasteriser's 12-bit pixel range.
constexpr int32_t kMaxGlyphOffsetPixels = 256;
constexpr int32_t kMaxGlyphLines = 128;
constexpr int32_t kMaxGlyphSlope = 1 << 20;  // one pixel per line
// Widths carry 20 fraction bits, so this allows 64 pixels a character.
constexpr uint32_t kMaxAdvance = 64u << 20;

}  // namespace

// Numbers are big-endian: advance, ascent, then 127 glyph offsets from byte 8 on. Each glyph is a
// 16-bit edge count followed by its edges. One bad value refuses the whole font: what was built is
// freed and the answer is null.
ViewportFont* ParseViewportFont(const uint8_t* bytes, uint32_t size) {
  if (!bytes || size < kViewportFontHeadBytes) return nullptr;
  const uint32_t advance = LoadBE32(bytes), ascent = LoadBE32(bytes + 4);
  if (advance > kMaxAdvance || ascent > uint32_t(kMaxGlyphLines)) return nullptr;
  std::vector<ViewportGlyphEdge> edges;
  auto* font = static_cast<ViewportFont*>(std::calloc(1, sizeof(ViewportFont)));
  if (!font) return nullptr;
  font->advance = advance;
  font->ascent = ascent;
  for (int c = 0; c < 127; ++c) {
    const uint32_t offset = LoadBE32(bytes + 8 + 4 * c);
    // An explicit -1 marks a character without a glyph, because the zero left by calloc is a valid
    // index into the edges.
    font->glyphFirst[c] = -1;
    if (offset == 0) continue;
    // The size check at the top keeps size - 2 from wrapping; the last offset allowed just leaves
    // room for the edge count.
    if (offset < kViewportFontHeadBytes || offset > size - 2) return FreeViewportFont(font), nullptr;
    const uint32_t n = LoadBE16(bytes + offset);
    // Added in 64 bits, so a large offset cannot wrap around and pass.
    if (uint64_t(offset) + 2 + uint64_t(n) * kViewportGlyphEdgeBytes > size)
      return FreeViewportFont(font), nullptr;
    font->glyphFirst[c] = int32_t(edges.size());
    font->glyphCount[c] = int32_t(n);
    for (uint32_t i = 0; i < n; ++i) {
      // Bytes 8 to 11 of each edge record are passed over.
      const uint8_t* e = bytes + offset + 2 + i * kViewportGlyphEdgeBytes;
      const ViewportGlyphEdge edge{int32_t(LoadBE32(e)), int32_t(LoadBE32(e + 4)),
                                   int32_t(LoadBE32(e + 12)), int32_t(LoadBE32(e + 16))};
      const bool ok = edge.x > -(kMaxGlyphOffsetPixels << 20) &&
                      edge.x < (kMaxGlyphOffsetPixels << 20) && edge.startLine >= -kMaxGlyphLines &&
                      edge.endLine <= kMaxGlyphLines && edge.startLine < edge.endLine &&
                      edge.slope >= -kMaxGlyphSlope && edge.slope <= kMaxGlyphSlope &&
                      (edge.slope & 0xFF) == 0 && (edge.x & 0xFF) == 0;
      if (!ok) return FreeViewportFont(font), nullptr;
      edges.push_back(edge);
    }
  }
  // At least one element is asked for, since malloc(0) may return null and a font without edges
  // would look like a failed allocation.
  font->edges = static_cast<ViewportGlyphEdge*>(
      std::malloc(std::max<size_t>(1, edges.size()) * sizeof(ViewportGlyphEdge)));
  if (!font->edges) return FreeViewportFont(font), nullptr;
  for (size_t i = 0; i < edges.size(); ++i) font->edges[i] = edges[i];
  return font;
}

ViewportFont* LoadViewportFont(const char* name) {
  const uint32_t size = GetArchiveMemberSize(name);
  auto* bytes = static_cast<uint8_t*>(LoadArchiveMember(name));
  if (!bytes) return NoteMemberRefused(name, false), nullptr;
  ViewportFont* font = ParseViewportFont(bytes, size);
  // The parser copies all it keeps, so the archive's bytes can go at once, whether the font was
  // accepted or not.
  FreeBlock(bytes);
  if (!font) NoteMemberRefused(name, true);
  return font;
}

void FreeViewportFont(ViewportFont* font) {
  if (!font) return;
  std::free(font->edges);
  std::free(font);
}

// Frees the old set first, so it can be called again without leaking. It answers 1 only when all
// three loaded; after a 0, those that did load stay until FreeViewportFonts.
int32_t LoadViewportFonts() {
  FreeViewportFonts();
  gFonts[0] = LoadViewportFont("FONT078");
  gFonts[1] = LoadViewportFont("FONT098");
  gFonts[2] = LoadViewportFont("FONT128");
  return gFonts[0] && gFonts[1] && gFonts[2] ? 1 : 0;
}

void FreeViewportFonts() {
  for (ViewportFont*& f : gFonts) {
    FreeViewportFont(f);
    f = nullptr;
  }
}

// Numbers outside the set go to the nearest font: -3 gives font 0 and 7 gives font 2. The result
// is null when that font is not loaded.
ViewportFont* GetViewportFont(int32_t font) { return gFonts[font < 0 ? 0 : font > 2 ? 2 : font]; }

int32_t GetViewportFontAdvance(int32_t font) {
  const ViewportFont* f = GetViewportFont(font);
  // Whole pixels only: an advance of 6.5 answers 6, so a layout built on it can fall short of the
  // width that MeasureText finds.
  return f ? int32_t(f->advance >> 20) : 0;
}

int32_t GetViewportFontAscent(int32_t font) {
  const ViewportFont* f = GetViewportFont(font);
  return f ? int32_t(f->ascent) : 0;
}

namespace {

// The box of a text's ink, and of its cells with it when asked (see GetViewportTextBox).
bool MeasureText(int32_t font, int32_t x, int32_t y, const char* text, bool cells, int32_t* left,
                 int32_t* top, int32_t* right, int32_t* bottom) {
  const ViewportFont* f = GetViewportFont(font);
  if (f == nullptr || text == nullptr || *text == '\0') return false;
  const int64_t advance = f->advance;
  const int64_t n = int64_t(std::strlen(text));
  // In 20 fraction bits across; lines down from the baseline. The cells reach the next pen
  // position and down to the baseline: a text drawn there would touch this one.
  bool any = cells;
  // For cells the box starts as the full row of characters plus one pixel. Two characters with an
  // advance of 6 and an ascent of 8 cover x to x + 12 and y to y + 8 before any ink widens it.
  int64_t x0 = 0, x1 = cells ? n * advance + (int64_t(1) << 20) : 0;
  int32_t line0 = cells ? -int32_t(f->ascent) : 0, line1 = cells ? 1 : 0;
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t c = uint8_t(text[i]);
    // Such a character has no ink but still takes up its advance, because positions come from i.
    if (c >= 127 || f->glyphFirst[c] < 0) continue;
    for (int32_t k = 0; k < f->glyphCount[c]; ++k) {
      const ViewportGlyphEdge& e = f->edges[f->glyphFirst[c] + k];
      const int64_t from = i * advance + e.x;
      // Edges are straight, so their two ends hold the extremes and no line between them needs a
      // look.
      const int64_t to = from + int64_t(e.slope) * (e.endLine - e.startLine);
      // For ink alone the first edge sets the box; starting from zero would wrongly include the
      // pen position.
      if (!any) {
        x0 = x1 = from;
        line0 = e.startLine;
        line1 = e.endLine;
        any = true;
      }
      x0 = std::min({x0, from, to});
      x1 = std::max({x1, from, to});
      line0 = std::min(line0, e.startLine);
      line1 = std::max(line1, e.endLine);
    }
  }
  // Blank text has cells but no ink. Below, left rounds down and right rounds up to the last pixel
  // touched: ink from 0.5 to 2.25 gives x to x + 2.
  if (!any) return false;
  *left = x + int32_t(x0 >> 20);
  *right = x + int32_t((x1 + (int64_t(1) << 20) - 1) >> 20) - 1;
  *top = y - line0;
  *bottom = y - line1 + 1;
  return true;
}

}  // namespace

bool GetViewportTextBox(int32_t font, int32_t x, int32_t y, const char* text, int32_t* left,
                        int32_t* top, int32_t* right, int32_t* bottom) {
  return MeasureText(font, x, y, text, true, left, top, right, bottom);
}

bool GetViewportInkBox(int32_t font, int32_t x, int32_t y, const char* text, int32_t* left,
                       int32_t* top, int32_t* right, int32_t* bottom) {
  return MeasureText(font, x, y, text, false, left, top, right, bottom);
}
