// The mission editor in a real window under Xvfb at 1024 x 768: the full sample mission loaded,
// the tool bar's right-hand buttons and the map view following the screen's size, a waypoint
// dragged with the mouse through SDL's own queue, and the window's pixels read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_frame.h"
#include "editor/editor_map.h"
#include "editor/mission_document.h"
#include "editor/mission_units.h"
#include "fixtures/game_folder.h"
#include "fixtures/window_pump.h"
#include "fixtures/temp_folder.h"
#include "host/host.h"
#include "host/sdl/sdl_test_hooks.h"
#include "platform/app_frame.h"
#include "platform/draw_port.h"
#include "platform/key_events.h"
#include "platform/screen_manager.h"
#include "platform/text_fonts.h"
#include "platform/widgets.h"

// The window system's libraries keep allocations to the end that LeakSanitizer cannot
// attribute; the editor's own code is leak-checked by its headless tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

struct Picture {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

class EditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: ctest runs every test program on one of its own";
    // The game folder's content seen from a folder of its own (loading saves the settings).
    folder_ = std::make_unique<fixtures::TempFolder>();
    for (const char* part : {"Resources", "TEXT", "Missions"}) {
      ASSERT_EQ(symlink((fixtures::GameFolder() + "/" + part).c_str(), part), 0) << part;
    }
    ASSERT_TRUE(host::Init(host::Backend::Sdl));
    up_ = true;
    ASSERT_TRUE(host::OpenWindow("Veska mission editor", 1024, 768, false));
    gInShell = 1;
    gAppActive = 1;
    gQuitRequested = 0;
    gMenuSoundCalls.play = [](uint32_t) {};
    UpdateShellPorts();
    for (ScreenBase*& slot : gScreens) slot = nullptr;
    CreateEditorScreens(gScreens);
    frame_ = dynamic_cast<MissionEditorScreen*>(gScreens[kMissionEditorSlot]);
  }
  void TearDown() override {
    if (frame_ != nullptr) {
      if (frame_->IsScreenOpen()) frame_->Close();
      CloseMissionEditor(frame_);
    }
    for (ScreenBase*& slot : gScreens) {
      delete slot;
      slot = nullptr;
    }
    DeleteCachedFonts();
    DeleteShellPalettes();
    FlushPictureCache();
    if (up_) host::Shutdown();
    folder_.reset();
  }
  void Run(uint64_t ms) { fixtures::PumpShellFor(ms); }
  static Picture Window() {
    host::PresentNow();
    Picture p;
    EXPECT_TRUE(host::sdl::ReadWindowPixelsForTest(&p.pixels, &p.width, &p.height));
    return p;
  }
  MissionEditorScreen* frame_ = nullptr;
  bool up_ = false;
  std::unique_ptr<fixtures::TempFolder> folder_;
};

