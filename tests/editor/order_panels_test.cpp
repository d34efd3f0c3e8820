// The order commands' panels on the headless back end, over the full sample mission: every popup
// choice reaches the command's parameters as the menus promise, and the rules between the
// controls hold (a timer's most never below its least, "any" units without a number, bombs only
// of the loadout, bases the unit can't land at greyed, the picture following the unit under a
// bombing waypoint).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/command_panel.h"
#include "editor/editor_frame.h"
#include "editor/editor_map.h"
#include "editor/editor_unit_tab.h"
#include "editor/mission_document.h"
#include "editor/order_panels.h"
#include "editor_test_support.h"
#include "fixtures/game_folder.h"
#include "fixtures/golden_png.h"
#include "fixtures/temp_folder.h"
#include "host/headless.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "platform/containers.h"
#include "platform/draw_port.h"
#include "platform/key_events.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "platform/text_fonts.h"
#include "platform/widgets.h"

namespace {

class OrderPanelTest : public editor_tests::EditorScreensTest {
 protected:
  void SetUp() override {
    EditorScreensTest::SetUp();
    ASSERT_TRUE(OpenMissionEditor(frame, "TALVOR:MISSIONS:fulldeck.msn"));
    OpenScreen(kMissionEditorSlot);
    Run();
    doc_ = gEditorMission;
    ASSERT_NE(doc_, nullptr);
  }
  void Drag(ScreenPoint from, ScreenPoint to, int steps = 8) {
    uint64_t t = host::Milliseconds() + 20;
    host::headless::QueueMouseMove(from.x, from.y, t);
    host::headless::QueueMouseButton(true, host::kMouseLeft, from.x, from.y, t += 20);
    for (int i = 1; i <= steps; ++i) {
      host::headless::QueueMouseMove(from.x + (to.x - from.x) * i / steps,
                                     from.y + (to.y - from.y) * i / steps, t += 20);
    }
    host::headless::QueueMouseButton(false, host::kMouseLeft, to.x, to.y, t += 20);
    Run(100);
  }

  MissionUnit* UnitOfKind(uint32_t kind) {
    for (const auto& u : doc_->units) {
      if (u->kind == kind) return u.get();
    }
    return nullptr;
  }
  // Selects the command in its waypoint as a click on its row does, and lets the Unit tab open
  // its panel.
  CommandPanel* Show(MissionUnit* unit, MissionWaypoint* waypoint, MissionCommand* command) {
    SelectUnit(*doc_, unit);
    SelectWaypoint(waypoint);
    SelectCommand(command);
    gSelectionLevel = kSelectCommand;
    Run();
    auto* panel = dynamic_cast<CommandPanel*>(GetScreen(GetCommandPanel(command)));
    EXPECT_NE(panel, nullptr) << command->type;
    if (panel != nullptr) {
      EXPECT_TRUE(panel->IsScreenOpen()) << command->type;
      EXPECT_EQ(panel->command, command) << command->type;
    }
    return panel;
  }
  // A new command of the type, last in the unit's first waypoint after its own, shown.
  CommandPanel* ShowNew(MissionUnit* unit, uint32_t type, MissionCommand** made) {
    MissionWaypoint* waypoint = GetUnitWaypoint(unit, unit->waypoints.size() > 1 ? 1 : 0);
    SelectUnit(*doc_, unit);
    SelectWaypoint(waypoint);
    *made = AddCommand(*doc_, waypoint, type, -1);
    return Show(unit, waypoint, *made);
  }
  // A popup choice as the button hands it to its screen: the chosen line, then the click.
  static void Choose(ScreenBase* panel, uint32_t id, uint32_t line) {
    PictureButton* button = panel->FindScreenControl(id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_NE(GetButtonPopupMenu(button), nullptr) << id;
    button->menuChoice = line;
    panel->HandleControl(id);
  }
  static const char* Label(ScreenBase* panel, uint32_t id) { return panel->FindScreenControl(id)->label; }
  static StringList* MenuOf(ScreenBase* panel, uint32_t id) {
    return GetButtonPopupMenu(panel->FindScreenControl(id));
  }

  // The panel's part of the screen, (0, 223) to (192, 480), in the editor palette's colours.
  static fixtures::IndexedPicture PanelPicture() {
    ShellPalette palette;
    bool present = false;
    EXPECT_TRUE(ReadPaletteResource(kEditorPalette, &palette, &present));
    fixtures::IndexedPicture picture;
    picture.width = 192;
    picture.height = 480 - kCommandPanelTop;
    const host::Surface32 s = host::LockSurface32();
    std::unordered_map<uint32_t, uint8_t> cache;
    for (int y = kCommandPanelTop; y < 480; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const uint32_t rgb = s.pixels[size_t(y) * size_t(s.pitch) + size_t(x)] & 0xFFFFFF;
        auto it = cache.find(rgb);
        if (it == cache.end()) it = cache.emplace(rgb, NearestColourIndex(palette.entries, 256, rgb)).first;
        picture.pixels.push_back(it->second);
      }
    }
    host::UnlockSurface32(false);
    for (const RgbColour& c : palette.entries) {
      picture.palette.push_back(uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16 | 0xFF000000u);
    }
    return picture;
  }

