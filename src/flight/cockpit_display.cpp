// The cockpit's set-up and teardown, its view state, the overlay pass of every rendered frame
// (vision fade, status word, head-up display, frame outline, glass, panel picture, instruments)
// and the message lines.
#include "flight/cockpit_display.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "flight/cockpit_instruments.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/hud.h"
#include "flight/in_flight_commands.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/scene_calls.h"
#include "graphics/overlay2d.h"
#include "graphics/vector_shapes.h"
#include "graphics/viewport.h"
#include "platform/archive.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_state.h"
#include "sim/cockpit_calls.h"
#include "sim/unit_table.h"

int32_t gCockpitViewState = kCockpitStateExternal;
int32_t gCockpitPanelRaised = 0;
int32_t gCockpitPanelShift = 0;
int32_t gCockpitInstrumentsHidden = 0;
int32_t gExternalInstrumentsHidden = 0;
int32_t gInstrumentsHiddenNow = 0;
int32_t gCockpitFirstFrame = 0;
int32_t gSmoothedG = 0;
CockpitInstruments gCockpit = {};
CockpitPictures gCockpitPictures = {};
char gCockpitTopLine[kCockpitMessageChars + 1] = {};
char gCockpitMessages[kCockpitMessageLines][kCockpitMessageChars + 1] = {};

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kDarkRed = 0xFF000080u;
// The shades rise from 1 to 5 and fall back to 2, so stepping from the last entry to the first is
// no jump. GlassPass masks its index with 15, which ties the length to 16.
constexpr uint8_t kGlassColours[16] = {1, 2, 2, 3, 3, 4, 4, 5, 5, 5, 4, 4, 3, 3, 2, 2};
constexpr int32_t kPanelClearLimit = 8;  // the clear limit of the raised panel

// The three rectangles round the head-up display: left of it, right of it, below it.
OverlayRect gAroundHud[3] = {};

const FlightSettings* Settings() { return gFlightSettings; }

// True for the look octants only. It also guards the picture and outline arrays, since the
// external and padlock states are negative and must not be used as an index.
bool InCockpit() { return gCockpitViewState >= 0 && gCockpitViewState <= 7; }

// Raising the panel moves a pane up by the shift: on a display 480 lines high the shift is 240, so
// a pane with its top at 300 goes to 60.
void PaneOrigin(Viewport* viewport, const CockpitPane& pane) {
  if (viewport != nullptr) SetViewportOrigin(viewport, pane.left, pane.top - gCockpitPanelShift);
}

// Right and bottom are origin plus size, one past the last pixel. The box is a copy, so it has to
// be taken again after the viewport moves.
ScreenBox ViewportBox(const Viewport* viewport) {
  if (viewport == nullptr) return ScreenBox{};
  return ScreenBox{int16_t(viewport->originX), int16_t(viewport->originY),
                   int16_t(viewport->originX + viewport->width),
                   int16_t(viewport->originY + viewport->height)};
}

void QueueBox(const ScreenBox& box, uint32_t kind) {
  const OverlayRect r{kind, box.left, box.top, box.right, box.bottom};
  AddOverlayRect(&r, kind);
}

// Meaningful only after the viewport's flush, which settles the changed area. An empty or inverted
// area queues nothing.
void QueueChangedArea(const Viewport* viewport) {
  const ViewportArea& a = viewport->changed;
  if (a.right > a.left && a.bottom > a.top) QueueBox(ScreenBox{a.left, a.top, a.right, a.bottom}, 2);
}

// Outside the forward view this withdraws the request instead of making it. Text changed meanwhile
// is not lost: RestoreCockpitViewState asks again through ResetCockpitUpFrontPanel on the way
// back.
void UpFrontRedrawRequest() {
  if (gCockpit.upFront != nullptr) gCockpit.upFront->redrawRequest = gCockpitViewState == 0 ? 1 : 0;
}

// The message line text: 32 spaces, then the text over them in upper case.
void FillMessageLine(char* line, const char* text) {
  // The line is blanked before the text is read, so text must not point into the same line. The
  // buffer needs room for the 32 characters and the NUL.
  std::memset(line, ' ', kCockpitMessageChars);
  line[kCockpitMessageChars] = '\0';
  for (int32_t i = 0; i < kCockpitMessageChars && text[i] != '\0'; ++i) {
    line[i] = char(std::toupper(static_cast<unsigned char>(text[i])));
  }
}

