// The panel's change-only widgets (text and number fields, needles, lamps) and the three
// instruments built from them: the up-front panel, the engine display and the indicator lights.
// Everything here is drawn into the 2D buffer with the buffer font and moves up with the panel.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "flight/cockpit_display.h"
#include "flight/cockpit_instruments.h"
#include "sim/flight_record.h"
#include "sim/network_calls.h"
#include "flight/flight_start.h"
#include "flight/hud.h"
#include "graphics/graphics_core.h"
#include "graphics/viewport.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_state.h"
#include "sim/radio.h"
#include "sim/unit_table.h"
#include "sim/weapons.h"

namespace {

// Draws the panel's fields, needles and lamps only when what they show changes. Each widget
// remembers what was last drawn, and kStaleValue in that memory forces the next draw. Drawing goes
// into the 2D buffer, and a rectangle is then queued with AddOverlayRect for the part touched. The
// three instruments read the player's aircraft and the shared cockpit state and pass values to the
// widgets, which decide whether there is work to do. Positions are stored for the unshifted panel,
// and gCockpitPanelShift is subtracted at drawing time.
constexpr uint8_t kBlankGlyph = 208;
constexpr uint32_t kPanelKind = 0;

// The glyph range a field's characters fall in: 176 for the blank-glyph style, else 0.
int32_t FieldRange(const TextField& f) { return f.style == kBlankGlyphStyle ? 176 : 0; }

int32_t FieldY(const TextField& f) { return f.y - gCockpitPanelShift; }

// A character as the field's glyph code; characters past the font's glyph set draw blank.
char Glyph(const TextField& f, char c) {
  // The cast to unsigned keeps characters above 127 from turning negative before the offset is
  // added.
  int32_t code = uint8_t(c) + f.glyphOffset;
  if (code > 255 || (f.style == kBlankGlyphStyle && (uint8_t(c) < 32 || uint8_t(c) > 111))) {
    code = f.style == kBlankGlyphStyle ? 176 : ' ';
  }
  return char(code);
}

// One page of the up-front panel: a six-character title and its option texts. A leading colon
// marks an option as selected.
struct UpFrontMode {
  const char* title;
  const char* options[kUpFrontOptions];
};
constexpr UpFrontMode kUpFrontModes[6] = {
    {"      ", {"     ", "     ", "     ", "     ", "     "}},
    {"ON    ", {" ATTH", " HSEL", " BALT", " RALT", " CPL "}},
    {"ON  00", {":CHNL", "     ", "     ", "     ", "     "}},
    {"ON   0", {":T/R ", " RCV ", " A/A ", ":   X", "    Y"}},
    {"ON  32", {" 1   ", " 2    ", ":3   ", " 4A  ", " C   "}},
    {"ON    ", {" ACL ", ":STBY ", " NORM", " XDAT", " ESD3"}},
};
constexpr char kRadioLetters[] = "-TAGLO2HCSN";

// The subtraction leaves out the string's closing zero, so valid indexes are 0..10. Index 3 gives
// G, and anything out of range gives the dash.
char RadioLetter(int32_t index) {
  return index >= 0 && index < int32_t(sizeof kRadioLetters) - 1 ? kRadioLetters[index] : '-';
}

}  // namespace

void MarkFieldDirty(const TextField* field) {
  if (field == nullptr) return;
  const int32_t range = FieldRange(*field);
  const int32_t w = int32_t(GetFontCharWidth(range)) * field->format.width;
  const int32_t h = int32_t(GetFontCharHeight(range));
  const int32_t y = FieldY(*field);
  // The field's y is its bottom pixel row, while the rectangle's bottom and right edges are
  // exclusive: with y 100 and a height of 8 it runs from 93 to 101.
  const OverlayRect r{kPanelKind, int16_t(field->x), int16_t(y - h + 1), int16_t(field->x + w),
                      int16_t(y + 1)};
  AddOverlayRect(&r, kPanelKind);
}

