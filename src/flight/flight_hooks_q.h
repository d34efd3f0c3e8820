// Calls of the flight start and the frame loops into network play, passed on to what network
// play installed (network_hooks_q.cpp); without it there is no session and nothing is sent.
#pragma once

#include <cstdint>

// The network session: 0 when there is no session, else the network flight's mission number.
int32_t QueryNetworkSession();
int32_t GetOwnPlayerSlot();
void ShutdownNetwork();
void BroadcastTextLine(const char* text);
// The name of a player slot 0..3, or null when that slot has no known player.
const char* GetPlayerName(int32_t slot);
void ClearKillReports();
