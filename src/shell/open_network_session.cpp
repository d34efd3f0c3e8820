/*
 * Serves a request for a network session according to its mode. Mode 0 passes the settings words
 * to the network dialog, while mode 1 decodes them, picks the callsign and the mission, and opens
 * the session with the lobby drawn during the wait. The result and the count of opened sessions
 * are kept here for the dialog and the lobby's card to read.
 */
#include "shell/open_network_session.h"

#include "net/network_play.h"
#include "platform/settings_file.h"
#include "shell/flight_launcher.h"
#include "shell/network_dialog.h"
#include "shell/network_lobby.h"

namespace {
uint32_t gSessionsOpened = 0;
int32_t gLastResult = 0;
}

uint32_t NetworkSessionsOpened() { return gSessionsOpened; }
int32_t LastNetworkSessionResult() { return gLastResult; }

bool OpenShellNetworkSession(const uint32_t settings[4], int32_t mode) {
  if (settings == nullptr) return false;
  if (mode == 0) return ShowNetworkDialog(settings);
  if (mode != 1) return false;
  const net::NetworkSettings s = net::DecodeNetworkSettings(settings);
  char callsign[kPilotNameBytes];
  NetworkCallsign(s.role == net::kNetworkRoleHost ? 0 : 1, callsign);
  // The mission chosen in the shell counts only while the mission type is network; with any other
  // type mission 1 is passed.
  const int32_t shellMission = gMissionType == kMissionNetwork ? gCurrentMission : 1;
  // The lobby's card says what the wait is doing; the wait has the limit docs/network.md gives.
  net::NetworkLobbyWatch watch;
  watch.show = DrawNetworkLobby;
  const bool opened = net::OpenNetworkSession(s, callsign, shellMission, net::kNetworkLobbyLimitMs, &watch);
  // Stored before the success test, so a failed try leaves its code behind while the counter stays
  // as it was.
  gLastResult = watch.result;
  if (!opened) return false;
  ++gSessionsOpened;
  return true;
}
