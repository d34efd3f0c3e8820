#include "font_writer.h"

#include <map>

#include "platform/bytes.h"

namespace {

void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
  const size_t at = out.size();
  out.resize(at + 4);
  StoreBE32(out.data() + at, v);
}

}  // namespace

std::vector<OutlineGlyphEdge> TraceGlyphEdges(const GlyphBitmap& glyph) {
  std::vector<OutlineGlyphEdge> done;
  std::map<int32_t, int32_t> open;  // column -> start row of the edge running there
  for (int32_t row = 0; row <= glyph.height; ++row) {
    std::map<int32_t, bool> boundaries;
    if (row < glyph.height) {
      bool previous = false;
      for (int32_t col = 0; col <= glyph.width; ++col) {
        const bool inked = col < glyph.width && glyph.ink[size_t(row) * glyph.width + col] != 0;
        if (inked != previous) boundaries[col] = true;
        previous = inked;
      }
    }
    for (auto it = open.begin(); it != open.end();) {
      if (boundaries.count(it->first)) {
        boundaries.erase(it->first);
        ++it;
        continue;
      }
      done.push_back({glyph.left + it->first, it->second - glyph.top, row - glyph.top});
      it = open.erase(it);
    }
    for (const auto& b : boundaries) open[b.first] = row;
  }
  return done;
}

std::vector<uint8_t> WriteViewportFont(const OutlineFontSource& font) {
  std::vector<uint8_t> out;
  PutBE32(out, uint32_t(font.advance) << 20);
  PutBE32(out, uint32_t(font.ascent));
  out.resize(8 + 127 * 4);
  for (int c = 0; c < 127 && c < int(font.glyphs.size()); ++c) {
    const std::vector<OutlineGlyphEdge> edges = TraceGlyphEdges(font.glyphs[c]);
    if (edges.empty()) continue;
    StoreBE32(out.data() + 8 + 4 * c, uint32_t(out.size()));
    out.push_back(uint8_t(edges.size() >> 8));
    out.push_back(uint8_t(edges.size()));
    for (const OutlineGlyphEdge& e : edges) {
      PutBE32(out, uint32_t(e.x) << 20);
      PutBE32(out, uint32_t(e.startLine));
      PutBE32(out, 0);
      PutBE32(out, uint32_t(e.endLine));
      PutBE32(out, 0);
    }
  }
  return out;
}

std::vector<uint8_t> WriteBufferFont(const BufferFontSource& font) {
  std::vector<uint8_t> out;
  for (int r = 0; r < 3; ++r) {
    PutBE32(out, font.width[r]);
    PutBE32(out, font.height[r]);
  }
  const size_t offsets = out.size();
  out.resize(offsets + 256 * 4);
  for (int c = 0; c < 256 && c < int(font.cells.size()); ++c) {
    const int r = c < 128 ? 0 : c < 176 ? 1 : 2;
    const std::vector<uint8_t>& cell = font.cells[c];
    const size_t w = font.width[r], h = font.height[r];
    if (cell.size() != w * h || w * h == 0) continue;
    StoreBE32(out.data() + offsets + 4 * c, uint32_t(out.size()));
    for (size_t row = h; row-- > 0;)  // stored from the bottom row up
      out.insert(out.end(), cell.begin() + long(row * w), cell.begin() + long(row * w + w));
  }
  return out;
}
