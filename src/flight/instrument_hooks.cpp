// Stand-ins for the drawing of the instruments not built yet (the radar display, the situation
// display, the up-front panel, the engine display and the lamps) and for the radar's message to
// the pilot. The radar display is created with what the cockpit itself uses of it (its frame
// shapes, the ground map's view, the pane's rectangle and background), so that a flight starts
// with every instrument in place. None of them touches the simulation's state.
#include "flight/cockpit_display.h"
#include "flight/cockpit_instruments.h"
#include "flight/hud.h"
#include "flight/flight_record.h"
#include "flight/flight_start.h"
#include "graphics/overlay2d.h"
#include "graphics/vector_shapes.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "platform/fixed_math.h"

namespace {

constexpr int32_t kGroundMapDetail = 6;
constexpr uint16_t kMonochromeVideo = 4;
constexpr int32_t kGroundMapFov = 16380;

// The pane of a viewport in the main viewport's centre-relative coordinates.
void MainRectangle(const Viewport* pane, int32_t rect[4]) {
  if (pane == nullptr || gMainViewport == nullptr) return;
  int32_t left = pane->originX, top = pane->originY;
  int32_t right = left + pane->width, bottom = top + pane->height;
  ScreenToViewport(gMainViewport, left, top);
  ScreenToViewport(gMainViewport, right, bottom);
  rect[0] = left;
  rect[1] = top;
  rect[2] = right;
  rect[3] = bottom;
}

// What both square displays share: half sizes, font metrics and the scope size.
template <typename D>
void SquareGeometry(D* d, const CockpitPane& pane, int32_t scopeWidth) {
  d->halfHeight = pane.height / 2;
  d->halfWidth = pane.width / 2;
  d->ascent = GetViewportFontAscent(0);
  d->advance = GetViewportFontAdvance(0);
  d->scope = scopeWidth - 4 * d->advance;
  d->scopeHalf = d->scope / 2;
  d->scopeQuarter = d->scope / 4;
  d->scopeEighth = d->scope / 8;
  d->scopeSixteenth = d->scope / 16;
}

}  // namespace

RadarDisplay* CreateRadarDisplay() {
  const FlightSettings* s = gFlightSettings;
  if (s == nullptr) return nullptr;
  auto* d = static_cast<RadarDisplay*>(AllocZeroed(int32_t(sizeof(RadarDisplay))));
  if (d == nullptr) return nullptr;
  d->groundView = CreateView3D(s->radarPane.width, kGroundMapDetail);
  d->frame = LoadShapeFile("MFD80", s->displayWidth, 1024, 0, 0);
  if (d->groundView == nullptr || d->frame == nullptr) {
    FreeRadarDisplay(d);
    return nullptr;
  }
  d->groundView->flags |= kMonochromeVideo;
  SetViewFieldOfView(d->groundView, kGroundMapFov);
  SquareGeometry(d, s->radarPane, s->radarPane.width);
  MainRectangle(gRadarViewport, d->mainRect);
  if (gRadarViewport != nullptr) SetViewportBackground(gRadarViewport, kInstrumentBackground);
  return d;
}

// The radar display, the situation display, the up-front panel, the engine
// display and the indicator lights.
void DrawRadarDisplay() {}
void DrawSituationDisplay() {}
void DrawUpFrontPanel() {}
void DrawIndicatorLights() {}
void DrawEngineDisplay() {}

// The radar keeps no message for the head-up display yet.
const char* RadarMessageText(const RadarState&) { return nullptr; }
