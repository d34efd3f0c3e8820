// The situation display: the round navigation instrument of the lower panel. A heading-up compass
// page with the speeds and clocks, or a north-up moving map of the theatre; on both the steering
// data of the current waypoint, and beside them the attitude ball with its two steering needles
// and the altitude, and the threat ring of the warning receiver.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "flight/cockpit_display.h"
#include "flight/cockpit_instruments.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/hud.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/model_renderer.h"
#include "graphics/object_database.h"
#include "graphics/overlay2d.h"
#include "graphics/placement.h"
#include "graphics/terrain_map.h"
#include "graphics/vector_shapes.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"
#include "platform/vector_math.h"
#include "sim/aircraft_state.h"
#include "sim/nav_aids.h"
#include "sim/unit_table.h"

namespace {

constexpr int32_t kBright = 254;
constexpr int32_t kMapColour = 241;
constexpr int32_t kNeedleColour = 244;
constexpr int32_t kShadowColour = 20;
constexpr int32_t kCrossColour = 18;
constexpr uint8_t kCleared = 246;
// World x of the map's x = 0; the map's z starts at world z = 0. MapPage subtracts it together
// with the aircraft's position.
constexpr int32_t kMapOriginX = 20000000;
// One map unit is 8192 world units, and this is exactly kMarkerUnitsPerStep / 8192. The two must
// change together, or the markers no longer lie on the land they belong to.
constexpr double kMapUnitsPerStep = 890.05615234375;
// World units from the centre to the edge of the square at scale step 0: ten times the 729134 that
// SteeringTexts divides the range by, so a point at range 10.0 stands at the edge while the scale
// reads 10. Each step doubles the distance.
constexpr int64_t kMarkerUnitsPerStep = 7291340;
constexpr uint32_t kWarningReceiverDestroyed = 0x100000;

// What the drawing helpers share during one frame. DrawSituationDisplay builds it after its null
// checks, so the helpers use d, vp and p without testing them.
struct Frame {
  SituationDisplay* d;
  Viewport* vp;
  const AircraftState* p;
  int32_t font;
};

void Text(const Frame& f, int32_t x, int32_t y, const char* text, int32_t colour) {
  gHudPainter.text(f.vp, x, y, text, colour, f.font);
}
void Line(const Frame& f, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  gHudPainter.line(f.vp, x1, y1, x2, y2, colour);
}

// Points of the display turned by an angle: x' = (x cos + y sin) >> 14, y' = (y cos - x sin) >> 14.
struct Turn {
  // The angle is cut to 16 bits, 65536 to a turn, so sums and negated headings may run over and
  // still wrap correctly. With y up, a positive angle turns clockwise: 16384 takes (0, r) to (r,
  // 0).
  int32_t c, s;
  explicit Turn(int32_t angle) : c(FixedCos(int16_t(angle))), s(FixedSin(int16_t(angle))) {}
  HudPoint operator()(int32_t x, int32_t y) const {
    HudPoint q{x, y, 0};
    RotateHudPoint(&q, c, s);
    return q;
  }
};

void TurnedLine(const Frame& f, const Turn& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                int32_t colour) {
  const HudPoint a = t(x1, y1), b = t(x2, y2);
  Line(f, a.x, a.y, b.x, b.y, colour);
}

// Moves the viewport's origin by the offset (dx, dy) as SetViewportCentre takes it: dy up, dx to
// the left. The ball's and the threat ring's offsets are kept that way, so that they stand right
// of the map (the ball over the slip indicator, the ring beside it, the standby dials below)
// and leave the engine display on the left of the panel alone.
void Origin(const Frame& f, int32_t dx, int32_t dy) { SetViewportCentre(f.vp, dx, dy); }

// Draws a lubber line near the top, wings, fuselage and tail, all turned together about the
// centre. The compass page turns them by the drift, the map page by the heading.
void AircraftSymbol(const Frame& f, int32_t angle, int32_t colour) {
  const int32_t h = f.d->half, ch = f.d->charHeight, e = h / 16, q = h / 4;
  const Turn t(angle);
  TurnedLine(f, t, 0, h - 2 * ch, 0, h - 6 * ch, colour);
  TurnedLine(f, t, e - q, 0, q - e, 0, colour);
  TurnedLine(f, t, 0, 2 * e, 0, -q, colour);
  TurnedLine(f, t, -e, e - q, e, e - q, colour);
}

// Draws the ring of ticks and labels at three quarters of the half size, with two bearing
// pointers. The angle is minus the heading on the compass page and 0 on the map, and is added to
// every bearing so that pointers and ring turn alike.
void CompassRose(const Frame& f, int32_t angle, int32_t colour) {
  const SituationDisplay& d = *f.d;
  const NavBlock& nav = f.p->nav;
  const int32_t h = d.half, r = h - h / 4, half = d.charHeight / 2;
  {
    // The waypoint pointer lies inside the ring: a triangle pointing outwards at the bearing and a
    // narrow box at the opposite bearing.
    const Turn t(nav.waypointBearing + angle);
    TurnedLine(f, t, 0, r - half - 2, -3, r - half - 7, colour);
    TurnedLine(f, t, -3, r - half - 7, 3, r - half - 7, colour);
    TurnedLine(f, t, 3, r - half - 7, 0, r - half - 2, colour);
    TurnedLine(f, t, -1, half - r + 2, -1, half - r + 10, colour);
    TurnedLine(f, t, 1, half - r + 2, 1, half - r + 10, colour);
    TurnedLine(f, t, -1, half - r + 10, 1, half - r + 10, colour);
  }
  {
    // The station pointer lies outside the ring, its triangle pointing inwards and a single stroke
    // at the opposite bearing, so the two stay distinct even on the same bearing.
    const Turn t(nav.stationBearing + angle);
    TurnedLine(f, t, 0, half + 2 + r, -3, half + 7 + r, colour);
    TurnedLine(f, t, -3, half + 7 + r, 3, half + 7 + r, colour);
    TurnedLine(f, t, 3, half + 7 + r, 0, half + 2 + r, colour);
    TurnedLine(f, t, 0, -(2 * half + r), 0, -(2 * half + r) - 2 * half, colour);
  }
  static constexpr const char* kCardinal[4] = {"N", "E", "S", "W"};
  for (int32_t k = 0; k < 36; ++k) {
    // Ten degrees are 1820.4 units; the rounding adds up to less than a tenth of a degree at k =
    // 35.
    const int32_t a = k * 1820;
    const Turn t(a + angle);
    if (k % 3 != 0) {
      TurnedLine(f, t, 0, r, 0, r - r / 16, colour);
      continue;
    }
    char label[4];
    if (k % 9 == 0) std::snprintf(label, sizeof label, "%s", kCardinal[k / 9]);
    else std::snprintf(label, sizeof label, "%d", k);
    // Only the label's place is turned, so the letters stay upright. Numbers are tens of degrees:
    // k = 12 reads "12" and stands at 120 degrees.
    const HudPoint at = t(0, r);
    const int32_t length = int32_t(std::strlen(label));
    Text(f, at.x - (length * d.charWidth) / 2, at.y - d.charHeight / 2, label, colour);
  }
}

void SteeringTexts(const Frame& f, int32_t angle, int32_t colour) {
  const SituationDisplay& d = *f.d;
  const AircraftState& p = *f.p;
  const NavBlock& nav = p.nav;
  const int32_t h = d.half, cw = d.charWidth, ch = d.charHeight;
  char text[24];
  // Steps 0 to 3 give 10 to 80 in two digits; step 4 gives 160 and needs the third.
  std::snprintf(text, sizeof text, d.mapScaleStep < 4 ? "SCL/%2d" : "SCL/%3d", 10 << d.mapScaleStep);
  Text(f, h / 8 - h, h - ch - 1, text, colour);
  const int32_t x = h - cw - 1;
  static constexpr const char* kWypt[4] = {"W", "Y", "P", "T"};
  for (int32_t i = 0; i < 4; ++i) Text(f, x, h - (5 + i) * ch, kWypt[i], colour);
  std::snprintf(text, sizeof text, "%d", std::clamp(nav.selectedWaypoint, 0, 99));
  Text(f, x, h - 10 * ch, text, colour);

  char range[8];
  // Range in tenths: 1458268 / 729134 is 2.0, kept as 20. The product is taken in 64 bits because
  // ten times the distance can pass 32. A negative or too large range shows the highest value the
  // field holds.
  int32_t tenths = int32_t(int64_t(nav.waypointDistance) * 10 / 729134);
  if (tenths < 0 || tenths > 9999) tenths = 9999;
  FormatNumberField(range, NumberFieldFormat{' ', 4, 1}, tenths);
  // 182 units make a degree, so 16384 reads 090. The remainder is needed because bearings from
  // 65520 up divide to 360, which must read 000.
  std::snprintf(text, sizeof text, "%03d,/%s", (uint16_t(nav.waypointBearing) / 182) % 360, range);
  const int32_t tx = h - 11 * cw, ty = h - (ch + 2);
  Text(f, tx, ty, text, colour);
  char clock[8];
  // Time to go at the present speed: a distance of 7291340 at speed 4050 gives 1800, then 90
  // seconds. Without forward speed it shows zero instead of dividing by it.
  FormatMinutesSeconds(clock, p.speed > 0 ? nav.waypointDistance / p.speed / 20 : 0);
  std::snprintf(text, sizeof text, ":%s", clock);
  Text(f, tx + 3 * cw, h - 2 * (ch + 2), text, colour);

  // The waypoint and the selected station's point, where they fall inside the display.
  const int64_t divisor = (int64_t(1) << d.mapScaleStep) * kMarkerUnitsPerStep;
  const Turn t(angle);
  auto marker = [&](const Vector3& at, const char* symbol) {
    // The offset from the aircraft is scaled in 64 bits, since its product with the half size can
    // pass 32. At step 1 a point 7291340 away falls halfway to the edge.
    const int32_t mx = int32_t(int64_t(at.x - p.position.x) * h / divisor);
    const int32_t my = int32_t(int64_t(at.z - p.position.z) * h / divisor);
    const HudPoint q = t(mx, my);
    // A point near or past the edge is left out, not held at the rim, so a missing symbol means
    // that the scale is too small for it.
    if (std::abs(q.x) < h - 5 && std::abs(q.y) < h - 5) Text(f, q.x, q.y, symbol, colour);
  };
  marker(nav.waypointPosition, "f");
  marker(nav.stationPosition, "t");
}

void CompassPage(const Frame& f) {
  const AircraftState& p = *f.p;
  const SituationDisplay& d = *f.d;
  const int32_t cw = d.charWidth, ch = d.charHeight, h = d.half;
  // The wind grows evenly with height up to 1200000 and stays at -486 above: at 600000 it is -243.
  // It lies along z, the north axis of the display.
  const int32_t wind = p.position.y < 1200000 ? int32_t(int64_t(-486) * p.position.y / 1200000) : -486;
  Vector3 w;
  // Turns the wind into the aircraft's own axes, so that w.x is its sideways part, from which the
  // drift is taken.
  RotateAboutVertical(&w, Vector3{0, 0, wind}, uint16_t(-int32_t(p.angles.heading)));
  const int32_t minus = -int32_t(p.angles.heading);
  SteeringTexts(f, minus, kBright);
  // Below 405 the drift is held at zero, because a small speed beside the same wind would swing
  // the symbol far round.
  const int32_t drift = p.speed < 405 ? 0 : FixedAtan2(w.x, p.speed);
  AircraftSymbol(f, drift, kBright);
  char text[16], number[8];
  // The limits keep the number within its three places; a speed of 4050 reads 405.
  FormatNumberField(number, NumberFieldFormat{' ', 3, 0}, std::clamp(p.speed / 10, -99, 999));
  std::snprintf(text, sizeof text, "%sT", number);
  Text(f, -6 * cw, -2 - ch, text, kBright);
  FormatNumberField(number, NumberFieldFormat{' ', 3, 0}, std::clamp((wind + p.speed) / 10, -99, 999));
  std::snprintf(text, sizeof text, "%sG", number);
  Text(f, 2 * cw, -2 - ch, text, kBright);
  CompassRose(f, minus, kBright);
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", gClockHours % 24, gClockMinutes % 60, gClockSeconds % 60);
  Text(f, -h, -h, text, kBright);
  char elapsed[8];
  FormatMinutesSeconds(elapsed, int32_t(gClockElapsedTicks / 60));
  std::snprintf(text, sizeof text, "ET %s", elapsed);
  Text(f, h - 8 * cw, -h, text, kBright);
}

// Draws the land, then the texts, symbol and rose over it, and the overlay last. North stays up,
// so only the aircraft symbol turns with the heading.
void MapPage(const Frame& f) {
  SituationDisplay& d = *f.d;
  const AircraftState& p = *f.p;
  const int32_t h = d.half;
  if (d.map != nullptr && d.map->count > 0) {
    // Pixels per map unit: with a half size of 89 at step 0 it is about 0.1, which puts a point
    // 890 map units away at the edge.
    const double scale = double(h) / (double(1 << d.mapScaleStep) * kMapUnitsPerStep);
    // Offsets that bring the aircraft to the centre, in map units of 8192 world units. The sum is
    // widened first so that the origin and a far position can't overflow 32 bits.
    const int32_t dx = int32_t((int64_t(-kMapOriginX) - p.position.x) >> 13);
    const int32_t dz = int32_t((-int64_t(p.position.z)) >> 13);
    // The land stays inside the square, as the sea does.
    Viewport& vp = *f.vp;
    // The caller's clip is kept and put back after the land; the ball and threat ring are drawn
    // outside this square and would otherwise be cut off.
    const int16_t clip[4] = {vp.clipLeft, vp.clipTop, vp.clipWidth, vp.clipHeight};
    SetViewportClip(&vp, -h, h, h, -h);
    for (int32_t i = 0; i < d.map->count; ++i) {
      Shape& shape = d.map->shapes[i];
      // A shape with its own colour value has its palette slot asked for on each frame, and the
      // slot is stored back in the shape for the drawing below.
      if (shape.rgba != 0) shape.colour = uint8_t(AllocateColourSlot(shape.colour, shape.rgba));
      if (i == 0) {
        // The sea under the map, inside the round display's square: the viewport spans the
        // whole lower panel, whose other instruments it must leave alone.
        FillBox(f.vp, -h, -h, h, h, shape.colour);
        continue;
      }
      DrawShapePolygonScaled(f.vp, &shape, dx, dz, scale, true);
    }
    vp.clipLeft = clip[0], vp.clipTop = clip[1], vp.clipWidth = clip[2], vp.clipHeight = clip[3];
  }
  SteeringTexts(f, 0, kMapColour);
  AircraftSymbol(f, p.angles.heading, kMapColour);
  CompassRose(f, 0, kMapColour);
  if (d.overlay != nullptr) {
    for (int32_t i = 0; i < d.overlay->count; ++i) DrawShapePolygon(f.vp, &d.overlay->shapes[i], 0, 0);
  }
}

// Draws the attitude ball, the two steering needles over it and the altitude. The needle positions
// live in the display between frames, which is what makes them glide.
void BallAndNeedles(const Frame& f) {
  SituationDisplay& d = *f.d;
  const AircraftState& p = *f.p;
  Origin(f, d.ballX, d.ballY);
  if (d.ball != nullptr && d.ballView != nullptr) {
    // The main model's orientation is preferred; the aircraft's own angles stand in when there is
    // no model or it has no orientation.
    const Angles3 model = p.mainModel != nullptr && p.mainModel->orientation != nullptr
                              ? p.mainModel->orientation->angles
                              : p.angles;
    // Only roll, negated, and pitch are passed on, so a change of heading alone doesn't move the
    // ball.
    const Angles3 turned{uint16_t(-int32_t(model.roll)), model.pitch, 0};
    SetModelOrientation(d.ball, &turned);
    // The ball is active only for this one draw; the flag is set again below whatever the draw
    // returned.
    d.ball->flags &= uint16_t(~kModelInactive);
    if (DrawModelSoftware(0, d.ballView, d.ball) == 1) {
      ScanPolygonList(f.vp, gPolygonCommandBuffer, kPolygonCommandBufferBytes / 4);
    }
    d.ball->flags |= kModelInactive;
  }
  const int32_t rn = d.needleHalf;
  const NavBlock& nav = p.nav;
  if (nav.approachCoupling != 0 && nav.coupledStation != nullptr) {
    const int32_t dh = -std::clamp(nav.glideDeviation, -6000, 6000);
    const int32_t dv = -std::clamp(nav.localizerDeviation, -6000, 6000);
    // Each frame covers an eighth of the way to the target. With needleHalf 40 and a deviation of
    // 3000 the target is -20, and a needle at 0 moves to -2. Whole-number division stops it once
    // it is less than 8 from the target.
    d.needleY += (rn * dh / 6000 - d.needleY) / 8;
    d.needleX += (rn * dv / 6000 - d.needleX) / 8;
  } else {
    // Without a coupled station the needles glide out to the top and left. The extra 10 makes up
    // for the early stop: they come to rest at least 3 beyond needleHalf, clear of each other's
    // ends.
    d.needleY += (rn + 10 - d.needleY) / 8;
    d.needleX += (-10 - d.needleX - rn) / 8;
  }
  Line(f, -rn, d.needleY, rn, d.needleY, kNeedleColour);
  Line(f, -rn, d.needleY - 1, rn, d.needleY - 1, kShadowColour);
  Line(f, d.needleX, -rn, d.needleX, rn, kNeedleColour);
  Line(f, d.needleX + 1, -rn, d.needleX + 1, rn, kShadowColour);
  gHudPainter.text(f.vp, 0, -3, "w", kMapColour, f.font);
  // Back to the display's centre before the altitude, whose position is measured from there and
  // not from the ball.
  Origin(f, 0, 0);
  char text[8];
  // 120000 units count as one: a height of 6000000 reads 0050. Below zero it stays at 0000.
  FormatNumberField(text, NumberFieldFormat{'0', 4, 0}, std::clamp(p.position.y / 120000, 0, 9999));
  const int32_t font = gFlightSettings->displayWidth == 1024 ? f.font + 1 : f.font;
  gHudPainter.text(f.vp, d.altitudeX, d.altitudeY, text, kShadowColour, font);
}

// Draws the cross of the warning receiver with its centre left open, then the threats around it. A
// destroyed receiver keeps the cross but loses its letter and all symbols.
void ThreatRing(const Frame& f) {
  const SituationDisplay& d = *f.d;
  const AircraftState& p = *f.p;
  Origin(f, d.ringX, d.ringY);
  const int32_t inner = d.ringLengths[4], outer = d.ringLengths[5];
  Line(f, 0, inner, 0, outer, kCrossColour);
  Line(f, 0, -inner, 0, -outer, kCrossColour);
  Line(f, inner, 0, outer, 0, kCrossColour);
  Line(f, -inner, 0, -outer, 0, kCrossColour);
  if (!(p.damage & kWarningReceiverDestroyed)) {
    Text(f, -d.ringLengths[0] / 2, 0, "N", kBright);
    // BuildThreatList isn't told the size of this array, so it must stay at least as large as the
    // longest list that function returns.
    ThreatEntry entries[12];
    const int32_t n = BuildThreatList(entries, d.ringLengths[3], d.ringLengths[0], d.ringLengths[1],
                                      d.ringLengths[2]);
    for (int32_t i = 0; i < n; ++i) {
      const ThreatEntry& e = entries[i];
      // A 'C' entry with a missile at the player blinks, four simulation steps shown and four
      // hidden; the others stay lit.
      if (e.kind == 'C' && (e.unitFlags & kUnitMissileAtPlayer) && (gSimStep & 4)) continue;
      Text(f, e.textX - 2, e.textY - 3, e.symbol, kBright);
    }
  }
  Origin(f, 0, 0);
}

}  // namespace