// Returns 1 when something was drawn. It queues no rectangle itself, so the caller must call
// MarkFieldDirty. A colour of 0 means the field's own colour.
int32_t DrawTextField(TextField* field, const char* text, int32_t colour) {
  if (field == nullptr || text == nullptr) return 0;
  const int32_t width = std::min<int32_t>(field->format.width, kTextFieldChars);
  char glyphs[kTextFieldChars + 1] = {};
  bool ended = false;
  for (int32_t i = 0; i < width; ++i) {
    if (text[i] == '\0') ended = true;
    glyphs[i] = Glyph(*field, ended ? ' ' : text[i]);
  }
  // Glyph codes are compared, not the source text, and the colour is not part of the test: the
  // same text in another colour is not drawn again.
  if (field->shown != kStaleValue && std::memcmp(glyphs, field->text, size_t(width)) == 0) return 0;
  const int32_t y = FieldY(*field);
  // The old text is removed by drawing it again in the erase colour, which needs to know what is
  // on show, so a stale field skips this step. The blank-glyph style covers the whole width with
  // one glyph instead and can do so without knowing the old text.
  if (field->shown != kStaleValue || field->style == kBlankGlyphStyle) {
    if (field->style == kBlankGlyphStyle) {
      char blanks[kTextFieldChars];
      std::memset(blanks, char(kBlankGlyph), sizeof blanks);
      DrawBufferText(blanks, field->x, y, field->eraseColour, width);
    } else {
      DrawBufferText(field->text, field->x, y, field->eraseColour, width);
    }
  }
  std::memcpy(field->text, glyphs, size_t(width));
  field->text[width] = '\0';
  DrawBufferText(field->text, field->x, y, uint8_t(colour != 0 ? colour : field->colour), width);
  // Takes the field out of the stale state. Number and time fields overwrite this with their value
  // afterwards.
  field->shown = 0;
  return 1;
}

int32_t DrawNumberField(TextField* field, int32_t value) {
  if (field == nullptr) return 0;
  // Skips the formatting when the value is unchanged.
  if (field->shown == value && field->shown != kStaleValue) return 0;
  char text[kTextFieldChars + 1];
  NumberFieldFormat format = field->format;
  // Keeps the width within the local buffer; the field's own format stays as it was.
  format.width = uint8_t(std::min<int32_t>(format.width, kTextFieldChars));
  FormatNumberField(text, format, value);
  const int32_t changed = DrawTextField(field, text, 0);
  // Must follow DrawTextField, which sets shown to 0. It is stored even when the new value formats
  // to the same text, so the next call can return early.
  field->shown = value;
  if (changed) MarkFieldDirty(field);
  return changed;
}

int32_t DrawTimeField(TextField* field, int32_t seconds) {
  if (field == nullptr) return 0;
  if (field->shown == seconds && field->shown != kStaleValue) return 0;
  char text[8];
  const int32_t s = std::max(seconds, 0);
  // 754 seconds read 12:34. Negative times read 00:00, and minutes stop at 99 while the seconds
  // run on, so 6030 reads 99:30.
  std::snprintf(text, sizeof text, "%02d:%02d", std::min(s / 60, 99), s % 60);
  const int32_t changed = DrawTextField(field, text, 0);
  field->shown = seconds;
  if (changed) MarkFieldDirty(field);
  return changed;
}

