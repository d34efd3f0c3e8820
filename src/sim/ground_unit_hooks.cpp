// Stand-ins for the ground vehicles and gun vehicles until their behaviour is built: units exist
// with an empty state and stand still.
#include "sim/ground_unit_hooks.h"
#include "sim/kinds.h"

void* CreateHospVehicle(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void* CreateAsltVehicle(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void* CreateBshpVehicle(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void* CreateHovercraft(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void* CreateBoat(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void* CreateTranVehicle(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void* CreateDiabVehicle(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void* CreateJeepVehicle(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void* CreateHumvVehicle(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void* CreateMtlbVehicle(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void* CreateBt60Vehicle(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void* CreateT72aVehicle(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void* CreateM1a1Vehicle(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void* CreateAaaSite(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void* CreateZsu23(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void VehicleThink(UnitRecord*) {}
void GunVehicleThink(UnitRecord*) {}
int32_t GroundObjectHit(UnitRecord*, int32_t, int32_t) { return 0; }
void DestroyGroundObjectState(UnitRecord* unit) { FreeEmptyKindState(unit); }
// No unit is ever found near, no waypoint is copied and the explosion does nothing.
bool IsUnitNear(UnitRecord*, Model*, const uint8_t*, uint16_t*, Model**) { return false; }
void CopyObjectPointToWaypoint(UnitRecord*, uint8_t, uint8_t, uint8_t, const char*) {}
void ExplodeAsGroundUnit(UnitRecord*, Model*, int32_t) {}
