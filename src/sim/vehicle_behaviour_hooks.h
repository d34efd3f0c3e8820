// What the radar asks of the ground units' behaviour: the kind of a unit's behaviour record, by
// which the sea search tells ships from land vehicles. Until the ground units are built no unit
// has a behaviour record, and every ground unit answers kind 0 (a land vehicle).
#pragma once

#include <cstdint>

struct UnitRecord;

constexpr int32_t kVehicleBehaviourShip = 2;

int32_t GetVehicleBehaviourKind(const UnitRecord* unit);
