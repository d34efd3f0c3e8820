// Vector shapes: loading with scaling and offsets, lookups, and which shapes are drawn.
#include <gtest/gtest.h>

#include "fixtures/raster_fixture.h"
#include "graphics/vector_shapes.h"
#include "graphics/viewport.h"
#include "platform/bytes.h"
#include "shape_writer.h"

using fixtures::RasterFrame;

namespace {

// Turns the shapes into file bytes in memory and parses them at scale num/den, 1 by default. The
// caller owns the result and must pass it to FreeShapeFile. The bytes are gone on return, so the
// tests rely on the result not pointing into them.
ShapeFile* Parse(const std::vector<ShapeSource>& shapes, int32_t num = 1, int32_t den = 1,
                 int32_t dx = 0, int32_t dy = 0) {
  const std::vector<uint8_t> bytes = WriteShapeFile(shapes);
  return ParseShapeFile(bytes.data(), uint32_t(bytes.size()), num, den, dx, dy);
}

// Counts pixels that are not 0, so a shape only shows up here if its colour is not 0; the drawing
// tests use colour 1.
int Covered(RasterFrame& frame) {
  int n = 0;
  for (uint8_t p : frame.pixels()) n += p != 0;
  return n;
}

TEST(VectorShapes, ScalingTruncatesTowardZeroThenOffsets) {
  // 1023 * 640 / 1024 is 639.4 and gives 639; -1 * 640 / 1024 is -0.6 and gives 0, where rounding
  // down would give -1. The offsets come after scaling: dx is subtracted from x, dy is added to y.
  ShapeFile* f = Parse({{0, 1, 1, {{1023, -1}, {-1, 1023}, {512, -512}}}}, 640, 1024, 10, 20);
  ASSERT_NE(f, nullptr);
  const Shape* s = FindShape(f, 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->points[0], 639 - 10);
  EXPECT_EQ(s->points[1], 0 + 20);
  EXPECT_EQ(s->points[2], 0 - 10);
  EXPECT_EQ(s->points[3], 639 + 20);
  EXPECT_EQ(s->points[4], 320 - 10);
  EXPECT_EQ(s->points[5], -320 + 20);
  FreeShapeFile(f);
}

TEST(VectorShapes, FindReturnsTheFirstOfAnIdAndNextWalksInFileOrder) {
  // The ids are 5, 6, 5 and the colours 1, 2, 3, so the colour tells which of the two shapes with
  // id 5 was found.
  ShapeFile* f = Parse({{0, 1, 5, {{0, 0}}}, {0, 2, 6, {{0, 0}}}, {0, 3, 5, {{0, 0}}}});
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(FindShape(f, 5)->colour, 1);
  EXPECT_EQ(GetNextShape(FindShape(f, 5))->colour, 2);
  // Three steps from the first of three shapes run off the end.
  EXPECT_EQ(GetNextShape(GetNextShape(GetNextShape(FindShape(f, 5)))), nullptr);
  EXPECT_EQ(FindShape(f, 99), nullptr);
  EXPECT_EQ(GetNextShape(nullptr), nullptr);
  FreeShapeFile(f);
}

TEST(VectorShapes, WhichShapesAreDrawn) {
  struct Case {
    const char* name;
    ShapeSource shape;
    bool scaled;
    bool drawn;
  };
  // Flag 1 hides a shape even when combined with outline flag 4. A shape spanning 4 or less both
  // ways is dropped, and 5 in either direction is enough to draw it. The two-point line is drawn
  // by the plain routine but not by the scaled one.
  const Case cases[] = {
      {"filled", {0, 1, 1, {{-8, 8}, {8, 8}, {0, -8}}}, false, true},
      {"hidden", {1, 1, 1, {{-8, 8}, {8, 8}, {0, -8}}}, false, false},
      {"hidden outline", {1 | 4, 1, 1, {{-8, 8}, {8, 8}, {0, -8}}}, false, false},
      {"spanning 4 x 4", {0, 1, 1, {{0, 0}, {4, 0}, {4, 4}, {0, 4}}}, false, false},
      {"5 wide", {0, 1, 1, {{0, 0}, {5, 0}, {5, 4}, {0, 4}}}, false, true},
      {"5 high", {0, 1, 1, {{0, 0}, {4, 0}, {4, 5}, {0, 5}}}, false, true},
      {"two-point line", {2, 1, 1, {{-8, 0}, {8, 0}}}, false, true},
      {"two-point line, scaled", {2, 1, 1, {{-8, 0}, {8, 0}}}, true, false},
      {"triangle, scaled", {0, 1, 1, {{-8, 8}, {8, 8}, {0, -8}}}, true, true},
  };
  for (const Case& c : cases) {
    RasterFrame frame(64, 48);
    Viewport* v = frame.NewViewport(64, 48);
    ShapeFile* f = Parse({c.shape});
    ASSERT_NE(f, nullptr);
    if (c.scaled) DrawShapePolygonScaled(v, &f->shapes[0], 0, 0, 1.5);
    else DrawShapePolygon(v, &f->shapes[0], 0, 0);
    FlushViewport(v);
    EXPECT_EQ(Covered(frame) > 0, c.drawn) << c.name;
    FreeShapeFile(f);
  }
}

TEST(VectorShapes, OutlinesAndPolylines) {
  // A 20 x 10 box as outline (loop) and as polyline (strip): the strip lacks its last side.
  int loop = 0, strip = 0;
  for (uint8_t flags : {uint8_t(4), uint8_t(2)}) {
    RasterFrame frame(64, 48);
    Viewport* v = frame.NewViewport(64, 48);
    ShapeFile* f = Parse({{flags, 1, 1, {{-10, 5}, {10, 5}, {10, -5}, {-10, -5}}}});
    DrawShapePolygon(v, &f->shapes[0], 0, 0);
    FlushViewport(v);
    (flags == 4 ? loop : strip) = Covered(frame);
    // The shape's origin lands at the middle of the 64 x 48 frame, inside the box, so a filled box
    // would colour this pixel.
    EXPECT_EQ(frame.at(32, 24), 0) << "not filled";
    FreeShapeFile(f);
  }
  // The loop runs about 60 pixels round, the strip about 50 without its 10-pixel left side.
  EXPECT_GT(loop, strip);
  EXPECT_GT(strip, 30);
}

TEST(VectorShapes, MalformedFilesAreRefused) {
  const std::vector<uint8_t> good = WriteShapeFile({{0, 1, 1, {{0, 0}, {5, 5}, {9, 0}}}});
  struct Case {
    const char* name;
    size_t at;
    uint16_t value;
  };
  // The shape count is the first 16-bit word, and the point count sits 8 bytes into the first
  // shape. The good file holds one shape of three points, so 2 and 4 are each one too many; 0x8000
  // and 0xFFFF are negative as signed words.
  const Case cases[] = {
      {"count beyond the shapes", 0, 2},
      {"negative count", 0, 0x8000},
      {"points past the end", 2 + 8, 4},
      {"negative point count", 2 + 8, 0xFFFF},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that only one field is wrong at a time.
    std::vector<uint8_t> bad = good;
    StoreBE16(&bad[c.at], c.value);
    EXPECT_EQ(ParseShapeFile(bad.data(), uint32_t(bad.size()), 1, 1, 0, 0), nullptr) << c.name;
  }
  EXPECT_EQ(ParseShapeFile(good.data(), uint32_t(good.size()), 1, 0, 0, 0), nullptr) << "den 0";
  ShapeFile* empty = ParseShapeFile(good.data(), 2, 1, 1, 0, 0);
  EXPECT_EQ(empty, nullptr) << "one shape announced, none stored";
  // A count of zero is a valid file: it parses to an object without shapes, which still has to be
  // freed.
  const uint8_t none[2] = {0, 0};
  ShapeFile* zero = ParseShapeFile(none, 2, 1, 1, 0, 0);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(FindShape(zero, 0), nullptr);
  FreeShapeFile(zero);
}

TEST(ShapeText, ParsesShapesAndNamesBadLines) {
  std::vector<ShapeSource> shapes;
  std::string error;
  // Covers a comment line and both line endings. The fields are id, colour, mode and points, and
  // "loop" becomes flag 4.
  ASSERT_TRUE(ParseShapeText("# frame\nshape 3 241 loop -10,5 10,5 10,-5\r\nshape 4 2 fill 0,0 1,1 2,0\n",
                             &shapes, &error))
      << error;
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].flags, 4);
  EXPECT_EQ(shapes[0].colour, 241);
  EXPECT_EQ(shapes[1].points[1], (std::pair<int16_t, int16_t>(1, 1)));
  // In turn: no points, a colour above 255, an unknown first word, a wrong separator, and an
  // unknown mode after a blank line.
  for (const char* bad : {"shape 1 2 fill\n", "shape 1 300 fill 0,0\n", "box 1 2 fill 0,0\n",
                          "shape 1 2 fill 0;0\n", "\nshape 1 2 blob 0,0\n"}) {
    shapes.clear();
    EXPECT_FALSE(ParseShapeText(bad, &shapes, &error)) << bad;
    EXPECT_NE(error.find("line"), std::string::npos);
  }
}

}  // namespace
