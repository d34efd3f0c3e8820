// The graphics layer core: opening the display in the software mode over the headless host,
// the 2D buffer primitives, the buffer fonts, overlay rectangles and the frame's uploads in the
// 3D modes (through a recording device), screenshots and display modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive_writer.h"
#include "fixtures/temp_folder.h"
#include "font_writer.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/surface8.h"
#include "graphics/overlay2d.h"
#include "graphics/viewport.h"
#include "host/file_test_hooks.h"
#include "host/headless.h"
#include "host/host.h"
#include "platform/archive.h"
#include "platform/bytes.h"

namespace {

// A buffer font whose glyph for 'A' is a 3 x 4 'L' and for 'B' a full 3 x 4 block; the range
// 128-175 has 2 x 2 cells.
std::vector<uint8_t> SmallBufferFont() {
  BufferFontSource f;
  f.width[0] = 3, f.height[0] = 4;
  f.width[1] = 2, f.height[1] = 2;
  f.width[2] = 5, f.height[2] = 6;
  f.cells.resize(256);
  f.cells['A'] = {1, 0, 0,  //
                  1, 0, 0,  //
                  1, 0, 0,  //
                  1, 1, 1};
  f.cells['B'] = std::vector<uint8_t>(12, 1);
  return WriteBufferFont(f);
}

// Every call a 3D device receives, as text.
struct DeviceLog {
  static inline std::vector<std::string> calls;
  static inline uint32_t startWidth = 0;
  static intptr_t Begin(int32_t layer, int32_t) {
    calls.push_back("begin " + std::to_string(layer));
    return layer + 100;
  }
  static void End(intptr_t h) { calls.push_back("end " + std::to_string(h - 100)); }
  static void Present(uint32_t rgba) { calls.push_back("present " + std::to_string(rgba)); }
  static void Whole(intptr_t, const uint8_t*) { calls.push_back("whole"); }
  static void Rect(intptr_t, const uint8_t*, const OverlayRect& r) {
    calls.push_back("rect " + std::to_string(r.kind) + " " + std::to_string(r.left));
  }
  static int32_t Start(uint32_t& w, uint32_t&, uint32_t) {
    calls.push_back("start");
    return startWidth == 0 || w == startWidth;
  }
  static void Close() { calls.push_back("close"); }
};

class GraphicsCore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    ArchiveWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Add("FONT9", SmallBufferFont(), &error));
    ASSERT_TRUE(writer.Add("FONT12", SmallBufferFont(), &error));
    ASSERT_TRUE(writer.WriteFile("Fonts.Dat", &error)) << error;
    ASSERT_TRUE(OpenArchive("Fonts.Dat"));
    ASSERT_EQ(InitFlightPalette(), 1);
    ops_ = OpenGlDeviceOps();
    ops_.beginOverlayUpload = DeviceLog::Begin;
    ops_.endOverlayUpload = DeviceLog::End;
    ops_.presentFrame3D = DeviceLog::Present;
    ops_.uploadWholeOverlay = DeviceLog::Whole;
    ops_.uploadOverlayRect = DeviceLog::Rect;
    ops_.startDevice3D = DeviceLog::Start;
    ops_.closeDevice3D = DeviceLog::Close;
    DeviceLog::calls.clear();
    DeviceLog::startWidth = 0;
  }
  void TearDown() override {
    ShutdownGraphics();
    SetDevice3DOverride(nullptr);
    gOverlayDirect = 0;
    FreeFlightPalette();
    CloseArchive();
    host::Shutdown();
  }
  // Opens the software display at 640 x 480.
  void OpenSoftware() {
    uint32_t w = 640, h = 480;
    ASSERT_EQ(InitGraphics(w, h, 0, 1), 1);
  }
  void Open3D(uint32_t w = 640, uint32_t h = 480) {
    SetDevice3DOverride(&ops_);
    ASSERT_EQ(InitGraphics(w, h, 2, 1), 1);
    DeviceLog::calls.clear();
  }
  uint8_t Pixel(int x, int y) {
    if (gRenderMode != 0) return gOverlayBuffer[size_t(y) * gDisplayWidth + x];
    return ReadFramePixel(x, y);
  }
  fixtures::TempFolder folder_;
  Device3DOps ops_;
};

