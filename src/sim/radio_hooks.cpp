// Stand-in for the radio: no calls.
#include "sim/radio_hooks.h"

void UpdateRadio() {}
