// The span rasteriser, checked by its invariants: what a sequence of flushes leaves equals a
// fresh drawing of the last frame, unchanged frames write nothing, tilings cover each pixel once,
// clipping equals cropping, painter's order, and the limits of the pool and the span banks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "fixtures/raster_fixture.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/overlay2d.h"
#include "graphics/viewport.h"

using fixtures::PolygonList;
using fixtures::RasterFrame;

namespace {

// Draws `list` alone into a fresh frame of the same size and returns its pixels.
std::vector<uint8_t> DrawFresh(int w, int h, PolygonList& list, uint8_t junk = 77) {
  RasterFrame fresh(w, h);
  fresh.Fill(junk);  // a fresh Viewport must not rely on what the buffer held
  Viewport* v = fresh.NewViewport(w, h);
  ScanPolygonList(v, list.data(), list.words());
  FlushViewport(v);
  return fresh.pixels();
}

TEST(Viewport, CreateRefusesBadSizesAndAMissingPalette) {
  RasterFrame frame(64, 64);
  EXPECT_EQ(frame.NewViewport(31, 10), nullptr);
  EXPECT_EQ(frame.NewViewport(32, 1), nullptr);
  EXPECT_NE(frame.NewViewport(32, 2), nullptr);
  FreeFlightPalette();
  EXPECT_EQ(CreateViewport(6000, 64, 0, 0, 64, 64), nullptr);
  InitFlightPalette();
}

TEST(Viewport, FillBoxCoversItsPixelsOnly) {
  RasterFrame frame(40, 12);
  Viewport* v = frame.NewViewport(40, 12);
  FillBox(v, -3, 2, 1, -1, 1);  // columns 17..20, lines 4..6
  FlushViewport(v);
  EXPECT_EQ(frame.Art(14, 1, 10, 7),
            "..........\n"
            "..........\n"
            "..........\n"
            "...1111...\n"
            "...1111...\n"
            "...1111...\n"
            "..........\n");
}

TEST(Viewport, LaterPolygonWins) {
  for (bool redFirst : {true, false}) {
    RasterFrame frame(48, 16);
    Viewport* v = frame.NewViewport(48, 16);
    PolygonList list;
    const uint32_t first = redFirst ? 5 : 9, second = redFirst ? 9 : 5;
    list.Add(first, {-10, 5, -10, -5, 4, -5, 4, 5});
    list.Add(second, {-2, 5, -2, -5, 10, -5, 10, 5});
    ScanPolygonList(v, list.data(), list.words());
    FlushViewport(v);
    EXPECT_EQ(frame.at(24, 8), second) << "overlap";
    EXPECT_EQ(frame.at(15, 8), first);
    EXPECT_EQ(frame.at(32, 8), second);
  }
}

TEST(Viewport, IncrementalFramesEqualTheLastFrameDrawnFresh) {
  const int w = 160, h = 120;
  RasterFrame frame(w, h);
  Viewport* v = frame.NewViewport(w, h);
  PolygonList last;
  for (uint32_t f = 0; f < 12; ++f) {
    // Frames of moving polygons, some leaving the screen, with background changes mixed in.
    last = fixtures::ReferencePolygons(w * 3 / 2, h * 3 / 2, 40, 1000 + f);
    if (f == 5) {
      // A new background, with the repaint its callers ask for.
      SetViewportBackground(v, 3);
      SetViewportClearLines(v, 0);
      SetViewportClearLines(v, h);
    }
    ScanPolygonList(v, last.data(), last.words());
    FlushViewport(v);
  }
  std::vector<uint8_t> incremental = frame.pixels();
  // The fresh drawing uses the same background.
  RasterFrame fresh(w, h);
  fresh.Fill(77);
  Viewport* fv = fresh.NewViewport(w, h);
  SetViewportBackground(fv, 3);
  SetViewportClearLines(fv, 0);
  SetViewportClearLines(fv, h);
  ScanPolygonList(fv, last.data(), last.words());
  FlushViewport(fv);
  EXPECT_EQ(incremental, fresh.pixels());
}

TEST(Viewport, AnUnchangedFrameWritesNoPixel) {
  RasterFrame frame(200, 150);
  Viewport* v = frame.NewViewport(200, 150);
  PolygonList scene = fixtures::ReferencePolygons(260, 200, 120, 7);
  ScanPolygonList(v, scene.data(), scene.words());
  FlushViewport(v);
  const uint64_t before = gViewportPixelsWritten;
  ScanPolygonList(v, scene.data(), scene.words());
  FlushViewport(v);
  EXPECT_EQ(gViewportPixelsWritten, before);
  ScanPolygonList(v, scene.data(), scene.words());
  FlushViewport(v);  // the other span bank too
  EXPECT_EQ(gViewportPixelsWritten, before);
}

TEST(Viewport, ATiledSquareCoversEveryPixelOnce) {
  // A 60 x 60 square cut into triangles at jittered grid points; every piece is drawn alone
  // and the coverage counted per pixel.
  const int w = 96, h = 80;
  const int n = 5, step = 12;
  std::vector<std::pair<int32_t, int32_t>> grid;
  uint32_t s = 99;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      int32_t x = -30 + i * step, y = -30 + j * step;
      s = s * 1103515245u + 12345u;
      if (i > 0 && i < n) x += int32_t((s >> 16) % 7) - 3;
      s = s * 1103515245u + 12345u;
      if (j > 0 && j < n) y += int32_t((s >> 16) % 7) - 3;
      grid.emplace_back(x, y);
    }
  }
  auto at = [&](int i, int j) { return grid[size_t(j) * (n + 1) + i]; };
  std::vector<int> coverage(size_t(w) * h, 0);
  std::vector<PolygonList> pieces;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      auto a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      PolygonList t1, t2;
      t1.Add(1, {a.first, a.second, b.first, b.second, c.first, c.second});
      t2.Add(1, {a.first, a.second, c.first, c.second, d.first, d.second});
      pieces.push_back(t1);
      pieces.push_back(t2);
    }
  }
  for (PolygonList& piece : pieces) {
    std::vector<uint8_t> px = DrawFresh(w, h, piece, 0);
    for (size_t k = 0; k < px.size(); ++k) coverage[k] += px[k] == 1;
  }
  // Pixel (x, y) of the square: columns 18..77 and lines 10..69 (centre 48, 40).
  int wrong = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool inside = x >= 18 && x < 78 && y >= 10 && y < 70;
      wrong += coverage[size_t(y) * w + x] != (inside ? 1 : 0);
    }
  }
  EXPECT_EQ(wrong, 0);
  // Drawn together into one Viewport the pieces share their edges and still fill the square.
  RasterFrame frame(w, h);
  Viewport* v = frame.NewViewport(w, h);
  for (PolygonList& piece : pieces) ScanPolygonList(v, piece.data(), piece.words());
  FlushViewport(v);
  int filled = 0;
  for (uint8_t p : frame.pixels()) filled += p == 1;
  EXPECT_EQ(filled, 60 * 60);
}

