// Stand-in for the ground units' behaviour kind: no unit is a ship yet.
#include "sim/vehicle_behaviour_hooks.h"

int32_t GetVehicleBehaviourKind(const UnitRecord*) { return 0; }