void LoadOutlinesAndPictures() {
  const FlightSettings* s = Settings();
  const int32_t width = s->displayWidth, height = s->displayHeight;
  for (int32_t n = 0; n < kCockpitOutlines; ++n) {
    char name[8] = "INS80";
    name[4] = char('0' + n);
    gCockpitPictures.outlines[n] =
        LoadShapeFile(name, width, 1024, width / 2, height / 2 - s->panelHeight);
    char picture[16];
    PanelPictureName(picture, sizeof picture, width, n);
    gCockpitPictures.panelBytes[n] = GetArchiveMemberSize(picture);
    gCockpitPictures.panels[n] = static_cast<uint8_t*>(LoadArchiveMember(picture));
    // Keeps the size and the pointer in step: an entry without a picture has no bytes either.
    if (gCockpitPictures.panels[n] == nullptr) gCockpitPictures.panelBytes[n] = 0;
  }
}

// Reads the head-up display's box, so it can run only once that instrument exists. With a 640x480
// display and a box spanning 200 to 440 with its bottom at 300, the third rectangle is 200 to 440
// across and 300 to 480 down.
void AroundHudRectangles() {
  const HudBox& b = gCockpit.hud->screenBox;
  const int16_t w = int16_t(Settings()->displayWidth), h = int16_t(Settings()->displayHeight);
  gAroundHud[0] = OverlayRect{0, 0, 0, b.left, h};
  gAroundHud[1] = OverlayRect{0, b.right, 0, w, h};
  gAroundHud[2] = OverlayRect{0, b.left, b.bottom, b.right, h};
}

// The table is emptied first in both cases, so switching off leaves no pointer to a cockpit
// function behind.
void InstallCockpitCalls(bool on) {
  gCockpitDisplayCalls = CockpitDisplayCalls{};
  gSceneCalls.refreshCockpitOverlay = on ? RefreshCockpitOverlay : nullptr;
  if (!on) return;
  gCockpitDisplayCalls.setWeaponsDisplayPage = SetCockpitWeaponsPage;
  gCockpitDisplayCalls.setSituationDisplayPage = SetCockpitSituationPage;
  gCockpitDisplayCalls.selectUpFrontPanelMode = SelectCockpitUpFrontMode;
  gCockpitDisplayCalls.resetUpFrontPanel = ResetCockpitUpFrontPanel;
}

void VisionFadePass(const AircraftState& p) {
  if (p.stateFlags & (kAircraftKilled | kAircraftEjected)) {
    gSmoothedG = 0;
  } else {
    // Closes 1/32 of the gap per drawn frame: from 0 towards a lift of 24640 the first step is
    // 770. The shift rounds down, so a rising value stops up to 31 short of the lift, while a
    // falling one reaches it.
    gSmoothedG += (p.lift - gSmoothedG) >> 5;
  }
  const bool replay = Settings()->runMode == 1;
  // In run mode 1 the fade is held at zero, but the smoothed value goes on following the lift.
  const VisionFade fade = replay ? VisionFade{0, kBlack} : VisionFadeOfG(gSmoothedG);
  gVisionFadeLevel = fade.level;
  gVisionFadeColour = fade.colour;
  SetPaletteFade(1, fade.level, fade.level, gRenderMode == 0 ? fade.colour : kBlack);
}

void StatusWordPass() {
  const FlightSettings* s = Settings();
  const char* word = CockpitStatusWord(gFastMode, s->replayState);
  if (word == nullptr || gCockpitPanelRaised != 0) return;
  const int32_t w = s->displayWidth, h = s->displayHeight;
  // The text's x counts from the middle of the display and the queued box's from its left edge: at
  // width 640 they are 140 and 460, the same column.
  DrawViewportText(gMainViewport, (w - 180) - w / 2, h / 2 - s->panelHeight - 10, word,
                   gHudColour, s->largeInstruments != 0 ? 1 : 0);
  QueueBox(ScreenBox{int16_t(w - 180), 0, int16_t(w - 150), 10}, 2);
}

