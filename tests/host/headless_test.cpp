// The shared host layer over the headless back end: the virtual clock, the scripted event
// queue, the key state kept from the events taken, the surfaces and the present rule.
#include <gtest/gtest.h>

#include <vector>

#include "host/headless.h"
#include "host/host.h"
#include "host/keys.h"

namespace {

class HeadlessHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    ASSERT_TRUE(host::OpenWindow("test", 640, 480, false));
  }
  void TearDown() override { host::Shutdown(); }

  // Takes every event due now; the clock stands still while doing so.
  std::vector<host::Event> Drain() {
    std::vector<host::Event> events;
    host::Event event;
    while (host::PollEvent(&event)) events.push_back(event);
    return events;
  }
};

TEST_F(HeadlessHost, PollThatFindsNothingMovesTheClockByTheIdleStep) {
  host::headless::SetClock(1000);
  host::headless::SetIdleStep(5);
  host::Event event;
  EXPECT_FALSE(host::PollEvent(&event));
  EXPECT_EQ(host::Milliseconds(), 1005u);
  // A busy wait on the clock ends without real time passing.
  while (host::Milliseconds() < 2000) host::PollEvent(&event);
  EXPECT_GE(host::Milliseconds(), 2000u);
  host::Delay(250);
  EXPECT_GE(host::Milliseconds(), 2250u);
}

TEST_F(HeadlessHost, ScriptedEventsComeOutInOrderOnceDue) {
  host::headless::SetIdleStep(0);
  host::headless::QueueKey(true, 'A', 0x1E, 0, 10);
  host::headless::QueueKey(false, 'A', 0x1E, 0, 5);  // queued later: waits behind the first
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(host::headless::PendingEvents(), 2);

  host::Event event;
  ASSERT_TRUE(host::WaitEvent(&event, 100));
  EXPECT_EQ(event.type, host::EventType::KeyDown);
  EXPECT_EQ(event.timeMs, 10u);
  EXPECT_EQ(host::Milliseconds(), 10u);
  ASSERT_TRUE(host::PollEvent(&event));
  EXPECT_EQ(event.type, host::EventType::KeyUp);
  EXPECT_EQ(host::headless::PendingEvents(), 0);

  // Nothing scripted: a limited wait runs out on the virtual clock, an unlimited one at once.
  EXPECT_FALSE(host::WaitEvent(&event, 40));
  EXPECT_GE(host::Milliseconds(), 50u);
  EXPECT_FALSE(host::WaitEvent(&event, 0));
}

TEST_F(HeadlessHost, KeyStateFollowsTheEventsTakenNotTheQueue) {
  host::headless::QueueKey(true, 'W', 0x11);
  EXPECT_FALSE(host::IsVirtualKeyDown('W'));  // still waiting in the queue
  Drain();
  EXPECT_TRUE(host::IsVirtualKeyDown('W'));
  EXPECT_TRUE(host::IsScanCodeDown(0x11));
  host::headless::QueueKey(false, 'W', 0x11);
  Drain();
  EXPECT_FALSE(host::IsVirtualKeyDown('W'));
  EXPECT_FALSE(host::IsScanCodeDown(0x11));
  // Out-of-range codes are never down and never index past the tables.
  EXPECT_FALSE(host::IsVirtualKeyDown(999));
  EXPECT_FALSE(host::IsScanCodeDown(999));
}

TEST_F(HeadlessHost, GenericModifierStaysDownWhileEitherKeyOfThePairIs) {
  constexpr uint16_t kLeftShift = 0x2A, kRightShift = 0x36;
  host::headless::QueueKey(true, host::kVkShift, kLeftShift);
  host::headless::QueueKey(true, host::kVkShift, kRightShift);
  host::headless::QueueKey(false, host::kVkShift, kLeftShift);
  Drain();
  EXPECT_TRUE(host::IsVirtualKeyDown(host::kVkShift));
  host::headless::QueueKey(false, host::kVkShift, kRightShift);
  Drain();
  EXPECT_FALSE(host::IsVirtualKeyDown(host::kVkShift));
}

TEST_F(HeadlessHost, MouseEventsCarryPositionMotionAndButtons) {
  host::headless::QueueMouseMove(100, 50);
  host::headless::QueueMouseMove(90, 70);
  host::headless::QueueMouseButton(true, host::kMouseRight, 91, 71);
  const std::vector<host::Event> events = Drain();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].mouse.dx, -10);
  EXPECT_EQ(events[1].mouse.dy, 20);
  EXPECT_TRUE(host::IsMouseButtonDown(host::kMouseRight));
  EXPECT_FALSE(host::IsMouseButtonDown(host::kMouseLeft));
  EXPECT_FALSE(host::IsMouseButtonDown(0));
  int32_t x = 0, y = 0;
  host::GetMousePosition(&x, &y);
  EXPECT_EQ(x, 91);
  EXPECT_EQ(y, 71);
}

TEST_F(HeadlessHost, LongTextIsCutAtACharacterBoundary) {
  // 15 two-byte characters and one more: 32 bytes do not fit with the terminator.
  std::string text;
  for (int i = 0; i < 16; ++i) text += "\xC3\xA9";
  host::headless::QueueText(text.c_str());
  const std::vector<host::Event> events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::string(events[0].text), text.substr(0, 30));
}

