// The editor's screens run on the headless back end in the game folder the build made: the frame
// opens on a new or loaded mission, its tools follow the document, the map zooms, measures and
// scrolls, units and waypoints are selected and dragged with scripted mouse events, and the
// screen of the full sample mission is kept as a golden picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_frame.h"
#include "editor/editor_map.h"
#include "editor/editor_tabs.h"
#include "editor/editor_unit_tab.h"
#include "editor/mission_document.h"
#include "editor/place_table.h"
#include "editor_test_support.h"
#include "fixtures/game_folder.h"
#include "fixtures/golden_png.h"
#include "fixtures/temp_folder.h"
#include "host/headless.h"
#include "host/host.h"
#include "host/keys.h"
#include "platform/app_frame.h"
#include "platform/containers.h"
#include "platform/edit_field.h"
#include "platform/draw_port.h"
#include "platform/key_events.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "platform/text_fonts.h"
#include "platform/widgets.h"

namespace {

using editor_tests::gBeeps;

class EditorScreenTest : public editor_tests::EditorScreensTest {
 protected:
  EditorMapScreen* Map() { return GetEditorMap(); }

  // Runs the shell's passes until the scripted events have been taken and `ms` more passed.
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
  // Out at sea, east of the coast, where a ship may be placed.
  CentreMapOn(Map(), 2150, 1150);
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


// The names of places on the map: over the sample mission with a target at every target area
// (the Ostmar works lie within a few map pixels of each other), at every zoom and across the
// whole map, no name covers another, none leaves the view, none covers its own icon; a name with
// room keeps its place below its icon, and zoomed all the way in every place in the view is named.
TEST_F(EditorScreenTest, PlaceNamesNeitherOverlapNorLeaveTheView) {
  ASSERT_TRUE(OpenMissionEditor(frame, "TALVOR:MISSIONS:fulldeck.msn"));
  OpenScreen(kMissionEditorSlot);
  Run();
  MissionDocument& doc = *gEditorMission;
  for (uint32_t place = kFirstTargetArea; place < uint32_t(kPlaceCount); ++place) {
    const MapPoint p = PlaceMapPoint(place);
    MissionUnit* target = AddMissionUnit(doc, kCategoryTarget, p.x, p.y);
    ASSERT_NE(target, nullptr) << place;
    target->kind = kKindTarget;
    target->side = kTheatrePlaces[place].side;
    SetTargetPlace(target, place);
    ASSERT_EQ(GetTargetPlace(target), place);
    UpdateUnitIcon(target, false);
  }
  ClearEditorSelection();
  EditorMapScreen& map = *Map();
  const DrawRect view = map.viewRect;
  auto iconOf = [&](const MissionUnit* unit) {
    const MapPoint at = GetUnitPosition(unit);
    const ScreenPoint p = MapToScreenPoint(map, at.x, at.y);
    const PictureSize size = GetPictureSize(GetUnitIcon(unit));
    return DrawRect{p.x - size.width / 2, p.y - size.height / 2, p.x - size.width / 2 + size.width,
                    p.y - size.height / 2 + size.height};
  };
  auto meet = [](const DrawRect& a, const DrawRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  };
  int layouts = 0;
  for (int32_t zoom = 0; zoom < map.zoomCount; ++zoom) {
    SetMapZoomIndex(&map, zoom);
    const int32_t stepX = MapViewWidth(map) * 3 / 4, stepY = MapViewHeight(map) * 3 / 4;
    for (int32_t y = 0; y <= map.mapHeight; y += std::max(1, int32_t(float(stepY) * GetMapZoom(map)))) {
      for (int32_t x = 0; x <= map.mapWidth; x += std::max(1, int32_t(float(stepX) * GetMapZoom(map)))) {
        CentreMapOn(&map, x, y);
        const std::vector<PlaceLabel> labels = LayOutPlaceLabels(map, doc);
        ++layouts;
        for (size_t i = 0; i < labels.size(); ++i) {
          const DrawRect& a = labels[i].box;
          SCOPED_TRACE(testing::Message() << labels[i].name << " zoom " << GetMapZoom(map)
                                          << " centre " << map.centreX << "," << map.centreY);
          EXPECT_TRUE(a.left >= view.left && a.top >= view.top && a.right <= view.right &&
                      a.bottom <= view.bottom);
          EXPECT_FALSE(meet(a, iconOf(labels[i].unit)));
          for (size_t j = i + 1; j < labels.size(); ++j) {
            EXPECT_FALSE(meet(a, labels[j].box)) << labels[j].name;
          }
        }
      }
    }
  }
  EXPECT_GT(layouts, 40);

  // Tolvane bridge and the village of Grisby, Merrow bridge and Tarsley airbase, at 1.0: all
  // four named; a name alone (the carrier's) keeps its place centred below its icon.
  SetMapZoomIndex(&map, map.defaultZoom);
  const MissionUnit* carrier = FindMissionUnit(doc, kCategoryCarrier, -1, -1);
  ASSERT_NE(carrier, nullptr);
  for (MapPoint centre : {MapPoint{1150, 700}, MapPoint{1580, 850}, GetUnitPosition(carrier)}) {
    CentreMapOn(&map, centre.x, centre.y);
    const std::vector<PlaceLabel> labels = LayOutPlaceLabels(map, doc);
    auto named = [&](const char* name) {
      return std::any_of(labels.begin(), labels.end(),
                         [&](const PlaceLabel& l) { return std::string(l.name) == name; });
    };
    if (centre.x == 1150) {
      EXPECT_TRUE(named("Tolvane bridge") && named("Enemy village (Grisby)"));
    } else if (centre.x == 1580) {
      EXPECT_TRUE(named("Merrow bridge") && named("Tarsley airbase"));
    } else {
      auto own = std::find_if(labels.begin(), labels.end(),
                              [&](const PlaceLabel& l) { return l.unit == carrier; });
      ASSERT_NE(own, labels.end());
      const DrawRect icon = iconOf(carrier);
      EXPECT_EQ(own->box.top, icon.bottom + 1);
      EXPECT_NEAR((own->box.left + own->box.right) / 2.0, (icon.left + icon.right) / 2.0, 1.5);
    }
  }

  // Zoomed all the way in on each place, every place whose icon is in the view is named.
  SetMapZoomIndex(&map, map.zoomCount - 1);
  for (uint32_t place = 2; place < uint32_t(kPlaceCount); ++place) {
    const MapPoint p = PlaceMapPoint(place);
    CentreMapOn(&map, p.x, p.y);
    const std::vector<PlaceLabel> labels = LayOutPlaceLabels(map, doc);
    for (const auto& unit : doc.units) {
      const uint32_t own = GetTargetPlace(unit.get());  // 0 for a unit that is no place
      const DrawRect icon = iconOf(unit.get());
      if (own == 0 || icon.left < view.left || icon.right > view.right || icon.top < view.top ||
          icon.bottom > view.bottom) {
        continue;
      }
      EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                              [&](const PlaceLabel& l) { return l.unit == unit.get(); }))
          << kTheatrePlaces[own].name << " near " << kTheatrePlaces[place].name;
    }
  }

