// The SDL back end in a real window (under Xvfb in the test run): the logical screen scaled and
// letterboxed into a full-screen window, both surfaces presented, and the machine's events
// turned into the host layer's, in logical coordinates.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/wait_for.h"
#include "host/host.h"
#include "host/keys.h"
#include "host/message_box.h"
#include "host/sdl/sdl_test_hooks.h"
#include "program/private_display.h"

// The window system's libraries (X11, Mesa's drivers loaded and unloaded at run time, D-Bus)
// keep allocations to the end that LeakSanitizer cannot attribute. The host layer's own code
// is leak-checked by the headless tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// The first event of `type` among those the window system sends, however late a loaded machine
// sends it.
::testing::AssertionResult TakeEventOfType(host::EventType type, host::Event* out) {
  return fixtures::WaitFor("an event of type " + std::to_string(int(type)),
                           [&] { return host::WaitEvent(out, 50) && out->type == type; },
                           fixtures::kPatience, std::chrono::milliseconds(0));
}

class SdlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: ctest runs every test program on one of its own";
    ASSERT_TRUE(host::Init(host::Backend::Sdl));
  }
  void TearDown() override { host::Shutdown(); }

  // Takes what the window system has sent so far (shown, focus, expose...).
  void Settle() {
    host::Event event;
    const uint64_t until = host::Milliseconds() + 200;
    while (host::Milliseconds() < until) host::WaitEvent(&event, 20);
  }

  // Takes the window system's events until `done` holds (what it sends comes when a loaded
  // machine gets to it).
  ::testing::AssertionResult SettleUntil(const std::string& what, const std::function<bool()>& done) {
    return fixtures::WaitFor(what, [&] {
      host::Event event;
      host::WaitEvent(&event, 20);
      return done();
    }, fixtures::kPatience, std::chrono::milliseconds(0));
  }

  static uint32_t PixelAt(const std::vector<uint32_t>& pixels, int width, int x, int y) {
    return pixels[size_t(y) * size_t(width) + size_t(x)];
  }
};

TEST_F(SdlWindow, FullScreenWindowLetterboxesTheLogicalScreen) {
  ASSERT_TRUE(host::OpenWindow("test", 640, 480, true));
  int desktopWidth = 0, desktopHeight = 0;
  host::GetDesktopSize(&desktopWidth, &desktopHeight);
  EXPECT_TRUE(SettleUntil("the window to cover the desktop", [&] {
    int width = 0, height = 0;
    host::sdl::GetWindowSizeForTest(&width, &height);
    return width == desktopWidth && height == desktopHeight;
  }));
  host::Surface32 surface = host::LockSurface32();
  for (int y = 0; y < surface.height; ++y) {
    for (int x = 0; x < surface.width; ++x) {
      surface.pixels[y * surface.pitch + x] = x < 320 ? 0x00FF0000u : 0x000000FFu;
    }
  }
  host::UnlockSurface32(true);
  host::PresentNow();
  Settle();

  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(host::sdl::ReadWindowPixelsForTest(&pixels, &width, &height));
  ASSERT_GT(width, 0);
  // The window covers the desktop, the display the host answers for.
  EXPECT_EQ(width, desktopWidth);
  EXPECT_EQ(height, desktopHeight);
  // The logical screen keeps its 4:3 shape inside the window, centred.
  const double scale = std::min(width / 640.0, height / 480.0);
  const int shownWidth = int(640 * scale), shownHeight = int(480 * scale);
  const int left = (width - shownWidth) / 2, top = (height - shownHeight) / 2;
  EXPECT_EQ(PixelAt(pixels, width, left + shownWidth / 4, height / 2), 0x00FF0000u);
  EXPECT_EQ(PixelAt(pixels, width, left + shownWidth * 3 / 4, height / 2), 0x000000FFu);
  if (top > 1) {
    EXPECT_EQ(PixelAt(pixels, width, width / 2, top / 2), 0u);
  }
  if (left > 1) {
    EXPECT_EQ(PixelAt(pixels, width, left / 2, height / 2), 0u);
  }
}

TEST_F(SdlWindow, IndexedScreenIsPresentedThroughThePalette) {
  ASSERT_TRUE(host::OpenWindow("test", 320, 240, false));
  Settle();
  host::SetScreenMode(host::ScreenMode::Indexed8);
  host::Surface8 surface = host::LockSurface8();
  for (int i = 0; i < surface.pitch * surface.height; ++i) surface.pixels[i] = 9;
  host::UnlockSurface8(true);
  const host::PaletteEntry green{0, 0xC0, 0};
  host::SetPalette8(9, 1, &green);
  host::PresentNow();

  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(host::sdl::ReadWindowPixelsForTest(&pixels, &width, &height));
  EXPECT_EQ(PixelAt(pixels, width, width / 2, height / 2), 0x0000C000u);
}

