// The weapons display: the left square instrument of the panel, with its engine page, stores page,
// seeker page (the picture of the selected television weapon or the sensor pod through camera
// slot 1) and anti-radiation page.
#include <algorithm>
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
#include "graphics/vector_shapes.h"
#include "graphics/viewport.h"
#include "graphics/world_scene.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_state.h"
#include "sim/radar.h"
#include "sim/weapons.h"

namespace {

constexpr int32_t kBright = 254;
constexpr int32_t kDim = 252;
constexpr int32_t kStationFov = 8190;
// The limits of the sensor's field of view on the seeker page. kStationFov lies outside them, so
// the first seeker page drawn after a page change finds a different fovShown and sets the camera
// anew.
constexpr int32_t kCursorRangeMin = 546, kCursorRangeMax = 2184;
constexpr int32_t kWideFov = 1820;
// Target range divided by this gives tenths of the unit shown: 9114125 / 72913 = 125, which reads
// as 12.5.
constexpr int32_t kRangeTenthsDivisor = 72913;
// Slot 5 shows the rounds left instead of a store label, so the loop over the stations passes it
// by.
constexpr int32_t kGunSlot = 5;

// The stores page's label of each store letter; a leading '0' is replaced by the count.
constexpr const char* kStoreLabels[kStoreTypeCount] = {
    "    ",   "0-9M",  "0-9M", "0-120", "0-MAV", "0-HARM", "0-82", "0-82X", "0-82LG",
    "0-83",   "0-83LG", "0-84", "0-84LG", "0-APAM", "0-WE", "0-N57", "FUEL", "DLP",
    "FLIR",   "0-BLU", "M61",  "XXXX", "XXXX", "XXXX", "XXXX", ""};

// The engine page's rows: label, number format, and whether the row is bright.
struct EngineRow {
  const char* label;
  NumberFieldFormat format;
  bool bright;
};
// The order is that of the second index of gEngineGauges, so a row moved here would label another
// value. If kEngineGaugeValues grows, add a row as well: a missing one has a null label, which
// EnginePage hands to strlen.
constexpr EngineRow kEngineRows[kEngineGaugeValues] = {
    {"INLET TEMP", {' ', 3, 0}, false}, {"N1 RPM", {'0', 3, 0}, true},
    {"N2 RPM", {'0', 3, 0}, true},      {"EGT", {'0', 4, 0}, false},
    {"FF", {'0', 5, 0}, false},         {"NOZ POS", {'0', 3, 0}, true},
    {"OIL PRESS", {'0', 3, 0}, false},  {"THRUST", {'0', 3, 0}, false},
    {"VIB", {'0', 3, 1}, false},        {"FUEL TEMP", {'0', 4, 0}, false},
    {"EPR", {'0', 3, 1}, false},        {"CDP", {'0', 3, 0}, false},
    {"TDP", {'0', 3, 1}, false},
};

// What one draw hands to its page, built on the stack by DrawWeaponsDisplay. The pointers are
// borrowed, and d, vp and p were checked for null before the pages run, so the pages use them
// unchecked.
struct Frame {
  WeaponsDisplay* d;
  Viewport* vp;
  const AircraftState* p;
  int32_t smallFont, largeFont;
};

// Coordinates have their origin in the middle of the pane with y upwards, so halfHeight is the top
// edge. Without a font argument the text is in font 0, whatever the large instruments setting;
// pages that follow the setting pass smallFont or largeFont.
void Text(const Frame& f, int32_t x, int32_t y, const char* text, int32_t colour = kBright,
          int32_t font = 0) {
  gHudPainter.text(f.vp, x, y, text, colour, font);
}

void Line(const Frame& f, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour = kDim) {
  gHudPainter.line(f.vp, x1, y1, x2, y2, colour);
}

// On for eight simulation steps and off for the next eight: steps 8 to 15 show, 16 to 23 hide. It
// counts steps, not time, so it stands still while gSimStep does.
bool Blinking() { return (gSimStep & 8) != 0; }

int32_t Background(const WeaponsDisplay& d) { return d.background; }

// --- Engine page -----------------------------------------------------------------------------

void EnginePage(const Frame& f) {
  const WeaponsDisplay& d = *f.d;
  const int32_t font = f.smallFont;
  const int32_t a = GetViewportFontAscent(font), c = GetViewportFontAdvance(font);
  // Rows are one and a half ascents apart: an ascent of 8 gives 12 pixels, so the 13 rows reach
  // 144 pixels below y0. The headings stand one row above it.
  const int32_t r = a + a / 2;
  const bool wide = gFlightSettings->displayWidth == 1024;
  const int32_t y0 = wide ? d.halfHeight - 3 * r : d.halfHeight - r;
  const int32_t xl = wide ? -12 * c : -9 * c, xr = wide ? 11 * c : 8 * c;
  Text(f, xl - c, y0 + r, "LEFT", kBright, font);
  Text(f, xr - c, y0 + r, "RIGHT", kBright, font);
  for (int32_t k = 0; k < kEngineGaugeValues; ++k) {
    const EngineRow& row = kEngineRows[k];
    const int32_t y = y0 - k * r;
    const int32_t colour = row.bright ? kBright : kDim;
    const int32_t length = int32_t(std::strlen(row.label));
    // Centres the label between the two columns of numbers. With c = 6, "EGT" starts at 0 and the
    // ten letters of "INLET TEMP" start at -21.
    Text(f, c - ((length - 1) * c) / 2, y, row.label, colour, font);
    // Wider fields start further left so that the columns line up on their last digit.
    const int32_t shift = std::max(0, row.format.width - 3) * c;
    // Room for the widest format in the table, five characters, and the terminator; a wider row
    // needs a larger buffer.
    char text[8];
    FormatNumberField(text, row.format, gEngineGauges[0][k]);
    Text(f, xl - shift, y, text, colour, font);
    FormatNumberField(text, row.format, gEngineGauges[1][k]);
    Text(f, xr - shift, y, text, colour, font);
  }
}

// --- Stores page -----------------------------------------------------------------------------

void StoresPage(const Frame& f) {
  const WeaponsDisplay& d = *f.d;
  const AircraftState& p = *f.p;
  const WeaponRack& rack = p.rack;
  const int32_t a0 = d.ascent, c0 = d.advance;
  const int32_t largeAdvance = GetViewportFontAdvance(f.largeFont);
  const int32_t bg = Background(d);
  // The outline goes first because the boxes below wipe parts of it to make room for the labels.
  for (int32_t i = 0; i + 1 < kWeaponsOutlinePoints; ++i) {
    Line(f, d.outline[i].x, d.outline[i].y, d.outline[i + 1].x, d.outline[i + 1].y, kDim);
  }
  // Four rows are enough for eight stations, since station 9 - s stands at the same height as s.
  // Each box runs across the pane and blanks the outline where labels will stand.
  for (int32_t s = 0; s <= 3; ++s) {
    const int32_t y = d.stations[s].y;
    FillBox(f.vp, -500, y - 1, 500, y + a0, bg);
  }
  const int32_t armY = d.stations[3].y - a0;
  if (rack.weaponMode == kWeaponModeNone) {
    Text(f, -2 * largeAdvance, armY, "SAFE", kBright, f.largeFont);
  } else {
    Text(f, -(3 * largeAdvance) / 2, armY, "ARM", kBright, f.largeFont);
  }
  if (rack.weaponMode == kWeaponModeGun) Text(f, -(3 * largeAdvance) / 2, 0, "GUN", kBright, f.largeFont);

  char text[16];
  // The counts are held to two digits so that the text keeps its four columns at the edge of the
  // pane.
  std::snprintf(text, sizeof text, "C %02d", std::clamp<int32_t>(p.chaffCount, 0, 99));
  Text(f, -d.halfWidth, d.halfWidth - 2 * a0, text);
  std::snprintf(text, sizeof text, "F %02d", std::clamp<int32_t>(p.flareCount, 0, 99));
  Text(f, d.halfWidth - 5 * c0, d.halfWidth - 2 * a0, text);
  FormatNumberField(text, NumberFieldFormat{'0', 3, 0}, std::clamp(rack.ammunition, 0, 999));
  Text(f, d.stations[kGunSlot].x, d.stations[kGunSlot].y, text);

  const int32_t selected = rack.selectedStation;
  // In jettison mode the station on the other side is marked too: station 2 selected also marks 7.
  // The -1 matches no station, so other modes mark one at most.
  const int32_t mirrored = rack.weaponMode == kWeaponModeJettison ? 9 - selected : -1;
  for (int32_t s = 0; s < kRackStations; ++s) {
    const RackStation& station = rack.stations[s];
    // Empty stations get no label, and a store index past the end of kStoreLabels is skipped
    // before it can be used to read the table.
    if (s == kGunSlot || station.count < 1 || station.storeIndex >= kStoreTypeCount) continue;
    const int32_t store = station.storeIndex;
    const bool chosen = s == selected || s == mirrored;
    const int32_t colour = chosen ? kBright : kDim;
    const WeaponsPoint& at = d.stations[s];
    char label[16];
    std::snprintf(label, sizeof label, "%s", kStoreLabels[store]);
    const bool missileMark = (store == kStoreHeatMissile || store == kStoreRadarMissile);
    // A single missile is drawn as a large "g" glyph with its type and no count: "0-9M" becomes
    // "9M". The ranges overlap, hence memmove, and the + 1 brings the terminator along. Two or
    // more keep the count, as in "2-9M".
    if (missileMark && station.count == 1) {
      std::memmove(label, label + 2, std::strlen(label + 2) + 1);
      Text(f, at.x, at.y, "g", colour, f.largeFont);
    }
    // The count has one character, so it stops at 9: three of "0-82" read "3-82". Labels such as
    // "FUEL", and missile labels already shortened above, do not start with '0' and stay as they
    // are.
    if (label[0] == '0') label[0] = char('0' + std::min<int32_t>(station.count, 9));
    const int32_t length = int32_t(std::strlen(label));
    int32_t x = at.x - (length * c0) / 2;
    // Long labels on these stations grow towards the middle only, so that the outer edge stays
    // where a four-letter label has it. With c0 = 6, "0-84LG" at station 1 would start at at.x -
    // 18; the push of 6 brings it to at.x - 12, the start of "0-82".
    if (length > 4) {
      const int32_t push = ((length - 4) * c0) / 2;
      if (s == 1 || s == 2) x += push;
      if (s == 6 || s == 7) x -= push;
    }
    // The inside of the frame is cleared before the label is drawn, so the fill must stay ahead of
    // the text. Missiles show that they are chosen by the bright colour alone.
    if (chosen && !missileMark) {
      gHudPainter.rectOutline(f.vp, x - 1, at.y - 2, x + length * c0 + 1, at.y + 1 + a0, kBright);
      FillBox(f.vp, x, at.y - 1, x + length * c0, at.y + a0, bg);
    }
    Text(f, x, at.y, label, colour);
  }

  // The bomb program of a selected bomb.
  if (rack.weaponMode == kWeaponModeJettison || selected < 0 || selected >= kRackStations) return;
  const int32_t store = rack.stations[selected].storeIndex;
  // Stores 6 to 12 are the entries "0-82" to "0-84LG" of kStoreLabels; a change in the order of
  // that table must be carried over here and to the test for store 7.
  if (store < 6 || store > 12) return;
  Text(f, -3 * c0, -4 * a0, rack.weaponMode == kWeaponModeBombs ? "PROG 1" : "PROG 2");
  Line(f, -3 * c0, -4 * a0 - 2, 3 * c0, -4 * a0 - 2, kBright);
  // The program's rows from y = -6 a0 down. The ascent is the capitals' height, so rows a0
  // apart would touch and read as one smear: each row is one pixel more below the last.
  const int32_t row = a0 + 1;
  // With an ascent of 8 the rows stand at -48, -57, -66 and -75.
  auto rowY = [&](int32_t n) { return -6 * a0 - n * row; };
  static constexpr const char* kLeft[3] = {"MODE", "MFUZ NOSE", "EFUZ OFF"};
  static constexpr const char* kRight[3] = {"QTY", "MULT", "INT   250"};
  for (int32_t i = 0; i < 3; ++i) {
    Text(f, -10 * c0, rowY(i), kLeft[i]);
    Text(f, 2 * c0, rowY(i), kRight[i]);
  }
  if (store == 7) Text(f, -10 * c0, rowY(3), "DRAG RET");
  Text(f, -5 * c0, rowY(0), rack.weaponMode == kWeaponModeLaserGuided ? "AUTO" : "CCIP");
  FormatNumberField(text, NumberFieldFormat{' ', 2, 0}, rack.stations[selected].count);
  Text(f, 7 * c0, rowY(0), text);
  // Column 8 is where the last digit of the two-character quantity above stands, so the two values
  // line up.
  Text(f, 8 * c0, rowY(1), "1");
}

// --- Seeker page -----------------------------------------------------------------------------

// A world object through camera slot 1, pulled into the cue box; false when it lies behind.
bool ProjectSeeker(const Frame& f, const Model* object, HudPoint* out) {
  // A false answer leaves *out untouched, so callers must test it before they use the point.
  if (object == nullptr) return false;
  // The offset is measured from the aircraft, not from the station where the camera rides.
  const Vector3 offset{object->position.x - f.p->position.x, object->position.y - f.p->position.y,
                       object->position.z - f.p->position.z};
  Vector3 screen{};
  ProjectToCameraRaw(1, &screen, offset);
  if (screen.z <= 1) return false;
  *out = HudPoint{screen.x, screen.y, screen.z};
  // A target outside the picture keeps its cue, held at the edge of the box on the side where it
  // lies.
  ClipHudPointToRect(out, f.d->cueBox);
  return true;
}

void StationAndCage(const Frame& f, const char* name) {
  const WeaponsDisplay& d = *f.d;
  const AircraftState& p = *f.p;
  char text[16];
  Text(f, -d.halfWidth / 2, d.halfHeight - d.ascent, name);
  std::snprintf(text, sizeof text, "STA %d", std::clamp<int32_t>(p.rack.selectedStation, 0, 9));
  Text(f, -d.halfWidth / 2, d.halfHeight - 2 * d.ascent, text);
  // The seeker counts as uncaged as soon as a target is designated; no separate state is kept for
  // it.
  Text(f, d.scopeQuarter, d.halfHeight - 2 * d.ascent,
       p.designatedTarget == nullptr ? "CAGED" : "UNCAGED");
  if (p.inRange != 0 && Blinking()) Text(f, d.scopeQuarter, d.halfHeight - d.ascent, "IN RNG");
}

void MaverickSymbols(const Frame& f) {
  const WeaponsDisplay& d = *f.d;
  const AircraftState& p = *f.p;
  const int32_t w2 = d.halfWidth;
  StationAndCage(f, "MAV");
  // The small cross shows where the seeker points relative to its mount. Angles are in units of
  // about 182 to a degree, so 7280, or 40 degrees, reaches the pane's edge: with w2 = 80, an
  // azimuth of 1820 (10 degrees) puts the cross 20 pixels right of the middle.
  const int32_t ax = p.cursorAzimuth * w2 / 7280, ay = p.cursorElevation * w2 / 7280;
  Line(f, ax - 4, ay - 3, ax + 2, ay + 3, kBright);
  Line(f, ax - 3, ay + 3, ax + 3, ay - 3, kBright);
  // Five ticks on each axis, the middle pair forming a plus. With w2 = 80, t is 4 and the ticks
  // stand at -32, -16, 0, 16 and 32.
  const int32_t t = (w2 / 2) / 9;
  for (int32_t k = -8; k <= 8; k += 4) {
    Line(f, k * t, -t, k * t, t);
    Line(f, -t, k * t, t, k * t);
  }
  // Short level bars above and below the middle, with one more far down: w2 = 96 puts them at 32,
  // -32, 16, -16 and -64.
  const int32_t u = w2 / 3, v = w2 / 16;
  for (int32_t y : {u, -u, u / 2, -u / 2, -(u / 2 + w2 / 2)}) Line(f, -v, y, v, y);
  // A dashed circle: every second of 32 chords.
  const int32_t radius = w2 / 2;
  for (int32_t i = 0; i < 32; i += 2) {
    // A full turn is 65536, so a chord of 2047 is close to 1/32 of it, and the first one lies
    // centred on the top. Later angles pass 32767 and the cast to int16_t wraps them to the same
    // direction. Sine and cosine carry 14 fraction bits, which the shift removes after the
    // multiplication.
    const int32_t a1 = -1023 + i * 2047, a2 = a1 + 2047;
    gHudPainter.scanLine(f.vp, (FixedSin(int16_t(a1)) * radius) >> 14,
                         (FixedCos(int16_t(a1)) * radius) >> 14,
                         (FixedSin(int16_t(a2)) * radius) >> 14,
                         (FixedCos(int16_t(a2)) * radius) >> 14, kDim);
  }
}

void WalleyeSymbols(const Frame& f) {
  const WeaponsDisplay& d = *f.d;
  StationAndCage(f, "WE");
  // Two pairs of lines cross the whole pane and leave an open channel in the middle: a scope of
  // 160 gives g = 5, a channel 10 pixels wide.
  const int32_t g = d.scope / 32, w2 = d.halfWidth, h2 = d.halfHeight;
  Line(f, -w2, g, w2, g);
  Line(f, -w2, -g, w2, -g);
  Line(f, -g, h2, -g, -h2);
  Line(f, g, h2, g, -h2);
}

void SensorPodSymbols(const Frame& f) {
  const WeaponsDisplay& d = *f.d;
  const AircraftState& p = *f.p;
  const int32_t w2 = d.halfWidth, h2 = d.halfHeight, a0 = d.ascent, c0 = d.advance;
  const int32_t S = d.scope;
  char text[24];
  Text(f, c0 - w2, h2 - 2 * a0, "OPR");
  if (p.cursorRange > kWideFov) Text(f, d.scopeSixteenth - w2, h2 - a0, "WIDE");
  // The division turns angle units into whole degrees and drops the fraction: -1820 reads "010,L".
  // The letter goes by the rounded value, so -181 reads "000," with no side.
  const int32_t azimuth = p.cursorAzimuth / 182;
  std::snprintf(text, sizeof text, "%03d,%s", std::min(std::abs(azimuth), 999),
                azimuth < 0 ? "L" : azimuth > 0 ? "R" : "");
  Text(f, -2 * c0, h2 - a0, text);
  char number[8];
  FormatNumberField(number, NumberFieldFormat{' ', 3, 0}, p.cursorElevation / 182);
  std::snprintf(text, sizeof text, "%s,", number);
  Text(f, -w2, 0, text);
  // The values are clamped to what their fields can hold, so an extreme height or speed cannot
  // spill over its neighbours; 99999 fills the five characters.
  FormatNumberField(number, NumberFieldFormat{' ', 5, 0}, std::clamp(p.position.y / 120, -9999, 99999));
  Text(f, w2 - d.scopeQuarter, -h2, number);
  FormatNumberField(number, NumberFieldFormat{' ', 3, 0}, std::clamp(p.speed / 10, -99, 999));
  Text(f, d.scopeEighth - w2, -h2, number);
  Text(f, 0, d.scopeQuarter - d.scopeSixteenth, "v", kBright, f.smallFont);
  DrawAttitudeBar(f.vp, S, p.angles.pitch, p.angles.roll, kDim);
  if (p.rack.weaponMode == kWeaponModeLaserGuided) {
    FormatReleaseTime(text, p);
    Text(f, d.scopeQuarter, d.scopeSixteenth, text);
  }
  if (p.stateFlags & kAircraftTargetDesignated) {
    int32_t tenths = p.targetRange / kRangeTenthsDivisor;
    // A range beyond 99.9, or a negative one, is shown as 99.9.
    if (tenths > 999 || tenths < 0) tenths = 999;
    FormatNumberField(number, NumberFieldFormat{' ', 4, 1}, tenths);
    std::snprintf(text, sizeof text, "%s TGT", number);
    Text(f, d.scopeQuarter, -d.scopeSixteenth, text);
  }
  // Crosshair arms run from g to e on each side and leave the middle open, with a short bar at
  // each outer end. A scope of 160 and an ascent of 8 give g = 5 and e = 22.
  const int32_t g = S / 32, e = d.scopeQuarter - d.scopeSixteenth - a0;
  for (int32_t sign : {-1, 1}) {
    Line(f, sign * e, 0, sign * g, 0, kBright);
    Line(f, 0, sign * e, 0, sign * g, kBright);
    Line(f, sign * e, -g, sign * e, g, kBright);
    Line(f, -g, sign * e, g, sign * e, kBright);
  }
}

void SeekerPage(Frame& f) {
  WeaponsDisplay& d = *f.d;
  const AircraftState& p = *f.p;
  if (p.rack.weaponMode != kWeaponModeTvGuided) {
    Text(f, -d.halfWidth / 2, d.halfHeight - d.ascent, "NO SRC");
    return;
  }
  const int32_t fov = std::clamp<int32_t>(p.cursorRange, kCursorRangeMin, kCursorRangeMax);
  // The camera is touched only when the field of view changes. fovShown has to follow each
  // SetCameraFov on slot 1, or a later change would be missed.
  if (fov != d.fovShown) {
    d.fovShown = fov;
    SetCameraFov(1, fov);
  }
  // The camera is aimed before the picture is cleared and before ProjectSeeker uses slot 1, so
  // that picture and target cue agree.
  SetCameraAngles(1, p.cursorAzimuth, p.cursorElevation);
  const StoreType* type = p.rack.selectedType;
  ClearViewBackground(1, type != nullptr ? (type->flags & kStoreSensorPod) : 0);
  if (d.frame != nullptr) {
    for (int32_t i = 0; i < d.frame->count; ++i) {
      // The shape is copied so that the new colour stays out of the loaded frame. Filled in the
      // instrument's background colour, the shapes cover parts of the picture and must come after
      // it but before the symbols.
      Shape shape = d.frame->shapes[i];
      shape.colour = kInstrumentBackground;
      DrawShapePolygon(f.vp, &shape, 0, 0);
    }
  }
  const int32_t store = p.rack.groundStoreIndex;
  if (store == kStoreTvMissile) MaverickSymbols(f);
  else if (store == kStoreTvGlideBomb) WalleyeSymbols(f);
  else if (store == kStoreSensorPodIndex) SensorPodSymbols(f);

  HudPoint at{};
  if ((p.stateFlags & kAircraftTargetDesignated) && ProjectSeeker(f, p.designatedTarget, &at)) {
    const int32_t c0 = d.advance, a0 = d.ascent;
    // A radar lock in air mode takes precedence over the store's own cue. Otherwise the pod gets
    // two upright bars and the television missile a filled box; the glide bomb has no cue of its
    // own.
    if (p.radar.masterMode == kRadarAir && p.radar.lockedTarget != nullptr) {
      gHudPainter.rectOutline(f.vp, at.x - c0, at.y + a0, at.x + c0, at.y - a0, kBright);
    } else if (store == kStoreSensorPodIndex) {
      Line(f, at.x - c0, at.y - a0, at.x - c0, at.y + a0, kBright);
      Line(f, at.x + c0, at.y - a0, at.x + c0, at.y + a0, kBright);
    } else if (store == kStoreTvMissile) {
      FillBox(f.vp, at.x - c0, at.y - a0, at.x + c0, at.y + a0, kBright);
    }
  }
}

// --- Anti-radiation page ---------------------------------------------------------------------

void AntiRadiationPage(const Frame& f) {
  WeaponsDisplay& d = *f.d;
  const AircraftState& p = *f.p;
  if (d.fovShown != kStationFov) {
    d.fovShown = kStationFov;
    SetCameraFov(1, kStationFov);
  }
  const int32_t w2 = d.halfWidth, h2 = d.halfHeight, a0 = d.ascent, c0 = d.advance;
  Text(f, c0 - w2, h2 - a0 + 1, "HARM");
  Text(f, w2 - 8 * c0, -h2, "TOO");
  // Each axis has a mark at both ends and one in the middle, and the ends carry crossbars. The
  // cross is drawn before the mode is tested, so it also stands behind "NO SRC".
  const int32_t q = d.scopeHalf, g = d.scope / 32;
  Line(f, -q, 0, g - q, 0);
  Line(f, -g, 0, g, 0);
  Line(f, q, 0, q - g, 0);
  Line(f, 0, q, 0, q - g);
  Line(f, 0, g, 0, -g);
  Line(f, 0, -q, 0, g - q);
  Line(f, -q, g, -q, -g);
  Line(f, q, g, q, -g);
  Line(f, -g, q, g, q);
  Line(f, -g, -q, g, -q);
  const int32_t textY = d.scopeHalf - a0 - 1;
  if (p.rack.weaponMode != kWeaponModeAntiRadiation) {
    Text(f, -(d.scopeEighth + d.scopeQuarter), textY, "NO SRC");
    return;
  }
  char text[16];
  std::snprintf(text, sizeof text, "STA %d", std::clamp<int32_t>(p.rack.selectedStation, 0, 9));
  Text(f, -(d.scopeEighth + d.scopeQuarter), textY, text);
  if (p.inRange != 0 && Blinking()) Text(f, d.scopeQuarter, h2 - a0, "IN RNG");
  for (const Model* emitter : p.targetList) {
    // The list ends at its first null entry; anything after that is not drawn.
    if (emitter == nullptr) break;
    const Vector3 offset{emitter->position.x - p.position.x, emitter->position.y - p.position.y,
                         emitter->position.z - p.position.z};
    Vector3 screen{};
    ProjectToCameraRaw(1, &screen, offset);
    // An emitter behind the camera would project to a false place, so it is passed over while the
    // rest of the list goes on.
    if (screen.z <= 1) continue;
    const char symbol[2] = {GetThreatSymbol(emitter), '\0'};
    gHudPainter.textClipped(f.vp, screen.x, screen.y, symbol, kBright, 0);
    if (emitter == p.designatedTarget) {
      // The symbol grows right and up from its pen position, so the box reaches 8 pixels that way
      // and only 4 to the left and below.
      gHudPainter.rectOutline(f.vp, screen.x - 4, screen.y + 8, screen.x + 8, screen.y - 4, kBright);
    }
  }
}

}  // namespace