  // The picture: round Tolvane bridge at 1.0, where the targets' names crowd.
  SetMapZoomIndex(&map, map.defaultZoom);
  CentreMapOn(&map, 1180, 640);
  Map()->blinkOn = 1;
  frame->Redraw();
  Map()->Redraw();
  fixtures::ExpectMatchesGoldenPng(Screenshot(), fixtures::GoldenFolder(__FILE__),
                                   "editor_place_names");
}

// A popup choice as the button hands it to its screen: the chosen line, then the click.
void ChooseLine(ScreenBase* screen, uint32_t id, uint32_t line) {
  PictureButton* button = screen->FindScreenControl(id);
  ASSERT_NE(button, nullptr) << id;
  ASSERT_NE(GetButtonPopupMenu(button), nullptr) << id;
  button->menuChoice = line;
  screen->HandleControl(id);
}

TEST_F(EditorScreenTest, MissionTabChoicesReachTheDocumentAtOnceAndTextsOnCommit) {
  ASSERT_TRUE(OpenMissionEditor(frame, "TALVOR:MISSIONS:fulldeck.msn"));
  OpenScreen(kMissionEditorSlot);
  Run();
  auto* tab = dynamic_cast<EditorMissionTabScreen*>(GetScreen(kMissionTabSlot));
  ASSERT_NE(tab, nullptr);
  ASSERT_TRUE(tab->IsScreenOpen());
  MissionDocument& doc = *gEditorMission;
  EXPECT_EQ(tab->targetAreaMenu->Count(), 22);
  EXPECT_STREQ(tab->targetAreaMenu->Line(1), "No target");
  EXPECT_STREQ(tab->targetAreaMenu->Line(2), kTheatrePlaces[13].name);
  EXPECT_STREQ(tab->FindScreenControl(kMissionWeatherButton)->label,
               tab->weatherMenu->Line(doc.weather));

  // (button, line) -> the field it sets.
  struct Case {
    uint32_t id, line;
    uint32_t MissionDocument::*field;
    uint32_t value;
    const char* label;
  };
  const Case cases[] = {
      {kMissionHourButton, 8, &MissionDocument::hour, 7, "7"},
      {kMissionHourButton, 24, &MissionDocument::hour, 23, "23"},
      {kMissionMinuteButton, 4, &MissionDocument::minute, 30, "30"},
      {kMissionMinuteButton, 1, &MissionDocument::minute, 0, "00"},
      {kMissionWeatherButton, 4, &MissionDocument::weather, 4, "Fog"},
      {kMissionWeatherButton, 5, &MissionDocument::weather, 5, "Obscured"},
  };
  for (const Case& c : cases) {
    doc.modified = 0;
    const uint32_t hour = doc.hour, minute = doc.minute;
    ChooseLine(tab, c.id, c.line);
    EXPECT_EQ(doc.*c.field, c.value) << c.id << " line " << c.line;
    EXPECT_STREQ(tab->FindScreenControl(c.id)->label, c.label);
    EXPECT_EQ(doc.modified, 1);
    if (c.id == kMissionHourButton) {
      EXPECT_EQ(doc.minute, minute);
    }
    if (c.id == kMissionMinuteButton) {
      EXPECT_EQ(doc.hour, hour);
    }
  }
  // No choice (the menu left) changes nothing.
  doc.modified = 0;
  ChooseLine(tab, kMissionWeatherButton, 0);
  EXPECT_EQ(doc.weather, 5u);
  EXPECT_EQ(doc.modified, 0);

  // Required kills: "A" down to "0"; line k stands for A - k + 1, and a count above what the
  // units provide comes down to it on the next redraw.
  for (uint32_t c = 1; c <= 4; ++c) {
    const uint32_t available = CountObjectiveItems(doc, c);
    StringList* menu = tab->requiredMenus[c - 1];
    ASSERT_EQ(menu->Count(), available + 1) << c;
    char top[12];
    std::snprintf(top, sizeof top, "%u", available);
    EXPECT_STREQ(menu->Line(1), top);
    EXPECT_STREQ(menu->Line(available + 1), "0");
    ChooseLine(tab, kMissionRequiredButton + c - 1, available + 1);
    EXPECT_EQ(GetRequiredCount(doc, c), 0u);
    ChooseLine(tab, kMissionRequiredButton + c - 1, 1);
    EXPECT_EQ(GetRequiredCount(doc, c), available);
    SetRequiredCount(doc, c, available + 5);
  }
  tab->Redraw();
  for (uint32_t c = 1; c <= 4; ++c) EXPECT_EQ(GetRequiredCount(doc, c), CountObjectiveItems(doc, c));

  // The texts reach the document only when committed, and an unchanged text marks nothing.
  char name[kMissionNameBytes];
  std::snprintf(name, sizeof name, "%s", doc.name);
  doc.modified = 0;
  CommitEditorTabEdits();
  EXPECT_EQ(doc.modified, 0);
  SetEditText(tab->nameField, "Operation Night Heron");
  SetEditText(tab->notesField, "Escort stays high.");
  SetEditText(tab->briefingField, "Strike the rail yard at dawn.");
  EXPECT_STREQ(doc.name, name);
  CommitEditorTabEdits();
  EXPECT_STREQ(doc.name, "Operation Night Heron");
  EXPECT_STREQ(doc.notes, "Escort stays high.");
  EXPECT_STREQ(doc.briefing, "Strike the rail yard at dawn.");
  EXPECT_EQ(doc.modified, 1);

  // Briefing and Notes share the field's place: one shows at a time.
  tab->HandleControl(kMissionNotesButton);
  EXPECT_TRUE(tab->notesField->visible);
  EXPECT_FALSE(tab->briefingField->visible);
  tab->HandleControl(kMissionBriefingButton);
  EXPECT_FALSE(tab->notesField->visible);
  EXPECT_TRUE(tab->briefingField->visible);

  // A minute between the steps shows the step below it after a reload.
  doc.minute = 35;
  ReloadEditorTabs();
  EXPECT_STREQ(tab->FindScreenControl(kMissionMinuteButton)->label, "30");
  EXPECT_EQ(tab->minuteMenu->Selected(), 4u);

  tab->Redraw();
  fixtures::ExpectMatchesGoldenPng(Screenshot(), fixtures::GoldenFolder(__FILE__),
                                   "editor_mission_tab");
}

