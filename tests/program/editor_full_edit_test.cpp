// A whole editing session on the full sample mission, run by veska-shell: the Mission tab's
// texts and menus, units chosen from the Info tab's list, route commands added, moved and
// deleted in the Unit tab, and every kind of popup of the Initialize and order panels, then the
// mission written out. The file read back must be the sample mission with exactly those edits,
// field by field: an edit lost, a field written that the user never touched, or a unit
// renumbered shows up as a difference.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor_geometry.h"
#include "editor/initialize_panels.h"
#include "editor/mission_document.h"
#include "editor/mission_file.h"
#include "editor/mission_units.h"
#include "fixtures/game_folder.h"
#include "fixtures/temp_folder.h"
#include "platform/settings_file.h"
#include "sample_missions.h"

namespace {

std::string RunShell(const std::string& script, const std::string& out, const std::string& settings,
                     int* status) {
  const std::string scriptPath = out + "/script.txt";
  std::ofstream(scriptPath) << script;
  const std::string command = "'" + std::string(VESKA_TOOLS_FOLDER) + "/veska-shell' --fresh --game '" +
                              fixtures::GameFolder() + "' --out '" + out + "' --settings '" + settings +
                              "' '" + scriptPath + "' 2>&1";
  std::string output;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  for (int c; (c = std::fgetc(pipe)) != EOF;) output += char(c);
  const int s = pclose(pipe);
  *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return output;
}

std::string N(int v) { return std::to_string(v); }
std::string Click(int x, int y) { return "click " + N(x) + " " + N(y) + "\nwait 400\n"; }
// A popup button at (x, y) pressed, the pointer taken off the menu, and the n-th line that can be
// chosen picked with the arrow keys (greyed and hidden lines are passed over).
std::string Pick(int x, int y, int n) {
  return "click " + N(x + 5) + " " + N(y + 5) + "\nwait 300\nmove 620 470\nwait 100\nkey down x" + N(n) +
         "\nwait 100\nkey enter\nwait 500\n";
}
// Row r of the selected unit's route (from 1): the list scrolled to its top, then down until the
// row shows, and the row clicked.
std::string Row(int r) {
  std::string s;
  for (int i = 0; i < 12; ++i) s += "click 16 96\nwait 250\n";
  for (int i = 6; i < r; ++i) s += "click 16 208\nwait 250\n";
  return s + Click(60, 115 + 16 * (std::min(r, 6) - 1));
}
const std::string kMissionTab = Click(40, 13), kUnitTab = Click(97, 13), kInfoTab = Click(160, 13);
const std::string kDelete = Click(170, 132), kMoveUp = Click(170, 153);
// The Unit tab's Add Command button: its menu offers the order commands the unit may take there.
constexpr int kAddX = 164, kAddY = 91;

// The place of a unit among the choosable lines of the Info tab's list: friendly units, then
// enemy ones, each by kind and number.
int InfoLine(const MissionDocument& doc, const MissionUnit* wanted) {
  std::vector<const MissionUnit*> sides[2];
  for (const auto& unit : doc.units) {
    if (unit->category == kCategoryTarget && GetTargetPlace(unit.get()) == 0) continue;
    sides[unit->side != 0 ? 0 : 1].push_back(unit.get());
  }
  int line = 0;
  for (auto& side : sides) {
    std::stable_sort(side.begin(), side.end(), [](const MissionUnit* a, const MissionUnit* b) {
      return a->kind != b->kind ? a->kind < b->kind : a->number < b->number;
    });
    for (const MissionUnit* unit : side) {
      ++line;
      if (unit == wanted) return line;
    }
  }
  return -1;
}
std::string Choose(const MissionDocument& doc, const MissionUnit* unit) {
  return kInfoTab + Pick(46, 33, InfoLine(doc, unit)) + kUnitTab;
}

// Every difference between two documents, one a line; units are matched by id (selecting a
// unit moves it in the drawing order, which is not part of the mission).
std::string Differences(const MissionDocument& want, const MissionDocument& got) {
  std::ostringstream d;
  auto field = [&d](const std::string& where, long long w, long long g) {
    if (w != g) d << where << ": want " << w << ", got " << g << "\n";
  };
  auto text = [&d](const std::string& where, const char* w, const char* g) {
    if (std::strcmp(w, g) != 0) d << where << ": want \"" << w << "\", got \"" << g << "\"\n";
  };
  field("hour", want.hour, got.hour);
  field("minute", want.minute, got.minute);
  field("weather", want.weather, got.weather);
  field("target area", want.targetArea, got.targetArea);
  for (uint32_t c = 0; c < kObjectiveClasses; ++c) field("required " + N(int(c)), want.requiredCounts[c], got.requiredCounts[c]);
  text("name", want.name, got.name);
  text("briefing", want.briefing, got.briefing);
  text("notes", want.notes, got.notes);
  field("next id", want.nextUnitId, got.nextUnitId);
  field("units", long(want.units.size()), long(got.units.size()));
  for (const auto& w : want.units) {
    const MissionUnit* g = FindMissionUnitById(got, w->id);
    const std::string u = "unit " + N(int(w->id)) + " (" + KindLongName(w->kind) + ")";
    if (g == nullptr) {
      d << u << ": missing\n";
      continue;
    }
    field(u + " category", w->category, g->category);
    field(u + " kind", w->kind, g->kind);
    field(u + " number", w->number, g->number);
    field(u + " icon", IconFor(w.get(), false), IconFor(g, false));
    field(u + " side", w->side, g->side);
    field(u + " fixed", w->fixed, g->fixed);
    field(u + " objective", w->objectiveClass, g->objectiveClass);
    text(u + " armament", w->text, g->text);
    field(u + " appearance", w->appearance, g->appearance);
    field(u + " place items", w->placeItems, g->placeItems);
    field(u + " waypoints", long(w->waypoints.size()), long(g->waypoints.size()));
    for (size_t i = 0; i < std::min(w->waypoints.size(), g->waypoints.size()); ++i) {
      const MissionWaypoint& ww = *w->waypoints[i];
      const MissionWaypoint& gw = *g->waypoints[i];
      const std::string p = u + " waypoint " + N(int(i));
      field(p + " x", ww.mapX, gw.mapX);
      field(p + " y", ww.mapY, gw.mapY);
      field(p + " world x", ww.worldX, gw.worldX);
      field(p + " world z", ww.worldZ, gw.worldZ);
      field(p + " commands", long(ww.commands.size()), long(gw.commands.size()));
      for (size_t k = 0; k < std::min(ww.commands.size(), gw.commands.size()); ++k) {
        const MissionCommand& wc = *ww.commands[k];
        const MissionCommand& gc = *gw.commands[k];
        const std::string c = p + " command " + N(int(k + 1)) + " (" + CommandTypeName(wc.type) + ")";
        field(c + " type", wc.type, gc.type);
        for (int s = 1; s <= kCommandSlots; ++s) field(c + " [" + N(s) + "]", wc.params[s], gc.params[s]);
        field(c + " landing base", wc.landingBase, gc.landingBase);
      }
    }
  }
  for (const auto& g : got.units) {
    if (FindMissionUnitById(want, g->id) == nullptr) d << "unit " << g->id << ": not in the mission edited\n";
  }
  return d.str();
}

MissionCommand* Cmd(MissionUnit* unit, int waypoint, int n) {
  return GetWaypointCommand(GetUnitWaypoint(unit, waypoint), n);
}

TEST(EditorFullEdit, EveryTabAndPanelEditReachesTheSavedMissionAndNothingElseChanges) {
  fixtures::TempFolder folder;
  // The settings of a first start without the start movies (a file too long to be taken).
  const std::string settings = folder.path() + "/damaged.cfg";
  std::ofstream(settings) << std::string(kSettingsFileBytes + 100, 'x');

  // The mission as it will be: the sample, with each edit applied as the script makes it.
  MissionDocument want;
  ASSERT_TRUE(BuildSampleMission(SampleMission::Full, &want));
  MissionUnit* falcon = FindMissionUnit(want, kCategoryAirplane, 10, -1);
  MissionUnit* fishbed = FindMissionUnit(want, kCategoryAirplane, kKindMig21, -1);
  MissionUnit* airStart = FindMissionUnit(want, kCategoryAirplane, 16, -1);
  MissionUnit* ship = FindMissionUnit(want, kCategoryShip, kKindFreighter, -1);
  MissionUnit* columns[2] = {};
  for (const auto& unit : want.units) {
    if (unit->category == kCategoryColumn) columns[unit->side != 0 ? 1 : 0] = unit.get();
  }
  ASSERT_TRUE(falcon && fishbed && airStart && ship && columns[0] && columns[1]);
  ASSERT_EQ(ship->side, 0);

  // From the main menu: the editor, the full sample mission through the Load dialog.
  std::string script =
      "wait 200\nkey m\nwait 1500\nclick 530 12\nwait 800\nclick 170 191\nwait 300\nclick 480 329\nwait 1500\n";

  // Mission tab: the name replaced, the briefing and the notes added to, the start time, the
  // weather, the target area and the secondary targets required.
  script += kMissionTab + Click(100, 36) + "key end\nkey backspace x50\ntype Operation Iron Gate\nwait 200\n";
  SetMissionName(want, "Operation Iron Gate");
  script += Click(90, 280) + "key down x20\nkey end\ntype  Strike before dawn.\nwait 200\n";
  SetMissionBriefing(want, (std::string(want.briefing) + " Strike before dawn.").c_str());
  script += Click(100, 261) + Click(90, 280) + "key down x20\nkey end\ntype  The Falcon flies alone.\nwait 200\n";
  SetMissionNotes(want, (std::string(want.notes) + " The Falcon flies alone.").c_str());
  script += Pick(68, 70, 15) + Pick(126, 70, 5) + Pick(67, 92, 4);
  SetMissionStartTime(want, 14, 40);
  SetMissionWeather(want, 4);
  script += Pick(45, 49, 9);
  SetTargetArea(want, 20);
  MissionUnit* marker = FindMissionUnitById(want, kTargetMarkerId);
  ASSERT_NE(marker, nullptr);
  SetObjectiveClass(marker, 0);
  SetTargetPlace(marker, 20);
  // The secondary targets' menu counts down from all of them to none: one fewer is required.
  const uint32_t secondaries = CountObjectiveItems(want, 2);
  ASSERT_GE(secondaries, 2u);
  ASSERT_NE(GetRequiredCount(want, 2), secondaries - 1);
  // (The target area's choice selected the marker and turned to the Unit tab.)
  script += kMissionTab + Pick(49, 158, 2);
  SetRequiredCount(want, 2, secondaries - 1);

  // The Falcon's route: its takeoff clearance, the climb's altitude, speed and heading, the
  // heading moved above the speed, a Set Aggressiveness added at the climb, its bombing and its
  // landing.
  script += Choose(want, falcon) + Row(3) + Click(59, 275);
  Cmd(falcon, 0, 2)->params[1] ^= 1u;
  script += Row(5) + Pick(72, 267, 3) + Pick(131, 267, 3);
  Cmd(falcon, 1, 1)->params[1] = 3;
  Cmd(falcon, 1, 1)->params[2] = 5;
  script += Row(6) + Pick(68, 267, 4) + Pick(127, 267, 1);
  Cmd(falcon, 1, 2)->params[1] = 3;
  Cmd(falcon, 1, 2)->params[2] = 3;
  script += Row(7) + Pick(61, 267, 4) + Pick(111, 267, 3);
  Cmd(falcon, 1, 3)->params[1] = 90;
  Cmd(falcon, 1, 3)->params[2] = 150;
  script += kMoveUp;
  std::swap(falcon->waypoints[1]->commands[1], falcon->waypoints[1]->commands[2]);
  // At a waypoint of its own, an aircraft with a takeoff and a landing is offered Set Altitude,
  // Set Speed, Set Heading, Explode, Bomb Waypoint, Set Timer, the two endings, Wait Near and
  // then Set Aggressiveness; the new command goes first at the waypoint.
  script += Row(4) + Pick(kAddX, kAddY, 10) + Pick(20, 284, 1);
  MissionCommand* aggressive = AddCommand(want, falcon->waypoints[1].get(), kCommandSetAggressiveness, 1);
  ASSERT_NE(aggressive, nullptr);
  aggressive->params[1] = 3;
  // Rows now: the start (1-3), the climb (4-8), the bombing (9, 10), the landing (11).
  script += Row(10) + Pick(54, 267, 1) + Pick(130, 288, 3);
  Cmd(falcon, 2, 1)->params[1] = 0;
  Cmd(falcon, 2, 1)->params[2] = 2;
  int tarsley = 0;
  for (uint32_t b = 1; b <= 2; ++b) tarsley += LandingStatus(want, falcon->kind, b, falcon) == kBaseFree ? 1 : 0;
  script += Row(11) + Pick(56, 248, tarsley) + Click(45, 273);
  MissionCommand* land = Cmd(falcon, 3, 1);
  land->landingBase = 2;
  land->params[1] ^= 1u;
  MapPoint tarsleyPoint{};
  ASSERT_TRUE(BaseStartPoint(want, 2, &tarsleyPoint));
  SetWaypointPosition(falcon->waypoints[3].get(), tarsleyPoint.x, tarsleyPoint.y);
  // Its Initialize panel: the loadout, the appearance chance.
  script += Row(2) + Pick(6, 342, 1) + Pick(72, 365, 3);
  InitializeCommand(falcon)->params[4] = 0;
  SetArmamentText(falcon);
  falcon->appearance = 60;
  // Its start moved from Tarsley to Brennick: a free parking place there, the unit on the base.
  int brennick = 0;
  for (uint32_t b = 1; b <= 3; ++b) {
    const bool offered = b == 2 || BaseAvailability(want, falcon->kind, b, falcon) == kBaseFree;
    brennick += offered && (b != 1 || CanUseCarrier(falcon->kind)) ? 1 : 0;
  }
  script += Pick(103, 418, brennick);
  uint32_t base = 3, place = InitializeCommand(falcon)->params[2];
  SettleBaseStart(want, falcon, &base, &place);
  ASSERT_EQ(base, 3u);
  InitializeCommand(falcon)->params[1] = base;
  InitializeCommand(falcon)->params[2] = place;
  MapPoint brennickPoint{};
  ASSERT_TRUE(BaseStartPoint(want, 3, &brennickPoint));
  SetWaypointPosition(falcon->waypoints[0].get(), brennickPoint.x, brennickPoint.y);

  // The Fishbed waits for friendly S/V-41 number 1 to come closer than before, no longer sets its
  // aggressiveness, and waits for a different time.
  script += Choose(want, fishbed) + Row(5) + Pick(54, 267, 3) + Pick(130, 288, 3) + Pick(106, 309, 5);
  MissionCommand* wait = Cmd(fishbed, 1, 1);
  wait->params[1] = kKindFriendlySv41;
  wait->params[2] = 2;
  wait->params[3] = 1;
  wait->params[4] = 4;
  script += Row(6) + kDelete;
  RemoveCommandAt(fishbed->waypoints[1].get(), 2);
  script += Row(7) + Pick(38, 277, 4) + Pick(122, 277, 3) + Pick(38, 308, 1);
  MissionCommand* timer = Cmd(fishbed, 2, 1);
  timer->params[1] = 3;
  timer->params[2] = 4;
  timer->params[3] = 0;

  // The air-started aircraft of kind 16 becomes the next kind; the first freighter changes side.
  script += Choose(want, airStart) + Row(2) + Pick(100, 266, 10);
  SetMissionUnitKind(want, airStart, 17);
  SetArmamentText(airStart);
  script += Choose(want, ship) + Row(2) + Pick(78, 266, 1);
  SetUnitSide(ship, 1);
  SetObjectiveClass(ship, 0);  // an objective belongs to a side: a change of side clears it

  // The enemy column explodes bigger; the friendly one shells its road waypoint.
  script += Choose(want, columns[0]) + Row(5) + Pick(97, 267, 2);
  Cmd(columns[0], 1, 2)->params[1] = 2;
  // A column is offered Set Speed, Set Heading, Explode, then Shell Waypoint.
  script += Choose(want, columns[1]) + Row(3) + Pick(kAddX, kAddY, 4);
  ASSERT_NE(AddCommand(want, columns[1]->waypoints[1].get(), kCommandShellWaypoint, 1), nullptr);

  script += "save edited.msn\nwait 200\n";
  int status = -1;
  const std::string output = RunShell(script, folder.path(), settings, &status);
  ASSERT_EQ(status, 0) << output;
  EXPECT_EQ(output.find(" beep"), std::string::npos) << "an edit was refused:\n" << output;
  MissionDocument got;
  std::string error;
  ASSERT_TRUE(ReadMissionFile((folder.path() + "/edited.msn").c_str(), &got, &error)) << error;
  EXPECT_EQ(Differences(want, got), "");
}

}  // namespace