TEST_F(GraphicsCore, SoftwareDisplayOpensWithTheFontOfItsWidth) {
  OpenSoftware();
  EXPECT_EQ(gRenderMode, 0u);
  EXPECT_STREQ(gDisplayDeviceName, "DirectX");
  EXPECT_EQ(gDisplayWidth, 640u);
  EXPECT_EQ(GetFontCharWidth(0), 3u);
  EXPECT_EQ(GetFontCharHeight(128), 2u);
  EXPECT_EQ(GetFontCharWidth(176), 5u);
  EXPECT_EQ(GetFontCharWidth(65), 0u) << "only range starts answer";
  uint32_t w = 1024, h = 768;
  EXPECT_EQ(InitGraphics(w, h, 0, 1), 1);
  EXPECT_NE(GetBufferFont(), nullptr);
}

TEST_F(GraphicsCore, ResolutionFallbacksAndTheDesktop) {
  struct Case {
    const char* name;
    uint32_t desktopW, desktopH, w, h, resolutionSwitch;
    int32_t ok;
    uint32_t openedW, openedH;
  };
  const Case cases[] = {
      {"1024 refused: 800", 800, 600, 1024, 768, 1, 1, 800, 600},
      {"800 refused: 640", 640, 480, 800, 600, 1, 1, 640, 480},
      {"no switch, larger than the desktop", 800, 600, 1024, 768, 0, 1, 800, 600},
      {"no switch, smaller: centred", 1024, 768, 800, 600, 0, 1, 800, 600},
      {"width not offered", 1024, 768, 720, 480, 1, 0, 720, 480},
      {"no switch, size not offered", 1024, 768, 720, 400, 0, 0, 720, 400},
      {"no switch, a display larger than every mode", 1280, 1024, 1024, 768, 0, 1, 1024, 768},
      {"switch on a display larger than every mode", 1280, 1024, 800, 600, 1, 1, 800, 600},
  };
  for (const Case& c : cases) {
    host::SetLogicalSize(640, 480);  // the shell's own mode
    host::headless::SetDesktopSize(int(c.desktopW), int(c.desktopH));
    uint32_t w = c.w, h = c.h;
    EXPECT_EQ(OpenDirectDrawDisplay(w, h, c.resolutionSwitch), c.ok) << c.name;
    EXPECT_EQ(w, c.openedW) << c.name;
    EXPECT_EQ(h, c.openedH) << c.name;
    int lw = 0, lh = 0;
    host::GetLogicalSize(&lw, &lh);
    if (c.ok != 0) {
      // With the switch the screen takes the display's size; without it the desktop's own.
      EXPECT_EQ(lw, int(c.resolutionSwitch != 0 ? c.openedW : c.desktopW)) << c.name;
      EXPECT_EQ(lh, int(c.resolutionSwitch != 0 ? c.openedH : c.desktopH)) << c.name;
    }
    CloseDirectDraw();
    host::GetLogicalSize(&lw, &lh);
    EXPECT_EQ(lw, 640) << c.name << ": the shell's mode comes back";
    EXPECT_EQ(lh, 480) << c.name;
  }
}

TEST_F(GraphicsCore, ASmallerDisplayIsCentredOnTheSurface) {
  host::SetLogicalSize(640, 480);  // the shell's screen before the flight
  uint32_t w = 800, h = 600;
  ASSERT_EQ(OpenDirectDrawDisplay(w, h, 0), 1);
  EXPECT_EQ(host::GetScreenMode(), host::ScreenMode::Indexed8);
  host::Surface8 s = host::LockSurface8();
  host::UnlockSurface8(false);
  EXPECT_EQ(s.width, 1024);
  uint8_t* p = LockFrameSurface();
  EXPECT_EQ(p - s.pixels, 84 * s.pitch + 112);
  UnlockFrameSurface();
  CloseDirectDraw();
  // Closing gives the display back as it was.
  int lw = 0, lh = 0;
  host::GetLogicalSize(&lw, &lh);
  EXPECT_EQ(lw, 640);
  EXPECT_EQ(lh, 480);
  EXPECT_EQ(host::GetScreenMode(), host::ScreenMode::Colour32);
}

TEST_F(GraphicsCore, NestedLocksNeedAsManyUnlocks) {
  OpenSoftware();
  uint8_t* a = LockFrameSurface();
  uint8_t* b = LockFrameSurface();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  UnlockFrameSurface();
  EXPECT_EQ(GetFrameSurfaceLockCount(), 1);
  UnlockFrameSurface();
  EXPECT_EQ(GetFrameSurfaceLockCount(), 0);
  UnlockFrameSurface();  // one too many: nothing
  EXPECT_EQ(GetFrameSurfaceLockCount(), 0);
}

