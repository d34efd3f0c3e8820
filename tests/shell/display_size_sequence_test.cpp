// One run of the game flying at every display size in turn, in a real full-screen window (a
// display server of the test's own, 1280 x 1024): the shell's preferences ask for 640 x 480,
// 800 x 600, 1024 x 768 (first a start that fails once the display is open, then a flight) and
// 640 x 480 again, and the launcher flies each as the game does. Every flight must come up at
// the size asked, in each render mode, with the resolution switch on (the screen takes the
// display's size and fills the window) and off (the desktop keeps its size and the display
// lies centred on it); after every flight and every failed start the shell must be back on its
// 640 x 480 screen filling the window. The X server's pictures of the flights are written as
// PPM files to VESKA_FRAME_DUMP when that is set, to look at.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "sim/flight_record.h"
#include "flight/frame_loops.h"
#include "graphics/graphics_core.h"
#include "host/host.h"
#include "host/sdl/sdl_test_hooks.h"
#include "platform/app_frame.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "fixtures/game_folder.h"
#include "program/flight_setup.h"
#include "program/private_display.h"
#include "shell/flight_launcher.h"
#include "shell/shell_program.h"

// The window system's libraries keep allocations that LeakSanitizer cannot attribute.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
// A flight is looked at after a second and ended soon after.
constexpr uint32_t kLookStep = 20;
constexpr uint32_t kEndStep = 24;
// Training mission 1 (on the runway); no mission 99 exists, so its start fails at the units,
// after the display has opened.
constexpr int32_t kFlownMission = 1, kMissingMission = 99;
constexpr int32_t kMissingMissionError = 11;

struct Mode {
  const char* name;
  uint8_t renderMode;
  uint8_t autoSetResolution;
};
// Named in the test's output by its name alone.
void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

// A rectangle of the X screen, right and bottom inclusive.
struct Box {
  int left = kScreenWidth, top = kScreenHeight, right = -1, bottom = -1;
  std::string Text() const {
    return std::to_string(left) + "," + std::to_string(top) + " - " + std::to_string(right) +
           "," + std::to_string(bottom);
  }
};

// The box of the screen's pixels that are not black (the window's borders are).
Box Lit(const std::vector<uint32_t>& screen) {
  Box b;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (screen[size_t(y) * kScreenWidth + size_t(x)] != 0) {
        b.left = std::min(b.left, x), b.right = std::max(b.right, x);
        b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
      }
  return b;
}

// Where a logical screen of w x h shows: scaled to fill the window with its shape kept.
Box Filled(int w, int h) {
  const int fw = std::min(kScreenWidth, kScreenHeight * w / h);
  const int fh = std::min(kScreenHeight, kScreenWidth * h / w);
  Box b;
  b.left = (kScreenWidth - fw) / 2, b.top = (kScreenHeight - fh) / 2;
  b.right = b.left + fw - 1, b.bottom = b.top + fh - 1;
  return b;
}

// Where a w x h display shows centred on the desktop, pixel for pixel.
Box Centred(int w, int h) {
  Box b;
  b.left = (kScreenWidth - w) / 2, b.top = (kScreenHeight - h) / 2;
  b.right = b.left + w - 1, b.bottom = b.top + h - 1;
  return b;
}

// Within `slack` pixels on every side.
bool Near(const Box& a, const Box& b, int slack) {
  return std::abs(a.left - b.left) <= slack && std::abs(a.top - b.top) <= slack &&
         std::abs(a.right - b.right) <= slack && std::abs(a.bottom - b.bottom) <= slack;
}

