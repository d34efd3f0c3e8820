#include "shell/flight_start_hooks.h"

int32_t (*gRunFlightCall)(FlightSettings* settings, FlightRecord* record) = nullptr;

int32_t RunFlight(FlightSettings* settings, FlightRecord* record) {
  return gRunFlightCall != nullptr ? gRunFlightCall(settings, record) : 0;
}

// No flight runs yet, so there is nothing to suspend or resume.
void SuspendFlight() {}
void ResumeFlight() {}
