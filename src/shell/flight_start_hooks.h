// The launchers fly through the flight start (RunFlight, SuspendFlight, ResumeFlight and the
// test seam gRunFlightCall).
#pragma once

#include "flight/flight_start.h"
