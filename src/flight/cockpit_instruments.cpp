// The cockpit's instrument objects of the lower panel: the situation display, the up-front panel,
// the engine display and the indicator lights, each laid out for a 1024-pixel-wide panel and
// scaled to the display width; and the freeing of all six instruments.
#include "flight/cockpit_instruments.h"

#include <cstdio>
#include <cstring>

#include "flight/cockpit_display.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "graphics/graphics_core.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/overlay2d.h"
#include "graphics/placement.h"
#include "graphics/vector_shapes.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "platform/archive.h"
#include "platform/fixed_math.h"

namespace {

// Builds the lower-panel instruments as zeroed heap blocks and takes them apart again. Each
// creator tests the globals it needs, allocates its block and fills in what differs from zero;
// 1024-pixel panel lengths go through S, while the tables indexed by WidthIndex already hold
// screen pixels. Text fields, needles and lamps start at kStaleValue, so the first draw cannot
// take them for up to date. A situation display with a missing resource is released through its
// own free function, whereas a missing lamp picture only leaves that lamp without it.
constexpr uint8_t kSituationBackground = 246;

// Column of the per-width tables, so 800 gives 1. Any other width gives -1, which callers must
// test before indexing.
int32_t WidthIndex(int32_t width) {
  switch (width) {
    case 640: return 0;
    case 800: return 1;
    case 1024: return 2;
    default: return -1;
  }
}

int16_t S(int32_t length) { return int16_t(ScaleCockpitLength(length)); }

// Pass scaled = false when x and y are screen pixels already, as the message lines do; scaling
// those again would move them at every width but 1024.
TextField Field(int32_t x, int32_t y, uint8_t pad, uint8_t width, uint8_t colour, uint8_t erase,
                uint8_t style, bool scaled = true) {
  TextField f{};
  f.shown = kStaleValue;
  f.x = scaled ? S(x) : int16_t(x);
  f.y = scaled ? S(y) : int16_t(y);
  f.format = NumberFieldFormat{pad, width, 0};
  f.colour = colour;
  f.eraseColour = erase;
  f.style = style;
  // Style 144 draws with the panel font's glyph set that starts at code 176 for ' '.
  f.glyphOffset = style == kBlankGlyphStyle ? kBlankGlyphStyle : 0;
  return f;
}

// The tip starts on the centre, so the needle has no extent until a draw computes a real tip from
// the angle and the scaled length.
Needle MakeNeedle(int32_t x, int32_t y, uint8_t colour, int32_t length) {
  Needle n{};
  n.shown = kStaleValue;
  n.centreX = S(x);
  n.centreY = S(y);
  n.tipX = n.centreX;
  n.tipY = n.centreY;
  n.length = S(length);
  n.colour = colour;
  return n;
}

constexpr int32_t kSlipTravel[3] = {14, 16, 22};
constexpr uint8_t kClockHandColour = 241;  // white

// The up-front panel's message area per display width: left, top, right, bottom.
constexpr int16_t kMessageArea[3][4] = {{225, 409, 412, 477}, {280, 516, 519, 608},
                                        {362, 701, 548, 764}};

template <typename T>
T* Zeroed() {
  return static_cast<T*>(AllocZeroed(int32_t(sizeof(T))));
}

}  // namespace

// Only the remembered number is reset. The old text stays, because a style that erases by drawing
// the old text still needs it.
void MarkTextFieldStale(TextField* field) {
  if (field != nullptr) field->shown = kStaleValue;
}

void MarkNeedleStale(Needle* needle) {
  if (needle != nullptr) needle->shown = kStaleValue;
}

