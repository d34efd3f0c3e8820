// Stand-ins for the rotorcraft family until it is built: units exist with an empty state and
// stand still.
#include "sim/kinds.h"

void* CreateUh60(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void* CreateMi24(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void* CreateCh47(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void* CreateAv8b(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void RotorcraftThink(UnitRecord*) {}
int32_t RotorcraftHit(UnitRecord*, int32_t, int32_t) { return 0; }
// Also the destroy handler of the ships.
void DestroyRotorcraftState(UnitRecord* unit) { FreeEmptyKindState(unit); }
