// The player's aircraft drawn the way the software mode draws a flight, in a real window (under
// Xvfb in the test run): the game archive's S/V-41 lit by the scene light and turned frame by
// frame, a line of viewport text over it, the 8-bit display presented through the flight
// palette, and a screenshot file of the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fixtures/software_window.h"
#include "fixtures/temp_folder.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/model_renderer.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/overlay2d.h"
#include "graphics/placement.h"
#include "graphics/shading.h"
#include "graphics/surface8.h"
#include "graphics/terrain_map.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "host/host.h"
#include "platform/fixed_math.h"
#include "platform/vector_math.h"

// The window system's libraries (X11, Mesa's drivers loaded and unloaded at run time, D-Bus)
// keep allocations to the end that LeakSanitizer cannot attribute. The renderer's own code is
// leak-checked by the tests that draw into memory.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// The text line sits in the bottom band of the screen, the aircraft in the middle.
constexpr int kTextTop = 400;
constexpr const char* kText = "S/V-41 VESKA";

using fixtures::Brightness;
using Capture = fixtures::ScreenCapture;
constexpr int kWidth = fixtures::kWindowWidth;
constexpr int kHeight = fixtures::kWindowHeight;

uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

class Sv41Window : public fixtures::SoftwareWindowTest {
 protected:
  void SetUp() override {
    fixtures::SoftwareWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(LoadViewportFonts(), 1);
    ASSERT_EQ(LoadObjectDatabase("SV41"), 1);
    model_ = FindModel("SV41");
    ASSERT_NE(model_, nullptr);
    ASSERT_GT(model_->radius, 0);
    view_ = CreateView3D(kWidth, 0);
    ASSERT_NE(view_, nullptr);
    viewport_ = CreateViewport(20000, int32_t(gFramePitch), 0, 0, kWidth, kHeight);
    ASSERT_NE(viewport_, nullptr);
    SetViewportClearLines(viewport_, kHeight);
    SetViewportBackground(viewport_, 0);
    SetSceneFog(0xFF000000u, 0, INT32_MAX);
    textColour_ = BrightestFixedSlot();

    // The aircraft high over the origin, the camera behind and above it looking down at it, far
    // enough for the whole aircraft to stay inside the picture whichever way it points.
    const Vector3 at{0, 2000000, 0};
    SetModelPosition(model_, at);
    distance_ = model_->radius * 3;
    SetViewPosition(view_, Vector3{at.x, at.y + distance_ / 3, at.z - distance_});
    SetViewAngles(view_, Angles3{0, uint16_t(65536 - 3000), 0});
    const Angles3 level{0, 0, 0};
    ASSERT_EQ(SetModelOrientation(model_, &level), 1);
  }
  void TearDown() override {
    if (viewport_ != nullptr) DestroyViewport(viewport_);
    if (view_ != nullptr) FreeBlock(view_);
    FreeViewportFonts();
    UnloadAllObjectData();
    gSceneLighting = SceneLighting{};
    SetSceneLight(ShortVector3{0, 16384, 0}, 255, 0);
    fixtures::SoftwareWindowTest::TearDown();
  }

  // The fixed slot whose colour is the brightest: the text's colour, whatever the light does
  // to the allocatable slots.
  static int32_t BrightestFixedSlot() {
    int32_t best = 1;
    for (int32_t s = 1; s < kFirstFreeSlot; ++s) {
      const uint32_t c = GetFixedSlotTableColour(s);
      const uint32_t rgb = (c & 255) << 16 | ((c >> 8) & 255) << 8 | ((c >> 16) & 255);
      const uint32_t b = GetFixedSlotTableColour(best);
      if (Brightness(rgb) > Brightness((b & 255) << 16 | ((b >> 8) & 255) << 8 | ((b >> 16) & 255)))
        best = s;
    }
    return best;
  }

