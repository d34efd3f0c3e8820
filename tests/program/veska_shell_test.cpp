// The shell as veska-shell runs it on the headless back end: scripts of keys and clicks reach
// every screen of the menu shell, the screens open and close in the order the user's choices
// ask for, and each screen's picture matches its golden picture (kept at half size in
// golden/shell/; VESKA_UPDATE_GOLDEN=1 writes them anew after a deliberate change of the art).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "fixtures/golden_png.h"
#include "fixtures/temp_folder.h"
#include "sim/flight_record.h"
#include "flight/replay_file.h"
#include "graphics/hardware_output.h"
#include "platform/settings_file.h"
#include "shell_script.h"

namespace {

using shell_script::InOrder;
using shell_script::Joined;
using shell_script::ShellTool;

std::string GoldenShellFolder() { return fixtures::GoldenFolder(__FILE__) + "/shell"; }

struct ShellRun {
  int status = -1;
  std::vector<std::string> events;  // "open 20 main-menu", "close 1 shell-frame", "shot x.png"
};

// Runs the tool on a fresh scratch copy of the game folder; the pictures go to `out`.
ShellRun RunShell(const std::string& script, const std::string& out, const std::string& extra) {
  ShellRun run;
  run.events = shell_script::RunShell(script, out, extra, &run.status);
  return run;
}

bool Contains(const std::vector<std::string>& events, const std::string& e) {
  for (const std::string& x : events) {
    if (x == e) return true;
  }
  return false;
}

class ShellRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    // A settings file the game can't take (longer than any): it starts with the defaults, and
    // without the movies, which only a missing file brings.
    std::ofstream(folder_.path() + "/damaged.cfg") << std::string(kSettingsFileBytes + 100, 'x');
  }
  std::string Damaged() const { return "--settings '" + folder_.path() + "/damaged.cfg'"; }
  fixtures::TempFolder folder_;
};

// The start as a new player sees it: with no settings file the logo and intro movies play, the
// main menu follows; from it the shell frame with the pilot record, and back; the window's close
// button then quits in order and writes the settings file.
TEST_F(ShellRunner, StartMoviesThenMainMenuThenPilotRecordAndBack) {
  const std::string script =
      "wait 1500\nshot start_movie\nwait 30000\nshot main_menu\n"
      "click 520 120\nwait 1500\nshot pilot_record\nkey escape\nwait 800\nclose\nwait 200\n";
  const std::string settings = folder_.path() + "/out.cfg";
  const ShellRun run = RunShell(script, folder_.path(), "--settings-out '" + settings + "'");
  ASSERT_EQ(run.status, 0) << Joined(run.events);
  std::string missing;
  EXPECT_TRUE(InOrder(run.events,
                      {"shot start_movie.png", "open 20 main-menu", "shot main_menu.png",
                       "close 20 main-menu", "open 1 shell-frame", "open 12 pilot-record",
                       "shot pilot_record.png", "close 1 shell-frame", "open 20 main-menu",
                       "close 20 main-menu", "quit"},
                      &missing))
      << missing << " is missing or out of order in\n" << Joined(run.events);
  // The movie shows a picture (not the black of a screen between screens).
  fixtures::RgbPicture movie;
  ASSERT_TRUE(fixtures::ReadRgbPng(folder_.path() + "/start_movie.png", &movie));
  int64_t lit = 0;
  for (uint32_t p : movie.pixels) lit += p != 0;
  EXPECT_GT(lit, int64_t(movie.pixels.size()) / 4);
  for (const char* name : {"main_menu", "pilot_record"}) {
    fixtures::RgbPicture picture;
    ASSERT_TRUE(fixtures::ReadRgbPng(folder_.path() + "/" + name + ".png", &picture)) << name;
    fixtures::ExpectMatchesGoldenRgbPng(picture, GoldenShellFolder(), name);
  }
  std::ifstream saved(settings, std::ios::binary | std::ios::ate);
  EXPECT_EQ(int64_t(saved.tellg()), int64_t(kSettingsFileBytes));
}

