/*
 * Opens a network session from the settings words for mode 1, and answers false to other modes or
 * null settings.
 */
#include "shell/network_session_hook.h"

#include "net/network_play.h"
#include "platform/settings_file.h"
#include "shell/flight_launcher.h"

bool OpenNetworkSessionHook(const uint32_t settings[4], int32_t mode) {
  if (mode != 1 || settings == nullptr) return false;
  const net::NetworkSettings s = net::DecodeNetworkSettings(settings);
  char callsign[kPilotNameBytes];
  NetworkCallsign(s.role == net::kNetworkRoleHost ? 0 : 1, callsign);
  // The current mission number counts as a network mission only under the network type; otherwise
  // 1 is passed.
  const int32_t shellMission = gMissionType == kMissionNetwork ? gCurrentMission : 1;
  return net::OpenNetworkSession(s, callsign, shellMission, 0);
}