TEST_F(EditorScreenTest, MissionTabTargetAreaMovesTheMarkerAndNoTargetLeavesIt) {
  ASSERT_TRUE(OpenMissionEditor(frame, nullptr));
  OpenScreen(kMissionEditorSlot);
  Run();
  auto* tab = dynamic_cast<EditorMissionTabScreen*>(GetScreen(kMissionTabSlot));
  MissionDocument& doc = *gEditorMission;
  MissionUnit* marker = gTargetMarkerUnit;
  ASSERT_NE(marker, nullptr);

  ChooseLine(tab, kMissionTargetButton, 5);  // place 16
  EXPECT_EQ(doc.targetArea, 16u);
  EXPECT_EQ(GetTargetPlace(marker), 16u);
  EXPECT_EQ(marker->objectiveClass, 0u);
  EXPECT_EQ(marker->side, kTheatrePlaces[16].side);
  EXPECT_EQ(gSelectedUnit, marker);
  const MapPoint placed = GetUnitPosition(marker);
  EXPECT_EQ(placed.x, PlaceMapPoint(16).x);
  EXPECT_EQ(placed.y, PlaceMapPoint(16).y);
  EXPECT_EQ(Map()->needsRedraw, 1);
  EXPECT_STREQ(tab->FindScreenControl(kMissionTargetButton)->label, kTheatrePlaces[16].name);

  ChooseLine(tab, kMissionTargetButton, 1);
  EXPECT_EQ(doc.targetArea, 0u);
  EXPECT_EQ(GetTargetPlace(marker), 0u);
  EXPECT_EQ(marker->objectiveClass, 0u);
  EXPECT_EQ(GetUnitPosition(marker).x, placed.x);
  EXPECT_EQ(GetUnitPosition(marker).y, placed.y);

  // Committing writes the menu's line back: the area stays as chosen.
  CommitEditorTabEdits();
  EXPECT_EQ(doc.targetArea, 0u);
}

