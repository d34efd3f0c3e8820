// Stand-ins for the effects and network modules the damage module calls: until they are built
// they show and send nothing.
#include "sim/damage_hooks.h"

void StartSmokeTrail(Model*, int32_t) {}
void StopSmokeTrail(Model*) {}
void StartBurningEffect(Model*) {}
void NetworkWreckThink(UnitRecord*) {}