TEST_F(GraphicsCore, SurfacePixelsPersistAndThePaletteReachesTheScreen) {
  OpenSoftware();
  FillBufferRect(10, 10, 20, 20, 241);  // white
  CommitPalette();
  std::vector<uint32_t> screen;
  int w = 0, h = 0;
  host::CaptureScreen(&screen, &w, &h);
  ASSERT_EQ(w, 640);
  EXPECT_EQ(screen[size_t(15) * w + 15], 0xFFFFFFu);
  EXPECT_EQ(screen[0], 0u);
  EXPECT_EQ(Pixel(15, 15), 241) << "kept until drawn over";
}

TEST_F(GraphicsCore, BufferPrimitivesInBothModes) {
  for (int mode : {0, 2}) {
    if (mode == 0) OpenSoftware();
    else Open3D();
    SCOPED_TRACE(mode);
    FillBufferRect(0, 0, 639, 479, 0);
    // Corners in any order; columns inclusive, rows up to the bottom.
    FillBufferRect(14, 8, 10, 4, 7);
    EXPECT_EQ(Pixel(10, 4), 7);
    EXPECT_EQ(Pixel(14, 7), 7);
    EXPECT_EQ(Pixel(14, 8), 0);
    EXPECT_EQ(Pixel(15, 5), 0);
    FillBufferRect(630, 470, 700, 900, 3);  // cut at the display
    EXPECT_EQ(Pixel(639, 479), 3);
    // Text: the glyph's rows go upwards from y; unknown characters only advance.
    DrawBufferText("A?B", 100, 50, 9, 3);
    EXPECT_EQ(Pixel(100, 50), 9);
    EXPECT_EQ(Pixel(102, 50), 9);
    EXPECT_EQ(Pixel(100, 47), 9);
    EXPECT_EQ(Pixel(101, 47), 0);
    EXPECT_EQ(Pixel(103, 50), 0) << "'?' has no glyph";
    EXPECT_EQ(Pixel(106, 47), 9) << "'B' after two advances";
    DrawBufferText("B", 200, 50, 9, 0);
    EXPECT_EQ(Pixel(200, 50), 0);
    DrawBufferText("BBBB", 636, 2, 9, 4);  // past the right and top edges: cut
    // Blit and the line with its save area.
    const uint8_t rows[6] = {1, 2, 3, 4, 5, 6};
    BlitRows(rows, 300, 300, 3, 2);
    EXPECT_EQ(Pixel(302, 301), 6);
    BlitRows(rows, 638, 478, 3, 2);
    EXPECT_EQ(Pixel(639, 478), 2);
    uint8_t save[16];
    FillBufferRect(400, 400, 420, 420, 5);
    DrawLineSaveUnder(410, 415, 400, 405, 8, save);
    EXPECT_EQ(Pixel(400, 405), 8);
    EXPECT_EQ(Pixel(405, 410), 8);
    RestoreLineUnder(410, 415, 400, 405, save);
    EXPECT_EQ(Pixel(405, 410), 5);
    EXPECT_EQ(Pixel(400, 405), 5);
    ShutdownGraphics();
  }
}

TEST_F(GraphicsCore, RunLengthPictures) {
  OpenSoftware();
  FillBufferRect(0, 0, 639, 479, 4);
  // Row 0: 3 x colour 7, literals 1 2 255, then 634 of 255 (transparent); row 1: 640 x 9.
  std::vector<uint8_t> rle = {3, 7, uint8_t(-2), 1, 2, 255};
  for (int left = 634; left > 0; left -= 127) rle.insert(rle.end(), {uint8_t(std::min(left, 127)), 255});
  for (int left = 640; left > 0; left -= 127) rle.insert(rle.end(), {uint8_t(std::min(left, 127)), 9});
  DrawRleSprite(rle.data(), 0, int32_t(rle.size()));
  EXPECT_EQ(Pixel(2, 0), 7);
  EXPECT_EQ(Pixel(3, 0), 1);
  EXPECT_EQ(Pixel(4, 0), 2);
  EXPECT_EQ(Pixel(5, 0), 4) << "255 keeps the pixel";
  EXPECT_EQ(Pixel(600, 0), 4);
  EXPECT_EQ(Pixel(639, 1), 9);
  // A negative skip passes over rows of data; a length stops once used up.
  FillBufferRect(0, 0, 639, 479, 4);
  DrawRleSprite(rle.data(), -1, int32_t(rle.size()));
  EXPECT_EQ(Pixel(2, 0), 9);
  FillBufferRect(0, 0, 639, 479, 4);
  DrawRleSprite(rle.data(), 0, 4);
  EXPECT_EQ(Pixel(2, 0), 7);
  EXPECT_EQ(Pixel(3, 0), 1);
  EXPECT_EQ(Pixel(4, 0), 4) << "its fifth byte lies past the length";
}

