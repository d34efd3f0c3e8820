// Calls of the flight start and the frame loops into services of later modules. Until a module
// is built its stand-ins (network_hooks_q.cpp) answer:
// the set-up calls succeed, the draws draw nothing, the network answers "no session".
#pragma once

#include <cstdint>

// is built its stand-ins (network_hooks_q.cpp) answer:
// The network session: 0 when there is no session, else the network flight's mission number.
int32_t QueryNetworkSession();
int32_t GetOwnPlayerSlot();
void ShutdownNetwork();
void BroadcastTextLine(const char* text);
// The name of a player slot 0..3, or null when that slot has no known player.
const char* GetPlayerName(int32_t slot);
void ClearKillReports();