TEST(Viewport, ClippingEqualsCropping) {
  const int bw = 200, bh = 160, sw = 64, sh = 48, ox = 70, oy = 50;
  PolygonList scene = fixtures::ReferencePolygons(220, 180, 60, 4242);
  RasterFrame big(bw, bh);
  Viewport* bv = big.NewViewport(bw, bh);
  ScanPolygonList(bv, scene.data(), scene.words());
  FlushViewport(bv);
  const std::vector<uint8_t> whole = big.pixels();

  RasterFrame frame(bw, bh);
  Viewport* v = frame.NewViewport(sw, sh, ox, oy);
  // The same centre on the screen as the big Viewport's.
  SetViewportCentre(v, sw / 2 - (bw / 2 - ox), sh / 2 - (bh / 2 - oy));
  ScanPolygonList(v, scene.data(), scene.words());
  FlushViewport(v);
  int differ = 0, outside = 0;
  for (int y = 0; y < bh; ++y) {
    for (int x = 0; x < bw; ++x) {
      const bool in = x >= ox && x < ox + sw && y >= oy && y < oy + sh;
      if (in) differ += frame.at(x, y) != whole[size_t(y) * bw + x];
      else outside += frame.at(x, y) != 0;
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(outside, 0);
}

TEST(Viewport, ClippedScanEqualsCroppingToTheClipRectangle) {
  PolygonList scene = fixtures::ReferencePolygons(120, 90, 30, 55);
  RasterFrame full(120, 90);
  Viewport* fv = full.NewViewport(120, 90);
  ScanPolygonList(fv, scene.data(), scene.words());
  FlushViewport(fv);
  RasterFrame frame(120, 90);
  Viewport* v = frame.NewViewport(120, 90);
  SetViewportClip(v, -30, 20, 25, -15);  // columns 30..84, lines 25..59
  ScanPolygonListClipped(v, scene.data(), scene.words());
  FlushViewport(v);
  int differ = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x) {
      const bool in = x >= 30 && x < 85 && y >= 25 && y < 60;
      differ += frame.at(x, y) != (in ? full.at(x, y) : 0);
    }
  EXPECT_EQ(differ, 0);
}

TEST(Viewport, PolygonsBeyondTheSidesFileNothingAndCrossingOnesFillToTheBorder) {
  RasterFrame frame(64, 20);
  Viewport* v = frame.NewViewport(64, 20);
  EdgeRecord* start = v->pool->nextFree;
  PolygonList outside;
  outside.Add(1, {-40, 5, -32, 5, -36, -5});  // at or left of column 0
  outside.Add(1, {32, 5, 40, 5, 36, -5});     // at or right of the width
  outside.Add(1, {-10, 3, 10, 3, 10, 3});     // only a horizontal edge
  ScanPolygonList(v, outside.data(), outside.words());
  EXPECT_EQ(v->pool->nextFree, start);
  PolygonList crossing;
  crossing.Add(2, {-50, 4, -20, 4, -20, -4, -50, -4});
  ScanPolygonList(v, crossing.data(), crossing.words());
  FlushViewport(v);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(frame.at(x, 8), 2) << x;
  EXPECT_EQ(frame.at(12, 8), 0);
}

TEST(Viewport, FullPoolDropsTheRestOfTheListAndLaterLists) {
  RasterFrame frame(400, 40);
  Viewport* v = frame.NewViewport(400, 40, 0, 0, 600);
  ASSERT_NE(v, nullptr);
  PolygonList boxes;
  for (int i = 0; i < 190; ++i) {
    const int x = -200 + 2 * i;
    boxes.Add(uint32_t(22 + i), {x, 10, x, -10, x + 1, -10, x + 1, 10});
  }
  ScanPolygonList(v, boxes.data(), boxes.words());
  PolygonList late;
  late.Add(1, {-200, 19, -200, 12, 199, 12, 199, 19});
  ScanPolygonList(v, late.data(), late.words());
  FlushViewport(v);
  // The boxes drawn are a prefix of the list; the late list is dropped.
  int drawn = 0;
  while (drawn < 190 && frame.at(2 * drawn, 20) == 22 + drawn) ++drawn;
  EXPECT_GT(drawn, 0);
  EXPECT_LT(drawn, 190);
  for (int i = drawn; i < 190; ++i) EXPECT_EQ(frame.at(2 * i, 20), 0) << i;
  EXPECT_EQ(frame.at(5, 3), 0);
  // After the flush the pool is free again.
  ScanPolygonList(v, late.data(), late.words());
  FlushViewport(v);
  EXPECT_EQ(frame.at(5, 3), 1);
}

TEST(Viewport, AFullSpanBankLeavesNoStalePixels) {
  // 160 words a bank for 2 lines, but 300 edges a line: the second line takes over the first
  // line's space. The next frame must still clear the first line.
  const int w = 640, h = 2;
  RasterFrame frame(w, h);
  Viewport* v = frame.NewViewport(w, h);
  PolygonList stripes;
  for (int i = 0; i < 150; ++i) {
    const int x = -320 + 4 * i;
    stripes.Add(9, {x, 1, x, -1, x + 2, -1, x + 2, 1});
  }
  ScanPolygonList(v, stripes.data(), stripes.words());
  FlushViewport(v);
  for (int y = 0; y < h; ++y) EXPECT_EQ(frame.at(4, y), 9);
  FlushViewport(v);  // an empty frame
  int stale = 0;
  for (uint8_t p : frame.pixels()) stale += p != 0;
  EXPECT_EQ(stale, 0);
}

// Thousands of polygons, some 200 edges a line: far more span words than a bank starts with.
// The banks grow, so the unchanged picture drawn again writes no pixel, and the picture is the one
// a fresh viewport draws.
TEST(Viewport, ACrowdedUnchangedFrameWritesNoPixel) {
  const int w = 640, h = 480;
  RasterFrame frame(w, h);
  Viewport* v = frame.NewViewport(w, h, 0, 0, 70000);
  ASSERT_NE(v, nullptr);
  PolygonList crowd = fixtures::ReferencePolygons(w * 5 / 4, h * 5 / 4, 3000, 11);
  ScanPolygonList(v, crowd.data(), crowd.words());
  FlushViewport(v);
  ASSERT_GT(v->bankRoom[0], v->bankSize + v->bankSpare) << "the scene must outgrow a bank";
  for (int flush = 0; flush < 2; ++flush) {  // both banks
    const uint64_t before = gViewportPixelsWritten;
    ScanPolygonList(v, crowd.data(), crowd.words());
    FlushViewport(v);
    EXPECT_EQ(gViewportPixelsWritten, before) << "flush " << flush;
  }
  RasterFrame fresh(w, h);
  Viewport* fv = fresh.NewViewport(w, h, 0, 0, 70000);
  ScanPolygonList(fv, crowd.data(), crowd.words());
  FlushViewport(fv);
  EXPECT_EQ(frame.pixels(), fresh.pixels());
}

TEST(Viewport, ClearLinesManageTheTopOfTheRectangle) {
  RasterFrame frame(64, 32);
  Viewport* v = frame.NewViewport(64, 32);
  SetViewportClearLines(v, 0);
  FillBox(v, -32, 16, 32, -16, 4);
  FlushViewport(v);
  for (uint8_t p : frame.pixels()) ASSERT_EQ(p, 0);
  SetViewportClearLines(v, 10);
  FillBox(v, -32, 16, 32, -16, 4);
  FlushViewport(v);
  EXPECT_EQ(frame.at(3, 9), 4);
  EXPECT_EQ(frame.at(3, 10), 0);
  // Lines joining the managed lines are rewritten whatever the buffer holds there.
  for (int y = 10; y < 32; ++y)
    for (int x = 0; x < 64; ++x) frame.set(x, y, 200);
  SetViewportClearLines(v, 32767);
  EXPECT_EQ(v->clearLines, 32);
  FillBox(v, -32, 16, 32, 0, 4);
  FlushViewport(v);
  EXPECT_EQ(frame.at(3, 15), 4);
  EXPECT_EQ(frame.at(3, 16), 0);
  EXPECT_EQ(frame.at(63, 31), 0);
}

TEST(Viewport, BackgroundQueryChangesNothing) {
  RasterFrame frame(32, 8);
  Viewport* v = frame.NewViewport(32, 8);
  FlushViewport(v);
  EXPECT_EQ(SetViewportBackground(v, 6), 6);
  FillBox(v, -4, 2, 4, -2, 9);
  FlushViewport(v);
  EXPECT_EQ(frame.at(16, 4), 9);
  EXPECT_EQ(frame.at(0, 0), 0) << "the new background is believed to be on the screen";
  const uint64_t before = gViewportPixelsWritten;
  EXPECT_EQ(SetViewportBackground(v, -1), 6);
  FillBox(v, -4, 2, 4, -2, 9);
  FlushViewport(v);
  EXPECT_EQ(gViewportPixelsWritten, before);
}

// Lines above a frame's first edge, and every line of a frame with nothing scanned (a polygon
// wholly below the rectangle files no record), show the background, not colour 0.
TEST(Viewport, LinesWithoutEdgesShowTheBackground) {
  RasterFrame frame(32, 8);
  Viewport* v = frame.NewViewport(32, 8);
  SetViewportBackground(v, 6);
  SetViewportClearLines(v, 0);
  SetViewportClearLines(v, 8);  // repaint: the buffer does not hold the new background yet
  PolygonList below;
  below.Add(30, {0, -3000, -100, -3000, -100, -5000, 0, -5000});
  ScanPolygonList(v, below.data(), below.words());
  FlushViewport(v);
  for (uint8_t p : frame.pixels()) ASSERT_EQ(p, 6);
  // A box on the lower lines only: the lines above it keep the background too.
  FillBox(v, -4, -1, 4, -3, 9);  // lines 5..6
  FlushViewport(v);
  EXPECT_EQ(frame.Art(10, 3, 12, 5),
            "666666666666\n"
            "666666666666\n"
            "669999999966\n"
            "669999999966\n"
            "666666666666\n");
  // The next frame without the box brings the background back where it was.
  FlushViewport(v);
  for (uint8_t p : frame.pixels()) ASSERT_EQ(p, 6);
}

TEST(Viewport, LineCommandsAreOnePixelThickAcrossTheirMainDirection) {
  struct Case {
    const char* name;
    std::vector<int32_t> xy;
    uint32_t flags;
    int pixels;  // pixels covered
  };
  const Case cases[] = {
      {"horizontal", {-10, 0, 10, 0}, 4, 20},
      {"vertical", {0, -6, 0, 6}, 4, 12},
      {"45 degrees", {-5, -5, 5, 5}, 4, 10},
  };
  for (const Case& c : cases) {
    RasterFrame frame(64, 32);
    Viewport* v = frame.NewViewport(64, 32);
    PolygonList list;
    list.Add(1, c.xy, c.flags);
    ScanPolygonList(v, list.data(), list.words());
    FlushViewport(v);
    int covered = 0;
    std::map<int, int> perRow;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x)
        if (frame.at(x, y)) ++covered, ++perRow[y];
    EXPECT_EQ(covered, c.pixels) << c.name;
    if (std::string(c.name) == "45 degrees") {
      for (auto& [row, count] : perRow) EXPECT_EQ(count, 1) << "row " << row;
    }
  }
  // A strip of n points draws n - 1 segments, a loop n: only the loop closes the triangle.
  for (uint32_t flags : {4u, 8u}) {
    RasterFrame frame(64, 32);
    Viewport* v = frame.NewViewport(64, 32);
    PolygonList list;
    list.Add(1, {-10, -5, 0, 5, 10, -5}, flags);
    ScanPolygonList(v, list.data(), list.words());
    FlushViewport(v);
    EXPECT_EQ(frame.at(32, 20), flags == 8 ? 1 : 0) << flags;
    EXPECT_EQ(frame.at(27, 16), 1) << flags;
  }
}