  MissionDocument* doc_ = nullptr;
};

constexpr uint32_t kAny = 0xFFFFFFFFu;
using Fields = std::vector<std::pair<uint32_t, uint32_t>>;  // parameter slot, value

struct ChoiceCase {
  const char* what;
  uint32_t kind;  // the unit that carries the command
  uint32_t type;
  Fields preset;  // parameters set before the panel loads
  uint32_t id;
  uint32_t line;
  Fields expected;
  const char* label;  // the chosen button's label afterwards (null: not checked)
};

TEST_F(OrderPanelTest, EveryPopupChoiceStoresWhatItsLineStandsFor) {
  const ChoiceCase cases[] = {
      {"explode small to large", 10, kCommandExplode, {}, kExplodeSizeButton, 3, {{1, 3}}, "Large     "},
      {"explode nuke", 10, kCommandExplode, {}, kExplodeSizeButton, 4, {{1, 4}}, "Nuke      "},
      {"heading least, most follows", 10, kCommandSetHeading, {}, kRangeMinimumButton, 4, {{1, 90}, {2, 90}}, "90"},
      {"heading most", 10, kCommandSetHeading, {}, kRangeMaximumButton, 5, {{1, 0}, {2, 90}}, "90"},
      {"heading most back to --", 10, kCommandSetHeading, {{1, 90}, {2, 180}}, kRangeMaximumButton, 1,
       {{1, 90}, {2, 90}}, " --"},
      {"aircraft speed least", 10, kCommandSetSpeed, {}, kRangeMinimumButton, 3, {{1, 2}, {2, 2}}, "250 kts"},
      {"aircraft speed most", 10, kCommandSetSpeed, {}, kRangeMaximumButton, 11, {{1, 0}, {2, 9}}, "800 kts"},
      {"column speed", kKindColumn, kCommandSetSpeed, {}, kRangeMinimumButton, 4, {{1, 3}}, "30 mph"},
      {"helicopter speed", kKindBlackhawk, kCommandSetSpeed, {}, kRangeMinimumButton, 7, {{1, 6}}, "150 kts"},
      {"aircraft altitude least", 10, kCommandSetAltitude, {}, kRangeMinimumButton, 5, {{1, 5}, {2, 5}}, nullptr},
      {"aircraft altitude most", 10, kCommandSetAltitude, {}, kRangeMaximumButton, 19, {{1, 1}, {2, 18}}, nullptr},
      {"helicopter altitude", kKindBlackhawk, kCommandSetAltitude, {}, kRangeMinimumButton, 2, {{1, 2}},
       "1000 RALT"},
      {"helicopter altitude NOE", kKindBlackhawk, kCommandSetAltitude, {{1, 2}, {2, 2}}, kRangeMinimumButton, 1,
       {{1, 1}, {2, 1}}, "NOE"},
      {"aggressiveness high", 10, kCommandSetAggressiveness, {}, kAggressivenessButton, 1, {{1, 3}}, "High"},
      {"aggressiveness none", 10, kCommandSetAggressiveness, {}, kAggressivenessButton, 4, {{1, 0}}, "None"},
      {"wait for any friendly", 10, kCommandWaitNear, {}, kWaitNearUnitButton, 1, {{1, 0}, {2, 0}, {3, kAny}},
       "Any Friendly"},
      {"wait for any enemy", 10, kCommandWaitNear, {}, kWaitNearUnitButton, 2, {{1, 0}, {2, 1}, {3, kAny}},
       "Any Enemy"},
      {"wait for an F-14 keeps its ID", 10, kCommandWaitNear, {{3, 4}}, kWaitNearUnitButton, 4,
       {{1, 9}, {2, 2}, {3, 4}}, nullptr},
      {"wait for a column", 10, kCommandWaitNear, {}, kWaitNearUnitButton, 20, {{1, 25}, {2, 2}}, nullptr},
      {"wait for a Blackhawk", 10, kCommandWaitNear, {}, kWaitNearUnitButton, 21, {{1, 37}, {2, 2}}, nullptr},
      {"wait for a Sea Knight", 10, kCommandWaitNear, {}, kWaitNearUnitButton, 23, {{1, 39}, {2, 2}}, nullptr},
      {"wait for ID 3", 10, kCommandWaitNear, {}, kWaitNearIdButton, 5, {{1, 8}, {2, 2}, {3, 3}}, "3"},
      {"wait for any ID", 10, kCommandWaitNear, {}, kWaitNearIdButton, 1, {{2, 2}, {3, kAny}}, "Any ID"},
      {"wait nearest", 10, kCommandWaitNear, {}, kWaitNearDistanceButton, 1, {{4, 0}}, "250 ft."},
      {"wait 4000 ft", 10, kCommandWaitNear, {}, kWaitNearDistanceButton, 5, {{4, 4}}, "4000 ft."},
      {"wait 15 miles", 10, kCommandWaitNear, {}, kWaitNearDistanceButton, 16, {{4, 15}}, "15 mi."},
      {"wait farthest", 10, kCommandWaitNear, {}, kWaitNearDistanceButton, 20, {{4, 19}}, "50 mi."},
      {"ripple all", 10, kCommandBombWaypoint, {}, kBombRippleButton, 6, {{1, 0}, {2, 5}}, "All"},
      {"ripple none", 10, kCommandBombWaypoint, {{2, 3}}, kBombRippleButton, 1, {{2, 0}}, "0"},
      {"timer least minutes, most follows", 10, kCommandSetTimer, {}, kTimerMinimumMinutesButton, 3,
       {{1, 2}, {2, 2}, {3, 0}, {4, 0}}, "2"},
      {"timer least seconds", 10, kCommandSetTimer, {}, kTimerMinimumSecondsButton, 16,
       {{1, 0}, {2, 0}, {3, 15}, {4, 15}}, "55"},
      {"timer most minutes from --: on the minute", 10, kCommandSetTimer, {}, kTimerMaximumMinutesButton, 5,
       {{1, 0}, {2, 3}, {3, 0}, {4, 0}}, "3"},
      {"timer most in the least's minute: a second more", 10, kCommandSetTimer, {{1, 2}, {2, 2}, {3, 3}, {4, 3}},
       kTimerMaximumMinutesButton, 4, {{1, 2}, {2, 2}, {3, 3}, {4, 4}}, "2"},
      {"timer most seconds from --: in the least's minute", 10, kCommandSetTimer, {{1, 1}, {2, 1}},
       kTimerMaximumSecondsButton, 8, {{1, 1}, {2, 1}, {3, 0}, {4, 6}}, "10"},
      {"timer most back to --", 10, kCommandSetTimer, {{1, 1}, {2, 4}, {3, 2}, {4, 9}},
       kTimerMaximumSecondsButton, 1, {{1, 1}, {2, 1}, {3, 2}, {4, 2}}, "  --"},
      {"timer least past the most: the most snaps to it", 10, kCommandSetTimer, {{1, 5}, {2, 10}},
       kTimerMinimumMinutesButton, 13, {{1, 12}, {2, 12}, {3, 0}, {4, 0}}, "20"},
      {"timer most chosen below the least snaps back", 10, kCommandSetTimer, {{1, 5}, {2, 5}, {3, 9}, {4, 12}},
       kTimerMaximumSecondsButton, 2, {{1, 5}, {2, 5}, {3, 9}, {4, 9}}, "  --"},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.what);
    MissionUnit* unit = UnitOfKind(c.kind);
    ASSERT_NE(unit, nullptr);
    MissionCommand* command = nullptr;
    MissionWaypoint* waypoint = GetUnitWaypoint(unit, unit->waypoints.size() > 1 ? 1 : 0);
    SelectUnit(*doc_, unit);
    SelectWaypoint(waypoint);
    command = AddCommand(*doc_, waypoint, c.type, -1);
    ASSERT_NE(command, nullptr);
    for (const auto& [slot, value] : c.preset) command->params[slot] = value;
    CommandPanel* panel = Show(unit, waypoint, command);
    ASSERT_NE(panel, nullptr);
    doc_->modified = 0;
    Choose(panel, c.id, c.line);
    for (const auto& [slot, value] : c.expected) {
      EXPECT_EQ(command->params[slot], value) << "parameter " << slot;
    }
    EXPECT_EQ(doc_->modified, 1);
    if (c.label != nullptr) {
      EXPECT_STREQ(Label(panel, c.id), c.label);
    }
  }
}

