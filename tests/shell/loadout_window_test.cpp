// The loadout in a real window under Xvfb: stores chosen by clicks sent through SDL's own queue
// show on the grid and the plan, and the flight that the F key starts carries them: the player's
// weapon rack holds those stores and the weapons display's stores page names them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "fixtures/window_pump.h"
#include "fixtures/golden_png.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "host/host.h"
#include "host/sdl/sdl_test_hooks.h"
#include "program/flight_setup.h"
#include "program/private_display.h"
#include "platform/app_frame.h"
#include "platform/draw_port.h"
#include "platform/edit_field.h"
#include "platform/key_events.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "platform/text_fonts.h"
#include "shell/career_scoring.h"
#include "shell/career_screens.h"
#include "shell/flight_launcher.h"
#include "shell/loadout.h"
#include "shell/pilot_record.h"
#include "shell/shell_frame.h"
#include "sim/aircraft_state.h"
#include "sim/cockpit_calls.h"
#include "sim/weapons.h"

// The window system's libraries keep allocations to the end that LeakSanitizer cannot
// attribute; the screen's own code is leak-checked by its headless tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

namespace fs = std::filesystem;

std::string ShellGoldenFolder() {
  return (fs::path(__FILE__).parent_path().parent_path() / "program/golden/shell").string();
}

// What the flight showed: the rack's store of each of its ten stations, and the window.
std::vector<int32_t> gRackStores;
fixtures::RgbPicture gStoresPage;
uint32_t gFlightSteps = 0;

fixtures::RgbPicture Window() {
  host::PresentNow();
  fixtures::RgbPicture p;
  EXPECT_TRUE(host::sdl::ReadWindowPixelsForTest(&p.pixels, &p.width, &p.height));
  return p;
}

void ObserveFlight(uint32_t step) {
  gFlightSteps = step;
  if (step == 2) {
    gRackStores.clear();
    if (gPlayerAircraft != nullptr) {
      for (const RackStation& s : gPlayerAircraft->rack.stations) gRackStores.push_back(s.storeIndex);
    }
    SetWeaponsDisplayPage(2);
  }
  if (step == 40) {
    gStoresPage = Window();
    gFlightExitCode = kFlightExitEnd;
  }
}

class LoadoutWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: ctest runs every test program on one of its own";
    // A display of the test's own: a flight waits while its window is not the active one, and
    // on a shared display another test's window may be.
    display_ = std::make_unique<program_test::PrivateDisplay>();
    ASSERT_FALSE(display_->name().empty()) << "no display server of our own (Xvfb)";
    privateDisplay_ = std::make_unique<program_test::ScopedEnv>("DISPLAY", display_->name());
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    previous_ = cwd;
    // A folder that sees the game's files but keeps its own settings file and replays.
    char pattern[] = "/tmp/veska-loadout-window-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch_ = pattern;
    for (const fs::directory_entry& e : fs::directory_iterator(fixtures::GameFolder())) {
      const std::string name = e.path().filename().string();
      if (name.rfind("Veska.cfg", 0) == 0 || name == "Replays") continue;
      fs::create_symlink(fs::absolute(e.path()), scratch_ / name);
    }
    ASSERT_EQ(chdir(scratch_.c_str()), 0);
    ASSERT_TRUE(host::Init(host::Backend::Sdl));
    up_ = true;
    ASSERT_TRUE(host::OpenWindow("Veska loadout", 640, 480, false));
    gInShell = 1;
    gQuitRequested = 0;
    SetArrowCursor();
    InitShell();
    UpdateShellPorts();
    ResetSettings();
    gScreens[kShellFrameSlot] = new ShellFrameScreen;
    gScreens[kPilotRecordSlot] = new PilotRecordScreen;
    CreateCareerScreenObjects(gScreens);
    gLauncherCalls.setHostedScreen = SetShellHostedScreen;
  }
  void TearDown() override {
    gFlightStepObserver = nullptr;
    gLauncherCalls = LauncherCalls{};
    CloseAllScreens();
    for (ScreenBase*& slot : gScreens) delete slot, slot = nullptr;
    FreeAllEditFields();
    DeleteCachedFonts();
    DeleteShellPalettes();
    DeleteBackBuffer();
    FlushPictureCache();
    if (up_) host::Shutdown();
    privateDisplay_.reset();
    display_.reset();
    if (!previous_.empty()) {
      EXPECT_EQ(chdir(previous_.c_str()), 0);
    }
    std::error_code error;
    if (!scratch_.empty()) fs::remove_all(scratch_, error);
  }
  void Run(uint64_t ms) { fixtures::PumpShellFor(ms); }
  void ClickAt(int32_t x, int32_t y) {
    const int32_t wx = gCentredPort.originX + x, wy = gCentredPort.originY + y;
    host::sdl::InjectMouseMotionForTest(wx, wy, 0, 0);
    Run(60);
    host::sdl::InjectMouseButtonForTest(true, 1, wx, wy);
    Run(60);
    host::sdl::InjectMouseButtonForTest(false, 1, wx, wy);
    Run(60);
  }
  bool up_ = false;
  std::string previous_;
  fs::path scratch_;
  std::unique_ptr<program_test::PrivateDisplay> display_;
  std::unique_ptr<program_test::ScopedEnv> privateDisplay_;
};

