// Stand-ins for the network player kind until network play is built: outside a network flight
// no such unit takes part, so a network player is created as an idle aircraft.
#include "sim/kinds.h"

void* CreateNetworkPlayer(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void NetworkPlayerThink(UnitRecord*) {}
int32_t NetworkPlayerHit(UnitRecord*, int32_t, int32_t) { return 0; }
void DestroyNetworkPlayer(UnitRecord* unit) { FreeEmptyKindState(unit); }

#include "sim/network_hooks.h"

// No peers until network play is built: no kill is reported.
void RecordNetworkKill(const char*) {}
