// The output of hardware polygon command lists (polygon_commands.h) to the 3D device of the
// render mode: Glide in mode 1, OpenGL otherwise. The scene grid, the world scene and the camera
// rigs send every model they draw in the 3D modes through these. Nothing is drawn while no
// device is open.
#pragma once

#include <cstdint>
#include <vector>

struct Viewport;

// Sends a hardware list (ended by a 0 header) to the device.
void OutputHardwareList(Viewport* viewport, const uint32_t* list);
// A screen-aligned quad {left, top, right, bottom} in centre-relative pixels (y up) with an RGBA
// colour, textured with texture table entry `texture` (0: plain): the sun and moon, the glare
// and the lens-flare rings.
void DrawScreenQuad(Viewport* viewport, const int32_t rect[4], uint32_t colour, int32_t texture);

// The same for the Glide device only (the switches above call them in mode 1).
void OutputHardwareListGlide(Viewport* viewport, const uint32_t* list);
void DrawScreenQuadGlide(Viewport* viewport, const int32_t rect[4], uint32_t colour,
                         int32_t texture);

// The cockpit's vision fade (set every frame by the cockpit display control): every vertex
// colour and the fog are blended toward this colour by this level (0..255) in the 3D modes.
// Read only when the cockpit is part of the program.
extern int32_t gVisionFadeLevel __attribute__((weak));
extern uint32_t gVisionFadeColour __attribute__((weak));
// The vision fade now: false (and nothing blended) without a cockpit or at level 0.
bool GetVisionFade(uint32_t* colour, uint32_t* level);

// What the 3D devices show of a colour of a command or of the fog: the flight palette's gamma
// curve on red, green and blue, as the software mode's palette shows every colour (the texture
// pictures carry their colours as the palette would show them), then the vision fade. Made
// once for a list, since the fade holds for the frame.
struct DeviceColours {
  const uint8_t* gamma;
  uint32_t fade, level;
  bool fading;
  uint32_t Of(uint32_t colour) const;
};
DeviceColours DeviceColoursNow();

// Whether the Glide mode can be used: its driver library (libglide2x.so, or the path the
// environment variable VESKA_GLIDE_LIBRARY names) loads and has every entry point the back end
// calls. The preferences offer mode 1 only then.
bool IsGlideAvailable();

// ---------------------------------------------------------------------------------------------
// OpenGL (render mode 2)

// Whether OpenGL can be used: its library can be loaded. The preferences offer mode 2 only then.
bool IsOpenGlAvailable();
// The flight's vertical centre offset: the 3D picture's centre lies this many pixels above the
// display's. Set by flight start before InitGraphics; the projections of mode 2 follow it.
void SetHardwareCentreOffset(int32_t pixels);
// The last frame shown in mode 2 (read from the back buffer before its swap), 0x00RRGGBB pixels
// of the display size, rows from the top. False when no frame was shown yet.
bool CaptureFrameGL(std::vector<uint32_t>* pixels, int32_t* width, int32_t* height);