// The answer is a constant string, never null and not to be freed. The leading '0' still stands in
// it for the count, which the caller has to fill in.
const char* WeaponsStoreLabel(int32_t storeIndex) {
  return storeIndex >= 0 && storeIndex < kStoreTypeCount ? kStoreLabels[storeIndex] : "";
}

WeaponsDisplay* CreateWeaponsDisplay() {
  const FlightSettings* s = gFlightSettings;
  if (s == nullptr) return nullptr;
  // The zeroed block matters: pageShown starts at 0 and differs from pageWanted, so the first draw
  // takes the new-page path and sets up the camera.
  auto* d = static_cast<WeaponsDisplay*>(AllocZeroed(int32_t(sizeof(WeaponsDisplay))));
  if (d == nullptr) return nullptr;
  d->frame = LoadShapeFile("MMD80", s->displayWidth, 1024, 0, 0);
  if (d->frame == nullptr) {
    FreeWeaponsDisplay(d);
    return nullptr;
  }
  d->pageWanted = 1;
  // The layout supplies the half sizes, ascent and advance that the rest of this function reads,
  // so it has to come first.
  LayOutSquareDisplay(d, s->weaponsPane, s->radarPane.width);
  const int32_t a0 = d->ascent, c0 = d->advance, w2 = d->halfWidth, h2 = d->halfHeight;
  // The box is one character in from the sides and one ascent from top and bottom. Cues reach just
  // as far from their centre, so one held at the edge is still drawn whole.
  d->cueBox = HudBox{int16_t(c0 - w2), int16_t(h2 - a0), int16_t(w2 - c0), int16_t(a0 - h2)};

  // The stations stand on two diagonals below the top, the gun in the middle.
  const bool wide = s->displayWidth == 1024;
  const int32_t y0 = h2 - (wide ? 9 : 7) * a0;
  const int32_t m = ((wide ? 8 : 6) * c0) / 2;
  // Three equal steps lead outwards and down. With w2 = h2 = 80, a0 = 8, c0 = 6 and the narrow
  // layout, y0 = 24, m = 18 and step = 18: station 3 is at (-18, 24), station 0 at (-72, -30) and
  // station 9 at (72, -30).
  const int32_t step = (w2 - c0 - m) / 3;
  for (int32_t i = 0; i <= 3; ++i) {
    d->stations[i] = WeaponsPoint{-m - (3 - i) * step, y0 - (3 - i) * step};
    d->stations[9 - i] = WeaponsPoint{-d->stations[i].x, d->stations[i].y};
  }
  // Copies taken before stations 3 and 6 move: the outline keeps the even diagonal while the two
  // labels shift outwards, clear of its upright sides.
  const WeaponsPoint inner3 = d->stations[3], inner6 = d->stations[6];
  d->outline[0] = d->stations[0];
  d->outline[1] = inner3;
  d->outline[2] = WeaponsPoint{inner3.x, inner3.y + 5 * a0};
  d->outline[3] = WeaponsPoint{inner6.x, inner6.y + 5 * a0};
  d->outline[4] = inner6;
  d->outline[5] = d->stations[9];
  d->stations[3].x -= 2 * c0;
  d->stations[6].x += 2 * c0;
  d->stations[4] = WeaponsPoint{1, y0 + c0};
  // Half of three characters to the left, which centres the three-digit round count that
  // StoresPage draws here.
  d->stations[kGunSlot] = WeaponsPoint{-(3 * c0) / 2, y0 + 4 * c0};

  // The pane in the main viewport's coordinates, filled by the cockpit in the padlock view.
  PaneInMainView(gWeaponsViewport, d->mainRect);
  d->background = kInstrumentBackground;
  if (gWeaponsViewport != nullptr) SetViewportBackground(gWeaponsViewport, kInstrumentBackground);
  return d;
}