TEST_F(GraphicsCore, OverlayRectanglesAreRoundedCutAndOverflowToTheWholeDisplay) {
  Open3D();
  const OverlayRect r{0, 5, 20, 10, 30};
  AddOverlayRect(&r, 1);
  ASSERT_EQ(GetOverlayRectCount(), 1);
  EXPECT_EQ(GetOverlayRects()[0].left, 4);
  EXPECT_EQ(GetOverlayRects()[0].right, 12);
  AddOverlayRect(nullptr, 0);
  EXPECT_EQ(GetOverlayRects()[1].right, 640);
  EXPECT_EQ(GetOverlayRects()[1].bottom, 480);
  const OverlayRect wild{0, -50, -10, 5000, 700};
  AddOverlayRect(&wild, 2);
  EXPECT_EQ(GetOverlayRects()[2].left, 0);
  EXPECT_EQ(GetOverlayRects()[2].top, 0);
  EXPECT_EQ(GetOverlayRects()[2].right, 640);
  EXPECT_EQ(GetOverlayRects()[2].bottom, 480);
  for (int i = 0; i < 40; ++i) AddOverlayRect(&r, 1);
  // More than the queue holds: nothing is lost, the whole display goes up in both layers.
  ASSERT_EQ(GetOverlayRectCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const OverlayRect& q = GetOverlayRects()[i];
    EXPECT_EQ(q.kind, i == 0 ? 2u : 0u);
    EXPECT_EQ(q.left, 0);
    EXPECT_EQ(q.top, 0);
    EXPECT_EQ(q.right, 640);
    EXPECT_EQ(q.bottom, 480);
  }
  AddOverlayRect(&r, 1);
  EXPECT_EQ(GetOverlayRectCount(), 2);
  FlushOverlay();
  AddOverlayRect(&r, 1);
  EXPECT_EQ(GetOverlayRectCount(), 1) << "the next frame queues again";
}

TEST_F(GraphicsCore, TheFrameUploadsKindsInTheirLayers) {
  Open3D();
  gFogColourSlot = 241;
  const OverlayRect a{0, 0, 0, 8, 8}, b{0, 8, 0, 16, 8}, c{0, 16, 0, 24, 8};
  AddOverlayRect(&a, 2);
  AddOverlayRect(&b, 0);
  AddOverlayRect(&c, 1);
  FlushOverlay();
  const std::string white = std::to_string(gColourSlots[241].colour);
  const std::vector<std::string> expected = {
      "begin 0",  "rect 2 0", "end 0",  "begin 1", "rect 0 8", "rect 1 16", "end 1",
      "present " + white, "begin 1", "rect 0 8", "end 1"};
  EXPECT_EQ(DeviceLog::calls, expected);
  EXPECT_EQ(GetOverlayRectCount(), 0);
  DeviceLog::calls.clear();
  FlushOverlay();
  EXPECT_EQ(DeviceLog::calls, std::vector<std::string>{"present " + white});
  // Direct mode: the whole buffer when anything changed.
  gOverlayDirect = 1;
  DeviceLog::calls.clear();
  AddOverlayRect(&a, 1);
  FlushOverlay();
  EXPECT_EQ(DeviceLog::calls, (std::vector<std::string>{"begin 0", "whole", "end 0", "present " + white}));
}

TEST_F(GraphicsCore, SoftwareModeIgnoresOverlayCalls) {
  OpenSoftware();
  AddOverlayRect(nullptr, 0);
  EXPECT_EQ(GetOverlayRectCount(), 0);
  FlushOverlay();
  EXPECT_TRUE(DeviceLog::calls.empty());
}

