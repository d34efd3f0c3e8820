#include "shell/shell_program.h"

#include "flight/flight_start.h"
#include "graphics/hardware_output.h"
#include "host/host.h"
#include "net/network_play.h"
#include "platform/app_frame.h"
#include "platform/key_events.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "shell/flight_launcher.h"
#include "shell/open_network_session.h"
#include "shell/shell_screens.h"

void StartShellProgram() {
  SetArrowCursor();
  gInShell = 1;
  // The preferences offer the 3D render modes whose devices are present; a new settings file
  // takes OpenGL only on graphics hardware.
  gSettingsCalls.isOpenGlAvailable = IsOpenGlAvailable;
  gSettingsCalls.isGlideAvailable = IsGlideAvailable;
  gSettingsCalls.isOpenGlOnHardware = host::OpenGlRendersOnHardware;
  gScreenManagerCalls.playIdleDemo = PlayIdleDemo;
  gAppFrameCalls.suspendFlight = SuspendFlight;
  gAppFrameCalls.resumeFlight = ResumeFlight;
  gLauncherCalls.openNetworkSession = OpenShellNetworkSession;
  net::InstallNetworkPlay();
  InstallShellScreens();
  RemoveUnfinishedSaves();
  LoadSettings();
  InitShell();
  CreateScreens();
  RepaintAllScreens();
}

bool RunShellPass() {
  // A close that came during a flight is answered before waiting for the next message: an
  // inactive window may get none.
  if (IsCloseRequested()) {
    QuitFromOutside();
    return false;
  }
  if (gInShell) TrackDisplayChanges();
  PumpOneMessage();
  if (IsCloseRequested()) {
    QuitFromOutside();
    return false;
  }
  TickScreens();
  return true;
}
