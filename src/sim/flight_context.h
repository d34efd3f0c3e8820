// What the flight's start and frame loops hand the simulation: the control frame of the step
// about to run (the player's aircraft reads its controls from it), whether this flight is a
// replay, and the flight's record and settings. The simulation library sits below the flight
// library, so it reads the record and settings through these pointers, which the flight start
// points at its gFlightRecord and gFlightSettings (null outside a flight: the aircraft then take
// SV41-00 as the player and default options).
#pragma once

#include <cstdint>

#include "sim/flight_record.h"
#include "platform/control_frame.h"

extern ControlFrame gCurrentControlFrame;
extern int32_t gReplayRunning;
extern FlightRecord* gSimRecord;
extern FlightSettings* gSimSettings;
// The player's flight is over: the loops end it with this exit code (kFlightExit*).
void RequestFlightExit(int32_t code);
// The last exit code requested (0 none): the loops read and clear it.
extern int32_t gRequestedFlightExit;
