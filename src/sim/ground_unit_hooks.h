// The ground-unit calls other families share until the ground units are built: the unit search
// of the command "wait until a unit is near", the start command that copies a model's point
// into a waypoint, and the explosion command.
#pragma once

#include <cstdint>

struct Model;
struct UnitRecord;

// Whether the unit the nine operand bytes name (distance, kind, name characters) is near the
// caller's model; the cursor and the cached unit carry the search from step to step.
bool IsUnitNear(UnitRecord* unit, Model* model, const uint8_t* operands, uint16_t* cursor,
                Model** cached);
// Waypoint `waypoint` := vertex `vertex` of polygon group `group` of the named model.
void CopyObjectPointToWaypoint(UnitRecord* unit, uint8_t waypoint, uint8_t vertex, uint8_t group,
                               const char* modelName);
// The explosion command n at the model (an area blast for n of 4 or more, else an impact).
void ExplodeAsGroundUnit(UnitRecord* unit, Model* model, int32_t n);