TEST_F(OrderPanelTest, CheckBoxesStoreTheirFlagAndLandingMovesTheWaypointToTheBase) {
  // Takeoff: the clearance box shows the flag and stores it when clicked.
  MissionUnit* falcon = UnitOfKind(10);
  ASSERT_NE(falcon, nullptr);
  MissionWaypoint* start = GetUnitWaypoint(falcon, 0);
  MissionCommand* takeoff = GetWaypointCommand(start, 2);
  ASSERT_EQ(GetCommandType(takeoff), kCommandTakeoff);
  CommandPanel* panel = Show(falcon, start, takeoff);
  ASSERT_NE(panel, nullptr);
  PictureButton* box = panel->FindScreenControl(kTakeoffClearanceBox);
  EXPECT_EQ(GetButtonState(box), kCheckBoxChecked);
  SetButtonState(box, kCheckBoxClear);  // the click has toggled it
  panel->HandleControl(kTakeoffClearanceBox);
  EXPECT_EQ(takeoff->params[1] & 0xFF, 0u);
  EXPECT_EQ(doc_->modified, 1);

  // Fly To Base and Land at Brennick: the base menu greys what the F-16 can't use (the carrier),
  // and a base chosen moves the landing waypoint onto it and centres the map there.
  MissionWaypoint* landing = GetUnitWaypoint(falcon, -1);
  MissionCommand* land = FirstCommand(landing);
  ASSERT_EQ(GetCommandType(land), kCommandLand);
  panel = Show(falcon, landing, land);
  ASSERT_NE(panel, nullptr);
  StringList* bases = MenuOf(panel, kLandBaseButton);
  ASSERT_EQ(bases->Count(), 8u);
  EXPECT_STREQ(Label(panel, kLandBaseButton), "Brennick");
  for (uint32_t b = 1; b <= 8; ++b) {
    EXPECT_EQ(bases->Flag0(b), LandingStatus(*doc_, falcon->kind, b, falcon) == kBaseFree ? 1 : 0) << b;
  }
  EXPECT_EQ(bases->Flag0(1), 0);  // an F-16 does not land on the carrier
  Choose(panel, kLandBaseButton, 4);
  EXPECT_EQ(land->landingBase, 4u);
  const MapPoint ostmar = PlaceMapPoint(4);
  EXPECT_EQ(landing->mapX, ostmar.x);
  EXPECT_EQ(landing->mapY, ostmar.y);
  EXPECT_EQ(GetEditorMap()->needsRedraw, 1);
  EXPECT_EQ(land->params[1] & 0xFF, 1u);
  box = panel->FindScreenControl(kLandPatternBox);
  EXPECT_EQ(GetButtonState(box), kCheckBoxChecked);
  SetButtonState(box, kCheckBoxClear);
  panel->HandleControl(kLandPatternBox);
  EXPECT_EQ(land->params[1] & 0xFF, 0u);
  EXPECT_EQ(land->landingBase, 4u);

  // The Tomcat lands on the carrier: its line is open to it, and the waypoint goes to the ship.
  MissionUnit* tomcat = UnitOfKind(9);
  MissionWaypoint* deck = GetUnitWaypoint(tomcat, -1);
  panel = Show(tomcat, deck, FirstCommand(deck));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(MenuOf(panel, kLandBaseButton)->Flag0(1), 1);
  Choose(panel, kLandBaseButton, 2);
  Choose(panel, kLandBaseButton, 1);
  const MapPoint ship = GetUnitPosition(FindMissionUnit(*doc_, kCategoryCarrier, -1, -1));
  EXPECT_EQ(deck->mapX, ship.x);
  EXPECT_EQ(deck->mapY, ship.y);

  // Five starts and the Tomcat's landing fill the deck: a second Tomcat flying in finds the
  // carrier's line greyed, until the first one lands elsewhere.
  MissionUnit* second = AddMissionUnit(*doc_, kCategoryAirplane, 1900, 900);
  ASSERT_NE(second, nullptr);
  SetMissionUnitKind(*doc_, second, 9);
  SelectUnit(*doc_, second);
  MissionWaypoint* secondDeck = InsertWaypoint(second, 1950, 950, -1);
  ASSERT_NE(secondDeck, nullptr);
  ASSERT_NE(AddCommand(*doc_, secondDeck, kCommandLand, 1), nullptr);
  panel = Show(second, secondDeck, FirstCommand(secondDeck));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(MenuOf(panel, kLandBaseButton)->Flag0(1), 0);
  EXPECT_EQ(MenuOf(panel, kLandBaseButton)->Flag0(2), 1);
  panel = Show(tomcat, deck, FirstCommand(deck));
  Choose(panel, kLandBaseButton, 2);
  panel = Show(second, secondDeck, FirstCommand(secondDeck));
  EXPECT_EQ(MenuOf(panel, kLandBaseButton)->Flag0(1), 1);
}

