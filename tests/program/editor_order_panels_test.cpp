// The order commands' panels as a player reaches them, run by veska-shell: the full sample
// mission loaded through the editor's file dialog, a unit chosen from the Info tab's list, a
// command's row clicked in the Unit tab; each panel opens in its slot below the route list, a
// popup menu opens over the map, and the screens match their golden pictures (the side panel and
// the menu beside it, kept at half size in golden/shell/).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "fixtures/golden_png.h"
#include "fixtures/temp_folder.h"
#include "platform/settings_file.h"
#include "shell_script.h"

namespace {

struct ShellRun {
  int status = -1;
  std::vector<std::string> events;  // "open 41 mission-editor", "shot x.png", ...
};

ShellRun RunShell(const std::string& script, const std::string& out, const std::string& settings) {
  ShellRun run;
  run.events = shell_script::RunShell(script, out, "--settings '" + settings + "'", &run.status);
  return run;
}

using shell_script::Joined;

// The side panel, and for a menu what opens beside it over the map.
fixtures::RgbPicture LeftPart(const fixtures::RgbPicture& screen, int width) {
  fixtures::RgbPicture part;
  part.width = width;
  part.height = screen.height;
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < part.width; ++x) part.pixels.push_back(screen.pixels[size_t(y) * size_t(screen.width) + size_t(x)]);
  }
  return part;
}

// From the main menu: the editor, the full sample mission through the Load dialog.
constexpr const char* kLoadFullMission =
    "wait 200\nkey m\nwait 1500\n"
    "click 530 12\nwait 800\nclick 170 191\nwait 300\nclick 480 329\nwait 1500\n";
// The Info tab's unit list, a unit of it, then the Unit tab.
std::string ChooseUnit(int x, int y) {
  return "click 160 13\nwait 500\nclick 100 41\nwait 800\nclick " + std::to_string(x) + " " +
         std::to_string(y) + "\nwait 500\nclick 97 13\nwait 800\n";
}
// A row of the route list (1 to 6) and the scroll-down button.
std::string Row(int n) { return "click 60 " + std::to_string(107 + 16 * (n - 1) + 8) + "\nwait 500\n"; }
constexpr const char* kScrollDown = "click 85 211\nwait 250\n";

TEST(EditorOrderPanels, PanelsOpenBelowTheRouteAndTheirMenusOverTheMap) {
  fixtures::TempFolder folder;
  // The settings of a first start without the start movies (a file too long to be taken).
  const std::string settings = folder.path() + "/damaged.cfg";
  std::ofstream(settings) << std::string(kSettingsFileBytes + 100, 'x');
  std::string script = kLoadFullMission;
  // The F-16C Falcon: its Set Altitude with the most's menu open, then 10k BALT chosen; its Bomb
  // Waypoint below the scrolled list.
  script += ChooseUnit(60, 278) + Row(5) + "click 156 275\nwait 500\nshot order_altitude_menu\n" +
            "click 170 323\nwait 500\nshot order_altitude\n";
  for (int i = 0; i < 4; ++i) script += kScrollDown;
  script += Row(5) + "shot order_bomb\n";
  // The MiG-21 Fishbed: its Wait Near for any friendly unit, and its Set Timer.
  script += ChooseUnit(376, 170) + Row(5) + "shot order_wait_near\n";
  for (int i = 0; i < 2; ++i) script += kScrollDown;
  script += Row(6) + "shot order_timer\n";
  const ShellRun run = RunShell(script, folder.path(), settings);
  ASSERT_EQ(run.status, 0) << Joined(run.events);
  // Each panel opened in its slot, in the order the rows were clicked.
  size_t at = 0;
  for (const char* wanted : {"open 41 mission-editor", "shot order_altitude_menu.png", "shot order_altitude.png",
                             "close 41 mission-editor", "open 44 mission-editor", "shot order_bomb.png",
                             "open 43 mission-editor", "shot order_wait_near.png", "close 43 mission-editor",
                             "open 42 mission-editor", "shot order_timer.png"}) {
    while (at < run.events.size() && run.events[at] != wanted) ++at;
    ASSERT_LT(at, run.events.size()) << wanted << " is missing or out of order in\n" << Joined(run.events);
  }
  for (const char* name : {"order_altitude_menu", "order_altitude", "order_bomb", "order_wait_near", "order_timer"}) {
    SCOPED_TRACE(name);
    fixtures::RgbPicture screen;
    ASSERT_TRUE(fixtures::ReadRgbPng(folder.path() + "/" + name + ".png", &screen));
    const int width = std::string(name) == "order_altitude_menu" ? 224 : 192;
    fixtures::ExpectMatchesGoldenRgbPng(LeftPart(screen, width), fixtures::GoldenFolder(__FILE__) + "/shell", name);
  }
}

}  // namespace
