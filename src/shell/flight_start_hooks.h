// The flight start and end (the flight module, not built yet). Until it exists no flight is
// flown: RunFlight answers 0, "nothing was flown". A test may put a stand-in flight behind
// the seam gRunFlightCall; the program never does.
#pragma once

#include <cstdint>

struct FlightRecord;
struct FlightSettings;

// Runs one flight: a negative start error, 0 when nothing was flown, or a FlightExitCode 1..4.
int32_t RunFlight(FlightSettings* settings, FlightRecord* record);
void SuspendFlight();
void ResumeFlight();

extern int32_t (*gRunFlightCall)(FlightSettings* settings, FlightRecord* record);
