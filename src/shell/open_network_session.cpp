#include "shell/open_network_session.h"

#include "net/network_play.h"
#include "platform/settings_file.h"
#include "shell/flight_launcher.h"
#include "shell/network_dialog.h"

namespace {
uint32_t gSessionsOpened = 0;
}

uint32_t NetworkSessionsOpened() { return gSessionsOpened; }

bool OpenShellNetworkSession(const uint32_t settings[4], int32_t mode) {
  if (settings == nullptr) return false;
  if (mode == 0) return ShowNetworkDialog(settings);
  if (mode != 1) return false;
  const net::NetworkSettings s = net::DecodeNetworkSettings(settings);
  char callsign[kPilotNameBytes];
  NetworkCallsign(s.role == net::kNetworkRoleHost ? 0 : 1, callsign);
  const int32_t shellMission = gMissionType == kMissionNetwork ? gCurrentMission : 1;
  if (!net::OpenNetworkSession(s, callsign, shellMission, 0)) return false;
  ++gSessionsOpened;
  return true;
}