// The main menu's keys and objects, each from a fresh start: where it leads, or that it stays.
TEST_F(ShellRunner, MainMenuKeysAndObjects) {
  struct Case {
    const char* what;
    const char* script;
    std::vector<std::string> then;  // after "open 20 main-menu"
    const char* never;              // an event that must not happen ("" none)
  };
  const Case cases[] = {
      {"Enter", "wait 200\nkey enter\nwait 500\n", {"close 20 main-menu", "open 1 shell-frame"}, ""},
      {"C", "wait 200\nkey c\nwait 500\n", {"close 20 main-menu", "open 1 shell-frame"}, ""},
      {"Escape alone stays", "wait 200\nkey escape\nwait 500\n", {"close 20 main-menu", "quit"},
       "open 1 shell-frame"},
      {"Shift+Escape quits", "wait 200\nkey escape shift\nwait 5000\n", {"close 20 main-menu", "quit"}, ""},
      {"M opens the mission editor, Escape comes back", "wait 200\nkey m\nwait 500\nkey escape\nwait 500\n",
       {"close 20 main-menu", "open 21 mission-editor", "close 21 mission-editor", "open 20 main-menu"}, ""},
      {"the desk map", "wait 200\nclick 200 250\nwait 500\n", {"close 20 main-menu", "open 21 mission-editor"}, ""},
      {"the flight-deck door", "wait 200\nclick 520 120\nwait 500\n", {"open 1 shell-frame", "open 12 pilot-record"}, ""},
      {"the notice board", "wait 200\nclick 600 160\nwait 500\n", {"open 14 credits"}, ""},
      {"the terminal", "wait 200\nclick 60 220\nwait 500\n", {"open 19 replay-library"}, ""},
      {"the exit door", "wait 200\nclick 184 140\nwait 5000\n", {"close 20 main-menu", "quit"}, ""},
      {"credits back", "wait 200\nclick 600 160\nwait 500\nclick 550 54\nwait 500\n",
       {"open 14 credits", "close 14 credits", "open 20 main-menu"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ShellRun run = RunShell(c.script, folder_.path(), Damaged());
    ASSERT_EQ(run.status, 0) << Joined(run.events);
    std::vector<std::string> wanted = {"open 20 main-menu"};
    wanted.insert(wanted.end(), c.then.begin(), c.then.end());
    std::string missing;
    EXPECT_TRUE(InOrder(run.events, wanted, &missing)) << missing << " in\n" << Joined(run.events);
    if (c.never[0] != '\0') {
      EXPECT_FALSE(Contains(run.events, c.never)) << Joined(run.events);
    }
  }
}

// Every screen of the menu shell reached by the user's own clicks, and its picture.
TEST_F(ShellRunner, EveryScreenMatchesItsGoldenPicture) {
  // Replays for the library: two readable ones, one cut short, and the last flight's (never
  // listed).
  const std::string replays = folder_.path() + "/replays";
  ASSERT_TRUE(folder_.MakeFolders("replays"));
  auto record = std::make_unique<FlightRecord>();
  for (const auto& [name, text] :
       std::vector<std::pair<std::string, std::string>>{
           {"bravo", "Carrier landing at dusk."},
           {"Alpha strike", "Low-level strike on the river bridge, two SAM sites on the way in."},
           {"__lastreplay__", "the last flight"}}) {
    ASSERT_EQ(WriteReplayFile(record.get(), nullptr, text.c_str(), (replays + "/" + name + ".rpl").c_str()), 1);
  }
  std::ofstream(replays + "/Damaged.rpl") << "short";
  const std::string script =
      "wait 200\nmove 560 240\nwait 300\nshot main_menu_printer\n"
      "key enter\nwait 1200\n"
      "click 270 319\nwait 400\nshot record_kills\n"
      "click 270 355\nwait 400\nshot record_awards\n"
      "click 270 391\nwait 400\nshot record_top_tours\n"
      "click 150 319\nwait 800\nshot preferences_detail\n"
      "click 270 319\nwait 400\nshot preferences_difficulty\n"
      "click 270 355\nwait 400\nshot preferences_preferences\n"
      "move 30 400\nwait 800\nshot frame_exit_switch\n"
      "click 633 420\nwait 800\nshot squadron_chooser\n"
      "click 90 210\nwait 800\n"
      "click 633 360\nwait 1200\nshot replay_library\n"
      "key down x2\nwait 300\nshot replay_library_unreadable\n"
      "key escape\nwait 500\nkey escape\nwait 500\n"
      "click 600 160\nwait 3000\nshot credits\n"
      "open 18\nwait 1200\nshot save_replay\n";
  const ShellRun run = RunShell(script, folder_.path(), Damaged() + " --replays '" + replays + "'");
  ASSERT_EQ(run.status, 0) << Joined(run.events);
  std::string missing;
  EXPECT_TRUE(InOrder(run.events,
                      {"open 20 main-menu", "open 1 shell-frame", "open 12 pilot-record",
                       "open 13 preferences", "open 47 squadron-chooser", "open 1 shell-frame",
                       "open 19 replay-library", "open 1 shell-frame", "open 20 main-menu",
                       "open 14 credits", "open 18 save-replay"},
                      &missing))
      << missing << " in\n" << Joined(run.events);
  for (const char* name :
       {"main_menu_printer", "record_kills", "record_awards", "record_top_tours",
        "preferences_detail", "preferences_difficulty", "preferences_preferences",
        "frame_exit_switch", "squadron_chooser", "replay_library", "replay_library_unreadable",
        "credits", "save_replay"}) {
    SCOPED_TRACE(name);
    fixtures::RgbPicture picture;
    ASSERT_TRUE(fixtures::ReadRgbPng(folder_.path() + "/" + name + ".png", &picture));
    fixtures::ExpectMatchesGoldenRgbPng(picture, GoldenShellFolder(), name);
  }
}

// In the mission editor's Info tab, units chosen from its list show their photographs: an
// airbase seen across its field, the player's S/V-41 in flight.
TEST_F(ShellRunner, EditorInfoTabShowsTheChosenUnitsPhotograph) {
  // The list opens under its button; its lines are 18 pixels apart from y 62.
  const std::string choose = "down 110 40\nwait 200\nmove 100 %d\nwait 100\nup 100 %d\nwait 500\n";
  auto line = [&](int y) {
    char text[128];
    std::snprintf(text, sizeof text, choose.c_str(), y, y);
    return std::string(text);
  };
  const std::string script = "wait 300\nkey m\nwait 1000\nclick 160 13\nwait 500\n" + line(62) +
                             "shot editor_info_airbase\n" + line(188) + "shot editor_info_sv41\n";
  const ShellRun run = RunShell(script, folder_.path(), Damaged());
  ASSERT_EQ(run.status, 0) << Joined(run.events);
  std::string missing;
  EXPECT_TRUE(InOrder(run.events, {"open 21 mission-editor", "open 26 mission-editor"}, &missing))
      << missing << " in\n" << Joined(run.events);
  for (const char* name : {"editor_info_airbase", "editor_info_sv41"}) {
    SCOPED_TRACE(name);
    fixtures::RgbPicture picture;
    ASSERT_TRUE(fixtures::ReadRgbPng(folder_.path() + "/" + name + ".png", &picture));
    fixtures::ExpectMatchesGoldenRgbPng(picture, GoldenShellFolder(), name);
  }
}

// The pilot's name, callsign and notes are kept when the page changes and saved at the end; a
// hidden name gives its portrait; a field emptied by the user does not erase the pilot's name.
TEST_F(ShellRunner, PilotEditsAreCommittedOnPageChangeAndSaved) {
  struct Case {
    const char* what;
    const char* script;
    const char* name;
    int portrait;
  };
  const Case cases[] = {
      {"a new name", "click 500 200\nkey end\nkey backspace x12\ntype Rell Varga\n", "Rell Varga", 0},
      {"a hidden name", "click 500 200\nkey end\nkey backspace x12\ntype Tovi Lanck\n", "Tovi Lanck", 4},
      {"an emptied name", "click 500 200\nkey end\nkey backspace x12\n", "New Pilot", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string settings = folder_.path() + "/out.cfg";
    std::remove(settings.c_str());
    const std::string script = std::string("wait 200\nkey enter\nwait 1200\n") + c.script +
                               "wait 300\nclick 270 319\nwait 300\nclick 270 283\nwait 300\n";
    const ShellRun run = RunShell(script, folder_.path(), Damaged() + " --settings-out '" + settings + "'");
    ASSERT_EQ(run.status, 0) << Joined(run.events);
    fixtures::TempFolder read;
    std::ifstream from(settings, std::ios::binary);
    std::ofstream(read.path() + "/Veska.cfg", std::ios::binary) << from.rdbuf();
    LoadSettings();
    EXPECT_STREQ(gSettings.pilot.name, c.name);
    EXPECT_EQ(gSettings.pilot.portrait, c.portrait);
  }
}

// The pilot record's portrait, reset prompt and roster slots, by clicks and keys: what the
// settings file holds afterwards. Escape on the reset prompt answers it and never leaves the
// frame.
TEST_F(ShellRunner, PilotRecordPortraitResetAndSlots) {
  const std::string portraitTwice = "click 556 220\nwait 100\nclick 556 220\nwait 100\n";
  const std::string renameSlotTwo =
      "click 510 439\nwait 200\nclick 500 200\nkey end\nkey backspace x12\ntype Sel Harrow\nwait 200\n";
  struct Case {
    const char* what;
    std::string script;
    int32_t pilot;        // the current pilot's slot afterwards
    int32_t portrait;     // the current pilot's portrait
    const char* slotTwo;  // the name kept in roster slot 2
  };
  const Case cases[] = {
      {"the portrait cycles", portraitTwice + portraitTwice, 1, 4, "New Pilot"},
      {"R, then Escape cancels", portraitTwice + "key r\nwait 300\nkey escape\nwait 300\n", 1, 2, "New Pilot"},
      {"R, then CONFIRM resets", portraitTwice + "key r\nwait 300\nclick 270 424\nwait 300\n", 1, 0, "New Pilot"},
      {"slot 2 renamed, then slot 1", renameSlotTwo + "click 493 439\nwait 300\n", 1, 0, "Sel Harrow"},
      {"slot 2 renamed and kept", renameSlotTwo, 2, 0, "Sel Harrow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string settings = folder_.path() + "/out.cfg";
    std::remove(settings.c_str());
    const ShellRun run = RunShell("wait 200\nkey enter\nwait 1200\n" + c.script, folder_.path(),
                                  Damaged() + " --settings-out '" + settings + "'");
    ASSERT_EQ(run.status, 0) << Joined(run.events);
    EXPECT_EQ(std::count(run.events.begin(), run.events.end(), "open 20 main-menu"), 1)
        << Joined(run.events);
    fixtures::TempFolder read;
    std::ifstream from(settings, std::ios::binary);
    std::ofstream(read.path() + "/Veska.cfg", std::ios::binary) << from.rdbuf();
    LoadSettings();
    EXPECT_EQ(gSettings.currentPilotNumber, c.pilot);
    EXPECT_EQ(gSettings.pilot.portrait, c.portrait);
    const char* slotTwo = c.pilot == 2 ? gSettings.pilot.name : gSettings.roster[1].name;
    EXPECT_STREQ(slotTwo, c.slotTwo);
  }
}

// The preferences write their settings bytes as each control is clicked: every check box once
// (from the defaults each turns over), one item of each radio group, the OpenGL box (offered
// where OpenGL can be loaded), two level scales. SET DEFAULTS then puts every one back.
TEST_F(ShellRunner, PreferencesWriteTheirBytesPerControlAndSetDefaultsRestoresThem) {
  struct Box {
    int32_t page, x, y;
  };
  // The controls' boxes by page (their places on the notebook page).
  const Box checks[] = {{0, 444, 215}, {0, 444, 231}, {0, 530, 215}, {0, 530, 231},
                        {1, 443, 215}, {1, 526, 215}, {1, 443, 231}, {1, 443, 262},
                        {1, 443, 278}, {1, 510, 262}, {1, 510, 278}, {1, 573, 262},
                        {1, 573, 278}, {1, 443, 428}, {2, 443, 205}, {2, 443, 221},
                        {2, 531, 221}, {2, 443, 412}, {2, 443, 435}};
  const Box radios[] = {{0, 447, 270},  // visibility Low
                        {2, 534, 269},  // stick sensitivity Normal
                        {2, 446, 285},  // frame rate Low
                        {2, 446, 331},  // programmable joystick
                        {2, 503, 383},  // 800 x 600
                        {2, 556, 396}};  // OpenGL
  const int32_t pageButtonY[3] = {280, 316, 352};
  std::ostringstream script;
  script << "wait 200\nkey enter\nwait 1000\nclick 150 316\nwait 500\n";
  for (int32_t page = 0; page < 3; ++page) {
    script << "click 270 " << pageButtonY[page] << "\nwait 300\n";
    for (const Box& b : checks) {
      if (b.page == page) script << "click " << b.x + 5 << " " << b.y + 5 << "\nwait 150\n";
    }
    for (const Box& b : radios) {
      if (b.page == page) script << "click " << b.x + 5 << " " << b.y + 5 << "\nwait 150\n";
    }
    if (page == 1) {
      script << "click " << 516 + 11 * 7 + 5 << " 355\nwait 150\n";  // friendly lethality 8
      script << "click 521 417\nwait 150\n";                           // enemy SAM skill 1
    }
  }
  const std::string changed = folder_.path() + "/changed.cfg";
  const ShellRun run = RunShell(script.str(), folder_.path(), Damaged() + " --settings-out '" + changed + "'");
  ASSERT_EQ(run.status, 0) << Joined(run.events);
  const std::string restored = folder_.path() + "/restored.cfg";
  const ShellRun reset = RunShell(script.str() + "click 270 424\nwait 300\n", folder_.path(),
                                  Damaged() + " --settings-out '" + restored + "'");
  ASSERT_EQ(reset.status, 0) << Joined(reset.events);

  fixtures::TempFolder read;
  // The defaults as the runner makes them: the best render mode present (on the runner's
  // headless machine OpenGL, where it can be loaded, is never on graphics hardware).
  gSettingsCalls.isOpenGlAvailable = IsOpenGlAvailable;
  gSettingsCalls.isGlideAvailable = IsGlideAvailable;
  gSettingsCalls.isOpenGlOnHardware = [] { return false; };
  ResetSettings();
  const Preferences defaults = gSettings.prefs;
  // The box turns OpenGL off where it is the default, on where it is offered, nothing otherwise.
  const int32_t openGlClicked = defaults.renderMode == 2 ? 0 : IsOpenGlAvailable() ? 2 : defaults.renderMode;
  auto load = [&](const std::string& file) {
    std::ifstream from(file, std::ios::binary);
    std::ofstream(read.path() + "/Veska.cfg", std::ios::binary) << from.rdbuf();
    LoadSettings();
    return gSettings.prefs;
  };
  struct Byte {
    const char* what;
    int32_t got, wanted;
  };
  const auto table = [&](const Preferences& c) -> std::vector<Byte> { return {
      {"ground clutter", c.groundClutter, !defaults.groundClutter},
      {"shadows", c.shadows, !defaults.shadows},
      {"atmospherics", c.atmospherics, !defaults.atmospherics},
      {"clouds and stars", c.cloudsAndStars, !defaults.cloudsAndStars},
      {"crash", c.crashEnable, !defaults.crashEnable},
      {"limited rounds", c.limitedRounds, !defaults.limitedRounds},
      {"high fidelity radar", c.highFidelityRadar, !defaults.highFidelityRadar},
      {"hydraulics", c.hydraulicsDamage, !defaults.hydraulicsDamage},
      {"engines", c.engineDamage, !defaults.engineDamage},
      {"avionics", c.avionicsDamage, !defaults.avionicsDamage},
      {"weapons", c.weaponsDamage, !defaults.weaponsDamage},
      {"radar", c.radarDamage, !defaults.radarDamage},
      {"other", c.otherDamage, !defaults.otherDamage},
      {"realistic missiles", c.realisticMissiles, !defaults.realisticMissiles},
      {"radio voice", c.radioVoice, !defaults.radioVoice},
      {"cockpit sounds", c.cockpitSounds, !defaults.cockpitSounds},
      {"engine sounds", c.engineSounds, !defaults.engineSounds},
      {"auto-set resolution", c.autoSetResolution, !defaults.autoSetResolution},
      {"air start", c.airStartInNetwork, !defaults.airStartInNetwork},
      {"visibility", c.visibility, 0},
      {"sensitivity", c.normalSensitivity, 1},
      {"frame rate", c.normalFrameRate, 0},
      {"joystick", c.joystick, 1},
      {"programmable", c.programmableJoystick, 1},
      {"video mode", c.videoMode, 1},
      {"render mode", c.renderMode, openGlClicked},
      {"friendly lethality", c.friendlyLethality, 8},
      {"enemy lethality", c.enemyLethality, defaults.enemyLethality},
      {"SAM skill", c.enemySamSkill, 1},
  }; };
  for (const Byte& b : table(load(changed))) EXPECT_EQ(b.got, b.wanted) << b.what;
  const std::vector<Byte> back = table(load(restored)), fresh = table(defaults);
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].got, fresh[i].got) << back[i].what << " after SET DEFAULTS";
  }
}

// The preferences' network dialog: the script opens it from the NETWORK button, picks the role,
// types the host's address and port, picks a mission. A bad address and a bad port are refused
// with a beep and write nothing, nor does Cancel; OK writes the 16 bytes as network play reads
// them, saves them and joins, and a join nobody answers (a UDP port of this test's that never
// replies, on 127.0.0.1) brings the error box and the dialog back.
class NetworkDialogRunner : public ShellRunner {
 protected:
  void SetUp() override {
    ShellRunner::SetUp();
    silent_ = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(silent_, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(silent_, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    socklen_t size = sizeof at;
    ASSERT_EQ(getsockname(silent_, reinterpret_cast<sockaddr*>(&at), &size), 0);
    port_ = ntohs(at.sin_port);
  }
  void TearDown() override {
    if (silent_ >= 0) close(silent_);
  }
  // The network bytes of a settings file the runner left.
  std::vector<uint32_t> NetworkBytes(const std::string& file) {
    fixtures::TempFolder read;
    std::ifstream from(file, std::ios::binary);
    std::ofstream(read.path() + "/Veska.cfg", std::ios::binary) << from.rdbuf();
    LoadSettings();
    return std::vector<uint32_t>(gSettings.networkSettings, gSettings.networkSettings + 4);
  }
  int silent_ = -1;
  uint16_t port_ = 0;
};

// Preferences, then its NETWORK button; Join (which focuses the address, all of it selected).
constexpr const char* kOpenNetworkDialog =
    "wait 200\nkey enter\nwait 1000\nclick 150 316\nwait 500\n"
    "click 270 388\nwait 400\nclick 453 208\nwait 200\n";
// The port field emptied and `port` typed.
std::string TypePort(const std::string& port) {
  return "click 508 264\nwait 100\nkey end\nwait 100\nkey backspace x6\nwait 300\ntype " + port +
         "\nwait 300\n";
}
constexpr const char* kOk = "click 577 460\nwait 400\n";

TEST_F(NetworkDialogRunner, RefusedFieldsAndCancelWriteNothing) {
  const std::string script = std::string(kOpenNetworkDialog) + "type 999.1.1.1\nwait 300\n" + kOk +
                             "click 453 194\nwait 200\nclick 453 208\nwait 200\n"
                             "type not_a;host\nwait 300\n" + kOk +
                             "click 453 194\nwait 200\nclick 453 208\nwait 200\n"
                             "type 127.0.0.1\nwait 300\n" + TypePort("80") + kOk +
                             "wait 200\nshot network_refused\n"
                             "click 485 460\nwait 400\n";
  const std::string left = folder_.path() + "/left.cfg";
  const ShellRun run = RunShell(script, folder_.path(), Damaged() + " --settings-out '" + left + "'");
  ASSERT_EQ(run.status, 0) << Joined(run.events);
  EXPECT_EQ(std::count(run.events.begin(), run.events.end(), "beep"), 3) << Joined(run.events);
  // The only box is the start's, of the damaged settings file the runs are given.
  for (const std::string& e : run.events) {
    if (e.rfind("box ", 0) == 0) EXPECT_EQ(e.rfind("box S/V-41 Veska: Veska.cfg is longer than", 0), 0u) << e;
  }
  EXPECT_EQ(NetworkBytes(left), (std::vector<uint32_t>{0, 0, 0, 0}));
}

TEST_F(NetworkDialogRunner, OkWritesTheSixteenBytesAndJoinsAndAFailedJoinIsSaid) {
  // The dialog's picture with a fixed port, then the port of the silent socket.
  const std::string script = std::string(kOpenNetworkDialog) + "type 127.0.0.1\nwait 300\n" +
                             TypePort("28041") + "click 453 369\nwait 300\nshot network_dialog\n" +
                             TypePort(std::to_string(port_)) + kOk + "wait 1000\nshot network_failed\n";
  const std::string left = folder_.path() + "/left.cfg";
  const ShellRun run = RunShell(script, folder_.path(), Damaged() + " --settings-out '" + left + "'");
  ASSERT_EQ(run.status, 0) << Joined(run.events);
  const std::string said = "box Network Error: No session answered at 127.0.0.1, UDP port " +
                           std::to_string(port_) + ".";
  EXPECT_TRUE(std::any_of(run.events.begin(), run.events.end(), [&](const std::string& e) {
    return e.rfind(said, 0) == 0 && e.find("(DPERR_NOSESSIONS)") != std::string::npos;
  })) << Joined(run.events);
  EXPECT_EQ(std::count(run.events.begin(), run.events.end(), "beep"), 0) << Joined(run.events);
  // Join (role 2, slot 0, the two players the card shows), 127.0.0.1, the port, mission 4.
  EXPECT_EQ(NetworkBytes(left), (std::vector<uint32_t>{0x20002, 0x7F000001, port_, 4}));
  fixtures::RgbPicture picture;
  ASSERT_TRUE(fixtures::ReadRgbPng(folder_.path() + "/network_dialog.png", &picture));
  fixtures::ExpectMatchesGoldenRgbPng(picture, GoldenShellFolder(), "network_dialog");
}

// The whiteboard from the main menu: its lesson tabs change the page of topics, a topic with a
// "B" clip plays it in place on the board (the movie player stays shut), and Escape goes back to
// the main menu with the page closed first.
TEST_F(ShellRunner, TrainingWhiteboardLessonPagesAndBack) {
  const std::string script =
      "wait 200\nclick 390 130\nwait 1200\nshot training\n"
      "click 524 30\nwait 400\nclick 60 84\nwait 400\nmove 60 114\nwait 300\n"
      "shot training_air_to_ground\n"
      "click 218 30\nwait 400\nshot training_airstrip_landing\n"
      "key escape\nwait 600\n";
  const ShellRun run = RunShell(script, folder_.path(), Damaged());
  ASSERT_EQ(run.status, 0) << Joined(run.events);
  std::string missing;
  EXPECT_TRUE(InOrder(run.events,
                      {"open 20 main-menu", "close 20 main-menu", "open 2 training", "open 3 lesson",
                       "shot training.png", "close 3 lesson", "open 7 lesson",
                       "shot training_air_to_ground.png", "close 7 lesson", "open 4 lesson",
                       "close 4 lesson", "close 2 training", "open 20 main-menu"},
                      &missing))
      << missing << " in\n" << Joined(run.events);
  EXPECT_FALSE(Contains(run.events, "open 9 movie-player")) << Joined(run.events);
  for (const char* name : {"training", "training_air_to_ground", "training_airstrip_landing"}) {
    SCOPED_TRACE(name);
    fixtures::RgbPicture picture;
    ASSERT_TRUE(fixtures::ReadRgbPng(folder_.path() + "/" + name + ".png", &picture));
    fixtures::ExpectMatchesGoldenRgbPng(picture, GoldenShellFolder(), name);
  }
}


// The mission editor's command panels from the main menu's M: the player's aircraft with its
// fixed fields, a SAM site and an aircraft placed with the tools, the aircraft's loadout menu
// (Strike A chosen from it) and the aircraft parked at the nearest base by clearing its air start, a bridge's target panel and a vehicle column's eight
// slots, each panel below the Unit tab's route (golden pictures in golden/editor/).
TEST_F(ShellRunner, EditorCommandPanelsOpenForTheSelectedUnit) {
  const std::string script =
      "wait 200\nkey m\nwait 800\n"
      "click 336 352\nwait 400\nshot editor_player_panel\n"
      "click 431 12\nwait 200\nclick 450 300\nwait 400\nshot editor_sam_panel\n"
      "click 331 12\nwait 200\nclick 520 200\nwait 400\n"
      "click 60 350\nwait 300\nshot editor_loadout_menu\nclick 60 395\nwait 300\n"
      "click 59 393\nwait 400\nshot editor_airplane_base_start\n"
      "click 206 12\nwait 200\nclick 352 252\nwait 400\nshot editor_target_panel\n"
      "click 356 12\nwait 200\nclick 420 420\nwait 400\nshot editor_column_panel\n";
  const ShellRun run = RunShell(script, folder_.path(), Damaged());
  ASSERT_EQ(run.status, 0) << Joined(run.events);
  std::string missing;
  EXPECT_TRUE(InOrder(run.events,
                      {"open 21 mission-editor", "open 27 mission-editor",
                       "shot editor_player_panel.png", "close 27 mission-editor",
                       "open 31 mission-editor", "shot editor_sam_panel.png",
                       "close 31 mission-editor", "open 27 mission-editor",
                       "shot editor_loadout_menu.png", "shot editor_airplane_base_start.png", "open 33 mission-editor",
                       "shot editor_target_panel.png", "open 29 mission-editor",
                       "shot editor_column_panel.png"},
                      &missing))
      << missing << " in\n" << Joined(run.events);
  EXPECT_FALSE(Contains(run.events, "beep")) << Joined(run.events);
  for (const char* name : {"editor_player_panel", "editor_sam_panel", "editor_loadout_menu",
                           "editor_airplane_base_start",
                           "editor_target_panel", "editor_column_panel"}) {
    SCOPED_TRACE(name);
    fixtures::RgbPicture picture;
    ASSERT_TRUE(fixtures::ReadRgbPng(folder_.path() + "/" + name + ".png", &picture));
    fixtures::ExpectMatchesGoldenRgbPng(picture, fixtures::GoldenFolder(__FILE__) + "/editor", name);
  }
}

// A topic with an "A" clip opens the movie player, which plays it on the television: Takeoff
// Roll (lesson 1, topic 5) four seconds in, past its titles, with its caption; the lesson page
// comes back when the player's page is left by a lesson tab.
TEST_F(ShellRunner, TrainingTopicPlaysItsClipInTheMoviePlayer) {
  const std::string script =
      "wait 200\nclick 390 130\nwait 1200\nclick 60 114\nwait 5000\nshot training_movie_player\n"
      "click 218 30\nwait 600\nkey escape\nwait 600\n";
  const ShellRun run = RunShell(script, folder_.path(), Damaged());
  ASSERT_EQ(run.status, 0) << Joined(run.events);
  std::string missing;
  EXPECT_TRUE(InOrder(run.events,
                      {"open 2 training", "open 3 lesson", "open 9 movie-player",
                       "shot training_movie_player.png", "close 9 movie-player", "close 3 lesson",
                       "open 4 lesson", "close 2 training", "open 20 main-menu"},
                      &missing))
      << missing << " in\n" << Joined(run.events);
  fixtures::RgbPicture picture;
  ASSERT_TRUE(fixtures::ReadRgbPng(folder_.path() + "/training_movie_player.png", &picture));
  fixtures::ExpectMatchesGoldenRgbPng(picture, GoldenShellFolder(), "training_movie_player");
}

// The theatre map from the shell frame: a new pilot's training chart, the campaign type and a
// click that zooms into its chart, then the briefing of the stage's first campaign mission with
// its page turned by the page-curl corner, and the single missions with their practice stamp.
TEST_F(ShellRunner, TheatreMapBriefingAndSingleMissions) {
  const std::string script =
      "wait 200\nclick 520 120\nwait 1200\n"
      "click 150 350\nwait 400\nmove 300 200\nwait 200\nshot theatre_map\n"
      "click 270 352\nwait 400\nclick 560 240\nwait 400\nmove 300 200\nwait 200\n"
      "shot theatre_map_zoomed\n"
      "click 150 386\nwait 400\nclick 250 318\nwait 400\nmove 300 200\nwait 200\nshot briefing\n"
      "click 606 432\nwait 600\nmove 300 200\nwait 200\nshot briefing_page_2\n"
      "click 150 422\nwait 400\nmove 300 200\nwait 200\nshot single_mission\n"
      "key escape\nwait 600\n";
  const ShellRun run = RunShell(script, folder_.path(), Damaged());
  ASSERT_EQ(run.status, 0) << Joined(run.events);
  std::string missing;
  EXPECT_TRUE(InOrder(run.events,
                      {"open 1 shell-frame", "open 12 pilot-record", "close 12 pilot-record",
                       "open 15 theatre-map", "shot theatre_map.png", "shot theatre_map_zoomed.png",
                       "close 15 theatre-map", "open 16 briefing", "shot briefing.png",
                       "shot briefing_page_2.png", "close 16 briefing", "open 17 single-mission",
                       "shot single_mission.png", "close 17 single-mission", "open 20 main-menu"},
                      &missing))
      << missing << " in\n" << Joined(run.events);
  EXPECT_FALSE(Contains(run.events, "beep")) << Joined(run.events);
  for (const char* name : {"theatre_map", "theatre_map_zoomed", "briefing", "briefing_page_2",
                           "single_mission"}) {
    SCOPED_TRACE(name);
    fixtures::RgbPicture picture;
    ASSERT_TRUE(fixtures::ReadRgbPng(folder_.path() + "/" + name + ".png", &picture));
    fixtures::ExpectMatchesGoldenRgbPng(picture, GoldenShellFolder(), name);
  }
}

}  // namespace

// The loadout from the frame's FLIGHT tab: clicks on the grid arm the nine stations, a row the
// campaign forbids is refused with the beep, AIR - AIR recalls its preset, Escape goes back to
// the pilot record and the stores are still there when the loadout opens again.
TEST_F(ShellRunner, LoadoutGridPresetsAndRefusal) {
  // A pilot in the campaign: its first mission forbids the B-57.
  ResetSettings();
  gSettings.pilot.missionType = kMissionCampaign;
  std::vector<uint8_t> bytes(kSettingsFileBytes);
  ASSERT_TRUE(EncodeSettings(gSettings, bytes.data(), bytes.size()));
  const std::string settings = folder_.path() + "/campaign.cfg";
  std::ofstream(settings, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  std::streamsize(bytes.size()));
  const std::string script =
      "wait 200\nkey enter\nwait 1200\nclick 633 186\nwait 800\nshot loadout\n"
      "click 525 230\nwait 100\nclick 536 241\nwait 100\nclick 547 329\nwait 100\n"
      "click 558 252\nwait 100\nclick 569 406\nwait 100\nclick 580 252\nwait 100\n"
      "click 591 329\nwait 100\nclick 602 241\nwait 100\nclick 613 230\nwait 300\n"
      "shot loadout_stores\n"
      "click 536 384\nwait 300\n"
      "click 300 382\nwait 600\nshot loadout_air_to_air\n"
      "key escape\nwait 600\nclick 633 186\nwait 800\nshot loadout_again\n";
  const ShellRun run = RunShell(script, folder_.path(), "--settings '" + settings + "'");
  ASSERT_EQ(run.status, 0) << Joined(run.events);
  std::string missing;
  EXPECT_TRUE(InOrder(run.events,
                      {"open 1 shell-frame", "open 12 pilot-record", "close 12 pilot-record",
                       "open 11 loadout", "shot loadout.png", "shot loadout_stores.png", "beep",
                       "shot loadout_air_to_air.png", "close 11 loadout", "open 12 pilot-record",
                       "close 12 pilot-record", "open 11 loadout", "shot loadout_again.png"},
                      &missing))
      << missing << " in\n" << Joined(run.events);
  int beeps = 0;
  for (const std::string& e : run.events) beeps += e == "beep";
  EXPECT_EQ(beeps, 1) << Joined(run.events);
  for (const char* name : {"loadout", "loadout_stores", "loadout_air_to_air", "loadout_again"}) {
    SCOPED_TRACE(name);
    fixtures::RgbPicture picture;
    ASSERT_TRUE(fixtures::ReadRgbPng(folder_.path() + "/" + name + ".png", &picture));
    fixtures::ExpectMatchesGoldenRgbPng(picture, GoldenShellFolder(), name);
  }
}

// The stores chosen on the loadout go with the flight its F key starts: the weapons display's
// stores page (its S key) shows the AIM-9 on station 1, the Snakeyes on station 3 and the tank
// on station 5, and nothing on station 7, which refused the AGM-62. Ctrl+Q ends the flight and
// the debriefing follows.
TEST_F(ShellRunner, TheLoadoutsStoresFlyWithTheFlightItStarts) {
  ResetSettings();
  gSettings.pilot.missionType = kMissionCampaign;
  std::vector<uint8_t> bytes(kSettingsFileBytes);
  ASSERT_TRUE(EncodeSettings(gSettings, bytes.data(), bytes.size()));
  const std::string settings = folder_.path() + "/campaign.cfg";
  std::ofstream(settings, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  std::streamsize(bytes.size()));
  const std::string script =
      "wait 200\nkey enter\nwait 1200\nclick 633 186\nwait 800\n"
      "click 525 230\nwait 100\nclick 569 406\nwait 100\nclick 547 362\nwait 100\n"
      "click 591 285\nwait 300\nkey f\nwait 3000\nkey s\nwait 1000\nshot loadout_flight_stores\n"
      "key q ctrl\nwait 3000\n";
  const ShellRun run = RunShell(script, folder_.path(), "--settings '" + settings + "'");
  ASSERT_EQ(run.status, 0) << Joined(run.events);
  std::string missing;
  EXPECT_TRUE(InOrder(run.events,
                      {"open 11 loadout", "beep", "close 1 shell-frame", "close 11 loadout",
                       "shot loadout_flight_stores.png", "open 10 debriefing"},
                      &missing))
      << missing << " in\n" << Joined(run.events);
  fixtures::RgbPicture picture;
  ASSERT_TRUE(fixtures::ReadRgbPng(folder_.path() + "/loadout_flight_stores.png", &picture));
  fixtures::ExpectMatchesGoldenRgbPng(picture, GoldenShellFolder(), "loadout_flight_stores");
}