  // One frame as a flight draws it: the model's list, scanned; the text filed over it; one flush
  // (which commits the palette); then the host presents.
  void DrawFrame() {
    ASSERT_EQ(DrawModelSoftware(distance_, view_, model_), 1);
    ScanPolygonList(viewport_, gPolygonCommandBuffer);
    DrawViewportText(viewport_, -kWidth / 2 + 20, -(kTextTop + 30 - kHeight / 2), kText,
                     textColour_, 1);
    FlushViewport(viewport_);
    host::Event event;
    while (host::PollEvent(&event)) {
    }
    host::PumpPresent();
  }
  // Draws frames without turning until the palette has nothing left to commit, so that what the
  // window shows is in the colours of the last frame's slots.
  void Settle() {
    for (int i = 0; i < 8 && (i == 0 || GetCommitCountdown() >= 0); ++i) DrawFrame();
    ASSERT_LT(GetCommitCountdown(), 0) << "the palette never settles";
    host::PresentNow();
  }
  static Capture Take() { return Capture::Take(); }
  // The device colour committed for a slot, as the window shows it (0x00RRGGBB).
  static uint32_t Committed(int32_t slot) {
    const uint16_t* c = GetCommittedColour(slot);
    return uint32_t(c[0] >> 8) << 16 | uint32_t(c[1] >> 8) << 8 | uint32_t(c[2] >> 8);
  }

  // The aircraft's pixels: everything above the text band not at the background's colour.
  struct ModelArea {
    int left = kWidth, right = -1, top = kHeight, bottom = -1;
    int64_t count = 0;
    std::set<uint32_t> colours;
  };
  static ModelArea ModelPixels(const Capture& c, uint32_t background) {
    ModelArea a;
    for (int y = 0; y < kTextTop; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const uint32_t p = c.at(x, y);
        if (p == background) continue;
        ++a.count;
        a.colours.insert(p);
        a.left = std::min(a.left, x);
        a.right = std::max(a.right, x);
        a.top = std::min(a.top, y);
        a.bottom = std::max(a.bottom, y);
      }
    }
    return a;
  }
  // Mean brightness of the aircraft's pixels left and right of the area's middle.
  static void SideBrightness(const Capture& c, uint32_t background, const ModelArea& a,
                             double* left, double* right) {
    const int middle = (a.left + a.right) / 2;
    double sums[2] = {0, 0};
    int64_t counts[2] = {0, 0};
    for (int y = a.top; y <= a.bottom; ++y) {
      for (int x = a.left; x <= a.right; ++x) {
        const uint32_t p = c.at(x, y);
        if (p == background) continue;
        const int side = x < middle ? 0 : 1;
        sums[side] += Brightness(p);
        ++counts[side];
      }
    }
    *left = counts[0] ? sums[0] / double(counts[0]) : 0;
    *right = counts[1] ? sums[1] / double(counts[1]) : 0;
  }
  Model* model_ = nullptr;
  View3D* view_ = nullptr;
  Viewport* viewport_ = nullptr;
  int32_t distance_ = 0;
  int32_t textColour_ = 1;
};