TEST_F(HeadlessHost, ChangedScreenIsPresentedByThePumpAtMostOncePerInterval) {
  host::headless::SetIdleStep(0);
  host::PumpPresent();  // the new window's first picture
  const int first = host::headless::PresentCount();
  EXPECT_EQ(first, 1);

  host::PumpPresent();  // nothing changed
  EXPECT_EQ(host::headless::PresentCount(), first);

  host::LockSurface32().pixels[0] = 0x00FF0000;
  host::UnlockSurface32(true);
  host::PumpPresent();  // changed, but within the interval
  EXPECT_EQ(host::headless::PresentCount(), first);
  host::headless::SetClock(host::Milliseconds() + host::kPresentIntervalMs);
  host::PumpPresent();
  EXPECT_EQ(host::headless::PresentCount(), first + 1);

  // Drawing into the surface that is not shown needs no present.
  host::LockSurface8().pixels[0] = 7;
  host::UnlockSurface8(true);
  host::headless::SetClock(host::Milliseconds() + 100);
  host::PumpPresent();
  EXPECT_EQ(host::headless::PresentCount(), first + 1);

  // A wait with a changed picture held back presents it when the interval has passed.
  host::MarkScreenChanged();
  host::Event event;
  EXPECT_FALSE(host::WaitEvent(&event, 50));
  EXPECT_EQ(host::headless::PresentCount(), first + 2);
}

TEST_F(HeadlessHost, IndexedScreenIsShownThroughItsPalette) {
  host::SetScreenMode(host::ScreenMode::Indexed8);
  host::Surface8 surface = host::LockSurface8();
  ASSERT_NE(surface.pixels, nullptr);
  surface.pixels[0] = 3;
  surface.pixels[surface.pitch * 479 + 639] = 255;
  host::UnlockSurface8(true);
  const host::PaletteEntry entries[2] = {{1, 2, 3}, {0xAA, 0xBB, 0xCC}};
  host::SetPalette8(3, 1, &entries[0]);
  host::SetPalette8(255, 2, &entries[1]);  // the second entry lies past 255: left out

  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  host::CaptureScreen(&pixels, &width, &height);
  ASSERT_EQ(width, 640);
  ASSERT_EQ(height, 480);
  EXPECT_EQ(pixels[0], 0x00010203u);
  EXPECT_EQ(pixels[640 * 480 - 1], 0x00AABBCCu);
  EXPECT_EQ(pixels[1], 0u);
}

TEST_F(HeadlessHost, LogicalSizeChangeClearsBothSurfacesAndRefusesBadSizes) {
  host::LockSurface32().pixels[5] = 0x123456;
  host::UnlockSurface32(true);
  host::SetLogicalSize(800, 600);
  int width = 0, height = 0;
  host::GetLogicalSize(&width, &height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  host::Surface32 surface = host::LockSurface32();
  EXPECT_EQ(surface.pitch, 800);
  EXPECT_EQ(surface.pixels[5], 0u);
  host::UnlockSurface32(false);

  for (auto [w, h] : {std::pair{0, 480}, {640, -1}, {host::kMaxLogicalSize + 1, 480}}) {
    host::SetLogicalSize(w, h);
    host::GetLogicalSize(&width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
  }
}

TEST_F(HeadlessHost, TheDesktopIsTheMachinesAndNotTheLogicalScreen) {
  int width = 0, height = 0;
  host::GetDesktopSize(&width, &height);
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
  host::SetLogicalSize(640, 480);
  host::headless::SetDesktopSize(1280, 1024);
  host::GetDesktopSize(&width, &height);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 1024);
  // A display larger than any logical screen answers the largest one.
  host::headless::SetDesktopSize(5120, 2880);
  host::GetDesktopSize(&width, &height);
  EXPECT_EQ(width, host::kMaxLogicalSize);
  EXPECT_EQ(height, 2880);
}

TEST_F(HeadlessHost, SecondWindowIsRefused) {
  EXPECT_FALSE(host::OpenWindow("again", 640, 480, false));
  host::CloseWindow();
  EXPECT_FALSE(host::IsWindowOpen());
  EXPECT_TRUE(host::OpenWindow("again", 1024, 768, false));
}

TEST(HostKeys, ScanCodesMapToVirtualKeysAndDirectInputCodes) {
  struct Case {
    int sdl;  // USB HID usage id
    uint16_t vk, scan;
  } cases[] = {
      {4, 'A', 0x1E},          {39, '0', 0x0B},           {41, host::kVkEscape, 0x01},
      {88, host::kVkReturn, 0x9C},  // keypad Enter: the extended Return
      {98, host::kVkNumpad0, 0x52}, {85, host::kVkMultiply, 0x37},
      {224, host::kVkControl, 0x1D}, {228, host::kVkControl, 0x9D},
      {225, host::kVkShift, 0x2A},   {229, host::kVkShift, 0x36},
      {82, host::kVkUp, 0xC8},       {69, host::kVkF1 + 11, 0x58},
      {0, 0, 0},                     {500, 0, 0},
  };
  for (const Case& c : cases) {
    const host::KeyCodes codes = host::MapScancode(c.sdl);
    EXPECT_EQ(codes.vk, c.vk) << "HID usage " << c.sdl;
    EXPECT_EQ(codes.scan, c.scan) << "HID usage " << c.sdl;
  }
}

}  // namespace

// The render mode's default rests on this: a software rasteriser's name in any spelling.
TEST(HostOpenGl, SoftwareRasterisersAreKnownByTheirRendererNames) {
  struct Case {
    const char* name;
    bool software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa DRI swrast", true},
      {"Software Rasterizer", true},
      {"Apple Software Renderer", true},
      {"", true},
      {nullptr, true},
      {"AMD Radeon RX 580 (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::IsSoftwareGlRenderer(c.name), c.software) << (c.name ? c.name : "null");
  }
}

TEST_F(HeadlessHost, TheHeadlessMachineHasNoHardwareOpenGl) {
  EXPECT_FALSE(host::OpenGlRendersOnHardware());
}