TEST_F(EditorScreenTest, InfoTabListsUnitsBySideAndChoosesOne) {
  ASSERT_TRUE(OpenMissionEditor(frame, "TALVOR:MISSIONS:fulldeck.msn"));
  OpenScreen(kMissionEditorSlot);
  Run();
  MissionDocument& doc = *gEditorMission;
  // Two friendly aircraft of one kind, the later-added one numbered first in the list.
  MissionUnit* a = AddMissionUnit(doc, kCategoryAirplane, 1200, 1200);
  MissionUnit* b = AddMissionUnit(doc, kCategoryAirplane, 1260, 1200);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  SetMissionUnitKind(doc, a, 12);
  SetMissionUnitKind(doc, b, 12);
  std::swap(a->number, b->number);
  ClearEditorSelection();

  SelectEditorTab(frame->sidePanel, kTabInfo);
  auto* info = dynamic_cast<EditorInfoTabScreen*>(GetScreen(kInfoTabSlot));
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(info->IsScreenOpen());
  EXPECT_STREQ(info->FindScreenControl(kInfoUnitButton)->label, "No unit selected");

  const StringList& menu = *info->unitMenu;
  LinkedList& choices = *info->unitChoices;
  ASSERT_EQ(int32_t(menu.Count()), choices.Count());
  EXPECT_STREQ(menu.Line(1), "Friendly");
  EXPECT_EQ(menu.Flag0(1), 0);
  int32_t enemyLine = 0;
  size_t listed = 0;
  const MissionUnit* previous = nullptr;
  for (int32_t n = 2; n <= choices.Count(); ++n) {
    const auto* unit = reinterpret_cast<const MissionUnit*>(choices.At(n));
    if (unit == nullptr) {
      EXPECT_EQ(enemyLine, 0);
      enemyLine = n;
      previous = nullptr;
      continue;
    }
    ++listed;
    EXPECT_EQ(unit->side != 0, enemyLine == 0) << menu.Line(uint32_t(n));
    EXPECT_FALSE(unit->category == kCategoryTarget && GetTargetPlace(unit) == 0);
    if (previous != nullptr) {
      EXPECT_TRUE(previous->kind < unit->kind ||
                  (previous->kind == unit->kind && previous->number <= unit->number))
          << menu.Line(uint32_t(n - 1)) << " before " << menu.Line(uint32_t(n));
    }
    char text[StringList::kTextSize];
    InfoUnitLineText(unit, text, sizeof text);
    EXPECT_STREQ(menu.Line(uint32_t(n)), text);
    previous = unit;
  }
  ASSERT_GT(enemyLine, 0);
  EXPECT_STREQ(menu.Line(uint32_t(enemyLine)), "Enemy");
  EXPECT_EQ(menu.Flag0(uint32_t(enemyLine)), 0);
  EXPECT_EQ(menu.Flag3(uint32_t(enemyLine)), 1);
  size_t placeless = 0;
  for (const auto& u : doc.units) placeless += u->category == kCategoryTarget && GetTargetPlace(u.get()) == 0;
  EXPECT_EQ(listed, doc.units.size() - placeless);
  const int32_t lineA = choices.IndexOf(reinterpret_cast<uintptr_t>(a));
  const int32_t lineB = choices.IndexOf(reinterpret_cast<uintptr_t>(b));
  EXPECT_LT(lineB, lineA);
  char expected[StringList::kTextSize];
  std::snprintf(expected, sizeof expected, "%s %d", KindLongName(12), b->number);
  EXPECT_STREQ(menu.Line(uint32_t(lineB)), expected);

  // Choosing a unit selects it and centres the map on it; choosing it again changes nothing.
  const int32_t numberA = a->number, numberB = b->number;
  ChooseLine(info, kInfoUnitButton, uint32_t(lineA));
  EXPECT_EQ(gSelectedUnit, a);
  EXPECT_EQ(info->needsRedraw, 1);
  EXPECT_EQ(Map()->needsRedraw, 1);
  Run();
  EXPECT_EQ(info->needsRedraw, 0);
  // Selecting moves the unit to the end of the drawing order, and no number changes.
  EXPECT_EQ(doc.units.back().get(), a);
  EXPECT_EQ(a->number, numberA);
  EXPECT_EQ(b->number, numberB);
  EXPECT_STREQ(info->FindScreenControl(kInfoUnitButton)->label, menu.Line(menu.Selected()));
  const MissionUnit* last = doc.units.back().get();
  const int32_t centreX = Map()->centreX;
  ChooseLine(info, kInfoUnitButton, uint32_t(choices.IndexOf(reinterpret_cast<uintptr_t>(a))));
  EXPECT_EQ(doc.units.back().get(), last);
  EXPECT_EQ(Map()->centreX, centreX);

  // The headings' lines choose nothing.
  ChooseLine(info, kInfoUnitButton, 1);
  EXPECT_EQ(gSelectedUnit, a);

  // With the carrier selected: its icon, side, kind, armament and photograph over the panel.
  SelectUnit(doc, UnitOfKind(kKindCarrier));
  info->Redraw();
  fixtures::ExpectMatchesGoldenPng(Screenshot(), fixtures::GoldenFolder(__FILE__),
                                   "editor_info_tab");

  // A target marker without a place is not listed; with one it is, under its place's name.
  ASSERT_NE(gTargetMarkerUnit, nullptr);
  SetTargetArea(doc, 20);
  info->RebuildUnitList();
  const int32_t markerLine = choices.IndexOf(reinterpret_cast<uintptr_t>(gTargetMarkerUnit));
  ASSERT_GT(markerLine, 0);
  EXPECT_STREQ(menu.Line(uint32_t(markerLine)), kTheatrePlaces[20].name);
  // Selected, a target shows its place's reconnaissance picture where a unit shows its photo.
  SelectUnit(doc, gTargetMarkerUnit);
  info->Redraw();
  fixtures::ExpectMatchesGoldenPng(Screenshot(), fixtures::GoldenFolder(__FILE__),
                                   "editor_info_tab_place");
  SetTargetArea(doc, 0);
  info->RebuildUnitList();
  EXPECT_EQ(choices.IndexOf(reinterpret_cast<uintptr_t>(gTargetMarkerUnit)), 0);

  // Without enemy units the heading still opens the second column, at the end.
  for (size_t i = doc.units.size(); i-- > 0;) {
    if (doc.units[i]->side == 0) {
      if (doc.units[i].get() == gTargetMarkerUnit) gTargetMarkerUnit = nullptr;
      doc.units.erase(doc.units.begin() + std::ptrdiff_t(i));
    }
  }
  info->RebuildUnitList();
  EXPECT_STREQ(menu.Line(menu.Count()), "Enemy");
  EXPECT_EQ(menu.Flag3(menu.Count()), 1);
}

