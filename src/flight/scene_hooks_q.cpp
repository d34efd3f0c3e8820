// Services of the flight start that are not built yet: texture sets (the software mode needs
// none). It does not touch the simulation's state.
#include "flight/flight_hooks_q.h"

int32_t LoadTextureSets(int32_t, int32_t) { return 1; }
