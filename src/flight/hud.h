// The head-up display: drawn every rendered frame over the forward view into the main viewport in
// one palette colour with the viewport fonts. It shows the flight path marker, the pitch ladder
// turned with the bank, the heading tape and steering mark, speed and altitude, angle of attack,
// Mach, g, vertical speed, the bank scale, the navigation and landing texts, the warning
// receiver's threats and the cues of the selected weapon.
//
// Coordinates are the main viewport's: centre-relative, y up, the centre being the boresight.
// Lengths are laid out for a 1024-pixel-wide screen and scaled at creation. Angles are binary
// angles (182 to a degree). The HUD reads the player's aircraft, its radar and the units and
// changes none of them; what it keeps from frame to frame (the gun sight's predicted rounds, the
// seeker and pipper points) is its own.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;
struct Shape;
struct ShapeFile;
struct Viewport;
struct AircraftState;

constexpr int32_t kHudGlassShapes = 6;
constexpr int32_t kMaxThreats = 12;
constexpr int32_t kGunSightRounds = 32;

struct HudBox {
  int16_t left, top, right, bottom;
};

// A screen point kept from frame to frame: centre-relative x, y and the projection's depth.
struct HudPoint {
  int32_t x, y, depth;
};

struct HudTextPosition {
  int16_t x, y;
};

struct HudObject {
  int32_t enabled;
  int32_t colour;              // 242..254; negative: switched off
  int32_t glass;
  int32_t k1;                  // tape scale (-34): 10 degrees of heading, 5 of pitch = 2 |k1|
  int32_t k2;                  // ladder spacing (67)
  int32_t smallAdvance3, smallAdvance3Half;
  int32_t largeAdvance, largeAscent;
  int32_t nextLabelOffset;     // k2 - smallAdvance3Half
  int32_t tickWrap;            // k2 - k1
  int32_t radarAltitude;
  int32_t declutter;
  int32_t breakX;              // width x 30 / 640; also the launch-zone tick radius
  int32_t circleRadius;        // 108
  HudBox screenBox;            // the HUD in screen pixels, queued for upload
  ShapeFile* glassShapes;      // "GLASS"
  Shape* glassShape[kHudGlassShapes];  // ids 856, 857, 858, 19, 20, 21 (coloured each frame)
  HudPoint pipper, target, cue;
  HudBox markerLimits;         // the flight path marker stays inside
  HudBox cueClip;              // cues outside are held in it and blink; the viewport clip
  HudBox tapeBox;
  HudBox targetOffsets;        // the box round a locked target; right = b, top = r
  HudBox ladderBox;            // its third value is the rung half-width
  HudBox speedBox, altitudeBox;
  int32_t funnelRadius;        // screen pixels: 13 at 640 and 800, 22 at 1024
  int32_t threatRadii[4];      // text, close, lethal, other
  HudTextPosition speed, altitude, weaponLabel, angleOfAttack, mach, g, inRange, seeker, mode,
      mode2, radarMessage, navigationMode, noseWheel, steering;
  // Working state of the frame (not laid out by the creation).
  HudBox targetBox;            // of the locked target, made by each frame with a lock
  int32_t smallFont, largeFont;
};

// The drawing the HUD goes through. Tests put their own functions here to see what is drawn.
struct HudPainter {
  void (*text)(Viewport* vp, int32_t x, int32_t y, const char* text, int32_t colour, int32_t font);
  void (*textClipped)(Viewport* vp, int32_t x, int32_t y, const char* text, int32_t colour,
                      int32_t font);
  void (*textInClip)(Viewport* vp, int32_t x, int32_t y, const char* text, int32_t colour,
                     int32_t font);
  void (*line)(Viewport* vp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
  void (*scanLine)(Viewport* vp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
  void (*rasterLine)(Viewport* vp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
  void (*rectOutline)(Viewport* vp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
  void (*point)(Viewport* vp, int32_t x, int32_t y, int32_t size, int32_t colour);
};
extern HudPainter gHudPainter;
// The overlay 2D drawing functions.
HudPainter ViewportHudPainter();

// The HUD object, or null (no memory, no "GLASS" shapes). Sets the main viewport's clip to the
// cue clip box. Freed with FreeHud.
HudObject* CreateHud();
void FreeHud(HudObject* hud);
// The pilot's HUD controls: 1 radar altitude, 2 on/off, 3 colour step, 4 declutter; any other
// action steps the colour. Nothing without a HUD.
void ControlHud(int32_t action);
// The colour after one step: 254, 253, 252, 251, 250, 245, 244, 243, 242 and round again; a
// switched-off colour comes back on at 254.
int32_t NextHudColour(int32_t colour);
// One frame of the HUD into the main viewport (the cockpit calls it while the HUD is enabled and
// the frame is not the first of its view).
void DrawHud();

// The warning receiver's threats: radar-emitting units of the other side within 30 nautical miles
// and in line of sight, at most 12.
struct ThreatEntry {
  Model* object;
  int32_t unitFlags;
  int32_t kind;                // 'C' close, 'L' lethal, 'N' other
  char symbol[2];
  int32_t textX, textY;        // at the text radius on the relative bearing
  int32_t lineX, lineY;        // at the radius of the kind
};
// Warning values of the last list built: air, other, SAM, AAA (0, 1, or 8 while blinking).
extern int16_t gThreatWarnings[4];
// Fills up to 12 entries and returns their number; sets the four warning values. Reads the
// units' flags without changing them.
int32_t BuildThreatList(ThreatEntry* entries, int32_t textRadius, int32_t closeRadius,
                        int32_t lethalRadius, int32_t otherRadius);

// Holds x within left..right and y within bottom..top.
void ClampHudPoint(HudPoint* point, const HudBox& box);
// Pulls a point towards the centre along its own ray until it lies in the box.
void ClipHudPointToRect(HudPoint* point, const HudBox& box);
// x' = (x cos + y sin) >> 14, y' = (y cos - x sin) >> 14.
void RotateHudPoint(HudPoint* point, int32_t cosine, int32_t sine);

// The laser bomb's release time in seconds and " REL" ("-- REL" without forward speed) into
// a buffer of at least 16 bytes.
void FormatReleaseTime(char* text, const AircraftState& p);

// The label of the pitch ladder rung at table index i (-2..72): "5" .. "90", "85" .. "0", "-5"
// .. "-90", "-85" .. "0", "-5", with "0" and "-5" before the first entry.
const char* PitchLadderLabel(int32_t index);

// The gun sight's predicted rounds are forgotten (flight start).
void ResetGunSight();