TEST_F(Sv41Window, TurningLitAircraftWithTextAndAScreenshot) {
  // Light from above, on the camera's left.
  SetSceneLight(ShortVector3{-12000, 10000, -4000}, 255, 0);
  Settle();
  const Capture first = Take();
  ASSERT_EQ(first.width, kWidth);
  ASSERT_EQ(first.height, kHeight);
  const uint32_t background = Committed(0);
  EXPECT_EQ(first.at(0, 0), background);

  const ModelArea area = ModelPixels(first, background);
  ASSERT_GT(area.count, 5000) << "the aircraft is not drawn";
  EXPECT_GE(area.colours.size(), 4u) << "the aircraft is not shaded";
  // Inside the picture, clear of its edges: the whole aircraft is seen.
  EXPECT_GT(area.left, 0);
  EXPECT_LT(area.right, kWidth - 1);
  EXPECT_GT(area.top, 0);
  EXPECT_LT(area.bottom, kTextTop - 1);

  // The text in the brightest fixed slot's colour, in its band and nowhere else.
  const uint32_t text = Committed(textColour_);
  ASSERT_NE(text, background);
  int64_t textPixels = 0;
  for (int y = kTextTop; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t p = first.at(x, y);
      if (p == text) ++textPixels;
      else EXPECT_EQ(p, background) << x << "," << y;
    }
  }
  EXPECT_GT(textPixels, 40) << "the text is not drawn";

  // The same frame lit from the right instead: each side is brighter when the light is on it.
  double litLeft, litRight;
  SideBrightness(first, background, area, &litLeft, &litRight);
  SetSceneLight(ShortVector3{12000, 10000, -4000}, 255, 0);
  Settle();
  const Capture mirrored = Take();
  double otherLeft, otherRight;
  SideBrightness(mirrored, background, ModelPixels(mirrored, background), &otherLeft, &otherRight);
  EXPECT_GT(litLeft, otherLeft) << "left side";
  EXPECT_GT(otherRight, litRight) << "right side";
  SetSceneLight(ShortVector3{-12000, 10000, -4000}, 255, 0);
  Settle();

  // Thirty frames turning the aircraft: every frame differs from the one before, and the
  // aircraft stays drawn and shaded throughout.
  Capture previous = Take();
  for (int frame = 0; frame < 30; ++frame) {
    ASSERT_EQ(AddToModelOrientation(model_, Angles3{0, 0, 2048}), 1);
    DrawFrame();
    const Capture now = Take();
    int64_t changed = 0;
    for (size_t i = 0; i < now.pixels.size(); ++i) changed += now.pixels[i] != previous.pixels[i];
    EXPECT_GT(changed, 200) << "frame " << frame;
    const ModelArea a = ModelPixels(now, background);
    EXPECT_GT(a.count, 2000) << "frame " << frame;
    EXPECT_GE(a.colours.size(), 3u) << "frame " << frame;
    if (frame == 5) now.DumpIfAsked("sv41_turning.ppm");
    previous = now;
  }
  Settle();
  const Capture shown = Take();
  shown.DumpIfAsked("sv41_settled.ppm");

  // The screenshot: a 24-bit BMP of the whole display, rows from the bottom up.
  fixtures::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  ASSERT_TRUE(SaveScreenshot());
  char name[32];
  std::snprintf(name, sizeof name, "VESKA%02u.BMP", GetScreenshotCounter() - 1);
  std::ifstream in(name, std::ios::binary);
  ASSERT_TRUE(in.good());
  const std::vector<uint8_t> bmp{std::istreambuf_iterator<char>(in), {}};
  const size_t expected = 54 + size_t(3) * kWidth * kHeight;
  ASSERT_EQ(bmp.size(), expected);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(LoadLE32(&bmp[2]), expected);
  EXPECT_EQ(LoadLE32(&bmp[10]), 54u);
  EXPECT_EQ(LoadLE32(&bmp[14]), 40u);
  EXPECT_EQ(LoadLE32(&bmp[18]), uint32_t(kWidth));
  EXPECT_EQ(LoadLE32(&bmp[22]), uint32_t(kHeight));
  EXPECT_EQ(bmp[26] | bmp[27] << 8, 1);
  EXPECT_EQ(bmp[28] | bmp[29] << 8, 24);
  // Each pixel carries its slot's own colour, before the gamma curve and fades the window's
  // palette goes through.
  const uint8_t* surface = LockFrameSurface();
  ASSERT_NE(surface, nullptr);
  int64_t mismatched = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = &bmp[54 + (size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 3];
      const uint32_t c = gColourSlots[surface[size_t(y) * gFramePitch + size_t(x)]].colour;
      mismatched += p[0] != ((c >> 16) & 255) || p[1] != ((c >> 8) & 255) || p[2] != (c & 255);
    }
  }
  UnlockFrameSurface();
  EXPECT_EQ(mismatched, 0) << "the file does not hold the frame's colours";
}

}  // namespace
