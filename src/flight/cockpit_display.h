// The cockpit's 2D layer over the 3D view: the panel picture of each look direction, the outline
// of the cockpit frame, the glass and the symbols of the head-up display, and the six
// instruments. Built at flight start and freed at its end; the view state decides what is drawn,
// and every rendered frame draws it in a fixed order after the scene (DrawCockpitOverlay).
//
// Rules of use: every change of view state, panel position or hidden flag goes through
// RestoreCockpitViewState, which makes the next drawn frame the first of the view: that frame
// repaints the panel picture and uploads the whole layer, and the instruments redraw everything.
// Nothing here changes the simulation: the overlay reads the player's aircraft and the units.
#pragma once

#include <cstddef>
#include <cstdint>

struct HudObject;
struct ShapeFile;
struct WeaponsDisplay;
struct RadarDisplay;
struct SituationDisplay;
struct UpFrontPanel;
struct EngineDisplay;
struct IndicatorLights;

constexpr int32_t kCockpitStateExternal = -1;
constexpr int32_t kCockpitStatePadlock = -2;
constexpr int32_t kCockpitOutlines = 16;     // 0..7 the look octants; 8..15 kept, never drawn
constexpr int32_t kCockpitMessageChars = 32;
constexpr int32_t kCockpitMessageLines = 4;  // scrolling lines, below the top line
constexpr int32_t kCockpitOutlineColour = 246;
constexpr int32_t kInstrumentBackground = 12;

// The cockpit view state, reset by SetUpCockpit.
extern int32_t gCockpitViewState;            // 0..7 look octant, -1 external, -2 padlock
extern int32_t gCockpitPanelRaised;
extern int32_t gCockpitPanelShift;           // half the display height while raised, else 0
extern int32_t gCockpitInstrumentsHidden;    // the flag of view states 0..7
extern int32_t gExternalInstrumentsHidden;   // the flag of view states -1 and -2
extern int32_t gInstrumentsHiddenNow;
extern int32_t gCockpitFirstFrame;           // the next drawn frame is the first of its view
extern int32_t gSmoothedG;                   // the lift the vision fade follows (2,464 per g)

// The instruments, owned by the cockpit from SetUpCockpit to TearDownCockpit.
struct CockpitInstruments {
  HudObject* hud;
  WeaponsDisplay* weapons;
  RadarDisplay* radar;
  SituationDisplay* situation;
  UpFrontPanel* upFront;
  EngineDisplay* engine;
  IndicatorLights* lamps;
};
extern CockpitInstruments gCockpit;

// The frame outlines and panel pictures (null where the archive has none).
struct CockpitPictures {
  ShapeFile* outlines[kCockpitOutlines];
  uint8_t* panels[kCockpitOutlines];
  uint32_t panelBytes[kCockpitOutlines];
};
extern CockpitPictures gCockpitPictures;

// Message lines: the top line (the chat line) and four scrolling lines, each 32 characters and
// a NUL, upper case. Every flight starts with them empty (ClearCockpitMessages, at its start).
extern char gCockpitTopLine[kCockpitMessageChars + 1];
extern char gCockpitMessages[kCockpitMessageLines][kCockpitMessageChars + 1];

// Flight start: 1, or 0 when one of the seven instruments could not be made (what was made is
// left for TearDownCockpit). Missing outlines and panel pictures are not failures.
int32_t SetUpCockpit();
// Frees everything SetUpCockpit made; safe after a partial set-up and twice.
void TearDownCockpit();
// Once per rendered frame, after the 3D scene; nothing without a player's aircraft.
void DrawCockpitOverlay();

void RestoreCockpitViewState(int32_t panelRaised, int32_t viewState);
void SaveCockpitViewState(int32_t* panelRaised, int32_t* viewState);
// Command 138 passes -1 (toggle); any other value is stored as the flag of the current kind of
// view state.
void ToggleInstrumentsHidden(int32_t value);
// The instrument lighting changed: the layer is uploaded again (3D modes).
void RefreshCockpitOverlay();

// Pages and modes the simulation chooses.
void SetCockpitWeaponsPage(int16_t page);
void SetCockpitSituationPage(int32_t page);
void SelectCockpitUpFrontMode(int32_t mode);
void ResetCockpitUpFrontPanel();

// The top line (null: nothing) and the scrolling lines (null: nothing). Lower-case letters are
// shown in upper case; a text longer than a line keeps its first 32 characters.
void ShowCockpitMessage(const char* text);
void ScrollCockpitMessages(const char* text);
// Empties the top line and the four scrolling lines: the lines of one flight never open the next.
void ClearCockpitMessages();

// The archive member of panel picture `entry` (0..15) at a display width: the width times 100
// with its last two characters replaced by '8' and the entry's hexadecimal digit ("64080").
void PanelPictureName(char* name, size_t size, int32_t width, int32_t entry);

// Geometry written for a 1024-pixel-wide screen, at the display width (integer division).
int32_t ScaleCockpitLength(int32_t length);

// The vision fade of the g-load for a smoothed lift (2,464 per g): level 0..255 and its colour.
struct VisionFade {
  int32_t level;
  uint32_t colour;  // RGBA, red in the low byte
};
VisionFade VisionFadeOfG(int32_t smoothedG);
// The status word of the frame ("FAST", "STOP", "FILM") or null.
const char* CockpitStatusWord(int32_t fastMode, int32_t replayState);