TEST_F(OrderPanelTest, MostMenusGreyWhatWouldNotLieAboveTheLeast) {
  MissionUnit* falcon = UnitOfKind(10);
  MissionCommand* command = nullptr;
  // Speed from 300 knots (index 3): the most's lines of 150 to 300 are greyed, "--" is not.
  CommandPanel* panel = ShowNew(falcon, kCommandSetSpeed, &command);
  ASSERT_NE(panel, nullptr);
  Choose(panel, kRangeMinimumButton, 4);
  StringList* most = MenuOf(panel, kRangeMaximumButton);
  EXPECT_STREQ(most->Line(1), "     --");
  EXPECT_EQ(most->Flag0(1), 1);
  for (uint32_t line = 2; line <= most->Count(); ++line) EXPECT_EQ(most->Flag0(line), line > 5 ? 1 : 0) << line;
  // A least raised above the most shows the most as "--" and stores it so.
  Choose(panel, kRangeMaximumButton, 8);
  EXPECT_EQ(command->params[2], 6u);
  Choose(panel, kRangeMinimumButton, 9);
  EXPECT_STREQ(Label(panel, kRangeMaximumButton), "     --");
  EXPECT_EQ(command->params[2], 8u);

  // Heading: the same, so a most chosen below the least can't be lost to "--" on the next store.
  panel = ShowNew(falcon, kCommandSetHeading, &command);
  ASSERT_NE(panel, nullptr);
  Choose(panel, kRangeMinimumButton, 11);  // 300 degrees
  most = MenuOf(panel, kRangeMaximumButton);
  EXPECT_STREQ(most->Line(1), " --");
  for (uint32_t line = 2; line <= most->Count(); ++line) EXPECT_EQ(most->Flag0(line), line >= 13 ? 1 : 0) << line;

  // Altitude of an aircraft: NOE and the steps 2 to 18 in FormatAltitude's words.
  panel = ShowNew(falcon, kCommandSetAltitude, &command);
  ASSERT_NE(panel, nullptr);
  StringList* least = MenuOf(panel, kRangeMinimumButton);
  ASSERT_EQ(least->Count(), 18u);
  char text[24];
  FormatAltitude(7, text, sizeof text);
  EXPECT_STREQ(least->Line(7), text);
  EXPECT_STREQ(least->Line(1), "NOE");
  Choose(panel, kRangeMinimumButton, 7);
  EXPECT_EQ(MenuOf(panel, kRangeMaximumButton)->Flag0(8), 0);  // step 7 itself
  EXPECT_EQ(MenuOf(panel, kRangeMaximumButton)->Flag0(9), 1);
}

