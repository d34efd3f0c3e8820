// The radar display: the right square instrument of the panel. An air page (a B-scope of range
// against bearing with the contacts, the locked target's data and the launch zone), a ground page
// (a sector over a top-down terrain map, or the ground contacts), a standby page and a status
// page of the aircraft's systems, each with the radar's labels, the aircraft's heading, height
// and speed, the attitude bar and the antenna marks round the scope.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "flight/cockpit_display.h"
#include "flight/cockpit_instruments.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/hud.h"
#include "flight/square_display.h"
#include "graphics/camera_rigs.h"
#include "graphics/graphics_core.h"
#include "graphics/object_database.h"
#include "graphics/overlay2d.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/vector_shapes.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "platform/fixed_math.h"
#include "platform/vector_math.h"
#include "sim/aircraft_state.h"
#include "sim/ground_units.h"
#include "sim/radar.h"
#include "sim/unit_table.h"
#include "sim/weapons.h"

namespace {

// In the three-frame contact history of the air page, these run from newest to oldest: kBright,
// kDim, kOldest.
constexpr int32_t kBright = 254;
constexpr int32_t kDim = 252;
constexpr int32_t kOldest = 251;
// The same bit as the RADR row of kStatusRows. Both test the aircraft's damage word, so the two
// must stay equal.
constexpr uint32_t kRadarDestroyed = 0x800;
constexpr int32_t kGroundMapDetail = 6;
constexpr uint16_t kMonochromeVideo = 4;
// 90 degrees, at the 182 angle units per degree used throughout the drawing code here.
constexpr int32_t kGroundMapFov = 16380;
constexpr int32_t kScopeEdgeAngle = 12740;  // 70 degrees to the edge of the air scope
// Speeds are multiplied by 10 before this division, so the result is in tenths: 10055 gives 15.
constexpr int32_t kSpeedOfSound = 6703;

// A zero mask marks an empty cell, which StatusPage skips.
struct StatusRow {
  const char* name;
  uint32_t mask;
};
constexpr StatusRow kStatusRows[10][2] = {
    {{"ENGLF", 0x100}, {"OXGN", 0x400}},   {{"ENGRT", 0x80}, {"RADR", 0x800}},
    {{"FUEL", 0x200}, {"RWR", 0x100000}},  {{"AILN", 0x1}, {"", 0}},
    {{"ELEV", 0x2}, {"WPNS", 0x1000}},     {{"FLAP", 0x10}, {"GUN", 0x2000}},
    {{"GEAR", 0x8}, {"ECM", 0x4000}},      {{"HOOK", 0x20}, {"A/P", 0x8000}},
    {{"BRAK", 0x40}, {"IFF", 0x10000}},    {{"RUDR", 0x4}, {"TACN", 0x20000}},
};

// What one draw passes to its helpers. DrawRadarDisplay builds it after checking the pointers for
// null, so the helpers use d, vp and p unchecked. The display is reached through a plain pointer,
// so a const Frame still lets MoveAntenna and the plotting code change it.
struct Frame {
  RadarDisplay* d;
  Viewport* vp;
  const AircraftState* p;
  int32_t smallFont, largeFont;
};

// Eight simulation steps off, then eight on. Everything that flashes takes its phase from here, so
// it flashes together.
bool Blinking() { return (gSimStep & 8) != 0; }

void Text(const Frame& f, int32_t x, int32_t y, const char* text, int32_t colour = kBright,
          int32_t font = 0) {
  gHudPainter.text(f.vp, x, y, text, colour, font);
}
void Line(const Frame& f, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour = kDim) {
  gHudPainter.line(f.vp, x1, y1, x2, y2, colour);
}

// At least 1, because the result is used as a divisor.
int32_t RangeScale(const AircraftState& p) { return std::max<int32_t>(p.radar.range, 1); }

// The scope height of a range: S at the range scale.
int32_t ScopeY(int32_t scope, int32_t range, int32_t rangeScale) {
  // Worked in double because the product can pass 32 bits: a scope of 200 times a range of
  // 10800000 is 2160000000. With a scope of 128, half the range scale gives 64.
  return int32_t(double(scope) * double(range) / double(rangeScale));
}

// Truncates, so the result runs from 0 to 359; 16384 gives 90.
int32_t Degrees(uint16_t angle) { return int32_t(angle) * 360 / 65536; }

// A line of `length` from (x, y) along a heading relative to the aircraft's.
void HeadingLine(const Frame& f, int32_t x, int32_t y, int32_t heading, int32_t length) {
  // The cast to 16 bits wraps the difference into a half turn either way: heading 100 seen from
  // 65436 becomes +200, not -65336. Zero points up the scope. The sine and cosine carry 14
  // fraction bits, hence the shifts.
  const int16_t b = int16_t(heading - int32_t(f.p->angles.heading));
  Line(f, x, y, x + ((FixedSin(b) * length) >> 14), y + ((FixedCos(b) * length) >> 14), kBright);
}

// --- Status page -----------------------------------------------------------------------------

void StatusPage(const Frame& f) {
  const int32_t a = GetViewportFontAscent(f.smallFont), c = GetViewportFontAdvance(f.smallFont);
  const int32_t t = a + a / 2;
  for (int32_t row = 0; row < 10; ++row) {
    // Rows are one and a half ascents apart, from 5t for the first down to -4t for the tenth.
    const int32_t y = 5 * t - row * t;
    for (int32_t side = 0; side < 2; ++side) {
      const StatusRow& s = kStatusRows[row][side];
      if (s.mask == 0) continue;
      const int32_t x = side == 0 ? -10 * c : c;
      gHudPainter.textClipped(f.vp, x, y, s.name, kBright, f.smallFont);
      // The state starts six advances after the name, which leaves a gap of one after the
      // five-letter names. A set damage bit means NOGO.
      gHudPainter.textClipped(f.vp, x + 6 * c, y, (f.p->damage & s.mask) ? "NOGO" : "GO", kBright,
                              f.smallFont);
    }
  }
}

// --- The scope and the common texts ----------------------------------------------------------

void ElevationCaret(const Frame& f) {
  const RadarDisplay& d = *f.d;
  const AircraftState& p = *f.p;
  char text[8] = "<";
  if (p.radar.lockedTarget != nullptr) {
    // Height units are 120 to the foot, so this is the difference in thousands of feet, truncated
    // toward zero: 600000 above gives "<05". The clamp to -9 and 99 keeps the number two
    // characters wide.
    const int32_t thousands = (p.radar.lockedTarget->position.y - p.position.y) / 120000;
    std::snprintf(text, sizeof text, "<%02d", std::clamp(thousands, -9, 99));
  }
  Text(f, 1 - d.scopeHalf, d.elevationMark - d.ascent / 2, text);
}

void RadarCursor(const Frame& f, int32_t yOffset) {
  const RadarDisplay& d = *f.d;
  // The cursor is held in 256ths of half the scope, so 256 is the edge and 128 with a half of 64
  // lands on 32. Its size on other displays follows without any conversion.
  const int32_t x = (f.p->radarCursorX * d.scopeHalf) >> 8;
  const int32_t y = ((f.p->radarCursorY * d.scopeHalf) >> 8) + yOffset;
  const int32_t g = d.scope / 32;
  Line(f, x - g, y - g, x - g, y + g, kBright);
  Line(f, x + g, y - g, x + g, y + g, kBright);
}

void ScopeFrame(const Frame& f) {
  const RadarDisplay& d = *f.d;
  const int32_t h = d.scopeHalf, e = d.scopeEighth;
  gHudPainter.rectOutline(f.vp, -h, h, h, -h, kDim);
  for (int32_t y : {d.scopeQuarter, 0, -d.scopeQuarter}) {
    Line(f, -h, y, -h + e, y);
    Line(f, h, y, h - e, y);
  }
  const int32_t spacing = 4 * d.scope / 9;
  for (int32_t k = 0; k < 5; ++k) {
    const int32_t x = -h + spacing / 4 + k * spacing;
    Line(f, x, h, x, h - e);
    Line(f, x, -h, x, -h + e);
  }
  // With the radar destroyed, only the outline and its ticks remain: no cursor, azimuth line or
  // caret.
  if (f.p->damage & kRadarDestroyed) return;
  RadarCursor(f, 0);
  if (f.p->radar.standby != 0) {
    // The picture is frozen: a crossed square near the lower left.
    const int32_t x0 = -h + d.scopeSixteenth, y0 = -h + d.scopeSixteenth, s = d.scopeEighth;
    Line(f, x0, y0, x0 + s, y0, kBright);
    Line(f, x0 + s, y0, x0 + s, y0 + s, kBright);
    Line(f, x0 + s, y0 + s, x0, y0 + s, kBright);
    Line(f, x0, y0 + s, x0, y0, kBright);
    Line(f, x0, y0, x0 + s, y0 + s, kBright);
    Line(f, x0, y0 + s, x0 + s, y0, kBright);
    Line(f, x0 + s / 2, y0, x0 + s / 2, y0 + s, kBright);
    Line(f, x0, y0 + s / 2, x0 + s, y0 + s / 2, kBright);
    // Leaves out the azimuth line and the caret. The marks behind them still advance, since
    // CommonTexts calls MoveAntenna regardless.
    return;
  }
  // Uses the mark as the previous draw left it; MoveAntenna runs later, from CommonTexts.
  Line(f, d.azimuthMark, -h, d.azimuthMark, h, kDim);
  ElevationCaret(f);
}

// The antenna marks sweep the scan's width a frame at a time and step the elevation at each end.
void MoveAntenna(const Frame& f) {
  RadarDisplay& d = *f.d;
  const AircraftState& p = *f.p;
  const int32_t half = std::max(d.scopeHalf, 1);
  // One 35th of half the scope, so 70 gives 2. The floor of 1 keeps the mark moving on a small
  // scope, where the division gives 0.
  const int32_t most = std::max(1, half * 7280 / 254800);
  // Clamping the remaining distance makes the last step land exactly on the goal. The equality
  // test below depends on that; a fixed step could jump back and forth over the goal.
  const int32_t delta = std::clamp(d.azimuthGoal - d.azimuthMark, -most, most);
  d.azimuthMark += delta;
  const int16_t modelPitch = p.mainModel != nullptr && p.mainModel->orientation != nullptr
                                 ? int16_t(p.mainModel->orientation->angles.pitch)
                                 : int16_t(p.angles.pitch);
  // The antenna's elevation relative to the nose, with 10920 (60 degrees) at the scope's edge:
  // 1820 above the nose with a half of 64 gives 10.
  d.elevationMark = (d.antennaElevation - modelPitch) * half / 10920;
  if (d.azimuthMark == d.azimuthGoal) {
    // Same scale as the contacts in PlotFrame, so the sweep turns back where contacts at the
    // scan's edge are plotted.
    const int32_t limit = p.radar.halfWidth * half / kScopeEdgeAngle;
    d.azimuthGoal = d.azimuthMark >= 0 ? -limit : limit;
    d.antennaElevation += 1820;
    // Restarts near the bottom once the top is passed. With a half height of 5460 the levels are
    // -5005, -3185, -1365, 455, 2275 and 4095; the next, 5915, is over the limit.
    if (d.antennaElevation > p.radar.halfHeight) d.antennaElevation = 455 - p.radar.halfHeight;
  }
}

void CommonTexts(const Frame& f) {
  const RadarDisplay& d = *f.d;
  const AircraftState& p = *f.p;
  const RadarState& r = p.radar;
  const int32_t w2 = d.halfWidth, h2 = d.halfHeight, a0 = d.ascent, c0 = d.advance;
  const char* labels[6] = {r.submodeLabel, r.rangeLabel, r.azimuthLabel, r.barsLabel,
                           r.acquisitionLabel, nullptr};
  // Positions pair by index with the labels above; the sixth has a null label and draws nothing.
  const int32_t at[6][2] = {{-d.scopeQuarter, h2 - a0}, {-d.scopeQuarter, -h2},
                            {-w2, h2 - a0},             {4 * c0 - w2, h2 - a0},
                            {w2 - 3 * c0, h2 - a0},     {w2 - 3 * c0, -h2}};
  for (int32_t i = 0; i < 6; ++i) {
    if (labels[i] != nullptr && labels[i][0] != '\0') Text(f, at[i][0], at[i][1], labels[i]);
  }
  char text[16];
  std::snprintf(text, sizeof text, "%03d,", Degrees(p.angles.heading));
  Text(f, -2 * c0, h2 - a0, text, kDim);
  // In feet. The clamp limits match the field: -9999 and 99999 both fill its five characters.
  FormatNumberField(text, NumberFieldFormat{' ', 5, 0}, std::clamp(p.position.y / 120, -9999, 99999));
  Text(f, w2 - 12 * c0, -h2, text, kDim);
  FormatNumberField(text, NumberFieldFormat{' ', 3, 0}, std::clamp(p.speed / 10, -99, 999));
  Text(f, -w2, -h2, text, kDim);
  const int16_t mode = p.rack.weaponMode;
  const char* weapon = mode == kWeaponModeHeat    ? "9M "
                       : mode == kWeaponModeRadar ? "120"
                       : mode == kWeaponModeGun   ? "GUN"
                                                  : nullptr;
  if (weapon != nullptr) Text(f, d.scopeQuarter, d.scopeHalf, weapon, kBright, f.largeFont);
  const int32_t left = -d.scopeHalf;
  for (int32_t y : {d.scopeQuarter, d.scopeEighth, 0, -d.scopeEighth, -d.scopeQuarter,
                    d.scopeEighth / 3, -(d.scopeEighth / 3)}) {
    Line(f, left - c0, y, left, y);
  }
  Text(f, 0, d.scopeQuarter - d.scopeSixteenth, "v", kDim, f.smallFont);
  DrawAttitudeBar(f.vp, d.scope, p.angles.pitch, p.angles.roll, kDim);
  // Last, so the marks drawn in this frame and the ones moved here do not mix. Call it once per
  // draw: a second call would double the sweep's speed.
  MoveAntenna(f);
}

// --- Air page --------------------------------------------------------------------------------

void PlotFrame(const Frame& f, int32_t frame, RadarPlot* plot, bool limited) {
  const RadarDisplay& d = *f.d;
  const AircraftState& p = *f.p;
  // Four frames are kept in a ring, and the mask also wraps a negative index: -1 gives 3.
  const RadarContact* contacts = p.radar.frames[frame & 3];
  const int32_t scale = RangeScale(p);
  for (int32_t i = 0; i < kRadarFrameContacts && contacts[i].object != nullptr; ++i) {
    const RadarContact& c = contacts[i];
    // A skipped contact keeps the y of -1 that AirPage put there, which the drawing loops take as
    // empty. The index is not compacted, so plot i still belongs to contact i.
    if (!(c.flags & kRadarContactInScan)) continue;
    // The 16-bit cast wraps the bearing relative to the nose. A contact 6370 to the right, with a
    // half of 64, comes to x = 32.
    plot[i].x = int16_t(c.bearing - int16_t(p.angles.heading)) * d.scopeHalf / kScopeEdgeAngle;
    // y counts up from the bottom of the scope. With `limited`, a contact beyond the range scale
    // is pinned to the top edge; without it, y may pass the scope and AirPage drops the point.
    plot[i].y = !limited || c.distance < scale ? ScopeY(d.scope, c.distance, scale) : d.scope;
  }
}

void ContactsAndTarget(const Frame& f) {
  RadarDisplay& d = *f.d;
  const AircraftState& p = *f.p;
  const RadarState& r = p.radar;
  const Model* t = r.lockedTarget;
  const int32_t S = d.scope, h = d.scopeHalf, q = S / 32, c0 = d.advance, a0 = d.ascent;
  const int16_t mode = p.rack.weaponMode;
  char text[16];
  if (t != nullptr && (mode == kWeaponModeHeat || mode == kWeaponModeRadar)) {
    Text(f, 0, 0, mode == kWeaponModeHeat ? "m" : "l", kBright, f.largeFont);
    if (t->orientation != nullptr) {
      Vector3 ahead;
      // The offset is a sixteenth of the target's range, so it shrinks as the target comes nearer.
      InverseRotateVectorScaled(&ahead, Vector3{0, 0, r.targetRange >> 4}, t->orientation->angles);
      const Vector3 at{t->position.x + ahead.x, t->position.y + ahead.y, t->position.z + ahead.z};
      Vector3 screen{};
      const bool front = ProjectToCamera(0, &screen, at);
      // Halving the offsets keeps the mark inside the scope for targets up to twice as far off
      // centre as in radar mode.
      if (mode == kWeaponModeHeat) {
        screen.x /= 2;
        screen.y /= 2;
      }
      const bool inside = front && screen.x > -h && screen.x < h && screen.y > -h && screen.y < h;
      // Steady while the point is inside the scope; otherwise held at the edge and flashing.
      if (inside || Blinking()) {
        Text(f, std::clamp(screen.x, -h, h), std::clamp(screen.y, -h, h), "b", kBright, f.largeFont);
      }
    }
    if (p.inRange != 0 && Blinking()) Text(f, -3 * c0, -d.halfHeight, "SHOOT", kBright, 1);
  } else if (t != nullptr && mode == kWeaponModeGun) {
    // The HUD's altitude and speed readouts.
    const bool radarAltitude = gCockpit.hud != nullptr && gCockpit.hud->radarAltitude != 0;
    const int32_t feet = (radarAltitude ? p.heightAboveGround : p.position.y) / 120;
    if (feet < 1000) {
      FormatNumberField(text, NumberFieldFormat{' ', 5, 0}, feet);
      Text(f, d.scopeEighth, d.scopeQuarter, text, kDim, f.smallFont);
    } else {
      // Thousands and remainder are separate fields so that the remainder keeps its leading zeros:
      // 5007 feet is drawn as " 5" and "007".
      FormatNumberField(text, NumberFieldFormat{' ', 2, 0}, std::min(feet / 1000, 99));
      Text(f, d.scopeEighth, d.scopeQuarter, text, kDim, f.smallFont);
      FormatNumberField(text, NumberFieldFormat{'0', 3, 0}, feet % 1000);
      Text(f, d.scopeEighth + 2 * GetViewportFontAdvance(f.smallFont), d.scopeQuarter, text, kDim,
           f.smallFont);
    }
    // The divisor grows with height, so the same speed reads lower higher up: 6703 reads 654 at
    // height 0 and 327 at 4608000. Far enough below zero the sum could reach 0, hence the guard.
    int32_t divisor = p.position.y / 18000 + 256;
    if (divisor == 0) divisor = 1;
    FormatNumberField(text, NumberFieldFormat{' ', 4, 0}, int32_t(int64_t(p.speed) * 25 / divisor));
    Text(f, -d.scopeQuarter, d.scopeQuarter, text, kDim, f.smallFont);
  }

  // Must be the same frame that AirPage plotted into plots[0], because contacts and plots are
  // matched by index.
  const RadarContact* contacts = r.frames[(r.frameIndex - 1) & 3];
  const int32_t scale = RangeScale(p);
  for (int32_t i = 0; i < kRadarFrameContacts && contacts[i].object != nullptr; ++i) {
    const RadarPlot& at = d.plots[0][i];
    if (at.y < 0 || at.x < -h || at.x > h) continue;
    // Contacts beyond the range scale, pinned to the top edge by PlotFrame, flash.
    if (Blinking() && contacts[i].distance > scale) continue;
    const Model* object = contacts[i].object;
    // Moves y from the bottom of the scope to the viewport's centre, the origin of the drawing
    // calls.
    const int32_t x = at.x, yy = at.y - h;
    if (object->orientation != nullptr) HeadingLine(f, x, yy, object->orientation->angles.heading, S / 16);
    Line(f, x - q, yy + q, x + q, yy + q, kBright);
    Line(f, x - q, yy + q, x - q, yy, kBright);
    Line(f, x + q, yy + q, x + q, yy, kBright);
    // From here on, only the locked target gets its box, data and launch zone.
    if (object != t) continue;
    FillBox(f.vp, x - 2, yy - 2, x + 2, yy + 2, kBright);
    const int32_t heading = object->orientation != nullptr ? Degrees(object->orientation->angles.heading) : 0;
    std::snprintf(text, sizeof text, "%03d,", heading);
    Text(f, -(d.scopeEighth + d.scopeQuarter), h - a0 - 1, text);
    // Null for an object that is not an aircraft; it then gets a heading but no speed, height or
    // closure.
    if (const AircraftState* a = GetAircraftOfObject(object)) {
      FormatNumberField(text, NumberFieldFormat{'0', 3, 1}, int32_t(int64_t(a->speed) * 10 / kSpeedOfSound));
      Text(f, x - 3 * c0 - q - 1, yy, text);
      FormatNumberField(text, NumberFieldFormat{' ', 2, 0}, std::clamp(object->position.y / 120000, 0, 99));
      Text(f, x + q, yy, text);
      char closure[8];
      // Dividing before multiplying rounds the closure to tens: 5100 gives 50, then 500.
      FormatNumberField(closure, NumberFieldFormat{' ', 5, 0},
                        std::clamp(r.closure / 101 * 10, -9999, 99999));
      std::snprintf(text, sizeof text, "%s>", closure);
      Text(f, h - 6 * c0 - 1, yy, text);
    }
    if (r.submode[kRadarAir] == kRadarSingleTargetTrack) {
      // Set before CommonTexts moves the antenna, so the sweep goes to the target and stays there
      // instead of crossing the scan. MoveAntenna swaps the goal on arrival, and the next draw
      // puts it back here.
      d.azimuthGoal = x;
      d.antennaElevation = yy;
    }
    int32_t minimum = 0, maximum = 0;
    switch (mode) {
      case kWeaponModeHeat: minimum = 240000; maximum = 3600000; break;
      case kWeaponModeRadar: minimum = 360000; maximum = 10800000; break;
      case kWeaponModeGun: minimum = 24000; maximum = 720000; break;
      default: break;
    }
    if (maximum == 0) continue;
    // With a scope of 128 and a range scale of 7200000, the heat weapon's zone runs from -60 to 0,
    // the middle of the scope.
    const int32_t top = ScopeY(S, maximum, scale) - h, bottom = ScopeY(S, minimum, scale) - h;
    Line(f, x + q, top, x - q, top, kBright);
    Line(f, x + q, bottom, x - q, bottom, kBright);
    // The zone's stem rises to the maximum-range bar, or on to the target if that is higher.
    if (r.submode[kRadarAir] == kRadarTrackWhileScan) Line(f, x, std::max(top, yy), x, bottom, kDim);
  }
}

void AirPage(const Frame& f) {
  RadarDisplay& d = *f.d;
  const AircraftState& p = *f.p;
  // PlotFrame writes only contacts in the scan, so points left from the last draw must be cleared
  // first.
  for (auto& plot : d.plots)
    for (RadarPlot& point : plot) point = RadarPlot{0, -1};
  const int32_t counter = p.radar.frameIndex;
  PlotFrame(f, counter - 1, d.plots[0], true);
  const int16_t submode = p.radar.submode[kRadarAir];
  if (submode == 2 || submode == 3) {
    PlotFrame(f, counter - 2, d.plots[1], false);
    // Modulo 4 this is counter - 3, the oldest of the three frames shown. With a counter of 5 the
    // slots read are 0, 3 and 2; slot 1, the counter's own, is left out.
    PlotFrame(f, counter + 1, d.plots[2], false);
  }
  if (submode == 0 || submode == 1) {
    ContactsAndTarget(f);
  } else if (submode == 2 || submode == 3) {
    const int32_t h = d.scopeHalf;
    static constexpr int32_t kColours[3] = {kOldest, kDim, kBright};
    // Oldest first, so that newer points cover older ones.
    for (int32_t k = 2; k >= 0; --k) {
      for (const RadarPlot& at : d.plots[k]) {
        if (at.y < 0 || at.y >= d.scope || at.x < -h || at.x > h) continue;
        FillBox(f.vp, at.x - 3, at.y - h - 2, at.x + 3, at.y - h + 1, kColours[2 - k]);
      }
    }
  }
  ScopeFrame(f);
  CommonTexts(f);
}

// --- Ground page -----------------------------------------------------------------------------

void Arc(const Frame& f, int32_t radius, int32_t fromDegrees, int32_t toDegrees, int32_t cy) {
  // Chords of five degrees. The span must be a multiple of five, or the last chord runs past the
  // end.
  for (int32_t a = fromDegrees; a < toDegrees; a += 5) {
    const int16_t a1 = int16_t(a * 182), a2 = int16_t((a + 5) * 182);
    Line(f, (FixedSin(a1) * radius) >> 14, cy + ((FixedCos(a1) * radius) >> 14),
         (FixedSin(a2) * radius) >> 14, cy + ((FixedCos(a2) * radius) >> 14));
  }
}

void Ray(const Frame& f, int32_t angle, int32_t from, int32_t to, int32_t cy, int32_t colour = kDim) {
  const int32_t s = FixedSin(int16_t(angle)), c = FixedCos(int16_t(angle));
  Line(f, (s * from) >> 14, cy + ((c * from) >> 14), (s * to) >> 14, cy + ((c * to) >> 14), colour);
}

void GroundPage(const Frame& f) {
  RadarDisplay& d = *f.d;
  const AircraftState& p = *f.p;
  const RadarState& r = p.radar;
  const int32_t S = d.scope, h = d.scopeHalf, scale = RangeScale(p);
  const int16_t submode = r.submode[kRadarGround];
  if (submode == kRadarMap || submode == kRadarExpand) {
    // The camera's height follows the range scale, so a longer range shows more ground.
    Vector3 at{p.position.x, scale / 2, p.position.z};
    if (submode == kRadarExpand) {
      Vector3 ahead;
      // The expanded view moves the camera half a range scale ahead along the heading and only a
      // quarter above the aircraft, so it shows less ground in more detail.
      RotateAboutVertical(&ahead, Vector3{0, scale / 4, scale / 2}, p.angles.heading);
      at = Vector3{p.position.x + ahead.x, p.position.y + ahead.y, p.position.z + ahead.z};
    }
    SetViewPosition(d.groundView, at);
    SetViewAngles(d.groundView, Angles3{0, uint16_t(int16_t(-16380)), p.angles.heading});
    // Puts the point below the camera at the bottom middle of the scope, where the sector has its
    // apex. The centre must be restored after the scene, as all later drawing counts from the
    // middle.
    SetViewportCentre(f.vp, 0, -h);
    DrawSceneSoftwareAll(f.vp, d.groundView);
    SetViewportCentre(f.vp, 0, 0);
    if (d.frame != nullptr) {
      for (int32_t i = 0; i < d.frame->count; ++i) {
        // A copy, so that recolouring leaves the loaded shape as it was. Painted in the background
        // colour, the shapes cover parts of the map just drawn.
        Shape shape = d.frame->shapes[i];
        shape.colour = kInstrumentBackground;
        DrawShapePolygon(f.vp, &shape, 0, 0);
      }
    }
  } else {
    const Model* t = r.lockedTarget;
    // These points were computed at the end of the previous draw, so they lag by one. Empty
    // entries have y = -1 and fail the test below, which is why no contact is looked up here.
    for (int32_t i = 0; i < kRadarFrameContacts; ++i) {
      const RadarPlot& at = d.plots[0][i];
      if (at.y < 0 || at.y > S || at.x < -h || at.x > h) continue;
      FillBox(f.vp, at.x - 3, at.y - h - 2, at.x + 3, at.y - h + 1, kBright);
    }
    const RadarContact* contacts = r.frames[(r.frameIndex - 1) & 3];
    for (int32_t i = 0; t != nullptr && i < kRadarFrameContacts; ++i) {
      if (contacts[i].object != t) continue;
      const VehicleBehaviour* v = GetGroundUnitState(t);
      // The target is not a ground unit, so it has no heading or speed to show.
      if (v == nullptr) break;
      const RadarPlot& at = d.plots[0][i];
      HeadingLine(f, at.x, at.y - h, v->angles.heading, 6);
      char text[16];
      std::snprintf(text, sizeof text, "%03d,", Degrees(v->angles.heading));
      Text(f, at.x + 4, at.y - h, text);
      FormatNumberField(text, NumberFieldFormat{' ', 2, 0}, std::clamp(v->speed / 101, 0, 99));
      Text(f, at.x - (2 * d.advance + 4), at.y - h, text);
      break;
    }
  }
  // The sector, centred S/2 below the middle.
  const int32_t cy = -h;
  // Ends an eighth of the scope above the apex, where the rays begin too.
  Line(f, 0, h, 0, -3 * S / 8);
  for (int32_t sign : {-1, 1}) {
    Ray(f, sign * 30 * 182, d.scopeEighth, S, cy);
    Ray(f, sign * 60 * 182, d.scopeEighth, h + d.scopeSixteenth, cy);
  }
  // The wider the radius, the narrower the arc, to stay inside the square: at radius S, 30 degrees
  // already reaches S / 2 to the side.
  Arc(f, S, -30, 30, cy);
  Arc(f, 3 * S / 4, -40, 40, cy);
  Arc(f, h, -60, 60, cy);
  Arc(f, d.scopeQuarter, -60, 60, cy);
  if (!(p.damage & kRadarDestroyed)) {
    // A mark at the scope's edge tilts the ray to 10920, the sector's 60-degree side.
    Ray(f, d.azimuthMark * 10920 / std::max(h, 1), d.scopeEighth, S, cy, kBright);
    ElevationCaret(f);
    RadarCursor(f, 0);
    if (p.stateFlags & kAircraftTargetDesignated) {
      const Vector3 offset{p.targetPoint.x - p.position.x, 0, p.targetPoint.z - p.position.z};
      Vector3 turned;
      // Turns the offset into the aircraft's own axes, so z is the distance ahead. With S = 128, a
      // point half the range scale straight ahead lands in the middle of the scope.
      RotateAboutVerticalInverse(&turned, offset, p.angles.heading);
      const int32_t x = int32_t(double(turned.x) * S / scale);
      const int32_t y = int32_t(double(turned.z) * S / scale) - h;
      const int32_t g = S / 32;
      Line(f, x - g, y, x + g, y, kBright);
      Line(f, x, y - g, x, y + g, kBright);
    }
  }
  CommonTexts(f);
  // The newest frame in polar form, for the ground contacts of the next frame.
  for (auto& plot : d.plots)
    for (RadarPlot& point : plot) point = RadarPlot{0, -1};
  const RadarContact* contacts = r.frames[(r.frameIndex - 1) & 3];
  for (int32_t i = 0; i < kRadarFrameContacts && contacts[i].object != nullptr; ++i) {
    const int32_t radius = ScopeY(S, contacts[i].distance, scale);
    const int16_t b = int16_t(contacts[i].bearing - int16_t(p.angles.heading));
    // A contact behind the aircraft has a negative cosine, so its y is negative and the next draw
    // skips it.
    d.plots[0][i] = RadarPlot{(FixedSin(b) * radius) >> 14, (FixedCos(b) * radius) >> 14};
  }
}

}  // namespace

