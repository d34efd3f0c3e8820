// The editor's screens run on the headless back end in the game folder the build made: the frame
// opens on a new or loaded mission, its tools follow the document, the map zooms, measures and
// scrolls, units and waypoints are selected and dragged with scripted mouse events, and the
// screen of the full sample mission is kept as a golden picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_frame.h"
#include "editor/editor_map.h"
#include "editor/mission_document.h"
#include "editor_test_support.h"
#include "fixtures/game_folder.h"
#include "fixtures/golden_png.h"
#include "fixtures/temp_folder.h"
#include "host/headless.h"
#include "host/host.h"
#include "host/keys.h"
#include "platform/app_frame.h"
#include "platform/draw_port.h"
#include "platform/key_events.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "platform/widgets.h"

namespace {

using editor_tests::gBeeps;

class EditorScreenTest : public editor_tests::EditorModelTest {
 protected:
  void SetUp() override {
    EditorModelTest::SetUp();
    // A folder of its own that sees the game folder's content: loading a mission saves the
    // settings file, which must not land in the game folder.
    folder_ = std::make_unique<fixtures::TempFolder>();
    for (const char* part : {"Resources", "TEXT", "Missions"}) {
      ASSERT_EQ(symlink((fixtures::GameFolder() + "/" + part).c_str(), part), 0) << part;
    }
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    host::headless::SetIdleStep(1);
    ASSERT_TRUE(host::OpenWindow("editor", 640, 480, false));
    FlushKeyEvents();
    gInShell = 1;
    gAppActive = 1;
    gQuitRequested = 0;
    gSettings = SettingsBlock{};
    UpdateShellPorts();
    SetDrawPort(&gScreenPort);
    for (ScreenBase*& slot : gScreens) slot = nullptr;
    CreateEditorScreens(gScreens);
    frame = dynamic_cast<MissionEditorScreen*>(gScreens[kMissionEditorSlot]);
  }
  void TearDown() override {
    if (frame != nullptr && frame->IsScreenOpen()) frame->Close();
    CloseMissionEditor(frame);
    for (ScreenBase*& slot : gScreens) {
      delete slot;
      slot = nullptr;
    }
    host::Shutdown();
    folder_.reset();
    EditorModelTest::TearDown();
  }

  EditorMapScreen* Map() { return GetEditorMap(); }

  // Runs the shell's passes until the scripted events have been taken and `ms` more passed.
  void Run(uint64_t ms = 50) {
    const uint64_t until = host::Milliseconds() + ms;
    while (host::headless::PendingEvents() > 0 || host::Milliseconds() < until) {
      PumpOneMessage();
      TickScreens();
    }
  }
  uint64_t Now() const { return host::Milliseconds(); }
  // A press at a point, moves in steps to another, and the release.
  void Drag(ScreenPoint from, ScreenPoint to, int steps = 8) {
    uint64_t t = Now() + 20;
    host::headless::QueueMouseMove(from.x, from.y, t);
    host::headless::QueueMouseButton(true, host::kMouseLeft, from.x, from.y, t += 20);
    for (int i = 1; i <= steps; ++i) {
      host::headless::QueueMouseMove(from.x + (to.x - from.x) * i / steps,
                                     from.y + (to.y - from.y) * i / steps, t += 20);
    }
    host::headless::QueueMouseButton(false, host::kMouseLeft, to.x, to.y, t += 20);
    Run(100);
  }
  void Click(ScreenPoint at) { Drag(at, at, 0); }
  void Key(uint16_t vk, uint8_t mods = 0) {
    host::headless::QueueKey(true, vk, 0, mods, Now() + 5);
    host::headless::QueueKey(false, vk, 0, mods, Now() + 10);
    Run(30);
  }
  MissionUnit* UnitOfKind(uint32_t kind) {
    for (const auto& u : gEditorMission->units) {
      if (u->kind == kind) return u.get();
    }
    return nullptr;
  }
  ScreenPoint OnScreen(const MissionWaypoint* w) { return MapToScreenPoint(*Map(), w->mapX, w->mapY); }

