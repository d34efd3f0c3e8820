// The command panels below the Unit tab's route list, on the headless back end in the game
// folder the build made: the base's handling of choices, buttons and a command that is no longer
// selected; the shared menus; and the Initialize panels' rules (side, kind, objective class,
// appearance, loadout by kind, start base by side and room) as tables of choices and the fields
// they leave in the command and the unit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/command_panel.h"
#include "editor/editor_frame.h"
#include "editor/editor_map.h"
#include "editor/editor_unit_tab.h"
#include "editor/editor_tabs.h"
#include "editor/initialize_panels.h"
#include "editor/loadout_table.h"
#include "editor/place_table.h"
#include "editor/mission_document.h"
#include "editor_test_support.h"
#include "fixtures/game_folder.h"
#include "fixtures/temp_folder.h"
#include "host/headless.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "platform/containers.h"
#include "platform/draw_port.h"
#include "platform/key_events.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "platform/widgets.h"

namespace {

class PanelTest : public editor_tests::EditorScreensTest {
 protected:
  void OpenEditor(const char* path) {
    ASSERT_TRUE(OpenMissionEditor(frame, path));
    OpenScreen(kMissionEditorSlot);
    Run();
  }
  EditorUnitTabScreen* UnitTab() {
    return dynamic_cast<EditorUnitTabScreen*>(GetScreen(kUnitTabSlot));
  }
  // Selects the unit as a click on the map does (after a click beside every unit, so that the
  // panel loads what the test has just set) and lets the Unit tab show its panel.
  CommandPanel* ShowUnit(MissionUnit* unit) {
    SelectUnit(*gEditorMission, nullptr);
    Run();
    SelectUnit(*gEditorMission, unit);
    gSelectionLevel = kSelectUnit;
    Run();
    return dynamic_cast<CommandPanel*>(UnitTab()->currentPanel);
  }
  MissionUnit* UnitOfKind(uint32_t kind, int skip = 0) {
    for (const auto& u : gEditorMission->units) {
      if (u->kind == kind && skip-- == 0) return u.get();
    }
    return nullptr;
  }

};

// The choice a popup menu returns, handed to the panel as the widget layer does.
void Choose(CommandPanel* panel, uint32_t id, uint32_t line) {
  PictureButton* button = panel->FindScreenControl(id);
  ASSERT_NE(button, nullptr) << id;
  ASSERT_NE(GetButtonPopupMenu(button), nullptr) << id;
  button->menuChoice = line;
  panel->HandleControl(id);
}

std::vector<std::string> Lines(const StringList* menu) {
  std::vector<std::string> lines;
  for (uint32_t n = 1; menu != nullptr && n <= menu->Count(); ++n) lines.emplace_back(menu->Line(n));
  return lines;
}
std::vector<uint32_t> Flags(const StringList* menu, uint8_t (StringList::*flag)(uint32_t) const) {
  std::vector<uint32_t> flags;
  for (uint32_t n = 1; menu != nullptr && n <= menu->Count(); ++n) flags.push_back((menu->*flag)(n));
  return flags;
}

// ---------------------------------------------------------------------------------------------
// The base

// A panel of one popup and one check box that counts its loads and stores.
class ProbePanel : public CommandPanel {
 public:
  ProbePanel() {
    AddPopup(1, 100, 245, kPopupSetA);
    AddCheckBox(2, 53, 387, 53, 387, 111, 13);
    popupCount = 1;
    RegisterScreenControls();
  }
  void LoadCommand() override {
    ++loads;
    if (!BeginLoad()) return;
    Menu(1)->Add("one");
    Menu(1)->Add("two");
    ChooseLine(1, command->params[1] + 1);
    SetCheckBox(2, command->params[2] != 0);
  }
  void StoreCommand() override {
    ++stores;
    if (!HasUnitAndCommand()) return;
    command->params[1] = ChosenLine(1) - 1;
    command->params[2] = IsChecked(2) ? 1 : 0;
  }
  int loads = 0, stores = 0;
};

TEST_F(PanelTest, BaseStoresEveryChoiceAndLoadsOnlyTheSelectedCommand) {
  OpenEditor(nullptr);
  MissionDocument& doc = *gEditorMission;
  MissionUnit* unit = AddMissionUnit(doc, kCategoryAirplane, 900, 900);
  ASSERT_NE(unit, nullptr);
  MissionCommand* init = InitializeCommand(unit);
  SelectUnit(doc, unit);

  ProbePanel panel;
  ASSERT_TRUE(panel.BuildPopups());
  ASSERT_NE(panel.Menu(1), nullptr);
  EXPECT_EQ(GetButtonPopupMenu(panel.FindScreenControl(1)), panel.Menu(1));
  EXPECT_EQ(panel.Menu(2), nullptr);  // the check box has none
  init->params[1] = 1;
  init->params[2] = 0;
  panel.command = init;
  panel.LoadCommand();
  EXPECT_STREQ(panel.FindScreenControl(1)->label, "two");
  EXPECT_EQ(panel.Menu(1)->Selected(), 2u);

  // A choice labels, selects, marks the document, stores and reloads; choosing the line that is
  // selected already does all of it again.
  for (uint32_t line : {1u, 1u}) {
    doc.modified = 0;
    const int loads = panel.loads, stores = panel.stores;
    Choose(&panel, 1, line);
    EXPECT_EQ(init->params[1], line - 1);
    EXPECT_STREQ(panel.FindScreenControl(1)->label, "one");
    EXPECT_EQ(doc.modified, 1);
    EXPECT_EQ(panel.stores, stores + 1);
    EXPECT_EQ(panel.loads, loads + 1);
  }
  // The menu left without a choice does nothing.
  doc.modified = 0;
  Choose(&panel, 1, 0);
  EXPECT_EQ(doc.modified, 0);

  // The check box has toggled when its click arrives: the click stores it.
  SetButtonState(panel.FindScreenControl(2), kCheckBoxChecked);
  panel.HandleControl(2);
  EXPECT_EQ(init->params[2], 1u);
  EXPECT_EQ(doc.modified, 1);

  // A command that is not the selected one any more (another selected, or it was deleted) is
  // neither loaded nor stored: the menus stay empty and the buttons as they were.
  SelectUnit(doc, UnitOfKind(kKindPlayer));
  panel.LoadCommand();
  EXPECT_EQ(panel.Menu(1)->Count(), 0u);
  EXPECT_STREQ(panel.FindScreenControl(1)->label, "one");
  init->params[1] = 7;
  panel.StoreCommand();
  EXPECT_EQ(init->params[1], 7u);
  // Without a selected unit the same.
  ClearEditorSelection();
  panel.LoadCommand();
  EXPECT_EQ(panel.Menu(1)->Count(), 0u);

  panel.FreePopups();
  EXPECT_EQ(GetButtonPopupMenu(panel.FindScreenControl(1)), nullptr);
  EXPECT_EQ(panel.Menu(1), nullptr);
}

TEST(SharedPanelMenus, SideObjectiveAndAppearanceLines) {
  StringList side;
  FillSideMenu(&side);
  EXPECT_EQ(Lines(&side), (std::vector<std::string>{"Friendly         ", "Enemy            "}));
  EXPECT_EQ(SideLine(1), 1u);
  EXPECT_EQ(SideLine(0), 2u);
  EXPECT_EQ(SideOfLine(1), 1);
  EXPECT_EQ(SideOfLine(2), 0);

  // A friendly unit can't be an enemy's objective, an enemy unit no friendly one.
  struct {
    uint8_t side;
    std::vector<uint32_t> shown;
  } const objectives[] = {{1, {1, 0, 0, 0, 1}}, {0, {1, 1, 1, 1, 0}}};
  for (const auto& c : objectives) {
    StringList menu;
    FillObjectiveMenu(&menu, c.side);
    EXPECT_EQ(Lines(&menu),
              (std::vector<std::string>{"None", "Primary", "Secondary", "Ancillary", "Friendly"}));
    EXPECT_EQ(Flags(&menu, &StringList::Flag2), c.shown) << int(c.side);
  }

  StringList appearance;
  FillAppearanceMenu(&appearance);
  EXPECT_EQ(Lines(&appearance), (std::vector<std::string>{"100%", "80%", "60%", "40%", "20%"}));
  // A chance read from a file between or beyond the steps still selects a line.
  struct {
    uint32_t appearance, line;
  } const chances[] = {{100, 1}, {80, 2}, {60, 3}, {40, 4}, {20, 5}, {90, 1}, {0, 5}, {250, 1}};
  for (const auto& c : chances) EXPECT_EQ(AppearanceLine(c.appearance), c.line) << c.appearance;
  for (uint32_t line = 1; line <= 5; ++line) EXPECT_EQ(AppearanceLine(AppearanceOfLine(line)), line);
}

// ---------------------------------------------------------------------------------------------
// The Initialize panels

TEST(LoadoutTable, LinesByKindAndTheirStoreCounts) {
  // Which loadouts a kind offers: loadout 0 always, the others only with a store on a station.
  struct {
    uint32_t kind;
    std::vector<uint32_t> offered;
  } const kinds[] = {
      {8, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {kKindWingman2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {9, {0, 1, 2, 5, 7, 8, 9}},
      {13, {0}},
      {16, {0, 11}},
      {24, {0, 11, 15}},
      {kKindPlayer, {0}},
      {kKindColumn, {0}},
  };
  for (const auto& c : kinds) {
    std::vector<uint32_t> offered;
    for (uint32_t n = 0; n < kLoadoutCount; ++n) {
      if (IsLoadoutOffered(c.kind, n)) offered.push_back(n);
    }
    EXPECT_EQ(offered, c.offered) << c.kind;
  }
  // G, H and J hang two on a station, C counts two of B; U is not listed; the enemy's kinds use
  // their own store names.
  struct {
    uint32_t kind, loadout;
    const char* line;
  } const lines[] = {
      {8, 0, "No loadout"},
      {8, 1, "Guns only"},
      {8, 3, "Anti-runway   (9Mx2, 82Hx6, DURx2)"},
      {9, 7, "Escort   (9Mx4, 120x4, EXTx3)"},
      {20, 7, "Escort   (AA8x4, EXT)"},
      {23, 11, "Strike A   (AA7x2, 25Gx6, EXT)"},
      {16, 11, "Strike A   (84Lx2)"},
      {8, 99, "Invalid Loadout"},
  };
  char text[StringList::kTextSize];
  for (const auto& c : lines) {
    LoadoutLineText(c.kind, c.loadout, text, sizeof text);
    EXPECT_STREQ(text, c.line) << c.kind << " " << c.loadout;
  }
  EXPECT_TRUE(LoadoutHoldsLetter(kKindWingman1, 13, 'J'));
  EXPECT_FALSE(LoadoutHoldsLetter(9, 13, 'J'));
}

TEST_F(PanelTest, AirplaneChoicesReachTheCommandAndTheUnit) {
  OpenEditor(nullptr);
  MissionDocument& doc = *gEditorMission;
  MissionUnit* unit = AddMissionUnit(doc, kCategoryAirplane, 900, 900);
  ASSERT_NE(unit, nullptr);
  CommandPanel* panel = ShowUnit(unit);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel, GetScreen(27));
  EXPECT_TRUE(panel->IsScreenOpen());
  MissionCommand* init = InitializeCommand(unit);
  ASSERT_EQ(panel->command, init);
  const uint32_t* p = init->params;
  // An air start: the ranges shown, the base and parking place hidden.
  EXPECT_TRUE(panel->IsChecked(15));
  EXPECT_TRUE(panel->FindScreenControl(9)->visible);
  EXPECT_FALSE(panel->FindScreenControl(5)->visible);

  struct Case {
    uint32_t id, line;
    const char* label;
    uint32_t param, value;  // param 0: check `value` against the unit's field below
  };
  const Case cases[] = {
      {4, 1, "High", 3, 3},
      {4, 4, "None", 3, 0},
      {7, 3, nullptr, 4, 2},  // Patrol
      {9, 4, "3k RALT", 5, 4},
      {10, 1, "     --", 6, 4},  // the same as the minimum
      {10, 9, "8k BALT", 6, 8},
      {11, 3, "250", 7, 2},
      {12, 6, "350", 8, 4},
      {12, 1, "     --", 8, 2},
      {13, 4, "90", 9, 90},
      {14, 6, "120", 10, 120},
      {2, 5, "F-16C", 0, 0},
  };
  for (const Case& c : cases) {
    doc.modified = 0;
    Choose(panel, c.id, c.line);
    if (c.label != nullptr) {
      EXPECT_STREQ(panel->FindScreenControl(c.id)->label, c.label) << c.id;
    }
    if (c.param != 0) {
      EXPECT_EQ(p[c.param], c.value) << c.id << " line " << c.line;
    }
    EXPECT_EQ(doc.modified, 1) << c.id;
  }
  EXPECT_EQ(unit->kind, 10u);
  EXPECT_STREQ(unit->text, "Patrol");
  // A minimum above the maximum takes the maximum with it; lines at or below a minimum are
  // greyed in its maximum's menu.
  Choose(panel, 11, 8);  // 600 knots
  EXPECT_EQ(p[7], 7u);
  EXPECT_EQ(p[8], 7u);
  EXPECT_STREQ(panel->FindScreenControl(12)->label, "     --");
  EXPECT_EQ(Flags(panel->Menu(12), &StringList::Flag0),
            (std::vector<uint32_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(Flags(panel->Menu(14), &StringList::Flag0),
            (std::vector<uint32_t>{1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}));

  // Objective class, side (which resets it) and appearance are the unit's.
  Choose(panel, 3, 1);
  Choose(panel, 3, 5);
  EXPECT_EQ(unit->objectiveClass, 4u);
  Choose(panel, 1, 2);
  EXPECT_EQ(unit->side, 0);
  EXPECT_EQ(gNewUnitSide, 0);
  EXPECT_EQ(unit->objectiveClass, 0u);
  EXPECT_EQ(Flags(panel->Menu(3), &StringList::Flag2), (std::vector<uint32_t>{1, 1, 1, 1, 0}));
  Choose(panel, 8, 4);
  EXPECT_EQ(unit->appearance, 40u);
  EXPECT_STREQ(panel->FindScreenControl(8)->label, "40%");

  // A loadout the new kind does not offer goes back to none.
  Choose(panel, 7, 16);  // Nuclear
  EXPECT_EQ(p[4], 15u);
  Choose(panel, 2, 8);  // Target drone: no loadouts
  EXPECT_EQ(unit->kind, 13u);
  EXPECT_EQ(p[4], 0u);
  EXPECT_EQ(Flags(panel->Menu(7), &StringList::Flag2),
            (std::vector<uint32_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(PanelTest, WingmenAreOneEachAndThePlayersAircraftIsFixed) {
  OpenEditor(nullptr);
  MissionDocument& doc = *gEditorMission;
  MissionUnit* first = AddMissionUnit(doc, kCategoryAirplane, 900, 900);
  MissionUnit* second = AddMissionUnit(doc, kCategoryAirplane, 1000, 900);
  CommandPanel* panel = ShowUnit(first);
  ASSERT_NE(panel, nullptr);
  Choose(panel, 2, 1);
  EXPECT_EQ(first->kind, uint32_t(kKindWingman1));
  EXPECT_STREQ(panel->FindScreenControl(2)->label, "S/V-41 (w1)");
  EXPECT_EQ(first->number, 1);
  panel = ShowUnit(second);
  EXPECT_EQ(panel->Menu(2)->Flag0(1), 0);  // wingman 1 is taken
  EXPECT_EQ(panel->Menu(2)->Flag0(2), 1);

  // The player's aircraft: side, type, pilots, loadout and appearance fixed; the rest open.
  panel = ShowUnit(UnitOfKind(kKindPlayer));
  ASSERT_NE(panel, nullptr);
  struct {
    uint32_t id;
    const char* label;
  } const fixed[] = {{1, "Friendly         "}, {2, "S/V-41 (you)"}, {4, "--"}, {7, "--"}, {8, "100%"}};
  for (const auto& f : fixed) {
    const PictureButton* b = panel->FindScreenControl(f.id);
    EXPECT_TRUE(b->dimmed) << f.id;
    EXPECT_FALSE(b->enabled) << f.id;
    EXPECT_STREQ(b->label, f.label) << f.id;
    EXPECT_EQ(panel->Menu(f.id)->Count(), 0u) << f.id;
  }
  EXPECT_FALSE(panel->FindScreenControl(3)->dimmed);
  EXPECT_FALSE(panel->FindScreenControl(9)->dimmed);
  Choose(panel, 3, 5);
  EXPECT_EQ(UnitOfKind(kKindPlayer)->objectiveClass, 4u);
  EXPECT_EQ(UnitOfKind(kKindPlayer)->kind, uint32_t(kKindPlayer));
}

TEST_F(PanelTest, ClearingTheAirStartParksAtTheNearestBaseOfTheSide) {
  OpenEditor(nullptr);
  MissionDocument& doc = *gEditorMission;
  const MapPoint carrier = GetUnitPosition(FindMissionUnit(doc, kCategoryCarrier, -1, -1));
  // Each row: an aircraft of a side and kind near a point, where the cleared box puts it.
  struct Case {
    uint8_t side;
    uint32_t kind;
    MapPoint near;
    uint32_t base, place;
  };
  const Case cases[] = {
      {1, 8, PlaceMapPoint(3), 3, 1},                      // beside a friendly airbase
      {0, 20, PlaceMapPoint(6), 6, 1},                     // an enemy one beside its own
      {1, 10, PlaceMapPoint(6), 0, 0},                     // a friendly one: not an enemy base
      {1, 9, {carrier.x + 5, carrier.y}, 1, 5},            // the carrier takes the F-14
      {1, 10, {carrier.x + 5, carrier.y}, 0, 0},           // but not an F-16
  };
  for (const Case& c : cases) {
    gNewUnitSide = c.side;
    MissionUnit* unit = AddMissionUnit(doc, kCategoryAirplane, c.near.x + 3, c.near.y + 3);
    ASSERT_NE(unit, nullptr);
    unit->kind = c.kind;
    CommandPanel* panel = ShowUnit(unit);
    ASSERT_NE(panel, nullptr);
    MissionCommand* init = InitializeCommand(unit);
    SetButtonState(panel->FindScreenControl(15), kCheckBoxClear);
    panel->HandleControl(15);
    const uint32_t base = init->params[1];
      EXPECT_NE(base, 0u) << int(c.side) << " " << c.kind;
    if (c.base != 0) {
      EXPECT_EQ(base, c.base) << c.kind;
      EXPECT_EQ(init->params[2], c.place) << c.kind;
    } else {
      // Somewhere else of its own side.
      EXPECT_NE(base, 1u);
      EXPECT_EQ(kTheatrePlaces[base].side, c.side) << base;
    }
    MapPoint at{0, 0};
    ASSERT_TRUE(BaseStartPoint(doc, base, &at));
    EXPECT_EQ(GetUnitPosition(unit).x, at.x);
    EXPECT_EQ(GetUnitPosition(unit).y, at.y);
    // A base start shows the base and place, hides the ranges.
    EXPECT_FALSE(panel->IsChecked(15));
    EXPECT_TRUE(panel->FindScreenControl(5)->visible);
    EXPECT_FALSE(panel->FindScreenControl(9)->visible);
    EXPECT_STREQ(panel->FindScreenControl(5)->label, StartBaseName(base));
    if (c.kind == 8 && c.side == 1 && c.base == 3) {
      // Dragged off its base it starts in the air, and its panel shows it so: a later choice in
      // the panel keeps the air start.
      ASSERT_TRUE(MoveUnitTo(doc, unit, MapPoint{at.x + 40, at.y + 40}));
      EXPECT_TRUE(panel->IsChecked(15));
      EXPECT_FALSE(panel->FindScreenControl(5)->visible);
      Choose(panel, 4, 2);
      EXPECT_EQ(init->params[1], 0u);
      EXPECT_EQ(GetUnitPosition(unit).x, at.x + 40);
      continue;
    }
    // Checking it again is an air start where it stands.
    SetButtonState(panel->FindScreenControl(15), kCheckBoxChecked);
    panel->HandleControl(15);
    EXPECT_EQ(init->params[1], 0u);
    EXPECT_EQ(init->params[2], 0u);
  }
}

TEST_F(PanelTest, BasesAndParkingPlacesFollowTheRoomLeft) {
  OpenEditor(nullptr);
  MissionDocument& doc = *gEditorMission;
  // Two aircraft on Tarsley's runway fill it; a third there is moved to the next free place.
  std::vector<MissionUnit*> parked;
  for (int i = 0; i < 3; ++i) {
    MissionUnit* unit = AddMissionUnit(doc, kCategoryAirplane, 900 + 30 * i, 900);
    InitializeCommand(unit)->params[1] = 2;
    InitializeCommand(unit)->params[2] = 1;
    parked.push_back(unit);
  }
  CommandPanel* panel = ShowUnit(parked[2]);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(InitializeCommand(parked[2])->params[2], 2u);  // the taxiway
  EXPECT_STREQ(panel->FindScreenControl(6)->label, "Taxiway");
  // Its own place is not counted against it; the full runway is greyed; the helipad and the
  // carrier's places are not for it.
  EXPECT_EQ(Flags(panel->Menu(6), &StringList::Flag0), (std::vector<uint32_t>{0, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(Flags(panel->Menu(6), &StringList::Flag2), (std::vector<uint32_t>{1, 1, 1, 0, 0, 0, 0, 0}));
  // The carrier line is open to an S/V-41, not to an F-16.
  EXPECT_EQ(panel->Menu(5)->Flag0(1), 1);
  Choose(panel, 5, 1);
  EXPECT_EQ(InitializeCommand(parked[2])->params[1], 1u);
  EXPECT_EQ(InitializeCommand(parked[2])->params[2], 5u);  // a catapult
  const MapPoint carrier = GetUnitPosition(FindMissionUnit(doc, kCategoryCarrier, -1, -1));
  EXPECT_EQ(GetUnitPosition(parked[2]).x, carrier.x);
  Choose(panel, 2, 5);  // an F-16 can't stay on the deck: it goes to the first airbase with room
  EXPECT_EQ(parked[2]->kind, 10u);
  EXPECT_EQ(InitializeCommand(parked[2])->params[1], 2u);
  EXPECT_EQ(InitializeCommand(parked[2])->params[2], 2u);
  EXPECT_EQ(GetUnitPosition(parked[2]).x, PlaceMapPoint(2).x);
  EXPECT_EQ(panel->Menu(5)->Flag0(1), 0);
  // A base with no room left at all (as a file may hold it): the start goes to the next base
  // with room, and the aircraft with it.
  for (uint32_t slot : {1u, 1u, 2u, 2u, 3u, 3u, 3u, 3u}) {
    MissionUnit* unit = AddMissionUnit(doc, kCategoryAirplane, 700, 700);
    InitializeCommand(unit)->params[1] = 4;
    InitializeCommand(unit)->params[2] = slot;
  }
  InitializeCommand(parked[0])->params[1] = 4;
  InitializeCommand(parked[0])->params[2] = 1;
  ShowUnit(parked[0]);
  EXPECT_EQ(InitializeCommand(parked[0])->params[1], 2u);
  EXPECT_EQ(GetUnitPosition(parked[0]).x, PlaceMapPoint(2).x);
  EXPECT_EQ(GetUnitPosition(parked[0]).y, PlaceMapPoint(2).y);
  // A base out of the table (from a file) is an air start.
  InitializeCommand(parked[1])->params[1] = 9;
  panel = ShowUnit(parked[1]);
  EXPECT_EQ(InitializeCommand(parked[1])->params[1], 0u);
  EXPECT_TRUE(panel->IsChecked(15));
}

TEST_F(PanelTest, HelicopterColumnShipSamAndAaaPanels) {
  OpenEditor(nullptr);
  MissionDocument& doc = *gEditorMission;

  // Helicopter: its three kinds, altitudes NOE or 1000 feet, no carrier, a helipad.
  MissionUnit* heli = AddMissionUnit(doc, kCategoryHelicopter, 900, 900);
  CommandPanel* panel = ShowUnit(heli);
  ASSERT_EQ(panel, GetScreen(28));
  EXPECT_EQ(Lines(panel->Menu(2)), (std::vector<std::string>{"SH-60 Blackhawk", "Mi-24 Hind", "H-46 Sea Knight"}));
  EXPECT_EQ(Lines(panel->Menu(7)), (std::vector<std::string>{"NOE", "1000 RALT"}));
  EXPECT_EQ(Lines(panel->Menu(8)), (std::vector<std::string>{"     --", "NOE", "1000 RALT"}));
  Choose(panel, 2, 3);
  EXPECT_EQ(heli->kind, 39u);
  EXPECT_STREQ(panel->FindScreenControl(2)->label, "H-46");
  Choose(panel, 9, 3);
  EXPECT_EQ(InitializeCommand(heli)->params[5], 2u);
  EXPECT_STREQ(panel->FindScreenControl(9)->label, "40 kts");
  SetButtonState(panel->FindScreenControl(13), kCheckBoxClear);
  panel->HandleControl(13);
  const uint32_t base = InitializeCommand(heli)->params[1];
  EXPECT_GE(base, 2u);
  EXPECT_EQ(InitializeCommand(heli)->params[2], 4u);
  EXPECT_EQ(panel->Menu(4)->Flag2(1), 0);  // no carrier line
  EXPECT_EQ(Lines(panel->Menu(5)), std::vector<std::string>{"Helipad"});

  // Column: eight vehicle slots, each with its objective class; an empty slot is nobody's.
  MissionUnit* column = AddMissionUnit(doc, kCategoryColumn, 950, 950);
  panel = ShowUnit(column);
  ASSERT_EQ(panel, GetScreen(29));
  MissionCommand* init = InitializeCommand(column);
  gNewUnitSide = 1;
  Choose(panel, 1, 2);  // enemy
  Choose(panel, 2, 3);  // slot 1: a jeep
  EXPECT_EQ(init->params[1], 27u);
  EXPECT_STREQ(panel->FindScreenControl(2)->label, "Jeep");
  Choose(panel, 10, 2);  // slot 1 primary
  EXPECT_EQ(init->params[9], 1u);
  Choose(panel, 4, 9);  // slot 3: a T-72
  EXPECT_EQ(init->params[3], 33u);
  EXPECT_EQ(gColumnPhotoSlot, 3);
  Choose(panel, 13, 3);  // slot 4 (empty) secondary: stays none, the photograph goes up to 3
  EXPECT_EQ(init->params[12], 0u);
  EXPECT_EQ(gColumnPhotoSlot, 3);
  EXPECT_EQ(CountUnitObjectiveItems(column, 1), 1u);
  Choose(panel, 1, 1);  // friendly: every class cleared
  EXPECT_EQ(column->side, 1);
  EXPECT_EQ(init->params[9], 0u);
  Choose(panel, 2, 1);
  EXPECT_EQ(init->params[1], 0u);

  // Ship, SAM and AAA sites.
  MissionUnit* ship = AddMissionUnit(doc, kCategoryShip, 2000, 1100);
  panel = ShowUnit(ship);
  ASSERT_EQ(panel, GetScreen(30));
  Choose(panel, 2, 3);
  EXPECT_EQ(ship->kind, 36u);
  MissionUnit* sam = AddMissionUnit(doc, kCategorySam, 1000, 1000);
  panel = ShowUnit(sam);
  ASSERT_EQ(panel, GetScreen(31));
  Choose(panel, 2, 7);
  EXPECT_EQ(sam->kind, uint32_t(kKindPatriot));
  EXPECT_STREQ(panel->FindScreenControl(2)->label, "MIM-104");
  SetButtonState(panel->FindScreenControl(5), kCheckBoxChecked);
  panel->HandleControl(5);
  EXPECT_EQ(InitializeCommand(sam)->params[1] & 0xFF, 1u);
  Choose(panel, 3, 5);
  EXPECT_EQ(sam->objectiveClass, 4u);
  Choose(panel, 1, 2);
  EXPECT_EQ(sam->objectiveClass, 0u);
  EXPECT_EQ(sam->side, 0);
  MissionUnit* aaa = AddMissionUnit(doc, kCategoryAaa, 1050, 1000);
  panel = ShowUnit(aaa);
  ASSERT_EQ(panel, GetScreen(32));
  Choose(panel, 3, 2);
  EXPECT_EQ(aaa->appearance, 80u);
}

TEST_F(PanelTest, PlacePanelsAndTheUnitTabFollowingTheSelection) {
  OpenEditor(nullptr);
  MissionDocument& doc = *gEditorMission;
  struct {
    uint32_t category;
    int32_t slot;
  } const places[] = {{kCategoryTarget, 33}, {kCategoryAirbase, 34}, {kCategoryCarrier, 35}};
  for (const auto& c : places) {
    MissionUnit* unit = nullptr;
    for (const auto& u : doc.units) {
      if (u->category == c.category && GetTargetPlace(u.get()) != 0) unit = u.get();
    }
    ASSERT_NE(unit, nullptr);
    CommandPanel* panel = ShowUnit(unit);
    ASSERT_EQ(panel, GetScreen(c.slot));
    const uint32_t line = unit->side != 0 ? 5 : 2;
    Choose(panel, 1, line);
    EXPECT_EQ(unit->objectiveClass, line - 1) << c.slot;
  }

  // An order command has no panel of these; selecting it closes the Initialize panel, and
  // deleting the selected command leaves the panel neither loading nor storing it.
  MissionUnit* unit = AddMissionUnit(doc, kCategoryAirplane, 900, 900);
  CommandPanel* panel = ShowUnit(unit);
  ASSERT_EQ(panel, GetScreen(27));
  MissionCommand* speed = AddCommand(doc, GetUnitWaypoint(unit, 0), kCommandSetSpeed, -1);
  Run();
  EXPECT_FALSE(panel->IsScreenOpen());
  EXPECT_EQ(panel->command, nullptr);
  EXPECT_EQ(gSelectedCommand, speed);
  SelectCommand(InitializeCommand(unit));
  Run();
  EXPECT_TRUE(panel->IsScreenOpen());
  DeleteSelectedUnit(doc);
  panel->Redraw();  // a repaint before the tab's next pass
  EXPECT_EQ(panel->Menu(1)->Count(), 0u);
  Run();
  EXPECT_FALSE(panel->IsScreenOpen());
}

}  // namespace