TEST_F(EditorWindow, TheFullMissionShowsAndAWaypointDrags) {
  ASSERT_TRUE(OpenMissionEditor(frame_, "TALVOR:MISSIONS:fulldeck.msn"));
  OpenScreen(kMissionEditorSlot);
  EditorMapScreen* map = GetEditorMap();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->viewRect.right, 1024);
  EXPECT_EQ(map->viewRect.bottom, 768);
  EXPECT_EQ(frame_->FindScreenControl(kButtonExit)->x, 1024 - 45);
  MissionUnit* falcon = nullptr;
  for (const auto& u : gEditorMission->units) {
    if (u->kind == 10) falcon = u.get();
  }
  ASSERT_NE(falcon, nullptr);
  MissionWaypoint* climb = GetUnitWaypoint(falcon, 1);
  CentreMapOn(map, climb->mapX, climb->mapY);
  Run(200);

  // Press on the waypoint, move 60 pixels right, release: through SDL's queue, as a user would.
  const ScreenPoint from = MapToScreenPoint(*map, climb->mapX, climb->mapY);
  const MapPoint before{climb->mapX, climb->mapY};
  host::sdl::InjectMouseMotionForTest(from.x, from.y, 0, 0);
  Run(50);
  host::sdl::InjectMouseButtonForTest(true, 1, from.x, from.y);
  for (int i = 1; i <= 6; ++i) {
    host::sdl::InjectMouseMotionForTest(from.x + 10 * i, from.y, 10, 0);
  }
  host::sdl::InjectMouseButtonForTest(false, 1, from.x + 60, from.y);
  Run(400);
  EXPECT_EQ(gSelectedUnit, falcon);
  EXPECT_EQ(climb->mapX, before.x + 60);
  EXPECT_EQ(climb->mapY, before.y);

  Run(200);
  const Picture p = Window();
  ASSERT_EQ(p.width, 1024);
  ASSERT_EQ(p.height, 768);
  // The map fills the view: no black left in it, land and sea both shown.
  int64_t black = 0, blue = 0, green = 0;
  for (int y = 30; y < 760; y += 8) {
    for (int x = 200; x < 1020; x += 8) {
      const uint32_t c = p.at(x, y);
      const uint32_t r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
      black += c == 0;
      blue += b > r + 40 && b > g;
      green += g > r && g > b;
    }
  }
  EXPECT_LT(black, 500);  // the routes and labels only
  EXPECT_GT(green, 500);
  // The moved waypoint's marker is drawn where it now is: grey 108 inside the selected ring.
  const ScreenPoint at = MapToScreenPoint(*map, climb->mapX, climb->mapY);
  EXPECT_EQ(p.at(at.x, at.y), 0x6C6C6Cu);
  // The Exit button sits at the right edge of the wider screen.
  EXPECT_NE(p.at(1024 - 45 + 20, 12), p.at(700, 12));

  // The waypoint's Set Altitude: its panel below the route list, with its popup buttons' white
  // faces where the panel's picture leaves room for them, on the side panel at the screen's left.
  MissionCommand* altitude = FirstCommand(climb);
  ASSERT_EQ(GetCommandType(altitude), kCommandSetAltitude);
  SelectCommand(altitude);
  gSelectionLevel = kSelectCommand;
  Run(300);
  const Picture panel = Window();
  EXPECT_EQ(panel.at(23 + 36, 267 + 8), 0xFFFFFFu);
  EXPECT_EQ(panel.at(104 + 36, 267 + 8), 0xFFFFFFu);
  EXPECT_NE(panel.at(12, 267 + 8), 0xFFFFFFu);
  if (const char* dump = std::getenv("VESKA_FRAME_DUMP")) {
    std::FILE* f = std::fopen((std::string(dump) + "/editor_window.ppm").c_str(), "wb");
    if (f != nullptr) {
      std::fprintf(f, "P6\n%d %d\n255\n", panel.width, panel.height);
      for (uint32_t c : panel.pixels) {
        const unsigned char rgb[3] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
        std::fwrite(rgb, 1, 3, f);
      }
      std::fclose(f);
    }
  }
}

// The mission editor as a player uses it, in the same window: units placed by hand in the
// empty sample mission are deleted again, each chosen on the map or by its Initialize row and
// removed with Delete, Backspace or the Unit tab's X button; a built-in unit stays.
class EditorAndMissionFiles : public EditorWindow {
 protected:
  // A click through SDL's queue. The press and the release go in together, since a press on the
  // map or a tool may wait for the button to come up; a list row is held while the shell runs, as
  // the list looks for the button held.
  void ClickAt(ScreenPoint p, bool held = false) {
    host::sdl::InjectMouseMotionForTest(p.x, p.y, 0, 0);
    Run(60);
    host::sdl::InjectMouseButtonForTest(true, 1, p.x, p.y);
    if (held) Run(100);
    host::sdl::InjectMouseButtonForTest(false, 1, p.x, p.y);
    Run(300);
  }
  void PressKey(int usage) {
    host::sdl::InjectKeyForTest(true, usage, 0, false);
    host::sdl::InjectKeyForTest(false, usage, 0, false);
    Run(300);
  }
};

