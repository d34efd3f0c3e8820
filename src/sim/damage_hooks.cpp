// Stand-in for the network module the damage module calls: until it is built it sends nothing.
#include "sim/damage_hooks.h"

void NetworkWreckThink(UnitRecord*) {}
