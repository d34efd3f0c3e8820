// 2D drawing into a Viewport (lines, boxes, outlines, points, text in the three outline fonts)
// through the span rasteriser. Coordinates are centre-relative with y up; colours are palette
// indices.
#pragma once

#include <cstdint>

struct Viewport;

// One edge of a glyph, relative to the pen (x, 20 fraction bits) and to the baseline line.
struct ViewportGlyphEdge {
  int32_t x;
  int32_t startLine;
  int32_t endLine;
  int32_t slope;
};

// An outline font: fixed pen advance, glyphs for the codes 0-126 as even-odd edge sets.
struct ViewportFont {
  uint32_t advance;           // 20 fraction bits
  uint32_t ascent;            // pixels above the baseline
  int32_t glyphFirst[127];    // first edge in `edges`, -1: no glyph
  int32_t glyphCount[127];
  ViewportGlyphEdge* edges;
};

// Font members as stored: advance, ascent, 127 glyph offsets, glyphs (u16 n, n x 5 u32).
constexpr uint32_t kViewportFontHeadBytes = 8 + 127 * 4;
constexpr uint32_t kViewportGlyphEdgeBytes = 20;

// Parses a font member; null when it is malformed (offsets, counts, values out of range).
ViewportFont* ParseViewportFont(const uint8_t* bytes, uint32_t size);
ViewportFont* LoadViewportFont(const char* name);
void FreeViewportFont(ViewportFont* font);
// "FONT078", "FONT098", "FONT128" as fonts 0, 1, 2. 1 when all three loaded.
int32_t LoadViewportFonts();
void FreeViewportFonts();
// Font index below 0 counts as 0, above 2 as 2; null before loading.
ViewportFont* GetViewportFont(int32_t font);
int32_t GetViewportFontAdvance(int32_t font);
int32_t GetViewportFontAscent(int32_t font);
// The pixels a text drawn at (x, y) in a font may cover, centre-relative with y up, inclusive:
// every character's cell (from its pen position to the next, from the baseline up to the
// ascent) and whatever its glyph reaches beyond (symbols that hang below the baseline). False for an empty text or
// before the fonts are loaded.
bool GetViewportTextBox(int32_t font, int32_t x, int32_t y, const char* text, int32_t* left,
                        int32_t* top, int32_t* right, int32_t* bottom);
// Only what the glyphs cover (a symbol's strokes); false when the text draws nothing.
bool GetViewportInkBox(int32_t font, int32_t x, int32_t y, const char* text, int32_t* left,
                       int32_t* top, int32_t* right, int32_t* bottom);

void DrawViewportLine(Viewport* vp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
void DrawViewportScanLine(Viewport* vp, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          int32_t colour);
void FillBox(Viewport* vp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
void DrawRectOutline(Viewport* vp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
void PlotPoint(Viewport* vp, int32_t x, int32_t y, int32_t size, int32_t colour);
void DrawViewportText(Viewport* vp, int32_t x, int32_t y, const char* text, int32_t colour,
                      int32_t font);
void DrawViewportTextClipped(Viewport* vp, int32_t x, int32_t y, const char* text, int32_t colour,
                             int32_t font);
void DrawViewportTextInClip(Viewport* vp, int32_t x, int32_t y, const char* text, int32_t colour,
                            int32_t font);
uint8_t ReadViewportPixel(const Viewport* vp, int32_t x, int32_t y);
// rect: {left, top, right, bottom}, centre-relative. 3D modes only; 1 when read.
int32_t ReadViewportRect(const Viewport* vp, uint32_t* rgba, const int32_t rect[4]);
