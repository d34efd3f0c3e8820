// A screen of the shell built from the game's own content, run through the application frame
// and the screen manager: a picture, text in the shell's faces (wrapped too), the movie
// player's picture buttons and counter, an edit field and the logo movie playing in its window.
// Once headless (the surface read back) and once in a real window under Xvfb (the window's
// pixels read back from the renderer, a click sent through SDL's own queue).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "fixtures/window_pump.h"
#include "host/cursors.h"
#include "host/headless.h"
#include "host/host.h"
#include "host/sdl/sdl_test_hooks.h"
#include "platform/app_frame.h"
#include "platform/draw_port.h"
#include "platform/edit_field.h"
#include "platform/key_events.h"
#include "platform/movies.h"
#include "platform/screen_manager.h"
#include "platform/text_fonts.h"
#include "platform/widgets.h"

// The window system's libraries keep allocations to the end that LeakSanitizer cannot
// attribute; the shell's own code is leak-checked by its headless module tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

constexpr int32_t kMovieX = 80, kMovieY = 44;  // the logo (480 x 360) in the centred area
constexpr int32_t kButtonsY = 420;
constexpr uint32_t kStop = 6, kPlay = 8, kPower = 1;

// Transport buttons of the movie player: id, normal and pressed pictures.
struct Transport {
  uint32_t id, normal, pressed;
};
const Transport kTransport[] = {{2, 176, 175}, {3, 178, 188}, {4, 180, 179}, {5, 182, 181},
                                {6, 184, 183}, {7, 186, 185}, {8, 177, 187}, {9, 190, 189}};

class GalleryScreen : public ScreenBase {
 public:
  GalleryScreen() {
    for (int i = 0; i < 8; ++i) {
      const Transport& t = kTransport[i];
      AddScreenControl(NewPictureButton(t.id, 250 + 16 * i, kButtonsY, kButtonKindPush, t.normal,
                                        t.pressed, t.normal, 0));
    }
    AddScreenControl(NewPictureButton(kPower, 200, kButtonsY, kButtonKindToggle, 191, 192, 191, 0));
    RegisterScreenControls();
    name = NewEditField(460, kButtonsY, 140, 16, false, false);
    SetEditFont(name, 1, 10, false);
    SetEditText(name, "Tarsley");
    name->visible = 1;
    PaneAddEditField(name, pane);
  }
  void Open() override {
    ScreenBase::Open();
    LoadPaletteResource(1018);
    FindScreenControl(kPower)->state = kButtonPressed;
    Redraw();
    OpenMovie("CDROM:MOVIES:LOGO");
    MoveMovie(kMovieX, kMovieY);
    PlayMovie(true);
  }
  void Close() override {
    CloseMovie();
    ScreenBase::Close();
  }
  void Redraw() override {
    if (!isOpen) return;
    SetDrawPort(&gCentredPort);
    PaintRect(DrawRect{0, 0, 640, 480}, RgbColour{24, 32, 44});
    for (int32_t x = 0; x < 640; x += 32) DrawPicture(1032, x, 448);  // the riveted sill
    char title[64] = "";
    GetStringLine(37, title, sizeof title);
    SetTextFontId(2);
    SetTextPointSize(12);
    SetTextBold();
    DrawTextString(title, 16, 12, true, gColourWhite, gColourBlack);
    ClearTextBold();
    SetTextFontId(1);
    SetTextPointSize(9);
    DrawWrappedText("Line up on the runway, full throttle, and rotate at 150 knots.", 16, 412,
                    180, 30, true, RgbColour{200, 210, 220}, gColourBlack);
    DrawCounter();
    RedrawActivePanes();
  }
  void HandleControl(uint32_t id) override {
    clicks.push_back(id);
    if (id == kStop) StopMovie();
    if (id == kPlay) PlayMovie(true);
  }
  void DrawCounter() {
    const MovieElapsed e = GetMovieElapsed();
    const int32_t digits[4] = {e.minutes / 10, e.minutes % 10, e.seconds / 10, e.seconds % 10};
    const int32_t xs[4] = {386, 394, 406, 414};
    for (int i = 0; i < 4; ++i) DrawPicture(548 + uint32_t(digits[i]), xs[i], kButtonsY + 1);
  }
  EditField* name = nullptr;
  std::vector<uint32_t> clicks;
};

