// Services of the flight start that are not built yet: texture sets (the software mode needs
// none) and the effect pools (the pooled effects draw nothing until they exist). None of them
// touches the simulation's state.
#include "flight/flight_hooks_q.h"

int32_t LoadTextureSets(int32_t, int32_t) { return 1; }
int32_t LoadEffectPools() { return 1; }
void FreeEffectPools() {}