TEST_F(OrderPanelTest, TimerMostIsNeverBelowTheLeast) {
  // The sample's Fishbed waits between 2:03 and 10:15 ([1] 2, [3] 3 to [2] 10, [4] 7).
  MissionUnit* fishbed = UnitOfKind(20);
  ASSERT_NE(fishbed, nullptr);
  MissionWaypoint* waypoint = GetUnitWaypoint(fishbed, 2);
  MissionCommand* timer = FirstCommand(waypoint);
  ASSERT_EQ(GetCommandType(timer), kCommandSetTimer);
  CommandPanel* panel = Show(fishbed, waypoint, timer);
  ASSERT_NE(panel, nullptr);
  EXPECT_STREQ(Label(panel, kTimerMinimumMinutesButton), "2");
  EXPECT_STREQ(Label(panel, kTimerMinimumSecondsButton), "3");
  EXPECT_STREQ(Label(panel, kTimerMaximumMinutesButton), "10");
  EXPECT_STREQ(Label(panel, kTimerMaximumSecondsButton), "15");
  // Most minutes below the least's 2 are greyed; 2 itself is open (3 seconds leave room).
  StringList* maxMinutes = MenuOf(panel, kTimerMaximumMinutesButton);
  for (uint32_t i = 0; i < kTimerMinuteCount; ++i) EXPECT_EQ(maxMinutes->Flag0(i + 2), i >= 2 ? 1 : 0) << i;

  // The most brought down to 2 minutes: seconds of that minute at or below 3 are greyed.
  Choose(panel, kTimerMaximumMinutesButton, 4);
  EXPECT_EQ(timer->params[2], 2u);
  EXPECT_EQ(timer->params[4], 7u);  // 2:15 is still after 2:03
  StringList* maxSeconds = MenuOf(panel, kTimerMaximumSecondsButton);
  for (uint32_t i = 0; i < kTimerSecondCount; ++i) {
    EXPECT_EQ(maxSeconds->Flag0(i + 2), TimerSeconds(i) > 3 ? 1 : 0) << i;
  }

  // A least of 55 seconds leaves no later second in its own minute: that minute is greyed too.
  Choose(panel, kTimerMinimumSecondsButton, 16);
  EXPECT_EQ(MenuOf(panel, kTimerMaximumMinutesButton)->Flag0(2 + 2), 0);
  EXPECT_EQ(MenuOf(panel, kTimerMaximumMinutesButton)->Flag0(3 + 2), 1);
  // 2:55 passed the most (2:15): the most is the least again, both maximum menus "--".
  EXPECT_EQ(timer->params[2], timer->params[1]);
  EXPECT_EQ(timer->params[4], timer->params[3]);
  EXPECT_STREQ(Label(panel, kTimerMaximumMinutesButton), "  --");
  EXPECT_STREQ(Label(panel, kTimerMaximumSecondsButton), "  --");
  // Every index stays inside the tables whatever is chosen.
  for (uint32_t id = kTimerMinimumMinutesButton; id <= kTimerMaximumSecondsButton; ++id) {
    const uint32_t lines = MenuOf(panel, id)->Count();
    for (uint32_t line = 1; line <= lines; ++line) {
      Choose(panel, id, line);
      ASSERT_LT(timer->params[1], kTimerMinuteCount);
      ASSERT_LT(timer->params[2], kTimerMinuteCount);
      ASSERT_LT(timer->params[3], kTimerSecondCount);
      ASSERT_LT(timer->params[4], kTimerSecondCount);
      ASSERT_GE(TimerMinutes(timer->params[2]) * 60 + TimerSeconds(timer->params[4]),
                TimerMinutes(timer->params[1]) * 60 + TimerSeconds(timer->params[3]));
    }
  }
}

