// Stand-in for the frame loops' globals until the loops publish them.
#include "sim/frame_loop_hooks.h"

ControlFrame gCurrentControlFrame = {};
int32_t gReplayRunning = 0;
FlightRecord* gSimRecord = nullptr;
FlightSettings* gSimSettings = nullptr;

int32_t gRequestedFlightExit = 0;
void RequestFlightExit(int32_t code) { gRequestedFlightExit = code; }
void SendPlayerDownText(const char*) {}
