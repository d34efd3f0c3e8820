// Stand-ins for the airbase structures until they are built: units exist with an empty state.
#include "sim/kinds.h"

void* CreateTower(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void* CreateBuilding(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void* CreateFlowStation(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void StructureThink(UnitRecord*) {}
int32_t StructureHit(UnitRecord*, int32_t, int32_t) { return 0; }
