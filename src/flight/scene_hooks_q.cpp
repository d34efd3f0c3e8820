// Services of the flight start that are not built yet: the effect pools (the pooled effects
// draw nothing until they exist) and the radio's reset. None of them touches the simulation's
// state.
#include "flight/flight_hooks_q.h"

int32_t LoadEffectPools() { return 1; }
void FreeEffectPools() {}
void ResetRadio() {}
