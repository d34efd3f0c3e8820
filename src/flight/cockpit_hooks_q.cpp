// The cockpit instruments are not built yet: their set-up succeeds, the overlay draws nothing
// and message lines go nowhere. None of them touches the simulation's state.
#include "flight/flight_hooks_q.h"

int32_t SetUpCockpit() { return 1; }
void TearDownCockpit() {}
void DrawCockpitOverlay() {}
void ScrollCockpitMessages(const char*) {}