  // The screen in the editor palette's colours (what is drawn there is almost all of them).
  fixtures::IndexedPicture Screenshot() {
    ShellPalette palette;
    bool present = false;
    EXPECT_TRUE(ReadPaletteResource(kEditorPalette, &palette, &present));
    fixtures::IndexedPicture picture;
    const host::Surface32 s = host::LockSurface32();
    picture.width = s.width;
    picture.height = s.height;
    std::unordered_map<uint32_t, uint8_t> cache;
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        const uint32_t rgb = s.pixels[size_t(y) * size_t(s.pitch) + size_t(x)] & 0xFFFFFF;
        auto it = cache.find(rgb);
        if (it == cache.end()) it = cache.emplace(rgb, NearestColourIndex(palette.entries, 256, rgb)).first;
        picture.pixels.push_back(it->second);
      }
    }
    host::UnlockSurface32(false);
    for (const RgbColour& c : palette.entries) {
      picture.palette.push_back(uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16 |
                                0xFF000000u);
    }
    return picture;
  }

  MissionEditorScreen* frame = nullptr;
  std::unique_ptr<fixtures::TempFolder> folder_;
};

TEST_F(EditorScreenTest, OpensOnANewMissionOnceAndClosesCleanly) {
  ASSERT_TRUE(OpenMissionEditor(frame, nullptr));
  EXPECT_TRUE(IsMissionEditorOpen());
  EXPECT_FALSE(OpenMissionEditor(frame, nullptr));  // open already
  ASSERT_NE(gEditorMission, nullptr);
  EXPECT_EQ(gEditorMission->units.size(), 14u);
  EXPECT_EQ(GetEditorTool(), kToolSelect);
  EXPECT_TRUE(frame->FindScreenControl(kToolWaypoint)->dimmed);  // nothing selected yet
  EXPECT_EQ(frame->FindScreenControl(kButtonExit)->x, 640 - 45);
  ASSERT_NE(Map(), nullptr);
  EXPECT_EQ(Map()->mapWidth, 2560);
  EXPECT_EQ(Map()->zoomCount, 5);
  EXPECT_FLOAT_EQ(GetMapZoom(*Map()), 1.0f);
  OpenScreen(kMissionEditorSlot);
  EXPECT_TRUE(GetScreen(kMissionTabSlot)->IsScreenOpen());
  // Save refuses: a beep and no file.
  const int beeps = gBeeps;
  frame->HandleControl(kButtonSave);
  EXPECT_EQ(gBeeps, beeps + 1);
  // Escape leaves for the return screen and frees the editor.
  Key(host::kVkEscape);
  EXPECT_FALSE(IsMissionEditorOpen());
  EXPECT_EQ(gEditorMission, nullptr);
  EXPECT_FALSE(frame->IsScreenOpen());
}

TEST_F(EditorScreenTest, WithoutTheMapPictureTheEditorDoesNotOpen) {
  fixtures::TempFolder elsewhere;  // a folder without the game's files
  EXPECT_FALSE(OpenMissionEditor(frame, nullptr));
  EXPECT_EQ(Map()->lastSetUp, MapSetUpResult::NoMapPicture);
  EXPECT_FALSE(IsMissionEditorOpen());
  EXPECT_EQ(gEditorMission, nullptr);
}

TEST_F(EditorScreenTest, TheAddToolsFollowTheUnitCounts) {
  ASSERT_TRUE(OpenMissionEditor(frame, "TALVOR:MISSIONS:fulldeck.msn"));
  OpenScreen(kMissionEditorSlot);
  Run();
  // Sixteen aircraft: the aircraft tool is dimmed and its key does nothing.
  EXPECT_TRUE(frame->FindScreenControl(9)->dimmed);
  Key('6');
  EXPECT_EQ(GetEditorTool(), kToolSelect);
  // Delete an added aircraft: the tool comes back.
  SelectUnit(*gEditorMission, UnitOfKind(24));
  gSelectionLevel = kSelectUnit;
  Key(host::kVkDelete);
  EXPECT_EQ(CountMissionUnits(*gEditorMission, kCategoryAirplane, -1), 15);
  EXPECT_FALSE(frame->FindScreenControl(9)->dimmed);
  Key('6');
  EXPECT_EQ(GetEditorTool(), 9u);
  // A built-in unit is refused.
  SelectUnit(*gEditorMission, FindMissionUnitById(*gEditorMission, 1));
  gSelectionLevel = kSelectUnit;
  const int beeps = gBeeps;
  Key(host::kVkDelete);
  EXPECT_EQ(gBeeps, beeps + 1);
  EXPECT_NE(FindMissionUnitById(*gEditorMission, 1), nullptr);
}

