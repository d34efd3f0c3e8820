// The cockpit instruments besides the head-up display: the weapons display and the radar display
// (the two square panes), the situation display (the round navigation instrument of the lower
// panel), the up-front panel (its text fields and the message lines), the engine display and the
// indicator lights. The cockpit (cockpit_display.h) creates them at flight start with their
// geometry laid out for a 1024-pixel-wide panel and scaled to the display width, keeps them, and
// frees them at flight end.
//
// The panel widgets redraw only what changed: a text field remembers what it shows, a needle its
// angle, a lamp its state; the value kStaleValue says "draw again".
#pragma once

#include <cstdint>

#include "flight/hud.h"
#include "platform/fixed_math.h"

struct Model;
struct ShapeFile;
struct View3D;
struct Viewport;

constexpr int32_t kStaleValue = 0x7FFFFFFF;
constexpr int32_t kTextFieldChars = 32;
constexpr int32_t kNeedleSaveBytes = 64;  // one byte per pixel of the longest needle line
constexpr int32_t kIndicatorLampCount = 39;
constexpr int32_t kSlipLamp = 38;
constexpr uint8_t kBlankGlyphStyle = 144;  // erase by the blank glyph 208 of the panel font

// Rectangle in screen pixels (right and bottom exclusive where it is queued for upload).
struct ScreenBox {
  int16_t left, top, right, bottom;
};

struct TextField {
  int32_t shown;                 // the number shown, kStaleValue: draw again
  int16_t x, y;                  // base line, screen pixels
  char text[kTextFieldChars + 1];  // what is shown, as glyph codes
  NumberFieldFormat format;      // its width is the field width in characters
  uint8_t colour, eraseColour;
  uint8_t style;                 // kBlankGlyphStyle, or erase by drawing the old text
  int32_t glyphOffset;           // added to every character for its glyph code
};

struct Needle {
  int32_t shown;                 // angle shown, kStaleValue: not drawn yet
  int16_t centreX, centreY;
  int16_t tipX, tipY;
  int16_t length;
  uint8_t colour;
  uint8_t saveUnder[4][kNeedleSaveBytes];
};

struct Lamp {
  int32_t state;                 // kStaleValue: draw again
  uint8_t* on;                   // pictures (archive members), null when missing
  uint8_t* off;
  int16_t x, y, width, height;
};

// A point of a display in its viewport's centre-relative coordinates (y up).
struct WeaponsPoint {
  int32_t x, y;
};
constexpr int32_t kWeaponsOutlinePoints = 6;

struct WeaponsDisplay {
  int32_t enabled;
  int32_t pageShown, pageWanted;  // 1 engine, 2 stores, 3 seeker, 4 anti-radiation
  HudBox cueBox;                 // seeker marks are pulled into it
  ScreenBox screenRect;          // the pane, queued for upload
  int32_t mainRect[4];           // the pane in the main viewport's coordinates
  int32_t halfHeight, halfWidth;
  int32_t ascent, advance;       // of viewport font 0
  int32_t scope;                 // S, the scope size; S/2 .. S/16 follow
  int32_t scopeHalf, scopeQuarter, scopeEighth, scopeSixteenth;
  WeaponsPoint stations[10];     // the stores page's station points; slot 5 the gun's
  WeaponsPoint outline[kWeaponsOutlinePoints];  // the aircraft's outline on the stores page
  ShapeFile* frame;              // "MMD80": the mask round the seeker picture
  int32_t fovShown;              // of camera slot 1
  int32_t background;            // the viewport's background colour
};

// A contact's point on the radar scope; y = -1 marks an empty point.
struct RadarPlot {
  int32_t x, y;
};
constexpr int32_t kRadarPlotPoints = 64;

struct RadarDisplay {
  int32_t enabled;
  int32_t pageShown;             // 1 status, 2 air, 3 ground, 4 standby; 0 before the first
  View3D* groundView;            // the ground map's camera
  ShapeFile* frame;              // "MFD80": the mask round the ground sector
  ScreenBox screenRect;
  int32_t mainRect[4];
  int32_t halfHeight, halfWidth;
  int32_t ascent, advance;
  int32_t scope, scopeHalf, scopeQuarter, scopeEighth, scopeSixteenth;
  int32_t azimuthGoal, antennaElevation, azimuthMark, elevationMark;
  RadarPlot plots[3][kRadarPlotPoints];  // the newest contact frame, the one before, the oldest
};

