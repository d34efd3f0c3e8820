// The network player kind's handlers and the simulation's reports to network play, passed on to
// what network play installed.
#include "sim/damage_hooks.h"
#include "sim/flight_context.h"
#include "sim/kinds.h"
#include "sim/network_calls.h"

NetworkPlayCalls gNetworkPlayCalls;

void* CreateNetworkPlayer(UnitRecord* unit, Model** object) {
  if (gNetworkPlayCalls.createPlayer != nullptr) return gNetworkPlayCalls.createPlayer(unit, object);
  return NewEmptyKindState(unit);
}

void NetworkPlayerThink(UnitRecord* unit) {
  if (gNetworkPlayCalls.playerThink != nullptr) gNetworkPlayCalls.playerThink(unit);
}

int32_t NetworkPlayerHit(UnitRecord* unit, int32_t sourceClass, int32_t blast) {
  if (gNetworkPlayCalls.playerHit != nullptr) {
    return gNetworkPlayCalls.playerHit(unit, sourceClass, blast);
  }
  return 0;
}

void DestroyNetworkPlayer(UnitRecord* unit) {
  if (gNetworkPlayCalls.destroyPlayer != nullptr) {
    gNetworkPlayCalls.destroyPlayer(unit);
  } else {
    FreeEmptyKindState(unit);
  }
}

void NetworkWreckThink(UnitRecord* unit) {
  if (gNetworkPlayCalls.wreckThink != nullptr) gNetworkPlayCalls.wreckThink(unit);
}

void RecordNetworkKill(const char* modelName) {
  if (gNetworkPlayCalls.recordKill != nullptr) gNetworkPlayCalls.recordKill(modelName);
}

void SendPlayerDownText(const char* text) {
  if (gNetworkPlayCalls.broadcastText != nullptr) gNetworkPlayCalls.broadcastText(text);
}