namespace {

// Four parallel lines, one pixel apart, make the needle two pixels thick in both directions.
constexpr int32_t kNeedleLineOffsets[4][2] = {{0, 0}, {1, 0}, {0, -1}, {1, -1}};

// Puts back what the needle's lines covered (nothing for a needle not drawn yet).
void EraseNeedle(const Needle* needle) {
  if (needle->shown == kStaleValue) return;
  const int32_t cx = needle->centreX, cy = needle->centreY - gCockpitPanelShift;
  const int32_t tx = needle->tipX, ty = needle->tipY - gCockpitPanelShift;
  // The reverse of the painting order. Each later line may have saved pixels of an earlier one, so
  // only undoing the last line first brings the background back. The panel shift must be the same
  // as when the needle was painted.
  for (int32_t i = 3; i >= 0; --i) {
    const int32_t dx = kNeedleLineOffsets[i][0], dy = kNeedleLineOffsets[i][1];
    RestoreLineUnder(cx + dx, cy + dy, tx + dx, ty + dy, needle->saveUnder[i]);
  }
}

void PaintNeedle(Needle* needle, int32_t angle) {
  const int32_t cx = needle->centreX, cy = needle->centreY - gCockpitPanelShift;
  // A full turn is 65536, so cutting the angle to 16 bits only drops whole turns.
  const int16_t a = int16_t(angle);
  // Sine and cosine count 16384 as one. Angle 0 points up and 16384 points right: there a length
  // of 20 puts the tip 20 pixels right of the centre. The tip is stored without the panel shift
  // for the later erase.
  needle->tipX = int16_t(needle->centreX + ((FixedSin(a) * needle->length) >> 14));
  needle->tipY = int16_t(needle->centreY - ((FixedCos(a) * needle->length) >> 14));
  const int32_t tx = needle->tipX, ty = needle->tipY - gCockpitPanelShift;
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t dx = kNeedleLineOffsets[i][0], dy = kNeedleLineOffsets[i][1];
    DrawLineSaveUnder(cx + dx, cy + dy, tx + dx, ty + dy, needle->colour, needle->saveUnder[i]);
  }
  needle->shown = angle;
  // The square covers the needle at any angle, with room for its thickness, so it also takes in
  // the place the old needle was erased from.
  const int32_t len = needle->length + 2;
  const OverlayRect r{kPanelKind, int16_t(cx - len), int16_t(cy - len), int16_t(cx + len + 1),
                      int16_t(cy + len + 1)};
  AddOverlayRect(&r, kPanelKind);
}

}  // namespace

// Returns 1 when the needle was redrawn. Use it only for needles that cross no other, since each
// one restores the pixels it saved itself.
int32_t DrawNeedle(Needle* needle, int32_t angle) {
  if (needle == nullptr || needle->shown == angle) return 0;
  EraseNeedle(needle);
  PaintNeedle(needle, angle);
  return 1;
}

void DrawPanelClock() {
  IndicatorLights* l = gCockpit.lamps;
  if (l == nullptr) return;
  Needle& hour = l->clockHands[kClockHourHand];
  Needle& minute = l->clockHands[kClockMinuteHand];
  const int32_t h = ClockHourHandAngle(gClockHours, gClockMinutes, gClockSeconds);
  const int32_t m = ClockMinuteHandAngle(gClockMinutes, gClockSeconds);
  // One second turns the minute hand by about 18 units, so both hands are redrawn whenever the
  // clock's second changes, even if no tip moves a pixel.
  if (hour.shown == h && minute.shown == m) return;
  // The hands cross: the minute hand, drawn last, comes off first and goes on last, so that
  // neither keeps a piece of the other under it.
  EraseNeedle(&minute);
  EraseNeedle(&hour);
  PaintNeedle(&hour, h);
  PaintNeedle(&minute, m);
}

// In a network flight the up-front panel's message lines fill its message area, where the
// station lamps of the other flights stand: a lamp there would cover the players' lines.
static bool LampUnderNetworkMessages(const Lamp& lamp) {
  const UpFrontPanel* u = gCockpit.upFront;
  if (u == nullptr || gFlightRecord == nullptr || gFlightRecord->missionType != 1) return false;
  const ScreenBox& a = u->messageArea;
  // Edges that merely touch do not count as overlap. Both boxes are unshifted, so the result does
  // not depend on the panel's position.
  return lamp.x < a.right && lamp.x + lamp.width > a.left && lamp.y < a.bottom &&
         lamp.y + lamp.height > a.top;
}

