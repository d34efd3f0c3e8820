// Stand-in for the radio module the damage module calls: until it is built it says nothing.
#include "sim/damage_hooks.h"

void QueueRadioCall(AircraftState*, int32_t) {}
