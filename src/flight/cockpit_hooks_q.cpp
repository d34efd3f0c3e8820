// The cockpit instruments are not built yet: their set-up succeeds and message lines go
// nowhere. Of the overlay only its flush of the main view is here, so the scene drawn into the
// main viewport reaches the screen; the HUD, glass and instruments draw nothing yet. None of
// them touches the simulation's state.
#include "flight/flight_hooks_q.h"
#include "flight/flight_start.h"
#include "graphics/viewport.h"

int32_t SetUpCockpit() { return 1; }
void TearDownCockpit() {}
void DrawCockpitOverlay() {
  if (gMainViewport != nullptr) FlushViewport(gMainViewport);
}
void ScrollCockpitMessages(const char*) {}