struct Picture {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

uint32_t Brightness(uint32_t p) { return ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255); }

class ShellGallery : public ::testing::Test {
 protected:
  void Start(host::Backend backend) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    previous_ = cwd;
    ASSERT_EQ(chdir(fixtures::GameFolder().c_str()), 0);
    ASSERT_TRUE(host::Init(backend));
    up_ = true;
    ASSERT_TRUE(host::OpenWindow("Veska shell", 640, 480, false));
    gInShell = 1;
    gQuitRequested = 0;
    SetArrowCursor();
    InitShell();
    UpdateShellPorts();
    SetDrawPort(&gCentredPort);
    screen_ = new GalleryScreen;
    gScreens[30] = screen_;
    screen_->Open();
  }
  void TearDown() override {
    if (screen_ != nullptr) {
      screen_->Close();
      gScreens[30] = nullptr;
      delete screen_;
    }
    FreeAllEditFields();
    DeleteCachedFonts();
    DeleteShellPalettes();
    DeleteBackBuffer();
    FlushPictureCache();
    if (up_) host::Shutdown();
    if (!previous_.empty()) {
      EXPECT_EQ(chdir(previous_.c_str()), 0);
    }
  }
  // Shell passes for `ms` of the clock, the counter kept up as the movie player keeps it.
  void Run(uint64_t ms) {
    fixtures::PumpShellFor(ms, true, [this] { screen_->DrawCounter(); });
  }
  static Picture Capture() {
    Picture p;
    host::CaptureScreen(&p.pixels, &p.width, &p.height);
    return p;
  }
  // What a picture shows at the places the gallery drew its parts.
  void CheckParts(const Picture& p) {
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    // The movie plays in its window: most of it is not the screen's background.
    int64_t movie = 0;
    for (int y = kMovieY; y < kMovieY + 360; y += 4) {
      for (int x = kMovieX; x < kMovieX + 480; x += 4) movie += p.at(x, y) != 0x18202Cu;
    }
    EXPECT_GT(movie, 120 * 90 * 9 / 10);
    // Text: bright strokes on the background where the title and the wrapped lines are.
    int64_t title = 0, wrapped = 0;
    for (int y = 12; y < 30; ++y) {
      for (int x = 16; x < 200; ++x) title += Brightness(p.at(x, y)) > 500;
    }
    for (int y = 412; y < 446; ++y) {
      for (int x = 16; x < 196; ++x) wrapped += Brightness(p.at(x, y)) > 400;
    }
    EXPECT_GT(title, 100);
    EXPECT_GT(wrapped, 100);
    // The buttons' pictures: the powered switch shows its green lamp, the stop button its
    // light square, the counter's digits their red.
    EXPECT_GT((p.at(200 + 22, kButtonsY + 7) >> 8) & 255, 150u);
    EXPECT_GT(Brightness(p.at(250 + 16 * 4 + 7, kButtonsY + 7)), 500u);
    const uint32_t digit = p.at(386 + 1, kButtonsY + 1 + 5);
    EXPECT_GT((digit >> 16) & 255, 150u);
    EXPECT_LT((digit >> 8) & 255, 120u);
    // The edit field: white behind its text, black letters in it.
    int64_t white = 0, ink = 0;
    for (int y = kButtonsY; y < kButtonsY + 16; ++y) {
      for (int x = 460; x < 600; ++x) {
        white += p.at(x, y) == 0xFFFFFFu;
        ink += Brightness(p.at(x, y)) < 100;
      }
    }
    EXPECT_GT(white, 140 * 16 / 2);
    EXPECT_GT(ink, 20);
    // The sill of common plates along the bottom.
    EXPECT_NE(p.at(100, 460), 0x18202Cu);
  }
  GalleryScreen* screen_ = nullptr;
  bool up_ = false;
  std::string previous_;
};