TEST_F(GraphicsCore, AnOddWidthStartsTheDeviceButFails) {
  SetDevice3DOverride(&ops_);
  uint32_t w = 720, h = 480;
  EXPECT_EQ(InitGraphics(w, h, 2, 0), 0);
  EXPECT_EQ(DeviceLog::calls, std::vector<std::string>{"start"});
  EXPECT_EQ(GetBufferFont(), nullptr);
  EXPECT_STREQ(gDisplayDeviceName, "3D Card");
  // Without any device the mode fails with "no device".
  SetDevice3DOverride(nullptr);
  w = 640;
  EXPECT_EQ(InitGraphics(w, h, 2, 1), 0);
  EXPECT_EQ(gGraphicsError, 2u);
  ShutdownGraphics();
  EXPECT_EQ(gRenderMode, 0u) << "closing a 3D device goes back to mode 0";
}

TEST_F(GraphicsCore, ScreenshotsAreBitmapsThatNeverOverwrite) {
  OpenSoftware();
  FillBufferRect(0, 0, 639, 480, 242);  // red
  FillBufferRect(0, 479, 0, 480, 241);  // the bottom-left pixel white
  ASSERT_TRUE(folder_.WriteFile("VESKA00.BMP", "an earlier picture"));
  ASSERT_TRUE(SaveScreenshot());
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(host::ReadWholeFile("VESKA01.BMP", &bytes));
  ASSERT_EQ(bytes.size(), 3u * 640 * 480 + 54);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(LoadLE32(&bytes[2]), 3u * 640 * 480 + 54);
  EXPECT_EQ(LoadLE32(&bytes[10]), 54u);
  EXPECT_EQ(LoadLE32(&bytes[14]), 40u);
  EXPECT_EQ(LoadLE32(&bytes[18]), 640u);
  EXPECT_EQ(LoadLE32(&bytes[22]), 480u);
  EXPECT_EQ(LoadLE16(&bytes[26]), 1);
  EXPECT_EQ(LoadLE16(&bytes[28]), 24);
  EXPECT_EQ(LoadLE32(&bytes[30]), 0u);
  // The first row stored is the bottom one, as blue, green, red of the slot colours.
  EXPECT_EQ(bytes[54], 0xFF);
  EXPECT_EQ(bytes[57], 0x14);
  EXPECT_EQ(bytes[58], 0x14);
  EXPECT_EQ(bytes[59], 0xFF);
  std::vector<uint8_t> earlier;
  ASSERT_TRUE(host::ReadWholeFile("VESKA00.BMP", &earlier));
  EXPECT_EQ(earlier.size(), 18u);
  ASSERT_TRUE(SaveScreenshot());
  EXPECT_TRUE(host::PathExists("VESKA02.BMP"));
  // A picture cut short by a program killed while writing it leaves nothing under its name.
  for (host::ReplaceStep step :
       {host::ReplaceStep::Write, host::ReplaceStep::Sync, host::ReplaceStep::Rename}) {
    host::SetReplaceFileFaultForTest(step, true);
    EXPECT_FALSE(SaveScreenshot());
    host::SetReplaceFileFaultForTest(host::ReplaceStep::None, false);
  }
  for (const char* torn : {"VESKA03.BMP", "VESKA04.BMP", "VESKA05.BMP"}) {
    EXPECT_FALSE(host::PathExists(torn)) << torn;
  }
}

