// What the simulation and the flight tell network play, and the handlers of the network player
// kind. Network play lives in a library above the flight's: it installs its functions in
// gNetworkPlayCalls once at program start (InstallNetworkPlay). A call that is not installed
// answers the neutral value: no session, slot 0, no name, nothing sent or reported, and a
// network player is an idle unit.
#pragma once

#include <cstdint>

struct Model;
struct UnitRecord;

struct NetworkPlayCalls {
  // The network player kind (its create, think, hit and destroy) and its wreck's think.
  void* (*createPlayer)(UnitRecord* unit, Model** object) = nullptr;
  void (*playerThink)(UnitRecord* unit) = nullptr;
  int32_t (*playerHit)(UnitRecord* unit, int32_t sourceClass, int32_t blast) = nullptr;
  void (*destroyPlayer)(UnitRecord* unit) = nullptr;
  void (*wreckThink)(UnitRecord* unit) = nullptr;
  // A static object destroyed here, by its model's name, for the peers.
  void (*recordKill)(const char* modelName) = nullptr;
  // The session, as the flight start and the frame loops ask for it.
  int32_t (*querySession)() = nullptr;
  int32_t (*ownSlot)() = nullptr;
  void (*shutdown)() = nullptr;
  void (*broadcastText)(const char* text) = nullptr;
  const char* (*playerName)(int32_t slot) = nullptr;
  void (*clearKillReports)() = nullptr;
};
extern NetworkPlayCalls gNetworkPlayCalls;

// A static object destroyed here, by its model's name (at most 8 characters), for the peers.
void RecordNetworkKill(const char* modelName);

// The think of a network player's wreck.
void NetworkWreckThink(UnitRecord* unit);

// The session, as the flight start and the frame loops ask for it. The network session: 0 when
// there is no session, else the network flight's mission number.
int32_t QueryNetworkSession();
int32_t GetOwnPlayerSlot();
void ShutdownNetwork();
// A text line to the other players of a network flight.
void BroadcastTextLine(const char* text);
// The name of a player slot 0..3, or null when that slot has no known player.
const char* GetPlayerName(int32_t slot);
void ClearKillReports();