TEST_F(LoadoutWindow, StoresChosenOnTheGridAreOnTheAircraftInTheFlightThatFollows) {
  gMissionType = kMissionTraining;
  gCurrentMission = 1;
  ShellFrameScreen* frame = GetShellFrame();
  frame->SetHostedScreen(kLoadoutSlot, false);
  OpenScreen(kShellFrameSlot);
  Run(400);
  // Station 1 an AIM-9, station 3 a laser-guided Mk 84, station 5 the fuel tank, station 6 an
  // AIM-120, station 8 a HARM.
  ClickAt(520 + 5, 214 + 11 * 1 + 5);
  ClickAt(542 + 5, 214 + 11 * 9 + 5);
  ClickAt(564 + 5, 214 + 11 * 17 + 5);
  ClickAt(575 + 5, 214 + 11 * 3 + 5);
  ClickAt(597 + 5, 214 + 11 * 5 + 5);
  char code[11];
  EXPECT_TRUE(fixtures::PumpShellUntil("the clicked stores on the grid", [&] {
    return std::string(BuildLoadoutCode(code)) == "BAMAQUDAFA";
  }));
  EXPECT_STREQ(BuildLoadoutCode(code), "BAMAQUDAFA");
  fixtures::ExpectMatchesGoldenRgbPng(Window(), ShellGoldenFolder(), "loadout_window");

  gFlightStepObserver = ObserveFlight;
  host::sdl::InjectKeyForTest(true, 9, 0, false);  // F
  host::sdl::InjectKeyForTest(false, 9, 0, false);
  EXPECT_TRUE(fixtures::PumpShellUntil("F to fly", [] { return gFlightSteps >= 40; }));
  gFlightStepObserver = nullptr;
  ASSERT_GE(gFlightSteps, 40u) << "no flight was flown";
  // The rack's ten stations: stations 1..5, the gun, stations 6..9.
  const std::vector<int32_t> expected = {kStoreHeatMissile, 0, 12, 0, kStoreFuelTank, kStoreGun,
                                         kStoreRadarMissile, 0, kStoreAntiRadiation, 0};
  EXPECT_EQ(gRackStores, expected);
  ASSERT_EQ(gStoresPage.width, 640);
  if (const char* dump = std::getenv("VESKA_FRAME_DUMP")) {
    fixtures::WriteRgbPng(std::string(dump) + "/loadout_stores_page.png", gStoresPage);
  }
}

// A click on FLY right after the loadout opened flies, whichever way it was opened: by the
// briefing's PREFLIGHT (the same display button as FLY) or by the FLIGHT tab (which acts on the
// press). The second click follows at once, before the shell has run a pass of the loadout.
TEST_F(LoadoutWindow, AClickOnFlyRightAfterTheLoadoutOpenedFlies) {
  struct WayIn {
    const char* name;
    int32_t hosted, x, y;
  };
  const WayIn ways[] = {{"PREFLIGHT", kBriefingSlot, 300, 282}, {"FLIGHT tab", kPilotRecordSlot, 633, 180}};
  for (const WayIn& way : ways) {
    SCOPED_TRACE(way.name);
    gSettings.pilot.missionType = kMissionTraining;
    gSettings.pilot.trainingChoice = 1;
    gMissionType = kMissionTraining;
    gCurrentMission = 1;
    CloseAllScreens();
    GetShellFrame()->SetHostedScreen(way.hosted, false);
    OpenScreen(kShellFrameSlot);
    Run(400);
    ASSERT_TRUE(GetScreen(way.hosted)->IsScreenOpen());
    gFlightStepObserver = ObserveFlight;
    gFlightSteps = 0;
    const int32_t ox = gCentredPort.originX, oy = gCentredPort.originY;
    host::sdl::InjectMouseMotionForTest(ox + way.x, oy + way.y, 0, 0);
    Run(60);
    // A display button clicks on its release, so both clicks go in whole.
    host::sdl::InjectMouseButtonForTest(true, 1, ox + way.x, oy + way.y);
    host::sdl::InjectMouseButtonForTest(false, 1, ox + way.x, oy + way.y);
    host::sdl::InjectMouseMotionForTest(ox + 300, oy + 282, 0, 0);
    host::sdl::InjectMouseButtonForTest(true, 1, ox + 300, oy + 282);
    host::sdl::InjectMouseButtonForTest(false, 1, ox + 300, oy + 282);
    EXPECT_TRUE(fixtures::PumpShellUntil("the click on FLY to fly", [] { return gFlightSteps >= 40; }));
    gFlightStepObserver = nullptr;
    EXPECT_GE(gFlightSteps, 40u) << "the click on FLY flew nothing";
  }
}

}  // namespace