TEST_F(GraphicsCore, ViewportsDrawIntoTheSoftwareSurface) {
  ASSERT_TRUE(host::OpenWindow("flight", 640, 480, false));
  OpenSoftware();
  Viewport* v = CreateViewport(6000, int32_t(gFramePitch), 0, 0, 640, 480);
  ASSERT_NE(v, nullptr);
  ClearViewport(v, 6);
  EXPECT_EQ(ReadFramePixel(639, 479), 6);
  // A pane of the cockpit: its own centre, then moved.
  Viewport* pane = CreateViewport(6000, int32_t(gFramePitch), 100, 50, 64, 48);
  ASSERT_NE(pane, nullptr);
  FillBox(pane, -2, 2, 2, -2, 9);
  FlushViewport(pane);
  EXPECT_EQ(ReadFramePixel(100 + 32, 50 + 24), 9);
  EXPECT_EQ(ReadViewportPixel(pane, 0, 0), 9);
  EXPECT_EQ(ReadViewportPixel(pane, 100, 0), 0) << "outside the pane";
  int32_t x = 0, y = 0;
  ViewportToScreen(pane, x, y);
  EXPECT_EQ(x, 32);
  EXPECT_EQ(y, 24);
  ScreenToViewport(pane, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  SetViewportOrigin(pane, 300, 200);
  SetViewportClearLines(pane, 0);  // the pane's new place holds the main view's pixels
  SetViewportClearLines(pane, 48);
  FillBox(pane, -2, 2, 2, -2, 9);
  FlushViewport(pane);
  EXPECT_EQ(ReadFramePixel(332, 224), 9);
  EXPECT_EQ(ReadFramePixel(300, 200), 0);
  // Presented when a flush changed pixels, not when it changed none.
  host::headless::SetClock(1000);
  host::PumpPresent();
  const int presents = host::headless::PresentCount();
  FillBox(pane, -2, 2, 2, -2, 9);
  FlushViewport(pane);
  host::headless::SetClock(2000);
  host::PumpPresent();
  EXPECT_EQ(host::headless::PresentCount(), presents);
  FillBox(pane, -2, 2, 2, -2, 10);
  FlushViewport(pane);
  host::headless::SetClock(3000);
  host::PumpPresent();
  EXPECT_EQ(host::headless::PresentCount(), presents + 1);
  EXPECT_EQ(GetFrameSurfaceLockCount(), 0);
  DestroyViewport(pane);
  DestroyViewport(v);
  // Focus loss closes the surface; return opens it again with the same request.
  SuspendGraphics();
  EXPECT_FALSE(IsDirectDrawOpen());
  EXPECT_EQ(ResumeGraphics(), 1);
  EXPECT_TRUE(IsDirectDrawOpen());
  EXPECT_EQ(gDisplayWidth, 640u);
}

TEST_F(GraphicsCore, DisplayModesAndDepths) {
  host::SetLogicalSize(640, 480);  // the shell's own mode on the 1024x768 desktop
  auto shown = [] {
    uint32_t w = 0, h = 0, bits = 0;
    GetCurrentDisplayMode(&w, &h, &bits);
    return std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(bits);
  };
  // Only the depth: the desktop keeps its own size, also when the depth is its own already,
  // and the restore gives the shell's mode back (the first change of a run included).
  EXPECT_EQ(SetDisplayDepth(32), 1) << "the desktop's own depth";
  EXPECT_EQ(shown(), "1024x768x32");
  RestoreDisplayMode();
  EXPECT_EQ(shown(), "640x480x32");
  EXPECT_EQ(SetDisplayDepth(16), 0);
  EXPECT_EQ(SetDisplayMode(800, 600, 8), 1);
  EXPECT_EQ(shown(), "800x600x8");
  EXPECT_EQ(SetDisplayMode(1280, 1024, 8), 0) << "larger than the desktop";
  EXPECT_EQ(SetDisplayMode(640, 480, 16), 0);
  EXPECT_EQ(SetDisplayMode(720, 400, 8), 0);
  EXPECT_EQ(shown(), "800x600x8") << "a refused change changes nothing";
  SetDisplayMode(640, 480, 8);
  RestoreDisplayMode();
  EXPECT_EQ(shown(), "800x600x8") << "the mode read before the last change";
  // A restore with no change since the last one leaves the screen alone.
  host::SetLogicalSize(640, 480);
  RestoreDisplayMode();
  EXPECT_EQ(shown(), "640x480x8");
  // The desktop's own size is a mode of its own.
  host::headless::SetDesktopSize(1280, 1024);
  EXPECT_EQ(SetDisplayMode(1280, 1024, 8), 1);
  EXPECT_EQ(shown(), "1280x1024x8");
  RestoreDisplayMode();
  EXPECT_EQ(shown(), "640x480x8");
}

TEST(BufferFontFile, MalformedMembersAreRefused) {
  const std::vector<uint8_t> good = SmallBufferFont();
  BufferFont* f = ParseBufferFont(good.data(), uint32_t(good.size()));
  ASSERT_NE(f, nullptr);
  FreeBufferFont(f);
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
  };
  const Case cases[] = {
      {"glyph past the end", 24 + 4 * 'A', uint32_t(good.size()) - 2},
      {"glyph inside the head", 24 + 4 * 'A', 100},
      {"huge width", 0, 100000},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    StoreBE32(&bad[c.at], c.value);
    EXPECT_EQ(ParseBufferFont(bad.data(), uint32_t(bad.size())), nullptr) << c.name;
  }
  EXPECT_EQ(ParseBufferFont(good.data(), 1000), nullptr) << "short head";
}

}  // namespace