// The libraries of an OpenGL driver that the process has mapped: the software mode must not
// load any (a software OpenGL alone costs tens of megabytes and most of a frame's time).
std::vector<std::string> OpenGlDriversMapped() {
  std::ifstream maps("/proc/self/maps");
  std::vector<std::string> found;
  std::string line;
  while (std::getline(maps, line)) {
    for (const char* driver : {"libLLVM", "_dri.so", "libgallium", "libGLX_mesa"}) {
      if (line.find(driver) != std::string::npos) found.push_back(line);
    }
  }
  return found;
}

TEST_F(SdlWindow, TheSoftwareModePresentsWithoutAnOpenGlDriver) {
  ASSERT_TRUE(host::OpenWindow("test", 640, 480, true));
  host::SetScreenMode(host::ScreenMode::Indexed8);
  for (int frame = 0; frame < 5; ++frame) {
    host::Surface8 surface = host::LockSurface8();
    for (int i = 0; i < surface.pitch * surface.height; ++i) surface.pixels[i] = uint8_t(i + frame);
    host::UnlockSurface8(true);
    host::PresentNow();
  }
  Settle();
  // Under Xvfb there is no direct rendering: the window surface takes the picture.
  EXPECT_TRUE(host::sdl::PresentsThroughWindowSurfaceForTest());
  // Nor does asking whether OpenGL would run on hardware load a driver: it would not.
  EXPECT_FALSE(host::OpenGlRendersOnHardware());
  EXPECT_EQ(OpenGlDriversMapped(), std::vector<std::string>{});
}

