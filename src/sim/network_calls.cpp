// The network player kind's handlers, the simulation's reports and the flight's questions to
// network play, passed on to what network play installed.
#include "sim/network_calls.h"

#include "sim/kinds.h"

// All pointers start null, and each wrapper below tests its own on every call, so a partly filled
// table works too.
NetworkPlayCalls gNetworkPlayCalls;

// createPlayer and destroyPlayer must be installed as a pair: the fallback destroy frees what the
// fallback create allocated, and neither fits a state made by the other side.
void* CreateNetworkPlayer(UnitRecord* unit, Model** object) {
  if (gNetworkPlayCalls.createPlayer != nullptr) return gNetworkPlayCalls.createPlayer(unit, object);
  // Also runs the unit's start opcodes, as runStart defaults to true.
  return NewEmptyKindState(unit);
}

void NetworkPlayerThink(UnitRecord* unit) {
  if (gNetworkPlayCalls.playerThink != nullptr) gNetworkPlayCalls.playerThink(unit);
}

int32_t NetworkPlayerHit(UnitRecord* unit, int32_t sourceClass, int32_t blast) {
  if (gNetworkPlayCalls.playerHit != nullptr) {
    return gNetworkPlayCalls.playerHit(unit, sourceClass, blast);
  }
  // The same answer AlwaysFalse gives: the hit doesn't destroy the unit.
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

int32_t QueryNetworkSession() {
  // Zero reads as no session, so callers take the single-player path.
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

// Callers must be ready for null, which is also the answer when nothing is installed.
const char* GetPlayerName(int32_t slot) {
  return gNetworkPlayCalls.playerName != nullptr ? gNetworkPlayCalls.playerName(slot) : nullptr;
}

void ClearKillReports() {
  if (gNetworkPlayCalls.clearKillReports != nullptr) gNetworkPlayCalls.clearKillReports();
}