void SetLamp(Lamp* lamp, int32_t on) {
  if (lamp == nullptr) return;
  // Any non-zero value counts as on, so callers can pass a masked flag such as damage & 0x100
  // directly.
  const int32_t state = on != 0 ? 1 : 0;
  if (lamp->state == state) return;
  // The state is recorded before the tests that may skip the drawing, so a hidden lamp or one
  // without a picture is not tried again until it changes.
  lamp->state = state;
  if (LampUnderNetworkMessages(*lamp)) return;
  const uint8_t* picture = state ? lamp->on : lamp->off;
  if (picture == nullptr) return;
  const int32_t y = lamp->y - gCockpitPanelShift;
  BlitRows(picture, lamp->x, y, lamp->width, lamp->height);
  const OverlayRect r{kPanelKind, lamp->x, int16_t(y), int16_t(lamp->x + lamp->width),
                      int16_t(y + lamp->height)};
  AddOverlayRect(&r, kPanelKind);
}

void SetAllLamps(int32_t on) {
  if (gCockpit.lamps == nullptr) return;
  for (Lamp& lamp : gCockpit.lamps->lamps) SetLamp(&lamp, on);
}

void DrawUpFrontPanel() {
  UpFrontPanel* u = gCockpit.upFront;
  const AircraftState* p = gPlayerAircraft;
  if (u == nullptr || p == nullptr) return;
  if (gFlightRecord != nullptr && gFlightRecord->missionType == 1) {
    // A stale title means that the panel is to be drawn afresh, so the message area is filled
    // once. This must come before the title is drawn below, which ends the stale state, and before
    // the lines, which the fill would cover.
    if (u->title.shown == kStaleValue) {
      FillBufferRect(u->messageArea.left, u->messageArea.top - gCockpitPanelShift,
                     u->messageArea.right, u->messageArea.bottom - gCockpitPanelShift, 246);
      const OverlayRect r{kPanelKind, u->messageArea.left,
                          int16_t(u->messageArea.top - gCockpitPanelShift), u->messageArea.right,
                          int16_t(u->messageArea.bottom - gCockpitPanelShift)};
      AddOverlayRect(&r, kPanelKind);
    }
    const char* lines[kUpFrontMessageFields] = {gCockpitTopLine, gCockpitMessages[0],
                                                gCockpitMessages[1], gCockpitMessages[2],
                                                gCockpitMessages[3]};
    // Player slots 0 and 1 are the red side.
    const bool ownRed = GetOwnPlayerSlot() < 2;
    for (int32_t n = 0; n < kUpFrontMessageFields; ++n) {
      const char* line = lines[n];
      int32_t colour = 254;
      // A colon as third character marks a line with a side, red if it starts with R. Own-side and
      // unmarked lines get 254, the other side 252: for slot 3 a line starting "R1:" is drawn in
      // 252. The length test comes first so that the third character exists.
      if (std::strlen(line) > 2 && line[2] == ':') {
        const bool red = line[0] == 'R';
        colour = red == ownRed ? 254 : 252;
      }
      if (DrawTextField(&u->messages[n], line, colour)) MarkFieldDirty(&u->messages[n]);
    }
  }
  // A mode outside 0..5 shows the empty page.
  const int32_t mode = u->mode >= 0 && u->mode <= 5 ? u->mode : 0;
  const UpFrontMode& m = kUpFrontModes[mode];
  // The approach (mode 2) and navigation-station (mode 3) pages name the station the aircraft is
  // tuned to: its three-letter identifier follows "ON ". The copy stops at the title's end.
  char title[8];
  std::snprintf(title, sizeof title, "%s", m.title);
  if (mode == 2 || mode == 3) {
    const char* channel = p->nav.identifier;
    for (size_t i = 0; i < sizeof p->nav.identifier && channel[i] != '\0' && 3 + i < 6; ++i)
      title[3 + i] = channel[i];
  }
  DrawTextField(&u->title, title, 0);
  const int32_t autopilot = p->nav.engagedMode;
  for (int32_t i = 0; i < kUpFrontOptions; ++i) {
    char option[8];
    std::snprintf(option, sizeof option, "%s", m.options[i]);
    // Engaged modes 2..6 stand for the options in order: mode 4 is index 2, and " BALT" becomes
    // ":BALT". Other pages keep the colons of the table.
    if (mode == 1 && autopilot >= 2 && autopilot <= 6 && autopilot - 2 == i) option[0] = ':';
    DrawTextField(&u->options[i], option, 0);
  }
  const char request[2] = {RadioLetter(GetRadioRequest()), '\0'};
  const char result[2] = {RadioLetter(GetRadioResult()), '\0'};
  DrawTextField(&u->radioRequest, request, 0);
  DrawTextField(&u->radioResult, result, 0);
  // These fields are queued on every call, changed or not, unlike the message lines above.
  MarkFieldDirty(&u->title);
  for (const TextField& f : u->options) MarkFieldDirty(&f);
  MarkFieldDirty(&u->radioRequest);
  MarkFieldDirty(&u->radioResult);
  // Cleared only after a full pass; the early return without an aircraft leaves the request
  // standing.
  u->redrawRequest = 0;
}

