// The program as a user starts it: in the game folder, with a display, it opens its window and
// keeps running until it is asked to close, then exits cleanly.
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

#include "flight/flight_record.h"
#include "flight/frame_loops.h"
#include "flight/replay_file.h"
#include "host/host.h"
#include "fly_tool.h"
#include "private_display.h"

// The window system's libraries keep allocations that LeakSanitizer cannot attribute (this
// test program opens a window of its own).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using program_test::FakeKeyboard;
using program_test::GameFolder;
using program_test::PrivateDisplay;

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

bool WrittenSince(const std::string& path, std::time_t since) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && info.st_mtime >= since && info.st_size > 0;
}

// The steps a replay file's log holds: the repeat counts of its entries up to the end-of-log
// entry (each entry stands for one step more than its count). -1 when the log has no end.
int64_t StepsInLog(const FlightRecord& record) {
  int64_t steps = 0;
  for (int32_t i = 0; i <= kLastUsableLogEntry; ++i) {
    if (record.log[i].command == kEndOfLogCommand) return steps;
    steps += int64_t(record.log[i].repeat) + 1;
  }
  return -1;
}

TEST(Program, OpensItsWindowAndStaysUpUntilAskedToClose) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(VESKA_GAME_FOLDER) != 0) _exit(126);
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
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(VESKA_GAME_FOLDER) != 0) _exit(126);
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

// Until the main menu exists the program flies the first training mission and quits when it
// ends: Ctrl-Q ends the flight, the last replay and the settings are written, the exit is 0,
// and the replay, played back by veska-fly, flies every step the flight logged.
TEST(Program, EndingTheFlightQuitsAndLeavesTheReplayAndTheSettings) {
  PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "no display server of our own";
  const std::time_t start = std::time(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(VESKA_GAME_FOLDER) != 0) _exit(126);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    setenv("DISPLAY", display.name().c_str(), 1);
    execl(VESKA_BINARY, VESKA_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  // Flying: the flight lasts until its end command.
  EXPECT_FALSE(WaitForExit(child, 2.0, &status)) << "exited early with status " << status;
  FakeKeyboard keyboard(display.name());
  if (!keyboard.ok()) {
    kill(child, SIGKILL), waitpid(child, &status, 0);
    GTEST_SKIP() << "no X test extension";
  }
  bool ended = false;
  for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
    keyboard.Chord({program_test::kKeysymControlL, program_test::kKeysymQ});
    ended = WaitForExit(child, 3, &status);
  }
  if (!ended) kill(child, SIGKILL), waitpid(child, &status, 0);
  ASSERT_TRUE(ended) << "the end-of-flight key did not end the program";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string game = VESKA_GAME_FOLDER;
  const std::string replay = game + "/Replays/__lastreplay__.rpl";
  ASSERT_TRUE(WrittenSince(replay, start));
  EXPECT_TRUE(WrittenSince(game + "/Veska.cfg", start));

  // The replay flies the flight again to its end: as many steps as the flight's log holds,
  // numbered from 1.
  auto record = std::make_unique<FlightRecord>();
  ASSERT_EQ(ReadFlightRecord(record.get(), replay.c_str()), 1);
  const int64_t logged = StepsInLog(*record);
  ASSERT_GT(logged, 0) << "the log has no steps or no end";
  const program_test::ToolRun played = program_test::RunFlyTool("replay '" + replay + "'");
  EXPECT_EQ(played.status, 0);
  const std::vector<std::string>& steps = played.steps;
  ASSERT_EQ(int64_t(steps.size()), logged);
  for (size_t i = 0; i < steps.size(); ++i) {
    ASSERT_EQ(steps[i].substr(0, steps[i].find(' ')), std::to_string(i + 1)) << steps[i];
  }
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

// The names in a folder with their sizes and times: what "wrote nothing" compares.
std::vector<std::string> FolderState(const std::string& folder) {
  std::vector<std::string> state;
  std::vector<host::FolderEntry> entries;
  host::ListFolder(folder, &entries);
  for (const host::FolderEntry& e : entries) {
    struct stat info {};
    stat((folder + "/" + e.name).c_str(), &info);
    state.push_back(e.name + " " + std::to_string(info.st_size) + " " + std::to_string(info.st_mtime));
  }
  return state;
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

// A flight that cannot start (here a damaged archive) is said in one line, and the program fails.
TEST(Program, AFailedStartIsSaidAndFails) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  char pattern[] = "/tmp/veska-damaged-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  {
    std::FILE* archive = std::fopen((folder + "/VeskaDemo.Dat").c_str(), "wb");
    ASSERT_NE(archive, nullptr);
    std::fputs("not an archive", archive);
    std::fclose(archive);
  }
  const auto [status, said] = RunVeska(folder, {{"SDL_AUDIODRIVER", "dummy"}});
  EXPECT_EQ(status, 1);
  EXPECT_NE(said.find("the data archive VeskaDemo.Dat is damaged"), std::string::npos) << said;
  std::vector<host::FolderEntry> entries;
  host::ListFolder(folder, &entries);
  for (const host::FolderEntry& e : entries) {
    const std::string path = folder + "/" + e.name;
    if (e.isFolder) {
      std::vector<host::FolderEntry> inside;
      host::ListFolder(path, &inside);
      for (const host::FolderEntry& f : inside) std::remove((path + "/" + f.name).c_str());
      rmdir(path.c_str());
    } else {
      std::remove(path.c_str());
    }
  }
  rmdir(folder.c_str());
}

}  // namespace