void DrawWeaponsDisplay() {
  WeaponsDisplay* d = gCockpit.weapons;
  Viewport* vp = gWeaponsViewport;
  const AircraftState* p = gPlayerAircraft;
  if (d == nullptr || vp == nullptr || p == nullptr || gFlightSettings == nullptr) return;
  const int32_t small = gFlightSettings->largeInstruments != 0 ? 1 : 0;
  // The large font is the next one up, so the setting picks fonts 0 and 1 or fonts 1 and 2, both
  // within the three that exist.
  Frame f{d, vp, p, small, small + 1};
  if (d->pageWanted != d->pageShown) {
    // A new page: the seeker camera rides the selected station, and the display starts clean.
    const int32_t station = std::clamp<int32_t>(p->rack.selectedStation, 0, kRackStations - 1);
    const Angles3 level{0, 0, 0};
    SetCameraFixed(1, p->mainModel, &p->rack.stations[station].attach[0], &level);
    d->fovShown = kStationFov;
    SetCameraFov(1, kStationFov);
    d->background = StartSquareDisplayPage(vp);
    // Set last, once camera and background are ready. The camera is attached in this block alone,
    // so setting pageShown apart from pageWanted is what makes it happen again.
    d->pageShown = d->pageWanted;
  }
  switch (d->pageShown) {
    case 1: EnginePage(f); break;
    case 2: StoresPage(f); break;
    case 3: SeekerPage(f); break;
    case 4: AntiRadiationPage(f); break;
    default: break;
  }
  FinishSquareDisplay(vp, d->screenRect);
}