TEST(Viewport, ScanLineCoversTheWholeRunOfAShallowLine) {
  RasterFrame frame(64, 16);
  Viewport* v = frame.NewViewport(64, 16);
  ScanLine(v, -20, 2, 20, -2, 7);  // 40 columns over 4 lines
  ScanLine(v, -30, 7, -20, 7, 8);  // one line
  ScanLine(v, -100, 0, 0, 0, 9);   // outside the rectangle: not filed
  FlushViewport(v);
  for (int y = 6; y < 10; ++y) {
    int row = 0;
    for (int x = 0; x < 64; ++x) row += frame.at(x, y) == 7;
    EXPECT_GE(row, 10) << y;
  }
  int line = 0;
  for (int x = 0; x < 64; ++x) line += frame.at(x, 1) == 8;
  EXPECT_EQ(line, 10);
  for (uint8_t p : frame.pixels()) EXPECT_NE(p, 9);
}

TEST(Viewport, OverlongAndHugeListsAreSafe) {
  RasterFrame frame(64, 48);
  Viewport* v = frame.NewViewport(64, 48);
  // A polygon of 3000 points (more records than the reserve) and one with huge coordinates.
  std::vector<int32_t> star;
  for (int i = 0; i < 3000; ++i) {
    star.push_back(i % 2 ? 30 : -30);
    star.push_back(-20 + (i * 40) / 3000);
  }
  PolygonList list;
  list.Add(3, star);
  ScanPolygonList(v, list.data(), list.words());
  PolygonList huge;
  huge.Add(4, {-2000000000, 2000000000, 2000000000, 2000000000, 0, -2000000000});
  ScanPolygonList(v, huge.data(), huge.words());
  // A list whose last command runs past its end.
  const uint32_t cut[] = {3, 5, 0, 0, 10, 10};
  ScanPolygonList(v, cut, 6);
  FlushViewport(v);
  EXPECT_EQ(frame.at(32, 24), 4);
}

}  // namespace
