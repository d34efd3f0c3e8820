// The flight the simulation runs in, as the flight library above it hands it over: the frame
// loops (flight/frame_loops.cpp) publish the control frame of the step about to run (the
// player's aircraft reads its controls from it) and whether this flight is a replay, and read
// back the exit the simulation asks for; the flight start (flight/flight_start.cpp) points the
// record and settings at its gFlightRecord and gFlightSettings for the length of a flight (null
// outside one: the aircraft then take SV41-00 as the player and default options).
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