// The radar display's attitude bar: two wings of a level line turned by the roll, riding up and
// down the scope with the pitch; it blinks when held at its limits.
void DrawAttitudeBar(Viewport* vp, int32_t scope, uint16_t pitch, uint16_t roll, int32_t colour) {
  const int32_t quarter = scope / 4, sixteenth = scope / 16, thirtySecond = scope / 32;
  // At level flight the bar sits above the middle, and nose up moves it down. For a scope of 160,
  // pitch 0 gives 30 and pitch 546 gives 10; pitch -546 gives 50, which is held at 40 and blinks.
  const int32_t raw = quarter - (int16_t(pitch) * quarter / 1092) - sixteenth;
  const int32_t y = std::clamp(raw, -quarter, quarter);
  if (!(raw > -quarter && raw < quarter) && (gSimStep & 8) == 0) return;
  // The bar turns against the roll. The casts wrap, so a roll of exactly half a turn stays half a
  // turn.
  const int16_t angle = int16_t(-int16_t(roll));
  const int32_t c = FixedCos(angle), s = FixedSin(angle);
  for (int32_t side : {1, -1}) {
    HudPoint a{side * sixteenth, 0, 0}, b{side * quarter, 0, 0}, e{side * quarter, -thirtySecond, 0};
    for (HudPoint* q : {&a, &b, &e}) {
      // The points turn about the origin first and are moved up or down afterwards; the other
      // order would swing the bar around the middle of the scope.
      RotateHudPoint(q, c, s);
      q->y += y;
    }
    gHudPainter.line(vp, a.x, a.y, b.x, b.y, colour);
    gHudPainter.line(vp, b.x, b.y, e.x, e.y, colour);
  }
}
