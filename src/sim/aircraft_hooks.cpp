// Stand-ins for the aircraft damage module until it is built: a hit does nothing, and destroying
// an aircraft frees its state and clears the player and wingman pointers that name it.
#include "sim/kinds.h"
#include "platform/fixed_math.h"

int32_t AircraftHit(UnitRecord*, int32_t, int32_t) { return 0; }

// Ends the aircraft: the player and wingman pointers of a freed state are cleared with it.
void DestroyAircraft(UnitRecord* unit) {
  AircraftState* state = static_cast<AircraftState*>(unit->state);
  if (state && state == gPlayerAircraft) gPlayerAircraft = nullptr;
  if (state && state == gWingman1) gWingman1 = nullptr;
  if (state && state == gWingman2) gWingman2 = nullptr;
  FreeBlock(unit->state);
  unit->state = nullptr;
}