// Returns null without flight settings, or when the memory, the map view or the frame shapes
// cannot be had.
RadarDisplay* CreateRadarDisplay() {
  const FlightSettings* s = gFlightSettings;
  if (s == nullptr) return nullptr;
  auto* d = static_cast<RadarDisplay*>(AllocZeroed(int32_t(sizeof(RadarDisplay))));
  if (d == nullptr) return nullptr;
  d->groundView = CreateView3D(s->radarPane.width, kGroundMapDetail);
  d->frame = LoadShapeFile("MFD80", s->displayWidth, 1024, 0, 0);
  if (d->groundView == nullptr || d->frame == nullptr) {
    // The block was zeroed, so whichever part was not created is null here and not a stray
    // pointer.
    FreeRadarDisplay(d);
    return nullptr;
  }
  d->groundView->flags |= kMonochromeVideo;
  SetViewFieldOfView(d->groundView, kGroundMapFov);
  LayOutSquareDisplay(d, s->radarPane, s->radarPane.width);
  // Needed despite the zeroed block: y = 0 is a valid point on the scope's bottom edge, and -1
  // means empty.
  for (auto& plot : d->plots)
    for (RadarPlot& point : plot) point = RadarPlot{0, -1};
  PaneInMainView(gRadarViewport, d->mainRect);
  if (gRadarViewport != nullptr) SetViewportBackground(gRadarViewport, kInstrumentBackground);
  return d;
}

void DrawRadarDisplay() {
  RadarDisplay* d = gCockpit.radar;
  Viewport* vp = gRadarViewport;
  const AircraftState* p = gPlayerAircraft;
  if (d == nullptr || vp == nullptr || p == nullptr || gFlightSettings == nullptr) return;
  const int32_t small = gFlightSettings->largeInstruments != 0 ? 1 : 0;
  const Frame f{d, vp, p, small, small + 1};
  // The status page takes precedence over the radar's master mode.
  const int32_t page = p->radarAlternatePage != 0           ? 1
                       : p->radar.masterMode == kRadarAir    ? 2
                       : p->radar.masterMode == kRadarGround ? 3
                                                             : 4;
  // Pages count from 1, so a pageShown of 0 matches none and forces the page to be set up.
  if (page != d->pageShown) {
    StartSquareDisplayPage(vp);
    d->pageShown = page;
  }
  switch (page) {
    case 1: StatusPage(f); break;
    case 2: AirPage(f); break;
    case 3: GroundPage(f); break;
    default: Text(f, -d->halfWidth, d->halfHeight - d->ascent + 1, "STDBY"); break;
  }
  FinishSquareDisplay(vp, d->screenRect);
}
