// The program: runs in the game folder (its current folder), opens its one window, loads or
// creates the settings file, starts the shell (the start movies when the settings file was new,
// then the main menu) and runs the main loop until the user quits or the window is closed; the
// settings file is saved on the way out.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "platform/app_frame.h"
#include "platform/archive.h"
#include "flight/flight_start.h"
#include "shell/shell_program.h"

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr const char* kGameFolderLockName = "Veska.lock";
constexpr const char* kAlreadyRunning =
    "Veska is already running in this game folder: only one copy can run in it at a time.";

}  // namespace

int main() {
  // Nothing is written anywhere before the folder is known to be the game's.
  if (!host::PathExists(kGameArchiveName) || host::IsFolder(kGameArchiveName)) {
    std::fprintf(stderr, "veska: this is not the game folder (it has no %s): start veska in "
                 "the folder that holds it\n", kGameArchiveName);
    return 1;
  }
  if (!host::Init(host::Backend::Sdl)) {
    std::fprintf(stderr, "veska: no display to open the window on\n");
    return 1;
  }
  // Two copies in one folder would each write the settings file at exit, one losing the
  // other's changes: the second says so, in a box as well (a copy started from the desktop has
  // no terminal and would vanish without a word), and stops.
  switch (host::LockGameFolder(kGameFolderLockName)) {
    case host::GameFolderLock::Locked:
      break;
    case host::GameFolderLock::HeldElsewhere:
      TellPlayer(kGameBoxCaption, kAlreadyRunning);
      host::Shutdown();
      return 1;
    case host::GameFolderLock::Failed:
      // A folder where nothing can be written keeps no settings either: the game still runs.
      std::fprintf(stderr, "veska: %s cannot be made in the game folder (%s)\n",
                   kGameFolderLockName, std::strerror(errno));
      break;
  }
  if (!host::OpenWindow("S/V-41 Veska", kScreenWidth, kScreenHeight, true)) {
    std::fprintf(stderr, "veska: the window could not be opened\n");
    host::Shutdown();
    return 1;
  }
  StartShellProgram();
  while (!IsQuitRequested() && RunShellPass()) {
  }

  host::Shutdown();
  return 0;
}
