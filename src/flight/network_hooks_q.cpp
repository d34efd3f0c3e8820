// The flight start's and the frame loops' calls into network play, passed on to what network
// play installed (sim/network_hooks.h). Without it there is no session: no network flight starts
// and nothing is sent.
#include "flight/flight_hooks_q.h"
#include "sim/network_calls.h"

int32_t QueryNetworkSession() {
  return gNetworkPlayCalls.querySession != nullptr ? gNetworkPlayCalls.querySession() : 0;
}

int32_t GetOwnPlayerSlot() {
  return gNetworkPlayCalls.ownSlot != nullptr ? gNetworkPlayCalls.ownSlot() : 0;
}

void ShutdownNetwork() {
  if (gNetworkPlayCalls.shutdown != nullptr) gNetworkPlayCalls.shutdown();
}

void BroadcastTextLine(const char* text) {
  if (gNetworkPlayCalls.broadcastText != nullptr) gNetworkPlayCalls.broadcastText(text);
}

const char* GetPlayerName(int32_t slot) {
  return gNetworkPlayCalls.playerName != nullptr ? gNetworkPlayCalls.playerName(slot) : nullptr;
}

void ClearKillReports() {
  if (gNetworkPlayCalls.clearKillReports != nullptr) gNetworkPlayCalls.clearKillReports();
}