TEST_F(OrderPanelTest, WaitNearForAnyUnitHasNoNumber) {
  // The sample's Fishbed waits for any friendly unit: the ID button is fixed at "--".
  MissionUnit* fishbed = UnitOfKind(20);
  MissionWaypoint* waypoint = GetUnitWaypoint(fishbed, 1);
  MissionCommand* wait = FirstCommand(waypoint);
  ASSERT_EQ(GetCommandType(wait), kCommandWaitNear);
  CommandPanel* panel = Show(fishbed, waypoint, wait);
  ASSERT_NE(panel, nullptr);
  PictureButton* id = panel->FindScreenControl(kWaitNearIdButton);
  EXPECT_STREQ(Label(panel, kWaitNearUnitButton), "Any Friendly");
  EXPECT_STREQ(id->label, "--");
  EXPECT_EQ(id->enabled, 0);
  EXPECT_EQ(id->dimmed, 1);
  StringList* units = MenuOf(panel, kWaitNearUnitButton);
  ASSERT_EQ(units->Count(), 23u);
  EXPECT_STREQ(units->Line(3), KindLongName(8));
  EXPECT_STREQ(units->Line(23), KindLongName(39));
  // A kind of unit opens the ID; its number is kept when "any enemy" is not chosen.
  Choose(panel, kWaitNearUnitButton, 5);  // F-16C
  EXPECT_EQ(id->enabled, 1);
  EXPECT_EQ(id->dimmed, 0);
  EXPECT_STREQ(id->label, "Any ID");
  Choose(panel, kWaitNearIdButton, 3);
  EXPECT_EQ(wait->params[3], 1u);
  Choose(panel, kWaitNearUnitButton, 2);
  EXPECT_EQ(wait->params[2], 1u);
  EXPECT_EQ(wait->params[3], kAny);
  EXPECT_EQ(id->enabled, 0);
  EXPECT_STREQ(id->label, "--");
}