TEST_F(EditorAndMissionFiles, PlacedUnitsAreDeletedByKeyAndByTheXButton) {
  ASSERT_TRUE(OpenMissionEditor(frame_, "TALVOR:MISSIONS:empty.msn"));
  OpenScreen(kMissionEditorSlot);
  EditorMapScreen* map = GetEditorMap();
  ASSERT_NE(map, nullptr);
  // The coast east of Tarsley: land to the west, the sea to the east.
  CentreMapOn(map, 1790, 1000);
  Run(300);
  enum class Choose { OnTheMap, ByItsInitializeRow };
  enum class Remove { DeleteKey, BackspaceKey, XButton };
  struct Case {
    int toolX;  // the add tool's button on the tool bar
    uint32_t category;
    MapPoint at;
    Choose choose;
    Remove remove;
  };
  constexpr int kDelete = 76, kBackspace = 42;  // their keys' USB usages
  const ScreenPoint kUnitTab{97, 13}, kWaypointRow{60, 115}, kInitializeRow{60, 131}, kXButton{170, 132};
  const MapPoint kNothing{1450, 1000};  // land with no unit on it
  for (const Case& c : {Case{320, kCategoryAirplane, {1500, 900}, Choose::OnTheMap, Remove::DeleteKey},
                        Case{345, kCategoryColumn, {1550, 850}, Choose::ByItsInitializeRow, Remove::BackspaceKey},
                        Case{395, kCategoryHelicopter, {1600, 900}, Choose::OnTheMap, Remove::XButton},
                        Case{370, kCategoryShip, {2000, 1100}, Choose::ByItsInitializeRow, Remove::DeleteKey},
                        Case{420, kCategorySam, {1500, 800}, Choose::OnTheMap, Remove::BackspaceKey},
                        Case{445, kCategoryAaa, {1650, 800}, Choose::ByItsInitializeRow, Remove::XButton}}) {
    SCOPED_TRACE(c.category);
    ClickAt(ScreenPoint{c.toolX + 10, 12});
    ClickAt(MapToScreenPoint(*map, c.at.x, c.at.y));
    ASSERT_EQ(gEditorMission->units.size(), 1u);
    const MissionUnit* placed = gEditorMission->units.front().get();
    EXPECT_EQ(placed->category, c.category);
    ClickAt(ScreenPoint{205, 12});  // the select tool
    if (c.choose == Choose::OnTheMap) {
      ClickAt(MapToScreenPoint(*map, kNothing.x, kNothing.y));
      ASSERT_EQ(gSelectedUnit, nullptr);
      const MapPoint p = GetUnitPosition(placed);
      ClickAt(MapToScreenPoint(*map, p.x, p.y));
      ASSERT_EQ(gSelectionLevel, kSelectUnit);
    } else {
      ClickAt(kUnitTab);
      ClickAt(kWaypointRow, true);  // its position's row first: the waypoint, not the unit
      ASSERT_EQ(gSelectionLevel, kSelectWaypoint);
      ClickAt(kInitializeRow, true);
      // The Initialize row stands for the unit itself.
      ASSERT_EQ(gSelectedCommand, InitializeCommand(placed));
      ASSERT_EQ(gSelectionLevel, kSelectUnit);
    }
    ASSERT_EQ(gSelectedUnit, placed);
    if (c.remove == Remove::XButton) {
      ClickAt(kUnitTab);
      ClickAt(kXButton);
    } else {
      PressKey(c.remove == Remove::DeleteKey ? kDelete : kBackspace);
    }
    EXPECT_TRUE(gEditorMission->units.empty());
    EXPECT_EQ(gSelectedUnit, nullptr);
  }

  // The editor's new mission: its player's aircraft is built in and stays.
  frame_->HandleControl(kButtonNew);
  Run(300);
  const size_t units = gEditorMission->units.size();
  const MissionUnit* player = FindMissionUnit(*gEditorMission, kCategoryAirplane, kKindPlayer, -1);
  ASSERT_NE(player, nullptr);
  CentreMapOn(map, GetUnitPosition(player).x, GetUnitPosition(player).y);
  Run(300);
  ClickAt(MapToScreenPoint(*map, GetUnitPosition(player).x, GetUnitPosition(player).y));
  ASSERT_EQ(gSelectedUnit, player);
  PressKey(kDelete);
  EXPECT_EQ(gEditorMission->units.size(), units);
}

}  // namespace
