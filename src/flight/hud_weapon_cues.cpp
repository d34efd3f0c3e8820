// The head-up display's cues of the selected store: the weapon label and count, the missile
// seeker, launch-zone and shoot cues, the gun sight with its predicted stream of rounds, and the
// impact, release and ground-closure cues of bombs, laser, television and anti-radiation weapons.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "flight/cockpit_display.h"
#include "flight/flight_start.h"
#include "flight/hud.h"
#include "flight/hud_draw.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "platform/fixed_math.h"
#include "platform/vector_math.h"
#include "sim/aircraft_state.h"
#include "sim/unit_table.h"
#include "sim/weapons.h"

namespace {

using hud::HudFrame;

// World units per step. The same constant launches the predicted rounds and, in FireRound, turns
// the target range into steps of flight, so the two stay consistent when it is changed.
constexpr int32_t kMuzzleSpeed = 20488;
constexpr int32_t kRoundGravity = 9;      // the rounds' vertical velocity lost per step
// World units in a tenth of the displayed range unit: a range of 729130 gives 10, which is shown
// with one decimal.
constexpr int32_t kRangeTenthsDivisor = 72913;
constexpr NumberFieldFormat kClosureFormat{' ', 5, 0};
constexpr NumberFieldFormat kRangeFormat{' ', 4, 1};
constexpr NumberFieldFormat kCountFormat{'0', 1, 0};
constexpr NumberFieldFormat kAmmunitionFormat{'0', 3, 0};
constexpr NumberFieldFormat kReleaseFormat{' ', 2, 0};

// The predicted stream of the gun: rounds fired from the aircraft once a step, moved as the real
// rounds move. The sight's own memory, forgotten at every flight start.
struct PredictedRound {
  Vector3 position;
  Vector3 velocity;  // world units per step
};
// A ring whose indices wrap by masking with kGunSightRounds - 1, so the number of rounds has to
// remain a power of two.
PredictedRound gRounds[kGunSightRounds];
// The slot the next round is written to. Between calls of FireRound it therefore holds the oldest
// round, which DrawGunReticle relies on.
int32_t gRoundCursor = 0;
// While false, the next update runs a single step instead of measuring the steps from a gSightStep
// that means nothing yet.
bool gSightRunning = false;
uint32_t gSightStep = 0;  // the step the stream was last advanced to

void Line(const HudFrame& f, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  gHudPainter.scanLine(f.vp, x1, y1, x2, y2, f.colour);
}
void Raster(const HudFrame& f, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  gHudPainter.rasterLine(f.vp, x1, y1, x2, y2, f.colour);
}
// The texts at the HUD's fixed positions.
void SmallText(const HudFrame& f, HudTextPosition at, const char* text) {
  hud::FixedText(f, at.x, at.y, text, f.hud->smallFont);
}
void LargeText(const HudFrame& f, HudTextPosition at, const char* text) {
  hud::FixedText(f, at.x, at.y, text, f.hud->largeFont);
}

bool Airborne(const AircraftState& p) { return (p.aircraftFlags & kAircraftAirborne) != 0; }
const Model* Locked(const AircraftState& p) { return p.radar.lockedTarget; }

int32_t Sin(int32_t a) { return FixedSin(a); }
int32_t Cos(int32_t a) { return FixedCos(a); }
// Scales a length by a sine or cosine in which 16384 stands for 1: 8192 and 100 give 50. The
// product is taken in 64 bits so that long lengths do not overflow before the shift.
int32_t Along(int32_t component, int32_t length) {
  return int32_t((int64_t(component) * length) >> 14);
}

// The label crossed out while the aircraft is on the ground: n large characters, or a box of
// small advance x 3 by small advance x 3 / 2 when n is 0.
void CrossOut(const HudFrame& f, const AircraftState& p, HudTextPosition at, int32_t n) {
  if (Airborne(p)) return;
  const HudObject& h = *f.hud;
  const int32_t w = n > 0 ? n * h.largeAdvance : h.smallAdvance3;
  const int32_t tall = n > 0 ? h.largeAscent : h.smallAdvance3Half;
  Raster(f, at.x, at.y, at.x + w, at.y + tall);
  Raster(f, at.x, at.y + tall, at.x + w, at.y);
}

// "<closure> c" and "<range> RNG" of the radar's lock.
void ClosureText(char* out, const RadarState& radar) {
  // The division comes before the multiplication, so the figure moves in steps of ten: a closure
  // of 1234 gives 12, shown as 120.
  hud::Number(out, kClosureFormat, radar.closure / 101 * 10);
  std::strcat(out, " c");
}
void RangeText(char* out, int32_t range) {
  hud::Number(out, kRangeFormat, range / kRangeTenthsDivisor);
  std::strcat(out, " RNG");
}

void DrawBreakX(const HudFrame& f) {
  if (!hud::Blinking()) return;
  const int32_t x = f.hud->breakX;
  Raster(f, -x, -x, x, x);
  Raster(f, x, -x, -x, x);
}

void DrawMissileCircle(const HudFrame& f) {
  const int32_t rc = f.hud->circleRadius;
  // Each side is drawn from the top down as 18 chords of ten degrees (1820). The last one ends at
  // 32760, just short of 32768, so the two halves meet at the bottom.
  for (int32_t side : {1, -1}) {
    int32_t px = 0, py = rc;
    for (int32_t a = 1820; a < 32768; a += 1820) {
      const int32_t x = side * Along(Sin(a), rc), y = Along(Cos(a), rc);
      gHudPainter.line(f.vp, px, py, x, y, f.colour);
      px = x;
      py = y;
    }
  }
}

void DrawMissileCue(const HudFrame& f, const AircraftState& p, int32_t maximum, int32_t minimum) {
  const Model* t = Locked(p);
  if (t == nullptr) return;
  HudObject& h = *f.hud;
  hud::Text(f, 0, 0, "l", h.largeFont);
  hud::Text(f, 0, 0, "n", h.largeFont);
  HudPoint lead{0, 0, 0};
  bool leadKnown = false;
  if (t->orientation != nullptr) {
    Vector3 ahead;
    // The lead point lies ahead of the target along the target's own nose by a sixteenth of the
    // range: 100000 units at a range of 1600000. A target without an orientation gets no lead
    // point, and so no SHOOT cue either.
    InverseRotateVectorScaled(&ahead, Vector3{0, 0, p.targetRange >> 4}, t->orientation->angles);
    const Vector3 at{t->position.x + ahead.x, t->position.y + ahead.y, t->position.z + ahead.z};
    leadKnown = hud::Project(at, &lead);
    // ShownInBox may move the point it is given to the edge of the box. The copy keeps the true
    // lead point for the SHOOT test below.
    HudPoint shown = lead;
    if (leadKnown && hud::ShownInBox(h, &shown)) hud::Text(f, shown.x, shown.y, "b", h.largeFont);
  }
  const int64_t range = p.targetRange;
  if (range <= int64_t(maximum) * 2) {
    const int64_t span = (int64_t(maximum) - minimum) >> 8;
    // The tick's angle clockwise from the top: 72 degrees (13104) at minimum range and 108 more
    // (19656) at maximum, which puts it at the bottom. With the heat limits a range of 1920000
    // gives 6562 * 19656 / 13125 + 13104 = 22931, about 126 degrees. A zero span falls back to 72
    // degrees instead of dividing by zero.
    const int64_t a = span != 0 ? ((range - minimum) >> 8) * 19656 / span + 13104 : 13104;
    if (a < 65520 || hud::Blinking()) {
      const int32_t radius = h.breakX - 3;
      const int32_t x = Along(Sin(int32_t(a)), radius), y = Along(Cos(int32_t(a)), radius);
      // The tick runs inwards from the radius to three quarters of it, and is drawn three times
      // with one-pixel offsets to thicken it.
      const int32_t ix = x - x / 4, iy = y - y / 4;
      Raster(f, x, y, ix, iy);
      Raster(f, x + 1, y, ix + 1, iy);
      Raster(f, x, y + 1, ix, iy + 1);
    }
  }
  // leadKnown matters here: a failed projection returns (0, 0), which would otherwise pass as a
  // lead point exactly on the boresight.
  if (p.inRange != 0 && leadKnown && std::abs(lead.x) <= h.k2 && std::abs(lead.y) <= h.k2 &&
      hud::Blinking()) {
    hud::Text(f, h.targetBox.left - h.smallAdvance3Half, h.targetBox.top + h.smallAdvance3Half,
              "SHOOT", h.largeFont);
  }
}

// The seeker's circle eases a quarter of the way each frame towards what it looks at.
void DrawSeeker(const HudFrame& f, const AircraftState& p) {
  HudObject& h = *f.hud;
  const Model* object = Locked(p) != nullptr ? Locked(p) : p.gunTarget;
  HudPoint goal{0, 0, 0};
  // With no object, or one that is not in front of the camera, the goal is the centre, so the
  // circle drifts back to the boresight.
  if (object != nullptr) hud::Project(object->position, &goal);
  // The shift rounds down: a difference of 40 moves the circle by 10, one of 1 to 3 moves it by 0,
  // and a negative one moves it by at least 1. h.cue persists between frames and is also where
  // ImpactCues stores the bomb's impact point, so after a change of weapon the circle starts from
  // there.
  h.cue.x += (goal.x - h.cue.x) >> 2;
  h.cue.y += (goal.y - h.cue.y) >> 2;
  HudPoint shown = h.cue;
  if (hud::ShownInBox(h, &shown)) hud::Text(f, shown.x, shown.y, "s", h.largeFont);
}

void MissileCues(const HudFrame& f, const AircraftState& p, bool heat) {
  HudObject& h = *f.hud;
  char text[16];
  // The one buffer is reused for each text, so every text has to be drawn before the next is
  // built.
  std::strcpy(text, heat ? "9M " : "120 ");
  hud::Number(text + std::strlen(text), kCountFormat, p.rack.selectedCount);
  LargeText(f, h.weaponLabel, text);
  if (Locked(p) != nullptr) {
    ClosureText(text, p.radar);
    SmallText(f, h.mode, text);
    RangeText(text, p.radar.targetRange);
    SmallText(f, h.mode2, text);
  }
  CrossOut(f, p, h.weaponLabel, 4);
  const int32_t minimum = heat ? 240000 : 360000;
  const int32_t maximum = heat ? 3600000 : 10800000;
  // For the heat missile a range of 0 counts as no range and does not raise the break X; for the
  // radar missile it does.
  const bool tooClose = p.targetRange < minimum && (!heat || p.targetRange > 0);
  if (tooClose) DrawBreakX(f);
  // A lock brings the launch-zone cue in both modes. Without one, the radar missile shows its
  // circle, while the heat missile relies on the seeker drawn below.
  if (Locked(p) != nullptr) {
    DrawMissileCue(f, p, maximum, minimum);
  } else if (!heat) {
    DrawMissileCircle(f);
  }
  if (heat) DrawSeeker(f, p);
}

// One step of the predicted stream: a round leaves the aircraft at the cursor, then every round
// moves and falls. `stepsAgo` backs the muzzle off along the aircraft's path for a step run
// before the frame's.
void FireRound(const AircraftState& p, int32_t stepsAgo, bool project, HudObject& h) {
  PredictedRound& r = gRounds[gRoundCursor];
  // The round leaves along the nose at muzzle speed and keeps the aircraft's own velocity on top,
  // both in world axes.
  InverseRotateVectorScaled(&r.velocity, Vector3{0, 0, kMuzzleSpeed}, p.angles);
  r.velocity.x += p.velocity.x;
  r.velocity.y += p.velocity.y;
  r.velocity.z += p.velocity.z;
  r.position = Vector3{p.position.x - stepsAgo * p.velocity.x,
                       p.position.y - stepsAgo * p.velocity.y,
                       p.position.z - stepsAgo * p.velocity.z};
  if (project) {
    // The target range in steps of flight picks the round fired that many steps ago: 204880 /
    // 20488 = 10 takes the round ten slots behind the cursor. Ranges beyond 31 steps use the
    // oldest round. This has to run before the cursor advances, since k counts back from the round
    // just fired.
    const int32_t k = std::clamp(p.targetRange / kMuzzleSpeed, 0, kGunSightRounds - 1);
    HudPoint pipper;
    // When the projection fails, the pipper keeps its last position.
    if (hud::Project(gRounds[(gRoundCursor - k) & (kGunSightRounds - 1)].position, &pipper)) {
      h.pipper = pipper;
    }
  }
  // From here on the cursor names the oldest round, the next to be overwritten.
  gRoundCursor = (gRoundCursor + 1) & (kGunSightRounds - 1);
  for (PredictedRound& q : gRounds) {
    // The position moves before gravity is taken off, so a round's first step follows its launch
    // velocity unchanged.
    q.position.x += q.velocity.x;
    q.position.y += q.velocity.y;
    q.position.z += q.velocity.z;
    q.velocity.y -= kRoundGravity;
  }
}

// Once per drawn frame: the stream is advanced by the steps run since the last frame (one in the
// 3-tick loop, two in the 6-tick loop, eight in fast mode), so the prediction matches the rounds
// whatever the draw rate.
void UpdateGunSight(HudObject& h, const AircraftState& p) {
  // The unsigned difference stays correct when the step counter wraps. It is 0 when no step has
  // run since the last update, and then neither the stream nor the pipper changes.
  uint32_t steps = gSightRunning ? gSimStep - gSightStep : 1;
  // More steps than slots would overwrite rounds fired in this same call. After a long spell with
  // another weapon, 32 steps refill the whole ring.
  if (steps > uint32_t(kGunSightRounds)) steps = kGunSightRounds;
  // For three steps stepsAgo runs 2, 1, 0, so the rounds start spaced along the flight path. Only
  // the last step projects the pipper, once the stream is up to date.
  for (uint32_t i = 0; i < steps; ++i) FireRound(p, int32_t(steps - 1 - i), i + 1 == steps, h);
  gSightStep = gSimStep;
  gSightRunning = true;
}

void DrawGunPipper(const HudFrame& f) {
  HudObject& h = *f.hud;
  HudPoint shown = h.pipper;
  if (!hud::ShownInBox(h, &shown)) return;
  gHudPainter.point(f.vp, shown.x, shown.y, 2, f.colour);
  hud::Text(f, shown.x, shown.y, "s", h.largeFont);
}

void DrawGunReticle(const HudFrame& f, const AircraftState& p) {
  HudObject& h = *f.hud;
  HudPoint at = h.pipper;
  if (!hud::ShownInBox(h, &at)) return;
  const int32_t b = h.targetOffsets.right, r = h.targetOffsets.top;
  char text[16];
  ClosureText(text, p.radar);
  hud::Text(f, at.x + 3 * b, at.y - 3 * b, text, h.smallFont);
  gHudPainter.point(f.vp, at.x, at.y, 1, f.colour);
  hud::Text(f, at.x, at.y, "r", h.largeFont);

  // How far the oldest predicted round has flown, as a tick round the reticle.
  const PredictedRound& oldest = gRounds[gRoundCursor];
  // The largest of the three axis differences stands in for the true distance.
  const int64_t d = std::max({std::abs(int64_t(oldest.position.x) - p.position.x),
                              std::abs(int64_t(oldest.position.y) - p.position.y),
                              std::abs(int64_t(oldest.position.z) - p.position.z)});
  // Thirty degrees (5460) for every 468 * 256 = 119808 units: a distance of 239616 gives 10920, or
  // 60 degrees. The value is capped within one turn.
  const int32_t e = int32_t(std::min<int64_t>(((d >> 8) * 5460) / 468, 65535));
  const int32_t ex1 = at.x + Along(Sin(e), 2 * r), ey1 = at.y + Along(Cos(e), 2 * r);
  const int32_t ex2 = at.x + Along(Sin(e), 3 * r), ey2 = at.y + Along(Cos(e), 3 * r);
  Raster(f, ex1, ey1, ex2, ey2);
  Raster(f, ex1 + 1, ey1, ex2 + 1, ey2);

  // The test takes the unclamped h.pipper, so SHOOT does not appear while the reticle is merely
  // being held at the edge of the box.
  if (Locked(p) != nullptr && p.inRange != 0 && p.targetRange > 24000 && p.targetRange < 720000 &&
      hud::StrictlyInside(h.pipper, h.cueClip) && hud::Blinking()) {
    hud::Text(f, at.x - h.smallAdvance3, at.y + 3 * r, "SHOOT", h.largeFont);
  }

  // The range arc: a tick at the target range, dots up to it.
  const int32_t rg = h.funnelRadius;
  // The same scale as the tick above: a range of 720000 gives 32806, about 180 degrees. The cap of
  // 129220 lets the tick's angle run to 710 degrees, while the dots below, five degrees apart,
  // stop at one turn.
  int64_t v = std::min<int64_t>(((int64_t(std::max(p.targetRange, 0)) >> 8) * 5460) / 468, 129220);
  const int32_t va = int32_t(v);
  Raster(f, at.x + Along(Sin(va), rg / 2), at.y + Along(Cos(va), rg / 2), at.x + Along(Sin(va), rg),
         at.y + Along(Cos(va), rg));
  v = std::min<int64_t>(v, 65520);
  for (int32_t a = 910; a < v; a += 910) {
    gHudPainter.point(f.vp, at.x + Along(Sin(a), rg), at.y + Along(Cos(a), rg), 1, f.colour);
  }
}

void GunCues(const HudFrame& f, const AircraftState& p) {
  HudObject& h = *f.hud;
  // Has to come before the pipper or reticle is drawn, as both read the h.pipper and the ring it
  // updates.
  UpdateGunSight(h, p);
  char text[16];
  if (Locked(p) != nullptr) {
    RangeText(text, p.radar.targetRange);
    SmallText(f, h.noseWheel, text);
  }
  // A store without the air-to-air flag gets the ground-attack layout, where the reticle is drawn
  // even without a lock.
  if ((p.rack.selectionFlags & kStoreAirToAir) == 0) {
    SmallText(f, h.mode, "CCIP");
    std::strcpy(text, "GUN XXX");
    // The three digits overwrite the XXX, which stays visible when the ammunition is 0.
    if (p.rack.ammunition != 0) hud::Number(text + 4, kAmmunitionFormat, p.rack.ammunition);
    SmallText(f, h.mode2, text);
    DrawGunReticle(f, p);
    return;
  }
  LargeText(f, h.weaponLabel, "GUN");
  hud::Number(text, kAmmunitionFormat, p.rack.ammunition);
  hud::FixedText(f, h.weaponLabel.x, h.weaponLabel.y - h.smallAdvance3, text, h.largeFont);
  CrossOut(f, p, h.weaponLabel, 3);
  if (Locked(p) == nullptr) {
    DrawGunPipper(f);
  } else {
    DrawGunReticle(f, p);
  }
}

// Chevrons at the height the aircraft will have 80 steps from now: they rise to the marker as the
// ground comes near; the break X shows when it would be reached.
void DrawGroundCue(const HudFrame& f, const AircraftState& p, const HudPoint& fpm) {
  const HudObject& h = *f.hud;
  // Only a descent counts. In a climb the cue shows the present height.
  const int64_t t = p.velocity.y < 0 ? int64_t(p.velocity.y) * 80 : 0;
  const int32_t scale = ScaleCockpitLength(86);
  // The offset from the marker along the aircraft's bank-corrected vertical. With a scale of 86, a
  // height of 200000 and a descent of 1000 per step leave 120000, so d is -43, half way up. Above
  // 240000 it drops below -scale and nothing is drawn; from 0 upwards the ground would be reached.
  const int32_t d = int32_t(-((int64_t(p.heightAboveGround) + t) * scale) / 240000);
  if (d < -scale) return;
  if (d >= 0) DrawBreakX(f);
  // The negated roll turns the cue against the bank, so it stays level with the horizon.
  const int32_t roll = -int32_t(int16_t(p.angles.roll));
  const int32_t c = Cos(roll), s = Sin(roll);
  const int32_t cx = fpm.x + Along(s, d), cy = fpm.y + Along(c, d);
  const int32_t b = h.targetOffsets.right;
  for (int32_t side : {1, -1}) {
    // Each chevron is a flat stroke from b to 2b and a slanted one up to (3b, b), mirrored for the
    // other side.
    HudPoint p1{side * b, 0, 0}, p2{side * 2 * b, 0, 0}, p3{side * 3 * b, b, 0};
    for (HudPoint* q : {&p1, &p2, &p3}) RotateHudPoint(q, c, s);
    Line(f, cx + p1.x, cy + p1.y, cx + p2.x, cy + p2.y);
    Line(f, cx + p3.x, cy + p3.y, cx + p2.x, cy + p2.y);
  }
}

void DrawImpactCross(const HudFrame& f, const HudPoint& fpm) {
  const HudObject& h = *f.hud;
  if (h.cue.depth <= 0) return;  // the impact point is not ahead: nothing to point at
  const int32_t r2 = 2 * h.targetOffsets.top;
  const HudPoint& c = h.cue;
  Line(f, fpm.x, fpm.y, c.x, c.y);
  Line(f, c.x, c.y - r2, c.x, c.y + r2);
  Line(f, c.x - r2, c.y, c.x + r2, c.y);
}

void DrawLaserDesignationCue(const HudFrame& f, const AircraftState& p, const HudPoint& fpm) {
  const HudObject& h = *f.hud;
  const int32_t e = int16_t(p.angles.pitch);
  // The sight line lies seven degrees (1274) below the nose when the pitch is above 0. From 0 down
  // to -1273 the two angles add up to -1274, so the line holds still against the horizon: a pitch
  // of -500 gives -774. Below that it follows the nose.
  const int32_t down = e < -1273 ? 0 : e < 1 ? -1274 - e : -1274;
  Vector3 sight, ahead;
  InverseRotateVectorScaled(&sight, Vector3{0, 0, 16384}, Angles3{0, uint16_t(down), 0});
  // The roll is left out, so the sight point does not swing sideways as the aircraft banks.
  InverseRotateVectorScaled(&ahead, sight, Angles3{0, p.angles.pitch, p.angles.heading});
  HudPoint at;
  hud::ProjectRaw(ahead, &at);
  ClipHudPointToRect(&at, h.cueClip);
  if (at.depth <= 0) return;
  Line(f, fpm.x, fpm.y, at.x, at.y);
  gHudPainter.textClipped(f.vp, at.x, at.y, "r", f.colour, h.largeFont);
}

void DrawSteeringLine(const HudFrame& f, const AircraftState& p, const HudPoint& fpm) {
  const HudObject& h = *f.hud;
  const int32_t az = FixedAtan2(p.targetPoint.x - p.position.x, p.targetPoint.z - p.position.z);
  // One k1 of offset for every 455, or 2.5 degrees: a difference of 910 with k1 at -34 gives -68.
  const int32_t o = AngleDelta(p.angles.heading, az) * h.k1 / 455;
  const int32_t roll = -int32_t(int16_t(p.angles.roll));
  const int32_t c = Cos(roll), s = Sin(roll);
  // The offset is turned with the bank, and the line through it runs along the horizon's vertical.
  const int32_t lx = fpm.x + Along(c, o), ly = fpm.y - Along(s, o);
  const int32_t half = ScaleCockpitLength(172);
  const int32_t wx = Along(s, half), wy = Along(c, half);
  Line(f, lx + wx, ly + wy, lx - wx, ly - wy);
  const int32_t range = p.targetRange;
  // The range mark slides along the line towards its middle as the range falls. With k1 at -34 it
  // stands at 136 from 600000 outwards, at 68 for 300000 and at 0 on arrival.
  const int32_t q = range < 600000 ? int32_t(-4LL * h.k1 * range / 600000) : -4 * h.k1;
  const int32_t mx = lx + Along(s, q), my = ly + Along(c, q);
  const int32_t b = h.targetOffsets.right;
  const int32_t dx = Along(c, b), dy = -Along(s, b);
  Line(f, mx + dx, my + dy, mx - dx, my - dy);
}

void ImpactCues(const HudFrame& f, const AircraftState& p, const HudPoint& fpm, bool laser) {
  HudObject& h = *f.hud;
  if (SelectedStoreFlags(&p.rack) & kStoreFixedPoint) SmallText(f, h.seeker, "LST");
  if (!laser) {
    SmallText(f, h.mode, "CCIP");
    // The think leaves the bomb's predicted impact point in the first target work words.
    hud::Project(Vector3{p.targetWork[0], p.targetWork[1], p.targetWork[2]}, &h.cue);
    DrawGroundCue(f, p, fpm);
    DrawImpactCross(f, fpm);
    return;
  }
  SmallText(f, h.mode, "AUTO");
  char text[16];
  FormatReleaseTime(text, p);
  SmallText(f, h.mode2, text);
  DrawGroundCue(f, p, fpm);
  // Once a target is designated there is a point to steer to; until then the cue shows where the
  // sight looks.
  if (p.stateFlags & kAircraftTargetDesignated) {
    DrawSteeringLine(f, p, fpm);
  } else {
    DrawLaserDesignationCue(f, p, fpm);
  }
}

void InRangeText(const HudFrame& f, const AircraftState& p) {
  if (p.inRange != 0 && hud::Blinking()) SmallText(f, f.hud->inRange, "IN RNG");
}

void TelevisionCues(const HudFrame& f, const AircraftState& p, const HudPoint& fpm) {
  HudObject& h = *f.hud;
  switch (p.rack.groundStoreIndex) {
    case kStoreSensorPodIndex: {
      SmallText(f, h.seeker, "FLIR");
      if (Locked(p) != nullptr) {
        // h.targetBox is made in frames with a lock, so it is read only in this branch.
        gHudPainter.textClipped(f.vp, h.targetBox.right + 4, h.targetBox.top - 8, "C", f.colour,
                                h.smallFont);
      } else if (!(p.stateFlags & kAircraftTargetDesignated)) {
        Vector3 look, ahead;
        const Angles3 cursor{0, uint16_t(p.cursorElevation), uint16_t(p.cursorAzimuth)};
        // The cursor's angles are relative to the aircraft: the first rotation aims the vector
        // within the aircraft's axes, the second takes it into world axes.
        InverseRotateVectorScaled(&look, Vector3{0, 0, 633600}, cursor);
        InverseRotateVectorScaled(&ahead, look, p.angles);
        HudPoint at;
        hud::ProjectRaw(ahead, &at);
        if (at.depth > 1 && hud::StrictlyInside(at, h.cueClip)) {
          gHudPainter.textClipped(f.vp, at.x, at.y, "f", f.colour, h.largeFont);
        }
      }
      return;
    }
    case kStoreTvMissile:
      SmallText(f, h.mode, "MAV");
      CrossOut(f, p, h.mode, 0);
      DrawGroundCue(f, p, fpm);
      InRangeText(f, p);
      return;
    case kStoreTvGlideBomb:
      SmallText(f, h.mode, "WE");
      CrossOut(f, p, h.mode, 0);
      if (p.stateFlags & kAircraftTargetDesignated) {
        DrawGroundCue(f, p, fpm);
      } else {
        // k1 is negative, so the mark sits below the boresight: -51 with k1 at -34.
        hud::Text(f, 0, h.k1 * 3 / 2, "r", h.largeFont);
      }
      InRangeText(f, p);
      return;
    // Other stores draw nothing, yet DrawHudWeaponCues still returns true for this mode.
    default:
      return;
  }
}

}  // namespace

