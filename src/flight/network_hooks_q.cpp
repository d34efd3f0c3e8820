// The network session is not built yet: it answers "no session", so a network flight is never
// started, and the driver's messages go nowhere.
#include "flight/flight_hooks_q.h"

int32_t QueryNetworkSession() { return 0; }
int32_t GetOwnPlayerSlot() { return 0; }
void ShutdownNetwork() {}
void BroadcastTextLine(const char*) {}
const char* GetPlayerName(int32_t) { return nullptr; }
void ClearKillReports() {}