TEST_F(EditorScreenTest, ZoomKeysKeepTheViewOnTheMapAndCentreOnTheSelection) {
  ASSERT_TRUE(OpenMissionEditor(frame, "TALVOR:MISSIONS:fulldeck.msn"));
  OpenScreen(kMissionEditorSlot);
  Run();
  MissionUnit* falcon = UnitOfKind(10);
  ASSERT_NE(falcon, nullptr);
  SelectUnit(*gEditorMission, falcon);
  gSelectionLevel = kSelectUnit;
  Key(host::kVkOemPlus);
  Key(host::kVkOemPlus);
  EXPECT_FLOAT_EQ(GetMapZoom(*Map()), 0.25f);
  const MapPoint at = GetUnitPosition(falcon);
  EXPECT_NEAR(Map()->centreX, at.x, 1);
  EXPECT_NEAR(Map()->centreY, at.y, 1);
  for (int i = 0; i < 6; ++i) Key(host::kVkOemMinus);
  EXPECT_EQ(Map()->zoomIndex, 0);
  EXPECT_LE(Map()->sourceRect.right, Map()->mapWidth);
  EXPECT_GE(Map()->sourceRect.left, 0);
}

TEST_F(EditorScreenTest, MeasuringChangesNothingAndPanningMovesTheView) {
  ASSERT_TRUE(OpenMissionEditor(frame, "TALVOR:MISSIONS:fulldeck.msn"));
  OpenScreen(kMissionEditorSlot);
  Run();
  Key('4');
  EXPECT_EQ(GetEditorTool(), kToolMeasure);
  const uint8_t modified = gEditorMission->modified;
  Drag(ScreenPoint{300, 200}, ScreenPoint{400, 300});
  EXPECT_EQ(gEditorMission->modified, modified);
  Key('2');
  EXPECT_EQ(GetEditorTool(), kToolPan);
  const int32_t x = Map()->centreX, y = Map()->centreY;
  Drag(ScreenPoint{400, 300}, ScreenPoint{350, 250});
  EXPECT_EQ(Map()->centreX, x + 50);
  EXPECT_EQ(Map()->centreY, y + 50);
}

TEST_F(EditorScreenTest, AddToolsPlaceAndDragAtOnceAndWaypointsKeepTheirSpacing) {
  ASSERT_TRUE(OpenMissionEditor(frame, nullptr));
  OpenScreen(kMissionEditorSlot);
  Run();
  Key('8');  // the ship tool
  ASSERT_EQ(GetEditorTool(), 11u);
  const ScreenPoint press{500, 300}, release{540, 320};
  Drag(press, release);
  ASSERT_EQ(gEditorMission->units.size(), 15u);
  MissionUnit* ship = gEditorMission->units.back().get();
  EXPECT_EQ(ship->category, kCategoryShip);
  EXPECT_EQ(gSelectedUnit, ship);
  const MapPoint placed = ScreenToMapPoint(*Map(), release.x, release.y);
  EXPECT_EQ(GetUnitPosition(ship).x, placed.x);
  EXPECT_EQ(GetUnitPosition(ship).y, placed.y);
  // Ships take one waypoint: the waypoint tool stays unavailable.
  EXPECT_TRUE(frame->FindScreenControl(kToolWaypoint)->dimmed);

  // An aircraft: a waypoint clicked 10 pixels from the selected one lands 20 pixels away.
  Key('6');
  Drag(ScreenPoint{300, 300}, ScreenPoint{300, 300}, 0);
  MissionUnit* plane = gEditorMission->units.back().get();
  ASSERT_EQ(plane->category, kCategoryAirplane);
  Run();
  EXPECT_FALSE(frame->FindScreenControl(kToolWaypoint)->dimmed);
  Key('5');
  ASSERT_EQ(GetEditorTool(), kToolWaypoint);
  const ScreenPoint unitAt = MapToScreenPoint(*Map(), GetUnitPosition(plane).x, GetUnitPosition(plane).y);
  Click(ScreenPoint{unitAt.x + 10, unitAt.y});
  ASSERT_EQ(plane->waypoints.size(), 2u);
  EXPECT_EQ(plane->waypoints[1]->mapX, GetUnitPosition(plane).x + 20);
  EXPECT_EQ(gSelectionLevel, kSelectWaypoint);
  EXPECT_EQ(gEditorMission->modified, 1);
}

