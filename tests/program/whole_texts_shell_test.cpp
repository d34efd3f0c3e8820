// Texts of the shell and the editor whole and in their places, as veska-shell shows the screens
// to a player's clicks: the parts of each screen where a text ran out of its box, over another
// or off the screen are compared with their golden pictures (golden/whole_texts/, at half size,
// every pixel alike; VESKA_UPDATE_GOLDEN=1 writes them anew after a deliberate change).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fixtures/golden_png.h"
#include "fixtures/temp_folder.h"
#include "platform/settings_file.h"
#include "shell_script.h"

namespace {

using shell_script::Joined;

// A part of a shot: its rectangle on the 640 x 480 screen (even, so that the halved golden
// picture keeps its pixels' blocks) and the golden picture it is held to.
struct Part {
  const char* shot;
  int x, y, width, height;
  const char* golden;
};

struct ShellRun {
  const char* what;
  const char* script;
  std::vector<Part> parts;
};

fixtures::RgbPicture Cut(const fixtures::RgbPicture& p, const Part& part) {
  fixtures::RgbPicture out;
  out.width = part.width;
  out.height = part.height;
  for (int y = part.y; y < part.y + part.height; ++y)
    for (int x = part.x; x < part.x + part.width; ++x) out.pixels.push_back(p.pixels[size_t(y) * size_t(p.width) + size_t(x)]);
  return out;
}

TEST(WholeTexts, ShellAndEditorTextsStandWholeInTheirPlaces) {
  fixtures::TempFolder folder;
  // A settings file the game can't take: it starts with the defaults and without the movies.
  std::ofstream(folder.path() + "/damaged.cfg") << std::string(kSettingsFileBytes + 100, 'x');
  const std::string settings = "--settings '" + folder.path() + "/damaged.cfg'";
  const ShellRun runs[] = {
      {"the credits, the whiteboard and the pilot record",
       // The credits' window once the strip fills it; the whiteboard's lesson tabs, the first
       // pressed; the notebook's tabs beside the pilot record; a name longer than the kill
       // tally's box and than the dossier's name field.
       "wait 200\nclick 600 160\nwait 23000\nshot credits\nclick 550 54\nwait 500\n"
       "click 390 130\nwait 1200\nshot whiteboard\nkey escape\nwait 600\n"
       "key enter\nwait 1200\nmove 300 200\nwait 200\nshot notebook\n"
       "click 500 200\nwait 200\nkey end\nkey backspace x9\ntype Alexander Featherstonehaugh-Wolfe\n"
       "wait 300\nclick 270 319\nwait 400\nshot kills\nclick 270 283\nwait 400\nshot dossier\n",
       {{"credits", 470, 130, 170, 160, "credits_window"},
        {"whiteboard", 80, 14, 544, 32, "whiteboard_tabs"},
        {"notebook", 620, 150, 20, 310, "notebook_tabs"},
        {"kills", 436, 180, 192, 30, "kill_tally_long_name"},
        {"dossier", 436, 180, 192, 30, "dossier_long_name"}}},
      {"a mission file's briefing",
       // The theatre's mission-file type, the briefing, Strait Sweep chosen in the Load Mission
       // window: its briefing on page 1 and its notes on page 2.
       "wait 200\nkey enter\nwait 1200\nclick 95 354\nwait 400\nclick 337 390\nwait 400\n"
       "click 95 390\nwait 600\nclick 337 354\nwait 800\nclick 170 256\nwait 100\n"
       "click 480 329\nwait 800\nmove 300 200\nwait 200\nshot sweep_1\n"
       "click 606 432\nwait 600\nmove 300 200\nwait 200\nshot sweep_2\n",
       {{"sweep_1", 436, 148, 192, 290, "mission_file_briefing"},
        {"sweep_2", 436, 148, 192, 290, "mission_file_notes"}}},
      {"the mission editor",
       // The Mission tab's start time and the map's zoom and scale; an aircraft added on the
       // map with three targetting orders in its route; its Info tab.
       "wait 200\nkey m\nwait 1000\nshot editor\nclick 320 12\nwait 200\nclick 520 300\nwait 500\n"
       "click 170 98\nwait 500\nclick 230 318\nwait 500\nclick 170 98\nwait 500\nclick 230 336\n"
       "wait 500\nclick 170 98\nwait 500\nclick 230 372\nwait 500\nshot editor_route\n"
       "click 160 13\nwait 500\nshot editor_info\n",
       {{"editor", 0, 64, 186, 24, "editor_start_time"},
        {"editor", 192, 440, 80, 40, "editor_zoom"},
        {"editor", 512, 440, 128, 40, "editor_scale"},
        {"editor_route", 0, 100, 186, 120, "editor_route"},
        {"editor_info", 0, 24, 192, 456, "editor_info"}}},
  };
  const std::string golden = fixtures::GoldenFolder(__FILE__) + "/whole_texts";
  for (const ShellRun& run : runs) {
    SCOPED_TRACE(run.what);
    int status = -1;
    const std::vector<std::string> events = shell_script::RunShell(run.script, folder.path(), settings, &status);
    ASSERT_EQ(status, 0) << Joined(events);
    for (const Part& part : run.parts) {
      SCOPED_TRACE(part.golden);
      fixtures::RgbPicture shot;
      ASSERT_TRUE(fixtures::ReadRgbPng(folder.path() + "/" + part.shot + ".png", &shot)) << Joined(events);
      fixtures::ExpectMatchesGoldenRgbPng(Cut(shot, part), golden, part.golden, 0);
    }
  }
}

}  // namespace
