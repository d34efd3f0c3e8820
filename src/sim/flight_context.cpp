// What the frame loops and the flight start hand the simulation, kept in the simulation's own
// library because the simulation reads them: the loops publish the control frame of every step
// and the replay flag, and read back the exit the simulation asks for; the flight start points
// the record and settings at the flight's own for the length of a flight.
#include "sim/flight_context.h"

ControlFrame gCurrentControlFrame = {};
int32_t gReplayRunning = 0;
FlightRecord* gSimRecord = nullptr;
FlightSettings* gSimSettings = nullptr;

int32_t gRequestedFlightExit = 0;
void RequestFlightExit(int32_t code) { gRequestedFlightExit = code; }
