// Every file the game and its tools touch, as a player or a modder may leave it: a FIFO where a
// file belongs is refused by name at once, never waited on; a screenshot never writes through
// what stands at its temporary's name, and a screenshot cut short is cleared at the next start;
// a folder where a file belongs, or the reverse, is said where the player sees it; a damaged
// replay is said to be damaged, not blamed on the game's archive; and what the settings file
// and a second copy of the game have to say comes up in the game's own box in a real window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/golden_png.h"
#include "flight/replay_file.h"
#include "host/host.h"
#include "platform/settings_file.h"
#include "private_display.h"
#include "scratch_game_folder.h"
#include "shell_script.h"
#include "sim/flight_record.h"
#include "sim/unit_table.h"

// The window system's libraries keep allocations that LeakSanitizer cannot attribute (the
// programs this test starts in a real window).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using program_test::FakeKeyboard;
using program_test::FolderState;
using program_test::PrivateDisplay;
using program_test::ScratchGameFolder;

std::string Tool(const char* name) { return std::string(VESKA_TOOLS_FOLDER) + "/" + name; }

// One run of a program: whether it ended in its time, its exit status and all it wrote to
// stdout and stderr.
struct ProgramRun {
  bool ended = false;
  int status = -1;
  std::string said;
};

// Runs `argv` in `folder` (on `display` when one is given) and gives it `seconds`: a program
// still running then, as one waiting on a FIFO would be, is killed and the run has not ended.
ProgramRun RunWithin(double seconds, const std::string& folder, const std::vector<std::string>& argv,
              const std::string& display = std::string()) {
  ProgramRun run;
  int ends[2];
  if (pipe(ends) != 0) return run;
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    dup2(ends[1], 1);
    dup2(ends[1], 2);
    close(ends[0]);
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(ends[1]);
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  bool open = true;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (open) {
      pollfd p{ends[0], POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buffer[4096];
        const ssize_t n = read(ends[0], buffer, sizeof buffer);
        if (n > 0) run.said.append(buffer, size_t(n));
        open = n > 0;
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!open && waitpid(child, &status, WNOHANG) == child) {
      run.ended = true;
      break;
    }
  }
  if (!run.ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  close(ends[0]);
  run.status = run.ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A settings file of the defaults: the game starts at its main menu, without the start movies.
bool WriteDefaultSettings(const std::string& folder) {
  ResetSettings();
  std::vector<uint8_t> bytes(kSettingsFileBytes);
  return EncodeSettings(gSettings, bytes.data(), bytes.size()) &&
         WriteFile(folder + "/Veska.cfg", std::string(bytes.begin(), bytes.end()));
}

// A replay of the first campaign mission, without a unit table.
bool WriteReplay(const std::string& path) {
  auto record = std::make_unique<FlightRecord>();
  InitFlightRecord(record.get(), "Hawk", "AAAAAUAAAA", 0, 0, 0, 2, 1);
  return WriteReplayFile(record.get(), nullptr, "a strike", path.c_str()) == 1;
}

// The screenshot key (Ctrl+G) pressed half a second into a flight, for veska-fly.
bool WriteScreenshotScript(const std::string& path) {
  return WriteFile(path, "key 500 down 0x1D\nkey 600 down 0x22\nkey 700 up 0x22\nkey 800 up 0x1D\n");
}

// veska-shell in the scratch folder itself (its settings and replays are the folder's).
std::vector<std::string> Shell(const ScratchGameFolder& folder, const std::string& script) {
  WriteFile(folder.path() + "/script.txt", script);
  return {Tool("veska-shell"), "--game", folder.path(), "--out", folder.path(), folder.path() + "/script.txt"};
}

// A FIFO where the game, the shell or a tool opens a file of the game: the open is refused at once
// and said by name, and the program goes on (or stops, for a tool without its archive) instead of
// waiting for a writer that never comes. Nothing is written into the FIFO or done to it.
TEST(FilesAndMessages, AFifoWhereAFileBelongsIsRefusedByNameAndNotWaitedOn) {
  struct Case {
    const char* what;
    const char* fifo;      // inside the game folder
    bool settings;         // a settings file (else a first start, with the movies)
    std::function<std::vector<std::string>(const ScratchGameFolder&)> program;
    int status;
    std::vector<std::string> said;  // each somewhere in the output
  };
  const auto flyScreenshot = [](const ScratchGameFolder& f) {
    WriteScreenshotScript(f.path() + "/shot.txt");
    return std::vector<std::string>{Tool("veska-fly"), "fly", "--game", f.path(), "--steps", "60",
                                    "--script", f.path() + "/shot.txt", "--out", f.path() + "/x.rpl", "2", "1"};
  };
  const Case cases[] = {
      {"the game's texts, in the replay library", "TEXT/strings.txt", true,
       [](const ScratchGameFolder& f) { return Shell(f, "wait 200\nclick 60 220\nwait 1500\n"); }, 0,
       {"open 19 replay-library", "TEXT/strings.txt is a FIFO, not a file"}},
      {"the logo movie, on a first start", "MOVIES/LOGO.AVI", false,
       [](const ScratchGameFolder& f) { return Shell(f, "wait 1000\nkey enter\nwait 1500\n"); }, 0,
       {"open 20 main-menu", "MOVIES/LOGO.AVI is a FIFO, not a file"}},
      {"a lesson's clip", "MOVIES/A105.AVI", true,
       [](const ScratchGameFolder& f) { return Shell(f, "wait 200\nclick 390 130\nwait 1200\nclick 60 114\nwait 2000\n"); },
       0, {"open 2 training", "MOVIES/A105.AVI is a FIFO, not a file"}},
      {"the archive, at a replay's start in the shell", "VeskaDemo.Dat", true,
       [](const ScratchGameFolder& f) {
         mkdir((f.path() + "/Replays").c_str(), 0755);
         WriteReplay(f.path() + "/Replays/Strike.rpl");
         return Shell(f, "wait 200\nclick 60 220\nwait 1200\nkey enter\nwait 1500\n");
       },
       0, {"landed -2", "the data archive VeskaDemo.Dat is a FIFO, not a file"}},
      {"the archive, for veska-fly", "VeskaDemo.Dat", true,
       [](const ScratchGameFolder& f) {
         return std::vector<std::string>{Tool("veska-fly"), "fly", "--game", f.path(), "--steps", "20",
                                         "--out", f.path() + "/x.rpl", "2", "1"};
       },
       1, {"the data archive VeskaDemo.Dat is a FIFO, not a file"}},
      {"the archive, for veska-sim", "VeskaDemo.Dat", true,
       [](const ScratchGameFolder& f) {
         return std::vector<std::string>{Tool("veska-sim"), "--archive", f.path() + "/VeskaDemo.Dat", "2", "1"};
       },
       1, {"VeskaDemo.Dat cannot be opened: it is a FIFO, not a file"}},
      {"the archive, for dump3d", "VeskaDemo.Dat", true,
       [](const ScratchGameFolder& f) {
         return std::vector<std::string>{Tool("dump3d"), "--archive", f.path() + "/VeskaDemo.Dat", "STDOBJ.3D"};
       },
       1, {"VeskaDemo.Dat: it is a FIFO, not a file"}},
      {"a screenshot's temporary, in a flight", "VESKA00.BMP.new", true, flyScreenshot, 0,
       {"the screenshot VESKA00.BMP is not saved (VESKA00.BMP.new: Is a FIFO, not a file)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchGameFolder folder;
    ASSERT_FALSE(folder.path().empty());
    ASSERT_TRUE(folder.MakeRoomAt(c.fifo));
    const std::string fifo = folder.path() + "/" + c.fifo;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    if (c.settings) {
      ASSERT_TRUE(WriteDefaultSettings(folder.path()));
    }
    // Each case has its minute: one that waits is killed then, and the next case still runs.
    const ProgramRun run = RunWithin(60, folder.path(), c.program(folder));
    EXPECT_TRUE(run.ended) << "still waiting after 60 s:\n" << run.said;
    if (!run.ended) continue;
    EXPECT_EQ(run.status, c.status) << run.said;
    for (const std::string& words : c.said) {
      EXPECT_NE(run.said.find(words), std::string::npos) << words << " in\n" << run.said;
    }
    struct stat info {};
    EXPECT_TRUE(lstat(fifo.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) << "the FIFO is left alone";
    EXPECT_FALSE(host::PathExists(folder.path() + "/VESKA00.BMP"));
  }
}

// A screenshot taken in a flight goes to its temporary first: a link standing at that name is
// neither written through (the file it leads to keeps its bytes) nor taken for the picture, and
// the shot is refused by name; a plain file left there by a shot cut short is replaced.
TEST(FilesAndMessages, AScreenshotNeverWritesThroughWhatStandsAtItsTemporary) {
  const std::string kPrecious = "a file of the player's own\n";
  struct Case {
    const char* what;
    bool link;  // a link to the player's file, else a plain leftover
    bool saved;
    const char* said;
  };
  const Case cases[] = {
      {"a link", true, false, "the screenshot VESKA00.BMP is not saved (VESKA00.BMP.new: Is a symbolic link, not a file)"},
      {"a leftover", false, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchGameFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string precious = folder.path() + "/notes.txt";
    ASSERT_TRUE(WriteFile(precious, kPrecious));
    const std::string temporary = folder.path() + "/VESKA00.BMP.new";
    if (c.link) {
      ASSERT_EQ(symlink("notes.txt", temporary.c_str()), 0);
    } else {
      ASSERT_TRUE(WriteFile(temporary, std::string(1000, 'x')));
    }
    ASSERT_TRUE(WriteScreenshotScript(folder.path() + "/shot.txt"));
    const ProgramRun run = RunWithin(120, folder.path(),
                              {Tool("veska-fly"), "fly", "--game", folder.path(), "--steps", "60", "--script",
                               folder.path() + "/shot.txt", "--out", folder.path() + "/x.rpl", "2", "1"});
    ASSERT_TRUE(run.ended) << run.said;
    EXPECT_EQ(run.status, 0) << run.said;
    EXPECT_TRUE(ReadFile(precious) == kPrecious) << "the player's file was written over";
    struct stat info {};
    if (c.saved) {
      ASSERT_EQ(lstat((folder.path() + "/VESKA00.BMP").c_str(), &info), 0) << run.said;
      EXPECT_TRUE(S_ISREG(info.st_mode));
      EXPECT_EQ(int64_t(info.st_size), 3 * 640 * 480 + 54);
      EXPECT_FALSE(host::PathExists(temporary));
    } else {
      EXPECT_NE(lstat((folder.path() + "/VESKA00.BMP").c_str(), &info), 0) << "no picture under the name";
      ASSERT_EQ(lstat(temporary.c_str(), &info), 0);
      EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link is left as it was";
      EXPECT_NE(run.said.find(c.said), std::string::npos) << run.said;
    }
  }
}

// A screenshot cut short (the game killed while it wrote) leaves its temporary: the next start
// removes it, as it removes those of the settings and the replays; finished pictures, folders
// and names that are no screenshot's stay.
TEST(FilesAndMessages, AScreenshotCutShortIsClearedAtTheNextStart) {
  ScratchGameFolder folder;
  ASSERT_FALSE(folder.path().empty());
  ASSERT_TRUE(WriteDefaultSettings(folder.path()));
  const std::string cut(3 * 640 * 480 + 54, '\x7f');
  for (const char* leftover : {"VESKA03.BMP.new", "veska120.bmp.NEW"}) {
    ASSERT_TRUE(WriteFile(folder.path() + "/" + leftover, cut));
  }
  ASSERT_EQ(mkfifo((folder.path() + "/VESKA04.BMP.new").c_str(), 0644), 0);
  const std::vector<std::string> kept = {"VESKA03.BMP", "VESKA.BMP.new", "VESKA5X.BMP.new", "NOTES.BMP.new"};
  for (const std::string& name : kept) ASSERT_TRUE(WriteFile(folder.path() + "/" + name, "kept"));
  ASSERT_EQ(mkdir((folder.path() + "/VESKA06.BMP.new").c_str(), 0755), 0);
  const ProgramRun run = RunWithin(120, folder.path(), Shell(folder, "wait 300\n"));
  ASSERT_TRUE(run.ended) << run.said;
  ASSERT_EQ(run.status, 0) << run.said;
  for (const char* gone : {"VESKA03.BMP.new", "veska120.bmp.NEW", "VESKA04.BMP.new"}) {
    struct stat info {};
    EXPECT_NE(lstat((folder.path() + "/" + gone).c_str(), &info), 0) << gone;
  }
  for (const std::string& name : kept) EXPECT_EQ(ReadFile(folder.path() + "/" + name), "kept") << name;
  EXPECT_TRUE(host::IsFolder(folder.path() + "/VESKA06.BMP.new"));
}

// A campaign flight from the shell whose replay cannot be kept (its folder a file, or the last
// replay's name a folder) says why in the game's box, once, as the flight ends; the debriefing
// then offers no replay to save. Where the name the player saves a replay under is a folder, the
// save-replay dialog says so too, beside its beep.
TEST(FilesAndMessages, AReplayFolderInTheWayIsSaidWhenTheReplayCannotBeWritten) {
  const std::string kFlight =
      "wait 200\nkey enter\nwait 1200\n"  // the pilot record
      "click 150 350\nwait 400\nclick 270 352\nwait 400\n"  // the theatre map: the campaign
      "click 150 386\nwait 400\nclick 250 318\nwait 400\n"  // its first mission's briefing
      "key enter\nwait 800\nkey f\nwait 6000\nkey q ctrl\nwait 3000\n"  // the loadout, the flight
      "key space\nwait 400\n";
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> inTheWay;  // given the folder's Replays path
    std::string then;                                   // the script after the flight
    std::string box;
    bool saveOffered;
  };
  const Case cases[] = {
      {"the folder a file", [](const std::string& r) { return WriteFile(r, "not a folder"); }, "",
       "The flight's replay could not be written (Replays is a file, not a folder): it cannot be "
       "saved or played again",
       false},
      {"the last replay a folder",
       [](const std::string& r) { return mkdir(r.c_str(), 0755) == 0 && mkdir((r + "/__lastreplay__.rpl").c_str(), 0755) == 0; },
       "",
       "The flight's replay could not be written (Replays/__lastreplay__.rpl is a folder, not a "
       "replay file): it cannot be saved or played again",
       false},
      // The debriefing's SAVE, the dialog's Save on the name it offers, then Replace.
      {"a saved replay's name a folder",
       [](const std::string& r) { return mkdir(r.c_str(), 0755) == 0 && mkdir((r + "/My Replay.rpl").c_str(), 0755) == 0; },
       "click 40 160\nwait 1200\nclick 310 312\nwait 600\nclick 310 312\nwait 600\n",
       "The replay could not be saved as \"My Replay\" (Replays/My Replay.rpl is a folder, not a "
       "replay file)",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchGameFolder folder;
    ASSERT_FALSE(folder.path().empty());
    ASSERT_TRUE(WriteDefaultSettings(folder.path()));
    ASSERT_TRUE(c.inTheWay(folder.path() + "/Replays"));
    const ProgramRun run = RunWithin(240, folder.path(), Shell(folder, kFlight + c.then));
    ASSERT_TRUE(run.ended) << run.said;
    ASSERT_EQ(run.status, 0) << run.said;
    std::vector<std::string> events;
    for (size_t at = 0, end; at < run.said.size(); at = end + 1) {
      end = std::min(run.said.find('\n', at), run.said.size());
      const std::string line = run.said.substr(at, end - at);
      const size_t space = line.find(' ');
      events.push_back(space == std::string::npos ? line : line.substr(space + 1));
    }
    std::string missing;
    std::vector<std::string> wanted = {"landed 4", "open 10 debriefing"};
    if (c.saveOffered) wanted.push_back("open 18 save-replay");
    wanted.push_back("box S/V-41 Veska: " + c.box);
    EXPECT_TRUE(shell_script::InOrder(events, wanted, &missing)) << missing << " in\n" << run.said;
    EXPECT_EQ(std::count(events.begin(), events.end(), "box S/V-41 Veska: " + c.box), 1) << run.said;
    // The terminal has the same words, once.
    size_t lines = 0;
    for (size_t at = 0; (at = run.said.find("veska: " + c.box + "\n", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 1u) << run.said;
    EXPECT_EQ(shell_script::InOrder(events, {"open 18 save-replay"}, &missing), c.saveOffered) << run.said;
  }
}

// A replay with data appended after its record, as much as a unit table: the table it seems
// to hold cannot be flown. The shell's printer says that the replay is damaged and what is wrong
// (not that the game's installation is at fault), the terminal blames the replay, not the
// archive, and the library the report returns to says it beside the replay.
TEST(FilesAndMessages, ADamagedReplayIsSaidToBeDamagedNotBlamedOnTheGame) {
  ScratchGameFolder folder;
  ASSERT_FALSE(folder.path().empty());
  ASSERT_TRUE(WriteDefaultSettings(folder.path()));
  ASSERT_EQ(mkdir((folder.path() + "/Replays").c_str(), 0755), 0);
  const std::string replay = folder.path() + "/Replays/Dawn patrol.rpl";
  ASSERT_TRUE(WriteReplay(replay));
  {
    std::ofstream out(replay, std::ios::binary | std::ios::app);
    out << std::string(kUnitTableBytes, 'Z');
  }
  const ProgramRun run = RunWithin(120, folder.path(),
                            Shell(folder, "wait 200\nclick 60 220\nwait 1200\nkey enter\nwait 1500\n"
                                          "key space\nwait 300\nshot printer\nkey escape\nwait 800\n"
                                          "shot library\n"));
  ASSERT_TRUE(run.ended) << run.said;
  ASSERT_EQ(run.status, 0) << run.said;
  EXPECT_NE(run.said.find("veska: the unit table of the replay \"Dawn patrol\" is damaged: unit \"ZZZZ"),
            std::string::npos)
      << run.said;
  EXPECT_EQ(run.said.find("missing from VeskaDemo.Dat"), std::string::npos) << run.said;
  const std::string golden = fixtures::GoldenFolder(__FILE__) + "/shell";
  fixtures::RgbPicture printer, library;
  ASSERT_TRUE(fixtures::ReadRgbPng(folder.path() + "/printer.png", &printer)) << run.said;
  ASSERT_TRUE(fixtures::ReadRgbPng(folder.path() + "/library.png", &library)) << run.said;
  fixtures::ExpectMatchesGoldenRgbPng(printer, golden, "damaged_replay_printer", 1);
  // The library's description box and what lies right of it.
  fixtures::ExpectMatchesGoldenRgbPng(program_test::Part(library, 440, 80, 640, 280), golden,
                                      "damaged_replay_library", 1);
}

// ---------------------------------------------------------------------------------------------
// The game's box in a real window

// Starts the game in `folder` on `display`; what it says on stderr goes to `log`.
pid_t StartGame(const std::string& folder, const std::string& display, const std::string& log) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) dup2(out, 2);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("DISPLAY", display.c_str(), 1);
    execl(VESKA_BINARY, VESKA_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// Waits up to `seconds` for the child's end; true with its status when it ended.
bool WaitForEnd(pid_t child, double seconds, int* status) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(child, status, WNOHANG) == child) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

constexpr uint32_t kBoxPaper = 0xE8E4D0;

// Captures the display's area (x, y, w, h) until `shown` holds for it, for up to `seconds`.
bool WaitForPicture(FakeKeyboard& display, int x, int y, int w, int h, double seconds,
                    const std::function<bool(const fixtures::RgbPicture&)>& shown,
                    fixtures::RgbPicture* picture) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    std::vector<uint32_t> pixels;
    if (!display.Capture(x, y, w, h, &pixels)) return false;
    *picture = fixtures::RgbPicture{w, h, std::move(pixels)};
    if (shown(*picture)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The game's screen (640 x 480 shown at twice its size, 32 rows down) with a box in its middle
// on black: what a box at the start or at the quit looks like.
bool BoxOnBlack(const fixtures::RgbPicture& p) {
  const auto at = [&](int x, int y) { return p.pixels[size_t(y) * size_t(p.width) + size_t(x)]; };
  // The box's left margin, beside its text: 420 pixels wide in the middle of the 640.
  return at(10, 10) == 0 && at(2 * (110 + 6), p.height / 2) == kBoxPaper;
}

// The main menu, whole: lit in its corner and in its middle, and the same in two looks.
bool SteadyMenu(FakeKeyboard& display, fixtures::RgbPicture* picture) {
  fixtures::RgbPicture before;
  const auto lit = [&](const fixtures::RgbPicture& p) {
    const uint32_t corner = p.pixels[10 * size_t(p.width) + 10];
    const bool steady = p.pixels == before.pixels;
    before = p;
    return corner != 0 && !BoxOnBlack(p) && steady;
  };
  return WaitForPicture(display, 0, 32, 1280, 960, 60, lit, picture);
}

// What the settings file has to say at the start comes up in the game's box over its black
// screen, in the words the terminal gets; Enter closes it and the main menu follows. A save that
// fails is said the same way, at the quit, before the game ends.
TEST(FilesAndMessages, TheSettingsFileIsSpokenOfInTheGamesBox) {
  PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no display server of our own (Xvfb)";
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> prepare;  // given the game folder
    bool atQuit;                                       // the box comes at the quit
    const char* golden;
    std::string said;
  };
  const Case cases[] = {
      {"damaged", [](const std::string& f) { return WriteFile(f + "/Veska.cfg", std::string(20000, 'x')); },
       false, "box_settings_damaged",
       "Veska.cfg is longer than a settings file and damaged: it is kept as Veska.cfg.damaged and a "
       "new one is written"},
      {"a folder", [](const std::string& f) { return mkdir((f + "/Veska.cfg").c_str(), 0755) == 0; }, false,
       "box_settings_folder",
       "Veska.cfg is a folder, not a settings file: the settings start afresh and are not saved "
       "while it is there"},
      {"not saved",
       [](const std::string& f) { return WriteDefaultSettings(f) && mkdir((f + "/Veska.cfg.new").c_str(), 0755) == 0; },
       true, "box_settings_not_saved",
       "The settings could not be saved to Veska.cfg (Veska.cfg.new: Is a directory): what changed "
       "since the last save is not kept"},
  };
  const std::string golden = fixtures::GoldenFolder(__FILE__) + "/shell";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchGameFolder folder;
    ASSERT_FALSE(folder.path().empty());
    ASSERT_TRUE(c.prepare(folder.path()));
    FakeKeyboard keyboard(display.name());
    ASSERT_TRUE(keyboard.ok()) << "no X test extension (libXtst)";
    keyboard.MovePointer(640, 32 + 2 * 440);
    const std::string log = folder.path() + "/stderr.txt";
    const pid_t child = StartGame(folder.path(), display.name(), log);
    ASSERT_GE(child, 0);
    fixtures::RgbPicture picture;
    if (c.atQuit) {
      const bool menu = SteadyMenu(keyboard, &picture);
      kill(child, SIGTERM);
      ASSERT_TRUE(menu) << ReadFile(log);
    }
    const bool boxed = WaitForPicture(keyboard, 0, 32, 1280, 960, 60, BoxOnBlack, &picture);
    if (!boxed) program_test::StopProgram(child);
    ASSERT_TRUE(boxed) << "no box; the game said:\n" << ReadFile(log);
    fixtures::ExpectMatchesGoldenRgbPng(fixtures::HalveRgbPicture(picture), golden, c.golden, 1);
    keyboard.Chord({program_test::kKeysymReturn});
    int status = 0;
    if (c.atQuit) {
      ASSERT_TRUE(WaitForEnd(child, 30, &status)) << "the box did not give way";
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
      const bool menu = SteadyMenu(keyboard, &picture);
      program_test::StopProgram(child);
      ASSERT_TRUE(menu) << ReadFile(log);
      fixtures::ExpectMatchesGoldenRgbPng(fixtures::HalveRgbPicture(picture), golden, "main_menu");
    }
    // The terminal has the same words, once.
    const std::string said = ReadFile(log);
    size_t lines = 0;
    for (size_t at = 0; (at = said.find("veska: " + c.said + "\n", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 1u) << said;
  }
}

// A second copy started in a game folder where one runs has no window of its own yet: it says
// so in the game's box, in a window of the box's own in the middle of the display, and in one
// line on stderr; once the player closes the box it stops, having written nothing.
TEST(FilesAndMessages, ASecondCopySaysSoInABoxOfItsOwnAndStops) {
  PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no display server of our own (Xvfb)";
  ScratchGameFolder folder;
  ASSERT_FALSE(folder.path().empty());
  // The running copy: this test holds the folder's lock as the game does.
  ASSERT_EQ(host::LockGameFolder(folder.path() + "/Veska.lock"), host::GameFolderLock::Locked);
  const std::vector<std::string> before = FolderState(folder.path());
  FakeKeyboard keyboard(display.name());
  ASSERT_TRUE(keyboard.ok()) << "no X test extension (libXtst)";
  const std::string log = ::testing::TempDir() + "/second_copy.txt";
  const pid_t child = StartGame(folder.path(), display.name(), log);
  ASSERT_GE(child, 0);
  // The middle of the 1280 x 1024 display, where the box stands alone on the black.
  fixtures::RgbPicture picture;
  const bool boxed = WaitForPicture(keyboard, 420, 432, 440, 160, 60, [](const fixtures::RgbPicture& p) {
    // Black around it, and the box's left margin (it is 420 wide) beside its text.
    return p.pixels[0] == 0 && p.pixels[size_t(p.height / 2) * size_t(p.width) + 16] == kBoxPaper;
  }, &picture);
  if (!boxed) program_test::StopProgram(child);
  ASSERT_TRUE(boxed) << "no box; the game said:\n" << ReadFile(log);
  fixtures::ExpectMatchesGoldenRgbPng(picture, fixtures::GoldenFolder(__FILE__) + "/shell",
                                      "box_second_copy", 1);
  keyboard.MovePointer(640, 512);
  keyboard.Chord({program_test::kKeysymReturn});
  int status = 0;
  const bool ended = WaitForEnd(child, 30, &status);
  if (!ended) program_test::StopProgram(child);
  host::UnlockGameFolder();
  ASSERT_TRUE(ended) << "the box did not give way";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  const std::string said = ReadFile(log);
  EXPECT_EQ(said, "veska: Veska is already running in this game folder: only one copy can run in it at a time.\n");
  EXPECT_EQ(FolderState(folder.path()), before);
}

}  // namespace
