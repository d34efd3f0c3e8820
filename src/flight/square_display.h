// What the weapons display and the radar display, the two square panes of the panel, share.
#pragma once

#include <cstdint>

#include "flight/cockpit_display.h"
#include "flight/cockpit_instruments.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "graphics/graphics_core.h"
#include "graphics/overlay2d.h"
#include "graphics/viewport.h"

// Half sizes, viewport font 0's ascent and advance, and the scope size S (the pane's width less
// four advances) with its half, quarter, eighth and sixteenth.
template <typename Display>
void LayOutSquareDisplay(Display* d, const CockpitPane& pane, int32_t scopeWidth) {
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

// The pane in the main viewport's centre-relative coordinates: left, top, right, bottom.
inline void PaneInMainView(const Viewport* pane, int32_t rect[4]) {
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

// A page change of a square display: the viewport is cleared to the display's background, which
// in the 3D modes is see-through in the views without the panel (the pane then floats over the
// scene).
inline int32_t StartSquareDisplayPage(Viewport* vp) {
  constexpr int32_t kSeeThrough = 240;
  const int32_t background =
      gRenderMode != 0 && gCockpitViewState < 0 ? kSeeThrough : kInstrumentBackground;
  ClearViewport(vp, background);
  SetViewportBackground(vp, background);
  return background;
}

// The end of a square display's frame: the viewport is written and, unless this is the first
// frame of a view (which uploads everything), its pane queued for upload with the panels in the
// forward view and with the head-up display's layer in the others.
inline void FinishSquareDisplay(Viewport* vp, const ScreenBox& pane) {
  FlushViewport(vp);
  if (gCockpitFirstFrame != 0) return;
  const uint32_t kind = gCockpitViewState == 0 ? 1u : 2u;
  const OverlayRect r{kind, pane.left, pane.top, pane.right, pane.bottom};
  AddOverlayRect(&r, kind);
}
