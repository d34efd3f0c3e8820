/*
 * Turns lines, boxes, points and text into work for the span rasteriser, and reads drawn pixels
 * back. Lines and filled boxes are packed into an 11-word polygon list and handed to a scan call.
 * Outlines, points and glyphs instead file edges straight into the viewport's edge pool, under a
 * leader record that has to be begun first. That second path does its own conversion from
 * centre-relative, y-up coordinates to columns and lines, and checks the pool for room beforehand.
 */
#include "graphics/overlay2d.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/graphics_core.h"
#include "graphics/viewport.h"

namespace {

// Makes a line one pixel thick as a four-cornered polygon list: corner count, colour, four x, y
// pairs and a closing 0. The endpoints are ordered by y first, so the height used in the slope
// test cannot be negative.
void LineQuad(const Viewport*, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour,
              uint32_t out[11]) {
  int32_t px = x1, py = y1, qx = x2, qy = y2;
  if (qy < py) std::swap(px, qx), std::swap(py, qy);
  out[0] = 4;
  out[1] = uint32_t(colour);
  const int32_t pts[8] = {px, py, qx, qy, 0, 0, 0, 0};
  int32_t* p = reinterpret_cast<int32_t*>(out + 2);
  std::copy(pts, pts + 4, p);
  // Steep lines are widened by one in x, flat ones by one in y, so neither collapses to zero
  // thickness. From (0, 0) to (10, 3) the run 10 exceeds 3, giving (0, 0), (10, 3), (10, 4), (0,
  // 1).
  if (std::abs(int64_t(qx) - px) <= int64_t(qy) - py) {
    p[4] = qx + 1, p[5] = qy, p[6] = px + 1, p[7] = py;
  } else {
    p[4] = qx, p[5] = qy + 1, p[6] = px, p[7] = py + 1;
  }
  out[10] = 0;
}

// Files one character's glyph edges at pen (20 fraction bits) on the baseline line; false when
// the pool has no room for them.
bool FileGlyph(Viewport* vp, EdgeRecord*& leader, const ViewportFont* font, uint8_t c,
               int64_t pen, int32_t baseline, int32_t colour) {
  // A character without a glyph counts as success, so the caller still advances the pen and goes
  // on.
  if (c >= 127 || font->glyphFirst[c] < 0) return true;
  const int32_t n = font->glyphCount[c];
  // One record more than the glyph's edges is asked for, to cover a leader that may still have to
  // be begun.
  if (vp->pool->end - vp->pool->nextFree < n + 1) return false;
  // Glyphs far outside the rectangle are passed over: their edges could not be represented.
  const int64_t penPixel = pen >> 20;
  if (penPixel < -256 || penPixel > vp->width + 256) return true;
  // The leader is begun only for the first glyph that gets this far, so a string of skipped
  // characters opens no polygon.
  if (!leader) leader = BeginViewportPolygon(vp, uint32_t(colour));
  for (int32_t i = 0; i < n; ++i) {
    const ViewportGlyphEdge& e = font->edges[font->glyphFirst[c] + i];
    const int32_t x = int32_t((pen + e.x) & ~int64_t(0xFF));
    FileViewportEdge(vp, leader, x, e.slope, baseline + e.startLine, baseline + e.endLine);
  }
  return true;
}

}  // namespace

void DrawViewportLine(Viewport* vp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  uint32_t list[11];
  LineQuad(vp, x1, y1, x2, y2, colour, list);
  ScanPolygonList(vp, list, 11);
}

void DrawViewportScanLine(Viewport* vp, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          int32_t colour) {
  uint32_t list[11];
  LineQuad(vp, x1, y1, x2, y2, colour, list);
  ScanPolygonListClipped(vp, list, 11);
}

void FillBox(Viewport* vp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  uint32_t list[11] = {4, uint32_t(colour)};
  // The corners go round the outline; listing them row by row would make the sides cross.
  const int32_t pts[8] = {x1, y1, x1, y2, x2, y2, x2, y1};
  std::copy(pts, pts + 8, reinterpret_cast<int32_t*>(list + 2));
  list[10] = 0;
  ScanPolygonList(vp, list, 11);
}

void DrawRectOutline(Viewport* vp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  if (!vp || !ViewportPoolHasRoom(vp, 4)) return;
  // Columns are kept inside the rectangle (lines are cut by the filing).
  int32_t left = std::clamp<int32_t>(vp->centreX + x1, 0, vp->width);
  int32_t right = std::clamp<int32_t>(vp->centreX + x2, 0, vp->width);
  int32_t top = vp->centreY - y1, bottom = vp->centreY - y2;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // The outer and inner edge pairs share one leader, so with even-odd filling the inner pair cuts
  // out the middle. For columns 10 to 50 the inner rows keep 10 to 11 and 49 to 50, while the
  // first and last rows stay full.
  EdgeRecord* leader = BeginViewportPolygon(vp, uint32_t(colour));
  FileViewportEdge(vp, leader, left << 20, 0, top, bottom);
  FileViewportEdge(vp, leader, right << 20, 0, top, bottom);
  FileViewportEdge(vp, leader, (left + 1) << 20, 0, top + 1, bottom - 1);
  FileViewportEdge(vp, leader, (right - 1) << 20, 0, top + 1, bottom - 1);
}