TEST_F(OrderPanelTest, BombWeaponsComeFromTheLoadoutAndThePictureFollowsTheTarget) {
  MissionUnit* falcon = UnitOfKind(10);
  MissionCommand* init = InitializeCommand(falcon);
  MissionWaypoint* waypoint = GetUnitWaypoint(falcon, 2);
  MissionCommand* bomb = FirstCommand(waypoint);
  ASSERT_EQ(GetCommandType(bomb), kCommandBombWaypoint);
  struct LoadoutCase {
    uint32_t loadout;
    std::vector<char> letters;  // the weapons offered beside "No weapon"
  };
  // Kind 10's loadouts: Guns only carries no bomb; Anti-runway Snakeyes and Durandals; Strike B
  // Mk84 LGBs; Nuclear the B-57.
  const LoadoutCase loadouts[] = {{1, {}}, {3, {'H', 'T'}}, {12, {'M'}}, {15, {'P'}}};
  for (const LoadoutCase& c : loadouts) {
    SCOPED_TRACE(c.loadout);
    init->params[4] = c.loadout;
    CommandPanel* panel = Show(falcon, waypoint, bomb);
    ASSERT_NE(panel, nullptr);
    panel->LoadCommand();
    StringList* weapons = MenuOf(panel, kBombWeaponButton);
    ASSERT_EQ(weapons->Count(), 26u);
    std::vector<char> shown;
    for (uint32_t line = 2; line <= 26; ++line) {
      if (weapons->Flag2(line) != 0) shown.push_back(char('A' + line - 1));
    }
    EXPECT_EQ(shown, c.letters);
    EXPECT_EQ(weapons->Flag2(1), 1);
    EXPECT_STREQ(weapons->Line(1), "No weapon");
    if (!c.letters.empty()) {
      const uint32_t line = uint32_t(c.letters.back() - 'A' + 1);
      Choose(panel, kBombWeaponButton, line);
      EXPECT_EQ(bomb->params[1], line - 1);
      EXPECT_STREQ(Label(panel, kBombWeaponButton), BombWeaponName(10, line - 1));
    } else {
      // The weapon the sample chose is not carried any more: none is stored.
      EXPECT_EQ(bomb->params[1], 0u);
      EXPECT_STREQ(Label(panel, kBombWeaponButton), "No weapon");
    }
  }
  // An enemy aircraft names the same letters in its own words.
  EXPECT_STREQ(BombWeaponName(22, 'L' - 'A'), "1500 kg. GP bomb");

  // The sample's waypoint lies on no airbase, target or carrier: the plain picture. Dragged onto
  // Dunmere airbase, the panel shows that base; dragged on to the mission's target, the target.
  init->params[4] = 12;
  auto* panel = dynamic_cast<BombWaypointPanel*>(Show(falcon, waypoint, bomb));
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(FindPlaceUnitNear(*doc_, waypoint->mapX, waypoint->mapY), nullptr);
  EXPECT_EQ(panel->pickedUnit, nullptr);
  EXPECT_EQ(panel->panelPicture, 1288u);
  MissionUnit* marker = FindMissionUnit(*doc_, kCategoryTarget, kKindTarget, -1);
  ASSERT_NE(marker, nullptr);
  const MapPoint dunmere = PlaceMapPoint(7);
  struct Onto {
    MapPoint to;
    uint32_t category;
  };
  // A bridge has no place picture: the card names it beside its icon.
  const MapPoint merrow = PlaceMapPoint(11);
  for (const Onto& onto : {Onto{dunmere, kCategoryAirbase}, Onto{GetUnitPosition(marker), kCategoryTarget},
                           Onto{merrow, kCategoryTarget}}) {
    SCOPED_TRACE(onto.category);
    SetWaypointPosition(waypoint, onto.to.x + 40, onto.to.y);
    CentreMapOn(GetEditorMap(), onto.to.x, onto.to.y);
    Run();
    EXPECT_EQ(panel->pickedUnit, nullptr);
    Drag(MapToScreenPoint(*GetEditorMap(), waypoint->mapX, waypoint->mapY),
         MapToScreenPoint(*GetEditorMap(), onto.to.x, onto.to.y));
    MissionUnit* target = FindPlaceUnitNear(*doc_, waypoint->mapX, waypoint->mapY);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->category, onto.category);
    EXPECT_EQ(panel->pickedUnit, target);
    EXPECT_EQ(panel->panelPicture, 1360u);
  }
  panel->Redraw();
  fixtures::ExpectMatchesGoldenPng(PanelPicture(), fixtures::GoldenFolder(__FILE__), "order_bomb_bridge");

  // The enemy's longest weapon name shows whole on the button, in the narrow face.
  falcon->kind = 23;
  init->params[4] = 3;  // BTTDQUDTTB: the concrete-piercing bombs
  panel->LoadCommand();
  Choose(panel, kBombWeaponButton, 'T' - 'A' + 1);
  EXPECT_STREQ(Label(panel, kBombWeaponButton), "BetAB-500ShP concrete-piercing bomb");
  panel->Redraw();
  fixtures::ExpectMatchesGoldenPng(PanelPicture(), fixtures::GoldenFolder(__FILE__), "order_bomb_enemy_weapon");
}