void ResetGunSight() {
  for (PredictedRound& r : gRounds) r = PredictedRound{};
  gRoundCursor = 0;
  // Without this the next update would count its steps from the zeroed gSightStep and run up to 32
  // of them instead of one.
  gSightRunning = false;
  gSightStep = 0;
}

bool DrawHudWeaponCues(const HudFrame& f, const AircraftState& p, const HudPoint& fpm) {
  const HudObject* hud = f.hud;
  switch (p.rack.weaponMode) {
    case kWeaponModeHeat: MissileCues(f, p, true); return true;
    case kWeaponModeRadar: MissileCues(f, p, false); return true;
    case kWeaponModeGun: GunCues(f, p); return true;
    case kWeaponModeBombs: ImpactCues(f, p, fpm, false); return true;
    case kWeaponModeTvGuided: TelevisionCues(f, p, fpm); return true;
    case kWeaponModeAntiRadiation:
      SmallText(f, hud->mode, "HARM");
      DrawGroundCue(f, p, fpm);
      InRangeText(f, p);
      return true;
    case kWeaponModeLaserGuided: ImpactCues(f, p, fpm, true); return true;
    default: return false;
  }
}

void FormatReleaseTime(char* text, const AircraftState& p) {
  if (p.speed > 0) {
    // Dividing by the speed gives steps, and by 20 seconds: 600000 / 1000 / 20 = 30. The cap of 99
    // keeps the figure within its two columns.
    hud::Number(text, kReleaseFormat, std::min(p.targetRange / p.speed / 20, 99));
  } else {
    std::strcpy(text, "--");  // no release time without forward speed
  }
  std::strcat(text, " REL");
}