struct SituationDisplay {
  int32_t enabled;
  int32_t page, pageDrawn;
  int32_t mapScaleStep;          // 0..4
  Model* ball;                   // "BALL" of "BALLDB", self-lit
  View3D* ballView;
  ShapeFile* map;                // the theatre's map shapes
  ShapeFile* overlay;            // "HSI80"
  ScreenBox screenRect;
  int32_t charWidth, charHeight;
  int16_t altitudeX, altitudeY;
  int16_t ringX, ringY;
  int16_t ringLengths[6];
  int16_t ballX, ballY;
  int32_t needleHalf;
  int32_t needleX, needleY;      // smoothed needle positions
  int32_t size, half;            // the display area spans -half .. half
};

constexpr int32_t kUpFrontMessageFields = 5;
constexpr int32_t kUpFrontOptions = 5;
struct UpFrontPanel {
  int32_t mode;
  int32_t redrawRequest;
  ScreenBox box;
  ScreenBox messageArea;         // screen pixels, by display width
  TextField messages[kUpFrontMessageFields];
  TextField title;
  TextField options[kUpFrontOptions];
  TextField radioRequest, radioResult;
};

constexpr int32_t kEngineFields = 12;
constexpr int32_t kEngineNeedles = 5;
struct EngineDisplay {
  int32_t enabled;
  TextField fields[kEngineFields];   // in drawing order
  Needle needles[kEngineNeedles];    // left and right engine, speed, altimeter, vertical speed
};

// The panel clock beside the lamps shows the mission's time of day with an hour and a minute
// hand; it is drawn with the lamps, in the same views.
constexpr int32_t kClockHourHand = 0, kClockMinuteHand = 1;
struct IndicatorLights {
  int32_t enabled;
  Lamp lamps[kIndicatorLampCount];
  Needle clockHands[2];
  int32_t slipTravel;
  int32_t slipCentre;            // the slip ball's centre x
  int32_t slipSide, slipLift;    // the side force and lift it follows, smoothed
};

// The lamps of the panel: picture number (the pictures "IND<w>_<nn>_ON" and "_OFF") and, per
// display width (640, 800, 1024), x, y, width and height in screen pixels. The content tool
// draws each picture at these sizes.
struct LampRow {
  uint8_t picture;
  int16_t at[3][4];
};
inline constexpr LampRow kLampTable[kIndicatorLampCount] = {
    {0, {{130, 272, 18, 17}, {161, 338, 25, 22}, {213, 434, 31, 29}}},
    {1, {{156, 271, 21, 20}, {194, 337, 26, 25}, {255, 432, 34, 33}}},
    {2, {{181, 265, 16, 7}, {224, 323, 23, 10}, {294, 424, 27, 14}}},
    {3, {{181, 275, 16, 7}, {224, 336, 23, 10}, {294, 439, 27, 14}}},
    {4, {{181, 285, 16, 7}, {224, 349, 23, 10}, {294, 454, 27, 14}}},
    {5, {{181, 295, 16, 7}, {224, 362, 23, 10}, {294, 469, 27, 14}}},
    {6, {{200, 265, 16, 7}, {250, 323, 23, 10}, {323, 424, 27, 14}}},
    {7, {{200, 275, 16, 7}, {250, 336, 23, 10}, {323, 439, 27, 14}}},
    {8, {{200, 285, 16, 7}, {250, 349, 23, 10}, {323, 454, 27, 14}}},
    {9, {{200, 295, 16, 7}, {250, 362, 23, 10}, {323, 469, 27, 14}}},
    {10, {{420, 264, 16, 7}, {525, 322, 23, 10}, {669, 424, 27, 14}}},
    {11, {{420, 294, 16, 7}, {525, 361, 23, 10}, {669, 469, 27, 14}}},
    {12, {{420, 304, 16, 7}, {525, 374, 23, 10}, {669, 484, 27, 14}}},
    {13, {{439, 264, 16, 7}, {551, 322, 23, 10}, {698, 424, 27, 14}}},
    {14, {{439, 284, 16, 7}, {551, 348, 23, 10}, {698, 454, 27, 14}}},
    {15, {{439, 294, 16, 7}, {551, 361, 23, 10}, {698, 469, 27, 14}}},
    {16, {{459, 270, 21, 20}, {579, 337, 26, 25}, {730, 432, 35, 33}}},
    {0, {{487, 272, 18, 17}, {614, 338, 25, 22}, {776, 434, 31, 29}}},
    {17, {{20, 551, 15, 15}, {21, 685, 21, 21}, {27, 877, 27, 27}}},
    {18, {{9, 571, 15, 15}, {8, 711, 21, 21}, {12, 909, 27, 27}}},
    {19, {{29, 571, 15, 15}, {34, 711, 21, 21}, {43, 909, 27, 27}}},
    {20, {{9, 591, 15, 15}, {8, 737, 21, 21}, {12, 940, 27, 27}}},
    {21, {{29, 591, 15, 15}, {34, 737, 21, 21}, {43, 940, 27, 27}}},
    {22, {{17, 613, 18, 7}, {20, 763, 21, 9}, {28, 978, 28, 13}}},
    {23, {{7, 623, 18, 7}, {8, 777, 21, 9}, {12, 994, 28, 13}}},
    {24, {{28, 623, 18, 7}, {34, 777, 21, 9}, {43, 994, 28, 13}}},
    {25, {{7, 633, 18, 7}, {8, 791, 21, 9}, {12, 1010, 28, 13}}},
    {26, {{28, 633, 18, 7}, {34, 791, 21, 9}, {43, 1010, 28, 13}}},
    {27, {{8, 396, 19, 12}, {11, 494, 23, 13}, {16, 631, 28, 16}}},
    {28, {{8, 413, 19, 12}, {11, 512, 23, 13}, {16, 650, 28, 16}}},
    {29, {{9, 429, 24, 31}, {12, 533, 30, 45}, {5, 679, 49, 69}}},
    {30, {{235, 449, 20, 20}, {291, 569, 26, 27}, {374, 717, 33, 33}}},
    {30, {{294, 449, 20, 20}, {368, 569, 26, 27}, {469, 717, 33, 33}}},
    {30, {{351, 449, 20, 20}, {444, 569, 26, 27}, {561, 717, 33, 33}}},
    {30, {{383, 449, 20, 20}, {483, 569, 26, 27}, {612, 717, 33, 33}}},
    {31, {{196, 136, 14, 13}, {247, 170, 15, 15}, {315, 219, 23, 23}}},
    {32, {{196, 150, 14, 13}, {247, 188, 15, 15}, {315, 242, 23, 23}}},
    {33, {{196, 165, 14, 13}, {247, 207, 15, 15}, {315, 265, 23, 23}}},
    {34, {{461, 592, 9, 4}, {574, 741, 13, 5}, {736, 949, 13, 5}}},
};
// The creation of each instrument: a zeroed object filled with its geometry, or null when
// memory, a database, a model, a view or a shape file is missing (nothing is left allocated
// then). They read the flight settings, the viewports and the viewport fonts.
WeaponsDisplay* CreateWeaponsDisplay();
RadarDisplay* CreateRadarDisplay();
SituationDisplay* CreateSituationDisplay();
UpFrontPanel* CreateUpFrontPanel();
EngineDisplay* CreateEngineDisplay();
IndicatorLights* CreateIndicatorLights();
void FreeWeaponsDisplay(WeaponsDisplay* display);
void FreeRadarDisplay(RadarDisplay* display);
void FreeSituationDisplay(SituationDisplay* display);
void FreeUpFrontPanel(UpFrontPanel* panel);
void FreeEngineDisplay(EngineDisplay* display);
void FreeIndicatorLights(IndicatorLights* lights);