SituationDisplay* CreateSituationDisplay() {
  const FlightSettings* s = gFlightSettings;
  if (s == nullptr || gFlightRecord == nullptr) return nullptr;
  auto* d = Zeroed<SituationDisplay>();
  if (d == nullptr) return nullptr;
  d->page = 1;
  d->mapScaleStep = 4;
  // If the database does not load, the ball stays null from the zeroed block and the joint check
  // below ends the creation.
  if (LoadObjectDatabase("BALLDB")) d->ball = FindModel("BALL");
  d->ballView = CreateView3D(ScaleCockpitLength(100), 0);
  char mapName[16];
  const int32_t type = gFlightRecord->missionType;
  // Mission type 3 gives "MAP300" and type 0 gives "MAP000". A type outside 0..9 leaves the name
  // empty, so the map is null and no display is created.
  if (type >= 0 && type <= 9) std::snprintf(mapName, sizeof mapName, "MAP%03d", type * 100);
  else mapName[0] = '\0';
  d->map = mapName[0] != '\0' ? LoadShapeFile(mapName, 1, 1, 0, 0) : nullptr;
  d->overlay = LoadShapeFile("HSI80", s->displayWidth, 1024, 0, 0);
  // All four resources are tested together after the last load, so a single exit covers every
  // combination; pointers that were never filled are still null from the allocation.
  if (d->ball == nullptr || d->ballView == nullptr || d->map == nullptr || d->overlay == nullptr) {
    FreeSituationDisplay(d);
    return nullptr;
  }
  SetModelPosition(d->ball, Vector3{0, 0, 12600});
  d->ball->flags |= kModelSelfLit;
  // The overlay's first shape takes the same colour as the viewport background, so the two must
  // change together.
  if (d->overlay->count > 0) d->overlay->shapes[0].colour = kSituationBackground;
  if (gSituationViewport != nullptr) {
    SetViewportBackground(gSituationViewport, kSituationBackground);
  }
  const int32_t font = s->largeInstruments != 0 ? 1 : 0;
  d->charWidth = GetViewportFontAdvance(font);
  d->charHeight = GetViewportFontAscent(font);
  d->altitudeX = S(310);
  d->altitudeY = S(-77);
  d->ringX = S(-403);
  d->ringY = S(61);
  static constexpr int16_t kRingLengths[6] = {10, 30, 47, 58, 52, 63};
  for (int32_t i = 0; i < 6; ++i) d->ringLengths[i] = S(kRingLengths[i]);
  d->ballX = S(-231);
  d->ballY = S(61);
  d->needleHalf = S(30);
  d->size = 232;
  d->half = ScaleCockpitLength(232) / 2;
  return d;
}

UpFrontPanel* CreateUpFrontPanel() {
  const FlightSettings* s = gFlightSettings;
  if (s == nullptr) return nullptr;
  auto* u = Zeroed<UpFrontPanel>();
  if (u == nullptr) return nullptr;
  u->box = ScreenBox{S(368), S(468), S(651), S(634)};
  const int32_t w = WidthIndex(s->displayWidth);
  // At an unlisted width the message area stays all zero and the glyph height below becomes 0,
  // which puts every message line on the same base line.
  if (w >= 0) {
    const int16_t* a = kMessageArea[w];
    u->messageArea = ScreenBox{a[0], a[1], a[2], a[3]};
  }
  const int32_t glyph = w >= 0 ? int32_t(GetFontCharHeight(0)) : 0;
  for (int32_t n = 0; n < kUpFrontMessageFields; ++n) {
    u->messages[n] = Field(u->messageArea.left + 1, u->messageArea.top + (n + 1) * glyph, ' ', 31,
                           244, 246, 0, false);
  }
  u->title = Field(410, 490, ' ', 6, 254, 15, kBlankGlyphStyle);
  static constexpr int16_t kOptionY[kUpFrontOptions] = {490, 526, 560, 595, 628};
  for (int32_t n = 0; n < kUpFrontOptions; ++n) {
    u->options[n] = Field(546, kOptionY[n], ' ', 5, 254, 15, kBlankGlyphStyle);
  }
  u->radioRequest = Field(374, 629, ' ', 1, 254, 15, kBlankGlyphStyle);
  u->radioResult = Field(634, 629, ' ', 1, 254, 15, kBlankGlyphStyle);
  return u;
}