TEST_F(EditorScreenTest, OverlappingIconsTakeTheTopOneOnAQuickClick) {
  ASSERT_TRUE(OpenMissionEditor(frame, nullptr));
  OpenScreen(kMissionEditorSlot);
  Run();
  const MapPoint centre{Map()->centreX, Map()->centreY};
  MissionUnit* under = AddMissionUnit(*gEditorMission, kCategoryShip, centre.x, centre.y);
  MissionUnit* over = AddMissionUnit(*gEditorMission, kCategoryShip, centre.x + 3, centre.y);
  ClearEditorSelection();
  Run();
  const ScreenPoint at = MapToScreenPoint(*Map(), centre.x + 1, centre.y);
  Click(at);
  EXPECT_EQ(gSelectedUnit, over);
  EXPECT_EQ(gSelectionLevel, kSelectUnit);
  // Held past half a second: the chooser offers both; leaving it chooses nothing.
  ClearEditorSelection();
  Run();
  uint64_t t = Now() + 20;
  host::headless::QueueMouseMove(at.x, at.y, t);
  host::headless::QueueMouseButton(true, host::kMouseLeft, at.x, at.y, t += 10);
  host::headless::QueueKey(true, host::kVkEscape, 0, 0, t += 900);
  host::headless::QueueKey(false, host::kVkEscape, 0, 0, t += 10);
  host::headless::QueueMouseButton(false, host::kMouseLeft, at.x, at.y, t += 50);
  Run(200);
  EXPECT_EQ(gSelectedUnit, nullptr);
  EXPECT_NE(under, nullptr);
  // Neither was moved by the clicks.
  EXPECT_EQ(GetUnitPosition(over).x, centre.x + 3);
  EXPECT_EQ(GetUnitPosition(under).x, centre.x);
}

TEST_F(EditorScreenTest, ShiftClickZoomsInAndAltClickZoomsOutWithAnyTool) {
  ASSERT_TRUE(OpenMissionEditor(frame, nullptr));
  OpenScreen(kMissionEditorSlot);
  Run();
  const int32_t zoom = Map()->zoomIndex;
  host::headless::QueueKey(true, host::kVkShift, 0, host::kModShift, Now() + 5);
  Run(20);
  Click(ScreenPoint{400, 250});
  host::headless::QueueKey(false, host::kVkShift, 0, 0, Now() + 5);
  Run(20);
  EXPECT_EQ(Map()->zoomIndex, zoom + 1);
  host::headless::QueueKey(true, host::kVkMenu, 0, host::kModAlt, Now() + 5);
  Run(20);
  Click(ScreenPoint{400, 250});
  Click(ScreenPoint{400, 250});
  Click(ScreenPoint{400, 250});
  host::headless::QueueKey(false, host::kVkMenu, 0, 0, Now() + 5);
  Run(20);
  EXPECT_EQ(Map()->zoomIndex, 0);  // and no further
  EXPECT_EQ(gEditorMission->units.size(), 14u);
}

