// What the head-up display's flight symbols and its weapon cues share while they draw a frame.
#pragma once

#include <cstdint>

#include "flight/hud.h"
#include "platform/fixed_math.h"

namespace hud {

// What the elements that keep their places in a frame cover (the heading tape, the speed and
// altitude boxes, the texts at their fixed positions): the pitch ladder and the threats, which
// move over the whole display, are cut or left out where they would touch them.
struct Clearance {
  static constexpr int32_t kRoom = 32;
  HudBox boxes[kRoom];
  int32_t count = 0;
  void Add(const HudBox& box);
  bool Touches(int32_t left, int32_t top, int32_t right, int32_t bottom) const;
};

// The frame being drawn: the HUD, its viewport and colour, and what its fixed elements cover.
struct HudFrame {
  HudObject* hud;
  Viewport* vp;
  int32_t colour;
  Clearance* clearance;
};

// DrawViewportText in the HUD colour.
void Text(const HudFrame& f, int32_t x, int32_t y, const char* text, int32_t font);
// The same for a text at one of the HUD's fixed positions: what it covers is kept clear.
void FixedText(const HudFrame& f, int32_t x, int32_t y, const char* text, int32_t font);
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

// The weapon cues of the selected store (the last step of each HUD frame); true when the weapon
// mode has cues, false for mode 0, 7 and the modes without cues (the flight symbols of the
// approach, the bank scale and vertical speed are drawn then).
bool DrawHudWeaponCues(const hud::HudFrame& f, const AircraftState& p, const HudPoint& fpm);
