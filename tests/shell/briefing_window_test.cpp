// Campaign mission 1 chosen in a real window under Xvfb: from the main menu through the shell
// frame, the theatre map's campaign type and the briefing, whose fly leads through the loadout's
// slot (a stand-in that flies as the loadout's fly does) to the flight of the stage's table 11.
// Clicks go through SDL's own queue; the window's pixels are written out for a look.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fixtures/game_folder.h"
#include "fixtures/golden_png.h"
#include "fixtures/temp_folder.h"
#include "flight/flight_record.h"
#include "flight/flight_start.h"
#include "host/host.h"
#include "host/sdl/sdl_test_hooks.h"
#include "platform/app_frame.h"
#include "platform/draw_port.h"
#include "platform/edit_field.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "platform/text_fonts.h"
#include "shell/career_scoring.h"
#include "shell/flight_launcher.h"
#include "platform/key_events.h"
#include "shell/shell_screens.h"

// The window system's libraries keep allocations to the end that LeakSanitizer cannot
// attribute; the screens' own code is leak-checked by their headless module tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

namespace fs = std::filesystem;

struct Started {
  int calls = 0;
  int32_t type = -1, number = -1;
  std::string callsign;
} gStarted;

int32_t RecordFlight(FlightSettings*, FlightRecord* record) {
  ++gStarted.calls;
  gStarted.type = record->missionType;
  gStarted.number = record->missionNumber;
  gStarted.callsign = record->callsign;
  return 0;  // back to the frame, as a flight left before take-off
}

// The loadout's place: its fly starts the campaign flight of the current mission.
class FlyingLoadout : public ShellSubScreen {
 public:
  void Open() override {
    ScreenBase::Open();
    ScreenBase::Close();
    FlyCampaignMission();
  }
};

class BriefingWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    // Under xvfb-run the display server goes away once the theatre map has opened (a plain Xvfb
    // runs it through): asked for by name until that is understood.
    if (std::getenv("VESKA_BRIEFING_WINDOW") == nullptr) GTEST_SKIP() << "VESKA_BRIEFING_WINDOW not set";
    // The game folder's files seen from a scratch folder, so that the settings file and the
    // replay the flight writes stay out of it.
    for (const auto& entry : fs::directory_iterator(fixtures::GameFolder())) {
      const std::string name = entry.path().filename().string();
      if (name == "Veska.cfg" || name == "Replays") continue;
      fs::create_symlink(entry.path(), fs::path(folder_.path()) / name);
    }
    // The settings of a new pilot, the display left as it is.
    ResetSettings();
    gSettings.prefs.autoSetResolution = 0;
    ASSERT_TRUE(host::Init(host::Backend::Sdl));
    up_ = true;
    ASSERT_TRUE(host::OpenWindow("Veska shell", 640, 480, false));
    gInShell = 1;
    gQuitRequested = 0;
    SetArrowCursor();
    InstallShellScreens();
    InitShell();
    UpdateShellPorts();
    CreateShellScreenObjects(gScreens);
    delete gScreens[kLoadoutSlot];
    gScreens[kLoadoutSlot] = new FlyingLoadout;
    OpenScreen(kMainMenuSlot);
    gStarted = Started{};
    gRunFlightCall = RecordFlight;
  }
  void TearDown() override {
    gRunFlightCall = nullptr;
    CloseAllScreens();
    for (ScreenBase*& slot : gScreens) delete slot, slot = nullptr;
    FreeBriefingMission();
    FreeAllEditFields();
    DeleteCachedFonts();
    DeleteShellPalettes();
    DeleteBackBuffer();
    FlushPictureCache();
    if (up_) host::Shutdown();
  }
  void Run(uint64_t ms) {
    const uint64_t until = host::Milliseconds() + ms;
    while (host::Milliseconds() < until) {
      PumpOneMessage();
      TickScreens();
      host::Delay(2);
    }
  }
  void Click(int32_t x, int32_t y) {
    const int32_t wx = gCentredPort.originX + x, wy = gCentredPort.originY + y;
    host::sdl::InjectMouseMotionForTest(wx, wy, 0, 0);
    host::sdl::InjectMouseButtonForTest(true, 1, wx, wy);
    Run(150);
    host::sdl::InjectMouseButtonForTest(false, 1, wx, wy);
    Run(600);
  }
  void Look(const char* name) {
    host::PresentNow();
    fixtures::RgbPicture p;
    ASSERT_TRUE(host::sdl::ReadWindowPixelsForTest(&p.pixels, &p.width, &p.height));
    const char* out = std::getenv("VESKA_WINDOW_PICTURES");
    if (out != nullptr) fixtures::WriteRgbPng(std::string(out) + "/" + name + ".png", p);
  }
  fixtures::TempFolder folder_;
  bool up_ = false;
};

TEST_F(BriefingWindow, CampaignMissionOneFromTheMainMenuStartsItsFlight) {
  Run(600);
  ASSERT_TRUE(GetScreen(kMainMenuSlot)->IsScreenOpen());
  Click(520, 120);  // the flight deck's door
  ASSERT_TRUE(GetScreen(kShellFrameSlot)->IsScreenOpen());
  Click(150, 350);  // THEATER
  ASSERT_TRUE(GetScreen(kTheatreMapSlot)->IsScreenOpen());
  Click(270, 352);  // CAMPAIGN TOUR
  EXPECT_EQ(gMissionType, kMissionCampaign);
  Look("window_theatre_map");
  Click(150, 386);  // MISSION
  ASSERT_TRUE(GetScreen(kBriefingSlot)->IsScreenOpen());
  Click(250, 318);  // the stage's first mission
  EXPECT_EQ(gSettings.pilot.campaignMission, 1);
  Look("window_briefing");
  EXPECT_EQ(gStarted.calls, 0);
  Click(250, 282);  // PREFLIGHT
  ASSERT_EQ(gStarted.calls, 1);
  EXPECT_EQ(gStarted.type, kMissionCampaign);
  EXPECT_EQ(gStarted.number, 11);
  EXPECT_EQ(gSettings.pilot.campaignMission, 1);
}

}  // namespace