void Dump(const std::vector<uint32_t>& screen, const std::string& name) {
  const char* folder = std::getenv("VESKA_FRAME_DUMP");
  if (folder == nullptr || *folder == '\0' || screen.empty()) return;
  std::FILE* f = std::fopen((std::string(folder) + "/" + name).c_str(), "wb");
  if (f == nullptr) return;
  std::fprintf(f, "P6\n%d %d\n255\n", kScreenWidth, kScreenHeight);
  for (uint32_t p : screen) {
    const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
}

// The stand-in Glide driver, held open by the test so that its record outlives each flight's
// unloading of it.
class GlideStandin {
 public:
  GlideStandin() {
    library_ = dlopen(VESKA_GLIDE_STANDIN, RTLD_NOW);
    if (library_ != nullptr) {
      last_ = reinterpret_cast<const char* (*)(const char*)>(
          dlsym(library_, "standin_last_arguments"));
    }
  }
  ~GlideStandin() {
    if (library_ != nullptr) dlclose(library_);
  }
  GlideStandin(const GlideStandin&) = delete;
  GlideStandin& operator=(const GlideStandin&) = delete;
  // The resolution code the driver's window was last opened with (-1: never).
  int WindowResolution() const {
    const char* a = last_ != nullptr ? last_("grSstWinOpen") : nullptr;
    int window = 0, resolution = -1;
    if (a == nullptr || std::sscanf(a, "%d,%d", &window, &resolution) != 2) return -1;
    return resolution;
  }

 private:
  void* library_ = nullptr;
  const char* (*last_)(const char*) = nullptr;
};

// What one flight showed at the step it was looked at.
struct Look {
  bool seen = false;
  uint32_t displayWidth = 0, displayHeight = 0;
  int logicalWidth = 0, logicalHeight = 0;
  int32_t settingsWidth = 0;
  int glideResolution = -1;
  std::vector<uint32_t> screen;
};

struct Watch {
  program_test::FakeKeyboard* keyboard = nullptr;
  const GlideStandin* glide = nullptr;
  Look look;
};
Watch* gRun = nullptr;

void Observe(uint32_t step) {
  if (step == kLookStep) {
    Look& l = gRun->look;
    l.seen = true;
    l.displayWidth = gDisplayWidth;
    l.displayHeight = gDisplayHeight;
    host::GetLogicalSize(&l.logicalWidth, &l.logicalHeight);
    l.settingsWidth = gFlightSettings != nullptr ? gFlightSettings->displayWidth : 0;
    if (gRun->glide != nullptr) l.glideResolution = gRun->glide->WindowResolution();
    gRun->keyboard->Capture(0, 0, kScreenWidth, kScreenHeight, &l.screen);
  }
  if (step >= kEndStep && gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
}

// A folder that sees every file of the game folder but the settings file and the replays, so
// that the run neither reads nor changes the game folder's own.
fs::path ScratchGameFolder() {
  std::error_code error;
  std::string pattern = (fs::temp_directory_path() / "veska-sizes-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  const fs::path scratch = pattern;
  for (const fs::directory_entry& entry : fs::directory_iterator(fixtures::GameFolder(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("Veska.cfg", 0) == 0 || name == "Replays") continue;
    fs::create_symlink(fs::absolute(entry.path()), scratch / name, error);
  }
  return error ? fs::path() : scratch;
}

// The shell runs a few passes, so that what it shows reaches the window. The window keeps the
// focus: an inactive shell would wait for the next event.
void RunShell() {
  for (int i = 0; i < 5; ++i) {
    if (!IsAppActive()) {
      host::sdl::InjectWindowEventForTest(host::sdl::WindowEventForTest::FocusGained);
    }
    RunShellPass();
  }
  host::PresentNow();
}

class DisplaySizeSequence : public testing::TestWithParam<Mode> {};

TEST_P(DisplaySizeSequence, EveryFlightComesUpAtItsSizeAndTheShellComesBack) {
  const Mode mode = GetParam();
  program_test::PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no display server of our own";
  program_test::FakeKeyboard keyboard(display.name());
  ASSERT_TRUE(keyboard.ok()) << "no X test extension";
  program_test::ScopedEnv glideLibrary("VESKA_GLIDE_LIBRARY", VESKA_GLIDE_STANDIN);
  GlideStandin glide;
  const fs::path scratch = ScratchGameFolder();
  ASSERT_FALSE(scratch.empty());
  // However the test ends, the window goes before its display server does and the folder is
  // left as it was, so that the next mode starts clean.
  struct Leave {
    fs::path before, scratch;
    ~Leave() {
      gFlightStepObserver = nullptr;
      gRun = nullptr;
      host::Shutdown();
      std::error_code error;
      fs::current_path(before, error);
      fs::remove_all(scratch, error);
    }
  } leave{fs::current_path(), scratch};
  ASSERT_EQ(chdir(scratch.c_str()), 0);

  Watch run;
  run.keyboard = &keyboard;
  run.glide = mode.renderMode == 1 ? &glide : nullptr;
  gRun = &run;
  {
    program_test::ScopedEnv privateDisplay("DISPLAY", display.name());
    ASSERT_TRUE(host::Init(host::Backend::Sdl));
    // As the game opens it: the shell's 640 x 480 screen on the whole desktop.
    ASSERT_TRUE(host::OpenWindow("S/V-41 Veska", 640, 480, true));
    // A settings file of the defaults, so that the start movies of a first start do not play.
    ResetSettings();
    ASSERT_TRUE(SaveSettings());
    StartShellProgram();
    int dw = 0, dh = 0;
    host::GetDesktopSize(&dw, &dh);
    EXPECT_EQ(dw, kScreenWidth);
    EXPECT_EQ(dh, kScreenHeight);
    // The preferences as the player sets them.
    Preferences& o = gSettings.prefs;
    o.renderMode = mode.renderMode;
    if (o.autoSetResolution != mode.autoSetResolution) {
      o.autoSetResolution = mode.autoSetResolution;
      if (o.autoSetResolution != 0) SwitchDisplayTo640x480();
      else RestoreDesktopDisplayMode();
    }
    gFlightStepObserver = Observe;

    struct Flight {
      int32_t videoMode;
      int32_t mission;
    };
    static constexpr int kWidths[3] = {640, 800, 1024}, kHeights[3] = {480, 600, 768};
    static constexpr int kGlideResolutions[3] = {7, 8, 12};
    const Flight flights[] = {{0, kFlownMission}, {1, kFlownMission}, {2, kMissingMission},
                              {2, kFlownMission}, {0, kFlownMission}};
    for (size_t n = 0; n < std::size(flights); ++n) {
      const Flight& f = flights[n];
      const int w = kWidths[f.videoMode], h = kHeights[f.videoMode];
      const bool fails = f.mission == kMissingMission;
      const std::string what = std::string(mode.name) + ", flight " + std::to_string(n + 1) +
                               " at " + std::to_string(w) + (fails ? " (failing)" : "");
      SCOPED_TRACE(what);
      o.videoMode = f.videoMode;
      run.look = Look{};
      gLastFlightStartError = 0;
      FlyMission(kMissionTraining, f.mission);
      if (fails) {
        EXPECT_EQ(gLastFlightStartError, kMissingMissionError);
        EXPECT_FALSE(run.look.seen);
      } else {
        EXPECT_EQ(gLastFlightStartError, 0);
        ASSERT_TRUE(run.look.seen) << "the flight did not fly";
        const Look& l = run.look;
        EXPECT_EQ(l.displayWidth, uint32_t(w));
        EXPECT_EQ(l.displayHeight, uint32_t(h));
        EXPECT_EQ(l.settingsWidth, w);
        // With the switch the screen takes the display's size; without it the desktop's own.
        const int lw = mode.autoSetResolution != 0 ? w : kScreenWidth;
        const int lh = mode.autoSetResolution != 0 ? h : kScreenHeight;
        EXPECT_EQ(l.logicalWidth, lw);
        EXPECT_EQ(l.logicalHeight, lh);
        if (mode.renderMode == 1) {
          // The card shows the flight on its own output, at the size asked.
          EXPECT_EQ(l.glideResolution, kGlideResolutions[f.videoMode]);
        } else {
          ASSERT_EQ(l.screen.size(), size_t(kScreenWidth) * kScreenHeight);
          Dump(l.screen, std::string("sizes_") + mode.name + "_" + std::to_string(n + 1) + "_" +
                             std::to_string(w) + ".ppm");
          const Box want = mode.autoSetResolution != 0 ? Filled(w, h) : Centred(w, h);
          const Box lit = Lit(l.screen);
          EXPECT_TRUE(Near(lit, want, 2)) << "shown at " << lit.Text() << ", wanted "
                                          << want.Text();
        }
      }
      // Back in the shell: its own 640 x 480 screen, filling the window.
      EXPECT_EQ(gRenderMode, 0u);
      RunShell();
      int sw = 0, sh = 0;
      host::GetLogicalSize(&sw, &sh);
      EXPECT_EQ(sw, 640);
      EXPECT_EQ(sh, 480);
      const CentredArea centred = GetCentredArea();
      EXPECT_EQ(centred.left, 0);
      EXPECT_EQ(centred.top, 0);
      host::sdl::GetWindowSizeForTest(&sw, &sh);
      EXPECT_EQ(sw, kScreenWidth);
      EXPECT_EQ(sh, kScreenHeight);
      std::vector<uint32_t> shell;
      ASSERT_TRUE(keyboard.Capture(0, 0, kScreenWidth, kScreenHeight, &shell));
      Dump(shell, std::string("sizes_") + mode.name + "_" + std::to_string(n + 1) + "_shell.ppm");
      const Box lit = Lit(shell);
      const Box want = Filled(640, 480);
      EXPECT_TRUE(Near(lit, want, 8)) << "the shell shows at " << lit.Text() << ", wanted "
                                      << want.Text();
      // The player leaves the debriefing (or the report of the failed start) for the next flight.
      CloseScreen(kDebriefScreen);
      RunShell();
    }
    gFlightStepObserver = nullptr;
    QuitFromOutside();
  }
}

constexpr Mode kModes[] = {
    {"SoftwareSwitched", 0, 1}, {"SoftwareOnTheDesktop", 0, 0},
    {"OpenGlSwitched", 2, 1},   {"OpenGlOnTheDesktop", 2, 0},
    {"GlideSwitched", 1, 1},    {"GlideOnTheDesktop", 1, 0},
};

INSTANTIATE_TEST_SUITE_P(EveryMode, DisplaySizeSequence, testing::ValuesIn(kModes),
                         [](const testing::TestParamInfo<Mode>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
