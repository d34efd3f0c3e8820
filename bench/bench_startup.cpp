// The game's start as a player sees it: from a new process to the main menu drawn and shown in
// the real window (the SDL back end, on the display of DISPLAY). Each iteration forks a child
// that starts as the program does (back end, window, shell, settings, screens), runs the main
// loop until the main menu is open and presented, and exits; the parent times fork to exit, so
// every start is a cold one as far as the process goes (the file system's cache stays warm).
//
// The child runs in a scratch folder that sees the game folder's files (VESKA_GAME_DIR, else
// the current folder) and holds a settings file of its own, so the start movies of a first start
// do not play and the game folder is not written.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/host.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "shell/shell_program.h"

namespace {

namespace fs = std::filesystem;

// The scratch folder: a link to every entry of the game folder but the settings file, and a
// settings file with the defaults. Empty when the game folder has no archive.
std::string MakeScratch() {
  const char* game = std::getenv("VESKA_GAME_DIR");
  const fs::path from = fs::absolute(game != nullptr && *game != '\0' ? game : ".");
  if (!fs::exists(from / "VeskaDemo.Dat")) return "";
  const fs::path scratch = fs::temp_directory_path() / ("veska-start-" + std::to_string(getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  for (const fs::directory_entry& e : fs::directory_iterator(from)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("Veska.cfg", 0) == 0) continue;
    fs::create_symlink(e.path(), scratch / name);
  }
  const fs::path back = fs::current_path();
  fs::current_path(scratch);
  host::Init(host::Backend::Headless);
  LoadSettings();
  const bool saved = SaveSettings();
  host::Shutdown();
  fs::current_path(back);
  if (!saved) {
    fs::remove_all(scratch);
    return "";
  }
  return scratch.string();
}

// The child: the program's start up to the main menu on the screen. Exit status 0 when it got
// there.
[[noreturn]] void StartToMainMenu(const std::string& scratch) {
  alarm(20);  // a start that hangs ends the child, not the benchmark
  if (chdir(scratch.c_str()) != 0) _exit(2);
  if (!host::Init(host::Backend::Sdl)) _exit(3);
  if (!host::OpenWindow("S/V-41 Veska", 640, 480, false)) _exit(4);
  StartShellProgram();
  const ScreenBase* menu = GetScreen(kMainMenuSlot);
  while (menu == nullptr || !menu->IsScreenOpen()) {
    if (!RunShellPass()) _exit(5);
    menu = GetScreen(kMainMenuSlot);
  }
  host::PresentNow();
  _exit(0);
}

void BM_StartToMainMenu(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) return state.SkipWithError("no DISPLAY");
  const std::string scratch = MakeScratch();
  if (scratch.empty()) return state.SkipWithError("no game folder (VESKA_GAME_DIR)");
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) StartToMainMenu(scratch);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      state.SkipWithError("the start did not reach the main menu");
      break;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  fs::remove_all(scratch);
}
BENCHMARK(BM_StartToMainMenu)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
