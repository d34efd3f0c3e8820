// Stand-ins for the ships until they are built: units exist with an empty state and stand still.
#include "sim/kinds.h"

void* CreateTankerShip(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void* CreateCarrier(UnitRecord* unit, Model**) { return NewEmptyKindState(unit, false); }
void* CreateFrigate(UnitRecord* unit, Model**) { return NewEmptyKindState(unit, false); }
void* CreateDestroyer(UnitRecord* unit, Model**) { return NewEmptyKindState(unit, false); }
void ShipThink(UnitRecord*) {}
int32_t ShipHit(UnitRecord*, int32_t, int32_t) { return 0; }