void PlotPoint(Viewport* vp, int32_t x, int32_t y, int32_t size, int32_t colour) {
  if (!vp || size < 1 || !ViewportPoolHasRoom(vp, 2)) return;
  const int64_t px = int64_t(vp->centreX) + x, py = int64_t(vp->centreY) - y;
  // The square grows right and down from its point, which must lie more than its size away from
  // each border. With width 320 and size 2, columns 3 to 317 pass.
  if (!(px > size && px < vp->width - size && py > size && py < vp->clearLines - size)) return;
  EdgeRecord* leader = BeginViewportPolygon(vp, uint32_t(colour));
  FileViewportEdge(vp, leader, int32_t(px) << 20, 0, int32_t(py), int32_t(py + size));
  FileViewportEdge(vp, leader, int32_t(px + size) << 20, 0, int32_t(py), int32_t(py + size));
}

void DrawViewportText(Viewport* vp, int32_t x, int32_t y, const char* text, int32_t colour,
                      int32_t font) {
  const ViewportFont* f = GetViewportFont(font);
  if (!vp || !text || !f || !ViewportPoolHasRoom(vp, 1)) return;
  // The pen is 64-bit because a column of 2048 or more, times 2^20, no longer fits in 32 bits.
  int64_t pen = (int64_t(vp->centreX) + x) * (int64_t(1) << 20);
  const int32_t baseline = vp->centreY - y;
  EdgeRecord* leader = nullptr;  // every glyph of the string belongs to one polygon
  for (const char* p = text; *p; ++p, pen += f->advance)
    if (!FileGlyph(vp, leader, f, uint8_t(*p), pen, baseline, colour)) break;
}

void DrawViewportTextClipped(Viewport* vp, int32_t x, int32_t y, const char* text, int32_t colour,
                             int32_t font) {
  const ViewportFont* f = GetViewportFont(font);
  if (!vp || !text || !f) return;
  const int32_t advance = int32_t(f->advance >> 20);
  const int32_t baseline = vp->centreY - y;
  int64_t pen = (int64_t(vp->centreX) + x) * (int64_t(1) << 20);
  for (const char* p = text; *p; ++p, pen += f->advance) {
    const int64_t column = pen >> 20;
    // Only whole cells are drawn: width 320 and an advance of 8 allow columns 0 to 311. A skipped
    // character still moves the pen, so the rest keep their places.
    if (column < 0 || column >= vp->width - advance) continue;
    if (!(baseline < vp->clearLines && baseline > int32_t(f->ascent))) continue;
    if (!ViewportPoolHasRoom(vp, 1)) return;
    EdgeRecord* leader = nullptr;
    if (!FileGlyph(vp, leader, f, uint8_t(*p), pen, baseline, colour)) return;
  }
}

void DrawViewportTextInClip(Viewport* vp, int32_t x, int32_t y, const char* text, int32_t colour,
                            int32_t font) {
  const ViewportFont* f = GetViewportFont(font);
  if (!vp || !text || !f) return;
  const int32_t advance = int32_t(f->advance >> 20);
  const int32_t baseline = vp->centreY - y;
  int64_t pen = (int64_t(vp->centreX) + x) * (int64_t(1) << 20);
  for (const char* p = text; *p; ++p, pen += f->advance) {
    const int64_t column = pen >> 20;
    // Unlike the test against the full width, the left limit itself is excluded: clipLeft 10,
    // clipWidth 100 and an advance of 8 allow columns 11 to 101.
    if (!(column > vp->clipLeft && column < vp->clipLeft + vp->clipWidth - advance)) continue;
    if (!(baseline > vp->clipTop + int32_t(f->ascent) && baseline < vp->clipTop + vp->clipHeight))
      continue;
    if (!ViewportPoolHasRoom(vp, 1)) return;
    EdgeRecord* leader = nullptr;
    if (!FileGlyph(vp, leader, f, uint8_t(*p), pen, baseline, colour)) return;
  }
}

uint8_t ReadViewportPixel(const Viewport* vp, int32_t x, int32_t y) {
  // The 0 returned on refusal is also a possible pixel value, so callers cannot tell them apart.
  if (!vp || gRenderMode != 0) return 0;
  const int64_t px = int64_t(vp->centreX) + x, py = int64_t(vp->centreY) - y;
  if (px < 0 || py < 0 || px >= vp->width || py >= vp->height) return 0;
  return ReadFramePixel(int32_t(vp->originX + px), int32_t(vp->originY + py));
}

int32_t ReadViewportRect(const Viewport* vp, uint32_t* rgba, const int32_t rect[4]) {
  if (!vp || !rgba || gRenderMode == 0) return 0;
  const int64_t left = int64_t(vp->originX) + vp->centreX + rect[0];
  const int64_t top = int64_t(vp->originY) + vp->centreY - rect[1];
  const int64_t right = int64_t(vp->originX) + vp->centreX + rect[2];
  const int64_t bottom = int64_t(vp->originY) + vp->centreY - rect[3];
  // The right and bottom limits are inclusive, and a rectangle that crosses the display border is
  // refused whole, not cropped.
  if (left < 0 || top < 0 || right >= gDisplayWidth || bottom >= gDisplayHeight) return 0;
  if (right < left || bottom < top) return 0;
  ReadScreenRect(rgba, ScreenRect{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)});
  return 1;
}