void FrameOutlinePass() {
  if (gCockpitViewState == kCockpitStatePadlock) {
    if (gRenderMode != 0) return;
    // The padlock view has no frame outline; instead the areas of the two square displays are
    // filled, and a display that does not exist is skipped.
    for (const int32_t* r : {gCockpit.weapons ? gCockpit.weapons->mainRect : nullptr,
                             gCockpit.radar ? gCockpit.radar->mainRect : nullptr}) {
      if (r != nullptr) FillBox(gMainViewport, r[0], r[1], r[2], r[3], kInstrumentBackground);
    }
    return;
  }
  if (!InCockpit()) return;
  ShapeFile* outline = gCockpitPictures.outlines[gCockpitViewState];
  if (outline == nullptr) return;
  for (int32_t i = 0; i < outline->count; ++i) {
    Shape& shape = outline->shapes[i];
    shape.colour = kCockpitOutlineColour;
    DrawShapePolygon(gMainViewport, &shape, 0, gCockpitPanelShift);
  }
}

// The glass catches the light by the attitude: neighbouring shapes a shade apart.
void GlassPass(const AircraftState& p) {
  HudObject* h = gCockpit.hud;
  // Cutting each angle to 16 bits drops multiples of 65536, which move k by multiples of 128; the
  // mask with 15 removes those again, so a wrapping angle causes no jump in shade.
  const int32_t sum = int16_t(p.angles.roll) + int16_t(p.angles.pitch) + int16_t(p.angles.heading);
  const int32_t k = sum >> 9;
  static constexpr int32_t kShade[kHudGlassShapes] = {0, 1, 2, 2, 1, 0};
  for (int32_t i = 0; i < kHudGlassShapes; ++i) {
    Shape* shape = h->glassShape[i];
    if (shape == nullptr) continue;
    // For a sum of 1024, k is 2: shape 0 takes entry 2 (colour 2) and shape 2 takes entry 4
    // (colour 3). A negative k is brought into range by the mask, -1 becoming 15.
    shape->colour = kGlassColours[(k + kShade[i]) & 15];
    DrawShapePolygon(gMainViewport, shape, 0, gCockpitPanelShift);
  }
}

// The panel picture has painted over a display's pane: the pane's next flush writes every line
// again rather than only what changed since its last frame, or the picture would stay wherever
// the display's content stood still (a label, a frame line).
void RepaintPane(Viewport* vp) {
  if (vp == nullptr) return;
  const int32_t lines = vp->clearLines;
  // The limit ends as it was; passing through 0 is what makes the next flush write every line, so
  // neither call can be dropped.
  SetViewportClearLines(vp, 0);
  SetViewportClearLines(vp, lines);
}

// The picture has to go down before the instruments, which draw on top of it. The up-front panel
// is drawn on request, the other five whenever they are enabled.
void PanelAndInstrumentsPass() {
  const uint8_t* picture = InCockpit() ? gCockpitPictures.panels[gCockpitViewState] : nullptr;
  if (gCockpitFirstFrame != 0 && picture != nullptr) {
    DrawRleSprite(picture, -gCockpitPanelShift,
                  int32_t(gCockpitPictures.panelBytes[gCockpitViewState]));
    // The two square displays fill their panes. (The situation display's viewport spans the
    // whole lower panel: it writes only what it draws.)
    RepaintPane(gWeaponsViewport);
    RepaintPane(gRadarViewport);
    AddOverlayRect(nullptr, 0);
  } else if (gOverlayDirect != 0 && gCockpitViewState > 0) {
    AddOverlayRect(nullptr, 0);
  }
  // In the padlock view the two square displays stand over the main view, whose flush has just
  // written its lines (the panes' fill, the scene or the see-through colour) across them.
  if (gCockpitViewState == kCockpitStatePadlock) {
    RepaintPane(gWeaponsViewport);
    RepaintPane(gRadarViewport);
  }
  if (gCockpit.weapons != nullptr && gCockpit.weapons->enabled) DrawWeaponsDisplay();
  if (gCockpit.radar != nullptr && gCockpit.radar->enabled) DrawRadarDisplay();
  if (gCockpit.situation != nullptr && gCockpit.situation->enabled) DrawSituationDisplay();
  if (gCockpit.upFront != nullptr && gCockpit.upFront->redrawRequest) DrawUpFrontPanel();
  if (gCockpit.lamps != nullptr && gCockpit.lamps->enabled) DrawIndicatorLights();
  if (gCockpit.engine != nullptr && gCockpit.engine->enabled) DrawEngineDisplay();
}