void DrawEngineDisplay() {
  EngineDisplay* e = gCockpit.engine;
  const AircraftState* p = gPlayerAircraft;
  if (e == nullptr || p == nullptr) return;
  const int32_t* left = gEngineGauges[0];
  const int32_t* right = gEngineGauges[1];
  DrawNumberField(&e->fields[0], left[2]);
  DrawNumberField(&e->fields[1], right[2]);
  DrawNumberField(&e->fields[2], left[3]);
  DrawNumberField(&e->fields[3], right[3]);
  DrawNumberField(&e->fields[4], left[4] / 10);
  DrawNumberField(&e->fields[5], right[4] / 10);
  // The two needles mirror each other. At 0 the left one points right and the right one points
  // left; at 100 both have turned a quarter and point almost straight down.
  DrawNeedle(&e->needles[0], 16384 + left[5] * 16380 / 100);
  DrawNeedle(&e->needles[1], -16384 - right[5] * 16380 / 100);
  DrawNumberField(&e->fields[6], left[6]);
  DrawNumberField(&e->fields[7], right[6]);
  DrawNumberField(&e->fields[8], p->fuel);
  // External fuel is never shown as more than the total.
  DrawNumberField(&e->fields[9], std::min(p->fuel, p->rack.externalFuel));
  DrawNumberField(&e->fields[10], 3200);
  // With sums of 600 and 1000 the flow is 830 + 80 = 910; a fuel of 10000 then gives 640000 / 910
  // = 703, and 703 / 10 = 70, shown as 01:10. A flow below 1 shows 00:00, which also avoids
  // dividing by zero.
  const int32_t flow = (left[4] + right[4]) * 83 / 60 + (left[3] + right[3]) * 8 / 100;
  DrawTimeField(&e->fields[11], flow < 1 ? 0 : int32_t(int64_t(p->fuel) * 64 / flow / 10));
  // A speed of 2531 is a quarter turn.
  DrawNeedle(&e->needles[2], int32_t((int64_t(p->speed) << 14) / 2531));
  // The second remainder makes negative heights positive: -5000 becomes 115000, just short of the
  // top. The needle turns once in 120000, so 30000 is a quarter turn.
  const int32_t height = ((p->position.y % 120000) + 120000) % 120000;
  DrawNeedle(&e->needles[3], int32_t(int64_t(height) * 16384 / 30000));
  const int32_t v = p->velocity.y;
  // Above 100 the scale is half as steep, and the two parts meet at 10920: 50 gives 5460 and 200
  // gives 16380.
  int32_t vsi = v < 100 ? v * 10920 / 100 : (v - 100) * 5460 / 100 + 10920;
  // The limit is reached at 450 going up. Both ends together span 60060, less than a full turn, so
  // the needle cannot run past its own other end. Taking off 16384 below puts zero at the left.
  vsi = std::clamp(vsi, -30030, 30030);
  DrawNeedle(&e->needles[4], vsi - 16384);
}