// Draws one frame: the page first, then the ball and ring, which appear on every page, and last
// the flush that must precede the upload request. It does nothing until display, viewport,
// aircraft and settings all exist.
void DrawSituationDisplay() {
  SituationDisplay* d = gCockpit.situation;
  Viewport* vp = gSituationViewport;
  const AircraftState* p = gPlayerAircraft;
  if (d == nullptr || vp == nullptr || p == nullptr || gFlightSettings == nullptr) return;
  const Frame f{d, vp, p, gFlightSettings->largeInstruments != 0 ? 1 : 0};
  if (d->page != d->pageDrawn) {
    // The viewport spans the whole lower panel: only the round display's square is cleared, so
    // that the other page's texts go and the engine display and the dials beside it stay.
    FillBox(vp, -d->half, -d->half, d->half, d->half, kCleared);
    FlushViewport(vp);
    d->pageDrawn = d->page;
  }
  // Any other page number leaves the round display without a page, while the ball and ring are
  // still drawn.
  if (d->page == 1) CompassPage(f);
  else if (d->page == 2) MapPage(f);
  BallAndNeedles(f);
  ThreatRing(f);
  FlushViewport(vp);
  // With the instruments hidden the display is still drawn, but its rectangle isn't queued.
  if (gInstrumentsHiddenNow == 0) {
    const OverlayRect r{1, d->screenRect.left, d->screenRect.top, d->screenRect.right,
                        d->screenRect.bottom};
    AddOverlayRect(&r, 1);
  }
}