TEST_F(SdlWindow, AnOpenGlContextShowsItsFramesAndGivesTheWindowBack) {
  ASSERT_TRUE(host::OpenWindow("test", 320, 240, false));
  Settle();
  ASSERT_TRUE(host::OpenGlContext());
  EXPECT_TRUE(host::IsGlContextOpen());
  const host::GlScreenArea area = host::GetGlScreenArea();
  EXPECT_EQ(area.width, 320);
  EXPECT_EQ(area.height, 240);
  glViewport(area.x, area.y, area.width, area.height);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  uint8_t rgba[4] = {};
  glReadPixels(area.x + 10, area.y + 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  EXPECT_EQ(rgba[0], 255);
  EXPECT_EQ(rgba[1], 0);
  host::SwapGlBuffers();
  // While OpenGL has the window, the surfaces are not shown.
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  EXPECT_FALSE(host::sdl::ReadWindowPixelsForTest(&pixels, &width, &height));
  host::CloseGlContext();
  EXPECT_FALSE(host::IsGlContextOpen());
  EXPECT_EQ(host::GetGlScreenArea().width, 0);
  // The window shows the surfaces again.
  host::Surface32 surface = host::LockSurface32();
  for (int i = 0; i < surface.pitch * surface.height; ++i) surface.pixels[i] = 0x000080FFu;
  host::UnlockSurface32(true);
  host::PresentNow();
  ASSERT_TRUE(host::sdl::ReadWindowPixelsForTest(&pixels, &width, &height));
  EXPECT_EQ(PixelAt(pixels, width, width / 2, height / 2), 0x000080FFu);
}

TEST_F(SdlWindow, WindowedLogicalSizeChangeResizesTheWindowCentredOnTheDesktop) {
  ASSERT_TRUE(host::OpenWindow("test", 640, 480, false));
  int desktopWidth = 0, desktopHeight = 0;
  host::GetDesktopSize(&desktopWidth, &desktopHeight);
  ASSERT_GE(desktopWidth, 800);
  ASSERT_GE(desktopHeight, 600);
  // Grown, and then to the desktop's own size: centred each time, never off its edges.
  for (auto [w, h] : {std::pair{800, 600}, {desktopWidth, desktopHeight}, {640, 480}}) {
    host::SetLogicalSize(w, h);
    int width = 0, height = 0, x = -1, y = -1;
    EXPECT_TRUE(SettleUntil("the window at its new size and place", [&] {
      host::sdl::GetWindowSizeForTest(&width, &height);
      host::sdl::GetWindowPositionForTest(&x, &y);
      return width == w && height == h && x == (desktopWidth - w) / 2 && y == (desktopHeight - h) / 2;
    }));
    EXPECT_EQ(width, w);
    EXPECT_EQ(height, h);
    EXPECT_EQ(x, (desktopWidth - w) / 2) << w;
    EXPECT_EQ(y, (desktopHeight - h) / 2) << w;
  }
}

TEST_F(SdlWindow, KeysArriveWithBothCodesAndKeyState) {
  ASSERT_TRUE(host::OpenWindow("test", 640, 480, false));
  Settle();
  host::sdl::InjectKeyForTest(true, 88, 0x0001, false);  // keypad Enter with left Shift
  host::Event event;
  ASSERT_TRUE(TakeEventOfType(host::EventType::KeyDown, &event));
  EXPECT_EQ(event.key.vk, host::kVkReturn);
  EXPECT_EQ(event.key.scan, 0x9C);
  EXPECT_EQ(event.key.mods, host::kModShift);
  EXPECT_TRUE(host::IsScanCodeDown(0x9C));
  host::sdl::InjectKeyForTest(false, 88, 0, false);
  ASSERT_TRUE(TakeEventOfType(host::EventType::KeyUp, &event));
  EXPECT_FALSE(host::IsScanCodeDown(0x9C));
}

TEST_F(SdlWindow, MouseIsReportedInLogicalCoordinates) {
  ASSERT_TRUE(host::OpenWindow("test", 320, 240, false));
  host::SetLogicalSize(640, 480);  // a 320x240 logical screen shown in a 640x480 window
  host::SetLogicalSize(320, 240);
  int width = 0, height = 0;
  // The window takes each size in turn, as the window system gets to it.
  ASSERT_TRUE(SettleUntil("the window at 320 x 240 again", [&] {
    host::sdl::GetWindowSizeForTest(&width, &height);
    return width == 320 && height == 240;
  }));
  host::sdl::InjectMouseButtonForTest(true, 1, width / 2, height / 2);
  host::Event event;
  ASSERT_TRUE(TakeEventOfType(host::EventType::MouseDown, &event));
  EXPECT_EQ(event.mouse.button, host::kMouseLeft);
  EXPECT_NEAR(event.mouse.x, 160, 1);
  EXPECT_NEAR(event.mouse.y, 120, 1);
  EXPECT_TRUE(host::IsMouseButtonDown(host::kMouseLeft));
}

TEST_F(SdlWindow, CloseButtonAndQuitRequestBothAskToClose) {
  ASSERT_TRUE(host::OpenWindow("test", 640, 480, false));
  Settle();
  host::Event event;
  host::sdl::InjectWindowEventForTest(host::sdl::WindowEventForTest::Close);
  EXPECT_TRUE(TakeEventOfType(host::EventType::CloseRequested, &event));
  host::sdl::InjectQuitForTest();
  EXPECT_TRUE(TakeEventOfType(host::EventType::CloseRequested, &event));
  EXPECT_TRUE(host::IsWindowOpen());  // the game decides; the window stays until it closes it
}

// An error box is drawn over the window and waits for the player: Enter, keypad Enter, Escape
// and a click on its OK each close it, and the picture under it comes back as it was.
TEST_F(SdlWindow, AnErrorBoxClosesOnEnterEscapeOrOkAndGivesThePictureBack) {
  ASSERT_TRUE(host::OpenWindow("test", 640, 480, false));
  Settle();
  host::Surface32 s = host::LockSurface32();
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) s.pixels[y * s.pitch + x] = uint32_t(x * 0x010203 + y * 0x030201) & 0xFFFFFF;
  }
  host::UnlockSurface32();
  host::PresentNow();
  std::vector<uint32_t> before, after;
  int width = 0, height = 0;
  host::CaptureScreen(&before, &width, &height);
  const char* text = "No session answered at 127.0.0.1, UDP port 28041.\n\n(DPERR_NOSESSIONS)";
  for (int scancode : {40, 88, 41}) {
    SCOPED_TRACE(scancode);
    host::sdl::InjectKeyForTest(true, scancode, 0, false);
    host::ShowMessageBox("Network Error", text);
    host::sdl::InjectKeyForTest(false, scancode, 0, false);
    Settle();
    host::CaptureScreen(&after, &width, &height);
    EXPECT_EQ(after, before);
  }
  // Clicks down the middle of the window: the one on OK closes the box.
  int windowWidth = 0, windowHeight = 0;
  host::sdl::GetWindowSizeForTest(&windowWidth, &windowHeight);
  for (int y = 0; y < windowHeight; y += 4) {
    host::sdl::InjectMouseButtonForTest(true, 1, windowWidth / 2, y);
    host::sdl::InjectMouseButtonForTest(false, 1, windowWidth / 2, y);
  }
  host::ShowMessageBox("Network Error", text);
  Settle();
  host::CaptureScreen(&after, &width, &height);
  EXPECT_EQ(after, before);
  EXPECT_TRUE(host::TakeShownMessageBoxes().empty()) << "drawn, not only written down";
}