// Every kind's long name and every armament text on the Unit and Info tabs' header cards: each
// shows whole on its card (in the face that fits it), and nothing is drawn beside the card.
TEST_F(EditorScreenTest, TheTabHeadersShowEveryKindsNameWholeOnTheirCards) {
  ASSERT_TRUE(OpenMissionEditor(frame, nullptr));
  OpenScreen(kMissionEditorSlot);
  Run();
  MissionDocument& doc = *gEditorMission;
  MissionUnit* unit = AddMissionUnit(doc, kCategoryAirplane, 1200, 1200);
  ASSERT_NE(unit, nullptr);
  SetTextFontId(2);
  SetTextPointSize(9);
  ClearTextBold();
  auto whole = [](const char* text, int32_t width) {
    const int32_t drawn = TextRunWidth(FittingFont(text, width), text, std::strlen(text));
    EXPECT_LE(drawn, width) << "\"" << text << "\"";
  };
  struct Card {
    uint32_t tab;
    int32_t x, width;
    int32_t top, bottom;  // the kind's and the armament's rows
  };
  const Card cards[] = {{kTabUnit, kUnitHeaderTextX, kUnitHeaderTextWidth, 40, 64},
                        {kTabInfo, kInfoHeaderTextX, kInfoHeaderTextWidth, 74, 98}};
  for (const Card& card : cards) {
    SCOPED_TRACE(card.tab);
    SelectEditorTab(frame->sidePanel, card.tab);
    ScreenBase* tab = GetScreen(card.tab == kTabUnit ? kUnitTabSlot : kInfoTabSlot);
    ASSERT_TRUE(tab->IsScreenOpen());
    // The card's neighbourhood as the shortest name leaves it: the panel's edge and the map.
    auto beside = [&] {
      const fixtures::IndexedPicture shot = Screenshot();
      std::vector<uint8_t> area;
      for (int32_t y = card.top; y < card.bottom; ++y) {
        for (int32_t x = card.x + card.width + 1; x < 230; ++x) {
          area.push_back(shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)]);
        }
      }
      return area;
    };
    unit->kind = 27;  // "Jeep"
    SetArmamentText(unit);
    SelectUnit(doc, unit, true);
    tab->Redraw();
    const std::vector<uint8_t> clear = beside();
    for (uint32_t kind = 1; kind < kKindCount; ++kind) {
      SCOPED_TRACE(KindLongName(kind));
      whole(KindLongName(kind), card.width);
      // The armament a unit of the kind's own category shows.
      unit->kind = kind;
      unit->category = IsAirplaneKind(kind) ? kCategoryAirplane : kCategoryShip;
      SetArmamentText(unit);
      unit->category = kCategoryAirplane;
      whole(unit->text, card.width);
      tab->Redraw();
      EXPECT_EQ(beside(), clear);
    }
    // Each loadout's armament of the aircraft kinds.
    for (uint32_t kind = 5; kind <= 24; ++kind) {
      unit->kind = kind;
      for (uint32_t loadout = 0; loadout < kLoadoutCount; ++loadout) {
        InitializeCommand(unit)->params[4] = loadout;
        SetArmamentText(unit);
        whole(unit->text, card.width);
      }
    }
    InitializeCommand(unit)->params[4] = 0;
  }
  // The longest name on the Info tab's card, in the narrow face.
  unit->kind = 12;
  SetArmamentText(unit);
  GetScreen(kInfoTabSlot)->Redraw();
  fixtures::ExpectMatchesGoldenPng(Screenshot(), fixtures::GoldenFolder(__FILE__), "editor_info_tab_long_name");
}

