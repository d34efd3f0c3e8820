// Stand-ins for the radio and network modules the damage module calls: until they are built they
// say and send nothing.
#include "sim/damage_hooks.h"

void QueueRadioCall(AircraftState*, int32_t) {}
void NetworkWreckThink(UnitRecord*) {}
