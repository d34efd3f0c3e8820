#include "platform/draw_port.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/headless_window.h"
#include "fixtures/temp_folder.h"
#include "host/host.h"
#include "picture_writer.h"
#include "platform/dib_picture.h"
#include "platform/key_events.h"
#include "platform/screen_manager.h"

namespace {

uint32_t Pixel(int32_t x, int32_t y) {
  const host::Surface32 s = host::LockSurface32();
  const uint32_t p = s.pixels[size_t(y) * size_t(s.pitch) + size_t(x)];
  host::UnlockSurface32(false);
  return p;
}

// The pixels of `rect` that have colour `rgb`, and how many outside it have it.
struct Coverage {
  int inside = 0, outside = 0;
};
Coverage CountColour(const DrawRect& rect, uint32_t rgb) {
  Coverage c;
  const host::Surface32 s = host::LockSurface32();
  for (int32_t y = 0; y < s.height; ++y) {
    for (int32_t x = 0; x < s.width; ++x) {
      if (s.pixels[size_t(y) * size_t(s.pitch) + size_t(x)] != rgb) continue;
      const bool in = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
      (in ? c.inside : c.outside)++;
    }
  }
  host::UnlockSurface32(false);
  return c;
}

void WriteBytes(const fixtures::TempFolder& folder, const std::string& path,
                const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(folder.WriteFile(path, std::string(bytes.begin(), bytes.end())));
}

// A picture of one colour with a marked top-left pixel.
std::vector<uint8_t> SolidPicture(int32_t w, int32_t h, PaletteColour colour) {
  std::vector<uint8_t> indices(size_t(w) * size_t(h), 1);
  indices[0] = 2;
  return EncodeDib8(indices, w, h, {{0, 0, 0}, colour, {255, 255, 255}});
}

class DrawPortTest : public fixtures::HeadlessShellTest {
 protected:
  void SetUp() override {
    fixtures::HeadlessShellTest::SetUp();
    host::SetLogicalSize(800, 600);
    UpdateShellPorts();
    SetDrawPort(&gCentredPort);
    FlushPictureCache();
    gMenuSoundCalls.play = [](uint32_t id) { beeps_ += id == kBeepSound ? 1 : 0; };
    beeps_ = 0;
  }
  void TearDown() override {
    gMenuSoundCalls = MenuSoundCalls{};
    DeleteBackBuffer();
    DeleteShellPalettes();
    FlushPictureCache();
    fixtures::HeadlessShellTest::TearDown();
  }
  fixtures::TempFolder folder_;
  static int beeps_;
};
int DrawPortTest::beeps_ = 0;

TEST_F(DrawPortTest, PortsFollowTheScreenAndAddTheirOrigin) {
  EXPECT_EQ(gScreenPort.bounds.right, 800);
  EXPECT_EQ(gCentredPort.originX, 80);
  EXPECT_EQ(gCentredPort.originY, 60);
  EXPECT_EQ(GlobalToPortLocal(100, 70).x, 20);
  EXPECT_EQ(GlobalToPortLocal(100, 70).y, 10);
  // The whole centred area, right and bottom edges outside.
  PaintRect(DrawRect{0, 0, 640, 480}, gColourRed);
  const Coverage red = CountColour(DrawRect{80, 60, 720, 540}, 0xFF0000u);
  EXPECT_EQ(red.inside, 640 * 480);
  EXPECT_EQ(red.outside, 0);
  // Shapes reaching off the screen are cut at its edge, not wrapped or refused.
  SetDrawPort(&gScreenPort);
  PaintRect(DrawRect{-50, 590, 30, 700}, gColourGreen);
  EXPECT_EQ(CountColour(DrawRect{0, 590, 30, 600}, 0x00FF00u).inside, 300);
  StrokeLine(790, 300, 900, 300, 0, 1, gColourBlue);
  EXPECT_EQ(CountColour(DrawRect{790, 300, 800, 301}, 0x0000FFu).inside, 10);
  // Without a port the primitives draw nothing.
  SetDrawPort(nullptr);
  PaintRect(DrawRect{0, 0, 10, 10}, gColourWhite);
  EXPECT_EQ(Pixel(0, 0), 0u);
}

TEST_F(DrawPortTest, OutlinesLinesAndOvals) {
  SetDrawPort(&gScreenPort);
  // A frame of width 3 inside (10,10)-(30,20): the band only.
  FrameRectangle(DrawRect{10, 10, 30, 20}, 3, gColourWhite);
  EXPECT_EQ(Pixel(10, 10), 0xFFFFFFu);
  EXPECT_EQ(Pixel(12, 15), 0xFFFFFFu);
  EXPECT_EQ(Pixel(13, 13), 0u);
  EXPECT_EQ(Pixel(29, 19), 0xFFFFFFu);
  EXPECT_EQ(Pixel(30, 19), 0u);
  // A line of width 1 leaves out its end point; a dashed one has gaps.
  StrokeLine(100, 50, 110, 50, 0, 1, gColourRed);
  EXPECT_EQ(CountColour(DrawRect{100, 50, 111, 51}, 0xFF0000u).inside, 10);
  StrokeLine(100, 60, 160, 60, 1, 1, gColourRed);
  const int dashed = CountColour(DrawRect{100, 60, 160, 61}, 0xFF0000u).inside;
  EXPECT_GT(dashed, 30);
  EXPECT_LT(dashed, 60);
  EXPECT_EQ(Pixel(118, 60), 0u);  // the first gap after 18 pixels on
  // An oval fills the inscribed ellipse: its centre and the middles of its sides, not the
  // rectangle's corners.
  PaintOval(DrawRect{200, 200, 240, 220}, gColourGreen);
  EXPECT_EQ(Pixel(220, 210), 0x00FF00u);
  EXPECT_EQ(Pixel(200, 210), 0x00FF00u);
  EXPECT_EQ(Pixel(239, 210), 0x00FF00u);
  EXPECT_EQ(Pixel(200, 200), 0u);
  EXPECT_EQ(Pixel(239, 219), 0u);
  // Its outline leaves the middle.
  FrameOval(DrawRect{300, 200, 340, 240}, 2, gColourGreen);
  EXPECT_EQ(Pixel(320, 220), 0u);
  EXPECT_EQ(Pixel(300, 220), 0x00FF00u);
}

TEST_F(DrawPortTest, AnArcFromNoonToThreeIsTheUpperRightQuarter) {
  SetDrawPort(&gScreenPort);
  FrameArc(DrawRect{100, 100, 200, 200}, 0, 90, 1, gColourWhite);
  int upperRight = 0, elsewhere = 0;
  const host::Surface32 s = host::LockSurface32();
  for (int32_t y = 90; y < 210; ++y) {
    for (int32_t x = 90; x < 210; ++x) {
      if (s.pixels[size_t(y) * size_t(s.pitch) + size_t(x)] != 0xFFFFFFu) continue;
      (x >= 150 && y < 150 ? upperRight : elsewhere)++;
    }
  }
  host::UnlockSurface32(false);
  EXPECT_GT(upperRight, 60);  // a quarter of a 100-pixel circle is about 78 pixels long
  EXPECT_EQ(elsewhere, 0);
  // Equal angles give the whole ellipse.
  FrameArc(DrawRect{300, 100, 400, 200}, 45, 45, 1, gColourRed);
  EXPECT_EQ(Pixel(300, 150), 0xFF0000u);
  EXPECT_EQ(Pixel(350, 100), 0xFF0000u);
}

TEST_F(DrawPortTest, PicturesFallBackToTheCommonPictureAndBeepWithoutIt) {
  WriteBytes(folder_, "Resources/BITMAP/1032.bmp", SolidPicture(8, 6, {0, 0, 255}));
  WriteBytes(folder_, "Resources/BITMAP/200.bmp", SolidPicture(20, 10, {255, 0, 0}));
  DrawPicture(200, 10, 10);
  EXPECT_EQ(Pixel(80 + 10, 60 + 10), 0xFFFFFFu);  // the marked top-left pixel
  EXPECT_EQ(Pixel(80 + 29, 60 + 19), 0xFF0000u);
  EXPECT_EQ(Pixel(80 + 30, 60 + 19), 0u);
  EXPECT_EQ(GetPictureSize(200).width, 20);
  // A missing id draws 1032 at the same place.
  DrawPicture(999, 100, 100);
  EXPECT_EQ(Pixel(80 + 101, 60 + 101), 0x0000FFu);
  EXPECT_EQ(GetPictureSize(999).width, 8);
  EXPECT_EQ(beeps_, 0);
  // A part of a picture, and a picture centred on the screen.
  DrawPicturePart(200, 300, 300, 5, 2, 9, 4);
  EXPECT_EQ(CountColour(DrawRect{380, 360, 384, 362}, 0xFF0000u).inside, 8);
  EXPECT_EQ(Pixel(384, 360), 0u);
  DrawPictureCentred(200);
  EXPECT_EQ(Pixel(390, 295), 0xFFFFFFu);  // ((800 - 20) / 2, (600 - 10) / 2)
  // Without 1032 either: nothing drawn, the error beep.
  FlushPictureCache();
  ASSERT_TRUE(host::DeleteFile("Resources/BITMAP/1032.bmp"));
  DrawPicture(999, 0, 0);
  EXPECT_EQ(beeps_, 1);
  EXPECT_EQ(GetPictureSize(999).width, 0);
}

TEST_F(DrawPortTest, ADamagedPictureIsLeftOutLikeAMissingOne) {
  WriteBytes(folder_, "Resources/BITMAP/1032.bmp", SolidPicture(4, 4, {0, 255, 0}));
  std::vector<uint8_t> damaged = SolidPicture(40, 40, {255, 0, 0});
  damaged.resize(damaged.size() - 100);  // rows cut short
  WriteBytes(folder_, "Resources/BITMAP/300.bmp", damaged);
  DrawPicture(300, 0, 0);
  EXPECT_EQ(Pixel(81, 61), 0x00FF00u);
  EXPECT_EQ(Pixel(85, 61), 0u);
}

TEST_F(DrawPortTest, BmpFilesDrawWholeWithPaddedRows) {
  // 641 pixels wide: every row is padded by three bytes.
  const int32_t w = 641, h = 3;
  std::vector<uint8_t> indices(size_t(w) * h, 1);
  for (int32_t y = 0; y < h; ++y) indices[size_t(y) * w + w - 1] = 2;
  const auto file = EncodeBmpFile(EncodeDib8(indices, w, h, {{0, 0, 0}, {9, 9, 9}, {200, 0, 0}}));
  WriteBytes(folder_, "TEXT/Map.bmp", file);
  SetDrawPort(&gScreenPort);
  EXPECT_EQ(GetBmpFileSize("TALVOR:Text:Map.bmp").width, 641);
  DrawBmpFile("TALVOR:Text:Map.bmp", 0, 0);
  for (int32_t y = 0; y < h; ++y) {
    EXPECT_EQ(Pixel(639, y), 0x090909u);
    EXPECT_EQ(Pixel(640, y), 0xC80000u) << y;
  }
  EXPECT_EQ(GetBmpFileSize("TALVOR:Text:None.bmp").width, 0);
}

TEST_F(DrawPortTest, ARepaintGoesThroughTheBackBuffer) {
  gScreens[5] = new fixtures::WhiteScreen;
  CreateBackBuffer();
  ASSERT_TRUE(HasBackBuffer());
  RepaintFromBackBuffer(nullptr);
  EXPECT_EQ(CountColour(DrawRect{0, 0, 800, 600}, 0xFFFFFFu).inside, 800 * 600);
  // A repaint of a rectangle only changes that rectangle.
  SetDrawPort(&gScreenPort);
  PaintRect(DrawRect{0, 0, 800, 600}, gColourBlack);
  const DrawRect part{100, 100, 200, 150};
  RepaintFromBackBuffer(&part);
  const Coverage white = CountColour(part, 0xFFFFFFu);
  EXPECT_EQ(white.inside, 100 * 50);
  EXPECT_EQ(white.outside, 0);
  delete gScreens[5];
  gScreens[5] = nullptr;
}

TEST_F(DrawPortTest, PalettesLoadAndAreKeptAsideForAFlight) {
  std::vector<PaletteColour> colours(256, {1, 2, 3});
  colours[7] = {70, 80, 90};
  WriteBytes(folder_, "Resources/PALETTE/1118.pal", EncodeRiffPalette(colours));
  const uint32_t before = PaletteRealizeCount();
  LoadPaletteResource(1118);
  ASSERT_NE(CurrentShellPalette(), nullptr);
  EXPECT_EQ(CurrentShellPalette()->entries[7].green, 80);
  EXPECT_EQ(CurrentShellPalette()->version, 0x300);
  EXPECT_GT(PaletteRealizeCount(), before);
  // A missing resource changes nothing.
  LoadPaletteResource(4444);
  ASSERT_NE(CurrentShellPalette(), nullptr);
  DetachPalette();
  EXPECT_EQ(CurrentShellPalette(), nullptr);
  ASSERT_NE(DetachedShellPalette(), nullptr);
  RestorePalette();
  EXPECT_EQ(CurrentShellPalette()->entries[7].red, 70);
  // One that can't be read deletes both.
  DetachPalette();
  WriteBytes(folder_, "Resources/PALETTE/1119.pal", {'R', 'I', 'F', 'F', 0, 0});
  LoadPaletteResource(1119);
  EXPECT_EQ(CurrentShellPalette(), nullptr);
  EXPECT_EQ(DetachedShellPalette(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Off-screen buffers

class OffscreenTest : public DrawPortTest {
 protected:
  void SetUp() override {
    DrawPortTest::SetUp();
    std::vector<PaletteColour> colours(256);
    for (int i = 0; i < 256; ++i) colours[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    colours[10] = {250, 10, 10};    // a red
    colours[11] = {10, 240, 10};    // a green
    colours[240] = {255, 0, 0};     // past the 236 used entries: never chosen
    WriteBytes(folder_, "Resources/PALETTE/1194.pal", EncodeRiffPalette(colours));
  }
};

TEST_F(OffscreenTest, RgbDrawingLandsOnTheNearestTableEntry) {
  OffscreenBuffer buffer;
  ASSERT_TRUE(InitOffscreenBuffer(&buffer, 0, 0, 101, 50, 1194));
  EXPECT_EQ(buffer.rowBytes, 104);
  BeginOffscreenDrawing(&buffer);
  PaintRect(DrawRect{0, 0, 10, 10}, gColourRed);
  PaintRect(DrawRect{10, 0, 20, 10}, RgbColour{0, 200, 40});
  PaintRect(DrawRect{20, 0, 30, 10}, RgbColour{100, 101, 99});
  EndOffscreenDrawing(&buffer);
  EXPECT_EQ(buffer.pixels[0], 10);
  EXPECT_EQ(buffer.pixels[15], 11);
  EXPECT_EQ(buffer.pixels[25], 100);
  EXPECT_EQ(NearestColourIndex(buffer.colours, 236, 0xFF0000u), 10);
  // Drawing into the buffer left the window alone; copying shows it through the table.
  EXPECT_EQ(Pixel(0, 0), 0u);
  CopyOffscreenToScreen(&buffer, true, nullptr, nullptr);
  EXPECT_EQ(Pixel(0, 0), 0xFA0A0Au);
  EXPECT_EQ(Pixel(12, 3), 0x0AF00Au);
  // The buffer's origin moves what is drawn into it.
  SetOffscreenOrigin(&buffer, 5, 0);
  BeginOffscreenDrawing(&buffer);
  PaintRect(DrawRect{5, 20, 6, 21}, gColourWhite);
  EndOffscreenDrawing(&buffer);
  EXPECT_EQ(buffer.pixels[20 * 104 + 0], 235);
  DisposeOffscreenBuffer(&buffer);
  EXPECT_FALSE(InitOffscreenBuffer(&buffer, 0, 0, 10, 10, 4321));
}

TEST_F(OffscreenTest, TheScaledCopyChoosesItsModeByTheRatio) {
  struct Case {
    int32_t sw, sh, dw, dh;
    ScaleMode mode;
  };
  const Case cases[] = {
      {100, 100, 100, 100, ScaleMode::OneToOne}, {100, 100, 200, 201, ScaleMode::Double},
      {100, 100, 200, 202, ScaleMode::Nearest},  {100, 100, 400, 400, ScaleMode::Quadruple},
      {100, 100, 401, 400, ScaleMode::Nearest},  {100, 100, 800, 800, ScaleMode::Octuple},
      {100, 100, 50, 50, ScaleMode::Half},       {101, 101, 50, 50, ScaleMode::Half},
      // A reduction that is not an exact half reads pixel by pixel, never past the source.
      {100, 100, 90, 90, ScaleMode::Nearest},    {100, 100, 30, 30, ScaleMode::Nearest},
      {100, 100, 300, 300, ScaleMode::Nearest},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseScaleMode(c.sw, c.sh, c.dw, c.dh), c.mode) << c.sw << "->" << c.dw << "x" << c.dh;
  }
}

TEST_F(OffscreenTest, ScaledCopiesMagnifyAndReduce) {
  OffscreenBuffer source, dest;
  ASSERT_TRUE(InitOffscreenBuffer(&source, 0, 0, 8, 8, 1194));
  ASSERT_TRUE(InitOffscreenBuffer(&dest, 0, 0, 64, 64, 1194));
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) source.pixels[size_t(y) * source.rowBytes + x] = uint8_t(1 + x + 8 * y);
  }
  CopyOffscreenScaled(&source, &dest, DrawRect{0, 0, 16, 16}, DrawRect{0, 0, 8, 8});
  EXPECT_EQ(dest.pixels[0], 1);
  EXPECT_EQ(dest.pixels[1 * dest.rowBytes + 1], 1);
  EXPECT_EQ(dest.pixels[2], 2);
  EXPECT_EQ(dest.pixels[15 * dest.rowBytes + 15], 64);
  CopyOffscreenScaled(&source, &dest, DrawRect{0, 0, 64, 64}, DrawRect{0, 0, 8, 8});
  EXPECT_EQ(dest.pixels[7 * dest.rowBytes + 7], 1);
  EXPECT_EQ(dest.pixels[8 * dest.rowBytes + 8], 10);
  // The half: a block holding the key colour (the source's first pixel) stays key-coloured,
  // any other block gives its top-right pixel.
  source.pixels[0] = 99;
  source.pixels[5 * source.rowBytes + 2] = 99;  // inside the block at (1, 2)
  CopyOffscreenScaled(&source, &dest, DrawRect{0, 0, 4, 4}, DrawRect{0, 0, 8, 8});
  EXPECT_EQ(dest.pixels[0], 99);
  EXPECT_EQ(dest.pixels[2 * dest.rowBytes + 1], 99);
  EXPECT_EQ(dest.pixels[1], 4);                    // block (2..3, 0..1): top-right is (3, 0)
  EXPECT_EQ(dest.pixels[1 * dest.rowBytes + 0], 18);  // block (0..1, 2..3): (1, 2)
  // Rectangles past the buffers are cut to them.
  CopyOffscreenScaled(&source, &dest, DrawRect{60, 60, 200, 200}, DrawRect{-5, -5, 8, 8});
  DisposeOffscreenBuffer(&source);
  DisposeOffscreenBuffer(&dest);
}

// ---------------------------------------------------------------------------------------------
// Readers of damaged data

TEST(PictureReaders, RefuseWhatTheyCannotReadWholly) {
  const auto good = SolidPicture(5, 3, {1, 2, 3});
  DibPicture p;
  std::string error;
  ASSERT_TRUE(DecodeDib(good.data(), good.size(), &p, &error)) << error;
  EXPECT_EQ(p.width, 5);
  EXPECT_EQ(p.rgb[0], 0xFFFFFFu);
  auto set32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  const std::pair<const char*, std::function<void(std::vector<uint8_t>&)>> cases[] = {
      {"more colours than 8 bits hold", [&](auto& b) { set32(b, 32, 300); }},
      {"4 bits with 17 colours", [&](auto& b) { b[14] = 4; set32(b, 32, 17); }},
      {"16 bits per pixel", [](auto& b) { b[14] = 16; }},
      {"zero width", [&](auto& b) { set32(b, 4, 0); }},
      {"a height of 2^20", [&](auto& b) { set32(b, 8, 1u << 20); }},
      {"compressed", [&](auto& b) { set32(b, 16, 1); }},
      {"two planes", [](auto& b) { b[12] = 2; }},
      {"a header size past the end", [&](auto& b) { set32(b, 0, 5000); }},
  };
  for (const auto& [what, damage] : cases) {
    std::vector<uint8_t> bad = good;
    damage(bad);
    EXPECT_FALSE(DecodeDib(bad.data(), bad.size(), &p, &error)) << what;
  }
  // Every cut of the data is refused, never read past.
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(DecodeDib(good.data(), n, &p, &error)) << n;
  }
  // A BMP file whose pixel offset points past its end.
  auto file = EncodeBmpFile(good);
  file[10] = 0xFF;
  file[11] = 0xFF;
  EXPECT_FALSE(DecodeBmpFile(file.data(), file.size(), &p, &error));
  // A palette that claims more entries than it holds.
  auto palette = EncodeRiffPalette({});
  ShellPalette pal;
  EXPECT_TRUE(DecodeRiffPalette(palette.data(), palette.size(), &pal, &error));
  palette.resize(500);
  EXPECT_FALSE(DecodeRiffPalette(palette.data(), palette.size(), &pal, &error));
  // A cursor whose picture lies past the end.
  auto cursor = EncodeCursorFile(std::vector<uint32_t>(4, 0xFFFFFFFFu), 2, 2, 0, 0);
  CursorPicture cp;
  EXPECT_TRUE(DecodeCursorFile(cursor.data(), cursor.size(), &cp, &error));
  EXPECT_EQ(cp.rgba[0], 0xFFFFFFFFu);
  cursor.resize(40);
  EXPECT_FALSE(DecodeCursorFile(cursor.data(), cursor.size(), &cp, &error));
}

}  // namespace