// After a partial set-up some of these pointers are null, so the free functions must accept null.
// Clearing the struct keeps a second teardown from freeing anything twice.
void FreeInstruments() {
  FreeHud(gCockpit.hud);
  FreeWeaponsDisplay(gCockpit.weapons);
  FreeRadarDisplay(gCockpit.radar);
  FreeSituationDisplay(gCockpit.situation);
  FreeUpFrontPanel(gCockpit.upFront);
  FreeEngineDisplay(gCockpit.engine);
  FreeIndicatorLights(gCockpit.lamps);
  gCockpit = CockpitInstruments{};
}

}  // namespace

// Width 800 with entry 10 gives "80000", then "8008A". The buffer must hold all the digits,
// because the replacement counts back from the end of what was written.
void PanelPictureName(char* name, size_t size, int32_t width, int32_t entry) {
  std::snprintf(name, size, "%d", width * 100);
  const size_t n = std::strlen(name);
  if (n < 2) return;
  name[n - 2] = '8';
  name[n - 1] = "0123456789ABCDEF"[entry & 15];
}

int32_t ScaleCockpitLength(int32_t length) {
  const FlightSettings* s = Settings();
  // Multiplies before dividing: a length of 100 at width 640 gives 62, whereas 640 / 1024 taken
  // first would give 0. Without settings the length comes back unscaled.
  return s != nullptr ? s->displayWidth * length / 1024 : length;
}

VisionFade VisionFadeOfG(int32_t g) {
  // Black starts above 8 g and does not begin at zero: a lift of 19713 already gives level 54, and
  // 21514 reaches 255.
  if (g > 19712) return VisionFade{std::min((g - 19219) / 9, 255), kBlack};
  // Red starts below -2 g and does rise from zero, reaching 255 at -7478, about -3 g.
  if (g < -4928) return VisionFade{std::min(-(g + 4928) / 10, 255), kDarkRed};
  return VisionFade{0, kBlack};
}

const char* CockpitStatusWord(int32_t fastMode, int32_t replayState) {
  if (fastMode != 0 || replayState == 3) return "FAST";
  if (replayState == 1) return "STOP";
  if (replayState == 2) return "FILM";
  return nullptr;
}

// The state is reset before anything can fail, so it is defined even when 0 is returned. The
// instrument pointers are overwritten without being freed, so an earlier set-up must be torn down
// first. The view stays external until RestoreCockpitViewState is called.
int32_t SetUpCockpit() {
  gCockpitViewState = kCockpitStateExternal;
  gInstrumentsHiddenNow = 0;
  gCockpitInstrumentsHidden = 0;
  gExternalInstrumentsHidden = 0;
  gCockpitPanelRaised = 0;
  gCockpitPanelShift = 0;
  gCockpitFirstFrame = 0;
  gSmoothedG = 0;
  ResetGunSight();
  if (Settings() == nullptr) return 0;
  LoadOutlinesAndPictures();
  if ((gCockpit.hud = CreateHud()) == nullptr) return 0;
  if ((gCockpit.weapons = CreateWeaponsDisplay()) == nullptr) return 0;
  if ((gCockpit.radar = CreateRadarDisplay()) == nullptr) return 0;
  if ((gCockpit.situation = CreateSituationDisplay()) == nullptr) return 0;
  if ((gCockpit.upFront = CreateUpFrontPanel()) == nullptr) return 0;
  if ((gCockpit.engine = CreateEngineDisplay()) == nullptr) return 0;
  if ((gCockpit.lamps = CreateIndicatorLights()) == nullptr) return 0;
  AroundHudRectangles();
  // Installed last, so the simulation can reach the cockpit only when all seven instruments exist.
  InstallCockpitCalls(true);
  return 1;
}

void TearDownCockpit() {
  // Unhooked before anything is freed, so that no call through the tables can arrive at a freed
  // instrument.
  InstallCockpitCalls(false);
  for (int32_t n = 0; n < kCockpitOutlines; ++n) {
    FreeShapeFile(gCockpitPictures.outlines[n]);
    FreeBlock(gCockpitPictures.panels[n]);
  }
  gCockpitPictures = CockpitPictures{};
  FreeInstruments();
}