// Every panel of the full sample's units, and the aircraft's both ways of starting: each popup
// lies on the panel's face, none over another, and every line a popup offers shows whole as
// its label once chosen (beside the arrow, in the face the widget fits the label in). The bomb
// waypoint is also shown for every aircraft kind of either side with each of its loadouts, so
// that every weapon name is offered.
TEST_F(OrderPanelTest, EveryPopupFitsItsPanelAndShowsEachChoiceWhole) {
  SetTextFontId(2);
  SetTextPointSize(9);
  ClearTextBold();
  auto check = [&](CommandPanel* panel, const char* what) {
    SCOPED_TRACE(what);
    std::vector<PictureButton*> shown;
    for (uint32_t id = 1; id <= uint32_t(panel->popupCount); ++id) {
      PictureButton* b = panel->FindScreenControl(id);
      ASSERT_NE(b, nullptr) << id;
      if (!b->visible) continue;
      EXPECT_GE(b->bounds.left, 0) << id;
      EXPECT_LE(b->bounds.right, kPanelFaceRight) << id;
      for (const PictureButton* o : shown) {
        EXPECT_FALSE(b->bounds.left < o->bounds.right && o->bounds.left < b->bounds.right &&
                     b->bounds.top < o->bounds.bottom && o->bounds.top < b->bounds.bottom)
            << id << " over " << o->id;
      }
      shown.push_back(b);
    }
    for (PictureButton* b : shown) {
      StringList* menu = GetButtonPopupMenu(b);
      if (menu == nullptr || !b->enabled) continue;
      const uint32_t before = GetButtonMenuChoice(b);
      for (uint32_t k = 1; k <= uint32_t(menu->Count()); ++k) {
        if (menu->Flag2(k) == 0 || menu->Flag0(k) == 0) continue;
        Choose(panel, b->id, k);
        std::string label = b->label;
        label.erase(label.find_last_not_of(' ') + 1);
        const int32_t room = PopupLabelRoom(b);
        EXPECT_LE(TextRunWidth(FittingFont(label.c_str(), room), label.c_str(), label.size()), room)
            << "\"" << label << "\" on popup " << b->id;
      }
      if (before != 0) Choose(panel, b->id, before);
    }
  };
  MissionUnit* bomber = UnitOfKind(10);
  MissionWaypoint* bombing = GetUnitWaypoint(bomber, 2);
  MissionCommand* bomb = FirstCommand(bombing);
  ASSERT_EQ(GetCommandType(bomb), kCommandBombWaypoint);
  std::vector<MissionUnit*> units;
  for (const auto& u : doc_->units) units.push_back(u.get());
  int panels = 0;
  for (MissionUnit* unit : units) {
    for (size_t w = 0; w < unit->waypoints.size(); ++w) {
      MissionWaypoint* waypoint = GetUnitWaypoint(unit, int32_t(w));
      for (int32_t c = 1; waypoint != nullptr && c <= CommandCount(waypoint); ++c) {
        MissionCommand* command = GetWaypointCommand(waypoint, c);
        if (GetCommandPanel(command) == 0) continue;
        CommandPanel* panel = Show(unit, waypoint, command);
        if (panel == nullptr) continue;
        ++panels;
        const std::string what = std::string(KindLongName(unit->kind)) + " " + CommandTypeName(command->type);
        check(panel, what.c_str());
        // An aircraft or helicopter shows the other half of its panel once its start is flipped.
        if (w == 0 && c == 1 && (unit->category == kCategoryAirplane || unit->category == kCategoryHelicopter) &&
            unit->kind != kKindPlayer) {
          const uint32_t box = panel->popupCount + 1;
          PictureButton* start = panel->FindScreenControl(box);
          ASSERT_NE(start, nullptr);
          start->state = start->state == kCheckBoxChecked ? kCheckBoxClear : kCheckBoxChecked;
          panel->HandleControl(box);
          check(panel, (what + ", start flipped").c_str());
        }
      }
    }
  }
  EXPECT_GT(panels, 30);

  std::set<std::string> offered;
  for (uint32_t kind = kKindFriendlySv41; kind <= 24; ++kind) {
    bomber->kind = kind;
    for (uint32_t loadout = 0; loadout < kLoadoutCount; ++loadout) {
      InitializeCommand(bomber)->params[4] = loadout;
      CommandPanel* panel = Show(bomber, bombing, bomb);
      ASSERT_NE(panel, nullptr);
      panel->LoadCommand();
      const std::string what = std::string(KindLongName(kind)) + ", " + LoadoutName(loadout);
      check(panel, what.c_str());
      const StringList* weapons = MenuOf(panel, kBombWeaponButton);
      for (uint32_t line = 1; line <= uint32_t(weapons->Count()); ++line) {
        if (weapons->Flag2(line) != 0) offered.insert(weapons->Line(line));
      }
    }
  }
  EXPECT_TRUE(offered.count("BetAB-500ShP concrete-piercing bomb") != 0);
  EXPECT_TRUE(offered.count("CBU-59B Rockeye") != 0);
}

}  // namespace
