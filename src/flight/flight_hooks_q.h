// Calls of the flight start and the frame loops into services of later modules. Until a module
// is built its stand-ins (cockpit_hooks_q.cpp, network_hooks_q.cpp) answer:
// the set-up calls succeed, the draws draw nothing, the network answers "no session".
#pragma once

#include <cstdint>

// The cockpit instruments: set-up, teardown, the overlay of every drawn frame, message lines.
int32_t SetUpCockpit();
void TearDownCockpit();
void DrawCockpitOverlay();
void ScrollCockpitMessages(const char* text);
// The network session: 0 when there is no session, else the network flight's mission number.
int32_t QueryNetworkSession();
int32_t GetOwnPlayerSlot();
void ShutdownNetwork();
void BroadcastTextLine(const char* text);
// The name of a player slot 0..3, or null when that slot has no known player.
const char* GetPlayerName(int32_t slot);
void ClearKillReports();