// The Mission and Info tabs' popups with the full sample loaded and every target area in the
// Info tab's list: each line a popup offers shows whole as its label (beside the arrow, in the
// face the widget fits the label in).
TEST_F(EditorScreenTest, TheTabsPopupsShowEachChoiceWhole) {
  ASSERT_TRUE(OpenMissionEditor(frame, "TALVOR:MISSIONS:fulldeck.msn"));
  OpenScreen(kMissionEditorSlot);
  Run();
  SetTextFontId(2);
  SetTextPointSize(9);
  ClearTextBold();
  auto check = [](ScreenBase* tab, uint32_t id) {
    SCOPED_TRACE(id);
    PictureButton* b = tab->FindScreenControl(id);
    ASSERT_NE(b, nullptr);
    const StringList* menu = GetButtonPopupMenu(b);
    ASSERT_NE(menu, nullptr);
    const int32_t room = PopupLabelRoom(b);
    for (uint32_t k = 1; k <= uint32_t(menu->Count()); ++k) {
      if (menu->Flag0(k) == 0) continue;  // a heading, never a label
      const char* line = menu->Line(k);
      EXPECT_LE(TextRunWidth(FittingFont(line, room), line, std::strlen(line)), room) << "\"" << line << "\"";
    }
  };
  ScreenBase* mission = GetScreen(kMissionTabSlot);
  ASSERT_TRUE(mission->IsScreenOpen());
  for (uint32_t id = kMissionRequiredButton; id <= kMissionWeatherButton; ++id) check(mission, id);
  // The longest names, chosen, are the target button's label.
  for (uint32_t area : {19u, 23u}) {
    ChooseLine(mission, kMissionTargetButton, area - 11);
    EXPECT_STREQ(mission->FindScreenControl(kMissionTargetButton)->label, kTheatrePlaces[area].name);
  }

  SelectEditorTab(frame->sidePanel, kTabInfo);
  auto* info = dynamic_cast<EditorInfoTabScreen*>(GetScreen(kInfoTabSlot));
  ASSERT_NE(info, nullptr);
  for (uint32_t area = kFirstTargetArea; area < uint32_t(kPlaceCount); ++area) {
    MissionUnit* target = AddMissionUnit(*gEditorMission, kCategoryTarget, 100, 100);
    ASSERT_NE(target, nullptr);
    SetTargetPlace(target, area);
  }
  info->RebuildUnitList();
  check(info, kInfoUnitButton);
}

// The mission files the briefing flies open in the editor with their units: each unit of the
// flight's table that the editor places (all but the theatre's buildings) is an editor unit of
// its kind and side at its start, with a waypoint for each point of its route. The strike's
// screen, with the S/V-41's route shown, is kept as a golden picture.
TEST_F(EditorScreenTest, TheBriefingsMissionFilesShowTheirUnitsOnTheMap) {
  struct File {
    const char* name;
    size_t units;  // the table's units the editor shows
  };
  for (const File& file : {File{"sweep", 6}, File{"strike", 4}, File{"night_approach", 2}}) {
    SCOPED_TRACE(file.name);
    const std::string path = std::string("TALVOR:MISSIONS:") + file.name + ".msn";
    ASSERT_TRUE(OpenMissionEditor(frame, path.c_str()));
    OpenScreen(kMissionEditorSlot);
    Run();
    MissionDocument& doc = *gEditorMission;
    // The editor's own places (airbases, carrier, target marker, bridges) and the player.
    EXPECT_EQ(doc.units.size(), 13 + file.units);
    size_t shown = 0;
    for (const UnitRecord& record : doc.unitTable.units) {
      if (record.kind == 0) break;
      if (record.kind == MakeKindCode("BLDG")) continue;
      char name[8];
      FormatUnitName(record.kind, record.number, name);
      SCOPED_TRACE(name);
      size_t route = 1;
      for (size_t w = 1; w < size_t(kUnitWaypoints); ++w) {
        const Vector3& v = record.waypoints[w];
        if (v.x != 0 || v.y != 0 || v.z != 0) route = w + 1;
      }
      const MissionUnit* match = nullptr;
      for (const auto& u : doc.units) {
        const uint32_t kind = u->kind == kKindColumn ? InitializeCommand(u.get())->params[1] : u->kind;
        const WorldPoint at = MapToWorld(u->waypoints[0]->mapX, u->waypoints[0]->mapY);
        if (KindCode(kind) == record.kind && std::abs(at.x - record.waypoints[0].x) <= kMapPixelUnits / 2 &&
            std::abs(at.z - record.waypoints[0].z) <= kMapPixelUnits / 2) {
          match = u.get();
        }
      }
      ASSERT_NE(match, nullptr);
      ++shown;
      EXPECT_EQ(match->waypoints.size(), route);
    }
    EXPECT_EQ(shown, file.units);
    if (std::string(file.name) == "strike") {
      MissionUnit* player = UnitOfKind(kKindPlayer);
      ASSERT_NE(player, nullptr);
      SelectUnit(doc, player);
      const MissionWaypoint* target = player->waypoints[1].get();
      CentreMapOn(Map(), target->mapX, target->mapY);
      Run();
      fixtures::ExpectMatchesGoldenPng(Screenshot(), fixtures::GoldenFolder(__FILE__), "editor_mission_file_strike");
    }
    Key(host::kVkEscape);
    ASSERT_FALSE(IsMissionEditorOpen());
  }
}