// Without a player's aircraft nothing changes, not even the stored state. Calling it with the
// current values is a valid way to force a full redraw, as ToggleInstrumentsHidden does.
void RestoreCockpitViewState(int32_t panelRaised, int32_t viewState) {
  if (gPlayerAircraft == nullptr) return;
  const FlightSettings* s = Settings();
  gCockpitPanelRaised = panelRaised;
  gCockpitViewState = viewState;
  gCockpitPanelShift = panelRaised != 0 && s != nullptr ? s->displayHeight / 2 : 0;
  gCockpitFirstFrame = 1;
  gInstrumentsHiddenNow = InCockpit() ? gCockpitInstrumentsHidden : gExternalInstrumentsHidden;
  if (s == nullptr) return;

  if (gMainViewport != nullptr) {
    // Stays at 32767, more lines than a display has, when the instruments are hidden or the view
    // is external or padlock. Otherwise the limit comes from the raised panel or the look octant.
    int32_t lines = 32767;
    if (gInstrumentsHiddenNow == 0 && viewState >= 0) {
      lines = panelRaised != 0 ? s->clearLimits[kPanelClearLimit] : s->clearLimits[viewState & 7];
    }
    // The lamps, the panel picture and the instruments are painted straight into the 2D buffer,
    // some of them over the view's lines, where the viewport does not know of them: its next
    // flush writes every line whole, or what the last view painted there would stay on the
    // screen wherever the new view's picture happens to match the old one's.
    SetViewportClearLines(gMainViewport, 0);
    SetViewportClearLines(gMainViewport, lines);
  }
  // The panes must move before the instruments below take their screen rectangles from them.
  PaneOrigin(gRadarViewport, s->radarPane);
  PaneOrigin(gSituationViewport, s->situationPane);
  PaneOrigin(gWeaponsViewport, s->weaponsPane);

  const bool forwardOrPadlock = viewState == 0 || viewState == kCockpitStatePadlock;
  if (HudObject* h = gCockpit.hud) {
    // The head-up display gives way to the raised panel, while the situation and engine displays
    // need it: they are enabled only in the forward view with the panel up.
    h->enabled = forwardOrPadlock && panelRaised == 0;
    h->glass = viewState == 0 && panelRaised == 0 && gInstrumentsHiddenNow == 0;
  }
  if (WeaponsDisplay* w = gCockpit.weapons) {
    w->screenRect = ViewportBox(gWeaponsViewport);
    w->enabled = forwardOrPadlock;
  }
  if (RadarDisplay* r = gCockpit.radar) {
    r->screenRect = ViewportBox(gRadarViewport);
    r->enabled = forwardOrPadlock;
  }
  if (SituationDisplay* d = gCockpit.situation) {
    d->screenRect = ViewportBox(gSituationViewport);
    d->enabled = viewState == 0 && panelRaised != 0;
  }
  if (EngineDisplay* e = gCockpit.engine) {
    for (TextField& field : e->fields) MarkTextFieldStale(&field);
    for (Needle& needle : e->needles) MarkNeedleStale(&needle);
    e->enabled = viewState == 0 && panelRaised != 0;
  }
  // Depends on the view state stored above, which decides whether the redraw request is set or
  // withdrawn.
  ResetCockpitUpFrontPanel();
  if (IndicatorLights* l = gCockpit.lamps) {
    for (Lamp& lamp : l->lamps) lamp.state = kStaleValue;
    for (Needle& hand : l->clockHands) MarkNeedleStale(&hand);
    l->enabled = viewState == 0;
  }
}

void SaveCockpitViewState(int32_t* panelRaised, int32_t* viewState) {
  if (panelRaised != nullptr) *panelRaised = gCockpitPanelRaised;
  if (viewState != nullptr) *viewState = gCockpitViewState;
}

void ToggleInstrumentsHidden(int32_t value) {
  // A reference, so the cockpit views and the outside views each keep their own setting, and
  // switching between them brings back the right one.
  int32_t& flag = InCockpit() ? gCockpitInstrumentsHidden : gExternalInstrumentsHidden;
  flag = value < 0 ? (flag == 0 ? 1 : 0) : int16_t(value);
  RestoreCockpitViewState(gCockpitPanelRaised, gCockpitViewState);
}

void RefreshCockpitOverlay() {
  // A pending first frame uploads the whole layer anyway, and with hidden instruments or outside
  // the octants there is no panel to refresh.
  if (gCockpitFirstFrame != 0 || gInstrumentsHiddenNow != 0 || !InCockpit()) return;
  if (gCockpitViewState == 0 && gCockpitPanelRaised == 0) {
    for (const OverlayRect& r : gAroundHud) AddOverlayRect(&r, 0);
  } else {
    AddOverlayRect(nullptr, 0);
  }
}

