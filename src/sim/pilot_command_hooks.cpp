// Stand-in for the pilot commands: none has an effect yet.
#include "sim/pilot_command_hooks.h"

int32_t RunPilotCommand(AircraftState*, int32_t) { return 0; }