// The done-when path: the full sample loaded, zoomed in, measured, a waypoint dragged, and the
// screen showing the units and their routes.
TEST_F(EditorScreenTest, LoadedMissionWaypointDragAndGoldenPicture) {
  ASSERT_TRUE(OpenMissionEditor(frame, "TALVOR:MISSIONS:fulldeck.msn"));
  OpenScreen(kMissionEditorSlot);
  Run();
  MissionUnit* falcon = UnitOfKind(10);
  ASSERT_NE(falcon, nullptr);
  MissionWaypoint* climb = GetUnitWaypoint(falcon, 1);
  CentreMapOn(Map(), climb->mapX, climb->mapY);
  Run();

  // A press on the waypoint selects its unit and drags it; it keeps 20 pixels from its
  // neighbours.
  const MapPoint before{climb->mapX, climb->mapY};
  Drag(OnScreen(climb), ScreenPoint{OnScreen(climb).x + 40, OnScreen(climb).y + 30});
  EXPECT_EQ(gSelectedUnit, falcon);
  EXPECT_EQ(gSelectedWaypoint, climb);
  EXPECT_EQ(gSelectionLevel, kSelectWaypoint);
  EXPECT_EQ(climb->mapX, before.x + 40);
  EXPECT_EQ(climb->mapY, before.y + 30);
  EXPECT_EQ(gEditorMission->modified, 1);
  // Dragged onto its neighbour (the unit's position), it stops 20 pixels short.
  const MissionWaypoint* prev = GetUnitWaypoint(falcon, 0);
  const MissionWaypoint* next = GetUnitWaypoint(falcon, 2);
  CentreMapOn(Map(), (climb->mapX + prev->mapX) / 2, (climb->mapY + prev->mapY) / 2);
  Run();
  Drag(OnScreen(climb), MapToScreenPoint(*Map(), prev->mapX, prev->mapY), 16);
  const double gap = MapDistance(MapPoint{climb->mapX, climb->mapY}, MapPoint{prev->mapX, prev->mapY});
  EXPECT_GE(gap, 19.0);
  EXPECT_LE(gap, 21.5);
  EXPECT_GE(MapDistance(MapPoint{climb->mapX, climb->mapY}, MapPoint{next->mapX, next->mapY}), 19.0);

  // The landing waypoint is never dragged.
  MissionWaypoint* landing = GetUnitWaypoint(falcon, -1);
  ASSERT_TRUE(IsLandingWaypoint(landing));
  const MapPoint landed{landing->mapX, landing->mapY};
  gSelectedWaypoint = landing;
  gSelectionLevel = kSelectWaypoint;
  MoveSelectionByStep(Map(), 5, 5);
  EXPECT_EQ(landing->mapX, landed.x);

  // The arrow keys move the selected unit by the same step either way, and a unit moved off its
  // base starts in the air.
  SelectUnit(*gEditorMission, falcon, true);
  gSelectionLevel = kSelectUnit;
  ASSERT_NE(InitializeCommand(falcon)->params[1], 0u);
  const MapPoint start = GetUnitPosition(falcon);
  MoveSelectionByStep(Map(), ScreenStepToMap(5, 1.0f), 0);
  MoveSelectionByStep(Map(), ScreenStepToMap(-5, 1.0f), 0);
  EXPECT_EQ(GetUnitPosition(falcon).x, start.x);
  EXPECT_EQ(InitializeCommand(falcon)->params[1], 0u);

  // Measure once (nothing changes), zoom in and out, and keep the picture: the map, the units and
  // the routes with the selected one's waypoints numbered.
  ClearEditorSelection();
  SelectUnit(*gEditorMission, falcon);
  gSelectionLevel = kSelectUnit;
  Key('4');
  Drag(ScreenPoint{300, 300}, ScreenPoint{420, 200});
  Key(host::kVkOemPlus);
  EXPECT_FLOAT_EQ(GetMapZoom(*Map()), 0.5f);
  Key(host::kVkOemMinus);
  // The carrier's group: the Tomcat's patrol selected, the ships, the SAM sites' ranges.
  SelectUnit(*gEditorMission, UnitOfKind(9));
  gSelectionLevel = kSelectUnit;
  CentreMapOn(Map(), 2170, 1030);
  Map()->blinkOn = 1;
  frame->Redraw();
  Map()->Redraw();
  fixtures::ExpectMatchesGoldenPng(Screenshot(), fixtures::GoldenFolder(__FILE__),
                                   "editor_full_mission");
}

}  // namespace
