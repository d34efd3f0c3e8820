/*
 * Converts glyph bitmaps into the two binary font formats. Both writers reserve a zeroed offset
 * table, append glyph data behind it and fill in a glyph's offset as it is added, so a code
 * without a glyph keeps 0. The outline format stores the edges found by TraceGlyphEdges, the
 * buffer format the pixels themselves.
 */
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
  // An edge follows an ink boundary down the rows while the boundary stays in its column or
  // moves one column a row the same way (slope 0 or +-1 pixel a line: the rasteriser then hits
  // exactly the bitmap's columns). Fewer, longer edges are cheaper to draw.
  constexpr int32_t kUnset = 2;
  struct Open {
    int32_t startColumn, column, startRow, slope;
  };
  std::vector<OutlineGlyphEdge> done;
  std::vector<Open> open;
  // The extra pass at row == height has no boundaries, so it closes the edges still open at the
  // bottom.
  for (int32_t row = 0; row <= glyph.height; ++row) {
    std::vector<int32_t> boundaries;
    if (row < glyph.height) {
      bool previous = false;
      for (int32_t col = 0; col <= glyph.width; ++col) {
        // The column past the right side counts as blank, which closes a run that reaches it: ink
        // in columns 1 and 2 of 3 gives boundaries 1 and 3.
        const bool inked = col < glyph.width && glyph.ink[size_t(row) * glyph.width + col] != 0;
        if (inked != previous) boundaries.push_back(col);
        previous = inked;
      }
    }
    std::vector<bool> taken(boundaries.size(), false);
    auto take = [&](int32_t column) {
      for (size_t i = 0; i < boundaries.size(); ++i) {
        if (!taken[i] && boundaries[i] == column) {
          taken[i] = true;
          return true;
        }
      }
      return false;
    };
    std::vector<Open> next;
    for (Open& e : open) {
      bool continued = false;
      if (e.slope != kUnset) {
        continued = take(e.column + e.slope);
        if (continued) e.column += e.slope;
      } else {
        // The first step after the start fixes the slope for the rest of the edge; straight down
        // is tried first.
        for (int32_t step : {0, 1, -1}) {
          if (take(e.column + step)) {
            e.slope = step;
            e.column += step;
            continued = true;
            break;
          }
        }
      }
      if (continued) {
        next.push_back(e);
      } else {
        // `row` is the first row without the edge, so the end line is exclusive: a straight side
        // of a 5-row glyph with top 5 runs from -5 to 0.
        done.push_back({glyph.left + e.startColumn, e.startRow - glyph.top, row - glyph.top,
                        e.slope == kUnset ? 0 : e.slope});
      }
    }
    for (size_t i = 0; i < boundaries.size(); ++i) {
      if (!taken[i]) next.push_back({boundaries[i], boundaries[i], row, kUnset});
    }
    open = std::move(next);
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
      // The shift leaves 20 fraction bits; a slope of -1 is stored as 0xFFF00000.
      PutBE32(out, uint32_t(e.slope) << 20);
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
    // A cell whose size does not match its range's width x height is left out, and its offset
    // stays 0.
    if (cell.size() != w * h || w * h == 0) continue;
    StoreBE32(out.data() + offsets + 4 * c, uint32_t(out.size()));
    for (size_t row = h; row-- > 0;)  // stored from the bottom row up
      out.insert(out.end(), cell.begin() + long(row * w), cell.begin() + long(row * w + w));
  }
  return out;
}
