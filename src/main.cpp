// The program: runs in the game folder (its current folder), opens its one window, loads or
// creates the settings file, starts the shell (the start movies when the settings file was new,
// then the main menu) and runs the main loop until the user quits or the window is closed; the
// settings file is saved on the way out.
#include <cstdio>

#include "graphics/hardware_output.h"
#include "host/host.h"
#include "net/network_play.h"
#include "platform/app_frame.h"
#include "platform/archive.h"
#include "platform/key_events.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "shell/flight_launcher.h"
#include "shell/flight_start_hooks.h"
#include "shell/network_session_hook.h"
#include "shell/shell_screens.h"

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

void InstallShellCalls() {
  // The preferences offer the 3D render modes whose devices are present; a new settings file
  // takes OpenGL only on graphics hardware.
  gSettingsCalls.isOpenGlAvailable = IsOpenGlAvailable;
  gSettingsCalls.isGlideAvailable = IsGlideAvailable;
  gSettingsCalls.isOpenGlOnHardware = host::OpenGlRendersOnHardware;
  gScreenManagerCalls.playIdleDemo = PlayIdleDemo;
  gAppFrameCalls.suspendFlight = SuspendFlight;
  gAppFrameCalls.resumeFlight = ResumeFlight;
  gLauncherCalls.openNetworkSession = OpenNetworkSessionHook;
  net::InstallNetworkPlay();
  InstallShellScreens();
}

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
  if (!host::OpenWindow("S/V-41 Veska", kScreenWidth, kScreenHeight, true)) {
    std::fprintf(stderr, "veska: the window could not be opened\n");
    host::Shutdown();
    return 1;
  }
  SetArrowCursor();
  gInShell = 1;
  InstallShellCalls();
  RemoveUnfinishedSaves();
  LoadSettings();
  InitShell();
  CreateScreens();
  RepaintAllScreens();

  while (!IsQuitRequested()) {
    // A close that came during a flight is answered before waiting for the next message: an
    // inactive window may get none.
    if (IsCloseRequested()) {
      QuitFromOutside();
      break;
    }
    if (gInShell) TrackDisplayChanges();
    PumpOneMessage();
    if (IsCloseRequested()) {
      QuitFromOutside();
      break;
    }
    TickScreens();
  }

  host::Shutdown();
  return 0;
}