EngineDisplay* CreateEngineDisplay() {
  if (gFlightSettings == nullptr) return nullptr;
  auto* e = Zeroed<EngineDisplay>();
  if (e == nullptr) return nullptr;
  struct FieldRow {
    int16_t x, y;
    uint8_t pad, width;
  };
  static constexpr FieldRow kFields[kEngineFields] = {
      {107, 866, '0', 3}, {180, 866, '0', 3},  {107, 896, '0', 3},  {180, 896, '0', 3},
      {107, 926, '0', 3}, {180, 926, '0', 3},  {118, 1006, '0', 2}, {180, 1006, '0', 2},
      {256, 866, '0', 5}, {256, 896, '0', 5},  {256, 940, '0', 5},  {256, 998, '0', 5},
  };
  for (int32_t i = 0; i < kEngineFields; ++i) {
    const FieldRow& r = kFields[i];
    e->fields[i] = Field(r.x, r.y, r.pad, r.width, 243, 15, kBlankGlyphStyle);
  }
  e->needles[0] = MakeNeedle(104, 934, 244, 30);
  e->needles[1] = MakeNeedle(218, 934, 244, 30);
  e->needles[2] = MakeNeedle(714, 1040, 18, 38);
  e->needles[3] = MakeNeedle(839, 1040, 18, 38);
  e->needles[4] = MakeNeedle(963, 1040, 18, 38);
  return e;
}

IndicatorLights* CreateIndicatorLights() {
  const FlightSettings* s = gFlightSettings;
  if (s == nullptr) return nullptr;
  auto* l = Zeroed<IndicatorLights>();
  if (l == nullptr) return nullptr;
  const int32_t w = WidthIndex(s->displayWidth);
  for (int32_t n = 0; n < kIndicatorLampCount; ++n) {
    Lamp& lamp = l->lamps[n];
    // Set before the width test, so lamps without geometry or pictures are stale as well.
    lamp.state = kStaleValue;
    if (w < 0) continue;
    const LampRow& row = kLampTable[n];
    lamp.x = row.at[w][0];
    lamp.y = row.at[w][1];
    lamp.width = row.at[w][2];
    lamp.height = row.at[w][3];
    char name[20];
    // At width 1024, picture 7 gives "IND2_07_ON". The digit is the width index, not the width.
    std::snprintf(name, sizeof name, "IND%c_%02d_ON", char('0' + w), row.picture);
    // Each lamp loads and owns its pictures, even where table rows share a picture number such as
    // 30. FreeIndicatorLights frees them lamp by lamp, so a pointer shared between lamps would be
    // freed twice.
    lamp.on = static_cast<uint8_t*>(LoadArchiveMember(name));
    std::snprintf(name, sizeof name, "IND%c_%02d_OFF", char('0' + w), row.picture);
    lamp.off = static_cast<uint8_t*>(LoadArchiveMember(name));
  }
  // The clock's face is the panel picture's, at (984, 660) with a radius of 26.
  l->clockHands[kClockHourHand] = MakeNeedle(984, 660, kClockHandColour, 14);
  l->clockHands[kClockMinuteHand] = MakeNeedle(984, 660, kClockHandColour, 21);
  if (w >= 0) {
    l->slipTravel = kSlipTravel[w];
    // The slip ball's rest position comes from its lamp row, so this must follow the loop; at
    // width 640 it is 461 with a travel of 14.
    l->slipCentre = l->lamps[kSlipLamp].x;
  }
  return l;
}

void FreeWeaponsDisplay(WeaponsDisplay* display) {
  if (display == nullptr) return;
  FreeShapeFile(display->frame);
  FreeBlock(display);
}

void FreeRadarDisplay(RadarDisplay* display) {
  if (display == nullptr) return;
  FreeBlock(display->groundView);
  FreeShapeFile(display->frame);
  FreeBlock(display);
}

// The ball is not freed here, since it was looked up with FindModel rather than allocated for the
// display.
void FreeSituationDisplay(SituationDisplay* display) {
  if (display == nullptr) return;
  FreeBlock(display->ballView);
  FreeShapeFile(display->map);
  FreeShapeFile(display->overlay);
  FreeBlock(display);
}

void FreeUpFrontPanel(UpFrontPanel* panel) { FreeBlock(panel); }

void FreeEngineDisplay(EngineDisplay* display) { FreeBlock(display); }

// The pictures go before the block, because the block holds the only pointers to them.
void FreeIndicatorLights(IndicatorLights* lights) {
  if (lights == nullptr) return;
  for (Lamp& lamp : lights->lamps) {
    FreeBlock(lamp.on);
    FreeBlock(lamp.off);
  }
  FreeBlock(lights);
}