// The panel widgets. A field shows `text` over its width in `colour` (0: its own colour) and
// returns 1, or returns 0 when the text is what it shows already; number and time fields format
// the value first and queue their rectangle when they changed. A needle is drawn at the angle
// when it differs from the one shown, restoring what was under the old one. A lamp blits its on
// or off picture when its state changes (nothing when that picture is missing).
int32_t DrawTextField(TextField* field, const char* text, int32_t colour);
int32_t DrawNumberField(TextField* field, int32_t value);
int32_t DrawTimeField(TextField* field, int32_t seconds);
int32_t DrawNeedle(Needle* needle, int32_t angle);
void SetLamp(Lamp* lamp, int32_t on);
void SetAllLamps(int32_t on);
// Queues the field's rectangle: its width in characters of its glyph set, one glyph high.
void MarkFieldDirty(const TextField* field);

// Makes every field of the panel stale (its next draw shows all of it).
void MarkTextFieldStale(TextField* field);
void MarkNeedleStale(Needle* needle);

// Each rendered frame while the instrument is enabled (the up-front panel while its redraw is
// requested).
void DrawWeaponsDisplay();
// The stores page's label of a store index ("0-82" for G: the '0' stands for the count).
const char* WeaponsStoreLabel(int32_t storeIndex);
// The radar display's attitude bar for a scope of size `scope`, in the viewport's coordinates.
void DrawAttitudeBar(Viewport* vp, int32_t scope, uint16_t pitch, uint16_t roll, int32_t colour);
void DrawRadarDisplay();
void DrawSituationDisplay();
void DrawUpFrontPanel();
void DrawIndicatorLights();
void DrawEngineDisplay();
// The panel clock's hands at the mission clock's time of day (a replay shows the times its flight
// did); both are drawn again when either moved. Drawn by DrawIndicatorLights.
void DrawPanelClock();
// The hands' angles (0 up, clockwise, a turn of 65,536) for a time of day.
int32_t ClockHourHandAngle(int32_t hours, int32_t minutes, int32_t seconds);
int32_t ClockMinuteHandAngle(int32_t minutes, int32_t seconds);