int32_t ClockHourHandAngle(int32_t hours, int32_t minutes, int32_t seconds) {
  // 15:30 counts as 12600 seconds and gives 19114. The product needs 64 bits, since late in the
  // twelve hours it passes the 32-bit limit.
  return int32_t(int64_t((hours % 12) * 3600 + minutes * 60 + seconds) * 65536 / 43200);
}

int32_t ClockMinuteHandAngle(int32_t minutes, int32_t seconds) {
  return int32_t(int64_t(minutes * 60 + seconds) * 65536 / 3600);
}

void DrawIndicatorLights() {
  IndicatorLights* l = gCockpit.lamps;
  const AircraftState* p = gPlayerAircraft;
  if (l == nullptr || p == nullptr) return;
  DrawPanelClock();
  const bool spooling = p->leftEngineSpeed >= 1 && p->leftEngineSpeed <= 19 &&
                        p->rightEngineSpeed >= 1 && p->rightEngineSpeed <= 19;
  // While both engines turn at 1..19 before the first flight, all lamps are lit as a test, and the
  // real states are not looked at until that ends.
  if (spooling && !(p->aircraftFlags & kAircraftHasFlown)) {
    SetAllLamps(1);
    return;
  }
  // In the software mode the scene repaints the main view's lines every frame: lamps reaching up
  // into them are drawn again every frame, or the view would cut them off. (In the 3D modes the
  // scene is not in the 2D buffer, and a redraw a frame would only crowd the upload queue.)
  const int32_t viewBottom = gRenderMode == 0 && gMainViewport != nullptr
                                 ? gMainViewport->originY + gMainViewport->clearLines
                                 : 0;
  for (Lamp& lamp : l->lamps) {
    // A stale state matches neither on nor off, so the SetLamp calls below draw the lamp even if
    // nothing changed. This must therefore come before them.
    if (lamp.y - gCockpitPanelShift < viewBottom) lamp.state = kStaleValue;
  }
  Lamp* lamp = l->lamps;
  const uint32_t damage = p->damage;
  const uint16_t flags = p->aircraftFlags;
  // Without a flight record this is false, so lamps 30..32 stay off.
  const bool training = gFlightRecord != nullptr && gFlightRecord->missionType == 0;
  const bool wide = gFlightSettings != nullptr && gFlightSettings->displayWidth == 1024;
  const HudObject* hud = gCockpit.hud;
  SetLamp(&lamp[0], damage & 0x100);
  SetLamp(&lamp[1], damage != 0);
  SetLamp(&lamp[2], 0);
  SetLamp(&lamp[3], flags & kAircraftHookDown);
  SetLamp(&lamp[4], flags & kAircraftBrakes);
  SetLamp(&lamp[5], p->stateFlags & 0x400000);
  SetLamp(&lamp[6], 0);
  // Lamps 7 and 9 show the same bit in opposite senses, so one of them is lit at a time.
  SetLamp(&lamp[7], !(flags & 0x80));
  SetLamp(&lamp[8], 0);
  SetLamp(&lamp[9], flags & 0x80);
  SetLamp(&lamp[10], 1);
  SetLamp(&lamp[11], gThreatWarnings[0]);
  SetLamp(&lamp[12], gThreatWarnings[1]);
  SetLamp(&lamp[13], 0);
  SetLamp(&lamp[14], gThreatWarnings[2]);
  SetLamp(&lamp[15], gThreatWarnings[3]);
  SetLamp(&lamp[16], damage & 0x1);
  SetLamp(&lamp[17], damage & 0x80);
  SetLamp(&lamp[28], p->rack.rackFlags & 0x1);
  SetLamp(&lamp[29], p->rack.rackFlags & 0x2);
  SetLamp(&lamp[30], training && p->rack.selectedStation != 0);
  SetLamp(&lamp[31], training && hud != nullptr && hud->radarAltitude == 0);
  SetLamp(&lamp[32], training && hud != nullptr && hud->colour != 254);
  SetLamp(&lamp[33], (training || wide) && hud != nullptr && hud->declutter == 0);
  SetLamp(&lamp[34], (training || wide) && p->nav.approachCoupling != 0);
  // Each branch serves its own lamps; those of the other branch keep their last state until the
  // panel changes over.
  if (gInstrumentsHiddenNow == 0 && gCockpitPanelRaised != 0) {
    // The slip ball settles where the side force and lift put it; level flight centres it.
    Lamp& ball = lamp[kSlipLamp];
    const int32_t sp = l->slipSide, sq = l->slipLift;
    // Each call closes an eighth of the gap, which smooths the motion: from 0 towards 80 it goes
    // to 10, then 18. The target below uses the values copied before this step.
    l->slipSide += (p->sideForce - l->slipSide) / 8;
    l->slipLift += (-p->lift - l->slipLift) / 8;
    const int16_t roll = int16_t(p->angles.roll);
    // With the wings level the sine is 0 and the cosine 16384, so bankX is 0 and bankY is -2464.
    const int32_t bankX = (FixedSin(roll) * -77) >> 9, bankY = (FixedCos(roll) * -77) >> 9;
    const int32_t c = l->slipCentre, t = l->slipTravel;
    // An angle of 910, about 5 degrees, moves the ball by its full travel: 455 with a travel of 10
    // moves it 5 pixels. The clamp holds it at the ends.
    const int32_t target =
        std::clamp(c + FixedAtan2(-(sp + bankX), -(sq + bankY)) * t / 910, c - t, c + t);
    // One pixel a call, so the ball glides to a new target instead of jumping.
    if (ball.x < target) ++ball.x;
    else if (ball.x > target) --ball.x;
    // The ball is always on, so without this SetLamp would see no change and not draw it at its
    // new place.
    ball.state = kStaleValue;
    SetLamp(&ball, 1);
    const int16_t weapon = p->rack.weaponMode;
    SetLamp(&lamp[18], weapon == kWeaponModeBombs);
    SetLamp(&lamp[19], weapon == kWeaponModeRadar || weapon == kWeaponModeJettison);
    SetLamp(&lamp[20], weapon == kWeaponModeRadar || weapon == kWeaponModeJettison);
    SetLamp(&lamp[21], weapon == kWeaponModeHeat || weapon == kWeaponModeLaserGuided);
    SetLamp(&lamp[22], weapon == kWeaponModeHeat || weapon == kWeaponModeLaserGuided);
    for (int32_t n : {23, 24, 25}) SetLamp(&lamp[n], flags & kAircraftGearDown);
    for (int32_t n : {26, 27}) SetLamp(&lamp[n], flags & kAircraftFlapsDown);
  } else {
    // The angle-of-attack lamps work only with the gear down in the air. Their ranges overlap on
    // purpose of display: 1500 lights lamp 36 alone, 1650 lights 35 and 36, and 1300 lights 36 and
    // 37.
    const bool lit = (flags & kAircraftGearDown) && (flags & kAircraftAirborne);
    const int32_t a = p->angleOfAttack;
    SetLamp(&lamp[35], lit && a > 1601);
    SetLamp(&lamp[36], lit && a > 1255 && a < 1692);
    SetLamp(&lamp[37], lit && a < 1346);
  }
}