std::vector<uint32_t> CommandTypes(const MissionWaypoint* waypoint) {
  std::vector<uint32_t> types;
  for (const auto& c : waypoint->commands) types.push_back(c->type);
  return types;
}

TEST_F(EditorScreenTest, UnitTabShowsTheRouteAddsScrollsAndMovesCommands) {
  ASSERT_TRUE(OpenMissionEditor(frame, nullptr));
  OpenScreen(kMissionEditorSlot);
  Run();
  MissionDocument& doc = *gEditorMission;
  auto* tab = dynamic_cast<EditorUnitTabScreen*>(GetScreen(kUnitTabSlot));
  ASSERT_NE(tab, nullptr);

  // Selecting a unit opens the Unit tab on its Initialize row, with the Initialize picture.
  MissionUnit* unit = AddMissionUnit(doc, kCategoryAirplane, 900, 900);
  ASSERT_NE(unit, nullptr);
  ClearEditorSelection();
  SelectUnit(doc, unit);
  gSelectionLevel = kSelectUnit;
  Run();
  ASSERT_TRUE(tab->IsScreenOpen());
  ASSERT_EQ(tab->rows.size(), 2u);
  char text[80];
  EditorUnitTabScreen::RowText(tab->rows[0], text, sizeof text);
  EXPECT_STREQ(text, "   Goto Waypoint 0");
  EditorUnitTabScreen::RowText(tab->rows[1], text, sizeof text);
  EXPECT_STREQ(text, " Initialize Airplane");
  EXPECT_EQ(tab->selectedRowWaypoint, 0);
  EXPECT_EQ(tab->selectedRowCommand, 0);
  EXPECT_EQ(tab->panelPicture, CommandPanelPicture(kCommandInitAirplane));
  EXPECT_FALSE(tab->FindScreenControl(kUnitAddCommandButton)->dimmed);
  EXPECT_FALSE(tab->FindScreenControl(kUnitDeleteButton)->dimmed);  // an added unit

  // Fly To Base and Land: a new last waypoint at a base, with no row of its own.
  ChooseLine(tab, kUnitAddCommandButton, kCommandLand - 9);
  ASSERT_EQ(unit->waypoints.size(), 2u);
  MissionWaypoint* landing = GetUnitWaypoint(unit, 1);
  EXPECT_EQ(CommandTypes(landing), std::vector<uint32_t>{kCommandLand});
  EXPECT_EQ(gSelectedCommand, FirstCommand(landing));
  EXPECT_EQ(gSelectionLevel, kSelectCommand);
  Run();
  for (const UnitTabRow& row : tab->rows) EXPECT_FALSE(row.waypoint == landing && row.command == nullptr);
  EditorUnitTabScreen::RowText(tab->rows.back(), text, sizeof text);
  EXPECT_STREQ(text, "   Fly To Base and Land");
  EXPECT_EQ(doc.modified, 1);
  // Its line is greyed now that the route has one.
  tab->PrepareCommandMenu();
  EXPECT_EQ(tab->commandMenu->Flag0(kCommandLand - 9), 0);

  // Commands go in after the selected row: five Set Speed after the Initialize command make
  // eight rows; down scrolls until the last row is the sixth shown.
  MissionWaypoint* start = GetUnitWaypoint(unit, 0);
  SelectWaypoint(start);
  gSelectionLevel = kSelectUnit;
  Run();
  for (int i = 0; i < 5; ++i) {
    ChooseLine(tab, kUnitAddCommandButton, kCommandSetSpeed - 9);
    Run();
  }
  ChooseLine(tab, kUnitAddCommandButton, kCommandExplode - 9);
  Run();
  EXPECT_EQ(CommandTypes(start),
            (std::vector<uint32_t>{kCommandInitAirplane, kCommandSetSpeed, kCommandSetSpeed,
                                   kCommandSetSpeed, kCommandSetSpeed, kCommandSetSpeed,
                                   kCommandExplode}));
  ASSERT_EQ(tab->rows.size(), 9u);
  // The new command is selected and kept in view.
  const std::vector<const UnitTabRow*> shown = tab->VisibleRows();
  bool seen = false;
  for (const UnitTabRow* row : shown) seen |= row->command == gSelectedCommand;
  EXPECT_TRUE(seen);
  while (tab->CanScrollUp()) tab->HandleControl(kUnitScrollUpButton);
  EXPECT_EQ(tab->VisibleRows().front(), &tab->rows[0]);
  EXPECT_FALSE(tab->FindScreenControl(kUnitScrollDownButton)->dimmed);
  int steps = 0;
  while (tab->CanScrollDown()) {
    tab->HandleControl(kUnitScrollDownButton);
    ++steps;
  }
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(tab->VisibleRows().back(), &tab->rows.back());
  EXPECT_TRUE(tab->FindScreenControl(kUnitScrollDownButton)->dimmed);

  // Moving: the Explode goes up one place, then down past the end into the landing waypoint is
  // refused (a landing keeps its first place), and the Initialize command never moves.
  MissionCommand* bang = GetWaypointCommand(start, 7);
  gSelectedWaypoint = start;
  gSelectedCommand = bang;
  gSelectionLevel = kSelectCommand;
  Run();
  EXPECT_TRUE(tab->CanMoveUp());
  EXPECT_FALSE(tab->CanMoveDown());
  tab->HandleControl(kUnitMoveUpButton);
  EXPECT_EQ(GetWaypointCommand(start, 6), bang);
  Run();
  EXPECT_TRUE(tab->CanMoveDown());
  tab->HandleControl(kUnitMoveDownButton);
  EXPECT_EQ(GetWaypointCommand(start, 7), bang);
  MissionCommand* speed = GetWaypointCommand(start, 2);
  gSelectedCommand = speed;
  Run();
  EXPECT_FALSE(tab->CanMoveUp());  // above it is the Initialize command
  gSelectedCommand = GetWaypointCommand(start, 1);
  gSelectionLevel = kSelectCommand;
  Run();
  EXPECT_EQ(gSelectionLevel, kSelectUnit);  // the Initialize command stands for the unit
  EXPECT_FALSE(tab->CanMoveDown());

  // A command moves across waypoints: from the last place of one to the first of the next.
  MissionWaypoint* middle = InsertWaypoint(unit, 1100, 1000, 0);
  ASSERT_EQ(GetUnitWaypoint(unit, 1), middle);
  gSelectedWaypoint = start;
  gSelectedCommand = bang;
  gSelectionLevel = kSelectCommand;
  Run();
  ASSERT_TRUE(tab->CanMoveDown());
  tab->HandleControl(kUnitMoveDownButton);
  EXPECT_EQ(CommandTypes(middle), std::vector<uint32_t>{kCommandExplode});
  EXPECT_EQ(gSelectedWaypoint, middle);
  Run();
  ASSERT_TRUE(tab->CanMoveUp());
  tab->HandleControl(kUnitMoveUpButton);
  EXPECT_TRUE(middle->commands.empty());
  EXPECT_EQ(start->commands.back().get(), bang);

  // A click on a row selects its waypoint or command.
  Run();
  while (tab->CanScrollUp()) tab->HandleControl(kUnitScrollUpButton);
  Run();
  Click(ScreenPoint{60, 107 + 16 * 2 + 8});  // the third row: the first Set Speed
  EXPECT_EQ(gSelectedCommand, speed);
  EXPECT_EQ(gSelectionLevel, kSelectCommand);
  Click(ScreenPoint{60, 107 + 8});  // the waypoint's own row
  EXPECT_EQ(gSelectionLevel, kSelectWaypoint);
  EXPECT_EQ(gSelectedCommand, nullptr);
  Run();
  EXPECT_EQ(tab->panelPicture, kWaypointPanelPicture);
  tab->Redraw();
  fixtures::ExpectMatchesGoldenPng(Screenshot(), fixtures::GoldenFolder(__FILE__),
                                   "editor_unit_tab");

  // The player's aircraft takes no new commands; a built-in unit can't be deleted from its row.
  MissionUnit* player = UnitOfKind(kKindPlayer);
  ASSERT_NE(player, nullptr);
  SelectUnit(doc, player);
  gSelectionLevel = kSelectUnit;
  Run();
  EXPECT_TRUE(tab->FindScreenControl(kUnitAddCommandButton)->dimmed);
  EXPECT_TRUE(tab->FindScreenControl(kUnitDeleteButton)->dimmed);
  const size_t units = doc.units.size();
  tab->HandleControl(kUnitDeleteButton);
  EXPECT_EQ(doc.units.size(), units);
}

}  // namespace