// Typing on the window system's keyboard: plain keys, a dead key and the Compose key reach the
// game as text through the input method, with the charset's table of composed characters or
// with one the player chose; either way the environment is left as the player had it.

TEST(SdlKeyboard, RealKeysTypeTextAndComposedCharactersWithEitherTable) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: ctest runs every test program on one of its own";
  // The keys go to the window under the pointer; SDL reads the keyboard map as it starts.
  program_test::FakeKeyboard keyboard(std::getenv("DISPLAY"));
  ASSERT_TRUE(keyboard.ok()) << "no X test extension (libXtst)";
  ASSERT_TRUE(keyboard.MapSpareKey(program_test::kKeysymDeadAcute) && keyboard.MapSpareKey(program_test::kKeysymMultiKey));
  const std::string own = ::testing::TempDir() + "/own_compose";
  std::ofstream(own) << "<dead_acute> <e> : U00EA\n<Multi_key> <s> <s> : U0161\n";
  // The environment's locale, as a player's desktop or a bare shell gives it: a UTF-8 one, or
  // none at all (plain ASCII), where the window system would fall back to Latin-1 and lose
  // the charset's characters beyond it (s caron).
  const struct {
    const char* table;     // XCOMPOSEFILE, or none
    const char* lang;      // LANG, with LC_ALL and LC_CTYPE unset
    const char* expected;  // "pilot", then dead acute e, then Compose s s
  } kCases[] = {
      {nullptr, "C.UTF-8", "pilot\xC3\xA9\xC3\x9F"},      // the charset's table: e acute, sharp s
      {own.c_str(), "C.UTF-8", "pilot\xC3\xAA\xC5\xA1"},  // the player's: e circumflex, s caron
      {nullptr, "C", "pilot\xC3\xA9\xC3\x9F"},
      {own.c_str(), "C", "pilot\xC3\xAA\xC5\xA1"},
  };
  const char* lang = std::getenv("LANG");
  const std::string ownLang = lang != nullptr ? lang : "";
  const bool hadLang = lang != nullptr;
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.table != nullptr ? "the player's table" : "the charset's table") +
                 " in the locale " + c.lang);
    if (c.table != nullptr) {
      setenv("XCOMPOSEFILE", c.table, 1);
    } else {
      unsetenv("XCOMPOSEFILE");
    }
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    setenv("LANG", c.lang, 1);
    ASSERT_TRUE(host::Init(host::Backend::Sdl));
    const char* after = std::getenv("XCOMPOSEFILE");
    EXPECT_EQ(after != nullptr ? std::string(after) : "", c.table != nullptr ? c.table : "");
    EXPECT_EQ(std::getenv("LC_ALL"), nullptr) << "the start's locale is left behind";
    ASSERT_TRUE(host::OpenWindow("test", 640, 480, true));
    host::SetTextInput(true);
    keyboard.MovePointer(320, 240);
    // The keys go to the window once it is on the screen.
    host::Event event;
    ASSERT_TRUE(TakeEventOfType(host::EventType::Exposed, &event));
    for (unsigned long k : {0x70ul, 0x69ul, 0x6cul, 0x6ful, 0x74ul, program_test::kKeysymDeadAcute, 0x65ul, program_test::kKeysymMultiKey,
                            0x73ul, 0x73ul}) {
      keyboard.Chord({k});
    }
    // The input method answers through the X server, which a loaded machine may keep waiting:
    // read until the text is as long as it should be.
    std::string typed;
    const size_t wanted = std::strlen(c.expected);
    EXPECT_TRUE(fixtures::WaitFor("the typed text", [&] {
      if (host::WaitEvent(&event, 20) && event.type == host::EventType::TextInput) typed += event.text;
      return typed.size() >= wanted;
    }, fixtures::kPatience, std::chrono::milliseconds(0)));
    // Nothing more comes in the 300 ms after it (a composed character given twice, or its keys
    // as well).
    for (const uint64_t until = host::Milliseconds() + 300; host::Milliseconds() < until;) {
      if (host::WaitEvent(&event, 20) && event.type == host::EventType::TextInput) {
        typed += event.text;
      }
    }
    EXPECT_EQ(typed, c.expected);
    host::Shutdown();
  }
  unsetenv("XCOMPOSEFILE");
  if (hadLang) {
    setenv("LANG", ownLang.c_str(), 1);
  } else {
    unsetenv("LANG");
  }
}

}  // namespace
