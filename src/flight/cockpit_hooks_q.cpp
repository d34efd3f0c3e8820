// The cockpit instruments are not built yet: their set-up succeeds and message lines go
// nowhere. Of the overlay only its flush of the main view is here, so the scene drawn into the
// main viewport reaches the screen; in the 3D modes what that flush wrote into the 2D buffer is
// queued for upload and the frame is presented. The HUD, glass and instruments draw nothing
// yet. None of them touches the simulation's state.
#include "flight/flight_hooks_q.h"
#include "flight/flight_start.h"
#include "graphics/graphics_core.h"
#include "graphics/viewport.h"

int32_t SetUpCockpit() { return 1; }
void TearDownCockpit() {}
void DrawCockpitOverlay() {
  if (gMainViewport == nullptr) return;
  const uint64_t before = gViewportPixelsWritten;
  FlushViewport(gMainViewport);
  if (gRenderMode == 0) return;
  if (gViewportPixelsWritten != before) {
    const OverlayRect whole{2, int16_t(gMainViewport->originX), int16_t(gMainViewport->originY),
                            int16_t(gMainViewport->originX + gMainViewport->width),
                            int16_t(gMainViewport->originY + gMainViewport->height)};
    AddOverlayRect(&whole, 2);
  }
  FlushOverlay();
}
void ScrollCockpitMessages(const char*) {}