// What goes into the main viewport (status word, symbols, outline, glass) must come before its
// flush, and the panel and instruments after it, since the flush writes lines across them.
// FlushOverlay comes last, when the queued rectangles are complete.
void DrawCockpitOverlay() {
  const AircraftState* player = gPlayerAircraft;
  if (player == nullptr || Settings() == nullptr || gMainViewport == nullptr) {
    // Without the own aircraft there is no cockpit layer, but the scene still goes out.
    if (gMainViewport != nullptr) FlushViewport(gMainViewport);
    FlushOverlay();
    return;
  }
  const AircraftState& p = *player;
  VisionFadePass(p);
  if (gCockpitFirstFrame == 0) StatusWordPass();
  if (gCockpitViewState != kCockpitStateExternal) {
    if (gCockpit.hud != nullptr && gCockpit.hud->enabled && gCockpitFirstFrame == 0) DrawHud();
    if (gInstrumentsHiddenNow == 0) FrameOutlinePass();
  }
  if (gCockpit.hud != nullptr && gCockpit.hud->glass && gCockpitFirstFrame == 0) GlassPass(p);
  FlushViewport(gMainViewport);
  // The HUD box holds most of what the main viewport draws, but not all of it (cues clipped to
  // the cue box below it, texts beside points held at its edges): whatever the flush changed
  // goes up with it, or the old pixels stay on the screen there in the 3D modes.
  QueueChangedArea(gMainViewport);
  if (gInstrumentsHiddenNow == 0) PanelAndInstrumentsPass();
  if (gCockpitFirstFrame != 0) ClearOverlay();
  // Cleared only after the passes above, which read it. The early return leaves it set, so the
  // first frame is still owed when an aircraft appears.
  gCockpitFirstFrame = 0;
  FlushOverlay();
}

void SetCockpitWeaponsPage(int16_t page) {
  if (gCockpit.weapons != nullptr) gCockpit.weapons->pageWanted = page;
}

void SetCockpitSituationPage(int32_t page) {
  SituationDisplay* d = gCockpit.situation;
  if (d == nullptr) return;
  if (page != d->page) {
    d->page = page;
  } else {
    // Choosing the page already shown steps the map scale instead, down from 4 to 0 and then round
    // to 4 again.
    d->mapScaleStep = d->mapScaleStep > 0 ? d->mapScaleStep - 1 : 4;
  }
}

void SelectCockpitUpFrontMode(int32_t mode) {
  if (gCockpit.upFront == nullptr) return;
  gCockpit.upFront->mode = mode;
  UpFrontRedrawRequest();
}

// Marks the text fields stale so that the next draw writes them even where their content has not
// changed.
void ResetCockpitUpFrontPanel() {
  UpFrontPanel* u = gCockpit.upFront;
  if (u == nullptr) return;
  for (TextField& f : u->messages) MarkTextFieldStale(&f);
  MarkTextFieldStale(&u->title);
  for (TextField& f : u->options) MarkTextFieldStale(&f);
  MarkTextFieldStale(&u->radioRequest);
  MarkTextFieldStale(&u->radioResult);
  UpFrontRedrawRequest();
}

void ShowCockpitMessage(const char* text) {
  if (text == nullptr) return;
  FillMessageLine(gCockpitTopLine, text);
  UpFrontRedrawRequest();
}

void ScrollCockpitMessages(const char* text) {
  if (text == nullptr) return;
  for (int32_t i = 0; i + 1 < kCockpitMessageLines; ++i) {
    // Copies upwards from the first line, so each line is read before it is overwritten; the
    // oldest drops out and the last is free for the new text.
    std::memcpy(gCockpitMessages[i], gCockpitMessages[i + 1], kCockpitMessageChars + 1);
  }
  FillMessageLine(gCockpitMessages[kCockpitMessageLines - 1], text);
  UpFrontRedrawRequest();
}

void ClearCockpitMessages() {
  // Leaves empty strings, not the 32 spaces that an empty message would give.
  std::memset(gCockpitTopLine, 0, sizeof gCockpitTopLine);
  std::memset(gCockpitMessages, 0, sizeof gCockpitMessages);
  UpFrontRedrawRequest();
}
