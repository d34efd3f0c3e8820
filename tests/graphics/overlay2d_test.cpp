// 2D drawing into Viewports: text in the outline fonts (even-odd over a whole string, clipping
// per character, font index limits), rectangle outlines, points and lines; and a small golden
// picture of text and shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "archive_writer.h"
#include "fixtures/raster_fixture.h"
#include "fixtures/temp_folder.h"
#include "font_writer.h"
#include "graphics/overlay2d.h"
#include "graphics/vector_shapes.h"
#include "graphics/viewport.h"
#include "platform/archive.h"
#include "platform/bytes.h"
#include "shape_writer.h"

using fixtures::RasterFrame;

namespace {

// `rows` is one string of w * h characters, top row first; the quoted rows in the calls join into
// a single literal. A shorter string would be read past its end. `top` is how many rows above the
// baseline the bitmap starts, so top equal to h stands the glyph on the baseline.
GlyphBitmap Bitmap(int w, int h, int top, const char* rows) {
  GlyphBitmap g;
  g.width = w, g.height = h, g.top = top;
  for (int i = 0; i < w * h; ++i) g.ink.push_back(rows[i] == '#');
  return g;
}

// Font `advance` wide: 'A' a 3 x 5 letter, 'I' a bar, 'B' a 3 x 3 block, 'T' a 5-wide T.
std::vector<uint8_t> HandFont(int advance) {
  OutlineFontSource f;
  f.advance = advance;
  f.ascent = 5;
  // Entries 0 to 126 exist, so character 127 is the first one beyond the table; the test of
  // characters without a glyph relies on this.
  f.glyphs.resize(127);
  f.glyphs['A'] = Bitmap(3, 5, 5,
                         ".#."
                         "#.#"
                         "###"
                         "#.#"
                         "#.#");
  f.glyphs['I'] = Bitmap(1, 5, 5, "#####");
  f.glyphs['B'] = Bitmap(3, 3, 3, "#########");
  f.glyphs['T'] = Bitmap(5, 5, 5, "#####"
                         "..#.."
                         "..#.."
                         "..#.."
                         "..#..");
  // Diagonal and round ink: outlined with sloped edges.
  f.glyphs['V'] = Bitmap(7, 4, 4, "#.....#"
                         ".#...#."
                         "..#.#.."
                         "...#...");
  f.glyphs['O'] = Bitmap(6, 6, 6, ".####."
                         "#....#"
                         "#....#"
                         "#....#"
                         "#....#"
                         ".####.");
  return WriteViewportFont(f);
}

// Finds the picture next to this source through __FILE__, so the working directory does not
// matter. A file that can't be opened gives an empty string, which shows up as a failed
// comparison.
std::string Golden(const std::string& name) {
  std::string path = std::string(__FILE__);
  path = path.substr(0, path.find_last_of('/')) + "/golden/" + name;
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets a fresh archive holding three fonts and a shape file, with the fonts already
// loaded. The fonts differ in their advance, which is how the tests tell which one an index
// selects.
class Overlay2d : public ::testing::Test {
 protected:
  void SetUp() override {
    ArchiveWriter w;
    std::string e;
    // The three members become font indices 0, 1 and 2, with advances 4, 2 and 6.
    ASSERT_TRUE(w.Add("FONT078", HandFont(4), &e));
    ASSERT_TRUE(w.Add("FONT098", HandFont(2), &e));  // overlapping glyphs
    ASSERT_TRUE(w.Add("FONT128", HandFont(6), &e));
    std::vector<ShapeSource> shapes(3);
    // The third number is the one FindShape looks up, here 7, 8 and 9.
    shapes[0] = {0, 2, 7, {{-6, 4}, {6, 4}, {0, -4}}};       // filled triangle
    shapes[1] = {4, 3, 8, {{-9, 5}, {9, 5}, {9, -5}, {-9, -5}}};  // closed outline
    shapes[2] = {2, 4, 9, {{-9, -7}, {9, -7}}};              // open polyline
    ASSERT_TRUE(w.Add("SHAPES", WriteShapeFile(shapes), &e));
    ASSERT_TRUE(w.WriteFile("T.Dat", &e));
    ASSERT_TRUE(OpenArchive("T.Dat"));
    ASSERT_EQ(LoadViewportFonts(), 1);
  }
  void TearDown() override {
    FreeViewportFonts();
    CloseArchive();
  }
  fixtures::TempFolder folder_;
};

TEST_F(Overlay2d, GoldenTextAndShapes) {
  RasterFrame frame(48, 24);
  Viewport* v = frame.NewViewport(48, 24);
  // The origin is the centre of the view and y points up: in 48 x 24, (-22, 5) is column 24 - 22 =
  // 2 with the baseline at row 12 - 5 = 7, so the 5-high letters fill rows 2 to 6.
  DrawViewportText(v, -22, 5, "AIT", 1, 0);
  ShapeFile* shapes = LoadShapeFile("SHAPES", 1, 1, 0, 0);
  ASSERT_NE(shapes, nullptr);
  // Starts at shape 7, the first in the file, and follows the chain to its end, so one loop draws
  // all three shapes.
  for (const Shape* s = FindShape(shapes, 7); s; s = GetNextShape(s)) DrawShapePolygon(v, s, 12, -2);
  FreeShapeFile(shapes);
  FlushViewport(v);
  EXPECT_EQ(frame.Art(0, 0, 48, 24), Golden("text_and_shapes.txt"));
}

TEST_F(Overlay2d, SlopedGlyphEdgesDrawExactlyTheBitmap) {
  RasterFrame frame(32, 8);
  Viewport* v = frame.NewViewport(32, 8);
  ASSERT_NE(v, nullptr);
  // The pen is at column 16 - 15 = 1 and the baseline at row 4 + 2 = 6, so the V covers rows 2 to
  // 5. The picture compared below starts at row 1.
  DrawViewportText(v, -15, -2, "V", 1, 2);
  DrawViewportText(v, -6, -3, "O", 2, 2);
  FlushViewport(v);
  EXPECT_EQ(frame.Art(0, 1, 24, 7),
            "...........2222.........\n"
            ".1.....1..2....2........\n"
            "..1...1...2....2........\n"
            "...1.1....2....2........\n"
            "....1.....2....2........\n"
            "...........2222.........\n"
            "........................\n");
  // The V's two strokes take a few sloped edges, not two per row.
  const ViewportFont* f = GetViewportFont(2);
  EXPECT_LE(f->glyphCount[int('V')], 6);
}

TEST_F(Overlay2d, OverlappingGlyphsOfOneStringCancel) {
  RasterFrame frame(40, 12);
  Viewport* v = frame.NewViewport(40, 12);
  // A filled background makes the cancelled column show as 5, which proves that it was left
  // untouched and not painted with 0.
  FillBox(v, -20, 6, 20, -6, 5);
  DrawViewportText(v, 0, 0, "BB", 1, 1);  // advance 2, glyphs 3 wide
  FlushViewport(v);
  // Columns 20-21 the first glyph, 22 both (what lies below shows), 23-24 the second.
  EXPECT_EQ(frame.Art(19, 3, 7, 3), "5115115\n5115115\n5115115\n");
}

TEST_F(Overlay2d, FontIndicesAreLimitedAndCharactersBeyondTheTableOnlyAdvance) {
  // Indices out of range go to the nearest font: 7 to the last (advance 6), -1 to the first
  // (advance 4).
  EXPECT_EQ(GetViewportFontAdvance(7), 6);
  EXPECT_EQ(GetViewportFontAdvance(-1), 4);
  EXPECT_EQ(GetViewportFontAscent(1), 5);
  std::vector<uint8_t> a, b;
  {
    RasterFrame frame(40, 12);
    Viewport* v = frame.NewViewport(40, 12);
    DrawViewportText(v, -10, 0, "I\x7F\xC8I", 1, 0);
    FlushViewport(v);
    a = frame.pixels();
  }
  {
    RasterFrame frame(40, 12);
    Viewport* v = frame.NewViewport(40, 12);
    DrawViewportText(v, -10, 0, "I", 1, 0);
    DrawViewportText(v, 2, 0, "I", 1, 0);
    FlushViewport(v);
    b = frame.pixels();
  }
  // Without this, two blank frames would pass as equal.
  EXPECT_NE(std::count(a.begin(), a.end(), 1), 0);
  EXPECT_EQ(a, b);
}

TEST_F(Overlay2d, ClippedTextDrawsOnlyTheCharactersThatFit) {
  RasterFrame frame(40, 12);
  Viewport* v = frame.NewViewport(40, 12);
  // The whole advance has to fit, not just the ink: 34 + 4 = 38 is within 40 columns, but 38 + 4 =
  // 42 is not, although the bar itself is one pixel wide.
  DrawViewportTextClipped(v, 10, 0, "IIIIIII", 1, 0);  // pens at 30, 34, 38, ...
  FlushViewport(v);
  int columns = 0;
  for (int x = 0; x < 40; ++x) columns += frame.at(x, 5) == 1;
  EXPECT_EQ(columns, 2) << "pens at 30 and 34 fit, 38 not";
  EXPECT_EQ(frame.at(30, 5), 1);
  EXPECT_EQ(frame.at(34, 5), 1);
  // In the clip rectangle.
  RasterFrame f2(40, 12);
  Viewport* v2 = f2.NewViewport(40, 12);
  SetViewportClip(v2, -10, 6, 10, -6);  // columns 10..29
  // Pens 12, 16, 20 and 24 remain. Pen 8 starts left of column 10, and 28 + 4 = 32 passes the
  // right edge at 30, though its ink at column 28 would be inside.
  DrawViewportTextInClip(v2, -20, 0, "IIIIIIIIII", 1, 0);  // pens 0, 4, ..., 36
  FlushViewport(v2);
  std::string row;
  for (int x = 0; x < 40; ++x) row += f2.at(x, 5) ? '#' : '.';
  EXPECT_EQ(row, "............#...#...#...#...............");
}

TEST_F(Overlay2d, OutlinesPointsAndLines) {
  struct Case {
    const char* name;
    void (*draw)(Viewport*);
    int pixels;
  };
  // Right and bottom edges are exclusive: x -2 to 3 is 5 columns and y 2 to -2 is 4 rows, giving
  // an outline of 2 * 5 + 2 * 4 - 4 = 14 pixels. Lines likewise leave out one end, so -5 to 5 is
  // 10 pixels. The points near an edge are expected to draw nothing at all.
  const Case cases[] = {
      {"2 x 2 outline", [](Viewport* v) { DrawRectOutline(v, 0, 0, 2, -2, 1); }, 4},
      {"5 x 4 outline", [](Viewport* v) { DrawRectOutline(v, -2, 2, 3, -2, 1); }, 14},
      {"point", [](Viewport* v) { PlotPoint(v, 0, 0, 2, 1); }, 4},
      {"point near the left edge", [](Viewport* v) { PlotPoint(v, -30, 0, 2, 1); }, 0},
      {"point near the top", [](Viewport* v) { PlotPoint(v, 0, 9, 3, 1); }, 0},
      {"horizontal line", [](Viewport* v) { DrawViewportLine(v, -5, 0, 5, 0, 1); }, 10},
      {"vertical line", [](Viewport* v) { DrawViewportLine(v, 0, -4, 0, 4, 1); }, 8},
      {"45 degree line", [](Viewport* v) { DrawViewportLine(v, -4, -4, 4, 4, 1); }, 8},
      {"clipped scan line", [](Viewport* v) {
         // The clip leaves x -3 to 2, six of the line's twenty columns.
         SetViewportClip(v, -3, 12, 3, -12);
         DrawViewportScanLine(v, -10, 0, 10, 0, 1);
       }, 6},
  };
  // A new frame and view for each case keep one case's pixels and clip rectangle out of the next.
  for (const Case& c : cases) {
    RasterFrame frame(64, 24);
    Viewport* v = frame.NewViewport(64, 24);
    c.draw(v);
    FlushViewport(v);
    int n = 0;
    for (uint8_t p : frame.pixels()) n += p == 1;
    EXPECT_EQ(n, c.pixels) << c.name;
  }
}

TEST(ViewportFontFile, MalformedMembersAreRefused) {
  const std::vector<uint8_t> good = HandFont(4);
  ViewportFont* f = ParseViewportFont(good.data(), uint32_t(good.size()));
  ASSERT_NE(f, nullptr);
  // The unmodified font must parse first, or the refusals below would prove nothing. The bar needs
  // just its left and right edge.
  EXPECT_EQ(f->glyphCount[int('I')], 2);
  FreeViewportFont(f);
  // Big-endian glyph offsets, four bytes per character, start at byte 8, so the one for 'I' (73)
  // is at 8 + 292 = 300. It leads to a 16-bit edge count, with the edges following at glyphI + 2.
  const uint32_t glyphI = LoadBE32(&good[8 + 4 * 'I']);
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
    bool half;  // a u16 field
  };
  const Case cases[] = {
      {"offset past the end", 8 + 4 * 'I', uint32_t(good.size()), false},
      {"offset inside the head", 8 + 4 * 'I', 40, false},
      {"edge count past the end", glyphI, 5000, true},
      {"edge ending above its start", glyphI + 2 + 12, uint32_t(-9), false},
      {"slope with a colour byte", glyphI + 2 + 16, 0x11, false},
      {"huge advance", 0, 0xFFFFFFFF, false},
  };
  for (const Case& c : cases) {
    // Each case damages one field of a fresh copy, so a refusal can be put down to that field
    // alone.
    std::vector<uint8_t> bad = good;
    if (c.half) StoreBE16(&bad[c.at], uint16_t(c.value));
    else StoreBE32(&bad[c.at], c.value);
    EXPECT_EQ(ParseViewportFont(bad.data(), uint32_t(bad.size())), nullptr) << c.name;
  }
  // 100 bytes end inside the offset table, after (100 - 8) / 4 = 23 entries.
  EXPECT_EQ(ParseViewportFont(good.data(), 100), nullptr);
}

}  // namespace
