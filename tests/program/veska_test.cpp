// The program as a user starts it: in the game folder, with a display, it opens its window, shows
// the start movies on a first start and then the main menu, and keeps running until it is asked
// to close, then exits cleanly and keeps the settings.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/host.h"
#include "fixtures/golden_png.h"
#include "fixtures/temp_folder.h"
#include "flight/replay_file.h"
#include "fly_tool.h"
#include "platform/settings_file.h"
#include "sim/flight_record.h"
#include "private_display.h"
#include "scratch_game_folder.h"

// The window system's libraries keep allocations that LeakSanitizer cannot attribute (this
// test program opens a window of its own).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using program_test::CaptureShell;
using program_test::FolderState;
using program_test::Part;
using program_test::FakeKeyboard;
using program_test::GameFolder;
using program_test::PrivateDisplay;
using program_test::ScratchGameFolder;

// Waits up to `seconds` for the child; true with its status when it ended.
bool WaitForExit(pid_t child, double seconds, int* status) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    const pid_t done = waitpid(child, status, WNOHANG);
    if (done == child) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(Program, OpensItsWindowAndStaysUpUntilAskedToClose) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: ctest runs every test program on one of its own";
  // A folder of its own: only one copy of the game runs in a game folder at a time.
  ScratchGameFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    // The window system's libraries keep allocations that LeakSanitizer cannot attribute.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl(VESKA_BINARY, VESKA_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  // Still running after a while: the event loop keeps it up.
  EXPECT_FALSE(WaitForExit(child, 1.5, &status)) << "exited early with status " << status;
  // SIGTERM is the window system's "quit": it must end the loop and exit 0.
  kill(child, SIGTERM);
  const bool ended = WaitForExit(child, 10, &status);
  if (!ended) kill(child, SIGKILL), waitpid(child, &status, 0);
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Another window takes the focus (the flight suspends, the program's pump waits without limit
// while inactive); a quit request must still end it in order.
TEST(Program, QuitsWhenAskedWhileAnotherWindowHasTheFocus) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: ctest runs every test program on one of its own";
  // A folder of its own: only one copy of the game runs in a game folder at a time.
  ScratchGameFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl(VESKA_BINARY, VESKA_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  EXPECT_FALSE(WaitForExit(child, 1.0, &status));
  ASSERT_TRUE(host::Init(host::Backend::Sdl));
  ASSERT_TRUE(host::OpenWindow("focus thief", 320, 240, false));
  for (int i = 0; i < 20; ++i) {
    host::Event event;
    host::WaitEvent(&event, 20);
  }
  kill(child, SIGTERM);
  const bool ended = WaitForExit(child, 10, &status);
  host::Shutdown();
  if (!ended) kill(child, SIGKILL), waitpid(child, &status, 0);
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A first start in a real window: the start movies, cut short by Enter, then the main menu;
// Enter goes to the shell frame with the pilot record, Escape back to the main menu; the
// window's pictures match the headless ones; closing the window quits in order and writes the
// settings file.
TEST(Program, FirstStartShowsTheMoviesTheMainMenuAndThePilotRecord) {
  PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no display server of our own (Xvfb)";
  ScratchGameFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const pid_t child = program_test::StartProgramOnDisplay(VESKA_BINARY, folder.path(), display.name());
  ASSERT_GE(child, 0);
  int status = 0;
  FakeKeyboard keyboard(display.name());
  ASSERT_TRUE(program_test::KeyboardReadyOrKill(keyboard, child, 0)) << "no X test extension (libXtst)";
  EXPECT_FALSE(WaitForExit(child, 2.5, &status)) << "exited early with status " << status;
  fixtures::RgbPicture movie, menu, record, back;
  // A sanitized start on a loaded machine can take longer than the wait: look again for a while
  // before calling the window black.
  int64_t lit = 0;
  for (int tries = 0; tries < 40 && lit <= int64_t(movie.pixels.size()) / 4; ++tries) {
    if (tries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_TRUE(CaptureShell(keyboard, &movie));
    lit = 0;
    for (uint32_t p : movie.pixels) lit += p != 0;
  }
  EXPECT_GT(lit, int64_t(movie.pixels.size()) / 4) << "no movie shows";
  keyboard.Chord({program_test::kKeysymReturn});
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  ASSERT_TRUE(CaptureShell(keyboard, &menu));
  keyboard.Chord({program_test::kKeysymReturn});
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  ASSERT_TRUE(CaptureShell(keyboard, &record));
  keyboard.Chord({program_test::kKeysymEscape});
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  ASSERT_TRUE(CaptureShell(keyboard, &back));
  // The close of the window (the window system's quit).
  kill(child, SIGTERM);
  const bool ended = WaitForExit(child, 10, &status);
  if (!ended) kill(child, SIGKILL), waitpid(child, &status, 0);
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string golden = fixtures::GoldenFolder(__FILE__) + "/shell";
  fixtures::ExpectMatchesGoldenRgbPng(menu, golden, "main_menu");
  fixtures::ExpectMatchesGoldenRgbPng(record, golden, "pilot_record");
  fixtures::ExpectMatchesGoldenRgbPng(back, golden, "main_menu");
  struct stat info {};
  ASSERT_EQ(stat((folder.path() + "/Veska.cfg").c_str(), &info), 0);
  EXPECT_EQ(int64_t(info.st_size), 13812);
}

// A pilot's name typed on the window system's keyboard into the pilot record's name field is
// the one the settings keep, the characters made with a dead key and the Compose key included.
TEST(Program, ANameTypedOnTheKeyboardWithADeadKeyAndComposeIsKept) {
  PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no display server of our own (Xvfb)";
  ScratchGameFolder folder;
  ASSERT_FALSE(folder.path().empty());
  FakeKeyboard keyboard(display.name());
  ASSERT_TRUE(keyboard.ok()) << "no X test extension (libXtst)";
  // The program reads the keyboard map as it starts.
  ASSERT_TRUE(keyboard.MapSpareKey(program_test::kKeysymDeadAcute) &&
              keyboard.MapSpareKey(program_test::kKeysymMultiKey));
  const pid_t child = program_test::StartProgramOnDisplay(VESKA_BINARY, folder.path(), display.name());
  ASSERT_GE(child, 0);
  program_test::RestPointerWhileStarting(keyboard, 2500);
  // The start movie, then the main menu, then the pilot record.
  keyboard.Chord({program_test::kKeysymReturn});
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  keyboard.Chord({program_test::kKeysymReturn});
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  // The name field (at 500, 200 of the screen shown twice its size), emptied, then typed.
  keyboard.MovePointer(2 * 500, 32 + 2 * 200);
  keyboard.Click();
  keyboard.Chord({program_test::kKeysymEnd});
  for (int i = 0; i < 12; ++i) keyboard.Chord({program_test::kKeysymBackSpace});
  for (unsigned long k : {0x76ul, 0x65ul, 0x6cul, program_test::kKeysymDeadAcute, 0x65ul,
                          program_test::kKeysymMultiKey, 0x73ul, 0x73ul}) {
    keyboard.Chord({k});
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  keyboard.Chord({program_test::kKeysymEscape});
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  kill(child, SIGTERM);
  int status = 0;
  const bool ended = WaitForExit(child, 10, &status);
  if (!ended) kill(child, SIGKILL), waitpid(child, &status, 0);
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string kept = folder.path() + "/Veska.cfg";
  fixtures::TempFolder read;
  std::filesystem::copy_file(kept, read.path() + "/Veska.cfg");
  LoadSettings();
  EXPECT_STREQ(gSettings.pilot.name, "vel\xE9\xDF");  // velé and ß in the charset
}

// Runs the program in `folder` with the environment changed as given (a null value removes the
// variable); answers its exit status and what it said on stderr. -1 when it did not end in time.
std::pair<int, std::string> RunVeska(const std::string& folder,
                                     const std::vector<std::pair<const char*, const char*>>& env) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {-1, ""};
  const pid_t child = fork();
  if (child < 0) return {-1, ""};
  if (child == 0) {
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    for (const auto& [name, value] : env) {
      if (value == nullptr) {
        unsetenv(name);
      } else {
        setenv(name, value, 1);
      }
    }
    dup2(pipeEnds[1], 2);
    close(pipeEnds[0]);
    if (chdir(folder.c_str()) != 0) _exit(126);
    execl(VESKA_BINARY, VESKA_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  int status = 0;
  const bool ended = WaitForExit(child, 30, &status);
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
  close(pipeEnds[0]);
  return {ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

// A game folder of this test's own beside the shared one: other tests fly in the shared folder
// at the same time and write its settings and replays, which "wrote nothing" would take for ours.
// The large files are hard links (copies where the file system has none); the settings file is a
// copy, since other flights rewrite the shared one.
std::string PrivateGameFolder() {
  namespace fs = std::filesystem;
  const fs::path shared = GameFolder();
  std::string pattern = (shared.parent_path() / "game-private-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  const fs::path own = pattern;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(shared)) {
    const fs::path to = own / fs::relative(e.path(), shared);
    std::error_code error;
    if (e.path().filename() == "Veska.lock") continue;
    if (e.is_directory()) {
      fs::create_directory(to, error);
    } else if (e.path().filename() == "Veska.cfg" || (fs::create_hard_link(e.path(), to, error), error)) {
      error.clear();
      fs::copy_file(e.path(), to, error);
    }
    if (error) return {};
  }
  return own.string();
}

// Started where it cannot work, the program says why in one line and fails without writing a
// file: outside its game folder, without a display (also when SDL would fall back to a driver
// that shows nothing).
TEST(Program, WhereItCannotRunItSaysWhyAndWritesNothing) {
  char pattern[] = "/tmp/veska-elsewhere-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string elsewhere = pattern;
  const std::string game = PrivateGameFolder();
  ASSERT_FALSE(game.empty()) << "cannot copy " << GameFolder();
  struct Case {
    const char* what;
    std::string folder;
    std::vector<std::pair<const char*, const char*>> env;
    const char* said;
  };
  const Case cases[] = {
      {"outside the game folder", elsewhere, {}, "not the game folder"},
      {"no display", game, {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", nullptr}}, "no display"},
      {"no display, x11 asked for", game, {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", "x11"}}, "no display"},
      {"a driver that shows nothing", game, {{"SDL_VIDEODRIVER", "offscreen"}}, "no display"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> before = FolderState(c.folder);
    const auto [status, said] = RunVeska(c.folder, c.env);
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(FolderState(c.folder), before);
  }
  rmdir(elsewhere.c_str());
  std::filesystem::remove_all(game);
}

// A damaged settings file (longer than any) is said in one line and kept aside; the game starts
// afresh with its defaults and, when the window closes, writes a whole settings file in its place.
TEST(Program, ADamagedSettingsFileIsSaidAndReplaced) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: ctest runs every test program on one of its own";
  ScratchGameFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string settings = folder.path() + "/Veska.cfg";
  {
    std::FILE* file = std::fopen(settings.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string junk(20000, 'x');
    std::fwrite(junk.data(), 1, junk.size(), file);
    std::fclose(file);
  }
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    dup2(pipeEnds[1], 2);
    close(pipeEnds[0]);
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    execl(VESKA_BINARY, VESKA_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  int status = 0;
  EXPECT_FALSE(WaitForExit(child, 2.0, &status)) << "exited early with status " << status;
  kill(child, SIGTERM);
  const bool ended = WaitForExit(child, 10, &status);
  if (!ended) kill(child, SIGKILL), waitpid(child, &status, 0);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
  close(pipeEnds[0]);
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(said.find("Veska.cfg is longer than a settings file and damaged: it is kept as "
                      "Veska.cfg.damaged"), std::string::npos) << said;
  struct stat info {};
  ASSERT_EQ(stat(settings.c_str(), &info), 0);
  EXPECT_EQ(int64_t(info.st_size), 13812);
  // The damaged file itself is kept whole beside the new one.
  ASSERT_EQ(stat((settings + ".damaged").c_str(), &info), 0);
  EXPECT_EQ(int64_t(info.st_size), 20000);
}

// A replay the library cannot play is refused in words in the library's own window: played
// with Enter, it brings the library back with why in the description box, whole and inside it,
// for a damaged flight record under the longest name the save dialog gives and for a file cut
// short.
TEST(Program, TheReplayLibrarySaysWhyAReplayIsRefused) {
  PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no display server of our own (Xvfb)";
  ScratchGameFolder folder;
  ASSERT_FALSE(folder.path().empty());
  // A settings file of the defaults: the game starts at the main menu, without the movies.
  ResetSettings();
  std::vector<uint8_t> settings(kSettingsFileBytes);
  ASSERT_TRUE(EncodeSettings(gSettings, settings.data(), settings.size()));
  {
    std::FILE* file = std::fopen((folder.path() + "/Veska.cfg").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(settings.data(), 1, settings.size(), file);
    std::fclose(file);
  }
  // 64 characters, wide ones among them.
  const std::string kLongName = "A night strike on the Merrow bridge, WWW MMM, the record damaged";
  const std::string replays = folder.path() + "/Replays";
  ASSERT_EQ(mkdir(replays.c_str(), 0755), 0);
  {
    auto record = std::make_unique<FlightRecord>();
    InitFlightRecord(record.get(), "Hawk", "AAAAAUAAAA", 0, 0, 0, 2, 3);
    record->missionType = -2147483647 - 1;
    ASSERT_EQ(WriteReplayFile(record.get(), nullptr, "a mission type that is none",
                              (replays + "/" + kLongName + ".rpl").c_str()), 1);
    std::FILE* file = std::fopen((replays + "/Merrow bridge strike, the second try.rpl").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("cut short", file);
    std::fclose(file);
  }
  const pid_t child = program_test::StartProgramOnDisplay(VESKA_BINARY, folder.path(), display.name());
  ASSERT_GE(child, 0);
  FakeKeyboard keyboard(display.name());
  ASSERT_TRUE(program_test::KeyboardReadyOrKill(keyboard, child)) << "no X test extension (libXtst)";
  // The main menu's replay terminal opens the library on its first replay; Enter plays it and
  // the library comes back. The picture is taken once the typed name has cleared.
  fixtures::RgbPicture damaged, cutShort;
  program_test::WindowPlayer player(keyboard);
  player.Play("click 60 220\nwait 1500\nkey enter\nwait 4000\n");
  const bool capturedDamaged = CaptureShell(keyboard, &damaged);
  player.Play("key down\nwait 300\nkey enter\nwait 4000\n");
  const bool capturedCutShort = CaptureShell(keyboard, &cutShort);
  program_test::StopProgram(child);
  ASSERT_TRUE(capturedDamaged);
  ASSERT_TRUE(capturedCutShort);
  // The box's words and what lies under it and right of the FIND strip, each case against its
  // golden picture: nearly every pixel must match, so a word cut off, or a reason or a typed
  // name run out over the terminal's frame, shows.
  const std::string golden = fixtures::GoldenFolder(__FILE__) + "/shell";
  fixtures::ExpectMatchesGoldenRgbPng(Part(damaged, 440, 80, 640, 280), golden,
                                      "replay_library_refused_damaged", 1);
  fixtures::ExpectMatchesGoldenRgbPng(Part(cutShort, 440, 80, 640, 280), golden,
                                      "replay_library_refused_cut_short", 1);
}

}  // namespace