TEST_F(ShellGallery, HeadlessEveryPartDrawsAndTheMoviePlays) {
  Start(host::Backend::Headless);
  ASSERT_TRUE(IsMovieOpen());
  Run(500);
  const Picture early = Capture();
  CheckParts(early);
  Run(1500);
  const Picture later = Capture();
  int64_t changed = 0;
  for (size_t i = 0; i < later.pixels.size(); ++i) changed += later.pixels[i] != early.pixels[i];
  EXPECT_GT(changed, 5000) << "the movie stands still";
  EXPECT_EQ(GetMovieElapsed().seconds, 2);
  // A click on stop, scripted: the screen gets it and the movie stands.
  const int32_t ox = gCentredPort.originX, oy = gCentredPort.originY;
  const uint64_t now = host::Milliseconds();
  host::headless::QueueMouseButton(true, host::kMouseLeft, ox + 250 + 16 * 4 + 6, oy + kButtonsY + 6, now);
  host::headless::QueueMouseButton(false, host::kMouseLeft, ox + 250 + 16 * 4 + 6, oy + kButtonsY + 6, now + 100);
  Run(400);
  EXPECT_EQ(screen_->clicks, (std::vector<uint32_t>{kStop}));
  EXPECT_FALSE(IsMoviePlaying());
  // The arrow is the game's own cursor picture.
  EXPECT_TRUE(host::CurrentCursor().picture);
  EXPECT_EQ(host::CurrentCursor().key, kArrowCursor);
}

TEST_F(ShellGallery, InARealWindow) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: ctest runs every test program on one of its own";
  Start(host::Backend::Sdl);
  Run(800);
  host::PresentNow();
  Picture window;
  ASSERT_TRUE(host::sdl::ReadWindowPixelsForTest(&window.pixels, &window.width, &window.height));
  CheckParts(window);
  // A click through SDL's own queue on play after stop.
  const int32_t ox = gCentredPort.originX, oy = gCentredPort.originY;
  for (uint32_t id : {kStop, kPlay}) {
    const int32_t x = ox + 250 + 16 * int32_t(id - 2) + 6, y = oy + kButtonsY + 6;
    // Without the focus the movie stops and the shell holds; Xvfb has no window manager to give
    // it back, so the test does as a desktop would.
    if (!IsAppActive()) host::sdl::InjectWindowEventForTest(host::sdl::WindowEventForTest::FocusGained);
    // Both at once: the held push button pumps the window's messages until the release.
    host::sdl::InjectMouseMotionForTest(x, y, 0, 0);
    host::sdl::InjectMouseButtonForTest(true, 1, x, y);
    host::sdl::InjectMouseButtonForTest(false, 1, x, y);
    // The shell takes a message a pass: on a loaded machine the click may take many.
    const size_t clicked = screen_->clicks.size() + 1;
    EXPECT_TRUE(fixtures::PumpShellUntil("the click on the button", [&] {
      screen_->DrawCounter();
      return screen_->clicks.size() >= clicked;
    }));
  }
  EXPECT_EQ(screen_->clicks, (std::vector<uint32_t>{kStop, kPlay}));
  EXPECT_TRUE(IsMoviePlaying());
  const auto shown = [] {
    host::PresentNow();
    Picture p;
    host::sdl::ReadWindowPixelsForTest(&p.pixels, &p.width, &p.height);
    return p;
  };
  const Picture before = shown();
  Picture after;
  int64_t changed = 0;
  EXPECT_TRUE(fixtures::PumpShellUntil("the movie to move in the window", [&] {
    screen_->DrawCounter();
    after = shown();
    changed = 0;
    for (size_t i = 0; i < after.pixels.size() && i < before.pixels.size(); ++i) {
      changed += after.pixels[i] != before.pixels[i];
    }
    return changed > 5000;
  }));
  EXPECT_GT(changed, 5000) << "the movie stands still in the window";
  if (const char* dump = std::getenv("VESKA_FRAME_DUMP")) {
    std::FILE* f = std::fopen((std::string(dump) + "/shell_gallery.ppm").c_str(), "wb");
    if (f != nullptr) {
      std::fprintf(f, "P6\n%d %d\n255\n", after.width, after.height);
      for (uint32_t p : after.pixels) {
        const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
        std::fwrite(rgb, 1, 3, f);
      }
      std::fclose(f);
    }
  }
}

}  // namespace
