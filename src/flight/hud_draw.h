// What the head-up display's flight symbols and its weapon cues share while they draw a frame.
#pragma once

#include <cstdint>

#include "flight/hud.h"
#include "platform/fixed_math.h"

namespace hud {

// The frame being drawn: the HUD, its viewport and colour.
struct HudFrame {
  HudObject* hud;
  Viewport* vp;
  int32_t colour;
};

// DrawViewportText in the HUD colour.
void Text(const HudFrame& f, int32_t x, int32_t y, const char* text, int32_t font);
// Blinking items show while bit 3 of the step is set; fast ones while bit 2 is.
bool Blinking();
bool FastBlinking();
// A world point (or a camera-relative one) through camera slot 0; a point that does not lie in
// front of the camera comes back at (0, 0) with a depth of 0 or less, and false.
bool Project(Vector3 world, HudPoint* out);
bool ProjectRaw(Vector3 cameraRelative, HudPoint* out);
bool StrictlyInside(const HudPoint& p, const HudBox& box);
// A cue point shown in the cue clip box: true to draw it where it now is, which is the point
// itself when strictly inside, else (only while blinking) the point held within the box.
bool ShownInBox(const HudObject& h, HudPoint* p);
void Number(char* out, const NumberFieldFormat& format, int32_t value);

}  // namespace hud
